// The skin of the editor, drawn from paths. Every painter works in the
// coordinates of the 100 % layout; the 200 % pictures are the same paths
// drawn through a scale of two, so they carry twice the detail. One light
// falls from the top left on everything.
#include "Artwork.h"

#include "editor/LevelMeterBar.h"

#include <cmath>

namespace artwork
{

namespace
{

// Both typefaces stay empty until setFonts stores them. setFonts must therefore run before any
// painter that sets a font, which means caption, logo and the macro numbers in leftColumn.
juce::Typeface::Ptr bookFace, boldFace;

// Each call builds a new Font from the shared typeface, so a typeface set later by setFonts
// reaches every text drawn after it.
juce::Font bookFont (float height) { return juce::Font (bookFace).withHeight (height); }
juce::Font boldFont (float height) { return juce::Font (boldFace).withHeight (height); }

const juce::Colour panel (0xFF303030);
const juce::Colour lightText (0xFFDFDFDF);
const juce::Colour accent (0xFFF8CF54);
const juce::Colour captionGrey (0xFF9A9A9A);
const juce::Colour iconGrey (0xFF9C9C9C);
const juce::Colour wellFill (0xFF1A1A1A);

// Indexed 0 to 5 by the macro loop in leftColumn, one colour per entry of its knobs array. The two
// must keep the same count.
const juce::uint32 macroColours[6] = { 0xFFDFCA74, 0xFFE8AA79, 0xFFDF7474, 0xFF6ACCB2, 0xFF74C0DF, 0xFF9C74DF };

constexpr float pi = juce::MathConstants<float>::pi;
// JUCE measures these angles clockwise from twelve o'clock, so the travel spans 270 degrees.
// Position 0.5 lands on angle 0, with the pointer straight up.
constexpr float knobStartAngle = -0.75f * pi; // seven o'clock and a half
constexpr float knobEndAngle = 0.75f * pi;

// --- Shared drawing -------------------------------------------------------

void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
              juce::Justification justification = juce::Justification::centred, float height = 7.5f,
              juce::Colour colour = captionGrey)
{
    g.setColour (colour);
    g.setFont (boldFont (height).withExtraKerningFactor (0.12f));
    // The last argument turns off ellipses, so text wider than its area is not shortened with
    // "...".
    g.drawText (text, area, justification, false);
}

/** A recess cut into the panel: darker inside, its upper edge in shadow and
    its lower edge catching the light. Crisp at integer bounds. */
void well (juce::Graphics& g, juce::Rectangle<float> r, float radius, juce::Colour fill = wellFill)
{
    g.setColour (fill);
    g.fillRoundedRectangle (r, radius);

    // The rim runs dark at the top to light at the bottom, with a dark stop at the middle. This
    // keeps the shadowed upper edge wider than the lit lower one.
    juce::ColourGradient rim (juce::Colour (0xFF0C0C0C), 0.0f, r.getY(), juce::Colour (0xFF4A4A4A), 0.0f, r.getBottom(),
                              false);
    rim.addColour (0.5, juce::Colour (0xFF161616));
    g.setGradientFill (rim);
    // Reducing by half a pixel puts the 1-pixel stroke on pixel centres, which is why integer
    // bounds draw crisp.
    g.drawRoundedRectangle (r.reduced (0.5f), radius, 1.0f);
}

/** A raised plate: lighter at the top, a bright upper rim and a dark outline. */
void plate (juce::Graphics& g, juce::Rectangle<float> r, float radius, juce::Colour top, juce::Colour bottom)
{
    // The shadow is shifted one pixel down and grown by half a pixel, then drawn first. The plate
    // covers it everywhere except a thin fringe below.
    g.setColour (juce::Colour (0x50000000));
    g.fillRoundedRectangle (r.translated (0.0f, 1.0f).expanded (0.5f), radius + 0.5f);

    g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, radius);

    g.setColour (juce::Colour (0xFF151515));
    g.drawRoundedRectangle (r.reduced (0.5f), radius, 1.0f);

    // The highlight fades to nothing at the vertical centre, so only the upper half of the inner
    // outline shows bright. The radius is clamped at 0 so a small plate radius never goes
    // negative.
    juce::ColourGradient rim (juce::Colour (0x30FFFFFF), 0.0f, r.getY(), juce::Colour (0x00FFFFFF), 0.0f,
                              r.getCentreY(), false);
    g.setGradientFill (rim);
    g.drawRoundedRectangle (r.reduced (1.5f), juce::jmax (0.0f, radius - 1.0f), 1.0f);
}

/** A soft round shadow, built from rings of falling opacity. */
void softShadow (juce::Graphics& g, juce::Point<float> centre, float radius, float spread, float opacity)
{
    // Six rings, each at opacity / 6, drawn from the largest inwards. They overlap, so darkness
    // builds toward the centre. With opacity 0.6, the outer band gets one layer of 0.1, while the
    // middle gets six, about 1 - 0.9^6 = 0.47.
    const int steps = 6;

    for (int i = steps; i >= 1; --i)
    {
        // Ring i has radius + spread * i / 6, so even the smallest ring (i = 1) reaches spread / 6
        // past radius.
        const auto r = radius + spread * (float)i / (float)steps;
        g.setColour (juce::Colours::black.withAlpha (opacity / (float)steps));
        g.fillEllipse (juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (centre));
    }
}

juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return centre.getPointOnCircumference (radius, angle);
}

/** The scale of ticks around a knob, drawn on the panel. */
void knobTicks (juce::Graphics& g, juce::Point<float> centre, float inner, float outer, int count, juce::Colour colour)
{
    // Ticks are spread evenly over the travel, which needs count of at least 2. With count 11,
    // ticks 0, 5 and 10 are the major ones: both ends and the straight-up middle. They are wider
    // and half a pixel longer.
    for (int i = 0; i < count; ++i)
    {
        const auto angle = knobStartAngle + (knobEndAngle - knobStartAngle) * (float)i / (float)(count - 1);
        const bool major = i == 0 || i == count - 1 || i == count / 2;
        g.setColour (major ? colour : colour.withMultipliedAlpha (0.55f));
        g.drawLine ({ onCircle (centre, inner, angle), onCircle (centre, major ? outer + 0.5f : outer, angle) },
                    major ? 1.2f : 1.0f);
    }
}

