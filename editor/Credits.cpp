/*
 * Builds the credits and settings page: role headings and names laid out as rich text, two links,
 * a close cross and three toggles bound to processor settings. The constructor seeds each toggle
 * from the processor before listening to it, and buttonClicked writes each later change straight
 * back; the close cross only hides the owning overlay. The page is its own look-and-feel, so its
 * toggles draw round tick boxes through drawTickBox. creditsLayout is rebuilt on every paint and
 * drawn into creditsArea.
 */
#include "editor/Credits.h"

#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"
#include "editor/CreditsOverlay.h"
#include "editor/SystemLauncher.h"

namespace quarn
{
namespace
{
const juce::Colour pageColour (0xFF303030), headingColour (0xFF6B6B6B), linkColour (0xFFF8CF54);

/** Role headings and the names under them. */
const std::pair<const char*, const char*> creditLines[] = {
    { "PRODUCT DESIGN", "Tolvane" },           { "DSP AND SOFTWARE", "The Tolvane developers" },
    { "SEQUENCER", "The Tolvane developers" }, { "ARTWORK", "Tolvane" },
    { "TESTING", "Tolvane and friends" },
};
} // namespace

juce::URL Credits::manualUrl()
{
    // The manual's address carries versionString, so it changes with the version.
    return juce::URL (juce::String ("https://tolvane.example.org/manuals/zelt-") + versionString + "-manual.pdf");
}

void Credits::Link::clicked() { SystemLauncher::openUrl (getURL()); }

Credits::Credits (QuarnAudioProcessor& p, CreditsOverlay& owner)
    : processor (p), overlay (owner), websiteLink (websiteAddress, juce::URL (websiteAddress)),
      manualLink ("View online PDF User Manual", manualUrl())
{
    // Child components without their own look-and-feel ask their parent, so the toggles draw
    // through drawTickBox below.
    setLookAndFeel (this);

    closeButton.setName ("close");
    addAndMakeVisible (closeButton);
    closeButton.addListener (this);

    // The state is set without notification and before the listener is added, so seeding never
    // reaches buttonClicked or writes the value back.
    const std::pair<juce::ToggleButton*, bool> toggles[] = {
        { &clickStepNumberToggle, processor.getClickStepNumberMutesStep() },
        { &rampToggle, processor.getDefaultParamLaneIsRamp() },
        { &updateMacrosToggle, processor.getUpdateMacrosWithStepValues() },
    };
    const char* texts[] = { "CLICK STEP NUMBERS MUTES STEPS", "DEFAULT PARAMETER LANE RAMP",
                            "UPDATE MACRO KNOBS WITH STEP VALUES" };
    for (size_t i = 0; i < 3; ++i)
    {
        auto& toggle = *toggles[i].first;
        toggle.setButtonText (texts[i]);
        toggle.setToggleState (toggles[i].second, juce::dontSendNotification);
        toggle.addListener (this);
        addAndMakeVisible (toggle);
    }

    websiteLink.setColour (juce::HyperlinkButton::textColourId, linkColour);
    addAndMakeVisible (websiteLink);
    manualLink.setColour (juce::HyperlinkButton::textColourId, linkColour);
    // An empty tooltip, so hovering this link shows nothing.
    manualLink.setTooltip ({});
    addAndMakeVisible (manualLink);

    label.setFont (bookFont().withHeight (12.0f));
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);
}

Credits::~Credits()
{
    closeButton.removeListener (this);
    for (auto* toggle : { &clickStepNumberToggle, &rampToggle, &updateMacrosToggle })
        toggle->removeListener (this);
    // Reset here because the LookAndFeel_V4 base is destroyed before the Component base, which
    // would otherwise still point at it.
    setLookAndFeel (nullptr);
}

void Credits::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                           bool ticked, bool, bool, bool)
{
    // A ring always, filled in the tick colour when ticked.
    const juce::Rectangle<float> box (x, y, w, h);
    g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
    g.drawEllipse (box, 1.0f);
    if (ticked)
    {
        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        g.fillEllipse (box);
    }
}

