/*
 * Draws and handles the grid of built-in lane shapes. The grid creates one buffered Preset cell
 * per shape and lays the cells out row by row. Each cell reads the grid's target row when it
 * paints and when it is clicked, so a cell draws nothing until setTargetLane gives it a row. A
 * click writes the cell's shape into the target row, then passes null to the sequencer view to
 * close the grid.
 */
#include "views/LanePresetsComponent.h"

#include "views/LaneComponent.h"
#include "views/SequencerComponent.h"

namespace quarn
{

namespace
{
const juce::Colour cellColour (0xFF1A2328);
const juce::Colour highlightedCellColour (0xFF5B656C);
const juce::Colour trackColour (0xFF2A3840);
const juce::Colour barColour (0xFFFE621D);
} // namespace

LanePresetsComponent::Preset::Preset (LanePresetsComponent& o, int i) : owner (o), index (i)
{
    setBufferedToImage (true);
}

bool LanePresetsComponent::Preset::isHighlighted() const
{
    // Both index and polarity must match, because the same index names a different shape in each
    // table; a row that changed polarity after receiving a shape shows no highlight.
    auto* row = owner.target;
    return row != nullptr && row->getLastSelectedLanePreset() == index &&
           row->getLanePresetIsBipolar() == row->isBipolar();
}

void LanePresetsComponent::Preset::paint (juce::Graphics& g)
{
    auto* row = owner.target;
    if (row == nullptr)
        return;

    const bool bipolar = row->isBipolar();
    const float w = (float)getWidth(), h = (float)getHeight();
    // A 2-pixel margin on each side separates neighbouring cells; jmax keeps a cell narrower than
    // 4 pixels from getting a negative size.
    const juce::Rectangle<float> cell (2.0f, 2.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f));

    g.setColour (isHighlighted() ? highlightedCellColour : cellColour);
    g.fillRect (cell);

    if (isMouseOver())
    {
        g.setColour (barColour);
        g.drawRect (cell, 2.0f);
    }

    const float innerWidth = juce::jmax (0.0f, w - 12.0f), innerHeight = juce::jmax (0.0f, h - 12.0f);
    // The 32 bars sit inside a 6-pixel inset, each half as wide as innerWidth / 31, and the pitch
    // makes the last bar end exactly at the inset's right edge: with innerWidth 62, barWidth is 1
    // and pitch is 61/31, so step 31 starts at x 67 and ends at 68 = 6 + 62.
    const float barWidth = innerWidth / 31.0f * 0.5f;
    const float pitch = (innerWidth - barWidth) / 31.0f;
    const float half = innerHeight * 0.5f;
    const auto& shape = getLanePresetShape (index, bipolar);

    for (int step = 0; step < lanePresetShapeSteps; ++step)
    {
        const float x = (float)step * pitch + 6.0f;
        g.setColour (trackColour);
        g.fillRect (juce::Rectangle<float> (x, 6.0f, barWidth, innerHeight));

        const float v = shape[(size_t)step];
        g.setColour (barColour);

        if (!bipolar)
        {
            // Unipolar bars grow up from the bottom of the inset: v 0.25 with innerHeight 40 fills
            // y 36 to 46.
            if (v > 0.0f)
                g.fillRect (juce::Rectangle<float> (x, (1.0f - v) * innerHeight + 6.0f, barWidth, v * innerHeight));
        }
        else if (v > 0.0f)
        {
            const float top = 6.0f + (1.0f - v) * half;
            g.fillRect (juce::Rectangle<float> (x, top, barWidth, 6.0f + half - top));
        }
        else if (v < 0.0f)
        {
            g.fillRect (juce::Rectangle<float> (x, 6.0f + half, barWidth, -v * half));
        }
    }
}

void LanePresetsComponent::Preset::mouseDown (const juce::MouseEvent&)
{
    auto* row = owner.target;
    if (row == nullptr)
        return;

    // The shape goes to the row first; the null passed next closes the grid whatever row it was
    // open for.
    row->applyLanePreset (index);
    owner.view.toggleLanePresets (nullptr);
}

//==============================================================================
LanePresetsComponent::LanePresetsComponent (SequencerComponent& v) : view (v)
{
    setOpaque (true); // paint fills the whole grid
    for (int i = 0; i < numLanePresetShapes; ++i)
    {
        // The index fixes which shape the cell draws and which highlight it tests; the grid owns
        // every cell.
        cells[(size_t)i] = std::make_unique<Preset> (*this, i);
        addAndMakeVisible (*cells[(size_t)i]);
    }
}

LanePresetsComponent::~LanePresetsComponent() = default;

void LanePresetsComponent::setTargetLane (LaneComponent* row)
{
    // Cells are buffered to images, so without these repaints they would keep drawing the previous
    // row's shapes and highlight.
    target = row;
    for (auto& cell : cells)
        cell->repaint();
}

void LanePresetsComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xFF000000)); }

void LanePresetsComponent::resized()
{
    // Cells are placed at truncated float positions with truncated sizes: width 503 over 5 columns
    // gives cw 100.6, so column 3 spans 301 to 401 and column 4 starts at 402, leaving a one-pixel
    // gap that the black background fills.
    const float cw = (float)getWidth() / (float)columns, ch = (float)getHeight() / (float)rows;

    for (int i = 0; i < numLanePresetShapes; ++i)
    {
        const int row = i / columns, column = i % columns;
        cells[(size_t)i]->setBounds ((int)((float)column * cw), (int)((float)row * ch), juce::jmax (0, (int)cw),
                                     juce::jmax (0, (int)ch));
    }
}

} // namespace quarn
