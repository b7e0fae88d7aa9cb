#pragma once

#include "sequencer/HostTransport.h"
#include "sequencer/NoteLanes.h"
#include "sequencer/ParameterLane.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quarn
{

class QuarnAudioProcessor;
class ModulationParameter;

/** The step sequencer: its parameter lanes, the note lanes, the sequence range
    and mutes that bound every lane, the lock, and the clock that steps the
    lanes on the audio thread.

    Lanes are shared: the sequence holds each lane it plays, and whoever reads the lane list
    (getLaneList) or shows a lane holds it too, so a lane removed on one thread stays whole for
    another thread or a view still using it, and is freed with its last holder. The list itself
    changes under both the processor's callback lock (the audio thread walks it under that lock)
    and lanesLock (which every other read takes).

    One structural change of the lane list runs at a time: adding and removing lanes, and every
    load that replaces them (a restore, a sequencer preset, the default sequence), hold
    structureLock from their first lane change to their last, so two threads loading at once
    leave the lanes of one load, never a mix. The audio thread never takes it. Listeners are told
    outside these locks. Step values, ranges and mutes are single atomic values. */
class Sequencer : private ParameterLane::Listener
{
public:
    static constexpr int numSteps = Lane::numSteps;
    static constexpr int numDefaultLanes = 9;
    /** Lanes beyond this many in a stored sequence are not read. */
    static constexpr int maxLanes = 64;
    /** A sequencer preset file (or the desktop file) larger than this is passed over unread: one
        that the plug-in writes holds a few kilobytes. */
    static constexpr juce::int64 maxPresetFileBytes = 1024 * 1024;

    /** Told as its ListenerSet says: views on the message thread, at once when the change is made
        there, else handed over there, coalesced. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void noteLanesVisibilityChanged (bool /*visible*/) {}
        virtual void parameterLanesVisibilityChanged (bool /*visible*/) {}
        /** The lane list changed (lanes added, removed or replaced): read it with getLaneList().
            Told once a structural change is over, once for a whole restore or preset load. */
        virtual void lanesChanged() {}
        virtual void stepMuteChanged (int /*step*/, bool /*muted*/) {}
        virtual void sequencerPresetChanged (const std::string& /*name*/, bool /*fromProcessorReset*/) {}
        virtual void sequencerLockChanged (bool /*locked*/) {}
        virtual void parameterModulated (ModulationParameter*) {}
        virtual void parameterUnmodulated (ModulationParameter*) {}
        virtual void sequenceOffsetChanged (juce::uint16 /*offset*/) {}
        virtual void sequenceLengthChanged (juce::uint16 /*length*/) {}
    };

    explicit Sequencer (QuarnAudioProcessor& owner);
    ~Sequencer() override;

    QuarnAudioProcessor& getProcessor() const noexcept { return processor; }

    //==============================================================================
    // Lanes
    int getNumLanes() const noexcept;
    /** Throws std::out_of_range for an index outside the lanes. The reference is good while the
        lane is in the sequence: where another thread may change the list, use getLaneList(). */
    ParameterLane& getLane (int index) const;
    /** The same lookup without throwing: null outside the lanes. */
    ParameterLane* getParameterLane (int index) const noexcept;
    int getNumParameterLanes() const noexcept { return getNumLanes(); }
    /** The lanes in order, taken at once and held: each stays whole while the list is kept, also
        when another thread removes it meanwhile. */
    std::vector<std::shared_ptr<ParameterLane>> getLaneList() const;
    /** Whether the lane is (still) one of the sequence's. */
    bool containsLane (const ParameterLane* lane) const;

    /** Adds a lane at the end. The pointer is good while the lane is in the sequence. */
    ParameterLane* addLane();
    /** Removes one of this sequencer's lanes. Its destination passes to another
        lane on the same parameter, or stops being modulated. */
    void removeLane (ParameterLane& lane);
    void removeAllLanes();
    bool isDestinationAssigned (const ModulationParameter* parameter) const noexcept;
    /** The first lane other than except whose destination is parameter. */
    ParameterLane* findLaneWithDestination (const ModulationParameter* parameter,
                                            const ParameterLane* except = nullptr) const noexcept;

    NoteLanes& getNoteLanes() noexcept { return noteLanes; }

    //==============================================================================
    // Sequence range and mutes
    int getOffset() const noexcept { return offset.load (std::memory_order_relaxed); }
    int getLength() const noexcept { return length.load (std::memory_order_relaxed); }
    void setOffset (int newOffset);
    void setLength (int newLength);

    bool isStepMuted (int step) const noexcept;
    void setStepMute (int step, bool muted);
    void clearMutes();
    void randomizeMutes();

    //==============================================================================
    bool isSequencerLocked() const noexcept { return locked.load(); }
    void setSequencerLocked (bool shouldLock);
    void randomizeAllLanes();

    bool areParameterLanesVisible() const noexcept { return parameterLanesVisible.load(); }
    bool areNoteLanesVisible() const noexcept { return noteLanesVisible.load(); }

    void addListener (Listener* l, ToldOn toldOn = ToldOn::messageThread) { listeners.add (l, toldOn); }
    void removeListener (Listener* l) { listeners.remove (l); }

    //==============================================================================
    std::unique_ptr<juce::XmlElement> createXml() const;
    /** Replaces every lane with the stored ones and reads the range and mutes.
        Every number is bounded; nothing read from the element can throw. */
    void loadFromXml (const juce::XmlElement& element);

    //==============================================================================
    // Sequencer presets: the ".xml" files of sequencerPresetsFolder, listed once
    // when the sequencer is built, and one file on the user's desktop.

    /** Relists the presets folder (regular files ending in ".xml", any case) in natural order. */
    void scanSequencerPresets();
    /** The names of the listed presets whose files still exist (the others are dropped). */
    std::vector<std::string> getSequencerPresetNames();
    /** The name of the preset loaded last, empty for the default sequence. */
    std::string getCurrentSequencerPresetName() const;
    /** The file of the preset loaded last, none for the default sequence. */
    std::optional<juce::File> getCurrentSequencerPresetFile() const;

    /** Unlock, then load the next preset that can be read; after the last, the
        default sequence. Files that cannot be read are skipped; when nothing is
        loaded, nothing changes, the lock included. */
    void loadNextSequencerPreset();
    void loadPreviousSequencerPreset();
    /** Loads the first preset of that name (the lock stays as it is); an unknown
        name loads the default. A file that cannot be read changes nothing.
        Returns true when the named preset was loaded. */
    bool loadSequencerPreset (const std::string& name);

    /** The default sequence: unlocked, open mutes, the full range, and every lane
        in its default shape, lanes 0, 1 and 8 disabled. The lanes stay: their
        number and destinations do not change. */
    void loadDefaultSequencerPreset (bool fromProcessorReset);

    /** "sequencer-preset.xml" on the user's desktop. */
    static juce::File getDesktopPresetFile();
    /** Writes the sequence to the desktop file (creating the desktop folder when
        needed, replacing the file only once the new one is complete). */
    bool saveSequencerPresetToDesktop() const;
    /** Reads the desktop file into the sequence; a file that cannot be read
        changes nothing. Touches neither the current preset nor the lock. */
    bool loadSequencerPresetFromDesktop();

    /** The rate and polarity of the lane copied last, for pasting. */
    std::unique_ptr<int> copiedLaneRate;
    std::unique_ptr<bool> copiedLaneIsBipolar;

    //==============================================================================
    // Clock
    /** Message thread: a new sample rate recomputes the step timing. */
    void prepareToPlay (double sampleRate);
    void setSampleRate (double sampleRate);
    double getSampleRate() const noexcept { return sampleRate; }

    /** Audio thread, inside the callback lock: advances every lane over numSamples
        samples that start startSample samples after the beginning of the host
        block described by transport, writing modulation points into the lanes'
        destinations. Allocates nothing. */
    void advanceBlock (const HostTransport& transport, int startSample, int numSamples) noexcept;

    /** The tempo in use, in quarter notes per minute (any thread). */
    double getBpm() const noexcept { return bpm.load (std::memory_order_relaxed); }
    /** Audio thread: sets the tempo and recomputes the step timing when it changed. */
    void setBpm (double newBpm) noexcept;

    double getStepsPerSample() const noexcept { return stepsPerSample; }
    double getSamplesPerStep() const noexcept { return samplesPerStep; }
    double getStepPosition() const noexcept { return stepPosition; }
    /** The sample of the current piece that the clock is at; read by the step triggers. */
    int getSampleIndex() const noexcept { return sampleIndex; }
    /** Where a step starts in the grid, including the swing of the last block. */
    double getStepStart (int step) const noexcept;

    /** Steps per quarter note of a "sequencer-rate" index; any other index gives 1. */
    static double stepsPerBeat (int rateIndex) noexcept;

