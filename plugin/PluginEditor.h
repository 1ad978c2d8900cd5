#pragma once

// HalvaneEditor: the plug-in window. Everything in it lives in one content component designed at a
// fixed 1440 x 800 (design coordinates, see Sections.h) and scaled down to the window, never up;
// the window keeps an aspect ratio of 1.8 between 720 x 400 and 1440 x 800.
//
// Every user-facing parameter has a control bound to it: knobs and on/off toggles through the
// parameter state's attachments; the compressor-type toggle and the button groups write their
// parameter from their click actions, and a 33 ms timer brings them back in line with the
// parameters (host automation, presets), enables and dims controls by section switch and
// compressor type, updates the preset box's text and moves the meters. An animated area (a
// needle, a ladder, the tube glow, the limiter lamp) is repainted only when what it shows
// changed, so an editor on silence with its meters at rest repaints nothing. The timer runs while
// the editor is on screen: it stops when the editor or a window it sits in is hidden and starts
// again when it shows.
//
// The zoom buttons in the top band set the window to half, three quarters or the full design
// size and remember the choice for the next editor (EditorZoom.h); the lit button shows the zoom
// the window is at, none while a dragged size lies between them.
//
// Threads: everything here runs on the message thread. The processor's meter values are relaxed
// atomics written by the audio thread; parameters are read through the parameter state's atomics.
//
// Member order matters: it fixes destruction order (visibility watcher, content, look-and-feel,
// attachments, zoom buttons, overlay, top bar, meters, controls), so that no attachment outlives
// its control and the watcher calls no member that is gone.

#include "plugin/NativeWindowVisibility.h"
#include "plugin/PanelMath.h"
#include "plugin/PanelPainting.h"
#include "plugin/ParameterTable.h"
#include "ui/FineKnob.h"
#include "ui/HistoryButton.h"
#include "ui/NeedleVuMeter.h"
#include "ui/PluginInfoOverlay.h"
#include "ui/QelLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class HalvaneProcessor;

