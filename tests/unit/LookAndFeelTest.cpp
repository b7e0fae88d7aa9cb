/*
 * Tests the editor's look-and-feel by painting components, or calling its draw methods, into
 * off-screen images and checking pixels at chosen points. blankImage gives a filled background, so
 * any pixel still equal to the fill was left unpainted. containsColour looks for an exact colour
 * anywhere in a rectangle. The tests cover shared colour defaults, the book typeface standing in
 * for the default face, a combo box drawn as centred text only, popup menu items and the
 * scrollbar.
 */
#include "editor/LookAndFeel.h"
#include "core/Constants.h"

#include <gtest/gtest.h>

namespace
{

juce::Image blankImage (int w, int h, juce::Colour fill = juce::Colours::black)
{
    // Cleared to transparent first, then filled, so every pixel starts exactly at the fill colour.
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics (image).fillAll (fill);
    return image;
}

bool containsColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Right and bottom edges are exclusive, and the search stops at the first exact match, alpha
    // included; an empty area gives false.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) == colour)
                return true;
    return false;
}

TEST (LookAndFeel, SetsTheSharedColoursAndTheBookTypeface)
{
    quarn::LookAndFeel lf;
    EXPECT_EQ (lf.findColour (juce::Label::textColourId), juce::Colour (0xFFF8CF54));
    EXPECT_EQ (lf.findColour (juce::ComboBox::textColourId), juce::Colour (0xFFF8CF54));
    EXPECT_EQ (lf.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0x00000000));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xFF1E1E1E));
    EXPECT_EQ (lf.findColour (juce::TextButton::buttonColourId), juce::Colour (0xFFF8CF54));

    // Any font that asks for the default face draws in the book cut, also
    // through the framework's default look-and-feel.
    const auto bookName = quarn::bookTypeface()->getName();
    juce::Font plain (12.0f);
    EXPECT_EQ (lf.getTypefaceForFont (plain)->getName(), bookName);
    EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().getTypefaceForFont (plain)->getName(), bookName);

    juce::Label label;
    label.setFont (juce::Font ("Some Other Face", 11.0f, juce::Font::plain));
    // The label font keeps the label's 11-pixel height but takes the book typeface in place of the
    // face it asked for.
    const auto font = lf.getLabelFont (label);
    EXPECT_FLOAT_EQ (font.getHeight(), 11.0f);
    EXPECT_EQ (font.getTypefaceName(), quarn::bookFont().getTypefaceName());
}

TEST (LookAndFeel, ComboBoxShowsOnlyItsCentredTextInTheAccent)
{
    quarn::LookAndFeel lf;
    juce::ComboBox box;
    box.setLookAndFeel (&lf);
    box.addItem ("1/16", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setBounds (0, 0, 60, 13);

    const auto grey = juce::Colour (0xFF404040);
    // Painting over grey makes any untouched pixel easy to tell apart.
    auto image = blankImage (60, 13, grey);
    {
        juce::Graphics g (image);
        box.paintEntireComponent (g, false);
    }
    // The corners stay as they were: no box, no arrow.
    for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (59, 0), juce::Point<int> (0, 12),
                    juce::Point<int> (59, 12), juce::Point<int> (55, 6) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), grey) << p.toString();
    // The accent text is looked for only in the middle columns, 15 to 44.
    EXPECT_TRUE (containsColour (image, { 15, 0, 30, 13 }, juce::Colour (0xFFF8CF54)));

    // The combo box's first child is its label.
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getBounds(), box.getLocalBounds());
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
    // The label font is 0.8 of the box's height, 13 × 0.8 = 10.4.
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 0.8f * 13.0f);
    // Detached before the look-and-feel goes out of scope, since the box keeps a pointer to it.
    box.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, MenuItems)
{
    quarn::LookAndFeel lf;
    const juce::Rectangle<int> area (0, 0, 120, 16);
    const auto paintItem = [&] (bool active, bool highlighted, bool ticked)
    {
        auto image = blankImage (120, 16);
        juce::Graphics g (image);
        // The arguments are: no separator, the given active, highlighted and ticked flags, no
        // submenu, the text "ITEM", no shortcut text, no icon and no text colour.
        lf.drawPopupMenuItem (g, area, false, active, highlighted, ticked, false, "ITEM", {}, nullptr, nullptr);
        return image;
    };

    // A ticked item: a round accent dot 5 pixels in from the top, left and bottom.
    const auto ticked = paintItem (true, false, true);
    EXPECT_EQ (ticked.getPixelAt (8, 8), juce::Colour (0xFFF8CF54));
    EXPECT_EQ (ticked.getPixelAt (3, 8), juce::Colours::black);
    EXPECT_EQ (ticked.getPixelAt (8, 2), juce::Colours::black);
    EXPECT_EQ (ticked.getPixelAt (8, 13), juce::Colours::black);

    // An inactive item, highlighted or not: light text at half alpha, no fill.
    for (bool highlighted : { false, true })
    {
        const auto image = paintItem (false, highlighted, false);
        // The far-right pixel staying black shows no highlight fill was drawn.
        EXPECT_EQ (image.getPixelAt (110, 1), juce::Colours::black);
        juce::uint8 brightest = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 120; ++x)
                brightest = juce::jmax (brightest, image.getPixelAt (x, y).getRed());
        EXPECT_GT (brightest, 0x50);
        EXPECT_LE (brightest, 0x71); // 0xDF at alpha 0x80 over black
    }

    // A highlighted active item is filled.
    EXPECT_EQ (paintItem (true, true, false).getPixelAt (110, 2), juce::Colour (0xFF323232));

    // Whatever standard height a menu asks for, items measure what the menu proposes.
    int w = 0, h = 16;
    // The item height stays at the 16 the menu proposes, whatever the standard height of 40; a
    // separator measures 1.
    lf.getIdealPopupMenuItemSize ("RESET", false, 40, w, h);
    EXPECT_EQ (h, 16);
    h = 16;
    lf.getIdealPopupMenuItemSize ({}, true, 40, w, h);
    EXPECT_EQ (h, 1);
}

TEST (LookAndFeel, ScrollbarThumbIsTheAccent)
{
    quarn::LookAndFeel lf;
    juce::ScrollBar bar (true);
    auto image = blankImage (10, 100);
    {
        juce::Graphics g (image);
        // For a vertical bar the thumb starts at 20 and is 30 long, so y 35 falls on it and y 80
        // falls on the track. Column 0 at y 35 showing the track colour means the thumb is
        // narrower than the bar.
        lf.drawScrollbar (g, bar, 0, 0, 10, 100, true, 20, 30, false, false);
    }
    EXPECT_EQ (image.getPixelAt (5, 35), juce::Colour (0xFFF8CF54));
    EXPECT_EQ (image.getPixelAt (5, 80), juce::Colour (0xFF383C3D));
    EXPECT_EQ (image.getPixelAt (0, 35), juce::Colour (0xFF383C3D));
}

} // namespace