private:
    /** Parses the file first: false (and the lanes and the lock untouched) when it is no XML or
        larger than maxPresetFileBytes, which is refused before it is read; otherwise unlocks the
        sequencer when asked, then loads. */
    bool loadSequencerPresetFile (const juce::File& file, bool unlockFirst = false);
    void loadListedPreset (const juce::File& file);

    void laneDestinationAssigned (ParameterLane&, ModulationParameter*) override;
    void laneDestinationRemoved (ParameterLane&, ModulationParameter*) override;

    /** Holds structureLock for one structural change of the lane list; the outermost one tells the
        listeners once it is over, when the list changed. */
    class StructuralChange
    {
    public:
        explicit StructuralChange (Sequencer& s);
        ~StructuralChange();

    private:
        Sequencer& sequencer;
        std::unique_lock<std::recursive_mutex> lock;
        JUCE_DECLARE_NON_COPYABLE (StructuralChange)
    };
    friend class StructuralChange;

    int countLanesWithDestination (const ModulationParameter* parameter) const noexcept;
    void updateStepRate() noexcept;
    /** hostStarted: the host began to play with this block, so the lane plays the step that it is placed in
        from the block's first sample, as after a jump. */
    void advanceLane (Lane& lane, int numSamples, bool align, double alignedStepPosition, bool hostStarted) noexcept;
    /** The lane's block when it only moves on exactly as in the quiet block before; false (and nothing
        done) otherwise. */
    bool advanceQuietLane (Lane& lane, int numSamples, bool align, double alignedStepPosition, int sequenceOffset,
                           double swing) noexcept;

    template <typename Callback>
    void notify (Callback&& callback)
    {
        listeners.call (std::forward<Callback> (callback));
    }

    template <typename Callback>
    void notify (std::uint64_t key, Callback&& callback)
    {
        listeners.call (key, std::forward<Callback> (callback));
    }

    QuarnAudioProcessor& processor;
    ListenerSet<Listener> listeners;

    // Clock state, audio thread (and prepareToPlay under the callback lock).
    int lastRateIndex = -1;
    int lastSwing = -101;
    std::atomic<double> swingShift{ 0.0 }; // steps the odd steps start late (negative: early)
    int lastHostSync = -1;                 // -1: no block yet, so the first block reports the state
    bool hostWasPlaying = false;           // the host placed the lanes in the last block
    std::atomic<double> bpm{ 120.0 };
    double lastBpm = -1.0;
    int sampleIndex = 0;
    double sampleRate = 0.0;
    double stepPosition = 0.0;
    double stepsPerSample = 0.0;
    double samplesPerStep = 0.0;

    // Changed under both the callback lock (the audio thread walks the lanes under it) and lanesLock, which
    // the other threads' reads take; only inside a StructuralChange.
    std::vector<std::shared_ptr<ParameterLane>> lanes;
    mutable std::recursive_mutex lanesLock;
    std::recursive_mutex structureLock;
    int structureDepth = 0;       // under structureLock
    bool laneListChanged = false; // under structureLock: to be told when the outermost change ends
    std::array<std::atomic<bool>, numSteps> stepMutes{};
    std::atomic<int> offset{ 0 }, length{ numSteps };
    NoteLanes noteLanes;
    std::vector<juce::File> presetFiles;
    std::unique_ptr<juce::File> currentPreset; // a restore may reset it on its own thread: under presetLock
    mutable std::mutex presetLock;
    std::atomic<bool> parameterLanesVisible{ true };
    std::atomic<bool> noteLanesVisible{ false };
    std::atomic<bool> locked{ false };

    JUCE_DECLARE_NON_COPYABLE (Sequencer)
};

} // namespace quarn
