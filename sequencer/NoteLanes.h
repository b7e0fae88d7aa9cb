#pragma once

#include "sequencer/Lane.h"

#include <array>
#include <string>

namespace quarn
{

/** Three rows of 32 steps (pitch, velocity and gate) sharing one lane's range,
    rate and mutes. The rows are a model only: the clock never plays them and
    they are saved nowhere. */
class NoteLanes : public Lane
{
public:
    static constexpr int pitchScale = 24, velocityScale = 127, gateScale = 101;
    static constexpr int defaultGate = 80;

    /** Told as its ListenerSet says: views on the message thread, whatever thread changes the rows. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pitchStepChanged (NoteLanes&, int /*step*/, int /*stored*/) {}
        virtual void velocityStepChanged (NoteLanes&, int /*step*/, int /*stored*/) {}
        virtual void gateStepChanged (NoteLanes&, int /*step*/, int /*stored*/) {}
        virtual void pitchLaneEnabledChanged (bool) {}
        virtual void velocityLaneEnabledChanged (bool) {}
        virtual void gateLaneEnabledChanged (bool) {}
        virtual void pitchLaneLockedChanged (bool) {}
        virtual void velocityLaneLockedChanged (bool) {}
        virtual void gateLaneLockedChanged (bool) {}
    };

    explicit NoteLanes (Sequencer& owner);

    /** Every step back to pitch 0, velocity 0, gate 80 and open, over the full range. */
    void resetSteps();

    int getPitch (int step) const noexcept { return get (pitch, step); }
    int getVelocity (int step) const noexcept { return get (velocity, step); }
    int getGate (int step) const noexcept { return get (gate, step); }
    void setPitch (int step, int stored);
    void setVelocity (int step, int stored);
    void setGate (int step, int stored);
    /** The setters above with the value scaled (0..1 -> stored) and truncated. */
    void setPitchValue (int step, float value);
    void setVelocityValue (int step, float value);
    void setGateValue (int step, float value);

    bool isPitchLocked() const noexcept { return pitch.locked; }
    bool isVelocityLocked() const noexcept { return velocity.locked; }
    bool isGateLocked() const noexcept { return gate.locked; }
    void setPitchLocked (bool);
    void setVelocityLocked (bool);
    void setGateLocked (bool);

    bool isPitchLaneEnabled() const noexcept { return true; }
    bool isVelocityLaneEnabled() const noexcept { return true; }
    bool isGateLaneEnabled() const noexcept { return true; }

    std::string pitchToClipboardText() const { return toText (pitch); }
    std::string velocityToClipboardText() const { return toText (velocity); }
    std::string gateToClipboardText() const { return toText (gate); }
    void pitchFromClipboardText (const std::string& text);
    void velocityFromClipboardText (const std::string& text);
    void gateFromClipboardText (const std::string& text);

    void randomize() override {}
    void stepMuteUpdated (juce::uint16, bool) override {}

    using Lane::addListener;
    using Lane::removeListener;
    void addListener (Listener* l, ToldOn toldOn = ToldOn::messageThread) { noteListeners.add (l, toldOn); }
    void removeListener (Listener* l) { noteListeners.remove (l); }

    struct Row
    {
        int scale;
        int lastSelectedLanePreset = -1;
        bool lanePresetIsBipolar = false;
        bool locked = false;
        std::array<int, numSteps> values{};
    };

    Row pitch{ pitchScale }, velocity{ velocityScale }, gate{ gateScale };

private:
    using StepCallback = void (Listener::*) (NoteLanes&, int, int);
    using LockCallback = void (Listener::*) (bool);

    static int get (const Row& row, int step) noexcept { return isValidStep (step) ? row.values[(size_t)step] : 0; }
    void set (Row& row, int step, int stored, StepCallback callback);
    void setLocked (Row& row, bool locked, LockCallback callback);
    static std::string toText (const Row& row);
    void fromText (const std::string& text, void (NoteLanes::*setter) (int, float));

    template <typename Callback>
    void notifyNoteListeners (std::uint64_t key, Callback&& callback)
    {
        noteListeners.call (key, std::forward<Callback> (callback));
    }
    /** Which of the three rows, for keeping their notifications apart. */
    std::uint64_t rowKey (const Row& row) const noexcept { return &row == &pitch ? 0 : &row == &velocity ? 1 : 2; }

    ListenerSet<Listener> noteListeners;

    JUCE_DECLARE_NON_COPYABLE (NoteLanes)
};

} // namespace quarn
