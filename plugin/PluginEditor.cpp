#include "plugin/PluginEditor.h"

#include "plugin/DebugLog.h"
#include "plugin/EditorZoom.h"
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterTable.h"
#include "plugin/PanelMath.h"
#include "plugin/PanelPainting.h"
#include "plugin/ParameterHelp.h"
#include "plugin/PluginProcessor.h"
#include "plugin/Sections.h"
#include "plugin/ValueParser.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <algorithm>
#include <utility>
#include <iterator>

namespace params = halvane::params;
namespace editor = halvane::editor;
namespace panel = halvane::panel;
using namespace halvane::ui;

namespace
{
constexpr int kTimerPeriodMs = 33;
constexpr int kFirstTickDelayMs = 1;   // the first tick after the editor shows again: catch up at once
constexpr float kDimmedAlpha = 0.3f;

/** Preset menu ids: 1 = "Init / Flat", program index + 1 for the factory presets, 1001 + position
    for the user presets. */
constexpr int kFirstUserPresetId = 1001;

/** The version shown in the footer and the about box: the one the plug-in reports to hosts. */
const char* const kVersionText = JucePlugin_VersionString;

/** The loudness match's gain as the top band shows it: signed, in tenths of a dB. */
juce::String matchGainText (float gainDb)
{
    const auto tenths = std::round (gainDb * 10.0f) / 10.0f;
    return (tenths > 0.0f ? "+" : "") + juce::String (tenths == 0.0f ? 0.0f : tenths, 1) + " dB";
}

juce::String factoryPresetName (int index)
{
    return juce::String::fromUTF8 (halvane::kFactoryPresets[static_cast<size_t> (index)].name);
}

const char* pid (params::Index index) noexcept { return params::id (index); }

/** Full strength when on, dimmed to 30 % when off. */
float alphaFor (bool on) noexcept { return on ? 1.0f : kDimmedAlpha; }

void setAlphaAndEnabled (juce::Component& c, bool on)
{
    c.setAlpha (alphaFor (on));
    c.setEnabled (on);
}
} // namespace

//==============================================================================
HalvaneEditor::HalvaneEditor (HalvaneProcessor& owner)
    : AudioProcessorEditor (owner), processorRef (owner)
{
    setLookAndFeel (&lookAndFeel);
    content.setLookAndFeel (&lookAndFeel);
    setOpaque (true);

    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (editor::kAspectRatio);
    setResizeLimits (editor::kMinWidth, editor::kMinHeight, editor::kDesignWidth, editor::kDesignHeight);

    addAndMakeVisible (content);
    content.setSize (editor::kDesignWidth, editor::kDesignHeight);
    // The size this user chose last. Ardour fixes a VST3 window's smallest size at the size the
    // editor opens with: there it opens at the smallest zoom and takes the chosen one once it is
    // in the host's window, so that the zoom can make it smaller again later.
    const auto zoomPercent = halvane::zoom::loadPercent();
    const bool hostFixesSmallestSize = owner.wrapperType == juce::AudioProcessor::wrapperType_VST3
                                    && juce::PluginHostType().isArdour();
    const auto openingPercent = hostFixesSmallestSize ? halvane::zoom::kPercents.front() : zoomPercent;
    zoomAfterAttach = openingPercent != zoomPercent ? zoomPercent : 0;
    setSize (halvane::zoom::width (openingPercent), halvane::zoom::height (openingPercent));

    infoButton.setComponentID ("infoButton");
    infoButton.setLookAndFeel (&lookAndFeel);
    infoButton.setClickingTogglesState (false);
    infoButton.setButtonText ("INFO");
    infoButton.setTitle ("Info");
    infoButton.onClick = [this] { showInfoDialog(); };
    content.addAndMakeVisible (infoButton);

    // Parameter controls in panel order; this is also their order as children of the content.
    const auto repaintEditor = [this] { repaint(); };

    setupKnob (inputTrimKnob, inputTrimLabel, "IN TRIM", pid (params::inputTrim), inputTrimAttachment);
    setupKnob (tubeDriveKnob, tubeDriveLabel, "DRIVE", pid (params::tubeDrive), tubeDriveAttachment);
    setupKnob (tubeAgeKnob, tubeAgeLabel, "AGE", pid (params::tubeAge), tubeAgeAttachment);
    setupToggleGroup (tubeVoltageButtons.data(), 3, { "100V", "200V", "300V" }, pid (params::tubeVoltage), 1001);
    setupToggleGroup (tubeTypeButtons.data(), 3, { "Clean", "Warm", "Agssv" }, pid (params::tubeType), 1002);
    setupToggle (hpfEnabledToggle, "HPF 60Hz", pid (params::hpfEnabled), hpfEnabledAttachment);

    setupToggle (optLevelerEnabledToggle, "OPT LVL", pid (params::optLevelerEnabled), optLevelerEnabledAttachment);
    optLevelerEnabledToggle.onClick = repaintEditor;
    setupKnob (optLevelerAmountKnob, optLevelerAmountLabel, "AMOUNT", pid (params::optLevelerAmount), optLevelerAmountAttachment);

    setupToggle (eqEnabledToggle, "EQ", pid (params::eqEnabled), eqEnabledAttachment);
    eqEnabledToggle.onClick = repaintEditor;
    setupKnob (temperatureKnob, temperatureLabel, "TEMPERATURE", pid (params::temperature), temperatureAttachment);
    setupKnob (eqLowFreqKnob, eqLowFreqLabel, "FREQ", pid (params::eqLowFreq), eqLowFreqAttachment);
    setupKnob (eqLowGainKnob, eqLowGainLabel, "GAIN", pid (params::eqLowGain), eqLowGainAttachment);
    setupKnob (eqLmFreqKnob, eqLmFreqLabel, "FREQ", pid (params::eqLmFreq), eqLmFreqAttachment);
    setupKnob (eqLmGainKnob, eqLmGainLabel, "GAIN", pid (params::eqLmGain), eqLmGainAttachment);
    setupKnob (eqLmQKnob, eqLmQLabel, "Q", pid (params::eqLmQ), eqLmQAttachment);
    setupKnob (eqHmFreqKnob, eqHmFreqLabel, "FREQ", pid (params::eqHmFreq), eqHmFreqAttachment);
    setupKnob (eqHmGainKnob, eqHmGainLabel, "GAIN", pid (params::eqHmGain), eqHmGainAttachment);
    setupKnob (eqHmQKnob, eqHmQLabel, "Q", pid (params::eqHmQ), eqHmQAttachment);
    setupKnob (eqHighFreqKnob, eqHighFreqLabel, "FREQ", pid (params::eqHighFreq), eqHighFreqAttachment);
    setupKnob (eqHighGainKnob, eqHighGainLabel, "GAIN", pid (params::eqHighGain), eqHighGainAttachment);

    setupToggle (eqCompOrderToggle, "EQ>Comp", pid (params::eqCompOrder), eqCompOrderAttachment);
    setupToggle (compEnabledToggle, "COMP", pid (params::compEnabled), compEnabledAttachment);
    compEnabledToggle.onClick = repaintEditor;
    setupToggle (compScHpfToggle, "SC HPF", pid (params::compScHpf), compScHpfAttachment);
    setupToggle (compStereoLinkToggle, "ST LINK", pid (params::compStereoLink), compStereoLinkAttachment);
    setupCompTypeToggle();
    setupToggleGroup (compTimeConstButtons.data(), 3, { "FAST", "MED", "SLOW" }, pid (params::compTimeConst), 1004);
    setupKnob (compInputKnob, compInputLabel, "INPUT", pid (params::compInput), compInputAttachment);
    setupKnob (compThresholdKnob, compThresholdLabel, "THRESH", pid (params::compThreshold), compThresholdAttachment);
    setupKnob (compOutputKnob, compOutputLabel, "OUTPUT", pid (params::compOutput), compOutputAttachment);
    setupKnob (compMixKnob, compMixLabel, "MIX", pid (params::compMix), compMixAttachment);
    setupKnob (compRatioKnob, compRatioLabel, "RATIO", pid (params::compRatio), compRatioAttachment);
    setupKnob (compAttackKnob, compAttackLabel, "ATTACK", pid (params::compAttack), compAttackAttachment);
    setupKnob (compReleaseKnob, compReleaseLabel, "RELEASE", pid (params::compRelease), compReleaseAttachment);

    setupToggle (tubeSatEnabledToggle, "TUBE SAT", pid (params::tubeSatEnabled), tubeSatEnabledAttachment);
    tubeSatEnabledToggle.onClick = repaintEditor;
    setupKnob (tubeSatDriveKnob, tubeSatDriveLabel, "DRIVE", pid (params::tubeSatDrive), tubeSatDriveAttachment);
    setupKnob (tubeSatAgeKnob, tubeSatAgeLabel, "AGE", pid (params::tubeSatAge), tubeSatAgeAttachment);

    setupToggle (limiterEnabledToggle, "LIMITER", pid (params::limiterEnabled), limiterEnabledAttachment);
    limiterEnabledToggle.onClick = repaintEditor;
    setupKnob (limiterCeilingKnob, limiterCeilingLabel, "CEILING", pid (params::limiterCeiling), limiterCeilingAttachment);
    setupKnob (limiterReleaseKnob, limiterReleaseLabel, "RELEASE", pid (params::limiterRelease), limiterReleaseAttachment);

    setupToggle (msEnabledToggle, "M/S", pid (params::msEnabled), msEnabledAttachment);
    msEnabledToggle.onClick = repaintEditor;
    setupToggleGroup (msModeButtons.data(), 2, { "IRON", "PRCSN" }, pid (params::msMode), 1007);
    setupKnob (msMidGainKnob, msMidGainLabel, "MID", pid (params::msMidGain), msMidGainAttachment);
    setupKnob (msSideGainKnob, msSideGainLabel, "SIDE", pid (params::msSideGain), msSideGainAttachment);

    setupKnob (outputTrimKnob, outputTrimLabel, "OUT TRIM", pid (params::outputTrim), outputTrimAttachment);
    setupToggleGroup (outTransformerButtons.data(), 3, { "PUNCHY", "FAT", "TRANS" }, pid (params::outTransformer), 1005);
    setupToggleGroup (oversampleButtons.data(), 3, { "OFF", "x2", "x4" }, pid (params::oversample), 1006);

    setupCaption (compTimeConstCaption, "TC", pid (params::compTimeConst));
    setupCaption (msModeCaption, "MODE", pid (params::msMode));
    setupCaption (outTransformerCaption, "OUTPUT XFMR", pid (params::outTransformer));
    setupCaption (oversampleCaption, "OS", pid (params::oversample));

    // Meters: 0 VU at an RMS level of -18 dBFS.
    struct MeterSetup
    {
        NeedleVuMeter& meter;
        const char* componentId;
        const char* text;
    };
    for (const auto& m : { MeterSetup { inputMeterL, "inputMeterL", "IN L" }, MeterSetup { inputMeterR, "inputMeterR", "IN R" },
                           MeterSetup { outputMeterL, "outputMeterL", "OUT L" }, MeterSetup { outputMeterR, "outputMeterR", "OUT R" } })
    {
        m.meter.setComponentID (m.componentId);
        m.meter.label = m.text;
        m.meter.referenceDb = -18.0f;
        content.addAndMakeVisible (m.meter);
    }

    // Tooltips: each control's is set as the mouse enters it, from the help table.
    for (auto& [area, id] : { std::pair<LampArea&, const char*> (tubeGlowLampArea, "tubeGlowLamp"),
                              std::pair<LampArea&, const char*> (limiterLampArea, "limiterLamp") })
    {
        area.setComponentID (id);
        content.addAndMakeVisible (area);
    }
    content.addMouseListener (this, true);
    tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 700);

    halvane::debuglog::appendEditorLine();
    // Running from the start, as an editor that is never put in a window (drawn off screen) needs;
    // stopped and started by the visibility watcher once the editor goes into a window.
    startTimer (kTimerPeriodMs);

    setupTopBar();
    setupZoomButtons();
    setupLoudnessMatch();
    setupCompareAndHistory();
    refreshPresetList();
    // Keys reach the editor (undo and redo) once a click in it has given it the focus.
    setWantsKeyboardFocus (true);

    valueEntry.setComponentID ("valueEntry");
    valueEntry.setJustification (juce::Justification::centred);
    valueEntry.setFont (editorFont (12.0f));
    valueEntry.setColour (juce::TextEditor::backgroundColourId, kButtonBodyColour);
    valueEntry.setColour (juce::TextEditor::textColourId, kTextColour);
    valueEntry.setColour (juce::TextEditor::outlineColourId, kAccentColour);
    valueEntry.setColour (juce::TextEditor::focusedOutlineColourId, kAccentColour);
    valueEntry.setColour (juce::TextEditor::highlightColourId, kAccentColour.withAlpha (0.35f));
    valueEntry.setSelectAllWhenFocused (true);
    valueEntry.onReturnKey = [this] { applyValueEntry(); };
    valueEntry.onEscapeKey = [this] { closeValueEntry(); };
    // Closed when the focus moves to another part of the editor. When the whole window loses the
    // keyboard (the user works in the host), the field stays open and takes the keyboard again
    // when the window gets it back.
    valueEntry.onFocusLost = [this]
    {
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && focused != &valueEntry)
            closeValueEntry();
    };
    content.addChildComponent (valueEntry);

    valueEntryMessage.setComponentID ("valueEntryMessage");
    valueEntryMessage.setTitle ("Typed value message");
    valueEntryMessage.setJustificationType (juce::Justification::centred);
    valueEntryMessage.setFont (editorFont (10.0f, true));
    valueEntryMessage.setColour (juce::Label::textColourId, kLedRed);
    valueEntryMessage.setColour (juce::Label::backgroundColourId, kButtonBodyColour);
    content.addChildComponent (valueEntryMessage);
    const auto presetName = processorRef.getPresetName();
    if (presetName.isNotEmpty())
        showPresetText (presetName);

    // The controls were added after the first layout: place them.
    resized();

    // Keys belong to the editor (undo, redo) or to the typed-value field while it is open, never
    // to a control: a click on a knob would otherwise hand the keyboard to the first control in
    // focus order (the preset arrows), where Return or an arrow key changes the preset.
    keepKeysOffControls (content);
}

