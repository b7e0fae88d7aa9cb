#pragma once

#include "sequencer/Lane.h"
#include "sequencer/Sequencer.h"
#include "views/StepNumberStrip.h"
#include "views/StepsLimiter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quarn
{

class LaneComponent;
class QuarnAudioProcessor;

/** A lane row's 32 steps as bars over a strip of step numbers, with the lane's
    range frame and the play position. The mouse draws values (freehand with
    the left button, a line with the right), shifts every value (shift-drag),
    randomizes (ctrl-click) or clears (alt-click) the lane, and mutes a step by
    a click on its number when the user's setting allows it. The detailed row
    of the sequencer view also shows the edited step's value and takes a typed
    value on a double-click.

    It reads and writes the lane only through the bound row's operations. */
class StepsComponent : public juce::Component,
                       public juce::ComponentBoundsConstrainer,
                       public juce::Label::Listener,
                       public Sequencer::Listener,
                       public Lane::Listener
{
public:
    static constexpr int numSteps = Lane::numSteps;

    /** The step number and value of the step being edited. */
    class Label : public juce::Label
    {
    public:
        explicit Label (StepsComponent& owner);
        void paint (juce::Graphics&) override;
        void resized() override;

        int step = 0;
        float value = 0.0f;

    private:
        StepsComponent& owner;
    };

    StepsComponent (QuarnAudioProcessor& processor, bool detailed);
    ~StepsComponent() override;

    /** Binds the row whose lane is shown (null: none). Rows bind and unbind
        their steps rows through LaneComponent::attachSteps and detachSteps. */
    void setLane (LaneComponent* row);
    /** The bound row now shows another lane: follows it, repainting only the columns that look
        different. */
    void laneRebound();
    LaneComponent* getLane() const noexcept { return row; }
    bool isDetailed() const noexcept { return detailed; }

    /** Rereads a step's value from the row and repaints its column. */
    void refreshStep (int step);

    /** Reads the step to show as playing, under the callback lock, and repaints
        the number cells that changed once the lock is released. */
    void updatePlayPosition();

    /** One steps row of a timer tick. A covered row lies wholly under an opaque
        overlay: it takes its new step without repainting, since it is painted
        whole when it comes out from under it. */
    struct PlayRow
    {
        StepsComponent* steps = nullptr;
        bool covered = false;
    };
    /** The editor's timer tick: reads the play step of every one of the rows
        that is shown in its window, under one hold of the callback lock, and
        repaints the cells that changed once the lock is released. Rows that are
        hidden keep the step they showed. */
    static void updatePlayPositions (QuarnAudioProcessor& processor, const std::vector<PlayRow>& rows);
    /** The step to show as playing (-1: none); the caller holds the callback lock. */
    int readPlayStep() const noexcept;
    /** Shows a step as playing (-1: none), repainting only the cells that change
        (nothing when repaintCells is false). */
    void setPlayStep (int step, bool repaintCells = true);
    int getPlayStep() const noexcept { return playStep; }
    int getHoveredStep() const noexcept { return hoveredStep; }
    float getCachedValue (int step) const noexcept;

    Label& getValueLabel() noexcept { return valueLabel; }
    StepsLimiter& getRangeFrame() noexcept { return rangeFrame; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;
    void applyBoundsToComponent (juce::Component&, juce::Rectangle<int>) override {}

    void labelTextChanged (juce::Label*) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;

    void stepMuteChanged (int step, bool muted) override;
    void laneStepMuteChanged (Lane&, juce::uint16 step, bool muted) override;
    void laneOffsetChanged (Lane&, juce::uint16 offset) override;
    void laneLengthChanged (Lane&, juce::uint16 length) override;

private:
    friend class LaneComponent;

    /** Leaves the bound lane's and its sequencer's listener sets. */
    void stopListening();
    /** Listens to the lane of the row (none without a row) and shows its range and play position,
        ending any gesture in progress. */
    void followRowLane();
    float barAreaHeight() const noexcept;
    void drawValues (juce::Point<float> from, juce::Point<float> to);
    void placeRangeFrame();
    void showValueLabel (int step);
    void repaintColumn (int step);
    /** Repaints the number cells of steps first..last. */
    void repaintNumberCells (int first, int last);

    QuarnAudioProcessor& processor;
    LaneComponent* row = nullptr;
    Lane* boundLane = nullptr; // the lane whose listener sets this row is in
    const bool detailed;
    int hoveredStep = -1;
    int playStep = 0;
    int pendingPlayStep = 0; // read under the callback lock during a tick, shown after it
    bool drawing = false, drawingLine = false, shiftingValues = false;
    std::array<float, numSteps> cachedValues{};
    bool cachedBipolar = false;
    std::uint32_t cachedActive = 0; // bit i: step i plays (not muted by the lane, in its range)

    /** Bit i set when step i of the bound lane plays. */
    std::uint32_t readActiveSteps() const;
    std::array<float, numSteps> savedValues{};
    juce::Point<float> gesturePoint, lineEnd;
    Label valueLabel;
    StepsLimiter rangeFrame;
    StepNumberStrip numberStrip;

    JUCE_DECLARE_NON_COPYABLE (StepsComponent)
};

} // namespace quarn
