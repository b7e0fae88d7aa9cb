#pragma once

#include "core/ModulationParameter.h"
#include "core/ProcessorListener.h"
#include "editor/CreditsOverlay.h"
#include "editor/DraggableComboBox.h"
#include "editor/EditableTooltip.h"
#include "editor/EffectsComponents.h"
#include "editor/EmptyButton.h"
#include "editor/FilmStripButton.h"
#include "editor/FilmStripKnob.h"
#include "editor/FilmStripToggle.h"
#include "editor/HorizontalFader.h"
#include "editor/LevelMeterBar.h"
#include "editor/LookAndFeel.h"
#include "editor/MacroKnob.h"
#include "editor/NumberBox.h"
#include "sequencer/PresetRegistry.h"
#include "sequencer/Sequencer.h"
#include "views/PresetsComponentOverlay.h"
#include "views/SequencerComponent.h"
#include "views/SequencerMutesComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quarn
{

class QuarnAudioProcessor;

/** The plug-in's window: the skinned controls bound to the processor's
    parameters and models, the sequencer panel and the overlays. All geometry is
    in pixels of the 100 % layout; the chosen GUI scale (times the host's
    display scale) is applied to the whole window as a transform. */
class QuarnAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  private juce::Timer,
                                  public juce::DragAndDropContainer,
                                  private ProcessorListener,
                                  private PresetRegistry::Listener,
                                  private Sequencer::Listener
{
public:
    explicit QuarnAudioProcessorEditor (QuarnAudioProcessor& processor);
    ~QuarnAudioProcessorEditor() override;

    static constexpr int wideWidth = 913, narrowWidth = 346, editorHeight = 346;
    static constexpr int timerIntervalMs = 33;

    struct ScaleItem
    {
        const char* text;
        int id;
        float scale;
    };
    static const std::array<ScaleItem, 9> scaleItems;

    /** The user's GUI scale: applied (times the host's scale), saved and shown
        in the scale box. Values outside 0.5 to 2 are limited to it; a value that
        is not a positive number counts as 1. */
    void setGuiScale (float scale);
    float getGuiScale() const noexcept { return guiScale; }
    /** Called by the host's wrapper with its display scale. */
    void setScaleFactor (float newScale) override;
    float getHostScale() const noexcept { return hostScale; }

    /** Binds the 200 % image set, or the 100 % one. */
    void loadImages (bool use200);
    bool isUsing200PercentImages() const noexcept { return pixelScale > 1.5f; }

    /** Shows the value tooltip under a slider with its title and value text
        (a control without a text only moves it). */
    void showControlTooltip (juce::Slider& control);
    /** A value typed into the tooltip, in the units of its display range, set on its control. */
    void applyTypedValue (float typed, juce::Slider* target, const juce::NormalisableRange<float>& displayRange);
    /** The ID of the parameter a control shows, empty for none. */
    juce::String controlParameterId (juce::Component& control) const;

    // Menus are shown asynchronously: one function builds each, another handles
    // its result.
    void confirmSequencerReset();
    juce::PopupMenu createResetMenu();
    void handleResetMenuResult (int result);

    void showSequencerPresetMenu();
    juce::PopupMenu createSequencerPresetMenu();
    void handleSequencerPresetMenuResult (int result);

    static constexpr int defaultSequencerPresetId = 10000, saveSequencerPresetId = 10001, loadSequencerPresetId = 10002,
                         maxListedSequencerPresets = 9999;

    /** One tick of the refresh timer: meters, knobs that follow their
        modulation, play positions. */
    void refresh();

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&) override;
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override;

    //==============================================================================
    QuarnAudioProcessor& processor;
    std::unordered_map<juce::Component*, std::string> controlParameterIds;
    LookAndFeel lookAndFeel;

private:
    float guiScale = 1.0f;
    float hostScale = 1.0f;
    float pixelScale = 1.0f; // physical pixel scale seen by the last paint

public:
    // The children, in the order they are built (and destroyed in reverse, so
    // every attachment goes before the control it drives).
    const int gainKnobSize = 35, macroKnobSize = 45;
    DraggableComboBox guiScaleBox;
    SequencerComponent sequencerComponent;
    FilmStripToggle runToggle;
    DraggableComboBox rateBox;
    NumberBox swingBox, bpmBox;
    FilmStripToggle syncToggle;
    NumberBox variationBox;
    SequencerMutesComponent sequencerMutes;
    FilmStripButton randomizeButton;
    FilmStripToggle lockToggle;
    FilmStripButton resetButton;
    juce::Label sequencerPresetLabel;
    FilmStripButton previousSequencerPresetButton, nextSequencerPresetButton;
    FilmStripButton sequencerTabButton;

    LevelMeterBar leftMeter, rightMeter;
    float leftLevelDb = 0.0f, rightLevelDb = 0.0f;
    juce::Label leftLevelLabel, rightLevelLabel;

    juce::Image backgroundWithSequencer, backgroundWithoutSequencer;

    FilmStripKnob gainInKnob, gainOutKnob;
    std::vector<std::unique_ptr<MacroKnob>> macroKnobs;
    std::array<std::unique_ptr<juce::Label>, 6> macroLabels;
    HorizontalFader masterMixFader;
    FilmStripToggle powerToggle;
    PresetsComponentOverlay presetsOverlay;
    juce::Label presetLabel;
    EmptyButton presetButton;
    FilmStripButton previousPresetButton, nextPresetButton;
    FilmStripButton optionsButton;
    EditableTooltip tooltip;
    EffectsComponents effectsPanel;
    const juce::BorderSize<int> arrowInsets{ 2, 2, 2, 2 };
    CreditsOverlay creditsOverlay;
    EmptyButton creditsButton;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    std::unique_ptr<ComboBoxAttachment> rateAttachment;
    std::unique_ptr<SliderAttachment> swingAttachment, bpmAttachment, variationAttachment;
    std::unique_ptr<ButtonAttachment> syncAttachment;
    std::unique_ptr<SliderAttachment> gainInAttachment, gainOutAttachment;
    std::vector<std::unique_ptr<SliderAttachment>> macroAttachments;
    std::unique_ptr<SliderAttachment> masterMixAttachment;

    /** The sequencer preset names as the open menu listed them. */
    std::vector<std::string> menuSequencerPresetNames;

    /** A control that shows its parameter's modulated value. */
    struct Follower
    {
        const ModulationParameter* parameter;
        juce::Slider* control;
        double lastShown = std::numeric_limits<double>::quiet_NaN(); ///< the value last moved to
        /** A typed value is on its way to the parameter: its attachment writes it on a later turn. */
        bool typedValuePending = false;
    };
    std::vector<Follower> followers;
    std::uint32_t blocksSeen = 0; ///< the processor's block count at the last follow

    void timerCallback() override { refresh(); }
    void applyScale();
    void updateMeter (int channel, LevelMeterBar& bar, juce::Label& label, float& lastDb);
    void followModulation();
    /** Shows or hides the effect strips, which cover the macro knobs and the master mix. */
    void showEffectsPanel (bool show);

    // ProcessorListener
    void runStateChanged (int state) override;
    void bpmSyncChanged (bool synced) override;
    void bpmChanged (double bpm) override;
    void macroLabelChanged (int index, juce::String label) override;
    void bypassChanged (bool bypassed) override;
    void sequencerVisibilityChanged (bool visible) override;

    // PresetRegistry::Listener
    void presetSelected (const std::string& bank, const std::string& preset) override;

    // Sequencer::Listener
    void sequencerPresetChanged (const std::string& name, bool fromProcessorReset) override;
    void sequencerLockChanged (bool locked) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuarnAudioProcessorEditor)
};

} // namespace quarn
