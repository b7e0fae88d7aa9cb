#pragma once

#include "views/NoteLaneComponent.h"

namespace quarn
{

/** The pitch row of the note lanes. */
class PitchLaneComponent : public NoteLaneComponent
{
public:
    PitchLaneComponent (LaneRowOwner& sequencerView, NoteLanes& lanes)
        : NoteLaneComponent (sequencerView, lanes, Row::pitch, "PITCH")
    {
    }
};

} // namespace quarn
