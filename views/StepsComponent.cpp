/*
 * Shows and edits one lane's 32 step values as bars over a strip of step numbers, with a frame
 * whose dragged edges set the lane's offset and length. setLane binds it to a LaneComponent row,
 * and through that row to a Lane and its sequencer, as their listener. laneRebound notices when
 * the row switches lanes and compares cached values, active bits and polarity so that only changed
 * columns repaint. Paint reads cachedValues, never the row, so each value change has to pass
 * through refreshStep. The play position is read under the processor's callback lock, and only the
 * number cells that change are repainted.
 */
#include "views/StepsComponent.h"

#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"
#include "editor/ComponentVisibility.h"
#include "editor/LookAndFeel.h"
#include "views/LaneComponent.h"
#include "views/StepGrid.h"

#include <cmath>
#include <limits>

namespace quarn
{

namespace
{
const juce::Colour backgroundColour (LookAndFeel::stepsBackground);
const juce::Colour trackColour (LookAndFeel::stepTrack);
const juce::Colour activeBarColour (LookAndFeel::laneBlue);
const juce::Colour inactiveBarColour (LookAndFeel::stepBarInactive);
const juce::Colour hoverColour (LookAndFeel::stepHover);
const juce::Colour playingNumberColour (LookAndFeel::stepNumberPlaying);
const juce::Colour activeNumberColour (LookAndFeel::accent);
const juce::Colour inactiveNumberColour (LookAndFeel::stepNumberInactive);
const juce::Colour lineColour (LookAndFeel::stepLine);
const juce::Colour labelColour (LookAndFeel::stepValueLabel);
const juce::Colour labelTextColour (LookAndFeel::stepValueLabelText);

// The label sits at the row's top-left corner.
constexpr int valueLabelWidth = 52, valueLabelHeight = 13;
// The frame runs from 12 to 3 pixels above the bottom, inside the 13-pixel number strip.
constexpr int frameHeight = 9, frameTopFromBottom = 12;

// Each column starts at step × 14.85 and is 13.85 wide, leaving a one-point gap; step 2 spans x
// 29.7 to 43.55.
juce::Rectangle<float> columnBounds (int step, float top, float height)
{
    return { (float)step * stepGrid::columnPitch, top, stepGrid::barWidth, height };
}
} // namespace

//==============================================================================
StepsComponent::Label::Label (StepsComponent& o) : owner (o) {}

void StepsComponent::Label::paint (juce::Graphics& g)
{
    g.fillAll (labelColour);
    g.setColour (labelTextColour);
    g.setFont (bookFont().withHeight (9.0f));

    const auto area = juce::Rectangle<int> (3, 0, getWidth() - 6, getHeight());
    g.drawText ("#" + juce::String (step + 1), area, juce::Justification::centredLeft, false);

    // While the editor is open it covers the right half, so the current value text is left out.
    if (getCurrentTextEditor() == nullptr)
        if (auto* laneRow = owner.getLane())
            g.drawText ("  " + juce::String (laneRow->getStepValueText (value)), area,
                        juce::Justification::centredRight, false);
}

void StepsComponent::Label::resized()
{
    // The text editor takes the right half, nine tenths high.
    if (auto* ed = getCurrentTextEditor())
        ed->setBounds (getWidth() / 2, 0, getWidth() - getWidth() / 2, getHeight() - getHeight() / 10);
}

//==============================================================================
StepsComponent::StepsComponent (QuarnAudioProcessor& p, bool isDetailed)
    : processor (p), detailed (isDetailed), valueLabel (*this), rangeFrame (this)
{
    setOpaque (true);                                  // paint fills the whole row
    valueLabel.setInterceptsMouseClicks (false, true); // its text editor still takes the mouse
    valueLabel.addListener (this);
    addChildComponent (valueLabel);
    addAndMakeVisible (rangeFrame);
}

StepsComponent::~StepsComponent()
{
    // The row is told first, then the lane and sequencer listeners are removed, before any member
    // goes away.
    if (row != nullptr)
        row->detachSteps (*this);

    stopListening();
    valueLabel.removeListener (this);
}

void StepsComponent::stopListening()
{
    if (boundLane != nullptr)
    {
        boundLane->removeListener (this);
        boundLane->getSequencer().removeListener (this);
        boundLane = nullptr;
    }
}

void StepsComponent::setLane (LaneComponent* newRow)
{
    // The same row needs no work; any other row rebinds and reloads all 32 values.
    if (newRow == row)
        return;

    row = newRow;
    followRowLane();
    repaint();

    if (row == nullptr)
        return;

    for (int step = 0; step < numSteps; ++step)
        refreshStep (step);

    // Polarity and active bits are recorded so that the first laneRebound compares against what is
    // actually shown.
    cachedBipolar = row->isBipolar();
    cachedActive = readActiveSteps();
}

void StepsComponent::followRowLane()
{
    stopListening();
    // A gesture in progress belonged to the old lane, so it is dropped.
    drawing = drawingLine = shiftingValues = false;

    if (row == nullptr)
    {
        valueLabel.hideEditor (true);
        valueLabel.setVisible (false);
        // With no bound lane readPlayStep gives -1, which clears the highlight.
        updatePlayPosition();
        return;
    }

    boundLane = &row->getLane();
    boundLane->getSequencer().addListener (this);
    boundLane->addListener (this);
    placeRangeFrame();
    updatePlayPosition();
}

void StepsComponent::laneRebound()
{
    // Nothing to do while the row still holds the lane already bound.
    if (row == nullptr || &row->getLane() == boundLane)
        return;

    // The label's step and value refer to the old lane.
    valueLabel.hideEditor (true);
    valueLabel.setVisible (false);
    followRowLane();

    const bool bipolar = row->isBipolar();
    const auto active = readActiveSteps();
    // A polarity change moves every bar's baseline, so the whole row repaints once instead of
    // column by column.
    const bool allDiffer = bipolar != cachedBipolar;
    cachedBipolar = bipolar;

    for (int step = 0; step < numSteps; ++step)
    {
        const float value = row->getStepValue (step);
        // If step 5 leaves the lane's range, bit 5 of active ^ cachedActive is 1, so column 5
        // repaints even though its value is the same.
        const bool changed =
            allDiffer || value != cachedValues[(size_t)step] || ((active ^ cachedActive) >> step & 1u) != 0;
        cachedValues[(size_t)step] = value;
        if (changed && !allDiffer)
            repaintColumn (step);
    }

    cachedActive = active;
    if (allDiffer)
        repaint();
}

std::uint32_t StepsComponent::readActiveSteps() const
{
    // One bit per step, set when the step is unmuted and inside the lane's range; 32 steps fit
    // exactly in a uint32.
    std::uint32_t active = 0;
    if (boundLane != nullptr)
        for (int step = 0; step < numSteps; ++step)
            if (!boundLane->isStepMuted (step) && boundLane->isStepInRange (step))
                active |= 1u << step;
    return active;
}

float StepsComponent::getCachedValue (int step) const noexcept
{
    // Out-of-range steps read as 0.
    return step >= 0 && step < numSteps ? cachedValues[(size_t)step] : 0.0f;
}

void StepsComponent::refreshStep (int step)
{
    if (row == nullptr || step < 0 || step >= numSteps)
        return;

    cachedValues[(size_t)step] = row->getStepValue (step);
    repaintColumn (step);

    // An open label follows the step's new value.
    if (valueLabel.isVisible() && valueLabel.step == step)
    {
        valueLabel.value = cachedValues[(size_t)step];
        valueLabel.repaint();
    }
}

//==============================================================================
int StepsComponent::readPlayStep() const noexcept
{
    // Gives -1 (no highlight) unless the run state is 2, a lane is bound with an effective length,
    // and its current step is in 0..31. Callers hold the callback lock.
    if (boundLane == nullptr || processor.getRunState() != 2 || !boundLane->hasEffectiveLength())
        return -1;

    const int current = boundLane->getCurrentStep();
    if (current < 0 || current >= numSteps)
        return -1;

    // On a reversed lane the count runs from the other end: a current step of 0 shows as column
    // 31.
    return boundLane->isReversed() ? numSteps - 1 - current : current;
}

void StepsComponent::updatePlayPosition()
{
    int step = -1;
    {
        // The lock is held only for the read; the repaint happens outside it.
        const juce::ScopedLock lock (processor.getCallbackLock());
        step = readPlayStep();
    }
    setPlayStep (step);
}

// Two passes: every row's step is read under a single lock, then applied outside it, so the audio
// callback is held up once and briefly. Rows not shown in the window get `hidden` and keep their
// old play step; covered rows take the new step without repainting.
void StepsComponent::updatePlayPositions (QuarnAudioProcessor& p, const std::vector<PlayRow>& rows)
{
    constexpr int hidden = std::numeric_limits<int>::min();
    {
        const juce::ScopedLock lock (p.getCallbackLock());
        for (const auto& r : rows)
            if (r.steps != nullptr)
                r.steps->pendingPlayStep = isShownInWindow (*r.steps) ? r.steps->readPlayStep() : hidden;
    }

    for (const auto& r : rows)
        if (r.steps != nullptr && r.steps->pendingPlayStep != hidden)
            r.steps->setPlayStep (r.steps->pendingPlayStep, !r.covered);
}

void StepsComponent::setPlayStep (int step, bool repaintCells)
{
    if (step == playStep)
        return;

    const int old = playStep;
    playStep = step;

    // A covered row still stores the step, so its next paint shows the right colour.
    if (!repaintCells)
        return;

    // A step to a neighbour repaints the two cells as one area; any other
    // change, each cell on its own.
    if (old >= 0 && step >= 0 && std::abs (step - old) == 1)
    {
        // Moving from 4 to 5 repaints cells 4 to 5 as one rectangle.
        repaintNumberCells (juce::jmin (old, step), juce::jmax (old, step));
    }
    else
    {
        // repaintNumberCells ignores -1, so moving to or from no position repaints a single cell.
        repaintNumberCells (old, old);
        repaintNumberCells (step, step);
    }
}

//==============================================================================
float StepsComponent::barAreaHeight() const noexcept { return stepGrid::barHeight ((float)getHeight()); }

void StepsComponent::repaintColumn (int step)
{
    if (step >= 0 && step < numSteps)
        repaint (columnBounds (step, 0.0f, (float)getHeight()).getSmallestIntegerContainer());
}

void StepsComponent::repaintNumberCells (int first, int last)
{
    if (first < 0 || last >= numSteps || first > last)
        return;

    // The + 14 covers the last cell's 13.85-point width; cells 4 to 5 give left int(59.4) = 59 and
    // right int(74.25) + 14 = 88.
    const int left = (int)((float)first * stepGrid::columnPitch);
    const int right = (int)((float)last * stepGrid::columnPitch) + 14;
    repaint (left, getHeight() - stepGrid::numberStripHeight, right - left, stepGrid::numberStripHeight);
}

void StepsComponent::paint (juce::Graphics& g)
{
    // Unbound: a plain background only.
    if (row == nullptr || boundLane == nullptr)
    {
        g.fillAll (backgroundColour);
        return;
    }

    const int numbersTop = getHeight() - stepGrid::numberStripHeight;
    // When the strip paints its own black, the background skips the strip's area so it is not
    // filled twice.
    if (StepNumberStrip::fillsItsBounds (g))
    {
        juce::RectangleList<int> background (getLocalBounds());
        background.subtract (StepNumberStrip::getBounds (numbersTop));
        g.setColour (backgroundColour);
        g.fillRectList (background);
    }
    else
    {
        g.fillAll (backgroundColour);
    }

    auto& lane = *boundLane;
    auto& sequencer = lane.getSequencer();
    const float h = barAreaHeight();
    const bool bipolar = row->isBipolar();
    const auto clip = g.getClipBounds();

    // What the columns show, for a rebound lane to repaint only those that change.
    cachedBipolar = bipolar;
    cachedActive = readActiveSteps();

    for (int i = 0; i < numSteps; ++i)
    {
        const auto column = columnBounds (i, 0.0f, (float)getHeight());
        // Columns outside the clip are skipped; repaintColumn keeps most paints to one or two
        // columns.
        if (!clip.toFloat().intersects (column))
            continue;

        const bool active = (cachedActive >> i) & 1u;

        // When the row is no taller than the number strip there is no bar area, and no bars are
        // drawn.
        if (h > 0.0f)
        {
            g.setColour (trackColour);
            g.fillRect (columnBounds (i, 0.0f, h));

            const float v = cachedValues[(size_t)i];
            juce::Rectangle<float> bar;
            if (!bipolar)
            {
                // Unipolar bars rise from the bottom: v = 0.25 with h = 100 gives top 75 and a bar
                // 25 high.
                const float top = juce::jlimit (0.0f, h, (1.0f - v) * h);
                bar = columnBounds (i, top, h - top);
            }
            else
            {
                // Bipolar bars grow from the centre line, up for positive values and down for
                // negative ones: v = -0.5 with h = 100 starts at 50 and is 25 high.
                const float c = h * 0.5f;
                if (v >= 0.0f)
                {
                    const float top = juce::jmax (0.0f, c - v * c);
                    bar = columnBounds (i, top, c - top);
                }
                else
                {
                    bar = columnBounds (i, c, juce::jmin (h - c, -v * (h - c)));
                }
            }

            g.setColour (active ? activeBarColour : inactiveBarColour);
            g.fillRect (bar);

            // The hover tint goes over the bar.
            if (i == hoveredStep)
            {
                g.setColour (hoverColour);
                g.fillRect (columnBounds (i, 0.0f, h));
            }
        }
    }

    StepNumberStrip::Colours numberColours;
    // A muted step hides its number; otherwise the play position wins over active or inactive.
    for (int i = 0; i < numSteps; ++i)
        numberColours[(size_t)i] = sequencer.isStepMuted (i)    ? juce::Colours::transparentBlack
                                   : i == playStep              ? playingNumberColour
                                   : ((cachedActive >> i) & 1u) ? activeNumberColour
                                                                : inactiveNumberColour;
    numberStrip.draw (g, numberColours, numbersTop);

    // The preview of a right-button line, which is only applied on release.
    if (drawingLine)
    {
        g.setColour (lineColour);
        g.drawLine ({ gesturePoint, lineEnd });
    }
}

void StepsComponent::resized()
{
    valueLabel.setBounds (0, 0, valueLabelWidth, valueLabelHeight);
    placeRangeFrame();
}

void StepsComponent::placeRangeFrame()
{
    const int top = getHeight() - frameTopFromBottom;

    if (boundLane == nullptr)
    {
        // Unbound, the frame spans all 32 steps.
        rangeFrame.setBounds (0, top, stepGrid::frameRight (0, numSteps), frameHeight);
        return;
    }

    const int left = stepGrid::frameLeft (boundLane->getOffset());
    const int right = stepGrid::frameRight (boundLane->getOffset(), boundLane->getLength());
    // jmax keeps the width from going negative.
    rangeFrame.setBounds (left, top, juce::jmax (0, right - left), frameHeight);
}

//==============================================================================
void StepsComponent::mouseMove (const juce::MouseEvent& e)
{
    const int old = hoveredStep;
    // The hovered column changes only between 3 pixels from the top and the bar area's bottom;
    // elsewhere the old one stays. columnAt can fall outside 0..31, which repaintColumn ignores.
    if (e.position.y >= 3.0f && e.position.y < barAreaHeight())
        hoveredStep = stepGrid::columnAt (e.position.x);

    if (hoveredStep != old)
    {
        repaintColumn (old);
        repaintColumn (hoveredStep);
    }
}

void StepsComponent::mouseExit (const juce::MouseEvent&)
{
    const int old = hoveredStep;
    hoveredStep = -1;
    repaintColumn (old);
}

void StepsComponent::showValueLabel (int step)
{
    if (step < 0 || step >= numSteps)
        return;

    valueLabel.step = step;
    valueLabel.value = cachedValues[(size_t)step];
    valueLabel.setVisible (true);
    valueLabel.repaint();
}

void StepsComponent::mouseDown (const juce::MouseEvent& e)
{
    // Clearing first means a press that returns early leaves no gesture running.
    drawing = drawingLine = shiftingValues = false;

    if (row == nullptr)
        return;

    const auto& mods = e.mods;

    if (mods.isLeftButtonDown() && mods.isCtrlDown())
    {
        auto& view = row->getSequencerView();
        row->randomize();
        if (view.hasSelectedLane())
            view.setSelectedLane (row);
        return;
    }

    if (mods.isLeftButtonDown() && mods.isAltDown())
    {
        row->clearStepsAndMutes();
        return;
    }

    if (mods.isLeftButtonDown() && mods.isShiftDown())
    {
        // Snapshot: each drag shifts from these saved values, not from the current ones, so
        // dragging back restores them except where clamping cut them.
        savedValues = cachedValues;
        shiftingValues = true;
        return;
    }

    // The column is the press's own, whatever was hovered before.
    const int column = stepGrid::columnAt (e.position.x);
    const bool inBars = e.position.y < barAreaHeight();

    if (inBars)
    {
        if (mods.isLeftButtonDown())
            drawing = true;
        else if (mods.isRightButtonDown())
            drawingLine = true;

        // Both the stroke's start and the line's end begin at the press.
        gesturePoint = lineEnd = e.position;

        if (column != hoveredStep)
        {
            repaintColumn (hoveredStep);
            hoveredStep = column;
            repaintColumn (hoveredStep);
        }
    }
    else if (processor.getClickStepNumberMutesStep())
    {
        // Clamped, so a click left of column 0 or beyond column 31 toggles the edge step.
        const int step = stepGrid::clampedColumnAt (e.position.x);
        // Writes the lane's own mute: a step muted by the sequence stays muted.
        boundLane->setStepMute (step, !boundLane->isStepMuted (step));
        return;
    }

    // showValueLabel ignores a column outside 0..31.
    if (detailed)
        showValueLabel (column);
}

void StepsComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (row == nullptr)
        return;

