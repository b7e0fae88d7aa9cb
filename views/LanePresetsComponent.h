#pragma once

#include "views/LanePresetShapes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace quarn
{

class LaneComponent;
class SequencerComponent;

/** The grid of the 35 built-in lane shapes, 5 across and 7 down, that the
    sequencer view opens over its detailed steps row for one lane row. Each
    cell draws its shape in the row's polarity and highlights the shape the
    row received last; a click on a cell writes that shape into the row and
    closes the grid. */
class LanePresetsComponent : public juce::Component
{
public:
    static constexpr int columns = 5;
    static constexpr int rows = 7;

    /** One thumbnail of the grid. */
    class Preset : public juce::Component
    {
    public:
        Preset (LanePresetsComponent& owner, int index);

        int getIndex() const noexcept { return index; }
        /** Whether the target row received this shape last, in its present polarity. */
        bool isHighlighted() const;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override { repaint(); }
        void mouseExit (const juce::MouseEvent&) override { repaint(); }

    private:
        LanePresetsComponent& owner;
        const int index;

        JUCE_DECLARE_NON_COPYABLE (Preset)
    };

    explicit LanePresetsComponent (SequencerComponent& view);
    ~LanePresetsComponent() override;

    /** The row whose shape is being chosen (null: none); repaints every cell. */
    void setTargetLane (LaneComponent* row);
    LaneComponent* getTargetLane() const noexcept { return target; }

    Preset& getPreset (int index) { return *cells[(size_t)index]; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    SequencerComponent& view;
    std::array<std::unique_ptr<Preset>, numLanePresetShapes> cells;
    LaneComponent* target = nullptr;

    JUCE_DECLARE_NON_COPYABLE (LanePresetsComponent)
};

} // namespace quarn
