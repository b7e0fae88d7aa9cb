#pragma once

#include "core/Macro.h"
#include "editor/MenuKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quarn
{

class QuarnAudioProcessorEditor;

/** The knob of one macro: shows in the macro's colour whether the macro drives
    anything, takes effect parameters dropped on it from their labels, and its
    right-button menu attaches and detaches destinations. */
class MacroKnob : public MenuKnob, public juce::DragAndDropTarget, private Macro::Listener
{
public:
    MacroKnob (QuarnAudioProcessorEditor& owner, Macro& m);
    ~MacroKnob() override;

    Macro& getMacro() const noexcept { return macro; }

    /** Set by the editor while any drag runs. */
    void setDragInProgress (bool inProgress);
    bool isDragInProgress() const noexcept { return dragInProgress; }
    bool isHovering() const noexcept { return hovering; }
    bool isDropRefused() const noexcept { return dropRefused; }

    //==============================================================================
    static constexpr int detachAllId = 1, firstAttachId = 100, firstDetachId = 1000;

    /** The parameter IDs the menu's items stand for, taken when it was built, so
        its result acts on what the user saw. */
    struct MenuEntries
    {
        std::vector<juce::String> attach; // item firstAttachId + i -> attach[i]
        std::vector<juce::String> detach; // item firstDetachId + i -> detach[i]
    };

    /** The assignment menu: "ATTACH" (every effect parameter, sorted by name),
        "DETACH" (the macro's destinations) and "DETACH ALL". */
    juce::PopupMenu createMenu (MenuEntries& entries) const;
    void handleMenuResult (int result, const MenuEntries& entries);

    //==============================================================================
    void paintOverChildren (juce::Graphics&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return false; }

private:
    void showMenu() override;
    void macroDestinationAdded (Macro&, const juce::String&) override { repaint(); }
    void macroDestinationRemoved (Macro&, const juce::String&) override { repaint(); }

    QuarnAudioProcessorEditor& editor;
    Macro& macro;
    bool hovering = false;
    bool dragInProgress = false;
    bool dropRefused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroKnob)
};

} // namespace quarn
