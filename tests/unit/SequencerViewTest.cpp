#include "EditorTestSupport.h"
#include "common/GuiDriver.h"

#include "common/GuiTestSupport.h"
#include "core/HostBlock.h"
#include "core/NumberText.h"
#include "views/LanePresetShapes.h"
#include "views/SequencerComponent.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using quarn::LaneComponent;
using quarn::ParameterLaneComponent;
using quarn::SequencerComponent;
using zelt::test::GuiDriver;

namespace
{

/** The editor's own sequencer panel, in the editor on the desktop. */
struct SequencerView : zelt::test::EditorFixture
{
    SequencerView()
    {
        showOnDesktop();
        driver = std::make_unique<GuiDriver> (*editor);
    }

    ~SequencerView() override { driver.reset(); }

    quarn::Sequencer& sequencer() { return processor->getSequencer(); }
    ParameterLaneComponent& row (int i) { return *view.getRow (i); }

    /** The rows show the sequencer's lanes, in order, stacked 26 pixels apart. */
    void expectRowsShowTheLanes()
    {
        ASSERT_EQ (view.getNumRows(), sequencer().getNumLanes());
        auto& stack = view.getLaneStack().getStack();
        ASSERT_EQ (stack.getNumComponents(), view.getNumRows());
        for (int i = 0; i < view.getNumRows(); ++i)
        {
            EXPECT_EQ (&row (i).getParameterLane(), &sequencer().getLane (i)) << i;
            EXPECT_EQ (stack.getComponent (i), &row (i)) << i;
            EXPECT_EQ (row (i).getBounds(), juce::Rectangle<int> (0, 26 * i, 541, 26)) << i;
        }
    }

    void clickSelect (int i, juce::ModifierKeys keys = {}) { driver->click (row (i).selectToggle, { 5, 5 }, keys); }

    /** Hovers the title, which then shows its buttons, and clicks the shapes button. */
    void clickShapes (int i)
    {
        auto& title = row (i).getTitleLabel();
        driver->move (title, { 20, 6 });
        driver->click (title.shapesButton, { 5, 5 });
    }

    std::vector<float> stepValues (int i)
    {
        std::vector<float> v;
        for (int step = 0; step < 32; ++step)
            v.push_back (row (i).getStepValue (step));
        return v;
    }

    static std::vector<float> shape (int index, bool bipolar)
    {
        const auto& s = quarn::getLanePresetShape (index, bipolar);
        return { s.begin(), s.end() };
    }

    /** A state with count default lanes, as another instance would save it. */
    juce::MemoryBlock stateWithLanes (int count)
    {
        auto other = zelt::test::makePreparedProcessor();
        auto& s = other->getSequencer();
        while (s.getNumLanes() > count)
            s.removeLane (s.getLane (s.getNumLanes() - 1));
        while (s.getNumLanes() < count)
            s.addLane()->setRate (s.getNumLanes() % 20);
        juce::MemoryBlock block;
        other->getStateInformation (block);
        return block;
    }

    SequencerComponent& view = editor->sequencerComponent;
    std::unique_ptr<GuiDriver> driver;
};

TEST_F (SequencerView, AtRestEveryLaneHasItsRowAndNothingIsOpen)
{
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (344, 89, 541, 239));
    expectRowsShowTheLanes();
    EXPECT_EQ (view.getSelectedLane(), nullptr);
    EXPECT_EQ (view.getShapesRow(), nullptr);
    EXPECT_FALSE (view.getDetailedSteps().isVisible());
    EXPECT_FALSE (view.getLaneShapes().isVisible());
    EXPECT_EQ (view.getDetailedSteps().getBounds(), juce::Rectangle<int> (63, 3, 478, 239));
    EXPECT_EQ (view.getLaneShapes().getBounds(), view.getDetailedSteps().getBounds());
}

