/*
 * Shows a parameter's short name under its knob and starts a drag that carries the parameter ID,
 * with its own hand cursor and drag picture. attachToParameter makes the label a listener of the
 * processor, its sequencer and every macro. unbind, which the destructor also calls, undoes all of
 * these. The listener callbacks keep the lane-modulation and macro-assignment flags current by
 * asking the models again each time.
 */
#include "editor/ParameterLabel.h"

#include "core/Constants.h"
#include "core/ModulationParameter.h"
#include "core/QuarnAudioProcessor.h"
#include "editor/QuarnAudioProcessorEditor.h"

#include <cmath>

namespace quarn
{
namespace
{
constexpr juce::uint32 labelColour = 0xFFA7A7A7;

template <typename Function>
void forEachMacro (QuarnAudioProcessor& processor, Function&& f)
{
    // Macros are looked up as "knob1" through "knobN" with N = numMacros, and each result is
    // dereferenced, so every one must exist.
    for (int n = 1; n <= numMacros; ++n)
        f (*processor.getMacro ("knob" + juce::String (n)));
}

/** An open hand, the sign of something to pick up and drag. Drawn here rather
    than taken from the framework's stock dragging-hand cursor, whose embedded
    GIF its decoder reads outside its buffer. */
juce::MouseCursor draggingHandCursor()
{
    constexpr int size = 32; // drawn at twice the 16-pixel cursor, for sharp high-density screens
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    // Drawing in 16-pixel units scaled by 2 fills the 32-pixel image. The ScaledImage at 2.0 then
    // makes it a 16-pixel logical cursor, with the hot spot given as (8, 8).
    g.addTransform (juce::AffineTransform::scale (2.0f));

    juce::Path hand;
    hand.addRoundedRectangle (3.5f, 6.5f, 9.0f, 8.0f, 2.5f); // palm
    // Four fingers sit 2.2 units apart, and the outer two start 1.5 units lower: the first and
    // last tops are at 3.0, the middle two at 1.5.
    for (int i = 0; i < 4; ++i)
        hand.addRoundedRectangle (4.0f + 2.2f * (float)i, 1.5f + (i == 0 || i == 3 ? 1.5f : 0.0f), 2.0f, 8.0f, 1.0f);
    hand.addRoundedRectangle (0.5f, 7.5f, 5.0f, 2.2f, 1.0f); // thumb

    g.setColour (juce::Colours::black);
    // The black stroke goes down before the white fill, which covers its inner half and leaves a
    // thin dark outline.
    g.strokePath (hand, juce::PathStrokeType (1.4f));
    g.setColour (juce::Colours::white);
    g.fillPath (hand);
    return juce::MouseCursor (juce::ScaledImage (image, 2.0), { 8, 8 });
}
} // namespace

ParameterLabel::ParameterLabel() { setMouseCursor (draggingHandCursor()); }

ParameterLabel::~ParameterLabel() { unbind(); }

void ParameterLabel::unbind()
{
    // Each part is released only if it is bound, so unbinding twice, or before any attach, does
    // nothing.
    if (sequencer != nullptr)
        sequencer->removeListener (this);

    // The macros are reached through the processor, so they are released while it is still known.
    if (processor != nullptr)
    {
        processor->removeProcessorListener (this);
        forEachMacro (*processor, [this] (Macro& m) { m.removeListener (this); });
    }

    editor = nullptr;
    processor = nullptr;
    sequencer = nullptr;
    parameter = nullptr;
}

void ParameterLabel::attachToParameter (const juce::String& id, QuarnAudioProcessorEditor& newEditor)
{
    // Looked up first: an unknown ID throws before anything changes.
    auto& newParameter = newEditor.processor.getModulationParameter (id);

    // The previous binding is dropped before the new listeners are added, so a label re-attached
    // to another parameter never listens twice.
    unbind();
    editor = &newEditor;
    processor = &newEditor.processor;
    processor->addProcessorListener (this);
    sequencer = &processor->getSequencer();
    sequencer->addListener (this);
    forEachMacro (*processor, [this] (Macro& m) { m.addListener (this); });

    parameterId = id;
    parameter = &newParameter;
    parameterName = newParameter.getParameterName();

    // An ID matching none of these keeps whatever short name the label already had, which is empty
    // for a fresh label.
    if (id.contains ("param1"))
        shortName = "ctrl 1";
    else if (id.contains ("param2"))
        shortName = "ctrl 2";
    else if (id.contains ("param3"))
        shortName = "ctrl 3";
    else if (id.contains ("dry-wet"))
        shortName = "mix";

    // Both flags are read now rather than waiting for the next notification.
    refreshModulation();
    refreshMacroAssignment (nullptr);
    repaint();
}

//==============================================================================
void ParameterLabel::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (labelColour));

    // The outline shows only while the mouse is over the label or dragging; mouseEnter and
    // mouseExit repaint to switch it.
    if (isMouseOverOrDragging())
        g.drawRoundedRectangle (0.5f, 0.5f, (float)std::max (getWidth() - 1, 0), (float)std::max (getHeight() - 1, 0),
                                2.0f, 1.0f);

    g.setFont (bookFont().withHeight (12.0f));
    g.drawFittedText (shortName, getLocalBounds(), juce::Justification::centred, 1);
}

