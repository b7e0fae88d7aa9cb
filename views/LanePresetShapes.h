#pragma once

#include <array>

namespace quarn
{

/** The built-in lane shapes: 35 full sets of 32 step values, one table for
    unipolar lanes (values 0..1) and one for bipolar lanes (values -1..1),
    indexed [shape][step]. A lane row takes the table of its polarity at the
    moment it applies a shape. */
constexpr int numLanePresetShapes = 35;
constexpr int lanePresetShapeSteps = 32;

using LanePresetShape = std::array<float, lanePresetShapeSteps>;
using LanePresetShapeTable = std::array<LanePresetShape, numLanePresetShapes>;

extern const LanePresetShapeTable lanePresetShapes;
extern const LanePresetShapeTable bipolarLanePresetShapes;

/** The shape of that index for a lane of that polarity; index in 0..34. */
const LanePresetShape& getLanePresetShape (int index, bool bipolar) noexcept;

} // namespace quarn
