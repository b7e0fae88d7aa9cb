/*
 * Tests, run on an editor fixture, for how the editor ties effect parameters to macros: through
 * the popup menus of macro knobs and effect knobs, through dragging parameter labels onto macro
 * knobs, and through the marks drawn for those ties (centre dots, hover edges, drag images, combo
 * boxes). Each test changes destinations either through the editor's own calls or directly on the
 * Macro objects, then checks that the other side follows. Menus are flattened into item lists for
 * comparison. Pixels are read from snapshots taken at scale 1. Real mouse input is sent through
 * the window's peer, which requires showOnDesktop() to have run first.
 */
#include "EditorTestSupport.h"

#include "core/Constants.h"
#include "editor/EffectsComponents.h"

namespace
{

using quarn::EffectKnobComponent;
using quarn::EffectStripComponent;
using quarn::Macro;
using quarn::MacroKnob;
using quarn::QuarnAudioProcessorEditor;
using zelt::test::EditorFixture;
using zelt::test::pumpMessages;
using zelt::test::runMessageLoopUntil;

using Item = zelt::test::MenuItemInfo;

/** The entries of one menu level; separators as items with ID 0 and text "-". */
std::vector<Item> itemsOf (const juce::PopupMenu& menu) { return zelt::test::itemsOf (menu, true); }

// Keeps menu order and writes each separator as 0, so a whole menu level can be compared against
// one expected vector.
std::vector<int> idsOf (const std::vector<Item>& items)
{
    std::vector<int> ids;
    for (const auto& item : items)
        ids.push_back (item.id);
    return ids;
}

// The pointer points into the given vector, so it is only valid while that vector lives; it is
// null when no item carries the ID.
const Item* findItem (const std::vector<Item>& items, int id)
{
    for (const auto& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Keeps the order that getDestinations() returns, so the comparisons below check order as well as
// content.
std::vector<juce::String> destinationsOf (const Macro& macro)
{
    std::vector<juce::String> ids;
    for (const auto& d : macro.getDestinations())
        ids.push_back (d.parameterID);
    return ids;
}

/** Counts what a macro tells its listeners. */
struct MacroEvents : Macro::Listener
{
    // Both counts start at zero; the tests add the listener just before the calls they count and
    // remove it afterwards.
    int added = 0, removed = 0;
    void macroDestinationAdded (Macro&, const juce::String&) override { ++added; }
    void macroDestinationRemoved (Macro&, const juce::String&) override { ++removed; }
};

// The accessors take the 1-based numbers shown in the UI and turn them into 0-based indices, so
// every argument must be 1 or more.
class MacroAssignment : public EditorFixture
{
protected:
    MacroAssignment() { editor->loadImages (false); }

    // Macro n has the ID "knob" + n, so macro (3) looks up "knob3"; the result is dereferenced
    // without a check.
    Macro& macro (int n) { return *processor->getMacro ("knob" + juce::String (n)); }
    MacroKnob& macroKnob (int n) { return *editor->macroKnobs[(size_t)n - 1]; }
    EffectStripComponent& strip (int n) { return editor->effectsPanel.getStrip (n - 1); }
    EffectKnobComponent& effectKnob (int slot, int knob) { return *strip (slot).knobs[(size_t)knob - 1]; }
    quarn::ParameterLabel& label (int slot, int knob) { return *strip (slot).labels[(size_t)knob - 1]; }

    // Indexed by the macro number itself, not number − 1; at() throws when the number is past the
    // end of the table.
    static juce::Colour colourOf (int macroNumber) { return quarn::macroColours().at (macroNumber); }

    /** The pixel of a component as drawn at 100 %. */
    static juce::Colour pixel (juce::Component& c, int x, int y)
    {
        // A scale of 1.0 makes pixel coordinates equal component coordinates whatever GUI scale
        // the editor uses, and the snapshot is not clipped to the parent.
        return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f).getPixelAt (x, y);
    }

    /** Presses on one component of the editor on the desktop, drags through the
        centres of the others in small steps and releases on the last. */
    void dragThrough (juce::Component& from, std::initializer_list<juce::Component*> path,
                      const std::function<void (juce::Component&)>& whileOver = {})
    {
        // Only a component on the desktop has a peer; on failure ASSERT_NE returns from this
        // helper and the test goes on without the drag.
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        // Events go to the peer in window coordinates, so every centre is converted from its
        // component into the window.
        auto at = window.getLocalPoint (&from, from.getLocalBounds().getCentre()).toFloat();
        // A move without buttons comes first, then the press at the same point, the way a real
        // mouse arrives and presses.
        send (*peer, at, {});
        send (*peer, at, left);

        for (auto* c : path)
        {
            const auto to = window.getLocalPoint (c, c->getLocalBounds().getCentre()).toFloat();
            // Each leg is split into eight moves so the drag passes over the components in
            // between; step 8 lands exactly on the centre.
            for (int step = 1; step <= 8; ++step)
                send (*peer, at + (to - at) * ((float)step / 8.0f), left);
            at = to;
            // The callback runs on arrival at each centre while the button is still held, so hover
            // and drag state can be checked in the middle of the drag.
            if (whileOver)
                whileOver (*c);
        }

        // Releasing with no modifiers at the last centre performs the drop.
        send (*peer, at, {});
        // The container lets the drag go (and says so) on its next timer tick.
        runMessageLoopUntil ([this] { return !editor->isDragAndDropActive(); });
        // Extra messages let any asynchronous follow-ups of the drop run before the caller checks
        // the results.
        pumpMessages (10);
    }
};

//==============================================================================
TEST_F (MacroAssignment, MacroKnobMenuListsEffectParametersByNameAndActsOnWhatItShowed)
{
    // The destination is added before the menu is built, so it must show up as disabled under
    // ATTACH and as the only item under DETACH.
    macro (1).addDestination ("effect1-param2");
    // createMenu fills entries, and handleMenuResult reads the same entries back, so a result is
    // resolved against the menu as it was built.
    MacroKnob::MenuEntries entries;
    auto menu = macroKnob (1).createMenu (entries);
    auto top = itemsOf (menu);

    ASSERT_EQ (top.size(), 3u);
    EXPECT_EQ (top[0].text, "ATTACH");
    EXPECT_EQ (top[1].text, "DETACH");
    EXPECT_EQ (top[2].text, "DETACH ALL");
    EXPECT_EQ (top[2].id, MacroKnob::detachAllId);
    EXPECT_TRUE (top[2].enabled);

    // 24 effect parameters, slot by slot, each slot closed by a separator; the
    // gains and the master mix are not offered.
    ASSERT_NE (top[0].subMenu, nullptr);
    const auto attach = itemsOf (*top[0].subMenu);
    std::vector<int> expectedIds;
    std::vector<juce::String> expectedTexts;
    for (int slot = 1; slot <= 6; ++slot)
    {
        for (int m = 1; m <= 4; ++m)
        {
            // Attach IDs are 100 + (slot − 1) × 4 + m; slot 2 ctrl 1 gives 105 and slot 6 mix
            // gives 124.
            expectedIds.push_back (100 + (slot - 1) * 4 + m);
            expectedTexts.push_back ("Effect " + juce::String (slot) +
                                     (m < 4 ? ", ctrl " + juce::String (m) : ", mix"));
        }
        expectedIds.push_back (0);
        expectedTexts.push_back ("-");
    }
    EXPECT_EQ (idsOf (attach), expectedIds);
    for (size_t i = 0; i < attach.size(); ++i)
    {
        EXPECT_EQ (attach[i].text, expectedTexts[i]);
        if (attach[i].id != 0)
            EXPECT_EQ (attach[i].enabled, attach[i].id != 102) << attach[i].id;
    }

    ASSERT_NE (top[1].subMenu, nullptr);
    const auto detach = itemsOf (*top[1].subMenu);
    ASSERT_EQ (detach.size(), 1u);
    // Detach IDs start at 1000 and follow the held destinations in order.
    EXPECT_EQ (detach[0].id, 1000);
    EXPECT_EQ (detach[0].text, "Effect 1, ctrl 2");
    EXPECT_TRUE (detach[0].enabled);

    // The dot in the knob's centre comes and goes with the destinations.
    EXPECT_EQ (pixel (macroKnob (1), 22, 22), colourOf (1));
    macroKnob (1).handleMenuResult (1000, entries);
    EXPECT_TRUE (macro (1).getDestinations().empty());
    EXPECT_NE (pixel (macroKnob (1), 22, 22), colourOf (1));

    // Without destinations "DETACH" is empty and "DETACH ALL" disabled.
    menu = macroKnob (1).createMenu (entries);
    top = itemsOf (menu);
    EXPECT_EQ (top[1].subMenu->getNumItems(), 0);
    EXPECT_FALSE (top[2].enabled);

    // Attach by the IDs the menu was built with, whatever happened since.
    macroKnob (1).handleMenuResult (105, entries);
    macroKnob (1).handleMenuResult (124, entries);
    macroKnob (1).handleMenuResult (0, entries);
    EXPECT_EQ (destinationsOf (macro (1)), (std::vector<juce::String>{ "effect2-param1", "effect6-dry-wet" }));

    // A stored gain destination is listed for detaching by its name; an entry
    // whose destination went meanwhile does nothing.
    macro (1).addDestination ("gain-in");
    // Rebuilt with three held destinations, DETACH lists effect2-param1, effect6-dry-wet and
    // gain-in as 1000, 1001 and 1002.
    const auto detachNow = itemsOf (*itemsOf (macroKnob (1).createMenu (entries))[1].subMenu);
    ASSERT_EQ (detachNow.size(), 3u);
    EXPECT_EQ (detachNow[2].text, "GAIN IN");
    // Removing this directly leaves entry 1000 pointing at a destination that is gone, so choosing
    // 1000 must send no removal.
    macro (1).removeDestination ("effect2-param1");
    MacroEvents events;
    macro (1).addListener (&events);
    macroKnob (1).handleMenuResult (1000, entries);
    EXPECT_EQ (events.removed, 0);
    // 1002 is still gain-in, as the menu was built, even though the list has changed since.
    macroKnob (1).handleMenuResult (1002, entries);
    EXPECT_EQ (destinationsOf (macro (1)), (std::vector<juce::String>{ "effect6-dry-wet" }));

    macroKnob (1).handleMenuResult (MacroKnob::detachAllId, entries);
    EXPECT_TRUE (macro (1).getDestinations().empty());
    macro (1).removeListener (&events);
}

TEST_F (MacroAssignment, EffectKnobMenuAttachesAndDetachesItsParameter)
{
    // Two macros already hold the parameter, so they must appear disabled under ATTACH TO and be
    // listed under DETACH FROM.
    macro (2).addDestination ("effect1-param1");
    macro (5).addDestination ("effect1-param1");
    auto& knob = effectKnob (1, 1);
    ASSERT_EQ (knob.getParameterId(), "effect1-param1");

    const auto menu = knob.createMenu();
    const auto top = itemsOf (menu);
    ASSERT_EQ (top.size(), 3u);
    EXPECT_EQ (top[0].text, "ATTACH TO");
    EXPECT_EQ (top[1].text, "DETACH FROM");
    EXPECT_EQ (top[2].text, "DETACH ALL");
    EXPECT_EQ (top[2].id, 1);
    EXPECT_TRUE (top[2].enabled);

    const auto attachTo = itemsOf (*top[0].subMenu);
    // Attach IDs are 10 + k − 1 for macro k, so 12 is macro 3.
    ASSERT_EQ (idsOf (attachTo), (std::vector<int>{ 10, 11, 12, 13, 14, 15 }));
    for (int k = 1; k <= 6; ++k)
    {
        EXPECT_EQ (attachTo[(size_t)k - 1].text, "Macro " + juce::String (k));
        EXPECT_EQ (attachTo[(size_t)k - 1].enabled, k != 2 && k != 5);
    }
    const auto detachFrom = itemsOf (*top[1].subMenu);
    // Detach IDs are 20 + k − 1, listed only for the holding macros: 21 is macro 2 and 24 is macro
    // 5.
    ASSERT_EQ (idsOf (detachFrom), (std::vector<int>{ 21, 24 }));
    EXPECT_EQ (detachFrom[0].text, "Macro 2");
    EXPECT_EQ (detachFrom[1].text, "Macro 5");

    knob.handleMenuResult (12, knob.getParameterId());
    EXPECT_TRUE (macro (3).hasDestination ("effect1-param1"));
    knob.handleMenuResult (24, knob.getParameterId());
    EXPECT_FALSE (macro (5).hasDestination ("effect1-param1"));
    EXPECT_EQ (knob.getAttachedMacros(), (std::set<int>{ 2, 3 }));
    // IDs outside 1, 10–15 and 20–25, together with detach IDs of macros that do not hold the
    // parameter, change nothing.
    for (const int nothing : { 0, 2, 9, 16, 19, 26, 1000 })
        knob.handleMenuResult (nothing, knob.getParameterId());
    EXPECT_EQ (knob.getAttachedMacros(), (std::set<int>{ 2, 3 }));

    knob.handleMenuResult (1, knob.getParameterId());
    EXPECT_TRUE (knob.getAttachedMacros().empty());
    for (int k = 1; k <= 6; ++k)
        EXPECT_FALSE (macro (k).hasDestination ("effect1-param1"));

    // "DETACH ALL" on a parameter nobody holds still asks all six macros.
    std::array<MacroEvents, 6> events;
    for (int k = 1; k <= 6; ++k)
        macro (k).addListener (&events[(size_t)k - 1]);
    // Each of the six macros is asked to remove the parameter and announces it once, although none
    // of them holds it.
    knob.handleMenuResult (1, knob.getParameterId());
    for (int k = 1; k <= 6; ++k)
    {
        EXPECT_EQ (events[(size_t)k - 1].removed, 1);
        macro (k).removeListener (&events[(size_t)k - 1]);
    }
}

TEST_F (MacroAssignment, RightClicksOpenMenusAndNeverTurnTheKnobs)
{
    // The peer needed for real mouse events exists only once the editor is on the desktop.
    showOnDesktop();
    editor->effectsPanel.setVisible (true);
    pumpMessages (20);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    auto& modal = *juce::ModalComponentManager::getInstance();
    processor->setUpdateMacrosWithStepValues (false); // the knobs keep what the mouse gives them

    // The effect knob is tried first, while the panel is up; the macro knob is tried second.
    for (auto* knob : std::initializer_list<juce::Slider*>{ &effectKnob (2, 3), &macroKnob (1) })
    {
        SCOPED_TRACE (knob == &macroKnob (1) ? "macro knob" : "effect knob");
        // The effects panel is hidden so that the mouse reaches the macro knob that the panel
        // covers.
        if (knob == &macroKnob (1))
            editor->effectsPanel.setVisible (false);

        // A left drag first, so the knob has a drag behind it.
        const auto at = window.getLocalPoint (knob, knob->getLocalBounds().getCentre()).toFloat();
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        send (*peer, at, {});
        send (*peer, at, left);
        send (*peer, at.translated (0.0f, -30.0f), left);
        send (*peer, at.translated (0.0f, -30.0f), {});
        pumpMessages (10);
        // The value after the left drag is the reference the right-button drag must not move.
        const auto value = knob->getValue();

        const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
        send (*peer, at, {});
        // A right press and a 40 px drag upward must open a modal menu and leave the value as it
        // was.
        send (*peer, at, right);
        send (*peer, at.translated (0.0f, -40.0f), right);
        send (*peer, at.translated (0.0f, -40.0f), {});
        pumpMessages (20);
        EXPECT_EQ (knob->getValue(), value);
        EXPECT_GT (modal.getNumModalComponents(), 0) << "no menu opened";

        // The menu is closed so the next knob starts with no modal component.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
    }

    // A menu left open when its knob goes away does nothing when it closes.
    const auto at = window.getLocalPoint (&macroKnob (2), macroKnob (2).getLocalBounds().getCentre()).toFloat();
    // A right click opens macro knob 2's menu, which stays open across the pumping.
    send (*peer, at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    send (*peer, at, {});
    pumpMessages (20);
    // The editor, and with it the knob, is destroyed while its menu is still up.
    editor.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (20);
    // Closing the orphaned menu must not have added anything to macro 2.
    EXPECT_TRUE (macro (2).getDestinations().empty());
}

//==============================================================================
TEST_F (MacroAssignment, DropsAddOnlyEffectParametersThatMayFollowOneMoreMacro)
{
    // Four macros now hold effect2-param1, so the limit of four leaves macro 6 unable to take it.
    for (int k = 1; k <= 4; ++k)
        macro (k).addDestination ("effect2-param1");
    macro (6).addDestination ("effect1-param3");
    auto& knob = macroKnob (6);
    auto& source = label (1, 1);

    // The description doubles as the dragged parameter ID; after is macro 6's list after the drop,
    // which builds up from one case to the next because macro 6 is never reset.
    struct Case
    {
        const char* description;
        bool interested, refused;
        std::vector<juce::String> after;
    };
    const std::vector<Case> cases{
        { "effect3-dry-wet", true, false, { "effect1-param3", "effect3-dry-wet" } }, // accepted
        { "effect1-param3", true, false, { "effect1-param3", "effect3-dry-wet" } },  // already present
        { "effect2-param1", true, true, { "effect1-param3", "effect3-dry-wet" } },   // four macros already
        { "gain-in", true, true, { "effect1-param3", "effect3-dry-wet" } },          // not an effect parameter
        { "dry-wet", true, true, { "effect1-param3", "effect3-dry-wet" } },
        { "", true, true, { "effect1-param3", "effect3-dry-wet" } },
        { "effect7-param1", true, true, { "effect1-param3", "effect3-dry-wet" } },
        { "knob2", false, false, { "effect1-param3", "effect3-dry-wet" } }, // never taken by a knob
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // The source is always label (1, 1); the knob decides by the description alone.
        const juce::DragAndDropTarget::SourceDetails details (juce::var (c.description), &source, { 20, 20 });
        EXPECT_EQ (knob.isInterestedInDragSource (details), c.interested);
        if (!c.interested)
            continue;

        knob.itemDragEnter (details);
        EXPECT_TRUE (knob.isHovering());
        EXPECT_EQ (knob.isDropRefused(), c.refused);
        // A red mark for a refusal, the accent yellow otherwise.
        const auto edge = pixel (knob, 1, 22);
        EXPECT_GT (edge.getRed(), 0xB0);
        if (c.refused)
            EXPECT_LT (edge.getGreen(), 0x60);
        else
            EXPECT_GT (edge.getGreen(), 0x90);

        // Dropping a refused or already-present ID leaves the list unchanged, and every drop
        // clears the hover.
        knob.itemDropped (details);
        EXPECT_FALSE (knob.isHovering());
        EXPECT_EQ (destinationsOf (macro (6)), c.after);
    }
    // The refused drop must not have gone to another macro.
    EXPECT_FALSE (macro (5).hasDestination ("effect2-param1"));
    EXPECT_FALSE (knob.shouldDrawDragImageWhenOver());

    // Leaving the knob takes the mark away.
    const juce::DragAndDropTarget::SourceDetails details (juce::var ("effect4-param2"), &source, { 20, 20 });
    // Taken while nothing hovers, so it shows the edge without a mark.
    const auto before = pixel (knob, 1, 22);
    knob.itemDragEnter (details);
    EXPECT_NE (pixel (knob, 1, 22), before);
    knob.itemDragExit (details);
    EXPECT_FALSE (knob.isHovering());
    EXPECT_EQ (pixel (knob, 1, 22), before);
}

TEST_F (MacroAssignment, DraggingALabelOntoAMacroKnobWithTheMouseAddsTheParameter)
{
    showOnDesktop();
    editor->effectsPanel.setVisible (true);
    pumpMessages (20);

    // Label (2, 3) carries effect2-param3; the drag stops over macro knob 1 and is released on
    // macro knob 4.
    bool panelHidden = false, hoveredOnTheWay = false, leftBehind = false;
    dragThrough (label (2, 3), { &macroKnob (1), &macroKnob (4) },
                 [&] (juce::Component& over)
                 {
                     // Checked at each stop: the panel must be hidden while the drag runs.
                     panelHidden = !editor->effectsPanel.isVisible();
                     if (&over == &macroKnob (1))
                         hoveredOnTheWay = macroKnob (1).isHovering() && macroKnob (1).isDragInProgress();
                     else
                         leftBehind = !macroKnob (1).isHovering() && macroKnob (4).isHovering();
                 });

    EXPECT_TRUE (panelHidden) << "the panel covering the macro knobs stays up during the drag";
    EXPECT_TRUE (hoveredOnTheWay);
    EXPECT_TRUE (leftBehind);
    // Only the knob under the release gains the destination; passing over knob 1 must not add it
    // there.
    EXPECT_EQ (destinationsOf (macro (4)), (std::vector<juce::String>{ "effect2-param3" }));
    EXPECT_TRUE (macro (1).getDestinations().empty());
    EXPECT_EQ (effectKnob (2, 3).getAttachedMacros(), (std::set<int>{ 4 }));
    EXPECT_TRUE (label (2, 3).isAssignedToMacro());

    // After the drop the panel is back and no knob is marked.
    EXPECT_TRUE (editor->effectsPanel.isVisible());
    // Every knob's hover and drag state must be cleared after the drop.
    for (auto& knob : editor->macroKnobs)
    {
        EXPECT_FALSE (knob->isHovering());
        EXPECT_FALSE (knob->isDragInProgress());
    }

    // A drag that ends away from every knob changes nothing and brings the panel back.
    dragThrough (label (3, 4), { &editor->gainInKnob });
    EXPECT_TRUE (editor->effectsPanel.isVisible());
    for (int k = 1; k <= 6; ++k)
        EXPECT_FALSE (macro (k).hasDestination ("effect3-dry-wet"));
}

TEST_F (MacroAssignment, LabelsShowShortNamesAndDragTheFullName)
{
    // The short name depends only on the knob's position in the strip, the same for all six slots.
    const std::array<const char*, 4> shortNames{ "ctrl 1", "ctrl 2", "ctrl 3", "mix" };
    for (int slot = 1; slot <= 6; ++slot)
        for (int k = 1; k <= 4; ++k)
        {
            EXPECT_EQ (label (slot, k).getShortName(), shortNames[(size_t)k - 1]);
            EXPECT_EQ (label (slot, k).getParameterId(), effectKnob (slot, k).getParameterId());
        }

    auto& ctrl2 = label (3, 2);
    EXPECT_EQ (ctrl2.getParameterName(), "Effect 3, ctrl 2");
    // The drag image is the full name's width in the 10 px book font, rounded up, plus 20, and 20
    // tall, in logical units.
    const auto width =
        (int)std::ceil (quarn::bookFont().withHeight (10.0f).getStringWidthFloat ("Effect 3, ctrl 2")) + 20;
    // At scale 2 the pixel size doubles while the scaled bounds stay logical.
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = ctrl2.createDragImage (scale);
        EXPECT_EQ (image.getScaledBounds().toNearestInt(), juce::Rectangle<int> (0, 0, width, 20));
        EXPECT_EQ (image.getImage().getWidth(), juce::roundToInt ((float)width * scale));
        EXPECT_EQ (image.getImage().getHeight(), juce::roundToInt (20.0f * scale));
        EXPECT_FALSE (image.getImage().hasAlphaChannel());
        // The name is drawn in white on the dark ground inside the grey frame.
        int white = 0;
        // Scans the middle row and counts bright pixels, which only the white name can give.
        for (int x = 0; x < image.getImage().getWidth(); ++x)
            white += image.getImage().getPixelAt (x, image.getImage().getHeight() / 2).getBrightness() > 0.8f ? 1 : 0;
        EXPECT_GT (white, 0);
        // The corner pixel belongs to the grey frame.
        EXPECT_EQ (image.getImage().getPixelAt (0, 0), juce::Colour (0xFF808080));
    }

    // The flags follow lanes and macros; a parameter stays assigned while another macro holds it.
    auto& sequencer = processor->getSequencer();
    auto& lane = sequencer.getLane (0);
    EXPECT_FALSE (ctrl2.isModulatedByLane());
    // Giving lane 0 this parameter as its destination sets the lane flag at once.
    lane.setDestination (&processor->getModulationParameter ("effect3-param2"));
    EXPECT_TRUE (ctrl2.isModulatedByLane());
    macro (1).addDestination ("effect3-param2");
    macro (2).addDestination ("effect3-param2");
    // Macro 2 still holds the parameter, so the label stays assigned until that macro lets go too.
    macro (1).removeDestination ("effect3-param2");
    EXPECT_TRUE (ctrl2.isAssignedToMacro());
    macro (2).removeDestination ("effect3-param2");
    EXPECT_FALSE (ctrl2.isAssignedToMacro());
}

//==============================================================================
TEST_F (MacroAssignment, DotsShowTheMacrosInTheirColoursAndFollowChangesMadeElsewhere)
{
    auto& knob = effectKnob (1, 1);
    // The knob is 32 × 32, so (16, 16) is its centre.
    ASSERT_EQ (knob.getBounds(), juce::Rectangle<int> (10, 21, 32, 32));
    const int cx = 16, cy = 16;

    // The sets are in ascending macro order, and dot d is expected in the colour of sets[i][d].
    const std::vector<std::vector<int>> sets{ { 3 }, { 2, 5 }, { 2, 4, 5 }, { 1, 2, 3, 6 } };
    // One dot sits at the centre; two sit side by side 6 px apart; three form two below and one
    // above; four form a 2 × 2 grid.
    const std::vector<std::vector<juce::Point<int>>> centres{
        { { cx, cy } },
        { { cx - 3, cy }, { cx + 3, cy } },
        { { cx - 3, cy + 3 }, { cx + 3, cy + 3 }, { cx, cy - 3 } },
        { { cx - 3, cy + 3 }, { cx + 3, cy + 3 }, { cx - 3, cy - 3 }, { cx + 3, cy - 3 } },
    };
    EXPECT_TRUE (EffectKnobComponent::dotCentres (0, 32, 32).empty());

    for (size_t i = 0; i < sets.size(); ++i)
    {
        SCOPED_TRACE (sets[i].size());
        // Made straight on the macros, as a preset load or another editor would.
        for (int k = 1; k <= 6; ++k)
            macro (k).removeDestination ("effect1-param1");
        for (auto k : sets[i])
            macro (k).addDestination ("effect1-param1");

        EXPECT_EQ (knob.getAttachedMacros(), std::set<int> (sets[i].begin(), sets[i].end()));
        EXPECT_EQ (EffectKnobComponent::dotCentres (sets[i].size(), 32, 32), centres[i]);
        const auto image = knob.createComponentSnapshot (knob.getLocalBounds(), false, 1.0f);
        for (size_t d = 0; d < centres[i].size(); ++d)
        {
            const auto c = centres[i][d];
            // The four pixels around a centre lie wholly inside its dot.
            EXPECT_EQ (image.getPixelAt (c.x, c.y), colourOf (sets[i][d])) << d;
            EXPECT_EQ (image.getPixelAt (c.x - 1, c.y - 1), colourOf (sets[i][d])) << d;
        }
    }

    // A restored state and a second editor on the same processor are followed too.
    juce::MemoryBlock state;
    for (int k = 1; k <= 6; ++k)
        macro (k).removeDestination ("effect1-param1");
    macro (6).addDestination ("effect1-param1");
    // The state is saved while only macro 6 holds the parameter, then cleared, so the restore
    // alone must bring macro 6 back.
    processor->getStateInformation (state);
    macro (6).clearDestinations();
    EXPECT_TRUE (knob.getAttachedMacros().empty());
    processor->setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_EQ (knob.getAttachedMacros(), (std::set<int>{ 6 }));

    // A second editor on the same processor; menu ID 10 on its first effect knob attaches macro 1.
    QuarnAudioProcessorEditor second (*processor);
    second.effectsPanel.getStrip (0).knobs[0]->handleMenuResult (10, "effect1-param1");
    // The first editor's knob and macro knob 1's centre dot follow a change made through the other
    // editor.
    EXPECT_EQ (knob.getAttachedMacros(), (std::set<int>{ 1, 6 }));
    EXPECT_EQ (pixel (macroKnob (1), 22, 22), colourOf (1));
}

//==============================================================================
TEST_F (MacroAssignment, StripMenusChooseTheSlotsTypeAndFollowIt)
{
    auto& box = strip (1).effectBox;
    // The items are listed in menu order, which is not ID order; each ID is the effect type + 1,
    // as FREE DELAY (23) shows between 2 and 3.
    const std::vector<std::pair<const char*, int>> expected{
        { "OFF", 1 },          { "STEREO DELAY", 2 },   { "FREE DELAY", 23 }, { "PING-PONG LR", 3 },
        { "PING-PONG RL", 4 }, { "MOD DELAY", 5 },      { "BALL DOWN", 6 },   { "BALL UP", 7 },
        { "RAIN DROP", 8 },    { "STEREO WIDTH", 9 },   { "REV SMALL", 10 },  { "REV MEDIUM", 11 },
        { "REV LARGE", 12 },   { "CHORUS", 13 },        { "FLANGER", 14 },    { "PHASER 4", 15 },
        { "PHASER 6", 16 },    { "PHASER 8", 17 },      { "PHASER 12", 18 },  { "BARBER-POLE", 19 },
        { "COMPRESSOR", 20 },  { "DECIMATOR", 21 },     { "DISTORTION", 22 }, { "LOW-PASS", 24 },
        { "BAND-PASS", 25 },   { "HIGH-PASS", 26 },     { "LOW-SHELF", 27 },  { "BELL-PEAK", 28 },
        { "HIGH-SHELF", 29 },  { "PITCH SHIFTER", 30 }, { "RING-MOD", 31 },
    };
    ASSERT_EQ (box.getNumItems(), (int)expected.size());
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        EXPECT_EQ (box.getItemText (i), expected[(size_t)i].first);
        EXPECT_EQ (box.getItemId (i), expected[(size_t)i].second);
    }
    EXPECT_EQ (box.getSelectedId(), 1);

    // Records each type the slot announces, so repeated or missing sets show up.
    struct TypeCount : quarn::MasterEffect::Listener
    {
        std::vector<int> types;
        void effectTypeChanged (int type) override { types.push_back (type); }
    } heard;
    auto& slot = processor->getEffect (0);
    slot.addListener (&heard);

    // LOW-PASS has ID 24, so the slot must become type 23.
    box.setSelectedId (24, juce::sendNotificationSync); // LOW-PASS
    EXPECT_EQ (slot.getType(), 23);
    box.setSelectedId (0, juce::sendNotificationSync); // no selection: nothing
    EXPECT_EQ (slot.getType(), 23);
    // Exactly one announcement: the ignored 0 sent nothing.
    EXPECT_EQ (heard.types, (std::vector<int>{ 23 }));
    slot.removeListener (&heard);

    // Changed in the processor: the box follows without setting the type again.
    auto& slot4 = processor->getEffect (3);
    slot4.addListener (&heard);
    heard.types.clear();
    // Type 22 must select ID 23 in strip 4's box, and since only one change is heard, the box did
    // not set the type back.
    slot4.setType (22);
    EXPECT_EQ (strip (4).effectBox.getSelectedId(), 23);
    EXPECT_EQ (strip (4).effectBox.getText(), "FREE DELAY");
    EXPECT_EQ (heard.types, (std::vector<int>{ 22 }));
    slot4.removeListener (&heard);
    // Resetting brings every box back to OFF (ID 1).
    processor->resetToDefault();
    EXPECT_EQ (strip (4).effectBox.getSelectedId(), 1);
    EXPECT_EQ (box.getSelectedId(), 1);
}

TEST_F (MacroAssignment, StripLayoutAndParameterMap)
{
    auto& panel = editor->effectsPanel;
    // Six strips of 52 px fill 312 of the panel's 316 px.
    ASSERT_EQ (panel.getBounds(), juce::Rectangle<int> (18, 104, 316, 192));
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (panel.getStrip (k).getBounds(), juce::Rectangle<int> (52 * k, 0, 52, 192));

    auto& s = strip (1);
    EXPECT_EQ (s.effectBox.getBounds(), juce::Rectangle<int> (4, 2, 44, 11));
    for (int i = 0; i < 4; ++i)
    {
        // Knobs are 42 px apart starting at y = 21; each label sits 31 px below its knob's top.
        EXPECT_EQ (s.knobs[(size_t)i]->getBounds(), juce::Rectangle<int> (10, 21 + 42 * i, 32, 32));
        EXPECT_EQ (s.labels[(size_t)i]->getBounds(), juce::Rectangle<int> (10, 52 + 42 * i, 32, 11));
    }

    // 300 / 6 = 50, so the sixth strip starts at 250 and is 50 px wide.
    panel.setSize (300, 192);
    EXPECT_EQ (panel.getStrip (5).getBounds(), juce::Rectangle<int> (250, 0, 50, 192));

    const std::array<const char*, 4> suffixes{ "-param1", "-param2", "-param3", "-dry-wet" };
    // controlParameterIds maps each knob to the ID it drives: knob i of strip n gets "effect" + n
    // + suffix i.
    for (int n = 1; n <= 6; ++n)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (editor->controlParameterIds.at (strip (n).knobs[(size_t)i].get()),
                       "effect" + std::to_string (n) + suffixes[(size_t)i]);

    // The knobs drive their parameters.
    effectKnob (3, 4).setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->getValueTreeState().getRawParameterValue ("effect3-dry-wet")->load(), 0.25f);
}

