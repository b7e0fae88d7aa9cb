#include "core/Macro.h"

#include "core/ModulationParameter.h"
#include "core/NumberText.h"
#include "core/QuarnAudioProcessor.h"

#include <algorithm>

namespace quarn
{

Macro::Macro (QuarnAudioProcessor& o, int i) : owner (o), index (i)
{
    // Every modulatable parameter fits, so adding never reallocates under the lock.
    destinations.reserve (64);
}

void Macro::addDestination (const juce::String& parameterID)
{
    if (destinationFilter && !destinationFilter (parameterID))
        return;

    // Looked up before the lock: nothing below can throw while it is held.
    auto* buffer = owner.findModulationParameter (parameterID);

    if (buffer == nullptr)
        return; // no modulatable parameter by that ID (hand-edited files): skipped

    {
        const juce::ScopedLock lock (owner.getCallbackLock());
        const std::lock_guard<std::mutex> guard (destinationsLock);

        if (holds (parameterID))
            return;

        destinations.push_back ({ parameterID, buffer });
    }

    listeners.call ([this, parameterID] (Listener& l) { l.macroDestinationAdded (*this, parameterID); });
}

void Macro::removeDestination (const juce::String& parameterID)
{
    listeners.call ([this, parameterID] (Listener& l) { l.macroDestinationRemoved (*this, parameterID); });

    const juce::ScopedLock lock (owner.getCallbackLock());
    const std::lock_guard<std::mutex> guard (destinationsLock);
    destinations.erase (std::remove_if (destinations.begin(), destinations.end(),
                                        [&] (const Destination& d) { return d.parameterID == parameterID; }),
                        destinations.end());
}

void Macro::clearDestinations()
{
    for (;;)
    {
        juce::String id;
        {
            const std::lock_guard<std::mutex> guard (destinationsLock);
            if (destinations.empty())
                return;
            id = destinations.front().parameterID;
        }

        listeners.call ([this, id] (Listener& l) { l.macroDestinationRemoved (*this, id); });

        const juce::ScopedLock lock (owner.getCallbackLock());
        const std::lock_guard<std::mutex> guard (destinationsLock);
        // A listener may have removed it meanwhile: remove this ID, not blindly the first entry.
        destinations.erase (std::remove_if (destinations.begin(), destinations.end(),
                                            [&] (const Destination& d) { return d.parameterID == id; }),
                            destinations.end());
    }
}

bool Macro::hasDestination (const juce::String& parameterID) const
{
    const std::lock_guard<std::mutex> guard (destinationsLock);
    return holds (parameterID);
}

std::vector<Macro::Destination> Macro::getDestinations() const
{
    const std::lock_guard<std::mutex> guard (destinationsLock);
    return destinations;
}

bool Macro::holds (const juce::String& parameterID) const
{
    return std::any_of (destinations.begin(), destinations.end(),
                        [&] (const Destination& d) { return d.parameterID == parameterID; });
}

void Macro::copyToEachDestination (int numSamples) noexcept
{
    if (source == nullptr)
        return;

    numSamples = std::min (numSamples, source->getBlockSize());

    for (auto& d : destinations)
        if (d.buffer != source && d.buffer->getBlockSize() >= numSamples)
            d.buffer->copySmoothedFrom (*source, numSamples);
}

void Macro::setSourceParameter (const juce::String& parameterID)
{
    source = owner.findModulationParameter (parameterID);
}

void Macro::loadFromXml (const juce::XmlElement& element)
{
    clearDestinations();

    // Only the words kept are read, however long the text is; a word longer than any ID names none.
    for (const auto& word : leadingWords (element, (size_t)maxStoredWords))
        addDestination (juce::String::fromUTF8 (word.data(), (int)word.size()));
}

} // namespace quarn
