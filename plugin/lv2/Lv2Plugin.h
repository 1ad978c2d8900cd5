#pragma once

// The LV2 plug-in: one HalvaneProcessor behind LV2's C interface, with one control port per
// parameter, meter and latency ports, the host's bypass and the state extension.
//
// Parameters reach the processor from two sides. The host writes input control ports: run()
// applies a port whose value changed since the last block to its parameter, with an atomic store
// only; listeners (the parameter state's adapters, an open editor's attachments) hear of it later
// on a thread where that is allowed (syncParametersFromPorts). The editor (UI side, same process
// through instance access) changes parameters directly and tells the host through the UI's port
// writes; while those writes travel, run() ignores the stale port values it may still see
// (UiWrites), so a knob being dragged never jumps back.
//
// Threads: construction, activate, deactivate, save, restore and destruction on the host's
// instantiation and state threads; run() on the audio thread; the UI on the host's UI thread,
// which is also JUCE's message thread while a UI is open (who runs JUCE's messages otherwise:
// Lv2MessageLoop.h).

#include "plugin/PluginProcessor.h"
#include "plugin/lv2/Lv2Ports.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>

namespace halvane::lv2
{

/** Marks the changes the calling thread makes while it lives as the host's own (values arriving
    from ports, a restored state), which the UI must not write back to the host. */
class HostChangeScope
{
public:
    HostChangeScope() noexcept;
    ~HostChangeScope();
    static bool isActive() noexcept;   // on the calling thread
    JUCE_DECLARE_NON_COPYABLE (HostChangeScope)
};

/** Which parameters the UI changed recently. The UI thread marks them; run() and the UI's port
    events skip a port value for a parameter while it is marked, because the host may still be
    delivering the UI's own earlier writes. A mark lasts while the parameter is in a gesture and
    for kHoldMs after the UI's last write (a host that overrides the write, playing automation,
    wins after that). Lock-free; any thread. */
class UiWrites
{
public:
    static constexpr juce::uint32 kHoldMs = 300;

    void noteWrite (int parameter) noexcept;
    void setGesture (int parameter, bool active) noexcept;
    bool isHeld (int parameter) const noexcept;

private:
    std::array<std::atomic<juce::uint32>, params::count> lastWriteMs {};   // 0: never written
    std::array<std::atomic<bool>, params::count> inGesture {};
};

class PluginInstance
{
public:
    PluginInstance (double sampleRate, const LV2_Feature* const* features);
    ~PluginInstance();

    void connectPort (std::uint32_t port, void* data) noexcept;
    void activate();
    void run (std::uint32_t numSamples) noexcept;
    void deactivate();

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    /** Tells the parameters' listeners of the values run() stored since the last call. Not on the
        audio thread: the UI calls it on every idle tick, save and restore before they start. */
    void syncParametersFromPorts();

    HalvaneProcessor& getProcessor() noexcept { return *processor; }
    UiWrites& getUiWrites() noexcept { return uiWrites; }

    /** The block size the processor is prepared for when the host names none. */
    static constexpr int kDefaultMaxBlock = 4096;

private:
    void applyPortValues() noexcept;
    void noteCurrentPortValues() noexcept;
    void writeOutputPorts() noexcept;
    void writeControl (Port port, float value) noexcept;

    // The framework's message manager and shutdown: created by the first instance (or UI) in the
    // process, torn down after the last.
    juce::ScopedJuceInitialiser_GUI juceLibrary;

    std::unique_ptr<HalvaneProcessor> processor;
    std::array<juce::RangedAudioParameter*, params::count> parameters {};

    double sampleRate;
    int maxBlockSize = kDefaultMaxBlock;
    LV2_URID_Map* uridMap = nullptr;   // optional: without it there is no state

    std::array<float*, numPorts> ports {};   // connected by the host, read and written by run()

    // The port values last seen, so that only a change is applied: the defaults at first, the
    // ports' values when a state was restored (run(), restore()).
    std::array<float, params::count> lastPortValues {};
    // Set by run() for each parameter it stored; cleared by syncParametersFromPorts.
    std::array<std::atomic<bool>, params::count> storedFromPort {};

    UiWrites uiWrites;

    juce::AudioBuffer<float> hostBuffer;   // refers to the host's output ports; never owns memory
    juce::MidiBuffer noMidi;

    JUCE_DECLARE_NON_COPYABLE (PluginInstance)
};

} // namespace halvane::lv2