TEST_F (SequencerView, TheNoteRowsAreKeptHiddenAndFollowTheNoteLanes)
{
    auto& notes = sequencer().getNoteLanes();
    notes.setVelocityLocked (true);
    notes.setGate (3, 101);

    struct Case
    {
        LaneComponent& row;
        const char* title;
    };
    const Case cases[] = { { view.getPitchRow(), "PITCH" },
                           { view.getVelocityRow(), "VELOCITY" },
                           { view.getGateRow(), "GATE" } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.row.getTitle(), c.title);
        EXPECT_EQ (&c.row.getLane(), &notes) << c.title;
        EXPECT_EQ (c.row.getParentComponent(), nullptr) << c.title;
        EXPECT_FALSE (c.row.isShowing()) << c.title;
        EXPECT_EQ (c.row.getHeight(), 26) << c.title;
        EXPECT_EQ (c.row.lockToggle.getToggleState(), &c.row == &view.getVelocityRow()) << c.title;
    }
    expectRowsShowTheLanes();
    EXPECT_FLOAT_EQ (view.getGateRow().getStepValue (3), 1.0f);

    // Selecting and opening shapes on a parameter row reaches the hidden rows without touching them.
    clickSelect (0);
    clickShapes (1);
    for (const auto& c : cases)
    {
        EXPECT_FALSE (c.row.selectToggle.getToggleState()) << c.title;
        EXPECT_FALSE (c.row.getTitleLabel().isSelected()) << c.title;
    }
}

TEST_F (SequencerView, SelectingARowShowsItInTheDetailedSteps)
{
    clickSelect (2);
    EXPECT_EQ (view.getSelectedLane(), &row (2));
    EXPECT_TRUE (view.getDetailedSteps().isVisible());
    EXPECT_EQ (view.getDetailedSteps().getLane(), &row (2));
    EXPECT_TRUE (row (2).selectToggle.getToggleState());

    // Another row takes the selection and the detailed steps.
    clickSelect (5);
    EXPECT_EQ (view.getSelectedLane(), &row (5));
    EXPECT_EQ (view.getDetailedSteps().getLane(), &row (5));
    EXPECT_EQ (row (2).getAttachedSteps().count (&view.getDetailedSteps()), 0u);
    for (int i = 0; i < view.getNumRows(); ++i)
        EXPECT_EQ (row (i).selectToggle.getToggleState(), i == 5) << i;

    // Its toggle clicked again: no selection.
    clickSelect (5);
    EXPECT_EQ (view.getSelectedLane(), nullptr);
    EXPECT_FALSE (view.getDetailedSteps().isVisible());
    EXPECT_EQ (view.getDetailedSteps().getLane(), nullptr);
}

TEST_F (SequencerView, TheShapesButtonOpensClosesAndRetargetsTheGrid)
{
    auto& grid = view.getLaneShapes();

    clickShapes (3);
    EXPECT_TRUE (grid.isVisible());
    EXPECT_EQ (grid.getTargetLane(), &row (3));
    EXPECT_EQ (view.getShapesRow(), &row (3));
    EXPECT_TRUE (row (3).getTitleLabel().isSelected());

    clickShapes (3); // the same row again: closed, nothing changed
    EXPECT_FALSE (grid.isVisible());
    EXPECT_EQ (grid.getTargetLane(), nullptr);
    EXPECT_FALSE (row (3).getTitleLabel().isSelected());

    clickShapes (3);
    clickShapes (6); // another row: the grid stays open for it
    EXPECT_TRUE (grid.isVisible());
    EXPECT_EQ (grid.getTargetLane(), &row (6));
    EXPECT_FALSE (row (3).getTitleLabel().isSelected());

    // Choosing a row closes the grid and forgets its row, so one click on the
    // shapes button of that row opens the grid again at once.
    clickSelect (1);
    EXPECT_FALSE (grid.isVisible());
    EXPECT_EQ (view.getShapesRow(), nullptr);
    clickShapes (6);
    EXPECT_TRUE (grid.isVisible());
    EXPECT_EQ (grid.getTargetLane(), &row (6));
    EXPECT_EQ (view.getSelectedLane(), &row (1)); // the grid covers the detailed steps, the selection stays
}