HalvaneEditor::~HalvaneEditor()
{
    stopTimer();
    content.removeMouseListener (this);
    tooltipWindow.reset();
    // An open "Save Preset" dialog goes with the editor (its close callback then finds no editor).
    if (saveDialog != nullptr)
        saveDialog->setLookAndFeel (nullptr);
    saveDialog.reset();
    // No component may refer to the look-and-feel when it is destroyed (it is destroyed before the
    // INFO button, which refers to it explicitly).
    setLookAndFeel (nullptr);
    content.setLookAndFeel (nullptr);
    infoButton.setLookAndFeel (nullptr);
}

//==============================================================================
void HalvaneEditor::setupKnob (halvane::ui::FineKnob& slider, juce::Label& label, const juce::String& labelText,
                               const juce::String& parameterId, std::unique_ptr<SliderAttachment>& attachment)
{
    slider.setComponentID (parameterId + "Knob");
    knobs.push_back ({ &slider, static_cast<params::Index> (params::indexOf (parameterId.toRawUTF8())) });
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setColour (juce::Slider::rotarySliderFillColourId, kAccentColour);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, kKnobOutline);
    slider.setColour (juce::Slider::thumbColourId, kAccentColour);
    content.addAndMakeVisible (slider);

    // The painted readouts and curves follow the knobs.
    slider.onValueChange = [this] { repaint(); };
    slider.onDragStart = [this, &slider]
    {
        heldKnob = &slider;
        repaint();
    };
    slider.onDragEnd = [this]
    {
        heldKnob = nullptr;
        repaint();
    };
    slider.onTypeValueRequest = [this, &slider, index = knobs.back().parameter] { openValueEntry (slider, index); };

    label.setComponentID (parameterId + "Label");
    label.setText (labelText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, kTextColour);
    label.setFont (editorFont (10.0f, true));
    label.getProperties().set (kNominalHeight, 10.0f);
    label.setBorderSize ({ 1, 1, 1, 1 });
    content.addAndMakeVisible (label);

    auto& state = processorRef.getValueTreeState();
    attachment.reset();
    if (auto* parameter = state.getParameter (parameterId))
    {
        slider.setTitle (parameter->getName (64));
        attachment = std::make_unique<SliderAttachment> (state, parameterId, slider);
    }
}

