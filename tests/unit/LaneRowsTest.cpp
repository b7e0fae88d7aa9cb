#include "TestSupport.h"
#include "common/GuiTestSupport.h"

#include "views/LaneEdits.h"
#include "views/ParameterLaneComponent.h"
#include "views/StepGrid.h"
#include "views/StepNumberStrip.h"
#include "views/StepsComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace quarn;

namespace
{

using zelt::test::pumpMessages;

/** The sequencer view as a row sees it. */
struct FakeView : LaneRowOwner
{
    bool hasSelectedLane() const override { return selected != nullptr; }
    void setSelectedLane (LaneComponent* row) override
    {
        selected = row;
        for (auto* r : rows)
            r->selectionChanged (row);
    }
    void toggleLanePresets (LaneComponent* row) override { toggled.push_back (row); }
    std::array<float, 32> getLaneShape (int index, bool bipolar) const override
    {
        std::array<float, 32> shape{};
        shape.fill ((float)(index + 1) / 100.0f * (bipolar ? -1.0f : 1.0f));
        return shape;
    }

    LaneComponent* selected = nullptr;
    std::vector<LaneComponent*> rows, toggled;
};

const auto left = juce::ModifierKeys::leftButtonModifier;
const auto right = juce::ModifierKeys::rightButtonModifier;
const auto shift = juce::ModifierKeys::shiftModifier;
const auto ctrl = juce::ModifierKeys::ctrlModifier;
const auto alt = juce::ModifierKeys::altModifier;

/** Two parameter rows and a detailed steps row (476 x 113, so its bar area is
    100 pixels high) in a window on the desktop, driven by mouse events sent
    through the window's peer as the platform sends them. */
class LaneRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = zelt::test::makePreparedProcessor();
        rowA = std::make_unique<ParameterLaneComponent> (view, lane (2));
        rowB = std::make_unique<ParameterLaneComponent> (view, lane (3));
        view.rows = { rowA.get(), rowB.get() };
        detailed = std::make_unique<StepsComponent> (*processor, true);

        window.setBounds (100, 100, 600, 200);
        window.addAndMakeVisible (*rowA);
        window.addAndMakeVisible (*rowB);
        window.addAndMakeVisible (*detailed);
        rowA->setBounds (0, 0, 539, 26);
        rowB->setBounds (0, 26, 539, 26);
        detailed->setBounds (63, 60, 476, 113);
        window.addToDesktop (0);
        window.setVisible (true);
        ASSERT_NE (window.getPeer(), nullptr);

        for (int i = 0; i < 32; ++i)
        {
            lane (2).setStepValue (i, 0.5f);
            lane (2).setStepMute (i, false);
        }
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages();
        window.removeFromDesktop();
    }

    ParameterLane& lane (int index) { return processor->getSequencer().getLane (index); }

    /** Sends one mouse state (position in c's coordinates) to the window. */
    void send (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys::Flags flags, int msAfter = 20)
    {
        time += msAfter;
        const auto at = window.getLocalPoint (&c, pos);
        // The keys are read from the global state, as the platform code sets it.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags);
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                            juce::ModifierKeys (flags), juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, time);
    }

    /** Moves to from, presses with the buttons and keys given, drags through
        the points and releases at the last one. */
    void stroke (juce::Component& c, std::vector<juce::Point<float>> points, int buttons, int keys = 0)
    {
        const auto k = (juce::ModifierKeys::Flags)keys;
        send (c, points.front(), k, 1000); // far from any earlier click
        send (c, points.front(), (juce::ModifierKeys::Flags) (buttons | keys));
        for (size_t i = 1; i < points.size(); ++i)
            send (c, points[i], (juce::ModifierKeys::Flags) (buttons | keys));
        send (c, points.back(), k);
    }

    void click (juce::Component& c, juce::Point<float> p, int keys = 0) { stroke (c, { p }, left, keys); }

    static juce::Point<float> column (int step, float y) { return { (float)step * 14.85f + 5.0f, y }; }

    std::unique_ptr<QuarnAudioProcessor> processor;
    FakeView view;
    juce::Component window;
    std::unique_ptr<ParameterLaneComponent> rowA, rowB;
    std::unique_ptr<StepsComponent> detailed;
    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace

