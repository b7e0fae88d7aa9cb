#pragma once

#include "sequencer/NoteLanes.h"
#include "views/LaneComponent.h"

#include <string>

namespace quarn
{

/** The row of one of the three note rows (pitch, velocity, gate). The rows
    share the note lanes' range, rate and mutes and keep their values as whole
    numbers, shown and typed as such; a value in the steps row is the number
    divided by the row's scale. */
class NoteLaneComponent : public LaneComponent, public juce::DragAndDropTarget, public NoteLanes::Listener
{
public:
    enum class Row
    {
        pitch,
        velocity,
        gate
    };

    NoteLaneComponent (LaneRowOwner& sequencerView, NoteLanes& noteLanes, Row row, const std::string& title);
    ~NoteLaneComponent() override;

    Row getRow() const noexcept { return row; }
    /** The row's scale: 24 pitch, 127 velocity, 101 gate. */
    int getScale() const noexcept;

    void setStepValue (int step, float value) override;
    void setStepValueFromEntry (int step, float number) override;
    void copyToClipboard() override;
    void pasteFromClipboardText (const juce::String& text) override;
    int getLastSelectedLanePreset() override { return state().lastSelectedLanePreset; }
    bool getLanePresetIsBipolar() override { return state().lanePresetIsBipolar; }
    bool isBipolar() override { return row != Row::gate; }
    float getStepValue (int step) override;
    void writeStepValue (int step, float value) override { setStepValue (step, value); }
    juce::Colour getLaneColour() override { return juce::Colour (0xFFF8CF54); }
    std::string getStepValueText (float value) override;
    void rememberLanePreset (int index) override;
    void clearDestination() override {}
    void clearLane() override { clearStepsAndMutes(); }
    void showLaneMenu() override {}
    void randomize() override {}
    void setLaneEnabled (bool) override {}
    void setLaneLocked (bool locked) override;

    /** The row's clipboard text: "lane " and its 32 values, no mutes. */
    std::string clipboardText() const;

    // juce::DragAndDropTarget: a parameter dragged over the row only scrolls the lane list.
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragMove (const SourceDetails& details) override;
    void itemDropped (const SourceDetails&) override {}

    // NoteLanes::Listener: each row follows its own three.
    void pitchStepChanged (NoteLanes&, int step, int) override { stepChanged (Row::pitch, step); }
    void velocityStepChanged (NoteLanes&, int step, int) override { stepChanged (Row::velocity, step); }
    void gateStepChanged (NoteLanes&, int step, int) override { stepChanged (Row::gate, step); }
    void pitchLaneEnabledChanged (bool on) override { enabledChanged (Row::pitch, on); }
    void velocityLaneEnabledChanged (bool on) override { enabledChanged (Row::velocity, on); }
    void gateLaneEnabledChanged (bool on) override { enabledChanged (Row::gate, on); }
    void pitchLaneLockedChanged (bool on) override { lockedChanged (Row::pitch, on); }
    void velocityLaneLockedChanged (bool on) override { lockedChanged (Row::velocity, on); }
    void gateLaneLockedChanged (bool on) override { lockedChanged (Row::gate, on); }

protected:
    NoteLanes& noteLanes;

private:
    NoteLanes::Row& state() const noexcept;
    int getStored (int step) const noexcept;
    void setStored (int step, int stored);
    bool isRowLocked() const noexcept;
    bool isRowEnabled() const noexcept;

    void stepChanged (Row changed, int step);
    void enabledChanged (Row changed, bool enabled);
    void lockedChanged (Row changed, bool locked);

    const Row row;

    JUCE_DECLARE_NON_COPYABLE (NoteLaneComponent)
};

} // namespace quarn