void HalvaneEditor::setupToggle (juce::ToggleButton& button, const juce::String& buttonText,
                                 const juce::String& parameterId, std::unique_ptr<ButtonAttachment>& attachment)
{
    button.setComponentID (parameterId + "Toggle");
    button.setButtonText (buttonText);
    button.setColour (juce::ToggleButton::textColourId, kTextColour);
    button.setColour (juce::ToggleButton::tickColourId, kToggleOnColour);
    content.addAndMakeVisible (button);

    auto& state = processorRef.getValueTreeState();
    attachment.reset();
    if (auto* parameter = state.getParameter (parameterId))
    {
        button.setTitle (parameter->getName (64));
        attachment = std::make_unique<ButtonAttachment> (state, parameterId, button);
    }
}

void HalvaneEditor::setupToggleGroup (juce::TextButton* buttons, int count, const juce::StringArray& labels,
                                      const juce::String& parameterId, int radioGroupId)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processorRef.getValueTreeState().getParameter (parameterId));

    for (int i = 0; i < count; ++i)
    {
        auto& button = buttons[i];
        button.setComponentID (parameterId + "Buttons" + juce::String (i));
        button.setButtonText (labels[i]);   // empty when labels has fewer entries
        button.setClickingTogglesState (true);
        button.setRadioGroupId (radioGroupId);
        button.setColour (juce::TextButton::buttonColourId, kButtonBodyColour);
        button.setColour (juce::TextButton::buttonOnColourId, kButtonOnBodyColour);
        button.setColour (juce::TextButton::textColourOffId, kTextDimColour);
        button.setColour (juce::TextButton::textColourOnId, kAccentColour);
        if (choice != nullptr && i < choice->choices.size())
            button.setTitle (choice->getName (64) + ": " + choice->choices[i]);
        content.addAndMakeVisible (button);

        // The radio group turns the previously lit button off with a click notification of its
        // own: only the button that is now on writes, so one click makes one change.
        button.onClick = [this, &button, parameterId, i]
        {
            if (button.getToggleState())
                writeChoice (parameterId, i);
        };
    }
}

void HalvaneEditor::setupCaption (juce::Label& caption, const juce::String& text, const juce::String& parameterId)
{
    caption.setComponentID (parameterId + "Caption");
    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, kTextDimColour);
    caption.setFont (editorFont (9.0f));
    caption.getProperties().set (kNominalHeight, 9.0f);
    caption.setBorderSize ({ 1, 1, 1, 1 });
    content.addAndMakeVisible (caption);
}

void HalvaneEditor::setupCompTypeToggle()
{
    compTypeToggle.setComponentID ("compTypeToggle");
    compTypeToggle.setButtonText ("VCA");
    compTypeToggle.setColour (juce::ToggleButton::textColourId, kTextColour);
    compTypeToggle.setColour (juce::ToggleButton::tickColourId, kToggleOnColour);
    if (auto* parameter = processorRef.getValueTreeState().getParameter (pid (params::compType)))
        compTypeToggle.setTitle (parameter->getName (64));
    content.addAndMakeVisible (compTypeToggle);

    // On = VCA (choice 1), off = Vari-Mu (choice 0).
    compTypeToggle.onClick = [this]
    {
        writeChoice (pid (params::compType), compTypeToggle.getToggleState() ? 1 : 0);
        repaint();
    };
}

void HalvaneEditor::writeChoice (const juce::String& parameterId, int index)
{
    // A gesture around the write: hosts recording automation in touch or latch mode (and VST3
    // hosts generally) drop a change that arrives without one.
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processorRef.getValueTreeState().getParameter (parameterId));
    if (choice == nullptr)
        return;
    choice->beginChangeGesture();
    choice->setValueNotifyingHost (choice->convertTo0to1 (static_cast<float> (index)));
    choice->endChangeGesture();
}

void HalvaneEditor::setupTopBar()
{
    presetBox.setComponentID ("presetBox");
    presetBox.setTitle ("Preset");
    presetBox.setTextWhenNothingSelected ("-- Select Preset --");
    presetBox.setColour (juce::ComboBox::backgroundColourId, kButtonBodyColour);
    presetBox.setColour (juce::ComboBox::textColourId, kTextColour);
    presetBox.setColour (juce::ComboBox::outlineColourId, kSectionLineCol);
    presetBox.setColour (juce::ComboBox::arrowColourId, kAccentColour);
    presetBox.setColour (juce::ComboBox::buttonColourId, kButtonBodyColour);
    content.addAndMakeVisible (presetBox);
    presetBox.onChange = [this] { presetChosen(); };

    setupPresetButton (savePresetButton, "savePresetButton", "SAVE", "Save preset", kTextColour);
    savePresetButton.onClick = [this] { showSaveDialog(); };
    setupPresetButton (initPresetButton, "initPresetButton", "INIT", "Initialise preset", kTextDimColour);
    initPresetButton.onClick = [this] { initPreset(); };
    setupPresetButton (previousPresetButton, "previousPresetButton", "<", "Previous preset", kAccentColour);
    previousPresetButton.onClick = [this] { stepPreset (-1); };
    setupPresetButton (nextPresetButton, "nextPresetButton", ">", "Next preset", kAccentColour);
    nextPresetButton.onClick = [this] { stepPreset (1); };
}

void HalvaneEditor::setupPresetButton (juce::TextButton& button, const juce::String& componentId, const juce::String& text,
                                       const juce::String& title, juce::Colour textOffColour)
{
    button.setComponentID (componentId);
    button.setTitle (title);
    button.setButtonText (text);
    button.setColour (juce::TextButton::buttonColourId, kButtonBodyColour);
    button.setColour (juce::TextButton::buttonOnColourId, kButtonOnBodyColour);
    button.setColour (juce::TextButton::textColourOffId, textOffColour);
    button.setColour (juce::TextButton::textColourOnId, kAccentColour);
    content.addAndMakeVisible (button);
}

void HalvaneEditor::setupZoomButtons()
{
    for (size_t i = 0; i < zoomButtons.size(); ++i)
    {
        const auto percent = halvane::zoom::kPercents[i];
        const auto text = juce::String (percent) + "%";
        setupPresetButton (zoomButtons[i], "zoomButtons" + juce::String (i), text, "Zoom " + text, kTextColour);
        zoomButtons[i].onClick = [this, percent] { chooseZoom (percent); };
    }
}

void HalvaneEditor::setupLoudnessMatch()
{
    setupPresetButton (matchButton, "matchButton", "MATCH", "Match loudness", kTextColour);
    matchButton.setToggleState (processorRef.isLoudnessMatchOn(), juce::dontSendNotification);
    matchButton.onClick = [this]
    {
        processorRef.setLoudnessMatch (! processorRef.isLoudnessMatchOn());
        updateLoudnessMatch();
    };

    matchGainLabel.setComponentID ("matchGainLabel");
    matchGainLabel.setTitle ("Loudness match gain");
    matchGainLabel.setJustificationType (juce::Justification::centred);
    matchGainLabel.setFont (editorFont (11.0f));
    matchGainLabel.setColour (juce::Label::backgroundColourId, kButtonBodyColour);
    matchGainLabel.setColour (juce::Label::outlineColourId, kSectionLineCol);
    content.addAndMakeVisible (matchGainLabel);
    updateLoudnessMatch();
}

void HalvaneEditor::updateLoudnessMatch()
{
    // Tenths of a dB; "--" while off. Setting the same text again repaints nothing.
    const bool on = processorRef.isLoudnessMatchOn();
    matchButton.setToggleState (on, juce::dontSendNotification);
    matchGainLabel.setColour (juce::Label::textColourId, on ? kAccentColour : kTextDimColour);
    matchGainLabel.setText (on ? matchGainText (processorRef.getLoudnessMatchGainDb()) : juce::String ("--"),
                            juce::dontSendNotification);
}

void HalvaneEditor::setupCompareAndHistory()
{
    for (size_t i = 0; i < slotButtons.size(); ++i)
    {
        const auto letter = juce::String (i == 0 ? "A" : "B");
        setupPresetButton (slotButtons[i], "slotButtons" + juce::String (i), letter, "Settings " + letter, kTextColour);
        slotButtons[i].onClick = [this, i] { selectSlot (static_cast<int> (i)); };
    }
    setupPresetButton (copySlotButton, "copySlotButton", "A > B", "Copy settings A to B", kTextColour);
    copySlotButton.onClick = [this] { copySlot(); };

    setupPresetButton (undoButton, "undoButton", {}, "Undo", kAccentColour);
    undoButton.onClick = [this] { undo(); };
    setupPresetButton (redoButton, "redoButton", {}, "Redo", kAccentColour);
    redoButton.onClick = [this] { redo(); };
    updateCompareAndHistory();
}

