#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

class CreditsOverlay;
class QuarnAudioProcessor;

/** The credits and settings page. For now an empty page. */
class Credits : public juce::Component
{
public:
    Credits (QuarnAudioProcessor& p, CreditsOverlay& owner) : processor (p), overlay (owner)
    {
        setInterceptsMouseClicks (false, false);
    }

private:
    [[maybe_unused]] QuarnAudioProcessor& processor;
    [[maybe_unused]] CreditsOverlay& overlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Credits)
};

} // namespace quarn