    if (shiftingValues)
    {
        // Positive when the mouse has moved down, so dragging 100 pixels up adds 0.15 to every
        // value.
        const int pixelsDown = e.getDistanceFromDragStartY();
        const bool bipolar = row->isBipolar();
        for (int i = 0; i < numSteps; ++i)
            row->setStepValue (i, stepGrid::shiftedValue (savedValues[(size_t)i], pixelsDown, bipolar));
        return;
    }

    if (drawingLine)
    {
        // The old line's bounds joined with the new, widened by 2 to cover the line's thickness.
        const auto old = juce::Rectangle<float> (gesturePoint, lineEnd);
        lineEnd = e.position;
        repaint (old.getUnion ({ gesturePoint, lineEnd }).getSmallestIntegerContainer().expanded (2));
        return;
    }

    if (drawing)
    {
        // Drawing from the previous point to the current one fills in columns that a fast drag
        // skips over.
        drawValues (gesturePoint, e.position);
        gesturePoint = e.position;

        const int old = hoveredStep;
        hoveredStep = stepGrid::columnAt (e.position.x);
        if (old != hoveredStep)
        {
            repaintColumn (old);
            repaintColumn (hoveredStep);
        }

        if (detailed)
            showValueLabel (hoveredStep);
    }
}

void StepsComponent::mouseUp (const juce::MouseEvent& e)
{
    if (drawingLine)
    {
        // The line's area is taken before the values change, so the preview gets erased.
        const auto area = juce::Rectangle<float> (gesturePoint, lineEnd);
        drawingLine = false;
        if (row != nullptr)
            drawValues (gesturePoint, e.position);
        repaint (area.getSmallestIntegerContainer().expanded (2));
    }

    drawing = shiftingValues = false;

    // The label stays while its editor is open.
    if (valueLabel.getCurrentTextEditor() == nullptr)
        valueLabel.setVisible (false);
}

