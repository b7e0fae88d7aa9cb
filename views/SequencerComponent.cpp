#include "views/SequencerComponent.h"

#include "views/LanePresetShapes.h"

#include <algorithm>

namespace quarn
{

SequencerComponent::SequencerComponent (QuarnAudioProcessorEditor& e, Sequencer& s)
    : editor (e), sequencer (s), pitchRow (*this, s.getNoteLanes()), velocityRow (*this, s.getNoteLanes()),
      gateRow (*this, s.getNoteLanes()), detailedSteps (s.getProcessor(), true), laneShapes (*this)
{
    sequencer.addListener (this);

    // No scroll bars, but the wheel still scrolls a stack taller than the panel.
    laneStack.getViewport().setScrollBarsShown (false, false, true, false);

    for (auto* r : noteRows())
        r->setSize (0, rowHeight);

    if (sequencer.areNoteLanesVisible())
        showNoteRows (true);

    setSelectedLane (nullptr);
    toggleLanePresets (nullptr);

    // The lanes as they are now; additions and removals announced later (a restore on another thread
    // posts them) find their rows already there or already gone.
    for (auto* lane : sequencer.getLaneList())
        laneAdded (lane);

    addAndMakeVisible (laneStack);
    addChildComponent (detailedSteps);
    addChildComponent (laneShapes);
}

SequencerComponent::~SequencerComponent()
{
    sequencer.removeListener (this);
    laneShapes.setTargetLane (nullptr);

    if (selectedRow != nullptr)
        selectedRow->detachSteps (detailedSteps);

    laneStack.removeAllComponents();
}

ParameterLaneComponent* SequencerComponent::getRow (int index) const noexcept
{
    return index >= 0 && index < getNumRows() ? parameterRows[(size_t)index].get() : nullptr;
}

std::array<float, 32> SequencerComponent::getLaneShape (int index, bool bipolar) const
{
    return getLanePresetShape (index, bipolar);
}

//==============================================================================
void SequencerComponent::setSelectedLane (LaneComponent* row)
{
    if (selectedRow != nullptr)
        selectedRow->detachSteps (detailedSteps);

    selectedRow = row;

    if (row != nullptr)
    {
        // The grid gives way to the detailed steps, and forgets its row: the
        // next shapes click, on any row, opens it again at once.
        toggleLanePresets (nullptr);
        detailedSteps.setVisible (true);
        row->attachSteps (detailedSteps);
    }
    else
    {
        detailedSteps.setVisible (false);
    }

    for (auto* r : noteRows())
        r->selectionChanged (row);

    for (auto& r : parameterRows)
        r->selectionChanged (row);
}

void SequencerComponent::toggleLanePresets (LaneComponent* row)
{
    LaneComponent* target = row != nullptr && row != shapesRow ? row : nullptr;

    laneShapes.setVisible (target != nullptr);
    laneShapes.setTargetLane (target);
    shapesRow = target;

    const auto markShapes = [this] (LaneComponent& r)
    {
        r.getTitleLabel().setSelected (&r == shapesRow);
        r.getTitleLabel().repaint();
    };

    for (auto* r : noteRows())
        markShapes (*r);

    for (auto& r : parameterRows)
        markShapes (*r);
}

void SequencerComponent::updatePlayPosition()
{
    // The detailed steps and the shapes grid are opaque and lie over the rows'
    // own steps; the rows show only inside the stack.
    const juce::Component* overlay = nullptr;
    if (laneShapes.isVisible())
        overlay = &laneShapes;
    else if (detailedSteps.isVisible())
        overlay = &detailedSteps;
    const auto rowsArea = laneStack.getBounds();
    const auto isCovered = [&] (juce::Component& c)
    {
        return overlay != nullptr && overlay != &c &&
               overlay->getBounds().contains (getLocalArea (&c, c.getLocalBounds()).getIntersection (rowsArea));
    };

    // Every row's own steps row, then the detailed one, under one hold of the lock.
    playRows.clear();
    for (auto& r : parameterRows)
        playRows.push_back ({ &r->getSteps(), isCovered (r->getSteps()) });
    playRows.push_back ({ &detailedSteps, isCovered (detailedSteps) });

    StepsComponent::updatePlayPositions (sequencer.getProcessor(), playRows);
}

//==============================================================================
void SequencerComponent::resized()
{
    laneStack.setBounds (getLocalBounds());

    for (auto* r : noteRows())
        r->setSize (r->getWidth(), rowHeight);

    for (auto& r : parameterRows)
        r->setSize (r->getWidth(), rowHeight);

    detailedSteps.setBounds (63, 3, getWidth() - 63, getHeight());
    laneShapes.setBounds (detailedSteps.getBounds());
}

void SequencerComponent::showNoteRows (bool show)
{
    for (auto* r : noteRows())
        laneStack.removeComponent (r);

    if (show)
    {
        int index = 0;
        for (auto* r : noteRows())
            laneStack.insertComponent (r, index++, false);
    }
}

void SequencerComponent::noteLanesVisibilityChanged (bool visible)
{
    showNoteRows (visible);
    setSelectedLane (nullptr);
    toggleLanePresets (nullptr);
    repaint();
}

void SequencerComponent::laneAdded (ParameterLane* lane)
{
    const auto shown = std::any_of (parameterRows.begin(), parameterRows.end(),
                                    [lane] (auto& r) { return &r->getParameterLane() == lane; });
    if (lane == nullptr || shown)
        return;

    auto row = std::make_unique<ParameterLaneComponent> (*this, *lane);
    row->setSize (laneStack.getStack().getWidth(), rowHeight);

    if (sequencer.areParameterLanesVisible())
        laneStack.insertComponent (row.get(), laneStack.getNumComponents(), true);

    parameterRows.push_back (std::move (row));

    if (selectedRow != nullptr)
        setSelectedLane (parameterRows.back().get());
    else
        parameterRows.back()->selectionChanged (nullptr);
}

void SequencerComponent::laneRemoved (ParameterLane& lane)
{
    setSelectedLane (nullptr);
    toggleLanePresets (nullptr);

    const auto it = std::find_if (parameterRows.begin(), parameterRows.end(),
                                  [&lane] (auto& r) { return &r->getParameterLane() == &lane; });
    if (it == parameterRows.end())
        return;

    laneStack.removeComponent (it->get());
    parameterRows.erase (it);
}

} // namespace quarn