// --- Knobs ----------------------------------------------------------------

/** A knob of side `size` at position 0..1: the groove of its travel with the
    lit value arc, and a turned cap with its pointer. */
void knob (juce::Graphics& g, float size, float position)
{
    // For size 45: outer = 22, arcWidth = clamp(2, 3.2, 3.06) = 3.06, and arcRadius = 22 - 1.53 -
    // 0.25 = 20.22. For size 32, arcWidth comes to 2.176.
    const juce::Point<float> c (size * 0.5f, size * 0.5f);
    const auto outer = size * 0.5f - 0.5f;
    const auto arcWidth = juce::jlimit (2.0f, 3.2f, size * 0.068f);
    const auto arcRadius = outer - arcWidth * 0.5f - 0.25f;
    // Position maps linearly onto the travel. Position 0 gives -0.75 pi, 1 gives +0.75 pi.
    const auto angle = knobStartAngle + (knobEndAngle - knobStartAngle) * position;

    // The groove of the whole travel.
    {
        // The groove is stroked twice: a dark stroke 1 wider than the arc, then a lighter one 0.6
        // narrower. This leaves a dark border about 0.8 pixels wide on each side.
        juce::Path groove;
        groove.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, knobStartAngle, knobEndAngle, true);
        g.setColour (juce::Colour (0xFF141414));
        g.strokePath (groove, juce::PathStrokeType (arcWidth + 1.0f, juce::PathStrokeType::curved,
                                                    juce::PathStrokeType::rounded));
        g.setColour (juce::Colour (0xFF262626));
        g.strokePath (groove, juce::PathStrokeType (arcWidth - 0.6f, juce::PathStrokeType::curved,
                                                    juce::PathStrokeType::rounded));
    }

    // The lit part, with a faint glow around it.
    if (position > 0.0f)
    {
        // Skipped at position 0, so frame 0 of a knob strip shows the bare groove with no lit arc
        // or glow.
        juce::Path arc;
        arc.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, knobStartAngle, angle, true);
        // The faint wide stroke underneath gives the glow. The gradient stroke on top runs darker
        // at the lower left to brighter at the upper right of the knob's square.
        g.setColour (accent.withAlpha (0.18f));
        g.strokePath (
            arc, juce::PathStrokeType (arcWidth + 1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setGradientFill (juce::ColourGradient (accent.darker (0.25f), c.x - outer, c.y + outer,
                                                 accent.brighter (0.15f), c.x + outer, c.y - outer, false));
        g.strokePath (
            arc, juce::PathStrokeType (arcWidth - 0.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The body: a shadow below, a bevelled skirt, a cap turned the other way.
    const auto bodyRadius = arcRadius - arcWidth * 0.5f - juce::jmax (1.8f, size * 0.05f);
    // For size 45: bodyRadius = 20.22 - 1.53 - max(1.8, 2.25) = 16.44, so a gap of a little over 2
    // pixels separates body and arc. The shadow sits 3 % of size lower.
    softShadow (g, c.translated (0.0f, size * 0.03f), bodyRadius - 0.5f, size * 0.06f, 0.55f);

    const auto body = juce::Rectangle<float> (bodyRadius * 2.0f, bodyRadius * 2.0f).withCentre (c);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF6A6A6A), body.getX(), body.getY(),
                                             juce::Colour (0xFF1C1C1C), body.getRight(), body.getBottom(), false));
    g.fillEllipse (body);

    // For size 45: capRadius = 16.44 - max(1.5, 2.025) = 14.415. The ring between cap and body is
    // the bevelled skirt.
    const auto capRadius = bodyRadius - juce::jmax (1.5f, size * 0.045f);
    const auto cap = juce::Rectangle<float> (capRadius * 2.0f, capRadius * 2.0f).withCentre (c);
    {
        juce::ColourGradient capFill (juce::Colour (0xFF4A4A4A), cap.getX(), cap.getY(), juce::Colour (0xFF2A2A2A),
                                      cap.getRight(), cap.getBottom(), false);
        capFill.addColour (0.45, juce::Colour (0xFF3B3B3B));
        g.setGradientFill (capFill);
        g.fillEllipse (cap);
    }

    // A sheen on the cap's upper left, and its dark edge.
    {
        // The final true makes the gradient radial. It is centred up and left of the cap's middle,
        // and the second point sets the radius where it becomes transparent.
        juce::ColourGradient sheen (juce::Colour (0x24FFFFFF), c.x - capRadius * 0.5f, c.y - capRadius * 0.6f,
                                    juce::Colour (0x00FFFFFF), c.x + capRadius * 0.2f, c.y + capRadius * 0.3f, true);
        g.setGradientFill (sheen);
        g.fillEllipse (cap);
        g.setColour (juce::Colour (0x90000000));
        g.drawEllipse (cap, 0.6f);
        g.setColour (juce::Colour (0xA0000000));
        g.drawEllipse (body.reduced (0.25f), 0.5f);
    }

    // The pointer: a light line from near the centre to the cap's edge.
    {
        // For size 45 the width is clamp(1.5, 2.6, 2.475) = 2.475. The outer end stops 0.35 width
        // short of the cap's edge, so the rounded tip stays on the cap.
        const auto width = juce::jlimit (1.5f, 2.6f, size * 0.055f);
        const auto from = onCircle (c, capRadius * 0.28f, angle);
        const auto to = onCircle (c, capRadius - width * 0.35f, angle);
        juce::Path pointer;
        pointer.addLineSegment ({ from, to }, width);
        // The pointer rectangle is filled dark, 0.6 pixels lower, as its shadow. This fill has
        // square ends.
        g.setColour (juce::Colour (0x80000000));
        g.fillPath (pointer, juce::AffineTransform::translation (0.0f, 0.6f));
        g.setColour (juce::Colour (0xFFF2F2F2));
        g.strokePath (pointer, juce::PathStrokeType (0.0f));
        // A zero-width segment stroked at the full width with rounded ends draws the light pointer
        // with round caps over the shadow.
        juce::Path rounded;
        rounded.addLineSegment ({ from, to }, 0.0f);
        g.strokePath (rounded,
                      juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

// --- Buttons and switches -------------------------------------------------

enum Frame
{
    // These are the frame indexes render passes to the painters of every four-frame strip: 0 at
    // rest, 1 under the mouse, 2 pressed, 3 on.
    normal = 0,
    hovered = 1,
    pressed = 2,
    on = 3
};

/** A round push switch with a lamp in its cap: off, off under the mouse,
    pressed, on. */
void roundSwitch (juce::Graphics& g, int frame)
{
    // The centre of the 30 by 30 frame that the Switch strip gives each state.
    const juce::Point<float> c (15.0f, 15.0f);

    // The bezel cut into the panel.
    {
        const auto bezel = juce::Rectangle<float> (22.0f, 22.0f).withCentre (c);
        juce::ColourGradient rim (juce::Colour (0xFF0E0E0E), 0.0f, bezel.getY(), juce::Colour (0xFF505050), 0.0f,
                                  bezel.getBottom(), false);
        g.setGradientFill (rim);
        g.fillEllipse (bezel);
        g.setColour (juce::Colour (0xFF121212));
        g.fillEllipse (bezel.reduced (1.0f));
    }

    // A thin ring inside the bezel marks the state: faint accent when on, faint white under the
    // mouse. None is drawn at rest or while pressed.
    if (frame == on || frame == hovered)
    {
        g.setColour (frame == on ? accent.withAlpha (0.3f) : juce::Colour (0x24FFFFFF));
        g.drawEllipse (juce::Rectangle<float> (19.0f, 19.0f).withCentre (c), 1.2f);
    }

    // Pressed draws the cap 1 pixel smaller and half a pixel lower, with no shadow, so it reads as
    // pushed into the bezel.
    const auto down = frame == pressed;
    const auto capCentre = c.translated (0.0f, down ? 0.5f : 0.0f);
    const auto cap = juce::Rectangle<float> (down ? 16.0f : 17.0f, down ? 16.0f : 17.0f).withCentre (capCentre);

    if (!down)
        softShadow (g, c.translated (0.0f, 0.8f), 8.0f, 1.4f, 0.6f);

    {
        const auto bright = frame == hovered ? 0.25f : 0.0f;
        auto top = juce::Colour (down ? 0xFF3A3A3A : 0xFF5E5E5E).brighter (bright);
        auto bottom = juce::Colour (down ? 0xFF2C2C2C : 0xFF2A2A2A).brighter (bright);
        g.setGradientFill (
            juce::ColourGradient (top, cap.getX(), cap.getY(), bottom, cap.getRight(), cap.getBottom(), false));
        g.fillEllipse (cap);
        g.setColour (juce::Colour (0xB0000000));
        g.drawEllipse (cap.reduced (0.3f), 0.6f);

        // The face gradient runs the other way from the cap's, bottom colour at the top. The face
        // reads as a shallow dish inside the rim.
        const auto face = cap.reduced (1.6f);
        g.setGradientFill (juce::ColourGradient (bottom.brighter (0.1f), face.getX(), face.getY(), top.darker (0.05f),
                                                 face.getRight(), face.getBottom(), false));
        g.fillEllipse (face);
    }

    // The lamp.
    const auto lamp = juce::Rectangle<float> (5.0f, 5.0f).withCentre (capCentre);

    // The lamp is lit when on and, at 0.7 strength, while pressed. The radial glow fades out 6.5
    // pixels from the lamp's centre.
    if (frame == on || frame == pressed)
    {
        const auto strength = frame == on ? 1.0f : 0.7f;
        juce::ColourGradient glow (accent.withAlpha (0.45f * strength), capCentre.x, capCentre.y,
                                   accent.withAlpha (0.0f), capCentre.x + 6.5f, capCentre.y, true);
        g.setGradientFill (glow);
        g.fillEllipse (juce::Rectangle<float> (13.0f, 13.0f).withCentre (capCentre));
        g.setGradientFill (juce::ColourGradient (
            accent.brighter (0.6f).withMultipliedAlpha (strength), lamp.getX() + 1.2f, lamp.getY() + 1.0f,
            accent.darker (0.3f).withMultipliedAlpha (strength), lamp.getRight(), lamp.getBottom(), true));
        g.fillEllipse (lamp);
    }
    else
    {
        g.setColour (juce::Colour (0xFF1A1A1A));
        g.fillEllipse (lamp);
        g.setColour (juce::Colour (frame == hovered ? 0xFF5A5440 : 0xFF44413A));
        g.fillEllipse (lamp.reduced (1.0f));
    }

    g.setColour (juce::Colour (0x60000000));
    g.drawEllipse (lamp, 0.5f);
}

// toggle decides how the pressed and on frames read. A toggle shows the accent when on and a
// darker accent while pressed. A momentary icon shows the accent while pressed and falls back to
// grey when on.
juce::Colour iconColour (int frame, bool toggle)
{
    switch (frame)
    {
        case hovered:
            return lightText;
        case pressed:
            return toggle ? accent.darker (0.35f) : accent;
        case on:
            return toggle ? accent : iconGrey;
        default:
            return iconGrey;
    }
}

// The icons are drawn in the 10 by 10 frames of their strips.
void previousArrow (juce::Graphics& g, int frame)
{
    juce::Path p;
    p.addTriangle (2.5f, 5.0f, 7.0f, 2.0f, 7.0f, 8.0f);
    g.setColour (iconColour (frame, false));
    g.fillPath (p);
}

void nextArrow (juce::Graphics& g, int frame)
{
    juce::Path p;
    p.addTriangle (7.5f, 5.0f, 3.0f, 2.0f, 3.0f, 8.0f);
    g.setColour (iconColour (frame, false));
    g.fillPath (p);
}

void dice (juce::Graphics& g, int frame)
{
    const auto colour = iconColour (frame, false);
    const juce::Rectangle<float> face (0.5f, 0.5f, 9.0f, 9.0f);
    g.setColour (colour);
    g.fillRoundedRectangle (face, 2.0f);
    g.setColour (juce::Colour (0xFF1A1A1A));

    for (auto p : { juce::Point<float> (3.0f, 3.0f), juce::Point<float> (7.0f, 3.0f), juce::Point<float> (5.0f, 5.0f),
                    juce::Point<float> (3.0f, 7.0f), juce::Point<float> (7.0f, 7.0f) })
        g.fillEllipse (juce::Rectangle<float> (1.7f, 1.7f).withCentre (p));
}

void padlock (juce::Graphics& g, int frame)
{
    const auto colour = iconColour (frame, true);
    // The lock draws closed when on or pressed. Open, the shackle rises 1.3: its left foot ends at
    // 3.7, above the body's top at 4.5, while the right leg still reaches 5.
    const bool closed = frame == on || frame == pressed;

    juce::Path shackle;
    const auto lift = closed ? 0.0f : 1.3f;
    shackle.startNewSubPath (3.0f, 5.0f - (closed ? 0.0f : lift));
    shackle.lineTo (3.0f, 3.2f - lift);
    shackle.cubicTo (3.0f, 0.6f - lift, 7.0f, 0.6f - lift, 7.0f, 3.2f - lift);
    shackle.lineTo (7.0f, 5.0f);
    g.setColour (colour);
    g.strokePath (shackle, juce::PathStrokeType (1.2f));
    g.fillRoundedRectangle ({ 1.5f, 4.5f, 7.0f, 5.0f }, 1.0f);
    g.setColour (juce::Colour (0xFF1A1A1A));
    // The dark keyhole slot, 1 by 2.4, centred on the body.
    g.fillRect (juce::Rectangle<float> (1.0f, 2.4f).withCentre ({ 5.0f, 7.0f }));
}

void dots (juce::Graphics& g, int frame)
{
    g.setColour (iconColour (frame, false));

    for (auto x : { 1.8f, 5.0f, 8.2f })
        g.fillEllipse (juce::Rectangle<float> (2.0f, 2.0f).withCentre ({ x, 5.0f }));
}

void erase (juce::Graphics& g, int frame)
{
    g.setColour (iconColour (frame, false));
    g.drawLine (2.0f, 2.0f, 8.0f, 8.0f, 1.5f);
    g.drawLine (2.0f, 8.0f, 8.0f, 2.0f, 1.5f);
}

void lines (juce::Graphics& g, int frame)
{
    juce::Path p;
    p.startNewSubPath (0.8f, 8.0f);
    p.lineTo (3.2f, 2.5f);
    p.lineTo (5.6f, 7.0f);
    p.lineTo (7.2f, 4.0f);
    p.lineTo (9.2f, 4.0f);
    g.setColour (iconColour (frame, false));
    g.strokePath (p, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void stopSquare (juce::Graphics& g, int frame)
{
    // When on, the square takes its own fixed colour in place of the accent that iconColour would
    // give. It is filled when on or pressed and outlined otherwise.
    const auto colour = frame == on ? juce::Colour (0xFFE05A4E) : iconColour (frame, true);
    g.setColour (colour);

    if (frame == on || frame == pressed)
        g.fillRoundedRectangle ({ 2.0f, 2.0f, 6.0f, 6.0f }, 1.0f);
    else
        g.drawRoundedRectangle ({ 2.5f, 2.5f, 5.0f, 5.0f }, 1.0f, 1.0f);
}

void magnifier (juce::Graphics& g, int frame)
{
    g.setColour (iconColour (frame, true));
    g.drawEllipse ({ 1.0f, 1.0f, 5.6f, 5.6f }, 1.2f);
    g.drawLine (5.8f, 5.8f, 8.8f, 8.8f, 1.6f);

    // Only the on frame fills the lens, marking zoom as active.
    if (frame == on)
        g.fillEllipse ({ 2.4f, 2.4f, 2.8f, 2.8f });
}

void deleteCross (juce::Graphics& g, int frame)
{
    const auto colour = iconColour (frame, false);
    // A 17-pixel ring centred at 13, the middle of the 26 by 26 frame. The cross arms run from 9.5
    // to 16.5 inside it.
    const juce::Rectangle<float> ring (4.5f, 4.5f, 17.0f, 17.0f);

    if (frame == hovered || frame == pressed)
    {
        g.setColour (colour.withAlpha (0.16f));
        g.fillEllipse (ring);
    }

    g.setColour (colour);
    g.drawEllipse (ring, 1.2f);
    g.drawLine (9.5f, 9.5f, 16.5f, 16.5f, 1.5f);
    g.drawLine (9.5f, 16.5f, 16.5f, 9.5f, 1.5f);
}

void optionsButton (juce::Graphics& g, int frame)
{
    // The button fills most of its 54 by 24 frame. Pressed, it is drawn as a recess with accent
    // text moved half a pixel down; otherwise it is a raised plate, brightened slightly under the
    // mouse.
    const juce::Rectangle<float> r (1.0f, 2.0f, 52.0f, 20.0f);
    const auto down = frame == pressed;

    if (down)
    {
        well (g, r, 3.0f, juce::Colour (0xFF202020));
    }
    else
    {
        const auto lift = frame == hovered ? 0.08f : 0.0f;
        plate (g, r, 3.0f, juce::Colour (0xFF484848).brighter (lift), juce::Colour (0xFF303030).brighter (lift));
    }

    const auto text = down ? accent : (frame == hovered ? juce::Colours::white : lightText);
    caption (g, "EFFECTS", r.translated (0.0f, down ? 0.5f : 0.0f), juce::Justification::centred, 8.0f, text);
}

// The tab fills most of its 20 by 100 frame. It is a plate or, while pressed, a recess, like
// optionsButton.
void sequencerTab (juce::Graphics& g, int frame)
{
    const juce::Rectangle<float> r (2.0f, 2.0f, 16.0f, 96.0f);
    const auto down = frame == pressed;

    if (down)
        well (g, r, 3.0f, juce::Colour (0xFF202020));
    else
        plate (g, r, 3.0f, juce::Colour (frame == hovered ? 0xFF4A4A4A : 0xFF404040),
               juce::Colour (frame == hovered ? 0xFF343434 : 0xFF2C2C2C));

    const auto colour = down ? accent : (frame == hovered ? juce::Colours::white : lightText);

    // Two chevrons pointing right at the ends, the name between them.
    g.setColour (colour.withMultipliedAlpha (0.85f));

    // Two chevrons near the ends, at y 10 and 90, leave the span between them for the rotated
    // name.
    for (auto y : { 10.0f, 90.0f })
    {
        juce::Path chevron;
        chevron.startNewSubPath (8.0f, y - 3.0f);
        chevron.lineTo (11.5f, y);
        chevron.lineTo (8.0f, y + 3.0f);
        g.strokePath (chevron,
                      juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
    }

    // The saved state undoes the rotation when the function returns. render's own per-frame state
    // then restores its scale and translation for the next frame.
    juce::Graphics::ScopedSaveState state (g);
    // Rotating by -pi / 2 and then moving down 100 maps (x, y) to (y, 100 - x). The caption area,
    // x 16 to 84 and y 4 to 16, lands at x 4 to 16 and y 16 to 84. The text therefore reads bottom
    // to top between the chevrons.
    g.addTransform (juce::AffineTransform::rotation (-pi * 0.5f).translated (0.0f, 100.0f));
    caption (g, "SEQUENCER", { 16.0f, 4.0f, 68.0f, 12.0f }, juce::Justification::centred, 7.5f, colour);
}

/** The thumb of the mix fader: a ribbed cap with a lit index line. */
void faderThumb (juce::Graphics& g)
{
    // A 14 by 26 cap in the 25 by 29 frame. Its centre, x 12.5 and y 14.5, is where the index
    // below is centred.
    const juce::Rectangle<float> cap (5.5f, 1.5f, 14.0f, 26.0f);

    g.setColour (juce::Colour (0x60000000));
    g.fillRoundedRectangle (cap.translated (0.0f, 1.0f).expanded (1.0f), 3.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF6A6A6A), cap.getX(), cap.getY(),
                                             juce::Colour (0xFF262626), cap.getRight(), cap.getBottom(), false));
    g.fillRoundedRectangle (cap, 2.5f);

    const auto face = cap.reduced (1.5f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF474747), 0.0f, face.getY(), juce::Colour (0xFF2E2E2E),
                                             0.0f, face.getBottom(), false));
    g.fillRoundedRectangle (face, 1.5f);

    // Ribs across the grip, each a dark groove over a light edge.
    for (auto y : { 5.0f, 8.0f, 20.0f, 23.0f })
    {
        // Each rib is a dark line with a fainter light line one pixel below. Together they look
        // cut into a grip lit from above.
        g.setColour (juce::Colour (0x90000000));
        g.fillRect (juce::Rectangle<float> (face.getX() + 1.0f, y, face.getWidth() - 2.0f, 1.0f));
        g.setColour (juce::Colour (0x28FFFFFF));
        g.fillRect (juce::Rectangle<float> (face.getX() + 1.0f, y + 1.0f, face.getWidth() - 2.0f, 0.6f));
    }

    g.setColour (juce::Colour (0xC0000000));
    g.drawRoundedRectangle (cap, 2.5f, 0.8f);

    // The index: a lit line across the middle of the cap.
    g.setColour (accent);
    // A 1-pixel accent line at x 12 to 13 over a 3-pixel faint band. Both span y 11 to 18, centred
    // on the cap.
    g.fillRect (juce::Rectangle<float> (12.0f, 11.0f, 1.0f, 7.0f));
    g.setColour (accent.withAlpha (0.25f));
    g.fillRect (juce::Rectangle<float> (11.0f, 11.0f, 3.0f, 7.0f));
}

// --- Backgrounds ----------------------------------------------------------

void field (juce::Graphics& g, int x, int y, int w, int h)
{
    // The recess is one pixel larger on every side than the field it frames. For example,
    // field(533, 24, 35, 13) draws the well at 532, 23, 37 by 15.
    well (g, juce::Rectangle<int> (x - 1, y - 1, w + 2, h + 2).toFloat(), 2.0f);
}

void groove (juce::Graphics& g, float x1, float x2, float y)
{
    // A dark line over a light one reads as a line engraved in a panel lit from above.
    // verticalGroove does the same with dark on the left.
    g.setColour (juce::Colour (0xFF1E1E1E));
    g.fillRect (juce::Rectangle<float> (x1, y, x2 - x1, 1.0f));
    g.setColour (juce::Colour (0xFF3C3C3C));
    g.fillRect (juce::Rectangle<float> (x1, y + 1.0f, x2 - x1, 1.0f));
}

void verticalGroove (juce::Graphics& g, float x, float y1, float y2)
{
    g.setColour (juce::Colour (0xFF1E1E1E));
    g.fillRect (juce::Rectangle<float> (x, y1, 1.0f, y2 - y1));
    g.setColour (juce::Colour (0xFF3C3C3C));
    g.fillRect (juce::Rectangle<float> (x + 1.0f, y1, 1.0f, y2 - y1));
}

void logo (juce::Graphics& g, juce::Rectangle<float> area)
{
    // A tent: two strokes meeting at the top, a door below.
    const auto mark = juce::Rectangle<float> (area.getX() + 3.0f, area.getY() + 3.0f, 16.0f, 16.0f);
    // The tent's strokes start and end one pixel inside the 16-pixel mark, so the round caps stay
    // within it.
    juce::Path tent;
    tent.startNewSubPath (mark.getX(), mark.getBottom() - 1.0f);
    tent.lineTo (mark.getCentreX(), mark.getY() + 1.0f);
    tent.lineTo (mark.getRight(), mark.getBottom() - 1.0f);
    g.setColour (accent);
    g.strokePath (tent, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
    juce::Path door;
    door.addTriangle (mark.getCentreX(), mark.getY() + 7.5f, mark.getCentreX() - 3.0f, mark.getBottom() - 1.0f,
                      mark.getCentreX() + 3.0f, mark.getBottom() - 1.0f);
    g.fillPath (door);

    g.setColour (lightText);
    g.setFont (boldFont (16.0f).withExtraKerningFactor (0.14f));
    // The name starts 22 pixels in, just past the mark, which ends 19 pixels from the area's left
    // edge.
    g.drawText ("ZELT", area.withTrimmedLeft (22.0f).translated (0.0f, 0.5f), juce::Justification::centredLeft, false);
}

void leftColumn (juce::Graphics& g)
{
    // Header: the two gain knobs and the level meters between them.
    for (auto cx : { 45.5f, 303.5f })
        knobTicks (g, { cx, 33.5f }, 19.5f, 21.5f, 11, juce::Colour (0xFF8A8A8A));

    // The captions sit under the knob tick rings, whose centres are 45.5 and 303.5; each 51-wide
    // area is centred on its ring.
    caption (g, "INPUT", { 20.0f, 55.0f, 51.0f, 9.0f });
    caption (g, "OUTPUT", { 278.0f, 55.0f, 51.0f, 9.0f });

    // Two meter recesses at y 17 and 41. The dark 1-pixel column at x 233 is meterX + meterWidth,
    // the first column after the range the bars light.
    for (auto y : { 17, 41 })
    {
        well (g, juce::Rectangle<int> (111, y, 160, 16).toFloat(), 2.0f);
        g.setColour (juce::Colour (0xFF111111));
        g.fillRect (233, y + 2, 1, 12);
    }

    caption (g, "L", { 100.0f, 20.0f, 10.0f, 10.0f }, juce::Justification::centred, 7.5f);
    caption (g, "R", { 100.0f, 44.0f, 10.0f, 10.0f }, juce::Justification::centred, 7.5f);

    // dB ticks between the bars, each under the last column that the bars
    // light at its level, taken from the bars' own curve: -40, -30, -20, -10,
    // -6, -3 and 0 dB, the longer ones at -30, -10 and 0 (where the whole bar
    // is lit). The floor lights nothing and has no tick.
    const int meterX = 112, meterWidth = 121;
    // Each tick goes at the last lit column, meterX + lit - 1. If litWidth gives 121 for 0 dB,
    // that tick lands at x 232, just left of the divider. A level that lights nothing is skipped.
    for (const auto [db, major] : { std::pair<float, bool>{ -40.0f, false },
                                    { -30.0f, true },
                                    { -20.0f, false },
                                    { -10.0f, true },
                                    { -6.0f, false },
                                    { -3.0f, false },
                                    { 0.0f, true } })
    {
        const auto lit = quarn::LevelMeterBar::litWidth (db, meterWidth);
        if (lit <= 0)
            continue;
        const auto x = (float)(meterX + lit - 1);
        g.setColour (juce::Colour (major ? 0xFF8A8A8A : 0xFF626262));
        // The ticks stand in the gap between the bars, which runs from 33 to 41. Majors are 2
        // pixels tall at 34 and 38; minors are 1 pixel at 34 and 39. Both kinds keep clear of the
        // bars.
        g.fillRect (juce::Rectangle<float> (x, 34.0f, 1.0f, major ? 2.0f : 1.0f));
        g.fillRect (juce::Rectangle<float> (x, major ? 38.0f : 39.0f, 1.0f, major ? 2.0f : 1.0f));
    }

    // Preset row: power, and the display with the preset's name between its arrows.
    caption (g, "POWER", { 44.0f, 82.0f, 44.0f, 9.0f }, juce::Justification::centredRight);
    // The recessed display behind the preset's name, between the positions of the previous and
    // next arrows.
    well (g, { 115.0f, 75.0f, 130.0f, 20.0f }, 3.0f, juce::Colour (0xFF141414));
    caption (g, "PRESET", { 250.0f, 81.0f, 60.0f, 9.0f }, juce::Justification::centredLeft, 7.0f,
             juce::Colour (0xFF6A6A6A));

    // The macro panel, which the effect strips cover while they are shown.
    well (g, { 18.0f, 104.0f, 316.0f, 192.0f }, 4.0f, juce::Colour (0xFF282828));

    // Top-left corners of the six macro knobs. Each centre is 22.5 in from its corner, and its
    // tick ring from 24.5 to 26.5 lies just outside a 45-pixel square there.
    const juce::Point<int> knobs[] = {
        { 57, 122 }, { 152, 122 }, { 248, 122 }, { 57, 196 }, { 152, 196 }, { 248, 196 }
    };

    for (int i = 0; i < 6; ++i)
    {
        const auto k = knobs[i];
        const juce::Point<float> centre ((float)k.x + 22.5f, (float)k.y + 22.5f);
        const auto colour = juce::Colour (macroColours[i]);
        knobTicks (g, centre, 24.5f, 26.5f, 11, juce::Colour (0xFF7A7A7A));

        // The macro's number in its colour, and the field of its editable name.
        g.setColour (colour);
        // The macro's number, 1 to 6, goes to the knob's upper left, with a 5-pixel underline in
        // the same colour.
        g.setFont (boldFont (8.0f));
        g.drawText (juce::String (i + 1), juce::Rectangle<float> ((float)k.x - 18.0f, (float)k.y - 1.0f, 9.0f, 9.0f),
                    juce::Justification::centred, false);
        g.fillRect (juce::Rectangle<float> ((float)k.x - 16.0f, (float)k.y + 8.5f, 5.0f, 1.0f));

        g.setColour (juce::Colour (0x34000000));
        // A faint dark field, 85 by 12, 49 pixels below the corner, behind the macro's name.
        g.fillRoundedRectangle (juce::Rectangle<int> (k.x - 20, k.y + 49, 85, 12).toFloat(), 2.0f);
    }

    // The mix fader's slot, its scale and its ends.
    {
        // There are 11 ticks from 80 to 257, each rounded to a whole pixel, at a step of 17.7.
        // Tick 1 falls at 97.7, which rounds to 98. The middle tick falls at 168.5, which
        // std::round takes to 169.
        const float left = 80.0f, right = 257.0f, y = 280.0f;

        for (int i = 0; i <= 10; ++i)
        {
            const auto x = std::round (left + (right - left) * (float)i / 10.0f);
            // The ends and the middle (i = 0, 5 and 10) get longer, lighter ticks above and below
            // the slot.
            const auto tall = i == 0 || i == 5 || i == 10;
            g.setColour (juce::Colour (tall ? 0xFF7A7A7A : 0xFF585858));
            g.fillRect (juce::Rectangle<float> (x, tall ? 268.0f : 270.0f, 1.0f, tall ? 5.0f : 3.0f));
            g.fillRect (juce::Rectangle<float> (x, 288.0f, 1.0f, tall ? 5.0f : 3.0f));
        }

        // The slot runs from x 77 to 261 and from y 277 to 283, centred on y 280. Its 3-pixel
        // radius makes it fully rounded at each end.
        well (g, { left - 3.0f, y - 3.0f, right - left + 7.0f, 6.0f }, 3.0f, juce::Colour (0xFF0E0E0E));
        caption (g, "DRY", { 34.0f, 276.0f, 30.0f, 9.0f }, juce::Justification::centredRight);
        caption (g, "WET", { 286.0f, 276.0f, 30.0f, 9.0f }, juce::Justification::centredLeft);
    }

    // Footer: the maker's name and the product's mark (the credits button).
    groove (g, 18.0f, 334.0f, 299.0f);
    // The footer text sits left, between the groove at y 299 and the panel's bottom edge.
    caption (g, "TOLVANE", { 24.0f, 311.0f, 80.0f, 10.0f }, juce::Justification::centredLeft, 7.5f,
             juce::Colour (0xFF6E6E6E));
    // The mark and name are placed in a 68 by 22 area in the footer.
    logo (g, { 140.0f, 305.0f, 68.0f, 22.0f });
}

// Only drawn when background is more than 400 wide. It paints the panel to the right of the left
// column.
void sequencerSide (juce::Graphics& g)
{
    // The edge of the left column, below the reset switch that straddles it.
    verticalGroove (g, 345.0f, 62.0f, 338.0f);

    // Row of the sequencer's own controls; every caption on one line.
    const float captionY = 48.0f;
    // Every caption of this row shares captionY, so they line up whatever control stands above
    // each.
    caption (g, "RESET", { 330.0f, captionY, 30.0f, 9.0f });

    well (g, { 356.0f, 26.0f, 145.0f, 20.0f }, 3.0f, juce::Colour (0xFF141414));
    caption (g, "SEQUENCE", { 356.0f, captionY, 145.0f, 9.0f });

    verticalGroove (g, 516.0f, 14.0f, 56.0f);
    // Each field's recess comes one pixel outside the given bounds; see field.
    field (g, 533, 24, 35, 13);
    caption (g, "BPM", { 525.0f, captionY, 51.0f, 9.0f });
    caption (g, "RUN", { 578.0f, captionY, 40.0f, 9.0f });
    caption (g, "SYNC", { 612.0f, captionY, 40.0f, 9.0f });

    verticalGroove (g, 653.0f, 14.0f, 56.0f);
    field (g, 660, 24, 34, 13);
    caption (g, "SIZE", { 652.0f, captionY, 50.0f, 9.0f });

    verticalGroove (g, 718.0f, 14.0f, 56.0f);
    field (g, 743, 29, 35, 13);
    field (g, 793, 29, 35, 13);
    field (g, 840, 29, 35, 13);
    caption (g, "RATE", { 735.0f, captionY, 51.0f, 9.0f });
    caption (g, "SWING", { 785.0f, captionY, 51.0f, 9.0f });
    caption (g, "VARIATION", { 827.0f, captionY, 61.0f, 9.0f });

    // The groove divides the control row from the mutes row and lanes below. It spans x 350 to
    // 905.
    groove (g, 350.0f, 905.0f, 60.0f);

    // Randomize and lock, the mutes row, and the lanes below.
    well (g, { 353.0f, 64.0f, 33.0f, 18.0f }, 3.0f, juce::Colour (0xFF222222));
    // The mutes row is a shallower recess than the lanes below it.
    well (g, { 405.0f, 65.0f, 481.0f, 16.0f }, 2.0f, juce::Colour (0xFF0A0A0A));
    // The recess behind all the lanes, 545 by 243, ending 3 pixels above the title caption at y
    // 333.
    well (g, { 342.0f, 87.0f, 545.0f, 243.0f }, 3.0f, juce::Colour (0xFF0A0A0A));

    caption (g, "STEP SEQUENCER", { 700.0f, 333.0f, 185.0f, 10.0f }, juce::Justification::centredRight, 7.0f,
             juce::Colour (0xFF5E5E5E));
}

void background (juce::Graphics& g, int width)
{
    // A vertical gradient over the full 346 height, with the panel colour at the middle. The same
    // height is used whatever the width.
    juce::ColourGradient fill (juce::Colour (0xFF363636), 0.0f, 0.0f, juce::Colour (0xFF2A2A2A), 0.0f, 346.0f, false);
    fill.addColour (0.5, panel);
    g.setGradientFill (fill);
    g.fillRect (juce::Rectangle<int> (0, 0, width, 346));

    // A faint light falling from the top left.
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0x10FFFFFF), 0.0f, 0.0f, juce::Colour (0x00FFFFFF), 420.0f, 260.0f, true));
    // The radial light is centred at the origin and fades out by (420, 260), about 494 pixels
    // away. The far right of the wide background gets none of it.
    g.fillRect (juce::Rectangle<int> (0, 0, width, 346));

    leftColumn (g);

    // ZELT_BG1 (913 wide) takes the sequencer side. ZELT_BG2 (347 wide) is the left column alone.
    if (width > 400)
        sequencerSide (g);
}

} // namespace

