#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

/** Keeps a small component's look (children included) as a picture while it is drawn at a whole
    number of pixels to a point, so that a repaint of what lies around it copies the picture instead
    of drawing the component again; its own repaints (and its children's) draw it again. At any other
    scale it draws the component each time, as without a cache.

    Give it to the component with juce::Component::setCachedComponentImage, which owns it. The picture
    outlasts the component's (or a parent's) being hidden: hiding the lane list for a moment does not
    make every row draw itself again. */
class WholePixelCache : public juce::CachedComponentImage
{
public:
    explicit WholePixelCache (juce::Component& owner);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& owner;
    juce::Image picture;
    int scale = 0;
    bool valid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WholePixelCache)
};

} // namespace quarn
