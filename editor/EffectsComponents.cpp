/*
 * Lays out one effect strip per slot side by side, numbering them from 1. It forwards parameter-ID
 * registration and the 100 % / 200 % image choice to each strip.
 */
#include "editor/EffectsComponents.h"

namespace quarn
{

EffectsComponents::EffectsComponents (QuarnAudioProcessorEditor& editor, std::array<MasterEffect*, numStrips> slots)
{
    setOpaque (true); // paint fills the whole panel
    // Each slot pointer is dereferenced here, so none may be null.
    for (size_t k = 0; k < numStrips; ++k)
        strips[k] = std::make_unique<EffectStripComponent> (editor, *slots[k], juce::String ((int)k + 1));

    for (auto& strip : strips)
        addAndMakeVisible (*strip);
}

EffectsComponents::~EffectsComponents()
{
    // Strips are destroyed in the reverse order of their creation.
    for (auto it = strips.rbegin(); it != strips.rend(); ++it)
        it->reset();
}

void EffectsComponents::registerParameterIds (std::unordered_map<juce::Component*, std::string>& ids)
{
    for (size_t k = 0; k < numStrips; ++k)
        strips[k]->registerParameterIds (ids, std::to_string (k + 1));
}

void EffectsComponents::loadImages (bool use200)
{
    for (auto& strip : strips)
        strip->loadImages (use200);
}

void EffectsComponents::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xFF030303)); }

void EffectsComponents::resized()
{
    // The width is split with integer division, so any remainder stays at the right edge, filled
    // by paint. For example, width 400 gives six strips of 66 pixels and leaves 4 pixels.
    const auto w = getWidth() / numStrips;
    for (size_t k = 0; k < numStrips; ++k)
        strips[k]->setBounds ((int)k * w, 0, w, getHeight());
}

} // namespace quarn