void HalvaneEditor::updateCompareAndHistory()
{
    // The lit slot, the copy's direction and whether there is anything to undo or redo. Setting
    // what is already shown repaints nothing.
    const int active = processorRef.getActiveSlot();
    for (size_t i = 0; i < slotButtons.size(); ++i)
        slotButtons[i].setToggleState (static_cast<int> (i) == active, juce::dontSendNotification);
    const auto copyText = juce::String (active == 0 ? "A > B" : "B > A");
    if (copySlotButton.getButtonText() != copyText)
    {
        copySlotButton.setButtonText (copyText);
        copySlotButton.setTitle (active == 0 ? "Copy settings A to B" : "Copy settings B to A");
    }
    undoButton.setEnabled (processorRef.canUndo());
    redoButton.setEnabled (processorRef.canRedo());
}

void HalvaneEditor::selectSlot (int slot)
{
    if (slot != processorRef.getActiveSlot())
    {
        const HalvaneProcessor::EditStep step (processorRef);
        processorRef.selectSlot (slot);
    }
    updateCompareAndHistory();
}

void HalvaneEditor::copySlot()
{
    {
        const HalvaneProcessor::EditStep step (processorRef);
        processorRef.copyActiveSlotToOther();
    }
    updateCompareAndHistory();
}

void HalvaneEditor::undo()
{
    closeValueEntry();
    processorRef.undo();
    updateCompareAndHistory();
}

void HalvaneEditor::redo()
{
    closeValueEntry();
    processorRef.redo();
    updateCompareAndHistory();
}

bool HalvaneEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (! mods.isCommandDown() || mods.isAltDown())
        return false;
    const auto code = juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (key.getKeyCode()));
    if (code == 'z')
    {
        mods.isShiftDown() ? redo() : undo();
        return true;
    }
    if (code == 'y' && ! mods.isShiftDown())
    {
        redo();
        return true;
    }
    return false;
}

void HalvaneEditor::openValueEntry (juce::Slider& knob, params::Index parameter)
{
    auto* ranged = processorRef.getValueTreeState().getParameter (pid (parameter));
    if (ranged == nullptr)
        return;

    valueEntryKnob = &knob;
    valueEntryParameter = parameter;
    valueEntry.setTitle ("Type a value for " + ranged->getName (64));
    valueEntry.setText (panel::knobReadout (ranged, knob.getTextFromValue (knob.getValue())), false);
    valueEntryMessage.setVisible (false);
    placeValueEntry();
    valueEntry.setVisible (true);
    valueEntry.toFront (false);
    valueEntry.selectAll();
    valueEntry.grabKeyboardFocus();
}

void HalvaneEditor::applyValueEntry()
{
    auto* ranged = valueEntryParameter < params::count
                       ? processorRef.getValueTreeState().getParameter (pid (valueEntryParameter)) : nullptr;
    if (ranged == nullptr)
    {
        closeValueEntry();
        return;
    }

    const auto plain = halvane::parseTypedValue (valueEntryParameter, valueEntry.getText().toStdString());
    if (! plain.has_value())
    {
        // Nothing changes; the field stays open for another try.
        valueEntryMessage.setText ("not a value", juce::dontSendNotification);
        valueEntryMessage.setVisible (true);
        valueEntryMessage.toFront (false);
        valueEntry.selectAll();
        return;
    }

    closeValueEntry();
    ranged->beginChangeGesture();
    ranged->setValueNotifyingHost (ranged->convertTo0to1 (*plain));
    ranged->endChangeGesture();
}

void HalvaneEditor::closeValueEntry()
{
    valueEntryKnob = nullptr;
    valueEntryParameter = params::count;
    valueEntry.setVisible (false);
    valueEntryMessage.setVisible (false);
}

void HalvaneEditor::placeValueEntry()
{
    // Over the knob's centre, wide enough for "1.20 s" or "-12.00 dB"; the message just below.
    if (valueEntryKnob == nullptr)
        return;
    const auto centre = valueEntryKnob->getBounds().getCentre();
    valueEntry.setBounds (centre.x - 40, centre.y - 11, 80, 22);
    valueEntryMessage.setBounds (centre.x - 40, centre.y + 12, 80, 14);
}

void HalvaneEditor::chooseZoom (int percent)
{
    // The wrapper passes the new size on to the host (VST3: the plug-in frame; LV2: ui:resize; the
    // Standalone: its window), and resized() lights the button.
    setSize (halvane::zoom::width (percent), halvane::zoom::height (percent));
    halvane::zoom::storePercent (percent);
}

void HalvaneEditor::showZoom()
{
    const auto shown = halvane::zoom::percentShownAt (getWidth());
    for (size_t i = 0; i < zoomButtons.size(); ++i)
        zoomButtons[i].setToggleState (halvane::zoom::kPercents[i] == shown, juce::dontSendNotification);
}

void HalvaneEditor::takeZoomAfterAttach()
{
    if (zoomAfterAttach == 0 || getPeer() == nullptr)
        return;

    // After the host has finished putting the editor in its window.
    const auto percent = std::exchange (zoomAfterAttach, 0);
    juce::MessageManager::callAsync ([safeThis = SafePointer<HalvaneEditor> (this), percent]
    {
        if (safeThis != nullptr)
            safeThis->setSize (halvane::zoom::width (percent), halvane::zoom::height (percent));
    });
}

void HalvaneEditor::updateTimerForVisibility()
{
    // Shown again, the meters, buttons and dimming catch up with what changed while the editor
    // was hidden at the next turn of the message loop, not a period later.
    if (! windowVisibility.isOnScreen (*this))
        stopTimer();
    else if (! isTimerRunning())
        startTimer (kFirstTickDelayMs);
}

//==============================================================================
void HalvaneEditor::paint (juce::Graphics& g)
{
    // Shows only where the scaled content does not cover the window.
    g.fillAll (kBgColour);
}

void HalvaneEditor::resized()
{
    const float scale = editor::contentScaleFor (getWidth(), getHeight());
    content.setTransform (juce::AffineTransform::scale (scale));
    content.setBounds (0, 0, editor::kDesignWidth, editor::kDesignHeight);

    for (auto* child : content.getChildren())
        child->setBounds (editor::designBounds (child->getComponentID()));
    fitTextsToZoom();
    placeValueEntry();

    showZoom();
}

void HalvaneEditor::paintContent (juce::Graphics& g)
{
    // A paint while the timer is stopped: the host may have shown its window again without notice.
    if (! isTimerRunning())
        updateTimerForVisibility();

    // Everything under the controls that does not move is drawn once into the static layer, at the
    // pixel scale this context paints at; then the equaliser display, the tube glow and the
    // gain-reduction ladder go over it.
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    auto look = panelLook();
    look.sectionsOff = 0;   // the darkening is drawn over the controls, not in the layer
    const bool vca = look.vca;
    if (! staticLayer.isValid() || pixelScale != staticLayerScale || look != staticLayerLook)
    {
        staticLayerScale = pixelScale;
        staticLayerLook = look;
        const auto w = juce::roundToInt (editor::kDesignWidth * pixelScale);
        const auto h = juce::roundToInt (editor::kDesignHeight * pixelScale);
        staticLayer = juce::Image (juce::Image::RGB, std::max (w, 1), std::max (h, 1), false);
        juce::Graphics layer (staticLayer);
        layer.addTransform (juce::AffineTransform::scale (pixelScale));
        paintStaticLayer (layer, vca);
    }
    g.drawImageTransformed (staticLayer, juce::AffineTransform::scale (1.0f / pixelScale));

    panel::drawTubeGlow (g, animated.tubeCompression);
    panel::drawEqDisplay (g, panel::eqCurveSettings (processorRef.getValueTreeState()));
    panel::drawGrLadder (g, animated.compGainReductionDb[0], animated.compGainReductionDb[1]);
}

