#pragma once

#include "editor/FilmStripImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

/** An on/off switch drawn from a 4-frame strip: off, off under the mouse,
    pressed, on. Only the left mouse button works it. */
class FilmStripToggle : public juce::ToggleButton
{
public:
    static constexpr size_t frameCount = 4;

    FilmStripToggle();

    void setImageData (const void* data, int size);
    void setImage (const juce::Image& image);

    /** The frame for the button's state; public so that a view can ask. */
    size_t frameFor (bool highlighted, bool down) const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    const FilmStripImage& getStrip() const { return strip; }

private:
    FilmStripImage strip;
    bool leftButtonDown = false; // the left button holds it down

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripToggle)
};

} // namespace quarn
