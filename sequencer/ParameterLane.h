#pragma once

#include "sequencer/Lane.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>

namespace quarn
{

class ModulationParameter;

/** A lane whose 32 step values modulate one destination parameter: when the
    clock enters a step, the step's value (with the sequencer's random
    variation) becomes a modulation point of the destination's buffer. */
class ParameterLane : public Lane
{
public:
    static constexpr int numLanePresets = 35;
    /** A step value read from a state, a preset or a clipboard text is kept
        within -stepValueBound..stepValueBound: wider than anything the editor
        makes (a typed percentage of five characters gives at most 999.99). */
    static constexpr float stepValueBound = 1000.0f;

    /** Told as its ListenerSet says: views on the message thread, the sequencer on the thread that
        changes the lane. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void laneDestinationAssigned (ParameterLane&, ModulationParameter*) {}
        virtual void laneDestinationRemoved (ParameterLane&, ModulationParameter* /*old*/) {}
        virtual void laneStepValueChanged (ParameterLane&, int /*step*/, float /*value*/) {}
        virtual void laneEnabledChanged (bool) {}
        virtual void laneLockedChanged (bool) {}
    };

    /** Lanes are made only by Sequencer::addLane. */
    explicit ParameterLane (Sequencer& owner);
    ~ParameterLane() override;

    int getNumSteps() const noexcept { return numSteps; }
    float getStepValue (int step) const noexcept;
    /** Ignored while locked. The value is stored as it is given, also outside
        0..1 (the step trigger bounds what it plays); only a value that is not
        finite counts as 0. */
    void setStepValue (int step, float value);

    bool isLocked() const noexcept { return locked.load (std::memory_order_relaxed); }
    void setLocked (bool shouldLock);
    bool isEnabled() const noexcept { return enabled.load (std::memory_order_relaxed); }
    void setEnabled (bool shouldEnable);

    ModulationParameter* getDestination() const noexcept { return destination.load(); }
    /** The destination's parameter ID, empty without one. */
    juce::String getDestinationID() const;
    /** Re-targets the lane under the processor's callback lock; the listeners
        hear about it after the lock is released. A lane out of the sequence (removed while a
        view still showed it) takes no new destination. */
    void setDestination (ModulationParameter* parameter);
    /** The buffer of a parameter ID; an ID without one leaves the lane without a destination. */
    void setDestination (const juce::String& parameterID);
    /** Throws std::runtime_error for an ID without a modulation buffer. */
    void setDestinationByID (const std::string& parameterID);

    bool isBipolar() const noexcept;

    /** Full range, rate "1" X, unlocked, enabled, no mutes, and a ramp or all
        zeros depending on the processor's setting. */
    void applyDefaultShape();
    void randomize() override;

    /** "lane ", the 32 values, then 32 mutes (by the lane or the sequence), each followed by a blank. */
    std::string toClipboardText() const;
    /** Reads a text written by toClipboardText; any other text is reported on
        the standard error stream and changes nothing. */
    void fromClipboardText (const std::string& text);

    std::unique_ptr<juce::XmlElement> createXml() const;
    /** Reads a "parameter" element; every number is bounded and an unknown
        destination leaves the lane without one. */
    void loadFromXml (const juce::XmlElement& element);

    using Lane::addListener;
    using Lane::removeListener;
    void addListener (Listener* l, ToldOn toldOn = ToldOn::messageThread) { parameterListeners.add (l, toldOn); }
    void removeListener (Listener* l) { parameterListeners.remove (l); }

    /** The built-in shape applied last (0..34), -1 for none; any step edit resets it. */
    std::atomic<int> lastSelectedLanePreset{ -1 };
    std::atomic<bool> lanePresetIsBipolar{ false };
    /** The polarity taken from the destination, used while there is none. */
    std::atomic<bool> bipolar{ false };

private:
    /** Audio thread: writes step i as a modulation point at the clock's sample. */
    void stepTrigger (int step) noexcept;

    template <typename Callback>
    void notifyParameterListeners (Callback&& callback)
    {
        parameterListeners.call (std::forward<Callback> (callback));
    }

    template <typename Callback>
    void notifyParameterListeners (int step, Callback&& callback)
    {
        parameterListeners.call ((std::uint64_t)step, std::forward<Callback> (callback));
    }

    friend class Sequencer;

    ListenerSet<Listener> parameterListeners;
    std::atomic<ModulationParameter*> destination{ nullptr };
    std::atomic<bool> inSequence{ false }; // set and cleared by the sequencer under the callback lock
    std::array<std::atomic<float>, numSteps> stepValues{};
    std::atomic<bool> enabled{ true }, locked{ false };
    juce::Random random; // the step variation; used only by the audio thread

    JUCE_DECLARE_NON_COPYABLE (ParameterLane)
};

} // namespace quarn
