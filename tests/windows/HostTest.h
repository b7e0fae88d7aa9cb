#pragma once

// A minimal check counter for the Windows test host: plain C++, no framework,
// so that it runs anywhere a Windows program runs (Windows itself or Wine).

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace zelt::winhost
{

struct Results
{
    int passed = 0;
    int failed = 0;
};

Results& results();

/** Records one check; prints the failures (and, with verbose on, the passes). */
bool check (bool condition, const std::string& what);

std::string describe (double value);

inline bool checkNear (double actual, double expected, double tolerance, const std::string& what)
{
    const bool ok = std::isfinite (actual) && std::abs (actual - expected) <= tolerance;
    return check (ok, what + " (got " + describe (actual) + ", expected " + describe (expected) + ")");
}

inline bool checkEqual (const std::string& actual, const std::string& expected, const std::string& what)
{
    return check (actual == expected, what + " (got \"" + actual + "\", expected \"" + expected + "\")");
}

//==============================================================================
// What a host sees of the plug-in.
constexpr const char* expectedName = "Zelt";
constexpr const char* expectedVendor = "Tolvane";
constexpr const char* expectedVersion = "1.0.10";
constexpr int expectedVersionCode = 0x1000A; // 1.0.10 as the framework encodes it
constexpr int numHostParameters = 38;
constexpr int gainInIndex = 0;
constexpr int gainOutIndex = 1;
/** The gains run linearly from 0 to +6 dB. */
constexpr double maxGain = 1.9952623;

/** The 38 parameter names in host order. */
const std::vector<std::string>& expectedParameterNames();

/** Normalised values that a state round trip must bring back: index and value. */
struct ParameterValue
{
    int index;
    double value;
};
const std::vector<ParameterValue>& stateTestValues();

//==============================================================================
// Test signal and measurement.
std::vector<float> makeSine (int numSamples, double frequency, double sampleRate, float amplitude, int startSample = 0);
double rms (const float* data, int numSamples);
bool allFinite (const float* data, int numSamples);

//==============================================================================
// A top-level window for the editors, and the message loop that drives them.
void* createHostWindow (int width, int height);
void destroyHostWindow (void* window);
void pumpMessages (int milliseconds);

/** Runs the VST3 checks on the module file inside a Zelt.vst3 bundle. */
void testVst3Module (const std::string& modulePath);
/** Runs the VST2 checks on Zelt.dll. */
void testVst2Module (const std::string& modulePath);

} // namespace zelt::winhost
