#pragma once

#include <juce_core/juce_core.h>

#include <set>

namespace quarn
{

class QuarnAudioProcessor;
class ModulationParameter;

/** One effect slot of the strip of six: an effect type, three parameters and a mix. */
class MasterEffect
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void effectTypeChanged (int /*type*/) {}
    };

    MasterEffect (QuarnAudioProcessor& processor, const juce::String& param1ID, const juce::String& param2ID,
                  const juce::String& param3ID, const juce::String& mixID, const juce::String& masterMixID);
    ~MasterEffect();

    void addListener (Listener* l) { listeners.insert (l); }
    void removeListener (Listener* l) { listeners.erase (l); }

    void setType (int newType);
    int getType() const noexcept { return type; }

    void setBlockSize (int numSamples);
    void prepare (double sampleRate);

    /** Audio thread: processes numSamples samples of both channels in place. */
    void process (float* left, float* right, int numSamples) noexcept;

private:
    std::set<Listener*> listeners;
    QuarnAudioProcessor& processor;
    int type = 0;
    ModulationParameter *param1, *param2, *param3, *mix, *masterMix;
    double sampleRate = 0.0;
};

} // namespace quarn
