/*
 * Tests the skin's film strips: each embedded image decodes to its stated size with whole frames,
 * the 200% images are true redraws, and FilmStripImage picks and draws one frame of a vertical
 * strip. Frames are stacked top to bottom, so a frame's height is the image height divided by the
 * frame count. The drawing tests render into a cleared image with drawInto and use frameAt to read
 * which numbered frame landed at a pixel, where -1 means nothing was drawn there.
 */
#include "editor/FilmStripImage.h"
#include "common/GuiTestSupport.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using quarn::FilmStripImage;
using zelt::test::frameAt;
using zelt::test::numberedStrip;

namespace
{

// One embedded resource, with the pixel size and frame count the editor expects of it.
struct EmbeddedImage
{
    const char* name;
    const char* data;
    int size;
    int width, height, frames;
};

// Turns the resource into a string for the trace name and pastes Size onto it for the byte count,
// so each row names its resource only once.
#define ZELT_IMAGE(resource, w, h, frames)                                                                             \
    {                                                                                                                  \
#resource, BinaryData::resource, BinaryData::resource##Size, w, h, frames                                      \
    }

// Every skin image the editor and the views bind, with its size and frames.
const EmbeddedImage embeddedImages[] = {
    ZELT_IMAGE (Switch_100_png, 30, 120, 4),     ZELT_IMAGE (Switch_200_png, 60, 240, 4),
    ZELT_IMAGE (SEQ_Open_100_png, 20, 400, 4),   ZELT_IMAGE (SEQ_Open_200_png, 40, 800, 4),
    ZELT_IMAGE (Preset_Prev_100_png, 10, 40, 4), ZELT_IMAGE (Preset_Prev_200_png, 20, 80, 4),
    ZELT_IMAGE (Preset_Next_100_png, 10, 40, 4), ZELT_IMAGE (Preset_Next_200_png, 20, 80, 4),
    ZELT_IMAGE (SEQ_Dice_100_png, 10, 40, 4),    ZELT_IMAGE (SEQ_Dice_200_png, 20, 80, 4),
    ZELT_IMAGE (SEQ_Lock_100_png, 10, 40, 4),    ZELT_IMAGE (SEQ_Lock_200_png, 20, 80, 4),
    ZELT_IMAGE (SEQ_Dots_100_png, 10, 40, 4),    ZELT_IMAGE (SEQ_Dots_200_png, 20, 80, 4),
    ZELT_IMAGE (SEQ_Erase_100_png, 10, 40, 4),   ZELT_IMAGE (SEQ_Erase_200_png, 20, 80, 4),
    ZELT_IMAGE (SEQ_Lines_100_png, 10, 40, 4),   ZELT_IMAGE (SEQ_Lines_200_png, 20, 80, 4),
    ZELT_IMAGE (SEQ_Stop_100_png, 10, 40, 4),    ZELT_IMAGE (SEQ_Stop_200_png, 20, 80, 4),
    ZELT_IMAGE (SEQ_Zoom_100_png, 10, 40, 4),    ZELT_IMAGE (SEQ_Zoom_200_png, 20, 80, 4),
    ZELT_IMAGE (SEQ_Delete_png, 26, 104, 4),     ZELT_IMAGE (Knob_S_100_png, 35, 4480, 128),
    ZELT_IMAGE (Knob_S_200_png, 70, 8960, 128),  ZELT_IMAGE (Knob_L_100_png, 45, 5760, 128),
    ZELT_IMAGE (Knob_L_200_png, 90, 11520, 128), ZELT_IMAGE (Knob_FX_100_png, 32, 4096, 128),
    ZELT_IMAGE (Knob_FX_200_png, 64, 8192, 128), ZELT_IMAGE (Fader_100_png, 25, 29, 1),
    ZELT_IMAGE (Fader_200_png, 50, 57, 1),       ZELT_IMAGE (Options_100_png, 54, 96, 4),
    ZELT_IMAGE (Options_200_png, 108, 192, 4),   ZELT_IMAGE (ZELT_BG1_100_png, 913, 346, 1),
    ZELT_IMAGE (ZELT_BG1_200_png, 1826, 692, 1), ZELT_IMAGE (ZELT_BG2_100_png, 347, 346, 1),
    ZELT_IMAGE (ZELT_BG2_200_png, 694, 692, 1),
};

#undef ZELT_IMAGE

// Draws one frame into area on a cleared width-by-height ARGB image, so any pixel left untouched
// keeps alpha 0.
juce::Image drawInto (const FilmStripImage& strip, size_t frame, juce::Rectangle<int> area, int width, int height)
{
    juce::Image target (juce::Image::ARGB, width, height, true);
    juce::Graphics g (target);
    strip.drawFrame (g, frame, area);
    return target;
}

// True when no pixel has any alpha, that is, when nothing was drawn.
bool isEmpty (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

} // namespace

TEST (SkinImages, EveryEmbeddedImageDecodesToItsSizeAndWholeFrames)
{
    for (const auto& entry : embeddedImages)
    {
        SCOPED_TRACE (entry.name);
        const auto image = juce::ImageCache::getFromMemory (entry.data, entry.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), entry.width);
        EXPECT_EQ (image.getHeight(), entry.height);
        // Knob strips hold 128 square frames: 4480 / 128 = 35 pixels for the small knob at 100%.
        EXPECT_EQ (image.getHeight() % entry.frames, 0);

        // Decoded once: every later request shares the same pixels.
        EXPECT_EQ (juce::ImageCache::getFromMemory (entry.data, entry.size).getPixelData(), image.getPixelData());
    }
}

