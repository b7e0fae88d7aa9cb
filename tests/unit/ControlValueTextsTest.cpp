/*
 * Tests the tooltip that shows a control's title and value text: gains in dB, master mix and macro
 * percentages, macro knobs that read like their destination, every effect slot parameter through
 * its type's texts, typed values clamped to their ranges, and the mouse path of drag and double
 * click on a scaled window. The fixture sets a slider without notifying, hides the tooltip, asks
 * the editor to show it for that control and reads the two labels. Typing goes through the
 * tooltip's value editor and needs pumped messages before the value reaches the control and its
 * parameter.
 */
#include "EditorTestSupport.h"

#include "common/GuiTestSupport.h"
#include "core/Macro.h"
#include "editor/ControlValueTexts.h"
#include "effects/MasterEffect.h"

namespace
{

using quarn::QuarnAudioProcessorEditor;
using zelt::test::EditorFixture;
using zelt::test::pumpMessages;

class ControlValueTexts : public EditorFixture
{
protected:
    /** Sets the control (no notification, so no parameter moves) and shows its tooltip. */
    void show (juce::Slider& control, double value)
    {
        control.setValue (value, juce::dontSendNotification);
        // Hiding first means a later visibility check passes only if showControlTooltip showed it
        // again.
        editor->tooltip.setVisible (false);
        editor->showControlTooltip (control);
    }

    juce::String title() { return editor->tooltip.getTitleLabel().getText(); }
    juce::String text() { return editor->tooltip.getValueLabel().getText(); }

    // Macro knobs are numbered from 1, as in the "knobN" parameter IDs, so n - 1 indexes the knob
    // array.
    quarn::MacroKnob& macroKnob (int n) { return *editor->macroKnobs[(size_t)n - 1]; }
    quarn::Macro& macro (int n) { return *processor->getMacro ("knob" + juce::String (n)); }

    /** Types text into the open tooltip and confirms it; the value lands on the next message. */
    void typeIntoTooltip (const juce::String& typed)
    {
        editor->tooltip.showValueEditor();
        auto* textEditor = editor->tooltip.getValueLabel().getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr);
        // Selecting all makes the typed text replace the shown value instead of joining it.
        textEditor->selectAll();
        zelt::test::typeKeys (*textEditor, typed);
        zelt::test::pressReturn (*textEditor);
        pumpMessages (20);
    }
};

TEST (PercentText, TruncatesTowardZero)
{
    // Percentages truncate: 0.505 reads 50% and 0.999 reads 99%, and -0.005 reads 0% with no minus
    // sign; NaN also reads 0%.
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "0%" }, { 0.505f, "50%" }, { 0.257f, "25%" }, { 0.999f, "99%" }, { 1.0f, "100%" }, { -0.005f, "0%" },
    };
    for (auto [x, expected] : cases)
        EXPECT_EQ (quarn::percentText (x), expected) << x;
    EXPECT_EQ (quarn::percentText (std::numeric_limits<float>::quiet_NaN()), "0%");
}

TEST_F (ControlValueTexts, GainsAndMasterMix)
{
    struct Case
    {
        juce::Slider* control;
        double value;
        const char *title, *text;
    };
    // Gains read as 20 log10 of the factor with two decimals, so 0.5 gives -6.02 dB and 2.0 gives
    // +6.00 dB; both 0 and 1e-5, which is -100 dB, read -INF dB.
    const Case cases[] = {
        { &editor->gainInKnob, 1.0, "GAIN", "+0.00 dB" },
        { &editor->gainInKnob, 0.5, "GAIN", "-6.02 dB" },
        { &editor->gainOutKnob, 2.0, "GAIN", "+6.00 dB" }, // the range ends at +6 dB
        { &editor->gainInKnob, 0.0, "GAIN", "-INF dB" },
        { &editor->gainOutKnob, 0.00001, "GAIN", "-INF dB" },
        { &editor->masterMixFader, 0.5, "MASTER MIX", "50.00%" },
        { &editor->masterMixFader, 1.0, "MASTER MIX", "100.00%" },
    };
    for (const auto& c : cases)
    {
        show (*c.control, c.value);
        EXPECT_TRUE (editor->tooltip.isVisible());
        EXPECT_EQ (title(), c.title) << c.value;
        EXPECT_EQ (text(), c.text) << c.value;
    }
    // After the last case, the master mix, the display range ends at 100; showing a gain knob
    // switches it to -100 .. 6.
    EXPECT_EQ (editor->tooltip.getDisplayRange().end, 100.0f);
    show (editor->gainOutKnob, 1.0);
    EXPECT_EQ (editor->tooltip.getDisplayRange().start, -100.0f);
    EXPECT_EQ (editor->tooltip.getDisplayRange().end, 6.0f);
}