void StepsComponent::drawValues (juce::Point<float> from, juce::Point<float> to)
{
    if (row == nullptr)
        return;

    // An empty list comes back when the bar area has no height.
    for (const auto& sv : stepGrid::valuesAlongStroke (from, to, barAreaHeight(), row->isBipolar()))
    {
        // The row may be unbound by what a value change sets off.
        if (row == nullptr)
            return;
        row->setStepValue (sv.step, sv.value);
    }
}

void StepsComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Only detailed rows edit by typing, and only over the bars.
    if (!detailed || row == nullptr || e.position.y >= barAreaHeight())
        return;

    const int column = stepGrid::columnAt (e.position.x);
    if (column < 0 || column >= numSteps)
        return;

    showValueLabel (column);
    // The editor starts empty.
    valueLabel.setText ({}, juce::dontSendNotification);
    valueLabel.setFont (bookFont().withHeight (9.0f));
    valueLabel.showEditor();

    if (auto* ed = valueLabel.getCurrentTextEditor())
    {
        ed->setFont (bookFont().withHeight (9.0f));
        // At most 5 characters: digits, signs and a point.
        ed->setInputRestrictions (5, "1234567890-+.");
        // Places the editor in the label's right half.
        valueLabel.resized();
        valueLabel.repaint();
    }
}

