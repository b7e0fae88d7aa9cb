/*
 * Supplies the editor's look-and-feel. The constructor fills the colour table and makes the book
 * typeface the default sans-serif face, both here and on the framework's default look-and-feel,
 * and the overrides then draw scroll bars, flat buttons, popup-menu items and bare combo boxes
 * with it. Menu text uses menuFontHeight, shrunk in drawPopupMenuItem when a row is too short for
 * it. Label and combo text is re-cut in the book face at the height each one already asked for.
 */
#include "editor/LookAndFeel.h"

#include "core/Constants.h"

namespace quarn
{

namespace
{
// Keeps a computed height within 0.1 to 10000, so a row or box of zero or negative height still
// yields a usable font size.
float limitedFontHeight (float height) { return juce::jlimit (0.1f, 10000.0f, height); }
} // namespace

LookAndFeel::LookAndFeel()
{
    // Each pair maps a framework colour ID to an ARGB value; the fully transparent outline and
    // background leave text editors showing only their text.
    const std::pair<int, juce::uint32> colours[] = {
        { juce::ComboBox::textColourId, accent },
        { juce::ScrollBar::thumbColourId, 0xFFFF8D35 },
        { juce::ScrollBar::trackColourId, scrollTrack },
        { juce::ScrollBar::backgroundColourId, scrollTrack },
        { juce::TextEditor::textColourId, accent },
        { juce::TextEditor::highlightedTextColourId, accent },
        { juce::TextEditor::outlineColourId, 0x00000000 },
        { juce::TextEditor::backgroundColourId, 0x00000000 },
        { juce::Label::textColourId, accent },
        { juce::TextButton::textColourOffId, 0xFF000000 },
        { juce::TextButton::textColourOnId, 0xFF000000 },
        { juce::TextButton::buttonColourId, accent },
        { juce::PopupMenu::backgroundColourId, 0xFF1E1E1E },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xFF323232 },
    };
    for (const auto& [id, argb] : colours)
        setColour (id, juce::Colour (argb));

    setDefaultSansSerifTypeface (bookTypeface());
    // Fonts look their typeface up through the default look-and-feel only, so
    // the book cut must be its default sans-serif face too.
    auto& fallback = juce::LookAndFeel::getDefaultLookAndFeel();
    // When this object is itself the default look-and-feel, the call above has already covered it.
    if (&fallback != this)
        fallback.setDefaultSansSerifTypeface (bookTypeface());
}

void LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                 bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                 bool isMouseDown)
{
    // The track fills the whole given area with 4-pixel rounded corners, and the thumb is drawn
    // over it.
    g.setColour (juce::Colour (scrollTrack));
    g.fillRoundedRectangle (juce::Rectangle<int> (x, y, width, height).toFloat(), 4.0f);

    auto thumbColour = juce::Colour (accent);
    // Pressing brightens more than hovering: 0.4 against 0.2.
    if (isMouseDown)
        thumbColour = thumbColour.brighter (0.4f);
    else if (isMouseOver)
        thumbColour = thumbColour.brighter (0.2f);

    // The thumb is inset one pixel across the bar and spans thumbSize along it, so a 10-pixel-wide
    // vertical bar gets an 8-pixel-wide thumb starting at x = 1.
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (1, thumbStartPosition, width - 2, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, 1, thumbSize, height - 2);
    g.setColour (thumbColour);
    g.fillRoundedRectangle (thumb.toFloat(), 2.0f);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Down wins over highlighted. The given colour is brightened by 0.6, by 0.3 or not at all, and
    // fills the button's whole bounds with no rounding or outline.
    const auto amount = shouldDrawButtonAsDown ? 0.6f : (shouldDrawButtonAsHighlighted ? 0.3f : 0.0f);
    g.setColour (backgroundColour.brighter (amount));
    g.fillRect (button.getLocalBounds());
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour*)
{
    // A separator is a single 1-pixel line across the middle of the row, inset 5 pixels at each
    // side, drawn in the menu text colour at reduced alpha. For example, a 9-pixel row drops
    // round(4.5 - 0.5) = 4 rows from the top and draws on the fifth.
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        r.removeFromTop (juce::roundToInt ((float)r.getHeight() * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8)0x4C));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);

    auto textColour = juce::Colour (lightText);
    // Only an active item gets the highlight fill; an inactive one has no background and its text
    // is drawn at half alpha.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        textColour = findColour (juce::PopupMenu::highlightedTextColourId);
    }
    else if (!isActive)
    {
        textColour = textColour.withAlpha ((juce::uint8)0x80);
    }
    g.setColour (textColour);

    // Side padding is at most 5 pixels and less on narrow items: a 60-pixel item gets 60 / 20 = 3.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = bookFont().withHeight (menuFontHeight);
    // The font shrinks only when the inner row is shorter than 1.3 times menuFontHeight. An inner
    // height of 20 allows 20 / 1.3 ≈ 15.4, so the 17-pixel font drops to about 15.4.
    const auto maxFontHeight = (float)r.getHeight() / 1.3f;
    if (menuFontHeight > maxFontHeight)
        font.setHeight (limitedFontHeight (maxFontHeight));
    g.setFont (font);

    // This left column, as wide as the allowed font height, is taken whether or not the item has
    // an icon or tick, so all item texts line up.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        g.setColour (juce::Colour (accent));
        // The tick is a filled circle inset 5 pixels from the item's own top-left corner and sized
        // from the full item height. A 26-pixel item gets a 16-pixel dot.
        g.fillEllipse (juce::Rectangle<int> (5, 5, area.getHeight() - 10, area.getHeight() - 10)
                           .translated (area.getX(), area.getY())
                           .toFloat());
        g.setColour (textColour);
    }

    if (hasSubMenu)
    {
        // The arrow takes a square of 0.6 times the unshrunk font's ascent from the right edge. It
        // is drawn as a two-segment chevron pointing right, stroked 2 pixels wide in the text
        // colour.
        const auto arrowH = 0.6f * bookFont().withHeight (menuFontHeight).getAscent();
        const auto x = (float)r.removeFromRight ((int)arrowH).getX();
        const auto halfH = (float)r.getCentreY();

        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    // The shortcut text is drawn right-aligned into the same rectangle as the item text, in a font
    // three quarters the height and slightly narrowed.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font;
        small.setHeight (font.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font LookAndFeel::getPopupMenuFont() { return bookFont().withHeight (menuFontHeight); }

void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                             int& idealHeight)
{
    // Every item measures by the height the menu proposes on entry, whatever
    // standard height its options ask for, so all menus share one item height.
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, idealHeight, idealWidth, idealHeight);
}

// Draws nothing, so a combo box shows only the label that positionComboBoxText places.
void LookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) {}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // 80% of the box height, capped at 24: a 20-pixel box gets 16 and a 40-pixel box gets 24.
    return bookFont().withHeight (juce::jmin (0.8f * (float)box.getHeight(), 24.0f));
}

// The label covers the whole box, with no border and centred text, because no arrow or button area
// is drawn.
void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (0, 0, box.getWidth(), box.getHeight());
    auto font = getComboBoxFont (box);
    // Clamped so that a zero-height box, whose font would be 0.8 × 0 = 0, still gets a valid font
    // size.
    font.setHeight (limitedFontHeight (font.getHeight()));
    label.setFont (font);
    label.setBorderSize (juce::BorderSize<int> (0));
    label.setJustificationType (juce::Justification::centred);
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    // Only the typeface changes; the label keeps the height it already set.
    return bookFont().withHeight (label.getFont().getHeight());
}

} // namespace quarn