void HalvaneEditor::paintStaticLayer (juce::Graphics& g, bool vca)
{
    // Drawn into staticLayer, at staticLayerScale.
    // The background picture, scaled and faded once per pixel scale: a compressor type change
    // redraws the plates over it without scaling the picture again.
    if (! backgroundLayer.isValid() || backgroundLayer.getBounds() != staticLayer.getBounds())
    {
        backgroundLayer = juce::Image (juce::Image::RGB, staticLayer.getWidth(), staticLayer.getHeight(), false);
        juce::Graphics background (backgroundLayer);
        background.addTransform (juce::AffineTransform::scale (staticLayerScale));
        background.fillAll (kBgColour);

        // From a copy averaged down to the layer's size: scaled straight from 2400 x 1320 it would alias.
        const auto& picture = lookAndFeel.scaledImage (QelLookAndFeel::panelBackground, staticLayer.getWidth(), staticLayer.getHeight());
        if (picture.isValid())
        {
            background.setOpacity (0.55f);
            background.drawImage (picture, content.getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        }
    }
    g.drawImageTransformed (backgroundLayer, juce::AffineTransform::scale (1.0f / staticLayerScale));

    if (! noiseImg.isValid())
    {
        juce::Random random (juce::Time::currentTimeMillis());
        noiseImg = panel::makeNoiseImage (random);
    }

    const auto zoom = contentScale();
    panel::drawSectionPanel (g, noiseImg, { 12, 10, 1416, 200 }, "VU METER", kAccentDimColour, zoom);
    panel::drawTitleBandTexts (g, zoom);
    paintSectionPanels (g, vca);
    paintKnobScales (g);
    panel::drawFooter (g, kVersionText, zoom);
}

namespace
{
// The plates of the panel: the top band, then the sections in the order they are painted.
const std::array<juce::Rectangle<int>, 9> kPlates { { { 12, 10, 1416, 200 }, { 12, 216, 300, 278 }, { 318, 216, 130, 278 },
                                                       { 454, 216, 974, 278 }, { 12, 500, 700, 280 }, { 718, 500, 150, 280 },
                                                       { 874, 500, 160, 280 }, { 1040, 500, 150, 280 }, { 1196, 500, 232, 280 } } };

// Knobs whose scales share one label size at smaller zooms: the plates, with the equaliser's
// bands and the compressor's Vari-Mu and VCA knobs apart.
const juce::Rectangle<int> kScaleGroups[] { { 12, 10, 1416, 200 }, { 12, 216, 300, 278 }, { 318, 216, 130, 278 },
                                            { 454, 216, 243, 278 }, { 697, 216, 243, 278 }, { 940, 216, 243, 278 },
                                            { 1183, 216, 245, 278 }, { 12, 500, 460, 280 }, { 472, 500, 240, 280 },
                                            { 718, 500, 150, 280 }, { 874, 500, 160, 280 }, { 1040, 500, 150, 280 },
                                            { 1196, 500, 232, 280 } };
} // namespace

void HalvaneEditor::paintSectionPanels (juce::Graphics& g, bool vca)
{
    const auto zoom = contentScale();
    panel::drawSectionPanel (g, noiseImg, kPlates[1], "TUBE INPUT", kTubeGlowColour, zoom);
    panel::drawSectionPanel (g, noiseImg, kPlates[2], "OPT LEVELER", juce::Colour (0xff88aacc), zoom);
    panel::drawSectionPanel (g, noiseImg, kPlates[3], "PARAMETRIC EQ", kAccentDimColour, zoom);
    panel::drawEqBandCaptions (g, zoom);

    // The compressor's plate follows its type: title, accent and a faint tint.
    const auto compressor = kPlates[4];
    panel::drawSectionPanel (g, noiseImg, compressor, vca ? "COMPRESSOR - VCA" : "COMPRESSOR - VARI-MU",
                             vca ? juce::Colour (0xff7090aa) : kAccentDimColour, zoom);
    g.setColour (vca ? juce::Colour (0x064488cc) : juce::Colour (0x06cc8844));
    g.fillRoundedRectangle (compressor.toFloat(), 6.0f);

    panel::drawSectionPanel (g, noiseImg, kPlates[5], "TUBE SAT", kTubeGlowColour, zoom);
    panel::drawSectionPanel (g, noiseImg, kPlates[6], "LIMITER", kAccentDimColour, zoom);
    panel::drawSectionPanel (g, noiseImg, kPlates[7], "M/S", juce::Colour (0xff88aacc), zoom);
    panel::drawSectionPanel (g, noiseImg, kPlates[8], "OUTPUT", kAccentDimColour, zoom);

    g.setColour (kSectionLineCol.withAlpha (static_cast<juce::uint8> (0x80)));
    g.fillRect (1206, 645, 212, 1);
    g.fillRect (1206, 698, 212, 1);
}

void HalvaneEditor::paintKnobScales (juce::Graphics& g)
{
    for (const auto& knob : knobs)
        panel::drawKnobWell (g, knob.slider->getBounds());

    // A knob's scale is drawn at the knob's own strength: a dimmed knob has a dimmed scale.
    const auto scales = knobScales();
    for (size_t i = 0; i < knobs.size(); ++i)
        panel::drawKnobTicks (g, scales[i], panel::ticksFor (knobs[i].parameter), knobScaleFontOf (i), knobs[i].slider->getAlpha());
}

float HalvaneEditor::contentScale() const noexcept
{
    return editor::contentScaleFor (getWidth(), getHeight());
}

void HalvaneEditor::fitTextsToZoom()
{
    const auto zoom = contentScale();

    // The knobs' wells, which no text may touch.
    struct Well { juce::Point<float> centre; float radius; };
    std::vector<Well> wells;
    for (const auto& knob : knobs)
    {
        const auto b = knob.slider->getBounds().toFloat();
        const auto side = std::min (b.getWidth(), b.getHeight());
        wells.push_back ({ { b.getCentreX(), b.getY() + side / 2.0f }, side / 2.0f + 2.0f });
    }

    // Knob names and captions: within their own bounds, unsqueezed, off every well.
    std::vector<juce::Label*> labels;
    for (auto* child : content.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getProperties().contains (kNominalHeight))
            labels.push_back (label);
    for (auto* label : labels)
    {
        const auto nominal = static_cast<float> (label->getProperties()[kNominalHeight]);
        const bool bold = label->getFont().isBold();
        const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds()).toFloat() + label->getPosition().toFloat();
        const auto height = panel::legibleTextHeight (nominal, zoom, [&] (float h)
        {
            const auto font = editorFont (h, bold);
            if (h > area.getHeight() || ! panel::textFitsBox (font, label->getText(), area, label->getJustificationType()))
                return false;
            const auto ink = inkBounds (font, label->getText(), area, label->getJustificationType());
            return std::all_of (wells.begin(), wells.end(), [&] (const Well& well)
                                { return panel::gapBetween (ink, { well.centre, well.centre }) >= well.radius + 1.0f; });
        });
        label->setFont (editorFont (height, bold));
    }

    fitKnobScalesToZoom (zoom);
}

