#include "views/SequencerComponent.h"

#include "editor/LookAndFeel.h"
#include "views/LanePresetShapes.h"

#include <algorithm>

namespace quarn
{

SequencerComponent::SequencerComponent (QuarnAudioProcessorEditor& e, Sequencer& s)
    : editor (e), sequencer (s), pitchRow (*this, s.getNoteLanes()), velocityRow (*this, s.getNoteLanes()),
      gateRow (*this, s.getNoteLanes()), detailedSteps (s.getProcessor(), true), laneShapes (*this)
{
    sequencer.addListener (this);

    // The panel paints its own background, so the editor's artwork is not drawn beneath the rows.
    setOpaque (true);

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
    spareRows.clear(); // hidden children of the stack: each leaves it as it goes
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

    const auto markShapes = [this] (LaneComponent& r) { r.getTitleLabel().setSelected (&r == shapesRow); };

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
void SequencerComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colour (LookAndFeel::sequencerPanel)); }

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

    laneStack.setComponents (stacked, true);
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

    // A row that leaves or shows another lane takes the selection and the shapes grid with it.
    const auto common = std::min (lanes.size(), parameterRows.size());
    const bool rowsChange = lanes.size() < parameterRows.size() ||
                            !std::equal (lanes.begin(), lanes.begin() + (std::ptrdiff_t)common, parameterRows.begin(),
                                         [] (auto& lane, auto& row) { return lane == row.lane; });
    if (rowsChange)
    {
        setSelectedLane (nullptr);
        toggleLanePresets (nullptr);
    }

    while (parameterRows.size() > lanes.size())
    {
        spareRows.push_back (std::move (parameterRows.back()));
        parameterRows.pop_back();
    }

    for (size_t i = 0; i < common; ++i)
        if (auto& row = parameterRows[i]; row.lane != lanes[i])
        {
            row.view->bindLane (*lanes[i]);
            row.lane = lanes[i];
        }

    ParameterLaneComponent* lastAdded = nullptr;
    for (size_t i = parameterRows.size(); i < lanes.size(); ++i)
    {
        Row row;
        if (!spareRows.empty())
        {
            row = std::move (spareRows.back());
            spareRows.pop_back();
            row.view->bindLane (*lanes[i]);
            row.lane = lanes[i];
        }
        else
        {
            row = { lanes[i], std::make_unique<ParameterLaneComponent> (*this, *lanes[i]) };
            row.view->setSize (laneStack.getStack().getWidth(), rowHeight);
        }

        row.view->selectionChanged (nullptr);
        lastAdded = row.view.get();
        parameterRows.push_back (std::move (row));
    }

    restack();

    // No more spare rows than the sequence can have lanes.
    while (spareRows.size() > (size_t)Sequencer::maxLanes)
        spareRows.pop_back();

    if (lastAdded != nullptr)
    {
        laneStack.scrollTo (lastAdded);

        if (selectedRow != nullptr)
            setSelectedLane (lastAdded);
    }
}

} // namespace quarn
