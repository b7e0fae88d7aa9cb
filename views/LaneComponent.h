#pragma once

#include "editor/DraggableComboBox.h"
#include "editor/FilmStripButton.h"
#include "editor/FilmStripToggle.h"
#include "sequencer/Lane.h"
#include "views/LaneRowOwner.h"
#include "views/StepsComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <string>

namespace quarn
{

class QuarnAudioProcessor;

/** The base of every lane row of the sequencer view: the lane's title (which
    turns into four small buttons under the mouse), the disable, lock and
    select toggles, the rate box, the row's own steps row and the lane's menu
    of edits. The row draws nothing itself.

    The steps rows bound to a row (its own, and the view's detailed one while
    the row is selected) read and write the lane only through the virtual
    operations below, so one steps row serves every kind of lane. */
class LaneComponent : public juce::Component,
                      public juce::Button::Listener,
                      public juce::ComboBox::Listener,
                      public Lane::Listener
{
public:
    static constexpr int numSteps = Lane::numSteps;
    static constexpr int numLaneShapes = 35;

    /** The title: the lane's name at rest, the dice, clear, menu and shapes
        buttons while the mouse is over it. */
    class Label : public juce::Component, public juce::Button::Listener
    {
    public:
        Label (LaneComponent& owner, const juce::Colour& colour, bool flag);
        ~Label() override;

        void setText (const juce::String& text);
        juce::String getText() const { return titleText.getText(); }
        /** The view's mark (selected, or shapes open); nothing draws it. */
        void setSelected (bool selected);
        bool isSelected() const noexcept { return selectedMark; }
        /** Back to rest: the title text shown, the buttons hidden. */
        void showTitle();
        bool isShowingButtons() const noexcept { return !titleText.isVisible(); }
        /** The flag the row was built with, kept for the view. */
        bool getFlag() const noexcept { return flag; }

        void resized() override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override {}
        void mouseExit (const juce::MouseEvent&) override;
        void buttonClicked (juce::Button*) override;

        juce::Label titleText;
        FilmStripButton diceButton, clearButton, menuButton, shapesButton;

    private:
        void showClearMenu();

        LaneComponent& owner;
        bool selectedMark = false;
        bool flag;

        JUCE_DECLARE_NON_COPYABLE (Label)
    };

    LaneComponent (LaneRowOwner& sequencerView, Lane& lane, const juce::Colour& colour, bool flag);
    ~LaneComponent() override;

    //==============================================================================
    // What a kind of lane row provides.

    /** Calls setStepValue for steps 0..31 in order. */
    virtual void setAllStepValues (const float* values);
    /** Stores a value in the lane's normalised range (0..1, -1..1 when bipolar). */
    virtual void setStepValue (int step, float value) = 0;
    /** Stores a value typed into the detailed steps row, in display units. */
    virtual void setStepValueFromEntry (int step, float number) = 0;
    virtual void copyToClipboard() = 0;
    /** Pastes the system clipboard's text (pasteFromClipboardText). */
    virtual void pasteFromClipboard();
    /** Pastes a lane clipboard text; the one way into the lane from the clipboard. */
    virtual void pasteFromClipboardText (const juce::String& text) = 0;
    /** The built-in shape applied last (0..34), -1 for none. */
    virtual int getLastSelectedLanePreset() = 0;
    virtual bool getLanePresetIsBipolar() = 0;
    virtual bool isBipolar() = 0;
    virtual float getStepValue (int step) = 0;
    virtual void writeStepValue (int step, float value) = 0;
    virtual juce::Colour getLaneColour() = 0;
    /** The text the steps row shows for a value. */
    virtual std::string getStepValueText (float value) = 0;
    virtual void rememberLanePreset (int index) = 0;
    virtual void clearDestination() = 0;
    virtual void clearLane() = 0;
    virtual void showLaneMenu() = 0;
    virtual void randomize() = 0;
    virtual void setLaneEnabled (bool enabled) = 0;
    virtual void setLaneLocked (bool locked) = 0;

    //==============================================================================
    /** 32 zeros, every lane mute opened, and the selection moved here when the
        view has a selected row. */
    void clearStepsAndMutes();
    /** randomize, with the same selection rule. */
    void randomizeAndSelect();
    /** Writes built-in shape n (0..34) of the table for the row's polarity and remembers it. */
    void applyLanePreset (int n);

    /** Binds a steps row to this row (taking it from the row it was bound to). */
    void attachSteps (StepsComponent& steps);
    /** Unbinds a steps row from this row. */
    void detachSteps (StepsComponent& steps);
    /** Every attached steps row rereads and repaints the step. */
    void repaintStep (int step);
    void updatePlayPosition();

    void setTitle (const juce::String& text);
    juce::String getTitle() const { return title.getText(); }
    /** The view's selection changed: the select toggle and the title's mark follow. */
    void selectionChanged (LaneComponent* selected);

    /** The lane menu: built by fillLaneMenu, its result run by performLaneMenuCommand. */
    void fillLaneMenu (juce::PopupMenu& menu);
    /** The same with the clipboard text that decides whether "PASTE" is enabled. */
    void fillLaneMenu (juce::PopupMenu& menu, const juce::String& clipboardText);
    /** Builds the lane menu, shows it asynchronously and runs the chosen item
        if this row still exists then. */
    void showLaneMenuAsync();
    void performLaneMenuCommand (int id);

    void applyScale (int k);
    void applyArpeggio (int k);
    void shiftStepsForward (int n);
    void shiftStepsBackward (int n);
    void offsetStepValues (float delta);

    //==============================================================================
    Lane& getLane() const noexcept { return *lane; }
    LaneRowOwner& getSequencerView() const noexcept { return sequencerView; }
    QuarnAudioProcessor& getProcessor() const noexcept;
    StepsComponent& getSteps() noexcept { return steps; }
    Label& getTitleLabel() noexcept { return title; }
    const std::set<StepsComponent*>& getAttachedSteps() const noexcept { return attachedSteps; }
    /** The row's colour, set by the sequencer view; nothing draws it. */
    juce::Colour getRowColour() const noexcept { return colour; }
    void setRowColour (juce::Colour c) noexcept { colour = c; }

    //==============================================================================
    void paint (juce::Graphics&) override {}
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void laneRateChanged (Lane&, juce::uint16 rateIndex) override;

    /** What a press with modifier keys did (recorded in mouseDown, where it
        acts, so the click that may follow knows it was a command). */
    enum class PressCommand
    {
        none,
        randomShape,
        nextShape,
        randomize,
        clear
    };

protected:
    /** The current 32 values, read through getStepValue. */
    std::array<float, numSteps> getAllStepValues();

    /** Binds the row to another lane of the same kind: every steps row bound to it follows, the
        rate box shows the new lane's rate. */
    void rebindLane (Lane& newLane);

    LaneRowOwner& sequencerView;
    Lane* lane; // never null
    juce::Colour colour;
    StepsComponent steps;
    Label title;

public:
    FilmStripToggle disableToggle, lockToggle, selectToggle;
    DraggableComboBox rateBox;

private:
    PressCommand commandFor (const juce::MouseEvent&) const;

    std::set<StepsComponent*> attachedSteps;
    PressCommand lastPressCommand = PressCommand::none;
    juce::Component* lastPressSource = nullptr;

    JUCE_DECLARE_NON_COPYABLE (LaneComponent)
};

} // namespace quarn
