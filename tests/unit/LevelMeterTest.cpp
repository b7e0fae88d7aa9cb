#include "EditorTestSupport.h"

#include "common/GuiTestSupport.h"
#include "common/MessageLoop.h"
#include "editor/LevelMeterBar.h"

#include <BinaryData.h>

#include <set>

namespace
{

using quarn::LevelMeterBar;

TEST (LevelMeter, TextsAndLitWidthsOfLevels)
{
    const auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float level;
        const char* text;
        int lit; // of a 121-pixel bar
    };
    const Case cases[] = {
        { 0.0f, "-inf", 0 },
        { 0.0009f, "-inf", 0 },
        { 0.001f, "-inf", 0 }, // exactly -60 dB
        { std::pow (10.0f, -59.9f / 20.0f), "-59dB", 0 },
        { 0.01f, "-40dB", 9 },
        { 0.1f, "-20dB", 46 },
        { std::pow (10.0f, -12.7f / 20.0f), "-12dB", 69 },
        { std::pow (10.0f, -3.52f / 20.0f), "-3.5dB", 105 },
        { 1.0f, "0.0dB", 121 },
        { 2.0f, "6.0dB", 121 },
        { std::pow (10.0f, 9.97f / 20.0f), "10.0dB", 121 },
        { 10.0f, "20dB", 121 },
        { -1.0f, "-inf", 0 },
        { inf, "-inf", 0 },
        { -inf, "-inf", 0 },
        { std::numeric_limits<float>::quiet_NaN(), "-inf", 0 },
    };
    for (const auto& c : cases)
    {
        const auto db = LevelMeterBar::levelToDb (c.level);
        EXPECT_EQ (LevelMeterBar::dbText (db), c.text) << c.level;
        EXPECT_EQ (LevelMeterBar::litWidth (db, 121), c.lit) << c.level;
    }

    // The scale's half-way point lights 24 pixels whatever the width.
    for (int width : { 60, 121, 300 })
        EXPECT_EQ (LevelMeterBar::litWidth (-30.0f, width), 24) << width;
    const std::pair<float, int> points[] = { { -10.0f, 79 }, { -6.0f, 94 }, { -3.0f, 107 } };
    for (auto [db, lit] : points)
        EXPECT_EQ (LevelMeterBar::litWidth (db, 121), lit) << db;
    EXPECT_EQ (LevelMeterBar::litWidth (-3.0f, 0), 0);
}

/** Counts the bar's paints. */
struct CountingBar : LevelMeterBar
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        LevelMeterBar::paint (g);
    }
    int paints = 0;
};

TEST (LevelMeter, GradientPerSizeAndRepaintOnlyOnChange)
{
    CountingBar bar;
    EXPECT_TRUE (bar.isOpaque());
    bar.setBounds (0, 0, 121, 14);
    const auto& image = bar.getCachedImage();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 121);
    EXPECT_EQ (image.getPixelAt (0, 7), juce::Colour (0xFF323232));
    EXPECT_GT (image.getPixelAt (120, 7).getRed(), 0xF0); // the accent colour at the right end

    bar.setBounds (0, 0, 200, 14);
    EXPECT_EQ (bar.getCachedImage().getWidth(), 200);

    // Half lit: gradient on the left, the dark rest on the right.
    bar.setLevel (100);
    const auto snapshot = bar.createComponentSnapshot (bar.getLocalBounds());
    EXPECT_EQ (snapshot.getPixelAt (150, 7), juce::Colour (0xFF3E3E3E));
    EXPECT_NE (snapshot.getPixelAt (99, 7), juce::Colour (0xFF3E3E3E));

    // On a window: a new width reaches the screen.
    zelt::test::TestWindow window (bar);
    zelt::test::pumpMessages (50);
    const auto before = bar.paints;
    bar.setLevel (101);
    EXPECT_TRUE (zelt::test::runMessageLoopUntil ([&] { return bar.paints > before; }));

    // A tick with the same lit width asks for no repaint (the areas asked for are recorded, so a late
    // paint of the window's own does not count); a new width repaints only the columns between the old
    // and the new width.
    auto* recorder = new zelt::test::RepaintRecorder (bar);
    bar.setCachedComponentImage (recorder);
    recorder->areas.clear();
    bar.setLevel (101);
    EXPECT_TRUE (recorder->areas.isEmpty());
    bar.setLevel (102);
    EXPECT_EQ (recorder->areas.getBounds(), juce::Rectangle<int> (101, 0, 1, 14));
    recorder->areas.clear();
    bar.setLevel (90);
    EXPECT_EQ (recorder->areas.getBounds(), juce::Rectangle<int> (90, 0, 12, 14));
}

TEST (LevelMeter, TheScaleUnderTheBarsMarksWhereTheyLightItsLevels)
{
    // In the backgrounds' artwork, the row between the two bars has a tick under the last column each
    // level of the scale lights, and nothing else.
    std::set<int> expected;
    for (const float db : { -40.0f, -30.0f, -20.0f, -10.0f, -6.0f, -3.0f, 0.0f })
        expected.insert (112 + LevelMeterBar::litWidth (db, 121) - 1);
    ASSERT_EQ (expected.size(), 7u);
    EXPECT_EQ (*expected.rbegin(), 232) << "0 dB lights the whole bar";

    const struct
    {
        const char* name;
        const void* data;
        int size, scale;
    } images[] = {
        { "wide 100", BinaryData::ZELT_BG1_100_png, BinaryData::ZELT_BG1_100_pngSize, 1 },
        { "wide 200", BinaryData::ZELT_BG1_200_png, BinaryData::ZELT_BG1_200_pngSize, 2 },
        { "narrow 100", BinaryData::ZELT_BG2_100_png, BinaryData::ZELT_BG2_100_pngSize, 1 },
        { "narrow 200", BinaryData::ZELT_BG2_200_png, BinaryData::ZELT_BG2_200_pngSize, 2 },
    };
    for (const auto& image : images)
    {
        const auto picture = juce::ImageFileFormat::loadFrom (image.data, (size_t)image.size);
        ASSERT_TRUE (picture.isValid()) << image.name;
        std::set<int> ticks;
        for (int x = 100; x < 245; ++x)
            if (picture.getPixelAt (x * image.scale, 34 * image.scale).getBrightness() > 0.3f)
                ticks.insert (x);
        EXPECT_EQ (ticks, expected) << image.name;
    }
}

using LevelMeters = zelt::test::EditorFixture;

TEST_F (LevelMeters, MoveWithTheAudio)
{
    editor->refresh();
    EXPECT_EQ (editor->leftLevelLabel.getText(), "-inf");
    EXPECT_EQ (editor->leftMeter.getLevel(), 0);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 200; ++i)
    {
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 2.0f, 512);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.1f, 512);
        processor->processBlock (buffer, midi);
    }
    editor->refresh();
    const auto leftDb = LevelMeterBar::levelToDb (processor->getMeterLevel (0));
    EXPECT_EQ (editor->leftLevelLabel.getText(), LevelMeterBar::dbText (leftDb));
    EXPECT_EQ (editor->leftMeter.getLevel(), 121) << "overs light the whole bar";
    EXPECT_GT (editor->rightMeter.getLevel(), 0);
    EXPECT_LT (editor->rightMeter.getLevel(), 121);
    EXPECT_EQ (editor->rightLevelDb, LevelMeterBar::levelToDb (processor->getMeterLevel (1)));
}

} // namespace
