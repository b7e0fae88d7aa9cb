#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

/** The editor's look-and-feel: the book typeface everywhere, dark menus with a
    round accent tick, bare combo boxes that show only their text, and rounded
    accent scroll-bar thumbs. Children without a look-and-feel of their own
    inherit it from the editor, and so do the menus opened with it. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr juce::uint32 accent = 0xFFF8CF54;
    static constexpr juce::uint32 lightText = 0xFFDFDFDF;
    static constexpr juce::uint32 panelBackground = 0xFF303030;
    static constexpr juce::uint32 outlineGrey = 0xFFCCCCCC;
    static constexpr juce::uint32 scrollTrack = 0xFF383C3D;
    static constexpr juce::uint32 laneBlue = 0xFF4EA2FF;       // lane titles' rates, active step bars
    static constexpr juce::uint32 sequencerPanel = 0xFF0A0A0A; // the artwork's colour under the lane list
    // Steps rows.
    static constexpr juce::uint32 stepsBackground = 0xFF000000;
    static constexpr juce::uint32 stepTrack = 0xFF242F36;
    static constexpr juce::uint32 stepBarInactive = 0xFF606060;
    static constexpr juce::uint32 stepHover = 0x20FFFFFF;
    static constexpr juce::uint32 stepLine = 0xFFFFFFFF;
    static constexpr juce::uint32 stepNumberPlaying = 0xFFFFFFFF;
    static constexpr juce::uint32 stepNumberInactive = 0xFF808080;
    static constexpr juce::uint32 stepValueLabel = 0xB34EA2FF;
    static constexpr juce::uint32 stepValueLabelText = 0xFFF5F5F5;
    static constexpr float menuFontHeight = 17.0f;

    LookAndFeel();

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

} // namespace quarn
