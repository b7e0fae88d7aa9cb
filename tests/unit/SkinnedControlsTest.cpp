// The skinned controls, worked with real mouse and key events through a
// window on the desktop (Xvfb in CI).
#include "common/GuiTestSupport.h"
#include "editor/CloseButton.h"
#include "editor/DraggableComboBox.h"
#include "editor/EditableTooltip.h"
#include "editor/EmptyButton.h"
#include "editor/FilmStripButton.h"
#include "editor/FilmStripKnob.h"
#include "editor/FilmStripToggle.h"
#include "editor/HorizontalFader.h"
#include "editor/NumberBox.h"
#include "editor/TextButton.h"

#include <gtest/gtest.h>

using namespace zelt::test;

namespace
{

int shownFrame (juce::Component& c)
{
    const auto image = snapshot (c);
    return frameAt (image, c.getWidth() / 2, c.getHeight() / 2);
}

juce::Point<float> centreOf (juce::Component& c) { return c.getBounds().getCentre().toFloat(); }

} // namespace

TEST (FilmStripKnob, ShowsTheFrameOfItsPositionAndFollowsVerticalDrags)
{
    struct Case
    {
        float position;
        size_t frame;
    };

    for (const auto& c : { Case{ 0.0f, 0 }, Case{ 0.5f, 63 }, Case{ 0.999f, 126 }, Case{ 1.0f, 127 }, Case{ -0.5f, 0 },
                           Case{ 2.0f, 127 }, Case{ std::nanf (""), 0 } })
        EXPECT_EQ (quarn::FilmStripKnob::frameForPosition (c.position), c.frame) << c.position;

    quarn::FilmStripKnob knob;
    knob.setRange (0.0, 1.0);
    knob.setSize (45, 45);
    EXPECT_EQ (shownFrame (knob), -1); // no strip yet: nothing drawn

    knob.setImage (numberedStrip (45, 45, 128));
    knob.setValue (0.5);
    EXPECT_EQ (shownFrame (knob), 63);
    knob.setValue (1.0);
    EXPECT_EQ (shownFrame (knob), 127);

    TestWindow window (knob);
    Mouse mouse (window);
    knob.setValue (0.0);

    // A drag up by half the full-drag distance (250 pixels) turns it half-way;
    // sideways movement does nothing.
    mouse.press ({ 22, 22 });
    mouse.drag ({ 22, 22 - 125 });
    EXPECT_NEAR (knob.getValue(), 0.5, 0.01);
    mouse.drag ({ 80, 22 - 125 });
    EXPECT_NEAR (knob.getValue(), 0.5, 0.01);
    mouse.drag ({ 22, 22 + 500 });
    mouse.release ({ 22, 22 + 500 });
    EXPECT_EQ (knob.getValue(), 0.0);
    EXPECT_EQ (shownFrame (knob), 0);
}

