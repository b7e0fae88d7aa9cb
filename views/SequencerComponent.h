#pragma once

#include "editor/ScrollingVerticalStack.h"
#include "sequencer/Sequencer.h"
#include "views/GateLaneComponent.h"
#include "views/LanePresetsComponent.h"
#include "views/LaneRowOwner.h"
#include "views/ParameterLaneComponent.h"
#include "views/PitchLaneComponent.h"
#include "views/StepsComponent.h"
#include "views/VelocityLaneComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace quarn
{

class QuarnAudioProcessorEditor;

/** The sequencer panel: one 26-pixel row per parameter lane, stacked and
    scrolled by the wheel when there are more than fit, the detailed steps row
    that edits the selected row over the stack, and the lane-shapes grid that
    opens over the same area for one row.

    It keeps the rows in step with the sequencer's lanes: told on the message
    thread that the lane list changed (Sequencer::Listener), it reads the list
    and binds row i to lane i, laying the stack out once. Rows left over are kept
    hidden for the next change that needs them: a restore that replaces every
    lane rebinds rows instead of building them. Each row holds its lane, so a
    lane that another thread removes stays whole until its row lets go. It
    tracks the selected row and the row whose shapes are open.

    The pitch, velocity and gate rows of the note lanes live as long as the
    view and follow their model, but enter the stack only while the sequencer
    shows its note lanes, which it does not. */
class SequencerComponent : public juce::Component, public LaneRowOwner, public Sequencer::Listener
{
public:
    static constexpr int rowHeight = 26;

    SequencerComponent (QuarnAudioProcessorEditor& editor, Sequencer& sequencer);
    ~SequencerComponent() override;

    //==============================================================================
    bool hasSelectedLane() const override { return selectedRow != nullptr; }
    /** Makes row the one the detailed steps row edits (null: none). Choosing a
        row closes the shapes grid. */
    void setSelectedLane (LaneComponent* row) override;
    /** Opens the shapes grid for row, closes it when it is already open for
        row, or closes it (null). */
    void toggleLanePresets (LaneComponent* row) override;
    std::array<float, 32> getLaneShape (int index, bool bipolar) const override;

    /** Play position of every row's own steps row, then of the detailed one. */
    void updatePlayPosition();

    //==============================================================================
    int getNumRows() const noexcept { return (int)parameterRows.size(); }
    /** The lanes that the rows show, in order. */
    std::vector<const ParameterLane*> getShownLanes() const;
    ParameterLaneComponent* getRow (int index) const noexcept;
    PitchLaneComponent& getPitchRow() noexcept { return pitchRow; }
    VelocityLaneComponent& getVelocityRow() noexcept { return velocityRow; }
    GateLaneComponent& getGateRow() noexcept { return gateRow; }
    LaneComponent* getSelectedLane() const noexcept { return selectedRow; }
    LaneComponent* getShapesRow() const noexcept { return shapesRow; }
    StepsComponent& getDetailedSteps() noexcept { return detailedSteps; }
    LanePresetsComponent& getLaneShapes() noexcept { return laneShapes; }
    zu::ScrollingVerticalStack& getLaneStack() noexcept { return laneStack; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

    void noteLanesVisibilityChanged (bool visible) override;
    void lanesChanged() override;

private:
    QuarnAudioProcessorEditor& editor;
    Sequencer& sequencer;
    PitchLaneComponent pitchRow;
    VelocityLaneComponent velocityRow;
    GateLaneComponent gateRow;
    /** A row and the lane it shows, which it keeps alive: the view goes first. */
    struct Row
    {
        std::shared_ptr<ParameterLane> lane;
        std::unique_ptr<ParameterLaneComponent> view;
    };
    std::vector<Row> parameterRows;
    std::vector<Row> spareRows; // hidden children of the stack, each still holding its last lane
    zu::ScrollingVerticalStack laneStack;
    StepsComponent detailedSteps;
    LaneComponent* selectedRow = nullptr;
    LaneComponent* shapesRow = nullptr;
    LanePresetsComponent laneShapes;
    std::vector<StepsComponent::PlayRow> playRows; // kept to spare an allocation per tick

    std::array<NoteLaneComponent*, 3> noteRows() noexcept { return { &pitchRow, &velocityRow, &gateRow }; }
    /** Stacks the note rows (when shown) and the parameter rows, laid out once. */
    void restack();

    JUCE_DECLARE_NON_COPYABLE (SequencerComponent)
};

} // namespace quarn
