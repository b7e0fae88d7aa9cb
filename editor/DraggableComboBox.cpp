#include "editor/DraggableComboBox.h"

namespace quarn
{

DraggableComboBox::DraggableComboBox() : juce::ComboBox (juce::String())
{
    dragSlider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    dragSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    dragSlider.addListener (this);
    addChildComponent (dragSlider);
    juce::ComboBox::addListener (this);
}

DraggableComboBox::~DraggableComboBox()
{
    juce::ComboBox::removeListener (this);
    dragSlider.removeListener (this);
}

void DraggableComboBox::addItem (const juce::String& text, int id)
{
    if (text.isNotEmpty() && id != 0)
        juce::ComboBox::addItem (text, id);

    const auto top = (double)juce::jmax (getNumItems() - 1, 1);
    dragSlider.setRange (0.0, top, 1.0);
    dragSlider.setValue (top, juce::dontSendNotification);
}

void DraggableComboBox::setSelectedId (int id, juce::NotificationType notification)
{
    juce::ComboBox::setSelectedId (id, notification);
    syncSliderToSelection();
}

void DraggableComboBox::syncSliderToSelection()
{
    dragSlider.setValue (dragSlider.getMaximum() - (double)(getSelectedId() - 1), juce::dontSendNotification);
}

void DraggableComboBox::mouseDown (const juce::MouseEvent& e)
{
    // Pressing alone does not open the list: the release decides.
    dragSlider.mouseDown (e);
}

void DraggableComboBox::mouseDrag (const juce::MouseEvent& e)
{
    if (e.getDistanceFromDragStartY() != 0)
        dragged = true;

    dragSlider.mouseDrag (e);
}

void DraggableComboBox::mouseUp (const juce::MouseEvent&)
{
    if (!dragged)
        showPopup();

    dragged = false;
}

void DraggableComboBox::resized() { juce::ComboBox::resized(); }

void DraggableComboBox::sliderValueChanged (juce::Slider* slider)
{
    const auto id = (int)slider->getMaximum() - (int)slider->getValue() + 1;

    // A step onto an ID that no item carries (a gap in the numbering, or the
    // second step of a box with one item) is passed over: the box keeps its
    // item and the drag goes on from where it stands.
    if (indexOfItemId (id) < 0)
        return;

    juce::ComboBox::setSelectedId (id, juce::sendNotificationAsync);
    syncSliderToSelection();
}

void DraggableComboBox::comboBoxChanged (juce::ComboBox*) { syncSliderToSelection(); }

} // namespace quarn