TEST_F (LaneRows, FreehandAndLineStrokesSetTheStepsTheyCross)
{
    rowA->attachSteps (*detailed);
    auto& l = lane (2);

    // Freehand from column 2 near the bottom to column 5 at the top.
    stroke (*detailed, { column (2, 99), column (5, 0) }, left);
    EXPECT_FLOAT_EQ (l.getStepValue (1), 0.5f);
    EXPECT_NEAR (l.getStepValue (2), 0.01f, 1.0e-5f);
    EXPECT_NEAR (l.getStepValue (3), 0.34f, 1.0e-5f);
    EXPECT_NEAR (l.getStepValue (4), 0.67f, 1.0e-5f);
    EXPECT_NEAR (l.getStepValue (5), 1.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (l.getStepValue (6), 0.5f);

    // A right-button line across the whole bar area ramps from 1 down to 0.
    stroke (*detailed, { { 0, 0 }, { 200, 50 }, { 475, 99.5f } }, right);
    EXPECT_FLOAT_EQ (l.getStepValue (0), 1.0f);
    for (int i = 1; i < 32; ++i)
        EXPECT_LT (l.getStepValue (i), l.getStepValue (i - 1)) << i;
    EXPECT_LT (l.getStepValue (31), 0.05f);

    // A line whose end lies just past a column border still sets its last column.
    stroke (*detailed, { { 14, 0 }, { 15, 99 } }, right);
    EXPECT_FLOAT_EQ (l.getStepValue (0), 1.0f);
    EXPECT_NEAR (l.getStepValue (1), 0.01f, 1.0e-6f);

    // The row's own compact steps row draws the same way (bar area 13 px).
    auto& own = rowA->getSteps();
    EXPECT_EQ (own.getLane(), rowA.get());
    stroke (own, { column (8, 0), column (8, 5) }, left);
    EXPECT_NEAR (l.getStepValue (8), 1.0f - 5.0f / 13.0f, 1.0e-5f);
}

TEST_F (LaneRows, ShiftDragCtrlAndAltClicks)
{
    rowA->attachSteps (*detailed);
    auto& l = lane (2);
    l.setStepValue (0, 0.9f);

    // Shift-drag up 100 pixels raises every value by 0.15, within the range.
    stroke (*detailed, { column (10, 80), column (12, 30), column (12, -20) }, left, shift);
    EXPECT_FLOAT_EQ (l.getStepValue (0), 1.0f);
    EXPECT_FLOAT_EQ (l.getStepValue (1), 0.65f);
    EXPECT_FLOAT_EQ (l.getStepValue (31), 0.65f);

    // Ctrl-click randomizes; another row being selected, the selection moves here.
    view.setSelectedLane (rowB.get());
    click (*detailed, column (3, 50), ctrl);
    int changed = 0;
    for (int i = 0; i < 32; ++i)
        changed += l.getStepValue (i) != 0.65f ? 1 : 0;
    EXPECT_GT (changed, 25);
    EXPECT_EQ (view.selected, rowA.get());
    EXPECT_TRUE (rowA->selectToggle.getToggleState());
    EXPECT_FALSE (rowB->selectToggle.getToggleState());

    // Alt-click clears values and mutes; with no selection it selects nothing.
    view.setSelectedLane (nullptr);
    l.setStepMute (7, true);
    click (*detailed, column (20, 50), alt);
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ (l.getStepValue (i), 0.0f);
        EXPECT_FALSE (l.isLaneStepMuted (i));
    }
    EXPECT_EQ (view.selected, nullptr);
}

TEST_F (LaneRows, NumberStripClicksMuteStepsWhenTheSettingSaysSo)
{
    rowA->attachSteps (*detailed);
    auto& l = lane (2);

    processor->setClickStepNumberMutesStep (true);
    click (*detailed, column (4, 106));
    EXPECT_TRUE (l.isLaneStepMuted (4));
    click (*detailed, column (4, 106));
    EXPECT_FALSE (l.isLaneStepMuted (4));

    // A step muted by the sequence stays muted.
    processor->getSequencer().setStepMute (6, true);
    click (*detailed, column (6, 106));
    EXPECT_TRUE (l.isStepMuted (6));
    EXPECT_FALSE (l.isLaneStepMuted (6));
    processor->getSequencer().setStepMute (6, false);

    processor->setClickStepNumberMutesStep (false);
    click (*detailed, column (4, 106));
    EXPECT_FALSE (l.isLaneStepMuted (4));
}