// Stores the typefaces for bookFont and boldFont. It must come before render draws any strip with
// text.
void setFonts (juce::Typeface::Ptr book, juce::Typeface::Ptr bold)
{
    bookFace = book;
    boldFace = bold;
}

std::vector<ImageSpec> allImages()
{
    std::vector<ImageSpec> specs;

    // Frames are stacked vertically, so a strip's height is frameH * frames. For example, Switch
    // is 30 by 120. The lambda holds specs by reference and is used only inside this function.
    auto strip = [&specs] (juce::String name, int w, int frameH, int frames, auto paint)
    {
        ImageSpec s;
        s.name = name;
        s.width = w;
        s.height = frameH * frames;
        s.frames = frames;
        s.paintFrame = paint;
        specs.push_back (s);
    };

    strip ("Switch", 30, 30, 4, [] (juce::Graphics& g, int f) { roundSwitch (g, f); });
    strip ("SEQ_Open", 20, 100, 4, [] (juce::Graphics& g, int f) { sequencerTab (g, f); });
    strip ("Preset_Prev", 10, 10, 4, [] (juce::Graphics& g, int f) { previousArrow (g, f); });
    strip ("Preset_Next", 10, 10, 4, [] (juce::Graphics& g, int f) { nextArrow (g, f); });
    strip ("SEQ_Dice", 10, 10, 4, [] (juce::Graphics& g, int f) { dice (g, f); });
    strip ("SEQ_Lock", 10, 10, 4, [] (juce::Graphics& g, int f) { padlock (g, f); });
    strip ("SEQ_Dots", 10, 10, 4, [] (juce::Graphics& g, int f) { dots (g, f); });
    strip ("SEQ_Erase", 10, 10, 4, [] (juce::Graphics& g, int f) { erase (g, f); });
    strip ("SEQ_Lines", 10, 10, 4, [] (juce::Graphics& g, int f) { lines (g, f); });
    strip ("SEQ_Stop", 10, 10, 4, [] (juce::Graphics& g, int f) { stopSquare (g, f); });
    strip ("SEQ_Zoom", 10, 10, 4, [] (juce::Graphics& g, int f) { magnifier (g, f); });
    strip ("SEQ_Delete", 26, 26, 4, [] (juce::Graphics& g, int f) { deleteCross (g, f); });
    // back() is the entry just added, so only SEQ_Delete gets twoSizes cleared.
    specs.back().twoSizes = false;

    // 128 frames per knob, with frame f at position f / 127: frame 0 is 0 and frame 127 is exactly
    // 1. The 35-pixel strip is 4480 pixels tall.
    strip ("Knob_S", 35, 35, 128, [] (juce::Graphics& g, int f) { knob (g, 35.0f, (float)f / 127.0f); });
    strip ("Knob_L", 45, 45, 128, [] (juce::Graphics& g, int f) { knob (g, 45.0f, (float)f / 127.0f); });
    strip ("Knob_FX", 32, 32, 128, [] (juce::Graphics& g, int f) { knob (g, 32.0f, (float)f / 127.0f); });

    strip ("Fader", 25, 29, 1, [] (juce::Graphics& g, int) { faderThumb (g); });
    // At scale 2 the fader's height becomes 57 rather than 2 * 29 = 58. render then scales it by
    // 57 / 29 vertically and by 2 across.
    specs.back().height200 = 57;

    strip ("Options", 54, 24, 4, [] (juce::Graphics& g, int f) { optionsButton (g, f); });

    strip ("ZELT_BG1", 913, 346, 1, [] (juce::Graphics& g, int) { background (g, 913); });
    // Opaque backgrounds make render create an RGB image without an alpha channel.
    specs.back().opaque = true;
    strip ("ZELT_BG2", 347, 346, 1, [] (juce::Graphics& g, int) { background (g, 347); });
    specs.back().opaque = true;

    return specs;
}

