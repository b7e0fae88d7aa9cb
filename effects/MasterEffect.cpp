#include "effects/MasterEffect.h"

#include "core/QuarnAudioProcessor.h"

namespace quarn
{

MasterEffect::MasterEffect (QuarnAudioProcessor& p, const juce::String& param1ID, const juce::String& param2ID,
                            const juce::String& param3ID, const juce::String& mixID, const juce::String& masterMixID)
    : processor (p), param1 (&p.getModulationParameter (param1ID)), param2 (&p.getModulationParameter (param2ID)),
      param3 (&p.getModulationParameter (param3ID)), mix (&p.getModulationParameter (mixID)),
      masterMix (&p.getModulationParameter (masterMixID))
{
}

MasterEffect::~MasterEffect() = default;

void MasterEffect::setType (int newType)
{
    {
        const juce::ScopedLock lock (processor.getCallbackLock());
        type = toEffectType (newType);
        prepare (sampleRate);
    }

    for (auto* l : listeners)
        l->effectTypeChanged (newType);
}

void MasterEffect::setBlockSize (int) {}

void MasterEffect::prepare (double newSampleRate) { sampleRate = newSampleRate; }

void MasterEffect::process (float*, float*, int) noexcept {}

} // namespace quarn