TEST_F (MacroAssignment, Snapshots)
{
    // The mix of holders gives knobs with one to four dots, and effect4-param3 with four holders
    // makes the drop on macro 5 below a refused one.
    macro (1).addDestination ("effect1-param1");
    macro (2).addDestination ("effect1-param1");
    macro (3).addDestination ("effect2-param2");
    macro (4).addDestination ("effect2-param2");
    macro (5).addDestination ("effect2-param2");
    macro (6).addDestination ("effect3-dry-wet");
    for (int k = 1; k <= 4; ++k)
        macro (k).addDestination ("effect4-param3");
    processor->getEffect (0).setType (quarn::freeDelay);
    processor->getEffect (1).setType (quarn::chorus);

    const auto folder = juce::File (ZELT_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto save = [&] (const juce::String& name, float scale)
    {
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
        const auto file = folder.getChildFile (name + ".png");
        // The old file is deleted first because FileOutputStream appends to an existing file.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    };

    // Macro knobs with their centre dots, one marked for an accepted and one
    // for a refused drop.
    const juce::DragAndDropTarget::SourceDetails ok (juce::var ("effect5-param1"), &label (5, 1), {});
    const juce::DragAndDropTarget::SourceDetails refused (juce::var ("effect4-param3"), &label (4, 3), {});
    macroKnob (2).itemDragEnter (ok);
    macroKnob (5).itemDragEnter (refused);
    save ("macro-knobs-100", 1.0f);
    // The hover marks are taken away so they do not show in the strip snapshots.
    macroKnob (2).itemDragExit (ok);
    macroKnob (5).itemDragExit (refused);

    editor->effectsPanel.setVisible (true);
    for (const float scale : { 1.0f, 2.0f })
    {
        editor->setGuiScale (scale);
        // The scale in percent names the file, giving effect-strips-100 and effect-strips-200.
        save ("effect-strips-" + juce::String (juce::roundToInt (scale * 100)), scale);
    }
}

} // namespace
