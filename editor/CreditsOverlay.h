#pragma once

#include "editor/Credits.h"

namespace quarn
{

/** Covers the editor while the credits page is shown; a click outside the
    page closes it. */
class CreditsOverlay : public juce::Component
{
public:
    explicit CreditsOverlay (QuarnAudioProcessor& processor) : credits (processor, *this)
    {
        addAndMakeVisible (credits);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.eventComponent == this)
            setVisible (false);
    }

private:
    Credits credits;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreditsOverlay)
};

} // namespace quarn
