#include "TestSupport.h"
#include "common/GuiTestSupport.h"

#include "sequencer/Sequencer.h"
#include "views/GateLaneComponent.h"
#include "views/PitchLaneComponent.h"
#include "views/StepsComponent.h"
#include "views/VelocityLaneComponent.h"

#include <gtest/gtest.h>

#include <memory>

using namespace quarn;

namespace
{

using zelt::test::pumpMessages;

// The owner reports no selected lane, ignores selection and preset toggles, and returns an
// all-zero shape, so the rows can be built without a real view.
struct StandInView : LaneRowOwner
{
    bool hasSelectedLane() const override { return false; }
    void setSelectedLane (LaneComponent*) override {}
    void toggleLanePresets (LaneComponent*) override {}
    std::array<float, 32> getLaneShape (int, bool) const override { return {}; }
};

/** The three note rows and a detailed steps row in a window on the desktop. */
class NoteLaneRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The processor must exist before the rows, because lanes() reads the model from it.
        processor = zelt::test::makePreparedProcessor();
        pitch = std::make_unique<PitchLaneComponent> (view, lanes());
        velocity = std::make_unique<VelocityLaneComponent> (view, lanes());
        gate = std::make_unique<GateLaneComponent> (view, lanes());
        detailed = std::make_unique<StepsComponent> (*processor, true);

        window.setBounds (100, 100, 600, 200);
        // The rows are stacked 26 px apart at y 0, 26 and 52, and the detailed row starts below
        // them at y 80.
        int y = 0;
        for (auto* row : rows())
        {
            window.addAndMakeVisible (*row);
            row->setBounds (0, y, 539, 26);
            y += 26;
        }
        window.addAndMakeVisible (*detailed);
        detailed->setBounds (63, 80, 476, 113);
        // Joining the desktop gives the window a peer, which send needs; the assertion below stops
        // the test if there is none.
        window.addToDesktop (0);
        window.setVisible (true);
        ASSERT_NE (window.getPeer(), nullptr);
    }

    // The window leaves the desktop before the members are destroyed.
    void TearDown() override { window.removeFromDesktop(); }

    NoteLanes& lanes() { return processor->getSequencer().getNoteLanes(); }
    std::array<NoteLaneComponent*, 3> rows() { return { pitch.get(), velocity.get(), gate.get() }; }

    void send (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys::Flags flags, int msAfter)
    {
        // Each event is stamped msAfter later than the one before it, which spaces clicks apart or
        // joins them, depending on the gap.
        time += msAfter;
        // The global modifier state is set too, so code that reads it sees the same buttons as the
        // event.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags);
        // The point is converted from the target component's coordinates into the window's, where
        // the peer expects it.
        window.getPeer()->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, window.getLocalPoint (&c, pos), juce::ModifierKeys (flags),
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    void click (juce::Component& c, juce::Point<float> p, int msAfter = 1000)
    {
        // A click is a move with no button, then a press and a release 20 ms apart; the default
        // 1000 ms gap keeps it apart from the click before.
        send (c, p, {}, msAfter);
        send (c, p, juce::ModifierKeys::leftButtonModifier, 20);
        send (c, p, {}, 20);
    }

    /** Double-clicks a step of the detailed row, types into its value and confirms. */
    void typeIntoDetailedRow (int step, const juce::String& keys)
    {
        // The x position is the step times 14.85 plus 5 px, so step 4 is hit at 64.4 px.
        const juce::Point<float> at ((float)step * 14.85f + 5.0f, 50.0f);
        click (*detailed, at);
        // A second press and release 30 ms after the click make a double-click, which opens the
        // value label's text editor.
        send (*detailed, at, juce::ModifierKeys::leftButtonModifier, 30);
        send (*detailed, at, {}, 30);
        auto* editor = detailed->getValueLabel().getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        // Each character is sent as its own key press with key code 0.
        for (auto c : keys)
            editor->keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));
        // Return confirms the entry, and pumping messages lets any queued updates reach the model
        // before the caller checks it.
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages();
    }

    std::unique_ptr<QuarnAudioProcessor> processor;
    StandInView view;
    juce::Component window;
    std::unique_ptr<NoteLaneComponent> pitch, velocity, gate;
    std::unique_ptr<StepsComponent> detailed;
    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace

