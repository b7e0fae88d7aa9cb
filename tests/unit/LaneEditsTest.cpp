/*
 * Checks the lane menu edits and the step grid's pixel geometry as pure functions over 32-step
 * lanes. The first test runs laneEdits::applyMenuEdit over a table of menu IDs, each with an input
 * lane, a polarity and an expected lane built by the helpers below, then checks that IDs outside
 * the edit groups give nothing. The other tests cover shift round trips, the scale and arpeggio
 * tables, the paste check and stepGrid's mapping of strokes and frame drags to steps and values.
 */
#include "views/LaneEdits.h"
#include "views/StepGrid.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace quarn;
using laneEdits::Values;

namespace
{

// Step i holds i / 31, from 0 at step 0 to 1 at step 31, so each step differs and any reordering
// by a shift or flip shows.
Values ramp()
{
    Values v{};
    for (int i = 0; i < 32; ++i)
        v[(size_t)i] = (float)i / 31.0f;
    return v;
}

Values filled (std::function<float (int)> f)
{
    Values v{};
    for (int i = 0; i < 32; ++i)
        v[(size_t)i] = f (i);
    return v;
}

// The pattern cycles over the 32 steps and each semitone count is divided by 24, so 12 semitones
// gives 0.5; a six-note pattern restarts at steps 30 and 31.
Values semitones (std::initializer_list<int> pattern)
{
    const std::vector<int> p (pattern);
    return filled ([&] (int i) { return (float)((double)p[(size_t)i % p.size()] / 24.0); });
}

} // namespace