TEST_F (LaneRows, TypingAValueIntoTheDetailedRow)
{
    rowA->attachSteps (*detailed);
    auto& l = lane (2);
    auto& label = detailed->getValueLabel();

    const auto typeInto = [&] (int step, const juce::String& keys, const juce::KeyPress& closing)
    {
        click (*detailed, column (step, 50));
        // The second press of a double-click, shortly after the first.
        send (*detailed, column (step, 50), left, 30);
        send (*detailed, column (step, 50), {}, 30);
        auto* editor = label.getCurrentTextEditor();
        if (editor == nullptr)
            return juce::String ("<no editor>");
        EXPECT_TRUE (label.isVisible());
        EXPECT_EQ (label.step, step);
        for (auto c : keys)
            editor->keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));
        const auto typed = editor->getText();
        editor->keyPressed (closing); // posts the closing to the message queue
        pumpMessages();
        return typed;
    };

    EXPECT_EQ (typeInto (3, "50", juce::KeyPress (juce::KeyPress::returnKey)), "50");
    EXPECT_FLOAT_EQ (l.getStepValue (3), 0.5f);
    EXPECT_FALSE (label.isVisible());
    EXPECT_EQ (label.getText(), "");

    EXPECT_EQ (typeInto (4, "12.5x67", juce::KeyPress (juce::KeyPress::returnKey)), "12.56");
    EXPECT_FLOAT_EQ (l.getStepValue (4), 0.1256f);

    // Closed unchanged: the value stays and the label goes too.
    typeInto (5, "", juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (label.isVisible());
    typeInto (5, "99", juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (label.isVisible());
    EXPECT_FLOAT_EQ (l.getStepValue (5), 0.5f);

    // The compact row takes no typed values.
    rowA->attachSteps (rowA->getSteps());
    click (rowA->getSteps(), column (3, 5));
    send (rowA->getSteps(), column (3, 5), left, 30);
    send (rowA->getSteps(), column (3, 5), {}, 30);
    EXPECT_EQ (rowA->getSteps().getValueLabel().getCurrentTextEditor(), nullptr);
}

TEST_F (LaneRows, ZeroHeightBarsIgnoreDrawingAndPaintingCopesWithAnySize)
{
    rowA->attachSteps (*detailed);
    detailed->setSize (476, 13);
    stroke (*detailed, { column (0, 0), column (5, -10) }, left);
    stroke (*detailed, { column (0, -1), column (5, -10) }, right);
    detailed->setSize (476, 5);
    stroke (*detailed, { column (0, 0), column (5, 4) }, left);
    for (int i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ (lane (2).getStepValue (i), 0.5f);

    for (int h : { 0, 5, 13, 26, 113 })
    {
        detailed->setSize (476, h);
        detailed->createComponentSnapshot ({ 0, 0, 476, juce::jmax (1, h) });
    }
}

TEST_F (LaneRows, ModifierClicksOnTheRowAreCommandsNotToggles)
{
    auto& l = lane (2);
    const juce::Point<float> centre (5, 5);

    // Shift-click on the select toggle: the next shape, the selection unchanged.
    ASSERT_EQ (l.lastSelectedLanePreset, -1);
    click (rowA->selectToggle, centre, shift);
    EXPECT_EQ (l.lastSelectedLanePreset, 0);
    EXPECT_FLOAT_EQ (l.getStepValue (0), 0.01f);
    EXPECT_FALSE (rowA->selectToggle.getToggleState());
    EXPECT_EQ (view.selected, nullptr);
    click (rowA->selectToggle, centre, shift);
    EXPECT_EQ (l.lastSelectedLanePreset, 1);
    EXPECT_FLOAT_EQ (l.getStepValue (31), 0.02f);

    l.lastSelectedLanePreset = 34;
    click (rowA->selectToggle, centre, shift);
    EXPECT_EQ (l.lastSelectedLanePreset, 0);

    // Ctrl-click: a random shape, still no selection; ctrl on the rate box randomizes.
    click (rowA->selectToggle, centre, ctrl);
    EXPECT_GE (l.lastSelectedLanePreset, 0);
    EXPECT_FALSE (rowA->selectToggle.getToggleState());
    EXPECT_EQ (view.selected, nullptr);

    // A plain click selects, a second one deselects.
    click (rowA->selectToggle, centre);
    EXPECT_EQ (view.selected, rowA.get());
    EXPECT_TRUE (rowA->selectToggle.getToggleState());
    // Shift-click on a selected row's toggle keeps it selected.
    click (rowA->selectToggle, centre, shift);
    EXPECT_TRUE (rowA->selectToggle.getToggleState());
    EXPECT_EQ (view.selected, rowA.get());
    click (rowA->selectToggle, centre);
    EXPECT_EQ (view.selected, nullptr);

    // Alt-click on the row's title clears the lane.
    l.setStepMute (3, true);
    click (rowA->getTitleLabel(), { 12, 6 }, alt); // between two of its buttons
    EXPECT_EQ (l.getStepValue (0), 0.0f);
    EXPECT_FALSE (l.isLaneStepMuted (3));

    // Plain clicks on the lock and disable toggles set the lane's flags.
    click (rowA->lockToggle, centre);
    EXPECT_TRUE (l.isLocked());
    click (rowA->lockToggle, centre);
    EXPECT_FALSE (l.isLocked());
    click (rowA->disableToggle, centre);
    EXPECT_FALSE (l.isEnabled());
    click (rowA->disableToggle, centre);
    EXPECT_TRUE (l.isEnabled());
}

TEST_F (LaneRows, TheTitleTurnsIntoButtonsUnderTheMouse)
{
    auto& title = rowA->getTitleLabel();
    send (title, { 20, 5 }, {}, 1000);
    send (title, { 21, 5 }, {});
    EXPECT_TRUE (title.isShowingButtons());
    EXPECT_TRUE (title.diceButton.isVisible());

    // Moving onto a button keeps them; leaving the title brings the text back.
    send (title, { 5, 5 }, {});
    EXPECT_TRUE (title.isShowingButtons());
    send (*rowA, { 300, 20 }, {});
    EXPECT_FALSE (title.isShowingButtons());

    // The shapes button asks the view for the row's shapes and rests the title.
    send (title, { 20, 5 }, {}, 1000);
    click (title.shapesButton, { 5, 5 });
    ASSERT_EQ (view.toggled.size(), 1u);
    EXPECT_EQ (view.toggled[0], rowA.get());
    EXPECT_FALSE (title.isShowingButtons());

    // The dice randomizes.
    send (title, { 20, 5 }, {}, 1000);
    click (title.diceButton, { 5, 5 });
    int changed = 0;
    for (int i = 0; i < 32; ++i)
        changed += lane (2).getStepValue (i) != 0.5f ? 1 : 0;
    EXPECT_GT (changed, 25);
}

TEST_F (LaneRows, EveryMenuItemThroughTheRowWithLocksAndPolarity)
{
    auto& l = lane (2);

    struct Case
    {
        const char* name;
        int id;
        bool locked, bipolar;
        float step0, step31; // after the edit, from 0.5 everywhere but step 0 = 0.2
    };
    const Case cases[] = {
        { "flip horizontally", 4, false, false, 0.5f, 0.2f },
        { "flip vertically", 5, false, false, 0.8f, 0.5f },
        { "flip vertically, bipolar", 5, false, true, -0.2f, -0.5f },
        { "forward", 100, false, false, 0.5f, 0.5f },
        { "backward", 105, false, false, 0.5f, 0.2f },
        { "increase 100%", 209, false, false, 1.0f, 1.0f },
        { "decrease 100%", 309, false, false, 0.0f, 0.0f },
        { "decrease 100%, bipolar", 309, false, true, -0.8f, -0.5f },
        { "arps minor", 401, false, false, 0.0f, 0.5f },
        { "scales pentatonic maj", 509, false, false, 0.0f, (float)(2.0 / 24.0) },
        { "clear steps", 6, false, false, 0.0f, 0.0f },
        { "no such item", 777, false, false, 0.2f, 0.5f },
        { "dismissed", 0, false, false, 0.2f, 0.5f },
        { "locked flip", 5, true, false, 0.2f, 0.5f },
        { "locked increase", 205, true, false, 0.2f, 0.5f },
        { "locked scale", 500, true, false, 0.2f, 0.5f },
        { "locked clear", 6, true, false, 0.2f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        l.setLocked (false);
        l.setDestination (c.bipolar ? nullptr : &processor->getModulationParameter ("knob1"));
        l.bipolar = c.bipolar;
        for (int i = 0; i < 32; ++i)
        {
            l.setStepValue (i, i == 0 ? 0.2f : 0.5f);
            l.setStepMute (i, i == 9);
        }
        l.setLocked (c.locked);
        ASSERT_EQ (rowA->isBipolar(), c.bipolar);

        rowA->performLaneMenuCommand (c.id);
        EXPECT_FLOAT_EQ (l.getStepValue (0), c.step0);
        EXPECT_FLOAT_EQ (l.getStepValue (31), c.step31);
        // Mutes never move; only clearing opens them, locked or not.
        EXPECT_EQ (l.isLaneStepMuted (9), c.id != 6);
        EXPECT_FALSE (l.isLaneStepMuted (10));
    }
}

TEST_F (LaneRows, TheMenuOffersItsItemsAndPasteOnlyForLaneTexts)
{
    const auto idsOf = [] (const juce::PopupMenu& menu)
    {
        std::vector<std::pair<int, bool>> ids;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID != 0)
                ids.push_back ({ it.getItem().itemID, it.getItem().isEnabled });
        return ids;
    };

    juce::PopupMenu withLane, withOther;
    rowA->fillLaneMenu (withLane, "lane 0.5");
    rowA->fillLaneMenu (withOther, "hello");
    const auto a = idsOf (withLane), b = idsOf (withOther);
    EXPECT_EQ (a.size(), 6u + 10 + 10 + 10 + 10 + 13);
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_TRUE (a[i].second) << a[i].first;
        EXPECT_EQ (b[i].second, a[i].first != 2) << a[i].first;
    }
}

TEST_F (LaneRows, CopyAndPasteCarryRateAndValues)
{
    auto& a = lane (2);
    auto& b = lane (3);
    a.setRate (3);
    b.setRate (10);
    for (int i = 0; i < 32; ++i)
        a.setStepValue (i, (float)i / 40.0f);
    a.setStepMute (5, true);

    // A paste before any copy changes only values and mutes.
    rowB->pasteFromClipboardText (rowA->getParameterLane().toClipboardText());
    EXPECT_EQ (b.getRate(), 10);
    EXPECT_FLOAT_EQ (b.getStepValue (20), 0.5f);

    rowB->pasteFromClipboardText (rowA->copyLane());
    EXPECT_EQ (b.getRate(), 3);
    EXPECT_EQ (rowB->rateBox.getSelectedId(), 4);
    EXPECT_EQ (rowB->rateBox.getText(), "5 X");
    for (int i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ (b.getStepValue (i), (float)i / 40.0f);
    EXPECT_TRUE (b.isLaneStepMuted (5));

    // A text that is no lane text changes nothing but rate and polarity.
    b.setRate (12);
    rowB->pasteFromClipboardText ("nonsense 1 1 1");
    EXPECT_EQ (b.getRate(), 3);
    EXPECT_FLOAT_EQ (b.getStepValue (20), 0.5f);

    // The rate box sets the lane's rate, and follows it.
    rowA->rateBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (a.getRate(), 0);
    a.setRate (26);
    EXPECT_EQ (rowA->rateBox.getText(), "1/128 X");
}

TEST_F (LaneRows, RowsFollowTheirLanesDestinationFlagsAndValues)
{
    auto& l = lane (2);
    EXPECT_EQ (rowA->getTitle(), rowA->destinationTitle (*l.getDestination()));

    processor->setMacroLabel (0, "WOBBLE");
    EXPECT_EQ (rowA->getTitle(), "WOBBLE");

    // A knob's label reaches whichever row has the knob as destination.
    lane (3).setDestination (juce::String ("knob6"));
    processor->setMacroLabel (5, "SIXTH");
    EXPECT_EQ (rowB->getTitle(), "SIXTH");
    EXPECT_EQ (rowA->getTitle(), "WOBBLE");

    l.setDestination (juce::String ("gain-in"));
    EXPECT_EQ (rowA->getTitle(), processor->getModulationParameter ("gain-in").getParameterName());

    // Losing the destination empties the title and rests it.
    auto& title = rowA->getTitleLabel();
    send (title, { 20, 5 }, {}, 1000);
    send (title, { 21, 5 }, {});
    ASSERT_TRUE (title.isShowingButtons());
    l.setDestination (static_cast<ModulationParameter*> (nullptr));
    EXPECT_EQ (rowA->getTitle(), "");
    EXPECT_FALSE (title.isShowingButtons());

    l.setEnabled (false);
    EXPECT_TRUE (rowA->disableToggle.getToggleState());
    l.setEnabled (true);
    EXPECT_FALSE (rowA->disableToggle.getToggleState());
    l.setLocked (true);
    EXPECT_TRUE (rowA->lockToggle.getToggleState());
    l.setLocked (false);
    EXPECT_FALSE (rowA->lockToggle.getToggleState());

    // A value change reaches every attached steps row.
    rowA->attachSteps (*detailed);
    l.setStepValue (7, 0.25f);
    EXPECT_FLOAT_EQ (detailed->getCachedValue (7), 0.25f);
    EXPECT_FLOAT_EQ (rowA->getSteps().getCachedValue (7), 0.25f);

    // Value texts.
    EXPECT_EQ (rowA->getStepValueText (0.5f), "+50.0%");
    EXPECT_EQ (rowA->getStepValueText (0.0f), "0.0%");
    EXPECT_EQ (rowA->getStepValueText (-0.25f), "-25.0%");
    EXPECT_EQ (rowA->getStepValueText (-0.0f), "0.0%");
}

TEST_F (LaneRows, StepsRowsMoveBetweenRowsAndLeaveADestroyedRow)
{
    rowA->attachSteps (*detailed);
    EXPECT_EQ (detailed->getLane(), rowA.get());
    rowB->attachSteps (*detailed);
    EXPECT_EQ (detailed->getLane(), rowB.get());
    EXPECT_EQ (rowA->getAttachedSteps().count (detailed.get()), 0u);

    view.rows = { rowA.get() };
    rowB.reset();
    EXPECT_EQ (detailed->getLane(), nullptr);

    // The lane lives on and its changes reach no steps row of the gone row.
    lane (3).setStepValue (0, 0.75f);
    lane (3).setOffset (4);
    lane (3).setStepMute (2, true);
    detailed->createComponentSnapshot (detailed->getLocalBounds());

    // A steps row that goes first leaves its row's set.
    auto extra = std::make_unique<StepsComponent> (*processor, true);
    rowA->attachSteps (*extra);
    extra.reset();
    EXPECT_EQ (rowA->getAttachedSteps().size(), 1u);
    lane (2).setStepValue (0, 0.1f);
}

TEST_F (LaneRows, AMenuOpenWhenItsRowGoesDoesNothing)
{
    rowA->showLaneMenuAsync();
    rowA->getTitleLabel().buttonClicked (&rowA->getTitleLabel().clearButton);
    view.rows = { rowB.get() };
    rowA.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();
    SUCCEED();
}

TEST_F (LaneRows, TheRangeFrameFollowsTheLaneAndSetsIt)
{
    rowA->attachSteps (*detailed);
    auto& l = lane (2);
    l.setOffset (8);
    l.setLength (8);
    auto& frame = detailed->getRangeFrame();
    EXPECT_EQ (frame.getX(), 118);
    EXPECT_EQ (frame.getRight(), 238);
    EXPECT_EQ (frame.getY(), 113 - 12);
    EXPECT_EQ (frame.getHeight(), 9);

    // Dragging the left edge past the right one leaves one step.
    stroke (frame.leftEdge, { { 3, 4 }, { 153, 4 }, { 303, 4 } }, left);
    EXPECT_EQ (l.getLength(), 1);
    EXPECT_EQ (l.getOffset(), 15);

    // Dragging the right edge out to the end.
    stroke (frame.rightEdge, { { 3, 4 }, { 603, 4 } }, left);
    EXPECT_EQ (l.getOffset(), 15);
    EXPECT_EQ (l.getLength(), 17);
}

TEST_F (LaneRows, ThePlayPositionShowsOnlyWhileRunning)
{
    rowA->attachSteps (*detailed);
    detailed->updatePlayPosition();
    EXPECT_EQ (detailed->getPlayStep(), -1);

    processor->setRunState (2);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 40; ++i)
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
    }
    detailed->updatePlayPosition();
    EXPECT_EQ (detailed->getPlayStep(), lane (2).getCurrentStep());
    EXPECT_GE (detailed->getPlayStep(), 0);

    // One tick for several rows: the hidden ones are left as they were.
    rowB->setVisible (false);
    StepsComponent::updatePlayPositions (*processor, { { &rowA->getSteps() }, { &rowB->getSteps() }, { nullptr } });
    EXPECT_EQ (rowA->getSteps().getPlayStep(), lane (2).getCurrentStep());
    EXPECT_EQ (rowB->getSteps().getPlayStep(), -1);
    rowB->setVisible (true);
    StepsComponent::updatePlayPositions (*processor, { { &rowB->getSteps() } });
    EXPECT_EQ (rowB->getSteps().getPlayStep(), lane (3).getCurrentStep());

    processor->setRunState (1);
    detailed->updatePlayPosition();
    EXPECT_EQ (detailed->getPlayStep(), -1);
}
TEST_F (LaneRows, BarsAndNumbersShowRangeMutesAndPolarity)
{
    rowA->attachSteps (*detailed);
    auto& l = lane (2);
    l.setOffset (8);
    l.setLength (8);
    l.setStepMute (10, true);
    processor->getSequencer().setStepMute (20, true);
    for (int i = 0; i < 32; ++i)
        l.setStepValue (i, 1.0f);

    const juce::Colour active (0xFF4EA2FF), inactive (0xFF606060);
    const auto barPixel = [&] (const juce::Image& image, int step, int y)
    { return image.getPixelAt ((int)((float)step * 14.85f) + 7, y); };
    const auto hasNumber = [&] (const juce::Image& image, int step)
    {
        for (int y = 101; y < 113; ++y)
            for (int x = 0; x < 13; ++x)
                if (image.getPixelAt ((int)((float)step * 14.85f) + x, y).getBrightness() > 0.3f)
                    return true;
        return false;
    };

    auto image = zelt::test::snapshot (*detailed);
    for (int step : { 0, 7, 16, 31, 10, 20 })
        EXPECT_EQ (barPixel (image, step, 90), inactive) << step;
    for (int step : { 8, 9, 11, 15 })
        EXPECT_EQ (barPixel (image, step, 90), active) << step;
    EXPECT_TRUE (hasNumber (image, 10));
    EXPECT_FALSE (hasNumber (image, 20)); // muted by the sequence: no number
    EXPECT_TRUE (hasNumber (image, 21));

    // A bipolar lane draws from the centre: up for positive, down for negative.
    l.setDestination (static_cast<ModulationParameter*> (nullptr));
    l.bipolar = true;
    l.setStepValue (8, -0.5f);
    l.setStepValue (9, 0.5f);
    image = zelt::test::snapshot (*detailed);
    EXPECT_EQ (barPixel (image, 8, 60), active);
    EXPECT_NE (barPixel (image, 8, 40), active);
    EXPECT_EQ (barPixel (image, 9, 40), active);
    EXPECT_NE (barPixel (image, 9, 60), active);
}

