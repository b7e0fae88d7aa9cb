#pragma once

#include "views/NoteLaneComponent.h"

namespace quarn
{

/** The velocity row of the note lanes. */
class VelocityLaneComponent : public NoteLaneComponent
{
public:
    VelocityLaneComponent (LaneRowOwner& view, NoteLanes& lanes)
        : NoteLaneComponent (view, lanes, Row::velocity, "VELOCITY")
    {
    }
};

} // namespace quarn
