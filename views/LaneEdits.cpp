/*
 * Carries out the lane menu's value edits as pure functions over 32 step values, each returning a
 * new array and leaving its input untouched. applyMenuEdit turns an item ID into one edit by
 * testing the MenuId ranges in turn, and takes the edit's parameter from the ID's offset into its
 * range. The arpeggio and scale tables have as many entries as their name lists.
 */
#include "views/LaneEdits.h"

#include <vector>

namespace quarn::laneEdits
{

namespace
{
// Indexed by the ID's offset from shiftForwardId or shiftBackwardId, so item 103 shifts forward by
// 8 steps.
constexpr int shiftAmounts[numShifts] = { 1, 2, 4, 8, 16 };

const std::vector<int> arpeggioPatterns[numArpeggios] = {
    { 0, 4, 7, 12 }, { 0, 3, 7, 12 }, { 0, 2, 7, 12 }, { 0, 5, 7, 12 }, { 0, 4, 7, 11 },
    { 0, 3, 7, 10 }, { 0, 4, 7, 10 }, { 0, 4, 7, 9 },  { 0, 3, 7, 9 },  { 0, 3, 7, 8 },
};

// The six-entry patterns do not divide 32, so their last cycle stops after two steps (31 % 6 = 1).
const std::vector<int> scalePatterns[numScales] = {
    { 0, 2, 4, 5, 7, 9, 11, 12 }, { 0, 2, 3, 5, 7, 8, 10, 12 }, { 0, 2, 3, 5, 7, 8, 11, 12 },
    { 0, 2, 3, 5, 7, 9, 11, 12 }, { 0, 2, 3, 5, 7, 9, 10, 12 }, { 0, 1, 3, 5, 7, 8, 10, 12 },
    { 0, 2, 4, 6, 7, 9, 11, 12 }, { 0, 2, 4, 5, 7, 9, 10, 12 }, { 0, 1, 3, 5, 6, 8, 10, 12 },
    { 0, 2, 4, 7, 9, 12 },        { 0, 3, 5, 7, 10, 12 },       { 0, 1, 5, 7, 8, 12 },
    { 0, 4, 5, 7, 11, 12 },
};

// Step i takes pattern[i % size] / 24, computed in double before narrowing. With {0, 4, 7, 12},
// step 5 reads index 1 and gives 4 / 24 ≈ 0.1667, so 12 semitones land on 0.5.
Values repeatSemitones (const std::vector<int>& pattern)
{
    Values v{};
    for (int i = 0; i < numSteps; ++i)
        v[(size_t)i] = (float)((double)pattern[(size_t)i % pattern.size()] / 24.0);
    return v;
}
} // namespace

const juce::StringArray& arpeggioNames()
{
    static const juce::StringArray names{ "MAJOR",   "MINOR",      "SUSPEND 2", "SUSPEND 4", "MAJOR 7",
                                          "MINOR 7", "DOMINANT 7", "MAJOR 6",   "MIN MAJ 6", "MINOR 6" };
    return names;
}

const juce::StringArray& scaleNames()
{
    static const juce::StringArray names{ "MAJOR",   "MINOR",          "HARMONIC MIN",   "MELODIC MIN",
                                          "DORIAN",  "PHRYGIAN",       "LYDIAN",         "MIXOLYDIAN",
                                          "LOCRIAN", "PENTATONIC MAJ", "PENTATONIC MIN", "PENTATONIC YO",
                                          "OKINAWAN" };
    return names;
}

Values flippedHorizontally (const Values& values)
{
    Values v{};
    for (int i = 0; i < numSteps; ++i)
        v[(size_t)i] = values[(size_t)(numSteps - 1 - i)];
    return v;
}

Values flippedVertically (const Values& values, bool bipolar)
{
    Values v{};
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = bipolar ? -values[i] : 1.0f - values[i];
    return v;
}

Values shiftedForward (const Values& values, int n)
{
    // Folds any n, negative or beyond 32, into 0..31: n = 40 gives 8, and n = -3 gives 29.
    const int shift = ((n % numSteps) + numSteps) % numSteps;
    Values v{};
    for (int i = 0; i < numSteps; ++i)
        v[(size_t)i] = values[(size_t)((i - shift + numSteps) % numSteps)];
    return v;
}

// Moving backward by n is moving forward by -n: n = 1 becomes a shift of 31, so v[0] takes
// values[1].
Values shiftedBackward (const Values& values, int n) { return shiftedForward (values, -(n % numSteps)); }

Values offsetBy (const Values& values, float delta, bool bipolar)
{
    const float lowest = bipolar ? -1.0f : 0.0f;
    Values v{};
    for (size_t i = 0; i < v.size(); ++i)
    {
        float x = values[i] + delta;
        if (!(x > lowest)) // NaN lands on the lower bound too
            x = lowest;
        // The upper bound is 1 for both polarities: 0.95 + 0.1 ends at 1.0.
        if (x > 1.0f)
            x = 1.0f;
        v[i] = x;
    }
    return v;
}

Values arpeggio (int k) { return repeatSemitones (arpeggioPatterns[juce::jlimit (0, numArpeggios - 1, k)]); }

Values scale (int k) { return repeatSemitones (scalePatterns[juce::jlimit (0, numScales - 1, k)]); }

std::optional<Values> applyMenuEdit (int id, const Values& values, bool bipolar)
{
    if (id == flipHorizontallyId)
        return flippedHorizontally (values);
    if (id == flipVerticallyId)
        return flippedVertically (values, bipolar);
    if (id >= shiftForwardId && id < shiftForwardId + numShifts)
        return shiftedForward (values, shiftAmounts[id - shiftForwardId]);
    if (id >= shiftBackwardId && id < shiftBackwardId + numShifts)
        return shiftedBackward (values, shiftAmounts[id - shiftBackwardId]);
    // The deltas are single-precision constants 0.1f .. 1.0f, as the menu shows them.
    static constexpr float deltas[numOffsets] = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f };
    // Item 205 picks deltas[5], adding 0.6f.
    if (id >= increaseId && id < increaseId + numOffsets)
        return offsetBy (values, deltas[id - increaseId], bipolar);
    if (id >= decreaseId && id < decreaseId + numOffsets)
        return offsetBy (values, -deltas[id - decreaseId], bipolar);
    if (id >= arpeggioId && id < arpeggioId + numArpeggios)
        return arpeggio (id - arpeggioId);
    if (id >= scaleId && id < scaleId + numScales)
        return scale (id - scaleId);
    // IDs 1, 2, 3 and 6 end here, as do IDs in the gaps between ranges, such as 110.
    return std::nullopt;
}

bool isLaneClipboardText (const juce::String& text) { return text.startsWith ("lane"); }

} // namespace quarn::laneEdits