// A number strip keeps a picture between paints at a whole pixel scale and redraws in it only the
// numbers whose colour changed: whatever the changes, it shows what drawing the numbers afresh shows.
TEST (StepNumberStrip, AKeptStripShowsWhatDrawingTheNumbersAfreshShows)
{
    const juce::Colour playing (0xFFFFFFFF), active (0xFFF8CF54), inactive (0xFF808080), none;
    const auto all = [] (juce::Colour c)
    {
        StepNumberStrip::Colours colours;
        colours.fill (c);
        return colours;
    };

    std::vector<StepNumberStrip::Colours> changes{ all (active) };
    changes.push_back (changes.back());
    changes.back()[5] = playing; // the play position arrives
    changes.push_back (changes.back());
    changes.back()[5] = active;
    changes.back()[6] = playing; // and moves on
    changes.back()[20] = none;   // a step muted by the sequence
    changes.push_back (all (inactive));
    for (int i = 8; i < 16; ++i)
        changes.back()[(size_t)i] = active; // a range
    changes.push_back (all (none));
    changes.push_back (all (playing));

    constexpr int top = 3, width = 480, height = 20;
    const auto render = [&] (float scale, auto&& drawNumbers)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale),
                           true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.fillAll (juce::Colours::black);
        drawNumbers (g);
        return image;
    };

    juce::SharedResourcePointer<StepNumbers> numbers;
    for (const float scale : { 1.0f, 2.0f, 1.5f })
    {
        StepNumberStrip kept;
        for (size_t c = 0; c < changes.size(); ++c)
        {
            const auto& colours = changes[c];
            const auto shown = render (scale, [&] (juce::Graphics& g) { kept.draw (g, colours, top); });
            const auto afresh = render (scale,
                                        [&] (juce::Graphics& g)
                                        {
                                            for (int i = 0; i < stepGrid::numSteps; ++i)
                                                if (!colours[(size_t)i].isTransparent())
                                                    numbers->draw (g, i, colours[(size_t)i], (float)top);
                                        });

            int differing = 0;
            for (int y = 0; y < shown.getHeight(); ++y)
                for (int x = 0; x < shown.getWidth(); ++x)
                    differing += shown.getPixelAt (x, y) != afresh.getPixelAt (x, y);
            EXPECT_EQ (differing, 0) << "scale " << scale << ", change " << c;
        }
    }
}

