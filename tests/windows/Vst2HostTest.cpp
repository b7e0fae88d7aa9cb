// The VST2 side of the Windows test host: loads Zelt.dll through its
// VSTPluginMain entry point as a VST2 host does, then checks identity,
// parameters, audio through the gains and a chunk (state) round trip.

#include "HostTest.h"

#include <windows.h>

#include "Vst2Speakers.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace zelt::winhost
{
namespace
{
// The rate reported to the plug-in, set in start and used for the test sines, so all three agree.
constexpr double sampleRate = 48000.0;

// Answers the few host queries a plug-in makes while loading and starting. Every other opcode
// returns 0, which a VST2 plug-in reads as unsupported.
VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void* ptr, float)
{
    switch (opcode)
    {
        case audioMasterVersion:
            // The host reports VST 2.4.
            return 2400;
        case audioMasterGetSampleRate:
            return (VstIntPtr)sampleRate;
        case audioMasterGetBlockSize:
            return 512;
        case audioMasterGetVendorString:
            // The plug-in passes a buffer of its own; these strings are short enough for the usual
            // string lengths of the VST2 interface.
            std::strcpy (static_cast<char*> (ptr), "Zelt test");
            return 1;
        case audioMasterGetProductString:
            std::strcpy (static_cast<char*> (ptr), "Zelt Windows test host");
            return 1;
        case audioMasterGetVendorVersion:
            return 1;
        default:
            return 0;
    }
}

using MainProc = AEffect* (*)(audioMasterCallback);

// Holds one VST2 effect from its creation through VSTPluginMain until its close, and keeps track
// of whether processing is running so that stop and the destructor undo only what start did.
class Plugin
{
public:
    explicit Plugin (MainProc entry) : effect (entry (hostCallback))
    {
        // An effect without the VST2 magic number is dropped. get() then returns null, and callers
        // check that before they use any other member.
        if (effect != nullptr && effect->magic == CCONST ('V', 's', 't', 'P'))
            dispatch (effOpen);
        else
            effect = nullptr;
    }

    ~Plugin()
    {
        // The order is stop first, then effClose, because the effect is not closed while it is
        // still resumed.
        if (effect != nullptr)
        {
            stop();
            dispatch (effClose);
        }
    }

    AEffect* get() const { return effect; }

    VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        // Calls straight into the plug-in; effect must not be null.
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    std::string text (int opcode, int index = 0)
    {
        // The buffer starts zeroed, so the result is empty when the plug-in writes nothing.
        char buffer[256] = {};
        dispatch (opcode, index, 0, buffer);
        return buffer;
    }

    bool start (int numInputs)
    {
        // Stopping first means a new layout is always set while the effect is suspended; start(1)
        // after start(2) works because of this.
        stop();
        VstSpeakerArrangement in{}, out{};
        in.type = numInputs == 1 ? kSpeakerArrMono : kSpeakerArrStereo;
        in.numChannels = numInputs;
        out.type = kSpeakerArrStereo;
        out.numChannels = 2;
        for (int i = 0; i < 2; ++i)
        {
            // A mono input sets both speaker slots to M, but only the first slot counts because
            // numChannels is 1.
            in.speakers[i].type = numInputs == 1 ? kSpeakerM : (i == 0 ? kSpeakerL : kSpeakerR);
            out.speakers[i].type = i == 0 ? kSpeakerL : kSpeakerR;
        }
        // The input arrangement travels in the value argument and the output arrangement in ptr.
        // Only the acceptance of the layout decides the result; the later calls are not checked.
        const bool accepted = dispatch (effSetSpeakerArrangement, 0, (VstIntPtr)&in, &out) != 0;

        dispatch (effSetSampleRate, 0, 0, nullptr, (float)sampleRate);
        dispatch (effSetBlockSize, 0, 8192);
        // Mains on, then start process: the order a host uses to resume an effect, and stop()
        // undoes it in reverse.
        dispatch (effMainsChanged, 0, 1);
        dispatch (effStartProcess);
        running = true;
        return accepted;
    }

    void stop()
    {
        if (running)
        {
            dispatch (effStopProcess);
            dispatch (effMainsChanged, 0, 0);
            running = false;
        }
    }

    struct Signal
    {
        std::vector<std::vector<float>> in, out;
    };

    Signal run (int numInputs, int blockSize, int blocks)
    {
        // in keeps only the last block's input, and each block overwrites out, so the result is
        // the last block next to the input that produced it. Earlier blocks give the gain
        // smoothing time to settle.
        Signal s;
        s.out.assign (2, {});
        for (int b = 0; b < blocks; ++b)
        {
            s.in.clear();
            for (int c = 0; c < numInputs; ++c)
                s.in.push_back (makeSine (blockSize, 440.0 * (c + 1), sampleRate, 0.5f, b * blockSize));
            std::vector<float*> in, out;
            for (auto& c : s.in)
                in.push_back (c.data());
            for (auto& c : s.out)
            {
                c.assign ((size_t)blockSize, 0.0f);
                out.push_back (c.data());
            }
            effect->processReplacing (effect, in.data(), out.data(), blockSize);
        }
        return s;
    }

private:
    AEffect* effect = nullptr;
    bool running = false;
};

void checkGain (const Plugin::Signal& s, double gain, const std::string& what)
{
    const size_t n = s.out[0].size();
    for (size_t c = 0; c < 2; ++c)
    {
        // With a mono input, both output channels are compared with the only input: for channel 2,
        // min(1, 0) picks input 0.
        const auto& in = s.in[std::min (c, s.in.size() - 1)];
        double worst = 0.0;
        for (size_t i = 0; i < n; ++i)
            worst = std::max (worst, std::abs ((double)s.out[c][i] - gain * in[i]));
        // The largest absolute difference over the block must stay within 1e-4 of zero.
        checkNear (worst, 0.0, 1e-4, what + ", channel " + std::to_string (c + 1) + ": largest deviation");
    }
}

void checkIdentity (Plugin& p)
{
    AEffect& e = *p.get();
    // CCONST packs the four characters into the 32-bit ID that the VST2 interface uses.
    check (e.uniqueID == CCONST ('Z', 'e', 'l', 't'), "VST2: unique ID is 'Zelt'");
    check (e.version == expectedVersionCode, "VST2: version 1.0.10 (got " + std::to_string (e.version) + ")");
    check (p.dispatch (effGetVendorVersion) == expectedVersionCode, "VST2: vendor version 1.0.10");
    checkEqual (p.text (effGetEffectName), expectedName, "VST2: effect name");
    checkEqual (p.text (effGetProductString), expectedName, "VST2: product name");
    checkEqual (p.text (effGetVendorString), expectedVendor, "VST2: vendor");
    check (p.dispatch (effGetPlugCategory) == kPlugCategEffect, "VST2: an effect");
    check (e.numInputs == 2 && e.numOutputs == 2, "VST2: starts with two inputs and two outputs (got " +
                                                      std::to_string (e.numInputs) + " and " +
                                                      std::to_string (e.numOutputs) + ")");
    check ((e.flags & effFlagsCanReplacing) != 0 && (e.flags & effFlagsProgramChunks) != 0,
           "VST2: processes in place and saves its state as a chunk");
    check ((e.flags & effFlagsIsSynth) == 0, "VST2: not an instrument");
}

void checkParameters (Plugin& p)
{
    const auto& names = expectedParameterNames();
    // Returns early when the count is wrong, so the name loop never reads past the plug-in's
    // parameters or past names.
    if (!check (p.get()->numParams == numHostParameters,
                "VST2: 38 parameters (got " + std::to_string (p.get()->numParams) + ")"))
        return;

    int wrong = 0;
    for (int i = 0; i < numHostParameters; ++i)
        if (!checkEqual (p.text (effGetParamName, i), names[(size_t)i],
                         "VST2: name of parameter " + std::to_string (i)))
            ++wrong;
    check (wrong == 0, "VST2: all 38 parameter names in host order");
}

void checkAudio (Plugin& p)
{
    AEffect& e = *p.get();
    // The stereo check runs first, on parameters still at their defaults, where the output must
    // equal the input.
    if (!check (p.start (2), "VST2: accepts two inputs and two outputs"))
        return;
    checkGain (p.run (2, 512, 4), 1.0, "VST2: stereo at default gains");

    // The values are set while the effect is running, as a host does between blocks. The 20 blocks
    // that follow let the gains settle.
    e.setParameter (&e, gainInIndex, 0.25f);
    e.setParameter (&e, gainOutIndex, 0.5f);
    checkNear (e.getParameter (&e, gainInIndex), 0.25, 1e-6, "VST2: GAIN IN reads back");
    // Both gains multiply: 0.25 * 1.9953 * 0.5 * 1.9953 is about 0.4976.
    const double expected = 0.25 * maxGain * 0.5 * maxGain;
    checkGain (p.run (2, 512, 20), expected, "VST2: GAIN IN 0.25 and GAIN OUT 0.5");

    p.stop();
    // Switching to mono keeps the gains set above, so the same expected value applies.
    if (check (p.start (1), "VST2: accepts one input and two outputs"))
        checkGain (p.run (1, 512, 4), expected, "VST2: mono input to both outputs");

    bool finite = true;
    // 8192 is the largest block size announced in start, and 1 and 7 test sizes that are not a
    // power of two. Only the last of each size's three blocks is looked at.
    for (int size : { 1, 7, 64, 8192 })
    {
        auto s = p.run (1, size, 3);
        finite = finite && allFinite (s.out[0].data(), size) && allFinite (s.out[1].data(), size);
    }
    check (finite, "VST2: blocks of 1 to 8192 samples give finite output");
    p.stop();
}

/** Opens the editor in a window of the host's, lets it paint, and closes it. */
void checkEditor (Plugin& p)
{
    if (!check ((p.get()->flags & effFlagsHasEditor) != 0, "VST2: has an editor"))
        return;

    ERect* rect = nullptr;
    // The plug-in writes a pointer to a rectangle that it owns into rect; if it writes nothing,
    // rect stays null and the size counts as 0.
    p.dispatch (effEditGetRect, 0, 0, &rect);
    const int width = rect != nullptr ? rect->right - rect->left : 0;
    const int height = rect != nullptr ? rect->bottom - rect->top : 0;
    check (width > 0 && height > 0,
           "VST2: the editor has a size (" + std::to_string (width) + " x " + std::to_string (height) + ")");

    // The extra width and height leave room for the frame and title bar, and any size under 100 is
    // raised to 100 so the window never has a zero size.
    void* window = createHostWindow (std::max (width, 100) + 16, std::max (height, 100) + 40);
    if (check (window != nullptr, "VST2: the host creates a window for the editor"))
    {
        check (p.dispatch (effEditOpen, 0, 0, window) != 0, "VST2: the editor opens in the window");
        // Ten rounds of idle and about 30 ms of messages give the editor roughly 300 ms to paint.
        for (int i = 0; i < 10; ++i)
        {
            p.dispatch (effEditIdle);
            pumpMessages (30);
        }
        p.dispatch (effEditClose);
        destroyHostWindow (window);
    }
}

void checkState (MainProc entry)
{
    std::vector<char> chunk;
    {
        // The first instance lives only in this block, so it is closed before the second one is
        // created from the copied chunk.
        Plugin a (entry);
        if (a.get() == nullptr)
            return;
        for (const auto& v : stateTestValues())
            a.get()->setParameter (a.get(), v.index, (float)v.value);

        void* data = nullptr;
        const auto size = a.dispatch (effGetChunk, 0, 0, &data);
        if (!check (size > 0 && data != nullptr, "VST2: saves a chunk"))
            return;
        // The chunk memory belongs to the plug-in and is gone once the instance closes, so the
        // bytes are copied first.
        chunk.assign (static_cast<char*> (data), static_cast<char*> (data) + size);
    }

    Plugin b (entry);
    if (b.get() == nullptr)
        return;
    AEffect& e = *b.get();

    // The defaults are read before the chunk is loaded. Parameters missing from stateTestValues
    // must equal these afterwards, which shows the chunk changed nothing else.
    std::vector<double> defaults;
    for (int i = 0; i < numHostParameters; ++i)
        defaults.push_back (e.getParameter (&e, i));

    // For effSetChunk, the value argument carries the byte count.
    b.dispatch (effSetChunk, 0, (VstIntPtr)chunk.size(), chunk.data());

    std::map<int, double> expected;
    for (const auto& v : stateTestValues())
        expected[v.index] = v.value;

    int wrong = 0;
    for (int i = 0; i < numHostParameters; ++i)
    {
        const double want = expected.count (i) != 0 ? expected[i] : defaults[(size_t)i];
        if (!checkNear (e.getParameter (&e, i), want, 1e-4,
                        "VST2: parameter " + std::to_string (i) + " after the chunk round trip"))
            ++wrong;
    }
    check (wrong == 0, "VST2: all 38 parameters come back from the chunk");

    // The expected gain uses the restored input gain and the second instance's default output
    // gain, both scaled by maxGain as in checkAudio.
    if (b.start (2))
        checkGain (b.run (2, 512, 20), expected[gainInIndex] * maxGain * defaults[gainOutIndex] * maxGain,
                   "VST2: restored GAIN IN acts on the audio");
}
} // namespace

void testVst2Module (const std::string& modulePath)
{
    HMODULE module = LoadLibraryA (modulePath.c_str());
    // GetLastError is read while the message is built, right after the load, so a failed load
    // reports its own error code.
    if (!check (module != nullptr, "VST2: loads " + modulePath + " (error " + std::to_string (GetLastError()) + ")"))
        return;

    auto entry = reinterpret_cast<MainProc> (reinterpret_cast<void*> (GetProcAddress (module, "VSTPluginMain")));
    if (check (entry != nullptr, "VST2: exports VSTPluginMain"))
    {
        {
            // The first instance is scoped so that it is closed before checkState creates two more
            // from the same entry point.
            Plugin plugin (entry);
            if (check (plugin.get() != nullptr, "VST2: VSTPluginMain returns an effect"))
            {
                checkIdentity (plugin);
                checkParameters (plugin);
                checkAudio (plugin);
                checkEditor (plugin);
            }
        }
        checkState (entry);
    }

    // The library is unloaded only after every Plugin object has closed its effect.
    FreeLibrary (module);
}

} // namespace zelt::winhost
