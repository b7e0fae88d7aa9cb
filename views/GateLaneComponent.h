#pragma once

#include "views/NoteLaneComponent.h"

namespace quarn
{

/** The gate row of the note lanes. */
class GateLaneComponent : public NoteLaneComponent
{
public:
    GateLaneComponent (LaneRowOwner& view, NoteLanes& lanes)
        : NoteLaneComponent (view, lanes, Row::gate, "GATE")
    {
    }
};

} // namespace quarn