TEST_F (SequencerView, AGridClickWritesTheShapeClosesTheGridAndIsHighlightedNextTime)
{
    auto& grid = view.getLaneShapes();

    // Row 4 made bipolar: no destination, and the lane's own polarity.
    sequencer().getLane (4).setDestination (nullptr);
    sequencer().getLane (4).bipolar = true;

    for (const int r : { 0, 4 })
    {
        SCOPED_TRACE ("row " + std::to_string (r));
        const bool bipolar = row (r).isBipolar();

        clickShapes (r);
        auto& cell = grid.getPreset (12);
        driver->click (cell, { 8, 8 });
        EXPECT_EQ (stepValues (r), shape (12, bipolar));
        EXPECT_FALSE (grid.isVisible());
        EXPECT_EQ (view.getShapesRow(), nullptr);
        EXPECT_EQ (row (r).getLastSelectedLanePreset(), 12);

        clickShapes (r);
        for (int i = 0; i < quarn::numLanePresetShapes; ++i)
            EXPECT_EQ (grid.getPreset (i).isHighlighted(), i == 12) << i;
        clickShapes (r);

        // Any later edit forgets the shape: nothing is highlighted.
        row (r).setStepValue (3, bipolar ? -0.5f : 0.5f);
        clickShapes (r);
        for (int i = 0; i < quarn::numLanePresetShapes; ++i)
            EXPECT_FALSE (grid.getPreset (i).isHighlighted()) << i;
        clickShapes (r);
    }
    EXPECT_NE (row (0).isBipolar(), row (4).isBipolar());

    // Shape 7 of a 100 x 70 grid is a 20 x 10 cell at (40, 10).
    grid.setBounds (0, 0, 100, 70);
    EXPECT_EQ (grid.getPreset (7).getBounds(), juce::Rectangle<int> (40, 10, 20, 10));
    EXPECT_EQ (grid.getPreset (34).getBounds(), juce::Rectangle<int> (80, 60, 20, 10));
}

TEST_F (SequencerView, ValuesOutsideZeroToOneAreStoredAndSavedAsTheUserMadeThem)
{
    auto& lane = sequencer().getLane (2);
    const auto savedWords = [&]
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        auto document = quarn::HostBlock::read (block.getData(), (int)block.getSize());
        return quarn::leadingWords (*document->getChildByName ("sequencer")->getChildElement (2), 32);
    };

    // Shape 10 dips below 0 at steps 3 and 7.
    clickShapes (2);
    driver->click (view.getLaneShapes().getPreset (10), { 8, 8 });
    EXPECT_EQ (stepValues (2), shape (10, false));
    auto words = savedWords();
    EXPECT_EQ (words[3], "-0.207921");
    EXPECT_EQ (words[7], "-0.485149");

    // FLIP VERTICALLY turns a value below 0 into one above 1.
    lane.setStepValue (0, -0.2f);
    row (2).performLaneMenuCommand (5);
    EXPECT_FLOAT_EQ (lane.getStepValue (0), 1.2f);

    // A typed percentage above 100.
    clickSelect (2);
    auto& steps = view.getDetailedSteps();
    ASSERT_EQ (steps.getLane(), &row (2));
    driver->doubleClick (steps, { 4 * 14.85f + 5.0f, 20.0f });
    auto* entry = steps.getValueLabel().getCurrentTextEditor();
    ASSERT_NE (entry, nullptr);
    for (auto c : juce::String ("150"))
        entry->keyPressed (juce::KeyPress (0, {}, c));
    entry->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    zelt::test::pumpMessages();
    EXPECT_EQ (lane.getStepValue (4), 1.5f);

    words = savedWords();
    EXPECT_EQ (words[0], "1.2");
    EXPECT_EQ (words[4], "1.5");
}

