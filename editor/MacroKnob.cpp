/*
 * Lets one macro knob manage which parameters follow its macro, through a popup menu and through
 * drag and drop from parameter labels. createMenu records the parameter ID behind each menu item
 * ID in a MenuEntries object that is shared with the async callback. handleMenuResult then turns
 * the chosen item ID back into an add, a remove or a clear on the macro. The drag callbacks set
 * hovering and dropRefused, which paintOverChildren reads to draw the drop overlay, and a dot in
 * the macro's colour is drawn while the macro has any destination.
 */
#include "editor/MacroKnob.h"

#include "core/Constants.h"
#include "core/ModulationParameter.h"
#include "core/QuarnAudioProcessor.h"
#include "editor/PopupMenuOptions.h"
#include "editor/QuarnAudioProcessorEditor.h"

#include <algorithm>

namespace quarn
{

// The knob listens to the macro for its whole life and the destructor removes the listener, so the
// macro must outlive the knob.
MacroKnob::MacroKnob (QuarnAudioProcessorEditor& owner, Macro& m) : editor (owner), macro (m)
{
    macro.addListener (this);
}

MacroKnob::~MacroKnob() { macro.removeListener (this); }

void MacroKnob::setDragInProgress (bool inProgress)
{
    dragInProgress = inProgress;
    repaint();
}

//==============================================================================
juce::PopupMenu MacroKnob::createMenu (MenuEntries& entries) const
{
    auto& processor = editor.processor;

    // Every modulatable parameter but the knobs, sorted by name.
    std::vector<std::pair<juce::String, juce::String>> named; // name, ID
    for (const auto& id : processor.getModulationParameterIDs())
        if (!QuarnAudioProcessor::isMacroParameterID (id))
            named.emplace_back (processor.getModulationParameter (id).getParameterName(), id);

    // A stable sort keeps the processor's order among parameters that share a name.
    std::stable_sort (named.begin(), named.end(),
                      [] (const auto& a, const auto& b) { return a.first.compare (b.first) < 0; });

    entries = {};
    juce::PopupMenu attach;
    for (const auto& [name, id] : named)
    {
        // Item IDs count up from firstAttachId by position in entries.attach. Parameters left out
        // of the submenu are recorded too, so every offset indexes the right entry.
        const auto itemId = firstAttachId + (int)entries.attach.size();
        entries.attach.push_back (id);

        // The gains and the master mix are left to stored states and presets.
        if (!QuarnAudioProcessor::isEffectParameterID (id))
            continue;

        // Parameters the macro already holds stay listed but are disabled.
        attach.addItem (itemId, name, !macro.hasDestination (id));
        // A separator follows every item whose ID contains "dry-wet".
        if (id.contains ("dry-wet"))
            attach.addSeparator();
    }

    juce::PopupMenu detach;
    for (const auto& destination : macro.getDestinations())
    {
        // Detach IDs count up from firstDetachId in the macro's destination order. A destination
        // whose parameter cannot be found is listed under its raw ID.
        const auto itemId = firstDetachId + (int)entries.detach.size();
        entries.detach.push_back (destination.parameterID);
        const auto* parameter = processor.findModulationParameter (destination.parameterID);
        detach.addItem (itemId, parameter != nullptr ? parameter->getParameterName() : destination.parameterID);
    }

    // The knob draws itself; its menus take the editor's look.
    juce::PopupMenu menu;
    menu.setLookAndFeel (&editor.lookAndFeel);
    menu.addSubMenu ("ATTACH", attach);
    menu.addSubMenu ("DETACH", detach);
    // Disabled when there is nothing to detach.
    menu.addItem (detachAllId, "DETACH ALL", !macro.getDestinations().empty());
    return menu;
}

void MacroKnob::handleMenuResult (int result, const MenuEntries& entries)
{
    // The tests run from detachAllId downward, so a result counts as a detach only when it is at
    // least firstDetachId, and as an attach only when it lies below that.
    if (result == detachAllId)
        macro.clearDestinations();
    else if (result >= firstDetachId)
    {
        const auto index = (size_t)(result - firstDetachId);
        // The index is checked against this menu's own entries. The macro is asked again because
        // its destinations may have changed while the menu was open.
        if (index < entries.detach.size() && macro.hasDestination (entries.detach[index]))
            macro.removeDestination (entries.detach[index]);
    }
    else if (result >= firstAttachId)
    {
        const auto index = (size_t)(result - firstAttachId);
        if (index < entries.attach.size())
            macro.addDestination (entries.attach[index]);
    }
}

void MacroKnob::showMenu()
{
    // The entries are shared with the callback so they outlive this call. The safe pointer drops
    // the result if the knob is deleted before the menu closes.
    auto entries = std::make_shared<MenuEntries>();
    auto menu = createMenu (*entries);
    menu.showMenuAsync (menuOptionsAtMouse (*this),
                        [safe = juce::Component::SafePointer<MacroKnob> (this), entries] (int result)
                        {
                            if (auto* knob = safe.getComponent())
                                knob->handleMenuResult (result, *entries);
                        });
}

//==============================================================================
void MacroKnob::paintOverChildren (juce::Graphics& g)
{
    const auto w = (float)getWidth(), h = (float)getHeight();

    if (!macro.getDestinations().empty())
    {
        // The dot is inset 17 pixels on each side: a 60-pixel knob gets a 26-pixel circle, and a
        // knob of 34 pixels or less gets none.
        g.setColour (macroColours().at (macro.getIndex()));
        g.fillEllipse (17.0f, 17.0f, std::max (w - 34.0f, 0.0f), std::max (h - 34.0f, 0.0f));
    }

    if (hovering)
    {
        // A refused drop gets a red overlay with an "x", any other drop a "+". Each overlay is a
        // translucent fill under a stronger 2-pixel rounded outline.
        const auto c = juce::Colour (dropRefused ? 0xFFFF0000 : 0xFFF8CF54);
        const juce::Rectangle<float> area (1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f));
        g.setColour (c.withAlpha ((juce::uint8)0x66));
        g.fillRoundedRectangle (area, 6.0f);
        g.setColour (c.withAlpha ((juce::uint8)0xCC));
        g.drawRoundedRectangle (area, 6.0f, 2.0f);
        g.setColour (juce::Colours::black);
        g.setFont (bookFont().withHeight (22.0f));
        g.drawText (dropRefused ? "x" : "+", getLocalBounds(), juce::Justification::centred, true);
    }
}

//==============================================================================
bool MacroKnob::isInterestedInDragSource (const SourceDetails& details)
{
    // Macro IDs are turned away here; any other ID is accepted and judged in itemDragEnter.
    return !QuarnAudioProcessor::isMacroParameterID (details.description.toString());
}

void MacroKnob::itemDragEnter (const SourceDetails& details)
{
    // Only an effect parameter that may still follow one more macro is taken.
    const auto id = details.description.toString();
    hovering = true;
    dropRefused = !QuarnAudioProcessor::isEffectParameterID (id) || !macro.acceptsDestination (id);
    repaint();
}

void MacroKnob::itemDragExit (const SourceDetails&)
{
    hovering = false;
    repaint();
}

void MacroKnob::itemDropped (const SourceDetails& details)
{
    // A drop adds the ID only when the last enter found it acceptable; hovering is cleared either
    // way.
    if (hovering && !dropRefused)
        macro.addDestination (details.description.toString());

    hovering = false;
    repaint();
}

} // namespace quarn
