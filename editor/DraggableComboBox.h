#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

/** A combo box that also works like a knob: dragging up or down walks its
    item IDs (upwards towards ID 1), a full sweep over the slider's full-drag
    distance. A press and release without vertical movement opens the list. */
class DraggableComboBox : public juce::ComboBox, public juce::Slider::Listener, public juce::ComboBox::Listener
{
public:
    DraggableComboBox();
    ~DraggableComboBox() override;

    /** Adds an item (when text is not empty and id is not 0) and spans the drag
        over the items. */
    void addItem (const juce::String& text, int id);
    void setSelectedId (int id, juce::NotificationType notification = juce::sendNotificationAsync);

    /** Puts the drag slider where the selected ID sits. */
    void syncSliderToSelection();

    const juce::Slider& getDragSlider() const { return dragSlider; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* box) override;

private:
    bool dragged = false;
    juce::Slider dragSlider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableComboBox)
};

} // namespace quarn
