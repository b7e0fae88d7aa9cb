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

    setSelectedLane (nullptr);
    toggleLanePresets (nullptr);

    // The lanes as they are now; a change told later (a restore on another thread hands it over) finds
    // its rows already there or already gone.
    lanesChanged();
    restack();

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
    return index >= 0 && index < getNumRows() ? parameterRows[(size_t)index].view.get() : nullptr;
}

std::vector<const ParameterLane*> SequencerComponent::getShownLanes() const
{
    std::vector<const ParameterLane*> shown;
    for (auto& r : parameterRows)
        shown.push_back (r.lane.get());
    return shown;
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
        r.view->selectionChanged (row);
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
        markShapes (*r.view);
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
        playRows.push_back ({ &r.view->getSteps(), isCovered (r.view->getSteps()) });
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
        r.view->setSize (r.view->getWidth(), rowHeight);

    detailedSteps.setBounds (63, 3, getWidth() - 63, getHeight());
    laneShapes.setBounds (detailedSteps.getBounds());
}

void SequencerComponent::restack()
{
    std::vector<juce::Component*> stacked;

    if (sequencer.areNoteLanesVisible())
        for (auto* r : noteRows())
            stacked.push_back (r);

    if (sequencer.areParameterLanesVisible())
        for (auto& r : parameterRows)
            stacked.push_back (r.view.get());

    laneStack.setComponents (stacked);
}

void SequencerComponent::noteLanesVisibilityChanged (bool)
{
    restack();
    setSelectedLane (nullptr);
    toggleLanePresets (nullptr);
    repaint();
}

void SequencerComponent::lanesChanged()
{
    const auto lanes = sequencer.getLaneList();

    const auto sameLanes = std::equal (lanes.begin(), lanes.end(), parameterRows.begin(), parameterRows.end(),
                                       [] (auto& lane, auto& row) { return lane == row.lane; });
    if (sameLanes)
        return;

    // Rows whose lanes are gone go first, with the selection and the shapes grid that may point at them.
    std::vector<Row> kept;
    std::vector<Row> dropped;
    for (auto& r : parameterRows)
        (std::find (lanes.begin(), lanes.end(), r.lane) != lanes.end() ? kept : dropped).push_back (std::move (r));
    parameterRows.clear();

    if (!dropped.empty())
    {
        setSelectedLane (nullptr);
        toggleLanePresets (nullptr);
    }

    // Then one row per lane, in the lanes' order: the kept rows as they are, new ones for new lanes.
    ParameterLaneComponent* lastAdded = nullptr;
    for (auto& lane : lanes)
    {
        const auto it = std::find_if (kept.begin(), kept.end(), [&lane] (auto& r) { return r.lane == lane; });
        if (it != kept.end())
        {
            parameterRows.push_back (std::move (*it));
            kept.erase (it);
            continue;
        }

        auto view = std::make_unique<ParameterLaneComponent> (*this, *lane);
        view->setSize (laneStack.getStack().getWidth(), rowHeight);
        view->selectionChanged (nullptr);
        lastAdded = view.get();
        parameterRows.push_back ({ lane, std::move (view) });
    }

    restack();
    dropped.clear(); // out of the stack: each view goes, then the lane it held

    if (lastAdded != nullptr)
    {
        laneStack.scrollTo (lastAdded);

        if (selectedRow != nullptr)
            setSelectedLane (lastAdded);
    }
}

} // namespace quarn