TEST (FilmStripToggle, ShowsHoverPressAndOnAndAnswersTheLeftButtonOnly)
{
    quarn::FilmStripToggle toggle;
    toggle.setSize (30, 30);
    toggle.setImage (numberedStrip (30, 30, 4));
    int clicks = 0;
    toggle.onClick = [&] { ++clicks; };

    TestWindow window (toggle);
    Mouse mouse (window);
    const juce::Point<float> inside (15, 15), outside (200, 200);

    EXPECT_EQ (shownFrame (toggle), 0);
    mouse.move (inside);
    EXPECT_EQ (shownFrame (toggle), 1);

    // The right button neither toggles it nor changes its frame.
    mouse.press (inside, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (shownFrame (toggle), 1);
    mouse.release (inside);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (shownFrame (toggle), 1);
    // Held without a left press (as by the keyboard) it shows its state.
    EXPECT_EQ (toggle.frameFor (false, true), 0u);

    mouse.pause();
    mouse.press (inside);
    EXPECT_EQ (shownFrame (toggle), 2);
    mouse.release (inside);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (shownFrame (toggle), 3); // on shows frame 3, under the mouse too

    mouse.pause();
    mouse.press (inside);
    EXPECT_EQ (shownFrame (toggle), 2); // pressed looks the same, on or off
    mouse.release (inside);
    EXPECT_FALSE (toggle.getToggleState());

    mouse.move (outside);
    EXPECT_EQ (shownFrame (toggle), 0);

    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (toggle.frameFor (false, true), 3u);

    // A right drag and release on a toggle that is on change nothing either.
    mouse.pause();
    mouse.press (inside, juce::ModifierKeys::rightButtonModifier);
    mouse.drag (inside.translated (1, 1));
    EXPECT_EQ (shownFrame (toggle), 3);
    mouse.release (inside);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (clicks, 2);
}

TEST (FilmStripButton, ShowsNormalHoverAndPressedAndNormalWhileDisabled)
{
    juce::Component parent;
    quarn::FilmStripButton button;
    parent.setSize (14, 14);
    button.setBounds (0, 0, 14, 14);
    button.setImage (numberedStrip (10, 10, 4));
    button.setImageInsets ({ 2, 2, 2, 2 });
    parent.addAndMakeVisible (button);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    TestWindow window (parent);
    Mouse mouse (window);

    EXPECT_EQ (shownFrame (button), 0);
    EXPECT_EQ (frameAt (snapshot (button), 1, 1), -1); // the insets stay free
    mouse.move ({ 7, 7 });
    EXPECT_EQ (shownFrame (button), 1);
    mouse.press ({ 7, 7 });
    EXPECT_EQ (shownFrame (button), 2);
    mouse.release ({ 7, 7 });
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (shownFrame (button), 1);

    // Disabled through its parent, under the mouse: the normal frame.
    parent.setEnabled (false);
    EXPECT_EQ (button.frameFor (true, false), 0u);
    EXPECT_EQ (button.frameFor (true, true), 0u);
    EXPECT_EQ (shownFrame (button), 0);
}

TEST (HorizontalFader, MapsValuesInsideItsMarginsBothWays)
{
    quarn::HorizontalFader fader;
    fader.setRange (0.0, 1.0);
    fader.setSize (217, 28);

    EXPECT_DOUBLE_EQ (fader.valueToProportionOfLength (0.0), 13.0 / 217.0);
    EXPECT_DOUBLE_EQ (fader.valueToProportionOfLength (1.0), 204.0 / 217.0);
    EXPECT_DOUBLE_EQ (fader.proportionOfLengthToValue (0.05), 0.0);
    EXPECT_DOUBLE_EQ (fader.proportionOfLengthToValue (0.99), 1.0);
    EXPECT_NEAR (fader.proportionOfLengthToValue (fader.valueToProportionOfLength (0.3)), 0.3, 1e-12);

    fader.setValue (0.5);
    EXPECT_EQ (fader.getThumbX(), 89); // 88.5 rounds away from zero
    fader.setValue (1.0);
    EXPECT_EQ (fader.getThumbX(), 177);

    // Snapping to the reset value, when asked for, is strict at 3.75 % of the range.
    fader.setDoubleClickReturnValue (true, 0.5);
    EXPECT_EQ (fader.snapValue (0.53, juce::Slider::absoluteDrag), 0.53);
    fader.snapToResetValue = true;
    EXPECT_EQ (fader.snapValue (0.53, juce::Slider::absoluteDrag), 0.5);
    EXPECT_EQ (fader.snapValue (0.54, juce::Slider::absoluteDrag), 0.54);
    fader.snapToResetValue = false;

    // The thumb is drawn at its position, stretched into a square as high as the fader.
    juce::Image thumb (juce::Image::ARGB, 25, 29, true);
    thumb.clear (thumb.getBounds(), frameColour (5));
    fader.setThumbImage (thumb);
    fader.setValue (0.5);
    auto image = snapshot (fader);
    EXPECT_EQ (frameAt (image, 88, 14), -1);
    EXPECT_EQ (frameAt (image, 89, 0), 5);
    EXPECT_EQ (frameAt (image, 116, 27), 5);
    EXPECT_EQ (frameAt (image, 117, 14), -1);

    // With the mouse: a press in the middle of the track sets the middle
    // value, one in a margin the end, a drag follows the mouse.
    TestWindow window (fader);
    Mouse mouse (window);
    mouse.press ({ 108.5f, 14 });
    EXPECT_NEAR (fader.getValue(), 0.5, 0.01);
    mouse.drag ({ 2, 14 });
    EXPECT_EQ (fader.getValue(), 0.0);
    mouse.drag ({ 216, 14 });
    EXPECT_EQ (fader.getValue(), 1.0);
    mouse.release ({ 216, 14 });
    image = snapshot (fader);
    EXPECT_EQ (frameAt (image, 177, 14), 5);
}

TEST (DraggableComboBox, DragsWalkTheItemIdsAndAClickOpensTheListOnRelease)
{
    quarn::DraggableComboBox box;
    box.setSize (35, 13);

    for (int id = 1; id <= 27; ++id)
        box.addItem ("1/" + juce::String (id), id);

    box.addItem ({}, 40); // no text: not added
    box.addItem ("none", 0);
    EXPECT_EQ (box.getNumItems(), 27);

    box.setSelectedId (1, juce::dontSendNotification);
    EXPECT_EQ (box.getDragSlider().getValue(), 26.0);
    box.setSelectedId (27, juce::dontSendNotification);
    EXPECT_EQ (box.getDragSlider().getValue(), 0.0);

    int changes = 0;
    box.onChange = [&] { ++changes; };

    TestWindow window (box);
    Mouse mouse (window);
    const juce::Point<float> centre (17, 6);

    // 250 pixels upward from the last item reach the first.
    mouse.press (centre);
    mouse.drag (centre.translated (0, -125));
    mouse.drag (centre.translated (0, -250));
    mouse.release (centre.translated (0, -250));
    pumpMessages();
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_GT (changes, 0);
    EXPECT_FALSE (box.isPopupActive());

    // A few pixels change the selection only once the whole-number step changes
    // (one step is 250 / 26 pixels).
    box.setSelectedId (14, juce::dontSendNotification);
    mouse.pause();
    mouse.press (centre);
    mouse.drag (centre.translated (0, 3));
    EXPECT_EQ (box.getSelectedId(), 14);
    mouse.drag (centre.translated (0, 6));
    EXPECT_EQ (box.getSelectedId(), 15);
    mouse.release (centre.translated (0, 6));
    EXPECT_FALSE (box.isPopupActive());

    // Pressing opens nothing; releasing without vertical movement opens the list,
    // also after a purely sideways drag.
    for (const auto sideways : { 0.0f, 30.0f })
    {
        mouse.pause();
        mouse.press (centre);
        EXPECT_FALSE (box.isPopupActive());
        mouse.drag (centre.translated (sideways, 0));
        mouse.release (centre.translated (sideways, 0));
        EXPECT_TRUE (box.isPopupActive());
        EXPECT_EQ (box.getSelectedId(), 15);
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (50);
        box.hidePopup();
    }
}

TEST (DraggableComboBox, StepsOverIdsThatNoItemCarries)
{
    quarn::DraggableComboBox box;
    box.setSize (35, 13);
    box.addItem ("one", 1);
    box.addItem ("three", 3);
    box.setSelectedId (1, juce::dontSendNotification);

    TestWindow window (box);
    Mouse mouse (window);
    mouse.press ({ 17, 6 });
    mouse.drag ({ 17, 6 + 250 }); // the whole range: ID 2, which no item has
    mouse.release ({ 17, 6 + 250 });
    pumpMessages();
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (box.getText(), "one");
}

TEST (NumberBox, ShowsItsValueAndTakesTypedAndDraggedValues)
{
    quarn::NumberBox box;
    box.setRange (-50.0, 100.0);
    box.setSize (35, 13);
    box.suffix = "%";

    struct Case
    {
        double value;
        bool showPlus;
        const char* text;
    };

    for (const auto& c : { Case{ 25.0, false, "25%" }, Case{ -3.5, false, "-3.5%" }, Case{ 3.0, true, "+3%" },
                           Case{ 0.0, true, "0%" }, Case{ 100.0, false, "100%" } })
    {
        box.showPlus = c.showPlus;
        box.setValue (c.value, juce::dontSendNotification);
        box.valueChanged();
        EXPECT_EQ (box.label.getText(), c.text);
    }

    box.showPlus = false;
    box.decimals = 1;
    box.factor = 2.0f;
    box.setValue (10.0);
    EXPECT_EQ (box.label.getText(), "20.0%");
    box.decimals = 0;
    box.factor = 1.0f;

    TestWindow window (box);
    Mouse mouse (window);
    const juce::Point<float> centre (17, 6);

    // A vertical drag through the label reaches the slider.
    box.setValue (0.0);
    mouse.press (centre);
    mouse.drag (centre.translated (0, -125)); // half of the full drag: half the range
    mouse.release (centre.translated (0, -125));
    EXPECT_NEAR (box.getValue(), 75.0, 1.0);
    EXPECT_EQ (box.label.getText(), juce::String (box.getValue()) + "%");

    struct Typed
    {
        const char* keys;
        double expected;
    };

    // At most 5 characters of digits, "-" and "."; out of range is clamped,
    // an entry without a digit changes nothing.
    box.setValue (10.0);

    for (const auto& t : { Typed{ "42", 42.0 }, Typed{ "12x3456", 100.0 }, Typed{ "-", 100.0 }, Typed{ ".", 100.0 },
                           Typed{ "-70", -50.0 }, Typed{ "7.5", 7.5 } })
    {
        SCOPED_TRACE (t.keys);
        mouse.pause();
        mouse.doubleClick (centre);
        auto* editor = box.label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->selectAll();
        typeKeys (*editor, t.keys);
        EXPECT_LE (editor->getText().length(), 5);
        pressReturn (*editor);
        EXPECT_EQ (box.label.getCurrentTextEditor(), nullptr);
        EXPECT_DOUBLE_EQ (box.getValue(), t.expected);
        EXPECT_EQ (box.label.getText(), juce::String (t.expected) + "%");
    }
}

TEST (EditableTooltip, ShowsTitleOverValueAndHandsOnATypedValue)
{
    juce::Component parent;
    parent.setSize (100, 40);
    quarn::EditableTooltip tooltip;
    parent.addChildComponent (tooltip);
    tooltip.setBounds (4, 4, 56, 25);

    EXPECT_EQ (tooltip.getTitleLabel().getBounds(), juce::Rectangle<int> (0, 0, 56, 13));
    EXPECT_EQ (tooltip.getValueLabel().getBounds(), juce::Rectangle<int> (0, 12, 56, 13));

    juce::Slider target;
    const juce::NormalisableRange<float> range (0.0f, 10.0f);
    tooltip.show ("Feedback", "35%", &target, range);
    EXPECT_TRUE (tooltip.isVisible());
    EXPECT_EQ (tooltip.getTitleLabel().getText(), "FEEDBACK");
    EXPECT_EQ (tooltip.getValueLabel().getText(), "35%");

    TestWindow window (parent);
    std::vector<float> entered;
    tooltip.showValueEditor(); // nothing installed yet: a typed value is dropped
    ASSERT_NE (tooltip.getValueLabel().getCurrentTextEditor(), nullptr);
    tooltip.getValueLabel().hideEditor (false);

    tooltip.onValueEntered = [&] (float value, juce::Slider* slider, const juce::NormalisableRange<float>& r)
    {
        EXPECT_EQ (slider, &target);
        EXPECT_EQ (r.end, 10.0f);
        entered.push_back (value);
    };

    for (const auto* keys : { "12.5", "-", "123456789012345" })
    {
        SCOPED_TRACE (keys);
        tooltip.show ("Feedback", "35%", &target, range);
        tooltip.showValueEditor();
        auto* editor = tooltip.getValueLabel().getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getHighlightedText(), "35%"); // starts with the whole text selected
        typeKeys (*editor, keys);
        EXPECT_LE (editor->getText().length(), 10);
        pressReturn (*editor);
        EXPECT_FALSE (tooltip.isVisible()); // closing the editor hides the tooltip
    }

    ASSERT_EQ (entered.size(), 2u); // "-" holds no digit and hands on nothing
    EXPECT_EQ (entered[0], 12.5f);
    EXPECT_EQ (entered[1], 1234567890.0f);
}