void HalvaneEditor::fitKnobScalesToZoom (float zoom)
{
    // The scale labels, laid out round the captions at their new sizes.
    const auto inputs = knobScaleInputs();
    std::vector<juce::Rectangle<float>> controls;   // everything else on the panel
    for (const auto* child : content.getChildren())
        if (dynamic_cast<const juce::Slider*> (child) == nullptr && dynamic_cast<const juce::Label*> (child) == nullptr
            && child->isVisible() && child != &tubeGlowLampArea && child != &limiterLampArea)
            controls.push_back (child->getBounds().toFloat());
    std::vector<juce::Rectangle<float>> plates;
    for (const auto& plate : kPlates)
        plates.push_back (plate.toFloat());

    // Where a control's bounds reach past what it draws, so that a label at the design size lies
    // over them, the bounds are cut back short of that label: a larger label may not grow into them.
    scaleTextsKeepClear = textsAroundScales (zoom);
    {
        const auto nominalFont = panel::knobScaleFont();
        const auto nominal = panel::layoutKnobScales (inputs, nominalFont, scaleTextsKeepClear);
        for (size_t k = 0; k < inputs.size(); ++k)
            for (size_t i = 0; i < nominal[k].size(); ++i)
            {
                const auto ink = inkBounds (nominalFont, inputs[k].ticks.marks[i].label, nominal[k][i].labelBox.toFloat(),
                                            juce::Justification::centred);
                for (auto& control : controls)
                    if (panel::gapBetween (ink, control) < panel::kLabelClearance)
                    {
                        if (ink.getCentreX() > control.getCentreX())
                            control.setRight (std::max (control.getX(), ink.getX() - panel::kLabelClearance));
                        else
                            control.setLeft (std::min (control.getRight(), ink.getRight() + panel::kLabelClearance));
                    }
            }
    }

    // At the design size all scales are laid out together, as the panel was drawn.
    scaleHeights.assign (knobs.size(), panel::kKnobScaleHeight);
    scaleLayout = panel::layoutKnobScales (inputs, panel::knobScaleFont(), scaleTextsKeepClear);
    if (panel::legibleTextHeight (panel::kKnobScaleHeight, zoom, [] (float) { return true; }) <= panel::kKnobScaleHeight)
        return;

    // Smaller, each group of knobs (a plate, an equaliser band, the compressor's two kinds) gets
    // one size, the largest at which its labels keep the raised clearance, stay on their plate
    // and within their turn, and keep off the other controls and the other groups' labels,
    // ticks and wells. Groups are done in turn; each keeps clear of the others as they stand.
    const auto clearance = panel::raisedTextClearance (zoom);
    auto baseKeepClear = scaleTextsKeepClear;
    baseKeepClear.insert (baseKeepClear.end(), controls.begin(), controls.end());
    const auto marksOf = [&] (size_t k)
    {
        std::vector<juce::Rectangle<float>> marks;
        const auto font = panel::knobScaleFont (scaleHeights[k]);
        for (size_t i = 0; i < scaleLayout[k].size(); ++i)
        {
            marks.push_back (inkBounds (font, inputs[k].ticks.marks[i].label, scaleLayout[k][i].labelBox.toFloat(), juce::Justification::centred));
            const auto& line = scaleLayout[k][i].line;
            marks.push_back (juce::Rectangle<float> (line.getStart(), line.getEnd()).expanded (1.0f));
        }
        const auto b = inputs[k].bounds.toFloat();
        const auto side = std::min (b.getWidth(), b.getHeight());
        marks.push_back (juce::Rectangle<float> (b.getX() + (b.getWidth() - side) / 2.0f, b.getY(), side, side).expanded (2.0f));
        return marks;
    };

    for (const auto& area : kScaleGroups)
    {
        std::vector<size_t> members;
        for (size_t k = 0; k < knobs.size(); ++k)
            if (area.contains (knobs[k].slider->getBounds().getCentre()))
                members.push_back (k);
        if (members.empty())
            continue;

        auto keepClear = baseKeepClear;
        for (size_t k = 0; k < knobs.size(); ++k)
            if (std::find (members.begin(), members.end(), k) == members.end())
                for (const auto& mark : marksOf (k))
                    keepClear.push_back (mark);
        std::vector<panel::KnobScaleInput> group;
        for (const auto k : members)
            group.push_back (inputs[k]);

        std::vector<std::vector<panel::TickGeometry>> chosen;
        const auto height = panel::legibleTextHeight (panel::kKnobScaleHeight, zoom, [&] (float h)
        {
            const auto font = panel::knobScaleFont (h);
            auto layout = panel::layoutKnobScales (group, font, keepClear, clearance, panel::kRaisedLabelMaxTurnDegrees);
            if (! panel::knobScalesClear (group, layout, font, keepClear, plates, clearance))
                return false;
            chosen = std::move (layout);
            return true;
        });
        if (height <= panel::kKnobScaleHeight)
            continue;
        for (size_t m = 0; m < members.size(); ++m)
        {
            scaleHeights[members[m]] = height;
            scaleLayout[members[m]] = chosen[m];
        }
    }
}

std::vector<panel::KnobScaleInput> HalvaneEditor::knobScaleInputs() const
{
    std::vector<panel::KnobScaleInput> inputs;
    for (const auto& knob : knobs)
    {
        const auto arc = knob.slider->getRotaryParameters();
        inputs.push_back ({ knob.slider->getBounds(), arc.startAngleRadians, arc.endAngleRadians, panel::ticksFor (knob.parameter) });
    }
    return inputs;
}

std::vector<juce::Rectangle<float>> HalvaneEditor::textsAroundScales (float zoom) const
{
    // The captions' and the equaliser's band captions' glyphs.
    std::vector<juce::Rectangle<float>> texts;
    for (const auto* child : content.getChildren())
        if (const auto* label = dynamic_cast<const juce::Label*> (child); label != nullptr && label->isVisible())
            texts.push_back (inkBounds (label->getFont(), label->getText(), label->getBounds().toFloat(), label->getJustificationType()));
    for (const auto& caption : panel::eqBandCaptions (zoom))
        texts.push_back (inkBounds (caption.font, caption.text, caption.box.toFloat(), caption.justification));
    return texts;
}

namespace
{
/** The parameter a control of the content is bound to, from its component id ("compRatioKnob",
    "eqEnabledToggle", "msModeButtons1"). */
std::optional<params::Index> parameterOfControl (const juce::String& componentId)
{
    auto id = componentId;
    if (id.endsWith ("Knob"))
        id = id.dropLastCharacters (4);
    else if (id.endsWith ("Toggle"))
        id = id.dropLastCharacters (6);
    else if (id.contains ("Buttons") && ! id.endsWith ("Buttons"))
        id = id.upToLastOccurrenceOf ("Buttons", false, false);
    else
        return std::nullopt;
    const auto index = params::indexOf (id.toRawUTF8());
    return index >= 0 ? std::optional<params::Index> (static_cast<params::Index> (index)) : std::nullopt;
}

/** A parameter's current value as the panel would state it, with its unit. */
juce::String valueWithUnit (const juce::RangedAudioParameter& parameter)
{
    return panel::knobReadout (&parameter, parameter.getCurrentValueAsText());
}
} // namespace

juce::String HalvaneEditor::tooltipFor (const juce::Component& control) const
{
    if (&control == &tubeGlowLampArea)
        return params::kTubeGlowHelp;
    if (&control == &limiterLampArea)
        return params::kLimiterLampHelp;

    if (const auto* sentence = params::panelButtonHelpFor (control.getComponentID().toRawUTF8()))
        return sentence;

    const auto index = parameterOfControl (control.getComponentID());
    if (! index.has_value())
        return {};
    const auto* parameter = processorRef.getValueTreeState().getParameter (params::id (*index));
    if (parameter == nullptr)
        return {};
    return juce::String (params::info (*index).name) + ": " + valueWithUnit (*parameter) + "\n" + params::helpFor (*index);
}

void HalvaneEditor::mouseDown (const juce::MouseEvent& event)
{
    // A press anywhere but in the typed-value field closes it (the press that opens it on its
    // knob aside): a field never stays behind on screen.
    if (valueEntryKnob == nullptr || event.eventComponent == &valueEntry || valueEntry.isParentOf (event.eventComponent))
        return;
    if (event.eventComponent == valueEntryKnob && halvane::ui::FineKnob::asksForTypedValue (event.mods))
        return;
    closeValueEntry();
}

void HalvaneEditor::focusGained (FocusChangeType)
{
    // The window got the keyboard back (or for the first time, when the field was opened before the
    // host let the window have it): an open field takes it.
    if (valueEntryKnob != nullptr && valueEntry.isShowing())
        valueEntry.grabKeyboardFocus();
}

void HalvaneEditor::keepKeysOffControls (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (child == &valueEntry)
            continue;
        child->setWantsKeyboardFocus (false);
        keepKeysOffControls (*child);
    }
}

void HalvaneEditor::mouseEnter (const juce::MouseEvent& event)
{
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (event.eventComponent))
        if (event.eventComponent != &content)
            client->setTooltip (tooltipFor (*event.eventComponent));
}

std::vector<std::vector<panel::TickGeometry>> HalvaneEditor::knobScales() const
{
    if (scaleLayout.size() == knobs.size())
        return scaleLayout;
    return panel::layoutKnobScales (knobScaleInputs(), panel::knobScaleFont(), textsAroundScales (contentScale()));   // before the first layout
}

juce::Font HalvaneEditor::knobScaleFontOf (size_t knobIndex) const
{
    return panel::knobScaleFont (knobIndex < scaleHeights.size() ? scaleHeights[knobIndex] : panel::kKnobScaleHeight);
}

std::array<HalvaneEditor::SectionSwitch, 6> HalvaneEditor::sectionSwitches() const
{
    return {{ { &optLevelerEnabledToggle, { 318, 216, 130, 278 } }, { &compEnabledToggle, { 12, 500, 700, 280 } },
              { &tubeSatEnabledToggle, { 718, 500, 150, 280 } },    { &limiterEnabledToggle, { 874, 500, 160, 280 } },
              { &msEnabledToggle, { 1040, 500, 150, 280 } },        { &eqEnabledToggle, { 454, 216, 974, 278 } } }};
}