//==============================================================================
void StepsComponent::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                  const juce::Rectangle<int>&, bool, bool isStretchingLeft, bool,
                                  bool isStretchingRight)
{
    if (boundLane == nullptr)
        return;

    // The edge that is not dragged holds, even when the other is dragged past it.
    int left = bounds.getX(), right = bounds.getRight();
    if (isStretchingLeft && !isStretchingRight)
        right = previousBounds.getRight();
    if (isStretchingRight && !isStretchingLeft)
    {
        left = previousBounds.getX();
        right = bounds.getX() + bounds.getWidth();
    }

    // A frame at x 59 and width 60 gives start round(3.97) = 4 and end round(8.01) = 8, so offset
    // 4 and length 4.
    const auto range = stepGrid::rangeForFrame (left, right - left, isStretchingLeft, isStretchingRight);
    boundLane->setOffset (range.offset);
    boundLane->setLength (range.length);
}

//==============================================================================
void StepsComponent::labelTextChanged (juce::Label* label)
{
    if (label != &valueLabel)
        return;

    const auto text = valueLabel.getText();
    // Empty text means nothing was typed, and the value stays as it is.
    if (text.isNotEmpty() && row != nullptr)
        row->setStepValueFromEntry (valueLabel.step, text.getFloatValue());

    // Cleared, so the next edit starts empty.
    valueLabel.setText ({}, juce::dontSendNotification);
    valueLabel.setVisible (false);
}

void StepsComponent::editorHidden (juce::Label* label, juce::TextEditor&)
{
    // Closed without a change (escape, or nothing typed): the label goes too.
    if (label == &valueLabel)
        valueLabel.setVisible (false);
}

//==============================================================================
void StepsComponent::stepMuteChanged (int step, bool) { repaintColumn (step); }

// A mute change from the lane repaints only that step's column.
void StepsComponent::laneStepMuteChanged (Lane&, juce::uint16 step, bool) { repaintColumn ((int)step); }

void StepsComponent::laneOffsetChanged (Lane&, juce::uint16)
{
    // A new offset moves the frame and changes which steps are active, so the whole row repaints.
    placeRangeFrame();
    repaint();
}

void StepsComponent::laneLengthChanged (Lane&, juce::uint16)
{
    placeRangeFrame();
    repaint();
}

} // namespace quarn
