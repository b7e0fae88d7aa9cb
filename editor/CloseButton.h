#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvane
{

/** A grey cross that closes the page it sits on. */
class CloseButton : public juce::Button
{
public:
    CloseButton();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloseButton)
};

} // namespace tolvane
