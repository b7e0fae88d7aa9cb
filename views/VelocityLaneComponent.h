#pragma once

#include "views/NoteLaneComponent.h"

namespace quarn
{

/** The velocity row of the note lanes. */
class VelocityLaneComponent : public NoteLaneComponent
{
public:
    VelocityLaneComponent (LaneRowOwner& sequencerView, NoteLanes& lanes)
        : NoteLaneComponent (sequencerView, lanes, Row::velocity, "VELOCITY")
    {
    }
};

} // namespace quarn