juce::Rectangle<float> Credits::creditsArea() const
{
    // Margins of 64 pixels left and right, 21 at the top and 16 at the bottom; jmax keeps a small
    // page from giving negative sizes. At 600 by 300 the area is 472 by 263 at (64, 21).
    return juce::Rectangle<int> (64, 21, juce::jmax (0, getWidth() - 128), juce::jmax (0, getHeight() - 37)).toFloat();
}

juce::TextLayout Credits::creditsLayout() const
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::centredTop);
    text.setWordWrap (juce::AttributedString::byWord);
    text.setLineSpacing (0.0f);
    const auto regular = bookFont().withHeight (12.0f);
    const auto bold = regular.boldened();
    const auto count = (int)std::size (creditLines);
    for (int i = 0; i < count; ++i)
    {
        text.append (juce::String (creditLines[i].first) + "\n", bold, juce::Colours::white);
        text.append (juce::String (creditLines[i].second) + "\n", regular, juce::Colours::white);
        // The first and last entries get two blank lines after them, the others one, which leaves
        // room for the website link and sets the version apart.
        text.append ((i == 0 || i == count - 1) ? "\n\n" : "\n", regular, juce::Colours::white);
    }
    text.append (juce::String ("version: ") + versionString, regular, juce::Colours::white);

    juce::TextLayout layout;
    // Wrapped to the area's width only; the height is whatever the text needs, drawn from the
    // area's top.
    layout.createLayout (text, creditsArea().getWidth());
    return layout;
}

void Credits::resized()
{
    const auto w = getWidth(), h = getHeight();
    closeButton.setBounds (w - 18, 8, 10, 10);
    label.setBounds (0, 234, w, 14);

    // Wide enough for the whole address, centred in the empty lines under the first credit.
    websiteLink.setBounds (150, 44, w - 300, 14);
    websiteLink.setFont (bookFont().withHeight (14.0f), false, juce::Justification::centred);
    // At the left edge, in line with the headings and clear of the centred credits and the empty label
    // below (which would take its clicks).
    manualLink.setBounds (15, 216, 210, 16);
    manualLink.setFont (bookFont().withHeight (16.0f), false, juce::Justification::centredLeft);

    clickStepNumberToggle.setSize (190, 14);
    // Two columns 100 pixels either side of centre; at 300 high the first row is centred at y 266,
    // spans 259 to 273, and the third toggle is centred at 283 under the first.
    clickStepNumberToggle.setCentrePosition (w / 2 - 100, h - 34);
    rampToggle.setSize (190, 14);
    rampToggle.setCentrePosition (w / 2 + 100, h - 34);
    updateMacrosToggle.setSize (190, 14);
    updateMacrosToggle.setCentrePosition (w / 2 - 100, clickStepNumberToggle.getBottom() + 10);
}

void Credits::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (pageColour);

    g.setColour (headingColour);
    g.setFont (bookFont().withHeight (40.0f));
    g.drawText ("CREDITS", 16, 16, w - 16, 64, juce::Justification::topLeft, true);
    g.setFont (bookFont().withHeight (16.0f));

    creditsLayout().draw (g, creditsArea());

    g.setColour (headingColour);
    // Drawn at the first toggle row's top, so it follows wherever resized placed that row.
    g.drawText ("SETTINGS", 16, clickStepNumberToggle.getY(), w - 16, 64, juce::Justification::topLeft, true);
}

void Credits::buttonClicked (juce::Button* button)
{
    // The close cross only hides the overlay; each toggle writes its new state to the processor at
    // once.
    if (button == &closeButton)
        overlay.setVisible (false);
    else if (button == &clickStepNumberToggle)
        processor.setClickStepNumberMutesStep (clickStepNumberToggle.getToggleState());
    else if (button == &rampToggle)
        processor.setDefaultParamLaneIsRamp (rampToggle.getToggleState());
    else if (button == &updateMacrosToggle)
        processor.setUpdateMacrosWithStepValues (updateMacrosToggle.getToggleState());
}

} // namespace quarn
