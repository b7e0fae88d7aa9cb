/*
 * A knob that drives its parameter through a slider attachment and also shows which macros hold
 * that parameter as a destination, as coloured dots. It listens to every macro from construction
 * to destruction. Each add or remove notification re-scans all macros into the sorted set
 * attachedMacros and repaints only if the set changed. The right-button menu is built from that
 * set, and the item chosen comes back to handleMenuResult, which turns item IDs into
 * addDestination or removeDestination calls on the chosen macro.
 */
#include "editor/EffectKnobComponent.h"

#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"
#include "editor/PopupMenuOptions.h"
#include "editor/QuarnAudioProcessorEditor.h"

namespace quarn
{
namespace
{
// Looks macros up by the IDs "knob1" to "knobN" and dereferences the result, so every number
// passed here must name an existing macro.
Macro& macroNumber (QuarnAudioProcessor& processor, int n) { return *processor.getMacro ("knob" + juce::String (n)); }
} // namespace

EffectKnobComponent::EffectKnobComponent (QuarnAudioProcessorEditor& owner, const juce::String& id)
    : editor (owner), parameterId (id),
      attachment (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
          owner.processor.getValueTreeState(), id, *this))
{
    for (int n = 1; n <= numMacros; ++n)
        macroNumber (editor.processor, n).addListener (this);

    // The first scan, so that attachments made before this knob existed show their dots at once.
    refreshAttachedMacros (nullptr);
}

EffectKnobComponent::~EffectKnobComponent()
{
    for (int n = 1; n <= numMacros; ++n)
        macroNumber (editor.processor, n).removeListener (this);
}

//==============================================================================
juce::PopupMenu EffectKnobComponent::createMenu() const
{
    juce::PopupMenu attachTo;
    // An attach item is greyed out for a macro that already holds the parameter. IDs run from
    // firstAttachId, so Macro 3 gets 12.
    for (int k = 1; k <= numMacros; ++k)
        attachTo.addItem (firstAttachId + k - 1, "Macro " + juce::String (k),
                          !macroNumber (editor.processor, k).hasDestination (parameterId));

    juce::PopupMenu detachFrom;
    // Only attached macros are offered here, e.g. Macro 2 as item 21.
    for (auto k : attachedMacros)
        detachFrom.addItem (firstDetachId + k - 1, "Macro " + juce::String (k));

    juce::PopupMenu menu;
    menu.setLookAndFeel (&editor.lookAndFeel);
    menu.addSubMenu ("ATTACH TO", attachTo);
    menu.addSubMenu ("DETACH FROM", detachFrom);
    menu.addItem (detachAllId, "DETACH ALL");
    return menu;
}

void EffectKnobComponent::handleMenuResult (int result, const juce::String& menuParameterId)
{
    auto& processor = editor.processor;

    // DETACH ALL asks every macro, including ones that never held the parameter. A dismissed menu
    // returns 0, which matches no branch and changes nothing. Otherwise the range is mapped back
    // to a macro number, e.g. 14 gives macro 5 and 23 gives macro 4.
    if (result == detachAllId)
    {
        for (int k = 1; k <= numMacros; ++k)
            macroNumber (processor, k).removeDestination (menuParameterId);
    }
    else if (result >= firstAttachId && result < firstAttachId + numMacros)
        macroNumber (processor, result - firstAttachId + 1).addDestination (menuParameterId);
    else if (result >= firstDetachId && result < firstDetachId + numMacros)
        macroNumber (processor, result - firstDetachId + 1).removeDestination (menuParameterId);
}

void EffectKnobComponent::showMenu()
{
    // The callback keeps a SafePointer, so a result that arrives after the knob is destroyed is
    // dropped. It also keeps a copy of the ID, so the result acts on the parameter the menu was
    // built for.
    createMenu().showMenuAsync (
        menuOptionsAtMouse (*this),
        [safe = juce::Component::SafePointer<EffectKnobComponent> (this), id = parameterId] (int result)
        {
            if (auto* knob = safe.getComponent())
                knob->handleMenuResult (result, id);
        });
}

//==============================================================================
// Changes made on another thread arrive coalesced (the latest of each kind, about any parameter): each
// reads the macros as they are now.
void EffectKnobComponent::macroDestinationAdded (Macro&, const juce::String&) { refreshAttachedMacros (nullptr); }

void EffectKnobComponent::macroDestinationRemoved (Macro& macro, const juce::String& id)
{
    // Told before the macro lets go of id: it no longer counts for it.
    refreshAttachedMacros (id == parameterId ? &macro : nullptr);
}

void EffectKnobComponent::refreshAttachedMacros (const Macro* leaving)
{
    // The leaving macro is skipped because it still reports the parameter while its removal is
    // being announced.
    std::set<int> attached;
    for (int n = 1; n <= numMacros; ++n)
        if (auto& macro = macroNumber (editor.processor, n); &macro != leaving && macro.hasDestination (parameterId))
            attached.insert (n);

    // Repaints only when the set of macros actually changed.
    if (attached != attachedMacros)
    {
        attachedMacros = std::move (attached);
        repaint();
    }
}

// The dots sit 3 pixels either side of the centre. On a 40x40 knob, two dots go to (17,20) and
// (23,20). Four or more all get the four-corner layout.
std::vector<juce::Point<int>> EffectKnobComponent::dotCentres (size_t numAttached, int width, int height)
{
    const auto cx = width / 2, cy = height / 2;

    switch (numAttached)
    {
        case 0:
            return {};
        case 1:
            return { { cx, cy } };
        case 2:
            return { { cx - 3, cy }, { cx + 3, cy } };
        case 3:
            return { { cx - 3, cy + 3 }, { cx + 3, cy + 3 }, { cx, cy - 3 } };
        default:
            return { { cx - 3, cy + 3 }, { cx + 3, cy + 3 }, { cx - 3, cy - 3 }, { cx + 3, cy - 3 } };
    }
}

void EffectKnobComponent::paintOverChildren (juce::Graphics& g)
{
    // Centres are paired with macros in ascending order. Because at most four centres are
    // returned, only the four lowest-numbered macros get dots.
    const auto centres = dotCentres (attachedMacros.size(), getWidth(), getHeight());
    auto macro = attachedMacros.begin();

    for (const auto& c : centres)
    {
        g.setColour (macroColours().at (*macro++));
        // A 5-pixel circle centred on c.
        g.fillEllipse ((float)c.x - 2.5f, (float)c.y - 2.5f, 5.0f, 5.0f);
    }
}

} // namespace quarn
