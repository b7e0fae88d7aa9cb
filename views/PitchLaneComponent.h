#pragma once

#include "views/NoteLaneComponent.h"

namespace quarn
{

/** The pitch row of the note lanes. */
class PitchLaneComponent : public NoteLaneComponent
{
public:
    PitchLaneComponent (LaneRowOwner& view, NoteLanes& lanes)
        : NoteLaneComponent (view, lanes, Row::pitch, "PITCH")
    {
    }
};

} // namespace quarn
