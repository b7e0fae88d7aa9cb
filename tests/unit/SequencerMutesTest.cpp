#include "EditorTestSupport.h"
#include "common/GuiDriver.h"

#include "views/SequencerMutesComponent.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using quarn::SequencerMutesComponent;
using zelt::test::GuiDriver;

namespace
{

/** The editor's own mutes row, in the editor on the desktop. */
struct MutesRow : zelt::test::EditorFixture
{
    MutesRow()
    {
        showOnDesktop();
        driver = std::make_unique<GuiDriver> (*editor);
    }

    ~MutesRow() override { driver.reset(); }

    quarn::Sequencer& sequencer() { return processor->getSequencer(); }

    std::vector<bool> mutes()
    {
        std::vector<bool> m;
        for (int step = 0; step < 32; ++step)
            m.push_back (sequencer().isStepMuted (step));
        return m;
    }

    /** The middle of a step's cell. */
    static juce::Point<float> cellCentre (int step) { return { (float)step * 14.85f + 7.0f, 6.0f }; }

    /** Drags one end of the range frame by dx pixels. */
    void dragFrameEdge (bool left, float dx)
    {
        auto& frame = row->getRangeFrame();
        auto& edge = left ? frame.leftEdge : frame.rightEdge;
        const juce::Point<float> grip (3.0f, 5.0f);
        driver->dragFromTo (edge, grip, grip + juce::Point<float> (dx, 0.0f));
    }

    void expectFrameShowsRange()
    {
        EXPECT_EQ (row->getRangeFrame().getBounds(),
                   SequencerMutesComponent::frameBounds (sequencer().getOffset(), sequencer().getLength(), 12));
    }

    SequencerMutesComponent* row = &editor->sequencerMutes;
    std::unique_ptr<GuiDriver> driver;
};

TEST_F (MutesRow, AClickTogglesTheStepUnderThePress)
{
    // The very first event is the press: no move told the row where the mouse is.
    driver->press (*row, cellCentre (9));
    driver->release (*row, cellCentre (9));
    EXPECT_TRUE (sequencer().isStepMuted (9));
    EXPECT_EQ (row->getHoveredStep(), 9);

    driver->click (*row, cellCentre (9));
    EXPECT_FALSE (sequencer().isStepMuted (9));

    // Each click acts on its own column, the first and last included.
    driver->click (*row, cellCentre (0));
    driver->click (*row, cellCentre (31));
    driver->click (*row, { 14.84f, 2.0f }); // still step 0: the column is int(x / 14.85)
    auto expected = std::vector<bool> (32, false);
    expected[31] = true;
    EXPECT_EQ (mutes(), expected);

    // The row is a little wider than 32 columns: a click past them changes nothing.
    driver->click (*row, { 476.0f, 6.0f });
    EXPECT_EQ (mutes(), expected);

    // Leaving the row forgets the hovered step.
    driver->move (*editor, { 10.0f, 10.0f });
    EXPECT_EQ (row->getHoveredStep(), -1);
}

TEST_F (MutesRow, CtrlClickRandomizesEveryMuteAndAltClickOpensThemAll)
{
    // One draw per step from the processor's engine; the clicked step is not toggled on top.
    auto engine = processor->getRandomGenerator();
    std::uniform_int_distribution<int> coin (0, 1);
    std::vector<bool> expected;
    for (int step = 0; step < 32; ++step)
        expected.push_back (coin (engine) != 0);

    driver->click (*row, cellCentre (4), juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (mutes(), expected);
    ASSERT_NE (mutes(), std::vector<bool> (32, false));

    driver->click (*row, cellCentre (4), juce::ModifierKeys::altModifier);
    EXPECT_EQ (mutes(), std::vector<bool> (32, false));
}

TEST_F (MutesRow, DraggingTheFrameEndsSetsTheSequenceRange)
{
    expectFrameShowsRange();
    EXPECT_EQ (row->getRangeFrame().getBounds(), juce::Rectangle<int> (0, 1, 475, 11));

    // The left end dragged to x = 30: 30 / 14.85 = 2.02 rounds to offset 2; the end holds.
    dragFrameEdge (true, 30.0f);
    EXPECT_EQ (sequencer().getOffset(), 2);
    EXPECT_EQ (sequencer().getLength(), 30);
    expectFrameShowsRange();

    // The right end dragged left, far past the left end: the range keeps one step.
    dragFrameEdge (false, -460.0f);
    EXPECT_EQ (sequencer().getOffset(), 2);
    EXPECT_EQ (sequencer().getLength(), 1);
    expectFrameShowsRange();

    // And out again to step 20.
    dragFrameEdge (false, 20.0f * 14.85f - (float)row->getRangeFrame().getRight());
    EXPECT_EQ (sequencer().getOffset(), 2);
    EXPECT_EQ (sequencer().getLength(), 18);

    // The left end dragged right past the right end stops one step before it.
    dragFrameEdge (true, 300.0f);
    EXPECT_EQ (sequencer().getOffset(), 19);
    EXPECT_EQ (sequencer().getLength(), 1);
    expectFrameShowsRange();

    // A click inside the frame's span reaches the mute under it.
    sequencer().setOffset (0);
    sequencer().setLength (32);
    driver->click (*row, { cellCentre (12).x, 9.0f });
    EXPECT_TRUE (sequencer().isStepMuted (12));
}

using MutesRowThreads = MutesRow;

TEST_F (MutesRowThreads, TheFrameFollowsRangeChangesFromElsewhere)
{
    // An offset changed alone (a loaded sequence of the same length) moves both ends.
    sequencer().setLength (8);
    sequencer().setOffset (4);
    expectFrameShowsRange();
    EXPECT_EQ (row->getRangeFrame().getX(), 59);      // int(4 x 14.85)
    EXPECT_EQ (row->getRangeFrame().getRight(), 178); // int(12 x 14.85)

    // A state restored on another thread reaches the row on the message thread.
    std::thread (
        [this]
        {
            sequencer().setOffset (10);
            sequencer().setLength (6);
            sequencer().setStepMute (3, true);
        })
        .join();
    zelt::test::pumpMessages();
    expectFrameShowsRange();
    EXPECT_EQ (row->getRangeFrame().getX(), 148); // int(10 x 14.85)
}

} // namespace
