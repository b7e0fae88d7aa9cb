#pragma once

#include "editor/Credits.h"

namespace quarn
{

/** Covers the editor while the credits page is shown, drawing nothing of its
    own; a click beside the page closes it. */
class CreditsOverlay : public juce::Component
{
public:
    explicit CreditsOverlay (QuarnAudioProcessor& processor) : credits (processor, *this)
    {
        addAndMakeVisible (credits);
    }

    void resized() override { credits.centreWithSize (600, 300); }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.eventComponent == this)
            setVisible (false);
    }

    Credits credits;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreditsOverlay)
};

} // namespace quarn
