#pragma once

#include "editor/FilmStripKnob.h"

namespace quarn
{

class Macro;
class QuarnAudioProcessorEditor;

/** The knob of one macro. For now a plain film-strip knob that keeps the
    editor's drag-in-progress flag. */
class MacroKnob : public FilmStripKnob
{
public:
    MacroKnob (QuarnAudioProcessorEditor& owner, Macro& m) : editor (owner), macro (m) {}

    void setDragInProgress (bool inProgress) { dragInProgress = inProgress; }
    bool isDragInProgress() const noexcept { return dragInProgress; }

private:
    [[maybe_unused]] QuarnAudioProcessorEditor& editor;
    [[maybe_unused]] Macro& macro;
    bool dragInProgress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroKnob)
};

} // namespace quarn