// A row keeps its title, rate and toggles as pictures between paints: after each change, made while
// the row shows or while it is hidden, it looks exactly as a row drawn afresh, at 100 % and 200 %.
TEST_F (LaneRows, ARowsKeptPicturesShowWhatARowDrawnAfreshShows)
{
    struct Change
    {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Change> changes{
        { "as built", [] {} },
        { "another destination", [&] { lane (2).setDestination (juce::String ("gain-in")); } },
        { "disabled, locked, another rate",
          [&]
          {
              lane (2).setEnabled (false);
              lane (2).setLocked (true);
              lane (2).setRate (3);
          } },
        { "a knob's label while the row is hidden",
          [&]
          {
              rowA->setVisible (false);
              lane (2).setDestination (juce::String ("knob6"));
              processor->setMacroLabel (5, "SIXTH");
              lane (2).setEnabled (true);
              rowA->setVisible (true);
          } },
        { "selected", [&] { view.setSelectedLane (rowA.get()); } },
        { "another lane", [&] { rowA->bindLane (lane (3)); } },
    };

    for (const float scale : { 1.0f, 2.0f })
        for (const auto& change : changes)
        {
            change.make();
            ParameterLaneComponent fresh (view, rowA->getParameterLane());
            fresh.setBounds (rowA->getBounds());
            fresh.selectionChanged (view.selected == rowA.get() ? &fresh : view.selected);

            const auto kept = zelt::test::snapshot (*rowA, scale);
            const auto drawn = zelt::test::snapshot (fresh, scale);
            juce::RectangleList<int> differing;
            for (int y = 0; y < kept.getHeight(); ++y)
                for (int x = 0; x < kept.getWidth(); ++x)
                    if (kept.getPixelAt (x, y) != drawn.getPixelAt (x, y))
                        differing.addWithoutMerging ({ x, y, 1, 1 });
            EXPECT_TRUE (differing.isEmpty())
                << change.what << " at " << scale << ": pixels differ in " << differing.getBounds().toString();
        }
}