TEST (TextButtons, DrawTheirCaptionsAndTheCrossItsLines)
{
    quarn::EmptyButton empty;
    empty.setSize (68, 22);
    const auto blank = snapshot (empty);

    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 68; ++x)
            ASSERT_EQ (blank.getPixelAt (x, y).getAlpha(), 0);

    quarn::TextButton button;
    button.setSize (60, 20);
    button.caption = "A caption far too long for its button";
    auto colourAt = [&] (int x, int y) { return snapshot (button).getPixelAt (x, y); };
    const auto normal = colourAt (3, 10);
    button.setState (juce::Button::buttonOver);
    const auto over = colourAt (3, 10);
    button.setState (juce::Button::buttonDown);
    const auto down = colourAt (3, 10);
    EXPECT_EQ (over, down);
    EXPECT_NE (normal, over);

    tolvane::CloseButton cross;
    EXPECT_EQ (cross.getName(), "close");
    cross.setSize (20, 20);
    const auto lines = snapshot (cross);
    EXPECT_GT (lines.getPixelAt (10, 10).getAlpha(), 240);
    EXPECT_GT (lines.getPixelAt (2, 2).getAlpha(), 240);
    EXPECT_GT (lines.getPixelAt (2, 17).getAlpha(), 240);
    EXPECT_EQ (lines.getPixelAt (10, 3).getAlpha(), 0);
    EXPECT_NEAR (lines.getPixelAt (10, 10).getRed(), 0x6B, 2);
    cross.setState (juce::Button::buttonOver);
    EXPECT_NEAR (snapshot (cross).getPixelAt (10, 10).getRed(), 0x7D, 2);
}