class HalvaneEditor : public juce::AudioProcessorEditor,
                      public juce::Timer
{
public:
    explicit HalvaneEditor (HalvaneProcessor& owner);
    ~HalvaneEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One tick of the 33 ms timer: meters, button states and dimming, preset box text, repaints
        of the animated areas whose picture changed. */
    void timerCallback() override;

    /** The scaled component that holds every control (tests find controls in it by component id). */
    juce::Component& getContent() noexcept { return content; }

    /** What the "Save Preset" dialog's Save button does with the typed name: saves the current
        settings as a user preset under the trimmed, made-safe name (nothing when empty) and
        rebuilds the preset menu. Public so that the save can be checked without a dialog window. */
    void saveTypedPreset (const juce::String& typedName);

    /** The info overlay while it is shown, else nullptr. */
    PluginInfoOverlay* getInfoOverlay() const noexcept { return infoOverlay.get(); }

    /** The tooltip of a control of the content: its parameter's name, its current value with its
        unit and one sentence on what it does (from the help table); for the two lamp areas, what
        the lamp shows; empty for anything else. */
    juce::String tooltipFor (const juce::Component& control) const;

    /** Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (Cmd on macOS), from wherever the focus is in
        the editor; other keys go on to the host. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Sets the tooltip of the control the mouse enters, so that it shows the value of that moment. */
    void mouseEnter (const juce::MouseEvent&) override;

    /** Closes the typed-value field on a press anywhere else in the editor. */
    void mouseDown (const juce::MouseEvent&) override;

    /** Hands the keyboard on to the typed-value field while it is open. */
    void focusGained (FocusChangeType) override;

    /** The knobs' scales as the panel prints them at the window's zoom: ticks and label boxes, knob
        by knob in panel order, clear of each other and of the captions. */
    std::vector<std::vector<halvane::panel::TickGeometry>> knobScales() const;

    /** The scale font of a knob (panel order) at the window's zoom: 9 px at the design size, raised
        towards the panel's smallest on-screen text height, one size per plate, as far as every
        scale label on that plate still keeps its clearances, stays on the plate and off every
        other control. Follows resized(). */
    juce::Font knobScaleFontOf (size_t knobIndex) const;

    /** The zoom the content is drawn at: screen pixels per design unit (0.5 to 1). */
    float contentScale() const noexcept;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    /** Paints the panel under the controls and over them (called by the content component). */
    void paintContent (juce::Graphics&);
    void paintContentOverChildren (juce::Graphics&);

    /** The content component: the design-sized parent of every control, scaled to the window. */
    class ContentComponent : public juce::Component
    {
    public:
        explicit ContentComponent (HalvaneEditor& editor) : owner (editor) {}
        void paint (juce::Graphics& g) override { owner.paintContent (g); }
        void paintOverChildren (juce::Graphics& g) override { owner.paintContentOverChildren (g); }

    private:
        HalvaneEditor& owner;
    };

    // Control setup (constructor only).
    void setupKnob (halvane::ui::FineKnob& slider, juce::Label& label, const juce::String& labelText,
                    const juce::String& parameterId, std::unique_ptr<SliderAttachment>& attachment);
    void setupToggle (juce::ToggleButton& button, const juce::String& buttonText,
                      const juce::String& parameterId, std::unique_ptr<ButtonAttachment>& attachment);
    void setupToggleGroup (juce::TextButton* buttons, int count, const juce::StringArray& labels,
                           const juce::String& parameterId, int radioGroupId);
    void setupCaption (juce::Label& caption, const juce::String& text, const juce::String& parameterId);
    void setupCompTypeToggle();
    void setupTopBar();
    void setupPresetButton (juce::TextButton& button, const juce::String& componentId, const juce::String& text,
                            const juce::String& title, juce::Colour textOffColour);
    void setupZoomButtons();
    void setupLoudnessMatch();
    void setupCompareAndHistory();
    void updateCompareAndHistory();

    /** Makes slot 0 (A) or 1 (B) the active one, as one undo step. */
    void selectSlot (int slot);
    void copySlot();
    void undo();
    void redo();

    /** Sets the window to a zoom (percent) and stores the choice for the next editor. */
    void chooseZoom (int percent);

    /** Lights the zoom button of the window's size, if any. */
    void showZoom();

    /** Runs the timer while the editor is on screen, stops it otherwise. */
    void updateTimerForVisibility();

    // Typed values: the field over a knob (right-click or Ctrl+click), applied on Return inside one
    // change gesture, closed by Escape or by a click elsewhere.
    void openValueEntry (juce::Slider& knob, halvane::params::Index parameter);
    void keepKeysOffControls (juce::Component& parent);   // no descendant but the field takes the keyboard
    void applyValueEntry();
    void closeValueEntry();
    void placeValueEntry();

    /** Writes a choice index to a choice parameter as one complete change gesture. */
    void writeChoice (const juce::String& parameterId, int index);

    // Timer steps.
    int choiceIndex (halvane::params::Index index) const;   // a choice parameter's current index
    void syncButtonStates();
    void applyEnablementAndDimming();
    void updatePresetBoxText();
    void updateLoudnessMatch();
    void updateAnimatedAreas();

    // Painting steps.
    void paintStaticLayer (juce::Graphics&, bool vca);
    void paintSectionPanels (juce::Graphics&, bool vca);
    void paintKnobScales (juce::Graphics&);
    void paintKnobReadout (juce::Graphics&);

    // Preset actions.
    void refreshPresetList();
    void presetChosen();
    void choosePreset (int menuId);
    void stepPreset (int direction);
    void showPresetText (const juce::String& name);
    void notePresetShown();
    void updateModifiedMark();
    void showSaveDialog();
    void initPreset();
    void showInfoDialog();
    void closeInfoOverlay();

    HalvaneProcessor& processorRef;

    // Tube input.
    halvane::ui::FineKnob inputTrimKnob, tubeDriveKnob, tubeAgeKnob;
    juce::Label inputTrimLabel, tubeDriveLabel, tubeAgeLabel;
    std::array<juce::TextButton, 3> tubeVoltageButtons, tubeTypeButtons;
    juce::ToggleButton hpfEnabledToggle;
    // Optical leveler.
    juce::ToggleButton optLevelerEnabledToggle;
    halvane::ui::FineKnob optLevelerAmountKnob;
    juce::Label optLevelerAmountLabel;
    // Equaliser.
    juce::ToggleButton eqEnabledToggle;
    halvane::ui::FineKnob eqLowFreqKnob, eqLowGainKnob, eqLmFreqKnob, eqLmGainKnob, eqLmQKnob,
                 eqHmFreqKnob, eqHmGainKnob, eqHmQKnob, eqHighFreqKnob, eqHighGainKnob;
    juce::Label eqLowFreqLabel, eqLowGainLabel, eqLmFreqLabel, eqLmGainLabel, eqLmQLabel,
                eqHmFreqLabel, eqHmGainLabel, eqHmQLabel, eqHighFreqLabel, eqHighGainLabel;
    // Compressor.
    juce::ToggleButton compEnabledToggle, compTypeToggle, eqCompOrderToggle, compScHpfToggle, compStereoLinkToggle;
    halvane::ui::FineKnob compInputKnob, compThresholdKnob, compOutputKnob, compMixKnob;
    juce::Label compInputLabel, compThresholdLabel, compOutputLabel, compMixLabel;
    std::array<juce::TextButton, 3> compTimeConstButtons;
    juce::Label compTimeConstCaption;
    halvane::ui::FineKnob compRatioKnob, compAttackKnob, compReleaseKnob;
    juce::Label compRatioLabel, compAttackLabel, compReleaseLabel;
    // Tube saturation.
    juce::ToggleButton tubeSatEnabledToggle;
    halvane::ui::FineKnob tubeSatDriveKnob, tubeSatAgeKnob;
    juce::Label tubeSatDriveLabel, tubeSatAgeLabel;
    // Limiter.
    juce::ToggleButton limiterEnabledToggle;
    halvane::ui::FineKnob limiterCeilingKnob, limiterReleaseKnob;
    juce::Label limiterCeilingLabel, limiterReleaseLabel;
    // Mid/side.
    juce::ToggleButton msEnabledToggle;
    std::array<juce::TextButton, 2> msModeButtons;
    juce::Label msModeCaption;
    halvane::ui::FineKnob msMidGainKnob, msSideGainKnob;
    juce::Label msMidGainLabel, msSideGainLabel;
    // Output.
    halvane::ui::FineKnob outputTrimKnob;
    juce::Label outputTrimLabel;
    std::array<juce::TextButton, 3> outTransformerButtons, oversampleButtons;
    juce::Label outTransformerCaption, oversampleCaption;

    NeedleVuMeter inputMeterL, inputMeterR, outputMeterL, outputMeterR;

    /** What the painted animated areas show, as the timer last read it from the processor. */
    struct AnimatedValues
    {
        std::array<float, 2> compGainReductionDb { 0.0f, 0.0f };                 // L, R
        std::array<float, 4> peakDb { -100.0f, -100.0f, -100.0f, -100.0f };     // input L, R, output L, R
        float tubeCompression = 0.0f;                                            // 0 to 1
        bool limiterActive = false;
    };
    AnimatedValues animated;

    halvane::ui::FineKnob temperatureKnob;
    juce::Label temperatureLabel;

    juce::ComboBox presetBox;
    juce::TextButton savePresetButton, initPresetButton;
    juce::TextButton previousPresetButton, nextPresetButton;   // step through factory then user presets
    int lastPresetIndex = -1;             // what the timer last showed in the preset box
    juce::String lastPresetName;
    int currentPresetId = 0;              // menu id of the preset last loaded here or by the host, 0 if none
    juce::String presetText;              // the preset box's text without the "modified" mark
    bool presetMarked = false;            // the box shows the mark

    juce::StringArray menuUserPresets;   // the user presets as the menu lists them (id 1001 + position)
    std::unique_ptr<juce::AlertWindow> saveDialog;   // the "Save Preset" dialog while it is open

    juce::TextButton infoButton;
    std::unique_ptr<PluginInfoOverlay> infoOverlay;   // empty while no overlay is shown

    // Areas over the two painted lamps, there to carry their tooltips.
    struct LampArea : juce::Component, juce::SettableTooltipClient
    {
    };
    LampArea tubeGlowLampArea, limiterLampArea;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    std::array<juce::TextButton, 3> zoomButtons;      // one per halvane::zoom::kPercents entry

    // The matched-loudness compare: its switch (lit while on) and the gain it applies.
    juce::TextButton matchButton;
    juce::Label matchGainLabel;

    // A/B compare: the two slots (the active one lit) and the copy of the active slot into the
    // other; undo and redo beside the preset actions.
    std::array<juce::TextButton, 2> slotButtons;
    juce::TextButton copySlotButton;
    halvane::ui::HistoryButton undoButton { false }, redoButton { true };

    // The typed-value field and the line under it that says when the text is not a value; hidden
    // while no value is being typed. valueEntryKnob is the knob it sits over.
    juce::TextEditor valueEntry;
    juce::Label valueEntryMessage;
    const juce::Slider* valueEntryKnob = nullptr;
    halvane::params::Index valueEntryParameter = halvane::params::count;

    // The knob names and captions raised for the zoom where they fit, then the scale font (resized()).
    void fitTextsToZoom();
    void fitKnobScalesToZoom (float zoom);   // the scale labels' sizes and layout (part of fitTextsToZoom)
    std::vector<juce::Rectangle<float>> textsAroundScales (float zoom) const;   // glyphs the scale labels keep clear of
    static inline const juce::Identifier kNominalHeight { "nominalTextHeight" };   // a caption's height at the design size
    std::vector<halvane::panel::KnobScaleInput> knobScaleInputs() const;
    std::vector<float> scaleHeights;                             // each knob's scale label height (design px)
    std::vector<juce::Rectangle<float>> scaleTextsKeepClear;     // the captions' glyphs: what scale labels keep clear of
    std::vector<std::vector<halvane::panel::TickGeometry>> scaleLayout;   // the knobs' scales as laid out for the zoom

    // The 29 knobs with their parameters, in panel order, for their wells, scales and readout.
    struct Knob
    {
        juce::Slider* slider;
        halvane::params::Index parameter;
    };
    std::vector<Knob> knobs;
    const juce::Slider* heldKnob = nullptr;   // the knob the mouse button is down on (its drag), if any

    juce::Image noiseImg;   // the plates' grain, made on the first paint

    /** What the panel's painting shows of the controls' state, beyond the animated areas: the
        compressor type (its plate's title and tint), the switched-off sections (darkened) and the
        knobs drawn dimmed (their scales are dimmed with them). */
    struct PanelLook
    {
        bool vca = false;
        std::uint32_t sectionsOff = 0;    // bit i: sections[i] of sectionSwitches() is off
        std::uint32_t dimmedKnobs = 0;    // bit i: knobs[i] is drawn below full strength

        bool operator== (const PanelLook& other) const noexcept
        {
            return vca == other.vca && sectionsOff == other.sectionsOff && dimmedKnobs == other.dimmedKnobs;
        }
        bool operator!= (const PanelLook& other) const noexcept { return ! operator== (other); }
    };
    PanelLook panelLook() const;
    PanelLook shownLook;   // what the panel was last repainted for by the timer

    /** A switchable section: its switch and its plate. */
    struct SectionSwitch
    {
        const juce::ToggleButton* toggle;
        juce::Rectangle<int> plate;
    };
    std::array<SectionSwitch, 6> sectionSwitches() const;

    // The panel under the controls without its moving parts (background, plates, texts, knob
    // scales), drawn at the pixel scale it was last painted at and for the compressor type and
    // knob dimming it shows; redrawn when one of them changes.
    juce::Image staticLayer;
    float staticLayerScale = 0.0f;
    PanelLook staticLayerLook;
    juce::Image backgroundLayer;   // the background fill and picture at the static layer's size

    // Attachments, declared after every control so that they are destroyed first.
    std::unique_ptr<SliderAttachment> inputTrimAttachment, tubeDriveAttachment, tubeAgeAttachment;
    std::unique_ptr<ButtonAttachment> hpfEnabledAttachment, optLevelerEnabledAttachment;
    std::unique_ptr<SliderAttachment> optLevelerAmountAttachment;
    std::unique_ptr<ButtonAttachment> eqEnabledAttachment;
    std::unique_ptr<SliderAttachment> temperatureAttachment;
    std::unique_ptr<SliderAttachment> eqLowFreqAttachment, eqLowGainAttachment, eqLmFreqAttachment, eqLmGainAttachment,
                                      eqLmQAttachment, eqHmFreqAttachment, eqHmGainAttachment, eqHmQAttachment,
                                      eqHighFreqAttachment, eqHighGainAttachment;
    std::unique_ptr<ButtonAttachment> eqCompOrderAttachment, compEnabledAttachment, compScHpfAttachment,
                                      compStereoLinkAttachment;
    std::unique_ptr<SliderAttachment> compInputAttachment, compThresholdAttachment, compOutputAttachment,
                                      compMixAttachment, compRatioAttachment, compAttackAttachment, compReleaseAttachment;
    std::unique_ptr<ButtonAttachment> tubeSatEnabledAttachment;
    std::unique_ptr<SliderAttachment> tubeSatDriveAttachment, tubeSatAgeAttachment;
    std::unique_ptr<ButtonAttachment> limiterEnabledAttachment;
    std::unique_ptr<SliderAttachment> limiterCeilingAttachment, limiterReleaseAttachment;
    std::unique_ptr<ButtonAttachment> msEnabledAttachment;
    std::unique_ptr<SliderAttachment> msMidGainAttachment, msSideGainAttachment, outputTrimAttachment;

    halvane::ui::QelLookAndFeel lookAndFeel;
    ContentComponent content { *this };

    halvane::NativeWindowVisibility windowVisibility;

    // The chosen zoom in percent, for a host that gets the editor at its smallest zoom first (see
    // the constructor); 0 once taken or when the editor opened at it.
    int zoomAfterAttach = 0;
    void takeZoomAfterAttach();

    /** Tells the editor when it starts or stops showing (itself or a window it sits in shown or
        hidden) and when it moves to another window. */
    class VisibilityWatcher : public juce::ComponentMovementWatcher
    {
    public:
        explicit VisibilityWatcher (HalvaneEditor& editor) : ComponentMovementWatcher (&editor), owner (editor) {}

        using ComponentMovementWatcher::componentMovedOrResized;
        using ComponentMovementWatcher::componentVisibilityChanged;
        void componentMovedOrResized (bool, bool) override {}
        void componentPeerChanged() override
        {
            owner.updateTimerForVisibility();
            owner.takeZoomAfterAttach();
        }
        void componentVisibilityChanged() override { owner.updateTimerForVisibility(); }

    private:
        HalvaneEditor& owner;
    };
    VisibilityWatcher visibilityWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvaneEditor)
};