TEST_F (NoteLaneRows, TitlesPolarityAndValueTexts)
{
    EXPECT_EQ (pitch->getTitle(), "PITCH");
    EXPECT_EQ (velocity->getTitle(), "VELOCITY");
    EXPECT_EQ (gate->getTitle(), "GATE");
    EXPECT_TRUE (pitch->isBipolar());
    EXPECT_TRUE (velocity->isBipolar());
    EXPECT_FALSE (gate->isBipolar());

    struct Case
    {
        NoteLaneComponent* row;
        float value;
        const char* text;
    };
    // Pitch spans 24 and velocity 127 per unit, gate 101: for example, gate 0.8 shows 81%,
    // velocity 0.5 shows +64, pitch -0.02 shows +0 and NaN gate shows 0%.
    const Case cases[] = {
        { pitch.get(), 0.5f, "+12" },      { pitch.get(), -0.5f, "-12" },
        { pitch.get(), 0.0f, "+0" },       { pitch.get(), 1.0f, "+24" },
        { pitch.get(), -0.02f, "+0" },     { velocity.get(), 1.0f, "+127" },
        { velocity.get(), -1.0f, "-127" }, { velocity.get(), 0.5f, "+64" },
        { gate.get(), 0.8f, "81%" },       { gate.get(), 0.0f, "0%" },
        { gate.get(), 1.0f, "101%" },      { gate.get(), std::numeric_limits<float>::quiet_NaN(), "0%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.row->getStepValueText (c.value), c.text) << c.row->getTitle() << " " << c.value;
}

TEST_F (NoteLaneRows, DrawnAndTypedValues)
{
    gate->setStepValue (0, 0.5f);
    // The message notes that 0.5 of the gate's 101 is 50.5 and is stored as 50.
    EXPECT_EQ (lanes().getGate (0), 50) << "int(50.5)";
    // Pitch -0.5 is stored as -12 semitones and reads back as the same fraction.
    pitch->writeStepValue (1, -0.5f);
    EXPECT_EQ (lanes().getPitch (1), -12);
    EXPECT_FLOAT_EQ (pitch->getStepValue (1), -0.5f);

    // Every whole number of a row's range is stored as typed; beyond it, the range holds.
    for (auto* row : rows())
    {
        const int scale = row->getScale();
        // The range runs from -scale for bipolar rows, such as -24 to 24 for pitch, and from 0 for
        // gate, up to 101.
        for (int n = row->isBipolar() ? -scale : 0; n <= scale; ++n)
        {
            row->setStepValueFromEntry (2, (float)n);
            const int stored = row == pitch.get()      ? lanes().getPitch (2)
                               : row == velocity.get() ? lanes().getVelocity (2)
                                                       : lanes().getGate (2);
            ASSERT_EQ (stored, n) << row->getTitle();
            // Gate texts end in a percent sign, and the bipolar rows put a plus sign before zero
            // and positive values.
            EXPECT_EQ (row->getStepValueText (row->getStepValue (2)),
                       row == gate.get() ? std::to_string (n) + "%" : (n >= 0 ? "+" : "") + std::to_string (n));
        }
        // Both ten times the scale and infinity must clamp to the range; gate's clamped value is
        // checked below as 101.
        row->setStepValueFromEntry (2, (float)scale * 10.0f);
        row->setStepValueFromEntry (3, std::numeric_limits<float>::infinity());
    }
    EXPECT_EQ (lanes().getGate (2), 101);
    gate->setStepValueFromEntry (2, -5.0f);
    EXPECT_EQ (lanes().getGate (2), 0);

    // Typed into the detailed row bound to a note row.
    gate->attachSteps (*detailed);
    typeIntoDetailedRow (4, "80");
    EXPECT_EQ (lanes().getGate (4), 80);
    // Rebinding the same detailed row to pitch sends the next entry to the pitch values instead.
    pitch->attachSteps (*detailed);
    typeIntoDetailedRow (5, "-7");
    EXPECT_EQ (lanes().getPitch (5), -7);
}

TEST_F (NoteLaneRows, CopyGateIntoPitchCarriesValuesAndRate)
{
    // The gate values become 0, 3, 6 and so on up to step 31.
    for (int step = 0; step < Lane::numSteps; ++step)
        lanes().setGate (step, step * 3);
    lanes().setRate (7);
    // Copying puts the gate's clipboard text on the system clipboard and records the lane rate 7
    // on the sequencer.
    gate->copyToClipboard();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard().toStdString(), lanes().gateToClipboardText());
    EXPECT_EQ (*processor->getSequencer().copiedLaneRate, 7);

    // The rate is changed before pasting to show that pasting brings back the copied rate.
    lanes().setRate (2);
    pitch->pasteFromClipboard();
    for (int step = 0; step < Lane::numSteps; ++step)
    {
        // Token step + 1 is read because the text's first token is a word, not a value; each
        // fraction times 24 is cut to a whole number and limited to -24 to 24.
        const float fraction =
            std::stof (juce::StringArray::fromTokens (juce::String (lanes().gateToClipboardText()), " ", "")[step + 1]
                           .toStdString());
        EXPECT_EQ (lanes().getPitch (step), juce::jlimit (-24, 24, (int)(fraction * 24.0f))) << step;
    }
    EXPECT_EQ (lanes().getRate(), 7);

    // A text that does not parse leaves the values and still takes the rate.
    lanes().setRate (3);
    const auto before = lanes().getVelocity (9);
    velocity->pasteFromClipboardText ("nonsense 1 2 3");
    EXPECT_EQ (lanes().getVelocity (9), before);
    EXPECT_EQ (lanes().getRate(), 7);
}

TEST_F (NoteLaneRows, LocksClearAndListeners)
{
    // The lock toggle locks only its own row; the model's lock shows on the toggle.
    click (pitch->lockToggle, pitch->lockToggle.getLocalBounds().getCentre().toFloat());
    EXPECT_TRUE (lanes().isPitchLocked());
    EXPECT_FALSE (lanes().isGateLocked());
    // A locked row ignores a drawn value, so step 0 keeps its pitch of 0.
    pitch->setStepValue (0, 0.5f);
    EXPECT_EQ (lanes().getPitch (0), 0);
    // A lock set on the model reaches the toggle through the row's listener, without any click.
    lanes().setGateLocked (true);
    EXPECT_TRUE (gate->lockToggle.getToggleState());
    EXPECT_FALSE (velocity->lockToggle.getToggleState());
    lanes().setPitchLocked (false);
    lanes().setGateLocked (false);
    EXPECT_FALSE (pitch->lockToggle.getToggleState());

    // "CLEAR" zeroes its own row and opens the mutes the rows share.
    for (int step = 0; step < Lane::numSteps; ++step)
    {
        lanes().setVelocity (step, 100);
        lanes().setGate (step, 70);
        // The even steps are muted, so the clear below has mutes to open.
        lanes().setStepMute (step, step % 2 == 0);
    }
    // Clearing velocity zeroes only velocity, leaves the gate at 70, and opens every mute.
    velocity->clearLane();
    for (int step = 0; step < Lane::numSteps; ++step)
    {
        EXPECT_EQ (lanes().getVelocity (step), 0);
        EXPECT_EQ (lanes().getGate (step), 70);
        EXPECT_FALSE (lanes().isStepMuted (step));
    }

    // Shapes are remembered per row with the row's polarity.
    gate->rememberLanePreset (4);
    pitch->rememberLanePreset (6);
    EXPECT_EQ (gate->getLastSelectedLanePreset(), 4);
    EXPECT_FALSE (gate->getLanePresetIsBipolar());
    EXPECT_TRUE (pitch->getLanePresetIsBipolar());

    // The rows leave the model's listeners when they go.
    pitch.reset();
    lanes().setPitch (3, 5);
    lanes().setPitchLocked (true);
    EXPECT_EQ (lanes().getPitch (3), 5);
}
