#pragma once

#include <juce_core/juce_core.h>

namespace quarn
{

/** A lane whose steps modulate one parameter. */
class ParameterLane
{
public:
    virtual ~ParameterLane() = default;
    virtual void setDestination (const juce::String& parameterID) = 0;
};

} // namespace quarn
