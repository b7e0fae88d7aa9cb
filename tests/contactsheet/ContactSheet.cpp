// Renders the skin for a person to judge, at 100 % and at 200 %:
//   images-<scale>.png    every embedded image, strips cut into their frames
//   controls-<scale>.png  every skinned control in each of its states
//   editor-<scale>.png    the controls at their places on the editor's background
// Usage: zelt_contact_sheet <output folder>
#include "common/GuiTestSupport.h"
#include "core/Constants.h"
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

#include <BinaryData.h>

#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace
{

// Every sheet's canvas is filled with sheetBackground before anything is drawn; labelColour is the
// colour of the text under each cell.
const juce::Colour sheetBackground (0xFF202020);
const juce::Colour labelColour (0xFFB0B0B0);

// An embedded PNG as a data pointer and a byte count, handed either to ImageCache::getFromMemory
// or straight to a control's setImageData.
struct Resource
{
    const char* data;
    int size;
};

// An image that cannot be decoded comes back as an invalid juce::Image.
juce::Image load (Resource r) { return juce::ImageCache::getFromMemory (r.data, r.size); }

// Expands to two Resource initialisers, the _100_png and the _200_png of one name, filling a
// Pair's at100 and at200 in that order.
#define ZELT_PAIR(name)                                                                                                \
    Resource{ BinaryData::name##_100_png, BinaryData::name##_100_pngSize }, Resource                                   \
    {                                                                                                                  \
        BinaryData::name##_200_png, BinaryData::name##_200_pngSize                                                     \
    }

struct Pair
{
    const char* name;
    Resource at100, at200;
    // How many frames are stacked top to bottom in the strip: 4 for buttons and toggles, 128 for
    // knobs, 1 for single images. frameOf divides the strip's height by it.
    int frames;

    // Only a scale of exactly 2 picks at200; 1, and any other value, gives at100.
    Resource at (int scale) const { return scale == 2 ? at200 : at100; }
};

// SEQ_Delete has one image, used for both scales, so on the 200 % sheets it keeps its 100 % pixel
// size.
const Pair images[] = {
    { "Switch", ZELT_PAIR (Switch), 4 },
    { "SEQ_Open", ZELT_PAIR (SEQ_Open), 4 },
    { "Preset_Prev", ZELT_PAIR (Preset_Prev), 4 },
    { "Preset_Next", ZELT_PAIR (Preset_Next), 4 },
    { "SEQ_Dice", ZELT_PAIR (SEQ_Dice), 4 },
    { "SEQ_Lock", ZELT_PAIR (SEQ_Lock), 4 },
    { "SEQ_Dots", ZELT_PAIR (SEQ_Dots), 4 },
    { "SEQ_Erase", ZELT_PAIR (SEQ_Erase), 4 },
    { "SEQ_Lines", ZELT_PAIR (SEQ_Lines), 4 },
    { "SEQ_Stop", ZELT_PAIR (SEQ_Stop), 4 },
    { "SEQ_Zoom", ZELT_PAIR (SEQ_Zoom), 4 },
    { "SEQ_Delete", Resource{ BinaryData::SEQ_Delete_png, BinaryData::SEQ_Delete_pngSize },
      Resource{ BinaryData::SEQ_Delete_png, BinaryData::SEQ_Delete_pngSize }, 4 },
    { "Knob_S", ZELT_PAIR (Knob_S), 128 },
    { "Knob_L", ZELT_PAIR (Knob_L), 128 },
    { "Knob_FX", ZELT_PAIR (Knob_FX), 128 },
    { "Fader", ZELT_PAIR (Fader), 1 },
    { "Options", ZELT_PAIR (Options), 4 },
    { "ZELT_BG2", ZELT_PAIR (ZELT_BG2), 1 },
    { "ZELT_BG1", ZELT_PAIR (ZELT_BG1), 1 },
};

#undef ZELT_PAIR

// Linear search by name through juce::String comparison. An unknown name trips a debug assertion
// and then yields the first entry (Switch), so callers still get something drawable.
const Pair& image (const char* name)
{
    for (const auto& p : images)
        if (juce::String (p.name) == name)
            return p;

    jassertfalse;
    return images[0];
}

/** A sheet that grows downwards: rows of labelled cells. */
class Sheet
{
public:
    // The canvas is a fixed 2400 × scale pixels tall and cleared to transparent; anything drawn
    // lower is lost, and finish() crops the canvas to the height actually used.
    Sheet (int width, int scale) : scale (scale), canvas (juce::Image::ARGB, width * scale, 2400 * scale, true)
    {
        juce::Graphics g (canvas);
        g.fillAll (sheetBackground);
    }

    // Starts a new row first, so a heading never shares a row with cells; the 22 × scale advance
    // leaves room for its 18 × scale text.
    void heading (const juce::String& text)
    {
        newRow();
        juce::Graphics g (canvas);
        g.setColour (juce::Colour (0xFFF8CF54));
        g.setFont (quarn::bookFont().withHeight (13.0f * (float)scale));
        g.drawText (text, 10 * scale, y, canvas.getWidth(), 18 * scale, juce::Justification::centredLeft);
        y += 22 * scale;
    }

    /** Places an image drawn at the sheet's pixel scale, with a label under it. */
    void cell (const juce::Image& picture, const juce::String& label, juce::Colour behind = juce::Colour (0xFF303030))
    {
        // A cell is at least 62 × scale wide, so that short pictures leave room for their labels.
        // For example, a 10 px toggle at scale 1 takes 62 plus the 14 px gap, moving x by 76.
        const auto w = juce::jmax (picture.getWidth(), 62 * scale);

        // Wraps when the cell and a 10 × scale margin would pass the right edge. A cell wider than
        // the whole canvas still lands on its own row.
        if (x + w + 10 * scale > canvas.getWidth())
            newRow();

        juce::Graphics g (canvas);
        g.setColour (behind);
        // The backdrop reaches 2 × scale beyond the picture on every side, so pictures with
        // transparent parts show their edges against it.
        g.fillRect (x - 2 * scale, y - 2 * scale, picture.getWidth() + 4 * scale, picture.getHeight() + 4 * scale);
        g.drawImageAt (picture, x, y);
        g.setColour (labelColour);
        g.setFont (quarn::bookFont().withHeight (9.0f * (float)scale));
        // The label sits 3 × scale below the picture, is 11 × scale tall and reaches 4 × scale
        // past the cell's width on each side.
        g.drawText (label, x - 4 * scale, y + picture.getHeight() + 3 * scale, w + 8 * scale, 11 * scale,
                    juce::Justification::centredLeft);

        x += w + 14 * scale;
        // The row's height is its tallest picture plus 18 × scale for the label; newRow adds it to
        // y.
        rowHeight = juce::jmax (rowHeight, picture.getHeight() + 18 * scale);
    }

    // newRow closes the last row so that its height counts. getClippedImage shares pixels with the
    // canvas, and createCopy gives the result pixels of its own.
    juce::Image finish()
    {
        newRow();
        return canvas.getClippedImage ({ 0, 0, canvas.getWidth(), y + 10 * scale }).createCopy();
    }

    // Public so that the sheet builders can pick the 100 % or 200 % resources and snapshot scale
    // to match.
    const int scale;

private:
    // y is still 0 only when the first row opens (rowHeight starts at 0), and then gets an 8 ×
    // scale top margin. Later rows always have y > 0, because headings add to it.
    void newRow()
    {
        y += rowHeight;
        x = 12 * scale;
        rowHeight = 0;

        if (y == 0)
            y = 8 * scale;
    }

    juce::Image canvas;
    // x starts at 12 unscaled, but each builder in this file opens with heading(), whose newRow
    // sets x to 12 × scale before any cell is drawn.
    int x = 12, y = 0, rowHeight = 0;
};

// The frame height uses integer division, so leftover rows at the strip's bottom are never shown.
// For example, a 4-frame strip 120 px tall gives 30 px frames, and frame 2 starts at y 60. The
// clipped image shares the strip's pixels.
juce::Image frameOf (const juce::Image& strip, int frames, int index)
{
    const auto h = strip.getHeight() / frames;
    return strip.getClippedImage ({ 0, index * h, strip.getWidth(), h });
}

juce::Image shot (juce::Component& c, int scale)
{
    // Snapshots the whole component, children included, at the given scale: at 2 the image has
    // twice the component's width and height in pixels.
    return c.createComponentSnapshot (c.getLocalBounds(), true, (float)scale);
}

/** A press of the left button, sent straight to a control. */
juce::MouseEvent leftPress (juce::Component& c)
{
    // Fills the MouseEvent fields in order: source, position at the centre, left button held,
    // pressure 1, zero orientation, rotation and tilt, the control as event component and
    // originator, now as the event time, the centre as the press position, now as the press time,
    // one click, and no drag.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    return { source,
             centre,
             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
             1.0f,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &c,
             &c,
             juce::Time::getCurrentTime(),
             centre,
             juce::Time::getCurrentTime(),
             1,
             false };
}

void imagesSheet (Sheet& sheet)
{
    const auto s = sheet.scale;
    // Names for the four frames in strip order. The fourth is labelled "on / unused" because,
    // going by the controls sheet below, toggles use it for the on state while buttons do not.
    const char* stateNames[] = { "normal", "hover", "pressed", "on / unused" };

    sheet.heading ("Button and toggle strips, frame by frame");

    for (const auto& p : images)
    {
        // Only the four-frame strips are laid out here; knobs and single images get sections of
        // their own below.
        if (p.frames != 4)
            continue;

        const auto strip = load (p.at (s));

        for (int f = 0; f < 4; ++f)
            sheet.cell (frameOf (strip, 4, f), juce::String (p.name) + " " + stateNames[f]);
    }

    for (const auto* name : { "Knob_S", "Knob_L", "Knob_FX" })
    {
        sheet.heading (juce::String (name) + ": frames 0, 16, 32 ... 112, 127");
        const auto strip = load (image (name).at (s));

        // A sample of the 128 frames. 63 and 64 sit either side of the strip's middle, and 127 is
        // the last frame.
        for (int f : { 0, 16, 32, 48, 63, 64, 80, 96, 112, 127 })
            sheet.cell (frameOf (strip, 128, f), juce::String (f));
    }

    sheet.heading ("Fader thumb");
    sheet.cell (load (image ("Fader").at (s)), "Fader");

    sheet.heading ("Backgrounds");
    sheet.cell (load (image ("ZELT_BG2").at (s)), "ZELT_BG2");
    sheet.cell (load (image ("ZELT_BG1").at (s)), "ZELT_BG1");
}

void controlsSheet (Sheet& sheet)
{
    const auto s = sheet.scale;

    sheet.heading ("FilmStripKnob at 0, 25, 50, 75 and 100 %");

    for (const auto* name : { "Knob_S", "Knob_L", "Knob_FX" })
    {
        for (const auto value : { 0.0, 0.25, 0.5, 0.75, 1.0 })
        {
            quarn::FilmStripKnob knob;
            // The knob's side is the 100 % image's width, so the control keeps one logical size at
            // both scales. The 200 % resource is then drawn into it, and shot() doubles the
            // pixels.
            const auto side = load (image (name).at (1)).getWidth();
            knob.setSize (side, side);
            knob.setRange (0.0, 1.0);
            knob.setValue (value);
            const auto r = image (name).at (s);
            knob.setImageData (r.data, r.size);
            // The knob's name is written only under its 0 % cell; the other cells show just the
            // percentage.
            sheet.cell (shot (knob, s), (value == 0.0 ? juce::String (name) + " " : juce::String()) +
                                            juce::String (juce::roundToInt (value * 100)) + "%");
        }
    }

    sheet.heading ("FilmStripToggle: off, off hovered, pressed, on, on hovered");

    struct ToggleUse
    {
        const char* image;
        // The side is in logical pixels, the size the control has in the editor.
        int side;
    };

    for (const auto& use : { ToggleUse{ "Switch", 30 }, ToggleUse{ "SEQ_Lock", 10 }, ToggleUse{ "SEQ_Stop", 10 },
                             ToggleUse{ "SEQ_Zoom", 10 } })
    {
        // States 0 to 4 are off, off hovered, pressed, on and on hovered; states 3 and 4 set the
        // toggle on before anything else.
        for (int state = 0; state < 5; ++state)
        {
            quarn::FilmStripToggle toggle;
            toggle.setSize (use.side, use.side);
            const auto r = image (use.image).at (s);
            toggle.setImageData (r.data, r.size);
            toggle.setToggleState (state >= 3, juce::dontSendNotification);

            if (state == 1 || state == 4)
                toggle.setState (juce::Button::buttonOver);

            if (state == 2)
            {
                toggle.setVisible (true); // a hidden button takes no press
                // The press goes straight to mouseDown, so no real pointer or window is needed for
                // the pressed frame.
                toggle.mouseDown (leftPress (toggle));
            }

            const char* names[] = { "off", "hover", "pressed", "on", "on hover" };
            sheet.cell (shot (toggle, s), state == 0 ? juce::String (use.image) + " off" : juce::String (names[state]));
        }
    }

    sheet.heading ("FilmStripButton: normal, hovered, pressed, disabled and hovered");

    struct ButtonUse
    {
        const char* image;
        int width, height;
        bool arrowInsets;
    };

    for (const auto& use : { ButtonUse{ "Preset_Prev", 14, 14, true }, ButtonUse{ "Preset_Next", 14, 14, true },
                             ButtonUse{ "SEQ_Dice", 10, 10, false }, ButtonUse{ "SEQ_Dots", 10, 10, false },
                             ButtonUse{ "SEQ_Erase", 10, 10, false }, ButtonUse{ "SEQ_Lines", 10, 10, false },
                             ButtonUse{ "SEQ_Delete", 26, 26, false }, ButtonUse{ "Options", 54, 24, false },
                             ButtonUse{ "SEQ_Open", 20, 100, false }, ButtonUse{ "Switch", 30, 30, false } })
    {
        // State 3 is both hovered and disabled, matching the heading's "disabled and hovered".
        for (int state = 0; state < 4; ++state)
        {
            quarn::FilmStripButton button;
            button.setSize (use.width, use.height);
            const auto r = image (use.image).at (s);
            button.setImageData (r.data, r.size);

            // Only the preset arrows get 2 px insets, as EditorMock gives them too.
            if (use.arrowInsets)
                button.setImageInsets ({ 2, 2, 2, 2 });

            if (state == 1 || state == 3)
                button.setState (juce::Button::buttonOver);

            if (state == 2)
                button.setState (juce::Button::buttonDown);

            if (state == 3)
                button.setEnabled (false);

            const char* names[] = { "normal", "hover", "pressed", "disabled" };
            sheet.cell (shot (button, s),
                        state == 0 ? juce::String (use.image) + " normal" : juce::String (names[state]));
        }
    }

    sheet.heading ("HorizontalFader at 0, 50 and 100 % (over the background's slot)");

    for (const auto value : { 0.0, 0.5, 1.0 })
    {
        juce::Component holder;
        // The holder's origin matches the background point (36, 263), because Behind draws the 913
        // × 346 background shifted by (-36, -263). The fader at (30, 3) therefore sits over
        // background point (66, 266), the same place as EditorMock's fader.
        holder.setSize (290, 34);
        quarn::HorizontalFader fader;
        fader.setRange (0.0, 1.0);
        fader.setValue (value);
        fader.setThumbImage (load (image ("Fader").at (s)));
        fader.setBounds (30, 3, 217, 28);
        holder.addAndMakeVisible (fader);

        struct Behind : juce::Component
        {
            juce::Image bg;
            void paint (juce::Graphics& g) override
            {
                g.drawImage (bg, juce::Rectangle<float> (-36.0f, -263.0f, 913.0f, 346.0f),
                             juce::RectanglePlacement::stretchToFit);
            }
        } behind;

        behind.bg = load (image ("ZELT_BG1").at (s));
        behind.setBounds (holder.getLocalBounds());
        holder.addAndMakeVisible (behind);
        // The fader was added first; toBack puts the background behind it so that it paints first.
        behind.toBack();
        sheet.cell (shot (holder, s), "fader " + juce::String (juce::roundToInt (value * 100)));
    }

    sheet.heading ("NumberBox, DraggableComboBox, EditableTooltip, EmptyButton, TextButton, CloseButton");

    {
        // One box serves both cells: after the first snapshot, its suffix, plus sign, range and
        // value are changed for the second.
        quarn::NumberBox box;
        box.setSize (35, 13);
        box.setRange (20.0, 300.0);
        box.setValue (120.0);
        sheet.cell (shot (box, s), "NumberBox 120", juce::Colour (0xFF1A1A1A));
        box.suffix = "%";
        box.showPlus = true;
        box.setRange (-50.0, 50.0);
        box.setValue (12.0);
        sheet.cell (shot (box, s), "NumberBox +12%", juce::Colour (0xFF1A1A1A));
    }

    {
        quarn::DraggableComboBox box;
        box.setSize (35, 13);
        box.addItem ("1/16", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        box.setColour (juce::ComboBox::textColourId, juce::Colour (0xFFF8CF54));
        sheet.cell (shot (box, s), "DraggableComboBox (framework look)", juce::Colour (0xFF1A1A1A));
    }

    {
        quarn::EditableTooltip tooltip;
        tooltip.setSize (56, 25);
        tooltip.show ("Feedback", "35%", nullptr, {});
        sheet.cell (shot (tooltip, s), "EditableTooltip");
    }

    {
        quarn::EmptyButton empty;
        empty.setSize (68, 22);
        sheet.cell (shot (empty, s), "EmptyButton (no caption)");
        empty.caption = "OPEN";
        sheet.cell (shot (empty, s), "EmptyButton \"OPEN\"");
    }

    // States 0 to 2 are a normal caption, the same caption hovered, and a caption too long for 80
    // px.
    for (int state = 0; state < 3; ++state)
    {
        quarn::TextButton button;
        button.setSize (80, 22);
        button.caption = state == 2 ? "A caption far too long" : "SAVE";
        button.setState (state == 1 ? juce::Button::buttonOver : juce::Button::buttonNormal);
        const char* names[] = { "TextButton", "TextButton hover", "TextButton ellipsis" };
        sheet.cell (shot (button, s), names[state]);
    }

    for (int state = 0; state < 2; ++state)
    {
        tolvane::CloseButton close;
        close.setSize (20, 20);
        close.setState (state == 1 ? juce::Button::buttonOver : juce::Button::buttonNormal);
        sheet.cell (shot (close, s), state == 1 ? "CloseButton hover" : "CloseButton");
    }
}

/** The skinned controls at their places of the editor's layout over its
    background, with stand-ins for what other parts draw (meters, texts, the
    sequencer's black panels). */
class EditorMock : public juce::Component
{
public:
    // The wide layout (913 × 346) is drawn over ZELT_BG1 with the sequencer's controls; the narrow
    // one (346 × 346) over ZELT_BG2.
    EditorMock (int scale, bool withSequencer) : sequencer (withSequencer)
    {
        background = load (image (withSequencer ? "ZELT_BG1" : "ZELT_BG2").at (scale));
        setSize (withSequencer ? 913 : 346, 346);

        // The helpers capture the constructor's scale and this by reference, so they are only used
        // inside the constructor.
        auto bindToggle = [&] (quarn::FilmStripToggle& t, const char* name, juce::Rectangle<int> r, bool on)
        {
            const auto res = image (name).at (scale);
            t.setImageData (res.data, res.size);
            t.setBounds (r);
            t.setToggleState (on, juce::dontSendNotification);
            addAndMakeVisible (t);
        };

        auto bindButton = [&] (quarn::FilmStripButton& b, const char* name, juce::Rectangle<int> r, bool arrow)
        {
            const auto res = image (name).at (scale);
            b.setImageData (res.data, res.size);
            b.setBounds (r);

            if (arrow)
                b.setImageInsets ({ 2, 2, 2, 2 });

            addAndMakeVisible (b);
        };

        auto bindKnob = [&] (quarn::FilmStripKnob& k, const char* name, juce::Rectangle<int> r, double v)
        {
            const auto res = image (name).at (scale);
            k.setImageData (res.data, res.size);
            k.setRange (0.0, 1.0);
            k.setValue (v);
            k.setBounds (r);
            addAndMakeVisible (k);
        };

        bindKnob (gainIn, "Knob_S", { 28, 16, 35, 35 }, 0.5);
        bindKnob (gainOut, "Knob_S", { 286, 16, 35, 35 }, 0.62);

        const juce::Point<int> macroPlaces[] = { { 57, 122 }, { 152, 122 }, { 248, 122 },
                                                 { 57, 196 }, { 152, 196 }, { 248, 196 } };
        const double macroValues[] = { 0.0, 0.3, 0.5, 0.72, 0.9, 1.0 };
        const char* macroNames[] = { "DRIVE", "SPACE", "MOTION", "MACRO 4", "TAIL", "WIDTH" };

        for (int i = 0; i < 6; ++i)
        {
            bindKnob (macros[i], "Knob_L", { macroPlaces[i].x, macroPlaces[i].y, 45, 45 }, macroValues[i]);
            // The 85 px label starts 20 px left of the 45 px knob, so both are centred on x + 22.5
            // (−20 + 85 / 2 = 22.5).
            label (macroLabels[i], macroNames[i], { macroPlaces[i].x - 20, macroPlaces[i].y + 49, 85, 12 }, 11.0f,
                   juce::Colour (0xB3CCCCCC), juce::Justification::centred);
        }

        fader.setThumbImage (load (image ("Fader").at (scale)));
        fader.setRange (0.0, 1.0);
        fader.setValue (0.7);
        fader.setBounds (66, 266, 217, 28);
        addAndMakeVisible (fader);

        bindToggle (power, "Switch", { 91, 71, 30, 30 }, true);
        bindButton (previousPreset, "Preset_Prev", { 118, 78, 14, 14 }, true);
        bindButton (nextPreset, "Preset_Next", { 228, 78, 14, 14 }, true);
        label (presetName, "Dusty Tape Echo", { 132, 78, 97, 13 }, 11.0f, juce::Colour (0xFFF8CF54),
               juce::Justification::centred);
        bindButton (options, "Options", { 220, 304, 54, 24 }, false);
        bindButton (sequencerTab, "SEQ_Open", { 310, 150, 20, 100 }, false);

        label (leftLevel, "-12dB", { 233, 18, 36, 14 }, 11.0f, juce::Colour (0xFFF8CF54),
               juce::Justification::centredLeft);
        label (rightLevel, "-9.4dB", { 233, 42, 36, 14 }, 11.0f, juce::Colour (0xFFF8CF54),
               juce::Justification::centredLeft);

        bindButton (reset, "Switch", { 330, 21, 30, 30 }, false);
        bindButton (previousSequence, "Preset_Prev", { 354, 29, 14, 14 }, true);
        bindButton (nextSequence, "Preset_Next", { 484, 29, 14, 14 }, true);
        label (sequenceName, "Default", { 377, 29, 97, 13 }, 10.0f, juce::Colour (0xFFF8CF54),
               juce::Justification::centred);
        bindButton (randomize, "SEQ_Dice", { 357, 68, 10, 10 }, false);
        bindToggle (lock, "SEQ_Lock", { 372, 68, 10, 10 }, false);
        bindToggle (run, "Switch", { 583, 16, 30, 30 }, true);
        bindToggle (sync, "Switch", { 617, 16, 30, 30 }, false);

        number (bpm, { 533, 24, 35, 13 }, 20.0, 300.0, 120.0, "");
        number (swing, { 793, 29, 35, 13 }, 0.0, 100.0, 50.0, "%");
        number (variation, { 840, 29, 35, 13 }, 0.0, 100.0, 0.0, "");
        label (scaleText, "100%", { 660, 24, 34, 13 }, 10.4f, juce::Colour (0xFFF8CF54), juce::Justification::centred);
        label (rateText, "1/16", { 743, 29, 35, 13 }, 10.4f, juce::Colour (0xFFF8CF54), juce::Justification::centred);
    }

    void paint (juce::Graphics& g) override
    {
        g.drawImage (background, juce::Rectangle<float> (0.0f, 0.0f, sequencer ? 913.0f : 347.0f, 346.0f),
                     juce::RectanglePlacement::stretchToFit);

        // Stand-ins for the meters (lit to -12 and -9.4 dB) and the sequencer's panels.
        for (auto [y, lit] : { std::pair<int, int>{ 18, 57 }, std::pair<int, int>{ 42, 65 } })
        {
            // Each meter strip is 121 px from x 112: a gradient from grey to yellow, light grey at
            // 90 %. The first `lit` pixels keep it, and the rest is painted dark. For example, lit
            // 57 shows the gradient from 112 to 169.
            juce::ColourGradient gradient (juce::Colour (0xFF323232), 112.0f, 0.0f, juce::Colour (0xFFF8CF54), 233.0f,
                                           0.0f, false);
            gradient.addColour (0.9, juce::Colour (0xFFC8C8C8));
            g.setGradientFill (gradient);
            g.fillRect (112, y, 121, 14);
            g.setColour (juce::Colour (0xFF3E3E3E));
            g.fillRect (112 + lit, y, 121 - lit, 14);
        }

        if (sequencer)
        {
            g.setColour (juce::Colours::black);
            g.fillRect (407, 67, 477, 12);
            g.fillRect (344, 89, 541, 239);

            // 32 step cells, 15 px apart and 13 px wide, inside the black strip at (407, 67);
            // every fourth one (i = 3, 7, …) is white.
            for (int i = 0; i < 32; ++i)
            {
                g.setColour (i % 4 == 3 ? juce::Colours::white : juce::Colour (0xFFF8CF54));
                g.fillRect (408 + i * 15, 68, 13, 10);
            }
        }
    }

private:
    void label (juce::Label& l, const juce::String& text, juce::Rectangle<int> r, float height, juce::Colour colour,
                juce::Justification j)
    {
        l.setText (text, juce::dontSendNotification);
        l.setFont (quarn::bookFont().withHeight (height));
        l.setColour (juce::Label::textColourId, colour);
        l.setJustificationType (j);
        // A zero border lets the text use the whole of the given bounds.
        l.setBorderSize ({});
        l.setBounds (r);
        addAndMakeVisible (l);
    }

    void number (quarn::NumberBox& box, juce::Rectangle<int> r, double low, double high, double value,
                 const juce::String& suffix)
    {
        box.setRange (low, high);
        box.suffix = suffix;
        box.setValue (value);
        box.valueChanged();
        box.setBounds (r);
        addAndMakeVisible (box);
    }

    // Every control is a member, so each one lives as long as the mock that shows it as a child.
    bool sequencer;
    juce::Image background;
    quarn::FilmStripKnob gainIn, gainOut, macros[6];
    juce::Label macroLabels[6], presetName, leftLevel, rightLevel, sequenceName, scaleText, rateText;
    quarn::HorizontalFader fader;
    quarn::FilmStripToggle power, lock, run, sync;
    quarn::FilmStripButton previousPreset, nextPreset, options, sequencerTab, reset, previousSequence, nextSequence,
        randomize;
    quarn::NumberBox bpm, swing, variation;
};

bool write (const juce::Image& image, const juce::File& file)
{
    // The file is deleted first because juce::FileOutputStream writes at the end of an existing
    // file; without this, a rerun would append to the old PNG.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 means wrong usage; 1 means a folder or file could not be made.
    if (argc != 2)
    {
        std::cerr << "usage: zelt_contact_sheet <output folder>\n";
        return 2;
    }

    zelt::test::ignoreXErrors();
    juce::ScopedJuceInitialiser_GUI gui;

    // A relative argument is taken from the working directory; getChildFile uses an absolute one
    // as it is.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    // createDirectory also succeeds when the folder already exists.
    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // One pass per scale, each writing its own set of files with a 100 or 200 suffix.
    for (const auto scale : { 1, 2 })
    {
        const auto suffix = juce::String (scale * 100) + ".png";

        Sheet imageSheet (960, scale);
        imagesSheet (imageSheet);

        Sheet controlSheet (960, scale);
        controlsSheet (controlSheet);

        // The mocks are built before the outputs list, so their snapshots are taken at the scale
        // of this pass.
        EditorMock wide (scale, true), narrow (scale, false);

        const std::pair<juce::String, juce::Image> outputs[] = {
            { "images-" + suffix, imageSheet.finish() },
            { "controls-" + suffix, controlSheet.finish() },
            { "editor-" + suffix, shot (wide, scale) },
            { "editor-narrow-" + suffix, shot (narrow, scale) },
        };

        for (const auto& [name, picture] : outputs)
        {
            const auto file = folder.getChildFile (name);

            // An invalid image counts as a failed write. The run stops at the first failure with
            // 1, and the files already written stay.
            if (!picture.isValid() || !write (picture, file))
            {
                std::cerr << "cannot write " << file.getFullPathName() << "\n";
                return 1;
            }

            std::cout << file.getFullPathName() << "\n";
        }

        // The 100 % controls three times enlarged, pixel for pixel, to judge
        // their edges and one-pixel lines.
        if (scale == 1)
        {
            // outputs[1] is the controls sheet, by its place in the list above.
            const auto controls = outputs[1].second;
            // Only the top left 520 × 330 is magnified, intersected with the sheet so that a
            // shorter sheet is never exceeded; the result is at most 1560 × 990.
            const auto area = controls.getBounds().getIntersection ({ 0, 0, 520, 330 });
            juce::Image magnified (juce::Image::ARGB, area.getWidth() * 3, area.getHeight() * 3, true);
            {
                juce::Graphics g (magnified);
                // Low resampling quality turns each source pixel into a sharp 3 × 3 block instead
                // of blurring it.
                g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
                g.drawImageTransformed (controls.getClippedImage (area), juce::AffineTransform::scale (3.0f));
            }
            const auto file = folder.getChildFile ("controls-100-magnified.png");

            // This failure ends the run with 1 and no message.
            if (!write (magnified, file))
                return 1;

            std::cout << file.getFullPathName() << "\n";
        }
    }

    return 0;
}
