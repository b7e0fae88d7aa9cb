#pragma once

#include <juce_core/juce_core.h>

namespace quarn
{

/** Told about the processor's own state changes. A view (added as the default asks) is told on the
    message thread only: at once when the change is made there, otherwise through a message posted
    there, as a state restored by the host on another thread makes it. A model that follows the
    processor may ask to be told on the thread that makes the change. The tempo and host-sync
    changes, which the audio thread finds, are always told on the message thread. */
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
