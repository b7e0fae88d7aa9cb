#pragma once

#include "editor/CloseButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

class CreditsOverlay;
class QuarnAudioProcessor;

/** The credits and settings page: who made the plug-in, its version, two web
    links and the three behaviour switches kept in the settings file. The page
    is its own look-and-feel (round tick boxes). */
class Credits : public juce::Component, public juce::LookAndFeel_V4, public juce::Button::Listener
{
public:
    static constexpr const char* websiteAddress = "https://tolvane.example.org";
    static juce::URL manualUrl();

    /** A link that opens its address through SystemLauncher, never a shell. */
    class Link : public juce::HyperlinkButton
    {
    public:
        Link (const juce::String& linkText, const juce::URL& address) : juce::HyperlinkButton (linkText, address) {}
        void clicked() override;
        void clicked (const juce::ModifierKeys&) override { clicked(); }
    };

    Credits (QuarnAudioProcessor& processor, CreditsOverlay& overlay);
    ~Credits() override;

    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool highlighted, bool down) override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;

    /** The credits text with the version under it, laid out for creditsArea,
        where the page draws it from the top. */
    juce::TextLayout creditsLayout() const;
    juce::Rectangle<float> creditsArea() const;

    QuarnAudioProcessor& processor;
    CreditsOverlay& overlay;
    tolvane::CloseButton closeButton;
    juce::ToggleButton clickStepNumberToggle, rampToggle, updateMacrosToggle;
    Link websiteLink, manualLink;
    juce::Label label;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Credits)
};

} // namespace quarn