juce::Image render (const ImageSpec& spec, int pixelScale)
{
    const auto width = spec.width * pixelScale;
    // height200 overrides the height only at scale 2; otherwise it is height * pixelScale. For
    // Knob_L at scale 2: width 90, height 11520, frameHeight 90.
    const auto height = (pixelScale == 2 && spec.height200 > 0) ? spec.height200 : spec.height * pixelScale;
    const auto frameHeight = height / spec.frames;
    // The frame height at 100 % as a float, so a fractional vertical scale such as the fader's 57
    // / 29 is kept.
    const auto frameHeight100 = (float)spec.height / (float)spec.frames;

    // The image starts cleared, so transparent strips begin with every pixel transparent before
    // any frame is painted.
    juce::Image image (spec.opaque ? juce::Image::RGB : juce::Image::ARGB, width, height, true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);

    for (int frame = 0; frame < spec.frames; ++frame)
    {
        juce::Graphics::ScopedSaveState state (g);
        // Clipping to the frame's band keeps whatever a painter draws past its frame out of the
        // next frame, such as soft shadows and glows.
        g.reduceClipRegion (0, frame * frameHeight, width, frameHeight);
        // Scaling first lets each painter use 100 % coordinates. The translation is applied after
        // the scale, so it moves by whole device pixels to the frame's top.
        g.addTransform (
            juce::AffineTransform::scale ((float)width / (float)spec.width, (float)frameHeight / frameHeight100)
                .translated (0.0f, (float)(frame * frameHeight)));
        // The painter receives the frame index. Buttons compare it with the Frame values, and
        // knobs turn it into a position.
        spec.paintFrame (g, frame);
    }

    return image;
}

} // namespace artwork
