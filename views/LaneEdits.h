#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace quarn
{

/** The value edits of a lane row's menu, as plain functions over a lane's 32
    normalised step values (0..1, or -1..1 for a bipolar lane). */
namespace laneEdits
{

constexpr int numSteps = 32;
using Values = std::array<float, numSteps>;

/** The item IDs of the lane menu. */
enum MenuId
{
    copyId = 1,
    pasteId = 2,
    randomizeId = 3,
    flipHorizontallyId = 4,
    flipVerticallyId = 5,
    clearStepsId = 6,
    shiftForwardId = 100,  // 100..104: by 1, 2, 4, 8, 16 steps
    shiftBackwardId = 105, // 105..109
    increaseId = 200,      // 200..209: by 0.1 .. 1.0
    decreaseId = 300,      // 300..309
    arpeggioId = 400,      // 400..409
    scaleId = 500          // 500..512
};

constexpr int numShifts = 5, numOffsets = 10, numArpeggios = 10, numScales = 13;

/** The menu texts of the arpeggios and of the scales. */
const juce::StringArray& arpeggioNames();
const juce::StringArray& scaleNames();

/** The 32 values in reverse order. */
Values flippedHorizontally (const Values& values);
/** Bipolar: every value negated; unipolar: 1 - value. Nothing is clamped. */
Values flippedVertically (const Values& values, bool bipolar);
/** Every value moves n steps later; the last n wrap round to the front. */
Values shiftedForward (const Values& values, int n);
/** Every value moves n steps earlier; the first n wrap round to the end. */
Values shiftedBackward (const Values& values, int n);
/** delta added to every value, kept within the lane's range (-1 or 0 up to 1). */
Values offsetBy (const Values& values, float delta, bool bipolar);
/** Arpeggio k (0..9) repeated from step 0, each step semitones / 24. */
Values arpeggio (int k);
/** Scale k (0..12) repeated from step 0, each step semitones / 24. */
Values scale (int k);

/** The values a value-edit item of the menu gives (flips, shifts, increase,
    decrease, arpeggios and scales); nothing for any other ID. */
std::optional<Values> applyMenuEdit (int id, const Values& values, bool bipolar);

/** Whether a clipboard text can be pasted into a lane: it starts with "lane". */
bool isLaneClipboardText (const juce::String& text);

} // namespace laneEdits
} // namespace quarn