TEST_F (ControlValueTexts, MacroKnobsReadLikeTheirDestination)
{
    processor->getEffect (0).setType (23); // low-pass
    auto& slot = processor->getEffect (0);

    // A macro without destinations is titled UNUSED and one with two destinations MULTI FX, both
    // in two-decimal percent; with a single mix destination it reads whole percent (0.257 gives
    // 25%), with a single slot parameter it takes that parameter's name, text and display range,
    // and with a gain it reads in dB.
    show (macroKnob (1), 0.25);
    EXPECT_EQ (title(), "UNUSED");
    EXPECT_EQ (text(), "25.00%");

    macro (2).addDestination ("effect1-param1");
    macro (2).addDestination ("effect1-param2");
    show (macroKnob (2), 0.25);
    EXPECT_EQ (title(), "MULTI FX");
    EXPECT_EQ (text(), "25.00%");

    macro (3).addDestination ("effect2-dry-wet");
    show (macroKnob (3), 0.257);
    EXPECT_EQ (title(), "MIX");
    EXPECT_EQ (text(), "25%");

    macro (4).addDestination ("effect1-param1");
    show (macroKnob (4), 0.3);
    EXPECT_EQ (title(), juce::String (slot.getParam1Name()).toUpperCase());
    EXPECT_EQ (text(), slot.getParam1Text (0.3f));
    EXPECT_EQ (editor->tooltip.getDisplayRange().end, slot.getParam1Range().end);

    // A macro on a gain reads as the factor it gives.
    macro (5).addDestination ("gain-out");
    show (macroKnob (5), 0.5);
    EXPECT_EQ (title(), "GAIN");
    EXPECT_EQ (text(), "-6.02 dB");
}

TEST_F (ControlValueTexts, EachSlotParameterThroughItsTypesText)
{
    for (int type : { 0, 1, 19, 23, 29 })
    {
        // The type is set on all six slots before any is checked, so each slot must still answer
        // with its own name and text at 0.4, and every mix must read 40%.
        for (int n = 1; n <= 6; ++n)
            processor->getEffect (n - 1).setType (type);

        for (int n = 1; n <= 6; ++n)
        {
            auto& slot = processor->getEffect (n - 1);
            const auto prefix = "effect" + juce::String (n);
            const std::tuple<const char*, juce::String, juce::String> expected[] = {
                { "-param1", slot.getParam1Name(), slot.getParam1Text (0.4f) },
                { "-param2", slot.getParam2Name(), slot.getParam2Text (0.4f) },
                { "-param3", slot.getParam3Name(), slot.getParam3Text (0.4f) },
                { "-dry-wet", "MIX", "40%" },
            };
            for (const auto& [suffix, name, value] : expected)
            {
                const auto content = quarn::controlValueText (*processor, prefix + suffix, 0.4f);
                ASSERT_TRUE (content.has_value()) << prefix << suffix;
                EXPECT_EQ (content->title, name) << type << " " << prefix << suffix;
                EXPECT_EQ (content->text, value) << type << " " << prefix << suffix;
            }
        }
    }
    // IDs that name no slot parameter produce no content at all.
    EXPECT_FALSE (quarn::controlValueText (*processor, "", 0.5f).has_value());
    EXPECT_FALSE (quarn::controlValueText (*processor, "bpm", 0.5f).has_value());
}