juce::ScaledImage ParameterLabel::createDragImage (float scale) const
{
    // A non-finite scale falls back to 1, and any other scale is clamped to 1 through 8.
    scale = std::isfinite (scale) ? juce::jlimit (1.0f, 8.0f, scale) : 1.0f;
    const auto font = bookFont().withHeight (10.0f);
    // The width is the name's width plus 20. At scale 2, a name 100 pixels wide gives a 120 by 20
    // picture rendered into 240 by 40 pixels.
    const auto width = (int)std::ceil (font.getStringWidthFloat (parameterName)) + 20;
    const auto height = 20;

    juce::Image image (juce::Image::RGB, juce::roundToInt ((float)width * scale),
                       juce::roundToInt ((float)height * scale), true);
    juce::Graphics g (image);
    // The transform maps the logical size onto the rounded pixel size, so drawing stays in logical
    // units even when rounding shifts the ratio slightly.
    g.addTransform (juce::AffineTransform::scale ((float)image.getWidth() / (float)width,
                                                  (float)image.getHeight() / (float)height));
    g.fillAll (juce::Colour (0xFF202020));
    g.setColour (juce::Colour (0xFF808080));
    g.drawRect (0, 0, width, height, 1);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (parameterName, 0, 0, width, height, juce::Justification::centred, true);

    // The returned scale is the real pixel ratio after rounding, not the requested one.
    return juce::ScaledImage (image, (double)image.getWidth() / (double)width);
}

void ParameterLabel::mouseDrag (const juce::MouseEvent& e)
{
    // Nothing starts until the mouse has actually moved, and a label with no ID never drags.
    if (!e.mouseWasDraggedSinceMouseDown() || parameterId.isEmpty())
        return;

    // The drag description is the parameter ID, which MacroKnob reads back. Without a drag
    // container above the label, nothing happens.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        container->startDragging (parameterId, this,
                                  createDragImage (juce::Component::getApproximateScaleFactorForComponent (this)),
                                  false, nullptr, &e.source);
}

//==============================================================================
// Changes made on another thread arrive coalesced (the latest of each kind, about any parameter):
// each reads the models as they are now rather than trusting what it is told about.
void ParameterLabel::parameterModulated (ModulationParameter*) { refreshModulation(); }

void ParameterLabel::parameterUnmodulated (ModulationParameter*) { refreshModulation(); }

void ParameterLabel::macroDestinationAdded (Macro&, const juce::String&) { refreshMacroAssignment (nullptr); }

void ParameterLabel::macroDestinationRemoved (Macro& macro, const juce::String& id)
{
    // Told before the macro lets go of id: it no longer counts for it.
    refreshMacroAssignment (id == parameterId ? &macro : nullptr);
}

void ParameterLabel::refreshModulation()
{
    // Without a bound sequencer the flag keeps its last value.
    if (sequencer != nullptr)
        modulatedByLane = sequencer->isDestinationAssigned (parameter);
}

void ParameterLabel::refreshMacroAssignment (const Macro* leaving)
{
    if (processor == nullptr)
        return;

    // True when at least one macro other than leaving holds parameterId; passing nullptr counts
    // every macro.
    assignedToMacro = false;
    forEachMacro (*processor, [&] (Macro& m)
                  { assignedToMacro = assignedToMacro || (&m != leaving && m.hasDestination (parameterId)); });
}

} // namespace quarn
