#pragma once

#include "editor/FilmStripImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

/** A push button drawn from a 4-frame strip: normal, under the mouse, pressed
    (the fourth frame is not used). A disabled button shows the normal frame. */
class FilmStripButton : public juce::Button
{
public:
    static constexpr size_t frameCount = 4;

    FilmStripButton();

    void setImageData (const void* data, int size);
    void setImage (const juce::Image& image);

    /** The frame inside the button is drawn this far in from its edges. */
    void setImageInsets (juce::BorderSize<int> insets);

    size_t frameFor (bool highlighted, bool down) const;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    const FilmStripImage& getStrip() const { return strip; }

private:
    FilmStripImage strip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripButton)
};

} // namespace quarn
