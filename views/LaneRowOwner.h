#pragma once

#include <array>

namespace quarn
{

class LaneComponent;

/** What a lane row needs from the sequencer view that holds it: the selected
    row, the lane-shapes grid and the shapes themselves. The sequencer view
    implements it; tests give rows a small stand-in. */
class LaneRowOwner
{
public:
    virtual ~LaneRowOwner() = default;

    virtual bool hasSelectedLane() const = 0;
    /** Makes row the selected row (null: none); the view attaches its detailed steps row to it. */
    virtual void setSelectedLane (LaneComponent* row) = 0;
    /** Opens the shapes grid for row, or closes it when it is open for row (null: closes it). */
    virtual void toggleLanePresets (LaneComponent* row) = 0;
    /** Built-in lane shape index (0..34) of the unipolar or the bipolar table. */
    virtual std::array<float, 32> getLaneShape (int index, bool bipolar) const = 0;
};

} // namespace quarn