TEST_F (SequencerView, ModifierClicksOnTheSelectToggleApplyShapes)
{
    const bool bipolar = row (2).isBipolar();

    // Shift: the next shape, from 0 when none was applied, 34 wrapping to 0.
    clickSelect (2, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (stepValues (2), shape (0, bipolar));
    clickSelect (2, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (stepValues (2), shape (1, bipolar));
    EXPECT_EQ (view.getSelectedLane(), nullptr) << "a command click does not select";
    EXPECT_FALSE (row (2).selectToggle.getToggleState());

    row (2).applyLanePreset (34);
    clickSelect (2, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (stepValues (2), shape (0, bipolar));

    // Ctrl: a shape drawn from the processor's engine.
    auto engine = processor->getRandomGenerator();
    const int drawn = std::uniform_int_distribution<int> (0, 34) (engine);
    clickSelect (2, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (row (2).getLastSelectedLanePreset(), drawn);
    EXPECT_EQ (stepValues (2), shape (drawn, bipolar));
}

TEST_F (SequencerView, ASequencerPresetLoadReplacesTheRowsInOrder)
{
    clickSelect (4);
    clickShapes (7);
    ASSERT_NE (view.getSelectedLane(), nullptr);

    const auto preset = juce::parseXML (R"(<sequencer offset="0" length="32">
        <parameter rate="3"/><parameter rate="4"/><parameter rate="5"/></sequencer>)");
    sequencer().loadFromXml (*preset);

    expectRowsShowTheLanes();
    EXPECT_EQ (view.getNumRows(), 3);
    EXPECT_EQ (row (1).getLane().getRate(), 4);
    // Every removal cleared the selection and closed the grid.
    EXPECT_EQ (view.getSelectedLane(), nullptr);
    EXPECT_FALSE (view.getDetailedSteps().isVisible());
    EXPECT_EQ (view.getShapesRow(), nullptr);
    EXPECT_FALSE (view.getLaneShapes().isVisible());

    // A lane added while a row is selected is selected in its turn.
    clickSelect (0);
    auto* added = sequencer().addLane();
    ASSERT_EQ (view.getNumRows(), 4);
    EXPECT_EQ (&row (3).getParameterLane(), added);
    EXPECT_EQ (view.getSelectedLane(), &row (3));
    EXPECT_EQ (view.getDetailedSteps().getLane(), &row (3));

    // Removing a lane without a selection keeps the other rows as they are.
    clickSelect (3);
    sequencer().removeLane (sequencer().getLane (1));
    expectRowsShowTheLanes();
    EXPECT_EQ (row (1).getLane().getRate(), 5);
}

TEST_F (SequencerView, RowsGivenNewLanesShowTheirTitlesRatesTogglesAndSteps)
{
    const auto load = [this] (const char* text) { sequencer().loadFromXml (*juce::parseXML (juce::String (text))); };
    load (R"(<sequencer><parameter rate="3" destination="knob1" locked="1">0.5 0.5</parameter>
        <parameter rate="4" enabled="0"/><parameter rate="5" mutes="1"/></sequencer>)");
    std::vector<ParameterLaneComponent*> rows{ &row (0), &row (1), &row (2) };

    // Fewer lanes, then more: the rows stay and show the new lanes; one left over comes back.
    load (R"(<sequencer><parameter rate="6" destination="gain-out">0.25 1 0.75</parameter>
        <parameter rate="7" destination="knob2" locked="1"/></sequencer>)");
    load (R"(<sequencer><parameter rate="8"/><parameter rate="9" destination="knob3">1 1 1</parameter>
        <parameter rate="10" mutes="01" enabled="0"/><parameter rate="11"/></sequencer>)");

    expectRowsShowTheLanes();
    ASSERT_EQ (view.getNumRows(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (&row (i), rows[(size_t)i]) << i;

    const juce::String titles[] = { "", editor->processor.getMacroLabel (2), "", "" };
    for (int i = 0; i < 4; ++i)
    {
        auto& lane = sequencer().getLane (i);
        EXPECT_EQ (row (i).getTitle(), titles[i]) << i;
        EXPECT_EQ (row (i).rateBox.getSelectedId(), lane.getRate() + 1) << i;
        EXPECT_EQ (row (i).disableToggle.getToggleState(), !lane.isEnabled()) << i;
        EXPECT_EQ (row (i).lockToggle.getToggleState(), lane.isLocked()) << i;
        for (int step = 0; step < 32; ++step)
            EXPECT_EQ (row (i).getSteps().getCachedValue (step), lane.getStepValue (step)) << i << " " << step;
    }

    // A row showing another lane follows that lane's changes, not the old one's.
    sequencer().getLane (0).setStepValue (5, 0.5f);
    sequencer().getLane (0).setRate (12);
    EXPECT_EQ (row (0).getSteps().getCachedValue (5), 0.5f);
    EXPECT_EQ (row (0).rateBox.getSelectedId(), 13);
}

using SequencerViewThreads = SequencerView;

TEST_F (SequencerViewThreads, AStateRestoredOnAnotherThreadReachesTheRowsOnTheMessageThread)
{
    const auto state = stateWithLanes (12);
    auto* firstRow = &row (0);

    std::thread ([&] { processor->setStateInformation (state.getData(), (int)state.getSize()); }).join();

    // Nothing touched the rows off the message thread.
    EXPECT_EQ (sequencer().getNumLanes(), 12);
    EXPECT_EQ (view.getNumRows(), 9);
    EXPECT_EQ (&row (0), firstRow);

    zelt::test::pumpMessages();
    expectRowsShowTheLanes();
    EXPECT_EQ (view.getNumRows(), 12);
}

TEST_F (SequencerView, TheWheelScrollsEveryRowIntoViewWhenMoreLanesThanFit)
{
    while (sequencer().getNumLanes() < 14)
        sequencer().addLane();
    expectRowsShowTheLanes();

    auto& viewport = view.getLaneStack().getViewport();
    EXPECT_FALSE (viewport.getVerticalScrollBar().isVisible());
    viewport.setViewPosition (0, 0);

    // 14 rows of 26 pixels in a 239-pixel panel: the last rows start out of view.
    auto lastRowShown = [&] { return viewport.getViewArea().contains (row (13).getBounds()); };
    EXPECT_FALSE (lastRowShown());

    // Over a row's steps: the rows pass the wheel on to the panel.
    for (int i = 0; i < 20 && !lastRowShown(); ++i)
        driver->wheel (view, { 300, 120 }, -0.1f);
    EXPECT_TRUE (lastRowShown());
    EXPECT_GT (viewport.getViewPositionY(), 0);

    for (int i = 0; i < 20 && viewport.getViewPositionY() > 0; ++i)
        driver->wheel (view, { 20, 100 }, 0.1f);
    EXPECT_EQ (viewport.getViewPositionY(), 0);
}

TEST_F (SequencerView, PlayPositionReachesEveryRowAndTheDetailedSteps)
{
    clickSelect (1);
    processor->setRunState (2);
    render (40); // about 0.43 s at 48 kHz: a few steps in

    view.updatePlayPosition();
    const int playing = sequencer().getLane (1).getCurrentStep();
    ASSERT_GT (playing, 0);
    EXPECT_EQ (view.getDetailedSteps().getPlayStep(), playing);
    for (int i = 0; i < view.getNumRows(); ++i)
        EXPECT_EQ (row (i).getSteps().getPlayStep(), sequencer().getLane (i).getCurrentStep()) << i;

    processor->setRunState (1);
    view.updatePlayPosition();
    EXPECT_EQ (view.getDetailedSteps().getPlayStep(), -1);
}

// Pictures of the panel under the build folder, to be looked at: a selected
// row in the detailed steps, then the shapes grid open for a bipolar row.
TEST_F (SequencerView, SnapshotsAt100And200Percent)
{
    sequencer().setOffset (2);
    sequencer().setLength (20);
    for (const int step : { 3, 7, 11, 15 })
        sequencer().setStepMute (step, true);
    row (3).applyLanePreset (22);
    row (5).applyLanePreset (8);
    sequencer().getLane (6).setDestination (nullptr);
    sequencer().getLane (6).bipolar = true;
    row (6).applyLanePreset (8);

    auto save = [&] (const juce::String& name, float scale)
    {
        editor->setGuiScale (scale);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (913 * scale));
        const auto folder = juce::File (ZELT_SNAPSHOT_DIR);
        folder.createDirectory();
        const auto file = folder.getChildFile (name + "-" + juce::String (juce::roundToInt (scale * 100)) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        juce::PNGImageFormat().writeImageToStream (image, out);
    };

    clickSelect (3);
    for (const float scale : { 1.0f, 2.0f })
        save ("sequencer-selected", scale);

    editor->setGuiScale (1.0f);
    clickShapes (6);
    ASSERT_TRUE (view.getLaneShapes().isVisible());
    for (const float scale : { 1.0f, 2.0f })
        save ("sequencer-shapes", scale);
}

} // namespace