TEST (LaneEdits, EveryMenuEditMapsItsInputToTheExpectedValues)
{
    const auto r = ramp();
    // Bipolar lane from -1 at step 0, rising by 1/16 per step to 15/16 at step 31.
    const auto bip = filled ([] (int i) { return (float)(i - 16) / 16.0f; });
    // Step 0 is below the unipolar range: flipping it gives 1 - (-0.25) = 1.25.
    const auto outOfRange = filled ([] (int i) { return i == 0 ? -0.25f : 0.5f; });

    struct Case
    {
        std::string name;
        int id;
        Values input;
        bool bipolar;
        Values expected;
    };

    // IDs from 100 shift by steps (103 by eight, 104 and 109 by sixteen), from 200 and 300 raise
    // or lower by tenths (200 is 10%, 302 is 30%), from 400 are arpeggios and from 500 scales. A
    // forward shift makes result step i take input step i - 1, so result step 0 takes step 31. The
    // expected arpeggio and scale lanes are built without the input.
    const std::vector<Case> cases = {
        { "flip horizontally", 4, r, false, filled ([&] (int i) { return r[(size_t)(31 - i)]; }) },
        { "flip vertically, unipolar", 5, r, false, filled ([&] (int i) { return 1.0f - r[(size_t)i]; }) },
        { "flip vertically, bipolar", 5, bip, true, filled ([&] (int i) { return -bip[(size_t)i]; }) },
        { "flip vertically is not clamped", 5, outOfRange, false,
          filled ([] (int i) { return i == 0 ? 1.25f : 0.5f; }) },
        { "forward", 100, r, false, filled ([&] (int i) { return r[(size_t)((i + 31) % 32)]; }) },
        { "forward x8", 103, r, false, filled ([&] (int i) { return r[(size_t)((i + 24) % 32)]; }) },
        { "forward x16", 104, r, false, filled ([&] (int i) { return r[(size_t)((i + 16) % 32)]; }) },
        { "backward", 105, r, false, filled ([&] (int i) { return r[(size_t)((i + 1) % 32)]; }) },
        { "backward x16", 109, r, false, filled ([&] (int i) { return r[(size_t)((i + 16) % 32)]; }) },
        { "increase 10%", 200, r, false, filled ([&] (int i) { return juce::jmin (1.0f, r[(size_t)i] + 0.1f); }) },
        { "increase 100%", 209, r, false, filled ([] (int) { return 1.0f; }) },
        { "decrease 30%, unipolar floor", 302, r, false,
          filled ([&] (int i) { return juce::jmax (0.0f, r[(size_t)i] - 0.3f); }) },
        { "decrease 100%, unipolar", 309, r, false, filled ([] (int) { return 0.0f; }) },
        { "decrease 100%, bipolar floor is -1", 309, bip, true,
          filled ([&] (int i) { return juce::jmax (-1.0f, bip[(size_t)i] - 1.0f); }) },
        { "arps major", 400, r, false, semitones ({ 0, 4, 7, 12 }) },
        { "arps minor 6 ends on 8", 409, r, true, semitones ({ 0, 3, 7, 8 }) },
        { "scales major", 500, r, false, semitones ({ 0, 2, 4, 5, 7, 9, 11, 12 }) },
        { "scales locrian", 508, r, false, semitones ({ 0, 1, 3, 5, 6, 8, 10, 12 }) },
        { "scales pentatonic maj", 509, r, false, semitones ({ 0, 2, 4, 7, 9, 12 }) },
        { "scales pentatonic yo", 511, r, false, semitones ({ 0, 1, 5, 7, 8, 12 }) },
        { "scales okinawan", 512, r, false, semitones ({ 0, 4, 5, 7, 11, 12 }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = laneEdits::applyMenuEdit (c.id, c.input, c.bipolar);
        ASSERT_TRUE (result.has_value());
        for (size_t i = 0; i < 32; ++i)
            EXPECT_FLOAT_EQ ((*result)[i], c.expected[i]) << "step " << i;
    }

    // Commands that are not value edits, and IDs outside the menu, give nothing.
    for (int id : { 0, 1, 2, 3, 6, 7, 99, 110, 210, 310, 410, 513, -1 })
        EXPECT_FALSE (laneEdits::applyMenuEdit (id, r, false).has_value()) << id;
}

TEST (LaneEdits, ShiftsRoundTripAndPentatonicEndsOnItsStart)
{
    const auto r = ramp();
    // Sixteen is half of 32, so shifting either way by it gives the same lane.
    EXPECT_EQ (laneEdits::applyMenuEdit (104, r, false), laneEdits::applyMenuEdit (109, r, false));
    EXPECT_EQ (laneEdits::shiftedBackward (laneEdits::shiftedForward (r, 1), 1), r);

    // scale (9) matches menu ID 509's six notes: step 30 is 30 % 6 = 0, step 31 the second note (2
    // semitones), step 3 the fourth (7 semitones).
    const auto penta = laneEdits::scale (9);
    EXPECT_EQ (penta[30], 0.0f);
    EXPECT_EQ (penta[31], (float)(2.0 / 24.0));
    EXPECT_EQ (penta[3], (float)(7.0 / 24.0));
    EXPECT_EQ (laneEdits::arpeggio (0)[3], 0.5f); // the octave
}

TEST (LaneEdits, PasteNeedsALaneText)
{
    // In these cases only text starting with lowercase "lane" passes: a capital, a leading space
    // or an empty text fails.
    EXPECT_TRUE (laneEdits::isLaneClipboardText ("lane 0 1"));
    EXPECT_TRUE (laneEdits::isLaneClipboardText ("lanes"));
    EXPECT_FALSE (laneEdits::isLaneClipboardText ("Lane 0"));
    EXPECT_FALSE (laneEdits::isLaneClipboardText (" lane"));
    EXPECT_FALSE (laneEdits::isLaneClipboardText (""));
}

TEST (StepGrid, StrokesSetEveryColumnTheyCrossTheLastIncluded)
{
    using stepGrid::StepValue;
    // Unipolar values are 1 - y / h, so y = 20 gives 0.8 and y = 75 gives 0.25; columns are about
    // 14.85 px wide, 475 px for the row.
    const float h = 100.0f;

    // Column 2 to column 5: 2, 3, 4, 5 along the stroke.
    auto s = stepGrid::valuesAlongStroke ({ 2 * 14.85f + 1, 100 }, { 5 * 14.85f + 1, 0 }, h, false);
    // Both ends sit 1 px inside their columns; the value rises a third per column, from 0 to 1.
    ASSERT_EQ (s.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (s[(size_t)i].step, 2 + i);
        EXPECT_NEAR (s[(size_t)i].value, (float)i / 3.0f, 1.0e-5f);
    }

    // From the right end of column 0 to the left end of column 1: the loop
    // alone would stop in column 0.
    s = stepGrid::valuesAlongStroke ({ 14.0f, 50 }, { 15.0f, 20 }, h, false);
    ASSERT_EQ (s.size(), 2u);
    EXPECT_EQ (s[1].step, 1);
    EXPECT_FLOAT_EQ (s[1].value, 0.8f);

    // Drawn right to left, within one column, bipolar.
    s = stepGrid::valuesAlongStroke ({ 20.0f, 25 }, { 16.0f, 25 }, h, true);
    // Only column 1 (16 to 20 px) is crossed; bipolar gives 1 - 2 × 25 / 100 = 0.5.
    ASSERT_EQ (s.size(), 1u);
    EXPECT_EQ (s[0], (StepValue{ 1, 0.5f }));

    // Straight down within a column: the height the stroke ends at.
    s = stepGrid::valuesAlongStroke ({ 20.0f, 0 }, { 20.0f, 75 }, h, false);
    ASSERT_EQ (s.size(), 1u);
    EXPECT_EQ (s[0], (StepValue{ 1, 0.25f }));

    // A long stroke visits every column once, however the pitches add up.
    s = stepGrid::valuesAlongStroke ({ 0.0f, 0 }, { 475.0f, 0 }, h, false);
    // Adding the column width 32 times must neither skip nor repeat a column up to x = 475.
    ASSERT_EQ (s.size(), 32u);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (s[(size_t)i].step, i);

    // Outside the row, values clamped, or no bar area at all.
    s = stepGrid::valuesAlongStroke ({ -30.0f, -50 }, { 10.0f, 300 }, h, false);
    // x below 0 counts as column 0 and y = 300 is past the height, clamping to 0; a start at 476
    // px is past the row, and a height of zero or less gives nothing.
    ASSERT_EQ (s.size(), 1u);
    EXPECT_EQ (s[0], (StepValue{ 0, 0.0f }));
    EXPECT_TRUE (stepGrid::valuesAlongStroke ({ 476.0f, 0 }, { 900.0f, 0 }, h, false).empty());
    EXPECT_TRUE (stepGrid::valuesAlongStroke ({ 0, 0 }, { 100, 0 }, 0.0f, false).empty());
    EXPECT_TRUE (stepGrid::valuesAlongStroke ({ 0, 0 }, { 100, 0 }, -4.0f, false).empty());
}

TEST (StepGrid, RangeFramesKeepAtLeastOneStep)
{
    // Left edge dragged to 30 px: offset 2 (30 / 14.85 = 2.02).
    auto r = stepGrid::rangeForFrame (30, 475 - 30, true, false);
    // 30 px lands in step 2 and the right edge stays at 475 px, leaving 32 - 2 = 30 steps.
    EXPECT_EQ (r.offset, 2);
    EXPECT_EQ (r.length, 30);
    // Left edge past the right edge leaves one step.
    r = stepGrid::rangeForFrame (300, -100, true, false);
    // With the right edge at 200 px (200 / 14.85 = 13.47), the one step kept ends at 13.
    EXPECT_EQ (r.length, 1);
    EXPECT_EQ (r.offset + r.length, 13);
    // Right edge past the left edge.
    r = stepGrid::rangeForFrame (150, -140, false, true);
    // The left edge at 150 px gives offset 10 (150 / 14.85 = 10.1); the length falls to one.
    EXPECT_EQ (r.offset, 10);
    EXPECT_EQ (r.length, 1);
    // Far outside.
    r = stepGrid::rangeForFrame (-500, 5000, false, true);
    EXPECT_EQ (r.offset, 0);
    EXPECT_EQ (r.length, 32);

    // 8 × 14.85 = 118.8 gives 118, while 16 × 14.85 = 237.6 gives 238.
    EXPECT_EQ (stepGrid::frameLeft (8), 118);
    EXPECT_EQ (stepGrid::frameRight (8, 8), 238);
    // A move of -100 raises 0.5 by 0.15; a move of 1000 clamps to 0 unipolar and -1 bipolar.
    EXPECT_EQ (stepGrid::shiftedValue (0.5f, -100, false), 0.65f);
    EXPECT_EQ (stepGrid::shiftedValue (0.5f, 1000, false), 0.0f);
    EXPECT_EQ (stepGrid::shiftedValue (0.5f, 1000, true), -1.0f);
}
