#pragma once

#include "core/ListenerSet.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <vector>

namespace quarn
{

class QuarnAudioProcessor;
class ModulationParameter;

/** One macro knob's list of destination parameters: every block the knob's
    smoothed values are copied over the smoothed buffers of its destinations. */
class Macro
{
public:
    /** Told as its ListenerSet says: views on the message thread, whatever thread changes the list. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void macroDestinationAdded (Macro& /*macro*/, const juce::String& /*parameterID*/) {}
        virtual void macroDestinationRemoved (Macro& /*macro*/, const juce::String& /*parameterID*/) {}
    };

    struct Destination
    {
        juce::String parameterID;
        ModulationParameter* buffer = nullptr;
    };

    Macro (QuarnAudioProcessor& owner, int index);

    void addDestination (const juce::String& parameterID);
    void removeDestination (const juce::String& parameterID);
    void clearDestinations();
    bool hasDestination (const juce::String& parameterID) const;
    /** Whether the destination filter lets addDestination take the ID (true without a filter). */
    bool acceptsDestination (const juce::String& parameterID) const
    {
        return !destinationFilter || destinationFilter (parameterID);
    }

    /** Audio thread: copies numSamples values of the knob over every destination. */
    void copyToDestinations (int numSamples) noexcept
    {
        if (!destinations.empty())
            copyToEachDestination (numSamples);
    }

    void setSourceParameter (const juce::String& parameterID);
    void setDestinationFilter (std::function<bool (const juce::String&)> filter)
    {
        destinationFilter = std::move (filter);
    }

    /** Reads the destination IDs of the element's text: at most maxStoredWords
        words are read (a list holds each of the 33 modulatable parameters at
        most once), the rest is passed over unread. */
    void loadFromXml (const juce::XmlElement& element);
    static constexpr int maxStoredWords = 64;

    int getIndex() const noexcept { return index; }
    /** A copy of the list: a restore may change it on another thread meanwhile. */
    std::vector<Destination> getDestinations() const;
    ModulationParameter* getSource() const noexcept { return source; }

    void addListener (Listener* l, ToldOn toldOn = ToldOn::messageThread) { listeners.add (l, toldOn); }
    void removeListener (Listener* l) { listeners.remove (l); }

private:
    void copyToEachDestination (int numSamples) noexcept;
    bool holds (const juce::String& parameterID) const; // with destinationsLock held

    QuarnAudioProcessor& owner;
    ListenerSet<Listener> listeners;
    int index;
    std::function<bool (const juce::String&)> destinationFilter;
    // Changed under both the callback lock (the audio thread reads the list under it) and destinationsLock,
    // which the other threads' reads take.
    std::vector<Destination> destinations;
    mutable std::mutex destinationsLock;
    ModulationParameter* source = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Macro)
};

} // namespace quarn