HalvaneEditor::PanelLook HalvaneEditor::panelLook() const
{
    PanelLook look;
    look.vca = choiceIndex (params::compType) != 0;

    const auto sections = sectionSwitches();
    for (size_t i = 0; i < sections.size(); ++i)
        if (! sections[i].toggle->getToggleState())
            look.sectionsOff |= 1u << i;

    for (size_t i = 0; i < knobs.size(); ++i)
        if (knobs[i].slider->getAlpha() < 1.0f)
            look.dimmedKnobs |= 1u << i;

    return look;
}

void HalvaneEditor::paintContentOverChildren (juce::Graphics& g)
{
    // The limiter's lamp belongs to its plate: drawn first, it is darkened with it.
    panel::drawLimiterLamp (g, animated.limiterActive);

    // Switched-off sections are darkened over their controls.
    for (const auto& section : sectionSwitches())
        if (! section.toggle->getToggleState())
            panel::drawDimming (g, section.plate);

    const int peakX[] = { 1097, 1115, 1143, 1161 };
    for (size_t i = 0; i < animated.peakDb.size(); ++i)
        panel::drawPeakLedBar (g, peakX[i], animated.peakDb[i]);

    paintKnobReadout (g);
}

void HalvaneEditor::paintKnobReadout (juce::Graphics& g)
{
    for (const auto& knob : knobs)
    {
        if (knob.slider != heldKnob)
            continue;

        const auto unboundText = knob.slider->getTextFromValue (knob.slider->getValue());
        const auto* parameter = processorRef.getValueTreeState().getParameter (params::id (knob.parameter));
        panel::drawReadout (g, knob.slider->getBounds(), panel::knobReadout (parameter, unboundText));
    }
}

//==============================================================================
void HalvaneEditor::timerCallback()
{
    // A host can hide its window, and the editor in it, without the framework noticing (see
    // NativeWindowVisibility): the tick finds out and stops the timer; the paint that comes when
    // the window is shown again starts it.
    if (getPeer() != nullptr && ! windowVisibility.isOnScreen (*this))
    {
        stopTimer();
        return;
    }
    if (getTimerInterval() != kTimerPeriodMs)
        startTimer (kTimerPeriodMs);

    // Each meter repaints itself when its needle moves.
    inputMeterL.advance (processorRef.inputRmsDb.get (0));
    inputMeterR.advance (processorRef.inputRmsDb.get (1));
    outputMeterL.advance (processorRef.outputRmsDb.get (0));
    outputMeterR.advance (processorRef.outputRmsDb.get (1));

    syncButtonStates();
    applyEnablementAndDimming();
    updatePresetBoxText();
    updateModifiedMark();
    updateLoudnessMatch();
    updateCompareAndHistory();
    updateAnimatedAreas();

    // A section switched or a compressor type chosen by the host (or a preset): the plates'
    // darkening, titles and knob scales follow once.
    if (const auto look = panelLook(); look != shownLook)
    {
        shownLook = look;
        content.repaint();
    }
}

int HalvaneEditor::choiceIndex (halvane::params::Index index) const
{
    return static_cast<int> (processorRef.getValueTreeState().getRawParameterValue (pid (index))->load (std::memory_order_relaxed));
}

void HalvaneEditor::syncButtonStates()
{
    const auto showChoice = [] (juce::TextButton* buttons, int count, int index)
    {
        for (int k = 0; k < count; ++k)
            buttons[k].setToggleState (k == index, juce::dontSendNotification);
    };

    showChoice (tubeVoltageButtons.data(), 3, choiceIndex (params::tubeVoltage));
    showChoice (tubeTypeButtons.data(), 3, choiceIndex (params::tubeType));
    compTypeToggle.setToggleState (choiceIndex (params::compType) == 1, juce::dontSendNotification);
    showChoice (compTimeConstButtons.data(), 3, choiceIndex (params::compTimeConst));
    showChoice (outTransformerButtons.data(), 3, choiceIndex (params::outTransformer));
    showChoice (msModeButtons.data(), 2, choiceIndex (params::msMode));
    showChoice (oversampleButtons.data(), 3, choiceIndex (params::oversample));
}

void HalvaneEditor::applyEnablementAndDimming()
{
    // Compressor type: the input knob and the time constants belong to Vari-Mu, ratio, attack and
    // release to VCA.
    const bool variMu = choiceIndex (params::compType) == 0;
    setAlphaAndEnabled (compInputKnob, variMu);
    compInputLabel.setAlpha (alphaFor (variMu));
    for (auto& b : compTimeConstButtons)
        setAlphaAndEnabled (b, variMu);
    for (juce::Slider* knob : { &compRatioKnob, &compAttackKnob, &compReleaseKnob })
        setAlphaAndEnabled (*knob, ! variMu);
    for (juce::Label* label : { &compRatioLabel, &compAttackLabel, &compReleaseLabel })
        label->setAlpha (alphaFor (! variMu));

    setAlphaAndEnabled (optLevelerAmountKnob, optLevelerEnabledToggle.getToggleState());

    // Compressor switch: off disables the section; on leaves the type rules above in charge. It
    // changes no alpha.
    const bool compOn = compEnabledToggle.getToggleState();
    for (juce::Slider* knob : { &compInputKnob, &compThresholdKnob, &compOutputKnob, &compMixKnob,
                                &compRatioKnob, &compAttackKnob, &compReleaseKnob })
        knob->setEnabled (compOn && knob->getAlpha() > 0.5f);
    for (juce::ToggleButton* toggle : { &compTypeToggle, &eqCompOrderToggle, &compScHpfToggle, &compStereoLinkToggle })
        toggle->setEnabled (compOn);
    if (! compOn)
        for (auto& b : compTimeConstButtons)
            b.setEnabled (false);

    const bool satOn = tubeSatEnabledToggle.getToggleState();
    setAlphaAndEnabled (tubeSatDriveKnob, satOn);
    setAlphaAndEnabled (tubeSatAgeKnob, satOn);

    const bool limiterOn = limiterEnabledToggle.getToggleState();
    setAlphaAndEnabled (limiterCeilingKnob, limiterOn);
    setAlphaAndEnabled (limiterReleaseKnob, limiterOn);

    const bool eqOn = eqEnabledToggle.getToggleState();
    for (juce::Slider* knob : { &eqLowFreqKnob, &eqLowGainKnob, &eqLmFreqKnob, &eqLmGainKnob, &eqLmQKnob,
                                &eqHmFreqKnob, &eqHmGainKnob, &eqHmQKnob, &eqHighFreqKnob, &eqHighGainKnob })
        setAlphaAndEnabled (*knob, eqOn);

    const bool msOn = msEnabledToggle.getToggleState();
    setAlphaAndEnabled (msMidGainKnob, msOn);
    setAlphaAndEnabled (msSideGainKnob, msOn);
    for (auto& b : msModeButtons)
        setAlphaAndEnabled (b, msOn);
}

void HalvaneEditor::updatePresetBoxText()
{
    const int index = processorRef.getCurrentProgram();
    const auto name = processorRef.getPresetName();
    if (index == lastPresetIndex && name == lastPresetName)
        return;

    lastPresetIndex = index;
    lastPresetName = name;
    // The menu entry the arrows step from: the factory preset of the program when it carries the
    // name (or there is none), else the user preset of that name.
    const bool factory = index >= 0 && index < halvane::kNumFactoryPresets;
    if (factory && (name.isEmpty() || name == factoryPresetName (index)))
        currentPresetId = index + 1;
    else if (const auto user = menuUserPresets.indexOf (name); user >= 0)
        currentPresetId = kFirstUserPresetId + user;
    if (name.isNotEmpty())
        showPresetText (name);
    else if (index >= 0 && index < halvane::kNumFactoryPresets)
        showPresetText (factoryPresetName (index));
}

void HalvaneEditor::showPresetText (const juce::String& name)
{
    // Without notification: an item with this text becomes selected silently, otherwise the box
    // just shows the text.
    presetText = name;
    presetMarked = false;
    presetBox.setText (name, juce::dontSendNotification);
    updateModifiedMark();
}

