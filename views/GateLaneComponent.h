#pragma once

#include "views/NoteLaneComponent.h"

namespace quarn
{

/** The gate row of the note lanes. */
class GateLaneComponent : public NoteLaneComponent
{
public:
    GateLaneComponent (LaneRowOwner& sequencerView, NoteLanes& lanes)
        : NoteLaneComponent (sequencerView, lanes, Row::gate, "GATE")
    {
    }
};

} // namespace quarn
