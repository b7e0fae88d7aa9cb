#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

/** One horizontal level bar, lit from the left: the lit part shows a gradient
    from dark grey to the accent colour at the colour of its own position, the
    rest is dark. The gradient is rendered once per size. */
class LevelMeterBar : public juce::Component
{
public:
    static constexpr float topDb = 0.0f, floorDb = -60.0f, floorLevel = 0.001f;

    LevelMeterBar();

    /** The lit width in pixels; a bar repaints only the columns that change. */
    void setLevel (int pixels);
    int getLevel() const noexcept { return level; }

    /** A follower's linear level in dB: the floor below floorLevel, and for a
        level that is not finite. */
    static float levelToDb (float level) noexcept;
    /** "-inf" at the floor, one decimal between -10 and 10 dB, else whole dB
        truncated toward zero; then "dB". */
    static juce::String dbText (float db);
    /** The lit width of a bar of this width: the scale's half-way point
        (-30 dB) lights 24 pixels whatever the width; 0 dB and above light it all. */
    static int litWidth (float db, int width) noexcept;

    const juce::Image& getCachedImage() const noexcept { return cachedImage; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    int level = 0;
    juce::ColourGradient gradient;
    const juce::Colour colourLow{ 0xFF323232 }, colourHigh{ 0xFFC8C8C8 };
    juce::Image cachedImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterBar)
};

} // namespace quarn