TEST (SkinImages, TwoHundredPercentImagesAreRedrawnNotScaledUp)
{
    // A scaled-up picture has every pixel twice; a redraw has finer steps.
    // Compare each 2x2 block of the large knob's first frame: a true redraw
    // has many blocks whose four pixels differ.
    const auto large = juce::ImageCache::getFromMemory (BinaryData::Knob_L_200_png, BinaryData::Knob_L_200_pngSize);
    int differingBlocks = 0;

    // Covers the 90 x 90 first frame as 45 x 45 = 2025 blocks. More than 200 must have differing
    // diagonal pixels; a pixel-doubled image would have none.
    for (int y = 0; y < 90; y += 2)
        for (int x = 0; x < 90; x += 2)
            if (large.getPixelAt (x, y) != large.getPixelAt (x + 1, y + 1) ||
                large.getPixelAt (x + 1, y) != large.getPixelAt (x, y + 1))
                ++differingBlocks;

    EXPECT_GT (differingBlocks, 200);
}

TEST (FilmStripImage, FrameSizeFollowsTheStripAndItsFrameCount)
{
    FilmStripImage strip;
    // With no image there are no frames, so both sizes are 0.
    EXPECT_EQ (strip.getFrameWidth(), 0);
    EXPECT_EQ (strip.getFrameHeight(), 0);

    strip.setImage (numberedStrip (45, 45, 128), 128);
    EXPECT_EQ (strip.getFrameWidth(), 45);
    EXPECT_EQ (strip.getFrameHeight(), 45);

    // The extra row makes the strip 20 x 81, and 81 rows over 4 frames round down to 20 per frame.
    strip.setImage (numberedStrip (20, 20, 4, 1), 4); // 20 x 81
    EXPECT_EQ (strip.getFrameHeight(), 20);

    // The same pixels again with another count keep the pixels.
    const auto pixels = strip.getImage().getPixelData();
    // Recounting the same image slices it again without copying it: 81 / 3 = 27 rows per frame.
    strip.setImage (strip.getImage(), 3);
    EXPECT_EQ (strip.getImage().getPixelData(), pixels);
    EXPECT_EQ (strip.getFrameHeight(), 27);

    // A count of 0 gives frames of height 0, and drawing then leaves the target empty.
    strip.setImage (strip.getImage(), 0);
    EXPECT_EQ (strip.getFrameHeight(), 0);
    EXPECT_TRUE (isEmpty (drawInto (strip, 0, { 0, 0, 20, 20 }, 20, 20)));
}

TEST (FilmStripImage, DrawsExactlyTheFrameAskedForAndNothingPastTheEnd)
{
    FilmStripImage strip;
    strip.setImage (numberedStrip (45, 45, 128), 128);

    struct Case
    {
        size_t frame;
        int expected; // -1: nothing drawn
    };

    // Frames 0, 63 and 127 are the first, middle and last of 128; 128 and 100000 are past the end
    // and leave the image empty.
    for (const auto& c : { Case{ 0, 0 }, Case{ 63, 63 }, Case{ 127, 127 }, Case{ 128, -1 }, Case{ 100000, -1 } })
    {
        SCOPED_TRACE (c.frame);
        const auto image = drawInto (strip, c.frame, { 0, 0, 45, 45 }, 45, 45);

        // The corners and the centre must all come from the one frame, so no neighbouring frame
        // shows at the edges.
        for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (22, 22), juce::Point<int> (44, 44) })
            EXPECT_EQ (frameAt (image, p.x, p.y), c.expected);
    }

    // A strip whose height is no multiple of its frame count never shows its
    // last rows, even from its last frame.
    strip.setImage (numberedStrip (20, 20, 4, 1), 4);
    // Frame 3 takes rows 60 to 79. Row 80 belongs to no frame, so the area's bottom row still
    // shows frame 3.
    const auto last = drawInto (strip, 3, { 0, 0, 20, 20 }, 20, 20);
    EXPECT_EQ (frameAt (last, 10, 19), 3);
    EXPECT_EQ (frameAt (last, 10, 0), 3);
}

