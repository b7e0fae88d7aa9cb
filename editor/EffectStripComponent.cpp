/*
 * Builds one effect slot's strip: a combo box choosing the slot's effect type, plus four
 * knob-and-label pairs bound to "effect<n>-param1" to "-param3" and "effect<n>-dry-wet". The box
 * and the slot keep each other in step. A user choice calls chooseType, and the slot's type-change
 * notification sets the selection back without sending a notification, so the two never call each
 * other in a loop.
 */
#include "editor/EffectStripComponent.h"

#include "BinaryData.h"
#include "core/Constants.h"

namespace quarn
{
namespace
{
const std::array<const char*, EffectStripComponent::numKnobs> parameterSuffixes{ "-param1", "-param2", "-param3",
                                                                                 "-dry-wet" };

// For example, n "2" and knob 3 give "effect2-dry-wet".
juce::String parameterIdOf (const juce::String& n, size_t knob) { return "effect" + n + parameterSuffixes[knob]; }
} // namespace

EffectStripComponent::EffectStripComponent (QuarnAudioProcessorEditor& editor, MasterEffect& s, const juce::String& n)
    : slot (s)
{
    for (size_t i = 0; i < numKnobs; ++i)
    {
        knobs[i] = std::make_unique<EffectKnobComponent> (editor, parameterIdOf (n, i));
        labels[i] = std::make_unique<ParameterLabel>();
    }

    slot.addListener (this);

    addAndMakeVisible (effectBox);
    addEffectItems (effectBox);
    // Item IDs are the type plus one because a ComboBox uses 0 for no selection, so type 0 shows
    // as ID 1.
    effectBox.setSelectedId (slot.getType() + 1, juce::dontSendNotification);
    effectBox.onChange = [this]
    {
        // No selection (ID 0) changes nothing. The slot prepares the type's memory on the processor's
        // worker, so the menu answers at once and the type sounds as soon as its memory is ready.
        if (const auto id = effectBox.getSelectedId(); id > 0)
            slot.chooseType (id - 1);
    };

    for (size_t i = 0; i < numKnobs; ++i)
    {
        addAndMakeVisible (*knobs[i]);
        addAndMakeVisible (*labels[i]);
        // The label binds to the ID its knob was built with, so the two always name the same
        // parameter.
        labels[i]->attachToParameter (knobs[i]->getParameterId(), editor);
    }
}

EffectStripComponent::~EffectStripComponent() { slot.removeListener (this); }

void EffectStripComponent::addEffectItems (juce::ComboBox& box)
{
    const auto& names = effectNames();

    // Items follow effectMenuOrder's iteration order; the position value is not used. A type with
    // no name, or outside the name list, is left out of the menu.
    for (const auto& [position, type] : effectMenuOrder())
        if (juce::isPositiveAndBelow (type, names.size()) && names[type].isNotEmpty())
            box.addItem (names[type], type + 1);
}

void EffectStripComponent::effectTypeChanged (int type)
{
    // dontSendNotification keeps onChange from calling chooseType again for a change that came
    // from the slot.
    effectBox.setSelectedId (type + 1, juce::dontSendNotification);
}

void EffectStripComponent::registerParameterIds (std::unordered_map<juce::Component*, std::string>& ids,
                                                 const std::string& n)
{
    for (size_t i = 0; i < numKnobs; ++i)
        ids[knobs[i].get()] = parameterIdOf (n, i).toStdString();
}

void EffectStripComponent::loadImages (bool use200)
{
    // Every knob of the strip binds the same resource. The image cache decodes it once.
    for (auto& knob : knobs)
        knob->setImageData (use200 ? BinaryData::Knob_FX_200_png : BinaryData::Knob_FX_100_png,
                            use200 ? BinaryData::Knob_FX_200_pngSize : BinaryData::Knob_FX_100_pngSize);
}

void EffectStripComponent::resized()
{
    effectBox.setBounds (4, 2, getWidth() - 8, 11);

    // The knobs are 32x32 and stacked every 42 pixels from y 21, giving tops at 21, 63, 105 and
    // 147. Each label is 11 pixels high and starts one pixel above its knob's bottom edge.
    juce::Rectangle<int> knobArea (10, 21, 32, 32);
    for (size_t i = 0; i < numKnobs; ++i)
    {
        knobs[i]->setBounds (knobArea);
        labels[i]->setBounds (knobArea.getX(), knobArea.getBottom() - 1, knobArea.getWidth(), 11);
        knobArea.translate (0, 42);
    }
}

} // namespace quarn
