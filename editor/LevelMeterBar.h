#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

/** One horizontal level bar, lit from the left. For now it only keeps its lit
    width and draws nothing. */
class LevelMeterBar : public juce::Component
{
public:
    LevelMeterBar() { setInterceptsMouseClicks (false, false); }

    /** The lit width in pixels; a bar repaints only when it changes. */
    void setLevel (int pixels)
    {
        if (pixels == level)
            return;
        level = pixels;
        repaint();
    }
    int getLevel() const noexcept { return level; }

private:
    int level = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterBar)
};

} // namespace quarn