TEST (FilmStripImage, StretchesAFrameIntoAnyAreaAndKeepsItsInsets)
{
    // A frame whose left half is frame colour 1 and right half colour 2 shows
    // where the stretch puts its middle.
    juce::Image halves (juce::Image::ARGB, 45, 45, true);
    {
        // Frames 1 and 2 of a numbered strip supply the two colours; frame 0 is not used.
        const auto twoFrames = numberedStrip (45, 45, 3);
        juce::Graphics g (halves);
        // Columns 0 to 22 come from frame 1 (rows 45 to 89) and columns 23 to 44 come from frame
        // 2.
        g.drawImage (twoFrames, 0, 0, 23, 45, 0, 45, 23, 45);
        g.drawImage (twoFrames, 23, 0, 22, 45, 0, 90, 22, 45);
    }

    FilmStripImage strip;
    strip.setImage (halves, 1);

    // A 90 x 90 area at (10, 10) doubles the 45-pixel frame. The 23 left columns cover x 10 to 55,
    // so x 54 is colour 1 and x 57 is colour 2, and nothing lies outside 10 to 99.
    const auto doubled = drawInto (strip, 0, { 10, 10, 90, 90 }, 110, 110);
    EXPECT_EQ (frameAt (doubled, 9, 50), -1);
    EXPECT_EQ (frameAt (doubled, 10, 10), 1);
    EXPECT_EQ (frameAt (doubled, 54, 50), 1);
    EXPECT_EQ (frameAt (doubled, 57, 50), 2);
    EXPECT_EQ (frameAt (doubled, 99, 99), 2);
    EXPECT_EQ (frameAt (doubled, 100, 100), -1);

    // Unequal scaling to 30 x 40 turns 23 of 45 columns into about 15.3, so x 14 is colour 1 and x
    // 16 is colour 2. x 30 and y 40 lie outside the area.
    const auto squeezed = drawInto (strip, 0, { 0, 0, 30, 40 }, 40, 50);
    EXPECT_EQ (frameAt (squeezed, 0, 39), 1);
    EXPECT_EQ (frameAt (squeezed, 14, 20), 1);
    EXPECT_EQ (frameAt (squeezed, 16, 20), 2);
    EXPECT_EQ (frameAt (squeezed, 29, 0), 2);
    EXPECT_EQ (frameAt (squeezed, 30, 20), -1);
    EXPECT_EQ (frameAt (squeezed, 10, 40), -1);

    // Insets of 2 around a 14 x 14 area draw a 10 x 10 frame unscaled at (2, 2).
    juce::Image tenByTen (juce::Image::ARGB, 10, 10, true);
    tenByTen.setPixelAt (0, 0, zelt::test::frameColour (7));
    tenByTen.setPixelAt (9, 9, zelt::test::frameColour (9));
    strip.setImage (tenByTen, 1);
    // Frame pixel (0, 0) lands at (2, 2) and pixel (9, 9) at (11, 11), one to one.
    strip.setInsets ({ 2, 2, 2, 2 });
    const auto inset = drawInto (strip, 0, { 0, 0, 14, 14 }, 14, 14);
    EXPECT_EQ (frameAt (inset, 2, 2), 7);
    EXPECT_EQ (frameAt (inset, 11, 11), 9);
    EXPECT_EQ (inset.getPixelAt (1, 1).getAlpha(), 0);
    // Only the two corner pixels were set, so inner pixels such as (3, 3) stay clear, as do (1, 1)
    // and (12, 12) in the inset margin.
    EXPECT_EQ (inset.getPixelAt (3, 3).getAlpha(), 0);
    EXPECT_EQ (inset.getPixelAt (12, 12).getAlpha(), 0);

    // Insets that leave no room draw nothing.
    EXPECT_TRUE (isEmpty (drawInto (strip, 0, { 0, 0, 4, 14 }, 14, 14)));
}
