/*
 * Shared helpers for the Windows test host: a pass/fail tally that every check feeds, the expected
 * parameter names and state values that both module tests compare against, sine generation and
 * measurement for the audio checks, and a bare Win32 window with a message pump for the editor
 * checks. The tally lives in one function-local static, so any test file can call check in any
 * order and main reads the totals once all the tests have run.
 */
#include "HostTest.h"

#include <windows.h>

#include <cstdlib>

namespace zelt::winhost
{

Results& results()
{
    // Created on first use and kept for the whole run, so the VST2, VST3 and data-root checks all
    // add to the same counts.
    static Results r;
    return r;
}

bool check (bool condition, const std::string& what)
{
    // The environment is read only once, on the first check; setting the variable later in the run
    // has no effect.
    static const bool verbose = std::getenv ("ZELT_WINHOST_VERBOSE") != nullptr;

    if (condition)
    {
        ++results().passed;
        if (verbose)
            std::printf ("ok:   %s\n", what.c_str());
    }
    else
    {
        ++results().failed;
        std::printf ("FAIL: %s\n", what.c_str());
    }

    // Flushing after every line keeps the printed results in order with the plug-in's own output
    // and keeps them even if the plug-in crashes the process afterwards.
    std::fflush (stdout);
    return condition;
}

std::string describe (double value)
{
    char text[64];
    // Six significant digits, so a value such as 0.4976 prints as 0.49763 and does not show a long
    // float tail.
    std::snprintf (text, sizeof (text), "%.6g", value);
    return text;
}

const std::vector<std::string>& expectedParameterNames()
{
    static const std::vector<std::string> names = []
    {
        // The count comes out to 38: 2 gains, 6 knobs, 6 global controls and 6 effect slots of 4
        // parameters each, which matches numHostParameters.
        std::vector<std::string> n{ "GAIN IN", "GAIN OUT" };
        for (int k = 1; k <= 6; ++k)
            n.push_back ("Knob " + std::to_string (k));
        n.insert (n.end(),
                  { "DRY/WET", "Sync to Host", "Sequencer Rate", "Sequencer Swing", "BPM", "Sequencer Variation" });
        for (int slot = 1; slot <= 6; ++slot)
        {
            for (int ctrl = 1; ctrl <= 3; ++ctrl)
                n.push_back ("Effect " + std::to_string (slot) + ", ctrl " + std::to_string (ctrl));
            n.push_back ("Effect " + std::to_string (slot) + ", mix");
        }
        return n;
    }();
    return names;
}

const std::vector<ParameterValue>& stateTestValues()
{
    // The input gain, a knob, a switch, a choice, a stepped float and the last
    // parameter, each away from its default. Values sit on the parameters' own
    // steps (sync-to-host: 0, sequencer-rate: index 13 of 27, sequencer-swing:
    // -100..100 in steps of 1) so they come back unchanged.
    static const std::vector<ParameterValue> values{
        { gainInIndex, 0.25 }, { 4, 0.8 }, { 9, 0.0 }, { 10, 0.5 }, { 11, 0.75 }, { 37, 0.125 },
    };
    return values;
}

std::vector<float> makeSine (int numSamples, double frequency, double sampleRate, float amplitude, int startSample)
{
    std::vector<float> v ((size_t)numSamples);
    // The phase step in radians per sample; for example, 440 Hz at 48000 Hz gives about 0.0576.
    const double w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
    for (int i = 0; i < numSamples; ++i)
        v[(size_t)i] = amplitude * (float)std::sin (w * (startSample + i));
    return v;
}

double rms (const float* data, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double)data[i] * data[i];
    // Returns 0 for an empty or negative count instead of dividing by zero.
    return numSamples > 0 ? std::sqrt (sum / numSamples) : 0.0;
}

bool allFinite (const float* data, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        if (!std::isfinite (data[i]))
            return false;
    return true;
}

void* createHostWindow (int width, int height)
{
    static const char* className = "ZeltWindowsTestHost";
    // The class is registered once for the whole process; if registration fails, every later call
    // returns nullptr.
    static const bool registered = []
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA (nullptr);
        wc.lpszClassName = className;
        return RegisterClassA (&wc) != 0;
    }();

    if (!registered)
        return nullptr;

    // WS_VISIBLE shows the window at once, so an editor attached to it is painted without another
    // call.
    HWND window = CreateWindowExA (0, className, "Zelt", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width, height, nullptr,
                                   nullptr, GetModuleHandleA (nullptr), nullptr);
    // Lets the new window handle its creation and show messages before an editor is put into it.
    pumpMessages (50);
    return window;
}

void destroyHostWindow (void* window)
{
    if (window != nullptr)
        DestroyWindow (static_cast<HWND> (window));
    // Pumps even when the window is null, so destruction messages sent to an editor's child
    // windows are handled before the caller goes on.
    pumpMessages (50);
}

void pumpMessages (int milliseconds)
{
    // The deadline can wrap past the top of DWORD; the signed difference in the loop condition
    // still compares correctly across that wrap.
    const DWORD end = GetTickCount() + (DWORD)milliseconds;
    do
    {
        MSG message;
        while (PeekMessageA (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageA (&message);
        }
        // The do-while loop runs at least one pass, even when milliseconds is 0, so pending
        // messages are always handled once.
        Sleep (5);
    } while ((LONG)(end - GetTickCount()) > 0);
}

} // namespace zelt::winhost