void HalvaneEditor::updateModifiedMark()
{
    // " *" after the name while any parameter differs from the preset as it was loaded or saved.
    const bool modified = presetText.isNotEmpty() && processorRef.isPresetModified();
    if (modified == presetMarked)
        return;
    presetMarked = modified;
    presetBox.setText (modified ? presetText + " *" : presetText, juce::dontSendNotification);
}

void HalvaneEditor::updateAnimatedAreas()
{
    AnimatedValues now;
    now.compGainReductionDb = { processorRef.compGainReductionDb.get (0), processorRef.compGainReductionDb.get (1) };
    now.peakDb = { processorRef.inputPeakDb.get (0), processorRef.inputPeakDb.get (1),
                   processorRef.outputPeakDb.get (0), processorRef.outputPeakDb.get (1) };
    now.tubeCompression = processorRef.getTubeCompression();
    now.limiterActive = processorRef.isLimiterActive();

    // An area is repainted when its picture changes: a ladder's lit count, the glow's step, the lamp.
    const auto changed = [&] (const auto& look)
    {
        return look (now) != look (animated);
    };
    const auto grLit = [] (const AnimatedValues& v)
    {
        return std::pair (panel::grLitCount (v.compGainReductionDb[0]), panel::grLitCount (v.compGainReductionDb[1]));
    };
    const auto peakLit = [] (const AnimatedValues& v)
    {
        std::array<int, 4> lit {};
        std::transform (v.peakDb.begin(), v.peakDb.end(), lit.begin(), panel::peakLitCount);
        return lit;
    };
    const auto glow = [] (const AnimatedValues& v) { return panel::tubeGlowStep (v.tubeCompression); };
    const auto lamp = [] (const AnimatedValues& v) { return v.limiterActive; };

    if (changed (grLit))
        content.repaint (446, 716, 262, 24);     // gain-reduction ladder
    if (changed (glow))
        content.repaint (131, 234, 60, 60);      // tube glow
    if (changed (peakLit))
        content.repaint (1077, 24, 102, 154);    // peak ladders
    if (changed (lamp))
        content.repaint (907, 590, 20, 20);      // limiter lamp

    animated = now;
}

//==============================================================================
void HalvaneEditor::refreshPresetList()
{
    // Clearing the items also clears the shown text; the preset it names is still the current
    // one (saving changes no preset), and the timer puts a name back only when it changes.
    const auto shownText = presetBox.getText();
    presetBox.clear (juce::dontSendNotification);
    presetBox.addItem (factoryPresetName (0), 1);
    presetBox.addSeparator();

    auto& menu = *presetBox.getRootMenu();
    for (int category = 0; category < static_cast<int> (std::size (halvane::kPresetCategories)); ++category)
    {
        juce::PopupMenu presets;
        for (int index = 1; index < halvane::kNumFactoryPresets; ++index)
            if (halvane::kFactoryPresets[static_cast<size_t> (index)].category == category)
                presets.addItem (index + 1, factoryPresetName (index));
        menu.addSubMenu (halvane::kPresetCategories[category], presets);
    }

    menuUserPresets = processorRef.getUserPresetNames();
    if (! menuUserPresets.isEmpty())
    {
        juce::PopupMenu user;
        for (int k = 0; k < menuUserPresets.size(); ++k)
            user.addItem (kFirstUserPresetId + k, menuUserPresets[k]);
        menu.addSeparator();
        menu.addSubMenu ("USER PRESETS", user);
    }

    if (shownText.isNotEmpty())
        presetBox.setText (shownText, juce::dontSendNotification);
}

void HalvaneEditor::presetChosen()
{
    choosePreset (presetBox.getSelectedId());
}

void HalvaneEditor::stepPreset (int direction)
{
    // Factory presets in program order, then the user presets as the folder lists them now; the
    // ends wrap round. From no preset at all, forwards starts at the first and backwards at the last.
    refreshPresetList();
    std::vector<int> ids;
    for (int index = 0; index < halvane::kNumFactoryPresets; ++index)
        ids.push_back (index + 1);
    for (int k = 0; k < menuUserPresets.size(); ++k)
        ids.push_back (kFirstUserPresetId + k);

    const auto count = static_cast<int> (ids.size());
    const auto found = std::find (ids.begin(), ids.end(), currentPresetId);
    const int position = found != ids.end() ? static_cast<int> (found - ids.begin()) : (direction > 0 ? -1 : count);
    choosePreset (ids[static_cast<size_t> (((position + direction) % count + count) % count)]);
}

void HalvaneEditor::choosePreset (int id)
{
    const HalvaneProcessor::EditStep step (processorRef);
    juce::String text;

    if (id >= 1 && id <= halvane::kNumFactoryPresets)
    {
        processorRef.loadFactoryPreset (id - 1);
        text = factoryPresetName (id - 1);
    }
    else if (id >= kFirstUserPresetId && id - kFirstUserPresetId < menuUserPresets.size())
    {
        // The preset is found by the name the menu showed, in a fresh listing: files added or
        // deleted since the menu was built must not shift the choice onto another preset. A
        // preset whose file has gone loads nothing; its name is still shown.
        text = menuUserPresets[id - kFirstUserPresetId];
        const auto position = processorRef.getUserPresetNames().indexOf (text);
        if (position >= 0)
            processorRef.loadUserPreset (position);
        // What is shown under this name is the reference for the "modified" mark, even when the
        // file could not be loaded.
        processorRef.markPresetLoaded();
    }

    if (text.isNotEmpty())
    {
        currentPresetId = id;
        showPresetText (text);
    }
    notePresetShown();
}

void HalvaneEditor::notePresetShown()
{
    // The box shows what was just loaded here: the timer changes it again only when the
    // processor's preset changes after this (a host program, an undo, an A/B switch).
    lastPresetIndex = processorRef.getCurrentProgram();
    lastPresetName = processorRef.getPresetName();
}

void HalvaneEditor::showSaveDialog()
{
    if (saveDialog != nullptr)
    {
        saveDialog->toFront (true);
        return;
    }

    // Shown without a modal loop (hosts on Linux and macOS break under one): SAVE returns at once
    // and the dialog's close callback does the rest.
    saveDialog = std::make_unique<juce::AlertWindow> ("Save Preset", "Enter a name for this preset:",
                                                      juce::MessageBoxIconType::NoIcon, this);
    saveDialog->setLookAndFeel (&lookAndFeel);
    saveDialog->addTextEditor ("name", "My Preset");
    saveDialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    const SafePointer<HalvaneEditor> safeThis (this);
    saveDialog->enterModalState (true, juce::ModalCallbackFunction::create ([safeThis] (int result)
    {
        if (safeThis == nullptr || safeThis->saveDialog == nullptr)
            return;

        auto dialog = std::move (safeThis->saveDialog);
        if (result == 1)
            safeThis->saveTypedPreset (dialog->getTextEditorContents ("name"));
        dialog->setLookAndFeel (nullptr);
    }), false);
}

void HalvaneEditor::saveTypedPreset (const juce::String& typedName)
{
    const auto name = typedName.trim();
    if (name.isEmpty())
        return;

    processorRef.saveUserPreset (name);
    refreshPresetList();
    // Rebuilding the list emptied the box: it shows the same name again, now unmodified.
    if (presetText.isNotEmpty())
        showPresetText (presetText);
}

void HalvaneEditor::initPreset()
{
    const HalvaneProcessor::EditStep step (processorRef);
    processorRef.loadFactoryPreset (0);
    currentPresetId = 1;
    showPresetText (factoryPresetName (0));
    notePresetShown();
}

void HalvaneEditor::showInfoDialog()
{
    if (infoOverlay != nullptr)
    {
        infoOverlay.reset();
        return;
    }

    infoOverlay = std::make_unique<PluginInfoOverlay> (PluginInfoOverlay::Info { "Halvane", kVersionText },
                                                       PluginInfoOverlay::buildLibrariesText(),
                                                       [this] { closeInfoOverlay(); }, kAccentColour);
    addAndMakeVisible (*infoOverlay);
    infoOverlay->setBounds (getLocalBounds());
    infoOverlay->toFront (false);
}

void HalvaneEditor::closeInfoOverlay()
{
    // Called from the overlay's own close button; buttons allow their owner to be deleted in a
    // click callback.
    if (infoOverlay == nullptr)
        return;
    removeChildComponent (infoOverlay.get());
    infoOverlay.reset();
}
