#pragma once

#include <juce_core/juce_core.h>

namespace quarn
{

/** Told about the processor's own state changes, always on the message thread. */
class ProcessorListener
{
public:
    virtual ~ProcessorListener() = default;

    virtual void runStateChanged (int /*runState*/) {}
    virtual void bpmSyncChanged (bool /*synced*/) {}
    virtual void bpmChanged (double /*bpm*/) {}
    virtual void macroLabelChanged (int /*index*/, juce::String /*label*/) {}
    virtual void bypassChanged (bool /*bypassed*/) {}
    virtual void sequencerVisibilityChanged (bool /*visible*/) {}
};

} // namespace quarn
