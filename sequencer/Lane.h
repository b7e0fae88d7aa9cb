#pragma once

#include "core/ListenerSet.h"
#include "core/ProcessorListener.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>

namespace quarn
{

class Sequencer;

/** One row of 32 steps that the sequencer clock walks through: its own range
    inside the step grid, the part of it that the sequence range leaves
    playing, a speed factor, per-step mutes, the play position and one action
    per step.

    Every value that the audio thread reads is a single atomic value, written
    by the message thread without a lock.

    A lane is a ProcessorListener that takes none of the processor's
    notifications, so it does not join the processor's listeners: joining from
    this base's constructor would let another thread tell a lane that is not
    built yet. */
class Lane : public ProcessorListener
{
public:
    static constexpr int numSteps = 32;
    static constexpr int numRates = 27;
    static constexpr int defaultRate = 10; // "1" X

    /** Told as its ListenerSet says: views on the message thread, whatever thread changes the lane. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void laneOffsetChanged (Lane&, juce::uint16 /*offset*/) {}
        virtual void laneLengthChanged (Lane&, juce::uint16 /*length*/) {}
        virtual void laneStepMuteChanged (Lane&, juce::uint16 /*step*/, bool /*muted*/) {}
        virtual void laneRateChanged (Lane&, juce::uint16 /*rateIndex*/) {}
    };

    explicit Lane (Sequencer& owner);
    ~Lane() override;

    Sequencer& getSequencer() const noexcept { return sequencer; }

    //==============================================================================
    int getOffset() const noexcept { return offset.load (std::memory_order_relaxed); }
    int getLength() const noexcept { return length.load (std::memory_order_relaxed); }
    void setOffset (int newOffset);
    void setLength (int newLength);

    /** The overlap of the lane's range with the sequence range, in steps; zero
        or less means the lane does not play. */
    double getEffectiveLength() const noexcept { return effectiveLength.load (std::memory_order_relaxed); }
    bool hasEffectiveLength() const noexcept { return getEffectiveLength() > 0.0; }
    /** The first step that plays: the later of the lane's and the sequence's offset. */
    int getPlayStart() const noexcept;
    bool isStepInRange (int step) const noexcept;
    /** Recomputes the effective length against the sequence range. */
    void updateEffectiveLength() noexcept;

    //==============================================================================
    /** The speed factor, an index into noteDivisionNamesDescending (10 = "1"). */
    int getRate() const noexcept { return rateIndex.load (std::memory_order_relaxed); }
    void setRate (int index);
    double getRateFactor() const noexcept { return rateFactor.load (std::memory_order_relaxed); }
    /** The speed factor of a rate index; an index outside 0..26 gives 0.0625. */
    static double rateFactorForIndex (int index) noexcept;

    //==============================================================================
    /** Muted by the lane itself or by the sequence. */
    bool isStepMuted (int step) const noexcept;
    /** Muted by the lane itself. */
    bool isLaneStepMuted (int step) const noexcept;
    void setStepMute (int step, bool muted);

    //==============================================================================
    /** The absolute step under the play position, -1 before the lane first played. */
    int getCurrentStep() const noexcept { return currentStep.load (std::memory_order_relaxed); }
    /** The play position in steps from the start of the effective range. */
    double getPosition() const noexcept { return position.load (std::memory_order_relaxed); }
    /** Sets the play position, wrapped into the effective range; ignored while
        the lane does not play. Under the callback lock when blocks are running. */
    void setPosition (double newPosition) noexcept;
    bool isReversed() const noexcept { return reversed; }

    virtual void randomize() = 0;
    virtual void stepMuteUpdated (juce::uint16 /*step*/, bool /*muted*/) {}

    void addListener (Listener* l, ToldOn toldOn = ToldOn::messageThread) { listeners.add (l, toldOn); }
    void removeListener (Listener* l) { listeners.remove (l); }

protected:
    template <typename Callback>
    void notifyLaneListeners (Callback&& callback)
    {
        listeners.call (std::forward<Callback> (callback));
    }

    /** The same for a change to one step: the views hear of each step's latest change. */
    template <typename Callback>
    void notifyLaneListeners (int step, Callback&& callback)
    {
        listeners.call ((std::uint64_t)step, std::forward<Callback> (callback));
    }

    static bool isValidStep (int step) noexcept { return step >= 0 && step < numSteps; }

    Sequencer& sequencer;

public:
    /** The action of each step, filled by every subclass in its constructor;
        run on the audio thread when the play position enters the step. */
    std::array<std::function<void()>, numSteps> stepTriggers;

private:
    friend class Sequencer; // the clock keeps its per-lane state here

    /** Audio thread: runs the action of a step record. */
    void fireStep (int record)
    {
        auto& trigger = stepTriggers[(size_t)(reversed ? numSteps - 1 - record : record)];
        if (trigger)
            trigger();
    }

    ListenerSet<Listener> listeners;
    std::atomic<int> offset{ 0 }, length{ numSteps }, effectiveLength{ numSteps };
    std::atomic<int> rateIndex{ defaultRate };
    std::atomic<double> rateFactor{ 1.0 };
    std::atomic<double> position{ 0.0 };
    std::atomic<int> currentStep{ -1 };
    std::array<std::atomic<bool>, numSteps> ownMutes{};
    bool reversed = false;

    // Clock state, touched only by the audio thread (or under the callback lock).
    int lastFiredStep = -1;            // relative step fired last
    std::atomic<bool> newPass{ true }; // the lane started a pass (or jumped) since that step fired

    /** What the clock learnt in a block where the lane only moved on, for the blocks after it: while the
        position is where that block left it and nothing the position depends on has changed, the lane is
        still in step k and every sample adds exactly delta to the position, within its binade (bottom to
        top) and up to the next step start or pass end (nextEvent). While the host places the lanes, the
        same holds for any position in that step and binade. */
    struct QuietRun
    {
        bool valid = false;
        int playStart = 0, span = 0, k = 0;
        double position = 0.0, increment = 0.0, swing = 0.0, tolerance = 0.0;
        double kStart = 0.0, nextEvent = 0.0, bottom = 0.0, top = 0.0, delta = 0.0;
    };
    QuietRun quietRun;

    /** How many whole passes the host's position put the lane past last time: usually the same in the next
        block, so the next placement needs no division. */
    double hostPasses = 0.0;

    JUCE_DECLARE_NON_COPYABLE (Lane)
};

} // namespace quarn