TEST_F (ControlValueTexts, TypedValuesAreClampedToTheRange)
{
    processor->getEffect (0).setType (23); // low-pass, a skewed cutoff range
    const auto& cutoff = processor->getEffect (0).getParam1Range();
    macro (6).addDestination ("effect1-param1");

    // The knobs keep what is typed, not what the (silent) modulation last held.
    processor->setUpdateMacrosWithStepValues (false);

    struct Case
    {
        juce::Slider* control;
        juce::AudioParameterFloat* parameter;
        const char* typed;
        double expected;
    };
    // Gains are typed in dB: -6 gives 10 ^ (-6 / 20), about 0.501; 9 clamps to +6 dB, about 1.995;
    // -200 clamps to 1e-5, the -100 dB floor. The mix and macros are typed in percent, 150 and -3
    // clamping to 1 and 0, and macro 6 takes the cutoff in the destination's unit, mapped through
    // its skewed range.
    const Case cases[] = {
        { &editor->gainInKnob, processor->gainIn, "-6", std::pow (10.0, -6.0 / 20.0) },
        { &editor->gainInKnob, processor->gainIn, "9", std::pow (10.0, 6.0 / 20.0) },
        { &editor->gainOutKnob, processor->gainOut, "-200", 1.0e-5 },
        { &editor->masterMixFader, processor->masterMix, "50", 0.5 },
        { &macroKnob (1), processor->knobs[0], "150", 1.0 },
        { &macroKnob (1), processor->knobs[0], "-3", 0.0 },
        { &macroKnob (6), processor->knobs[5], "1000", (double)cutoff.convertTo0to1 (1000.0f) },
    };
    for (const auto& c : cases)
    {
        // Each case starts the control at 0.7 without moving its parameter, so the expected values
        // can come only from the typing.
        show (*c.control, 0.7);
        typeIntoTooltip (c.typed);
        EXPECT_NEAR (c.control->getValue(), c.expected, 1.0e-4) << c.typed;
        EXPECT_NEAR (c.parameter->get(), c.expected, 1.0e-4) << c.typed;
    }

    // Text without a digit changes nothing.
    show (editor->masterMixFader, 0.7);
    typeIntoTooltip ("-.");
    // The fader keeps the 0.7 that show set.
    EXPECT_NEAR (editor->masterMixFader.getValue(), 0.7, 1.0e-6);
    processor->setUpdateMacrosWithStepValues (true);

    // An infinite typed value yields no result even for a bounded range.
    EXPECT_FALSE (quarn::typedControlValue (std::numeric_limits<float>::infinity(), cutoff, false).has_value());
}

TEST_F (ControlValueTexts, DragAndDoubleClickOnAScaledWindow)
{
    // At scale 1.5 the events go through the window's peer, at points converted from knob
    // coordinates to window coordinates, so the scaling lies on the tested path.
    editor->setGuiScale (1.5f);
    showOnDesktop();
    auto* peer = window.getPeer();
    {
        auto& knob = editor->gainInKnob;
        const auto centre = window.getLocalPoint (&knob, knob.getLocalBounds().getCentre().toFloat());
        // A move, a press, then a drag 10 px up: the tooltip shows during the drag and hides on
        // the release.
        send (*peer, centre, {});
        send (*peer, centre, juce::ModifierKeys::leftButtonModifier);
        send (*peer, centre + juce::Point<float> (0.0f, -10.0f), juce::ModifierKeys::leftButtonModifier);
        EXPECT_TRUE (editor->tooltip.isVisible());
        EXPECT_EQ (title(), "GAIN");
        // Centred under the knob's bottom edge, in the editor's own coordinates.
        EXPECT_EQ (editor->tooltip.getBounds().getCentre(),
                   juce::Point<int> (knob.getX() + knob.getWidth() / 2, knob.getBottom()));
        send (*peer, centre + juce::Point<float> (0.0f, -10.0f), {});
        EXPECT_FALSE (editor->tooltip.isVisible());
    }

    auto& knob = macroKnob (1);
    const auto centre = window.getLocalPoint (&knob, knob.getLocalBounds().getCentre().toFloat());
    for (int i = 0; i < 2; ++i)
    {
        // Events 10 ms apart: the second press counts as a double click.
        time -= 490;
        send (*peer, centre, juce::ModifierKeys::leftButtonModifier);
        time -= 490;
        send (*peer, centre, {});
    }
    pumpMessages (20);
    // The value label holds an open text editor only after the double click has been handled.
    auto* textEditor = editor->tooltip.getValueLabel().getCurrentTextEditor();
    ASSERT_NE (textEditor, nullptr) << "a double click opens the value for typing";
    EXPECT_EQ (title(), "UNUSED");
    textEditor->selectAll();
    zelt::test::typeKeys (*textEditor, "40");
    zelt::test::pressReturn (*textEditor);
    pumpMessages (20);
    // Typing 40 into a macro's value gives 0.4, so macros are typed in percent.
    EXPECT_NEAR (processor->knobs[0]->get(), 0.4f, 1e-6f);
}

} // namespace
