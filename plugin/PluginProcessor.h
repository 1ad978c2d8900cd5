#pragma once

// HalvaneProcessor: the object the host talks to. Owns the parameter state, the channel strip,
// both oversamplers, the meter values and the preset bookkeeping.
//
// Threads: the audio thread runs processBlock / processBlockBypassed; the message thread (or the
// host's state thread) runs construction, prepareToPlay, releaseResources, state and program
// calls and handleAsyncUpdate. Values the editor reads while audio runs are relaxed atomics.

#include "dsp/ChannelStrip.h"
#include "plugin/BypassCrossfade.h"
#include "plugin/LatencyAnnouncer.h"
#include "plugin/LevelMeters.h"
#include "plugin/LoudnessMatch.h"
#include "plugin/OversamplingPath.h"
#include "plugin/ParameterTable.h"
#include "plugin/SettingsHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>

class HalvaneProcessor : public juce::AudioProcessor,
                         public juce::AudioProcessorValueTreeState::Listener,
                         public juce::AsyncUpdater
{
    // First member, so the last to go: held from the start of the destructor until every other
    // member is destroyed when a host deletes the processor on a thread of its own (an LV2 host
    // may; the VST3 wrapper already holds it then). The message thread's timers and asynchronous
    // updates (the value tree's parameter flush, the latency announcement) must not run into
    // members being destroyed, and stopping one does not wait for a callback already under way.
    std::optional<juce::MessageManagerLock> teardownLock;

public:
    using MeterPair = halvane::MeterPair;

    HalvaneProcessor();
    ~HalvaneProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Applies factory preset index (0..39); other indices change nothing. */
    void loadFactoryPreset (int index);

    /** The user preset folder ("Halvane Presets" in the user's documents folder, unless another
        folder was set); not created here. */
    juce::File getUserPresetsDir() const;

    /** Uses another user preset folder (tests); an empty File restores the documents folder. */
    void setUserPresetsDir (const juce::File& folder);

    /** Names of the user preset files (*.xml, files only), in directory listing order. */
    juce::StringArray getUserPresetNames() const;

    /** Loads the user preset at position k of a fresh listing; returns its name (empty if k is out of range). */
    juce::String loadUserPreset (int position);

    /** Saves the current parameter state as a user preset under the sanitised name (see
        PresetNames.h), replacing the file in one step; failures are not reported. */
    void saveUserPreset (const juce::String& name);

    /** Loads a preset file by path (user presets, the renderer's --state): if it is a file and
        parses as XML, its root replaces the parameter state whatever its tag (missing parameters
        take their defaults). Changes neither the current program nor the preset name. Returns
        whether it loaded. */
    bool loadPresetFile (const juce::File& file);

    /** loadPresetFile for contents already read (the renderer reads its --state file once). */
    bool loadPresetBytes (const void* data, size_t numBytes);

    /** Restores saved state bytes as setStateInformation does; returns whether they were accepted
        (the renderer's --state reports rejected files). */
    bool restoreState (const void* data, int sizeInBytes);

    /** The matched-loudness compare ("MATCH"): while on, the processed output is scaled to the
        input's loudness (LoudnessMatch.h). Saved with the session, not in presets; off by default.
        Any thread; the audio thread takes it up at its next block. */
    void setLoudnessMatch (bool on) noexcept { loudnessMatchOn.store (on, std::memory_order_relaxed); }
    bool isLoudnessMatchOn() const noexcept { return loudnessMatchOn.load (std::memory_order_relaxed); }
    /** The gain the match applies, in dB (0 while off). */
    float getLoudnessMatchGainDb() const noexcept { return loudnessMatch.getGainDb(); }

    /** Takes the current parameter values as those of the loaded preset: called when a preset is
        loaded or saved and when a session is restored. Any thread but the audio thread. */
    void markPresetLoaded() noexcept;
    /** Whether any parameter now differs from the loaded preset (the editor's "modified" mark). */
    bool isPresetModified() const noexcept;

    /** The preset name shown by the editor; guarded by a short lock, never taken on the audio thread. */
    juce::String getPresetName() const;
    void setPresetName (const juce::String& name);

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return apvts; }

    // A/B compare: two complete settings slots. The parameters are always the active slot's, so a
    // preset loads into it; the other slot is kept here, and both are saved with the session.
    // Message thread (the state calls may read it from the host's state thread).

    /** The active slot: 0 = A, 1 = B. */
    int getActiveSlot() const noexcept { return activeSlot.load (std::memory_order_relaxed); }
    /** Makes a slot the active one: the other slot's settings are applied whole, as a preset load
        applies a preset (one change the audio thread sees at once, each parameter's host
        notification inside a gesture), and the settings left become the other slot. */
    void selectSlot (int slot);
    /** Copies the active slot's settings into the other slot. */
    void copyActiveSlotToOther();
    /** A slot's settings as they are now (the active one read from the parameters). */
    halvane::SlotSettings getSlotSettings (int slot) const;

    // Undo and redo of the settings changes made in the editor (SettingsHistory.h). A change
    // gesture opened on the message thread (knob drags, clicks, typed values) is one step; a
    // group of changes made by one action (a preset load, INIT, an A/B switch or copy) is made
    // one step by an EditStep around it. Changes from the host (automation, programs, state
    // restores) make no steps; a state restore starts a new history. Message thread only.

    /** Makes everything changed while it lives one undo step (nested ones join the outermost). */
    class EditStep
    {
    public:
        explicit EditStep (HalvaneProcessor& owner);
        ~EditStep();
    private:
        HalvaneProcessor& processor;
        JUCE_DECLARE_NON_COPYABLE (EditStep)
    };

    bool canUndo() const noexcept { return history.canUndo(); }
    bool canRedo() const noexcept { return history.canRedo(); }
    /** Undoes or redoes the last step; nothing while a step is still open (a drag under way). */
    void undo();
    void redo();
    const halvane::SettingsHistory& getHistory() const noexcept { return history; }

    /** A parameter's plain value (its unit, choice index or 0/1) as the next block reads it. */
    float getPlainValue (halvane::params::Index index) const noexcept { return raw (index); }

    // Read by the editor and by tests.
    int getCurrentOversampleIndex() const noexcept { return currentOversampleIndex.load (std::memory_order_relaxed); }
    double getHostSampleRate() const noexcept { return hostSampleRate; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    int getPreparedChannels() const noexcept { return numChannels; }
    float getTubeCompression() const noexcept { return strip.tubeInput.getTubeCompression(); }
    bool isLimiterActive() const noexcept { return strip.limiter.isLimiterActive(); }
    /** Latency that the latency rule gives for an oversampling index. */
    int latencyForIndex (int index) const noexcept;
    /** The chain (tests and the benchmark inspect its stages). */
    const halvane::ChannelStrip& getStrip() const noexcept { return strip; }
    /** The parameter values (host order) the last block ran with (tests). */
    const std::array<float, halvane::params::count>& getParameterSnapshot() const noexcept { return parameterSnapshot; }
    /** How far the output is crossfaded toward the bypassed signal, 0..1 (tests). */
    float getBypassAmount() const noexcept { return bypass.getBypassAmount(); }
    /** Reports the latency of the oversampling the block path switched to, if not yet reported.
        Message thread: the latency announcer calls it after a switch (tests call it directly). */
    void announceLatency();
    /** An announcement of a latency change is waiting for the message thread, and its delivery
        there (tests). */
    bool isLatencyAnnouncementPosted() const noexcept { return latencyAnnouncer.isPosted(); }
    void deliverLatencyAnnouncement() { latencyAnnouncer.deliverPosted(); }
    /** Sample count of the last chain run, at the processing rate (tests). */
    int getLastChainSamples() const noexcept { return lastChainSamples; }
    /** Full module preparations so far, and the processing rate the stages run at (tests). */
    int getModulePreparationCount() const noexcept { return modulePreparations; }
    double getProcessingRate() const noexcept { return processingRate; }

    MeterPair compGainReductionDb { 0.0f };
    MeterPair limiterGainReductionDb { 0.0f };
    MeterPair inputRmsDb { -100.0f };
    MeterPair outputRmsDb { -100.0f };
    MeterPair inputPeakDb { -100.0f };
    MeterPair outputPeakDb { -100.0f };

private:
    /** Makes a group of parameter writes (a preset or state load) visible to the audio thread as
        one change: the block path never snapshots the parameters while one is alive. Non-audio
        threads only; writers are serialised, and a write nested in another (a host calling back
        while it is notified) joins the outer one. */
    class ScopedParameterWrite
    {
    public:
        explicit ScopedParameterWrite (HalvaneProcessor& owner);
        ~ScopedParameterWrite();
    private:
        HalvaneProcessor& processor;
        JUCE_DECLARE_NON_COPYABLE (ScopedParameterWrite)
    };

    // The settings session: A/B slots and the history (PluginSession.cpp).
    halvane::PlainValues captureValues() const noexcept;
    halvane::SlotSettings captureActiveSlot() const;
    halvane::SessionSettings captureSession() const;
    void applySession (const halvane::SessionSettings& session);
    /** Writes the plain targets of the touched parameters that differ from them, as one change
        the audio thread sees at once, each inside a gesture. No history step of its own. */
    void applyPlainValues (const halvane::PlainValues& targets, const std::array<bool, halvane::params::count>& touched);
    void beginHistoryStep (bool wholeSet);
    void endHistoryStep();
    void applyHistoryStep (const halvane::SettingsHistory::Step& step, bool forwards);
    void restoreSlots (const juce::XmlElement& root);
    void writeOtherSlot (juce::XmlElement& root) const;

    /** Hears change gestures of every parameter: those the editor opens make history steps. */
    class GestureRecorder : public juce::AudioProcessorParameter::Listener
    {
    public:
        explicit GestureRecorder (HalvaneProcessor& owner) : processor (owner) {}
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    private:
        HalvaneProcessor& processor;
    };

    void processBlockWithBypass (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;
    void reprepareModules (double rate);
    void updateRateInPlace (int index) noexcept;
    void reportLatency();
    void processChunk (float* const* channels, int numHostChannels, int chainChannels, int numSamples, bool bypassed) noexcept;
    void switchRateIfChosen() noexcept;
    void runDSP (float* const* channels, int numChannels, int numSamples) noexcept;
    void readParameters (std::array<float, halvane::params::count>& values) const noexcept;
    void snapshotParameters() noexcept;
    void fillParameterRecords() noexcept;
    void publishGainReductions (int numHostChannels) noexcept;
    void recoverFromNonFinite (float* const* channels, int chainChannels, int numSamples) noexcept;

    float raw (halvane::params::Index index) const noexcept
    {
        return plainValues[static_cast<size_t> (index)].read();
    }

    float snapshot (halvane::params::Index index) const noexcept
    {
        return parameterSnapshot[static_cast<size_t> (index)];
    }

    juce::AudioProcessorValueTreeState apvts;
    // The fifty parameter objects in host order, read as plain values (no look-ups per block). They
    // hold what the host and the editor see, snapped to each range's interval; the value tree's own
    // copy can lag by a rounding step under JUCE 8 (500 Hz read back as 499.99997).
    struct PlainValue
    {
        const juce::AudioParameterFloat* floating = nullptr;
        const juce::AudioParameterChoice* choice = nullptr;
        const juce::AudioParameterBool* toggle = nullptr;

        float read() const noexcept
        {
            if (floating != nullptr)
                return floating->get();
            if (choice != nullptr)
                return static_cast<float> (choice->getIndex());
            return toggle->get() ? 1.0f : 0.0f;
        }
    };
    std::array<PlainValue, halvane::params::count> plainValues {};

    halvane::ChannelStrip strip;   // the stages in signal order and the chain's DC blocker

    halvane::OversamplingPath oversampling;   // the 2x and 4x oversamplers around the chain, their latencies

    std::atomic<int> currentOversampleIndex { 0 };   // the choice the stages are prepared for
    double hostSampleRate = 44100.0;
    int maxBlockSize = 512;
    int numChannels = 2;

    // Odd while a ScopedParameterWrite is alive. A seqlock: the writer makes it odd, writes, makes
    // it even; the audio thread keeps its previous snapshot when it reads an odd value or the
    // value changed while it read. The release/acquire fences order the parameter values, which
    // are relaxed atomics of their own, against the counter.
    std::atomic<juce::uint32> parameterWriteSequence { 0 };
    std::recursive_mutex parameterWriters;   // serialises writers (message/host threads, never the audio thread)
    int parameterWriteDepth = 0;             // nesting of ScopedParameterWrite, guarded by parameterWriters

    // The parameter values of the current block, host order (audio thread; prepareToPlay seeds it).
    std::array<float, halvane::params::count> parameterSnapshot {};

    // The per-block settings of the chain, from the snapshot (audio thread).
    halvane::ChainSettings chainSettings;

    halvane::LevelMeters levelMeters;   // input and output followers (audio thread), at the host rate

    // Host bypass: the input delayed by the latency, crossfaded with the processed signal.
    halvane::BypassCrossfade bypass;
    // The matched-loudness compare, measured on the raw input and the processed output (audio
    // thread), and whether it is on (written by the editor and state restores).
    halvane::LoudnessMatch loudnessMatch;
    std::atomic<bool> loudnessMatchOn { false };
    bool prepared = false;   // prepareToPlay has sized everything the block path uses

    int lastChainSamples = 0;
    int modulePreparations = 0;
    double processingRate = 0.0;

    std::atomic<int> currentProgram { 0 };
    // The plain values as the last preset load, save or restore left them (relaxed atomics: written
    // by the thread that loads, read by the editor's timer).
    std::array<std::atomic<float>, halvane::params::count> loadedPresetValues {};
    mutable juce::SpinLock presetNameLock;   // guards presetName; message/host threads only
    juce::String presetName;
    juce::File userPresetsDirOverride;       // message thread; empty = the documents folder

    // A/B: which slot the parameters are, and the other one (guarded by slotLock, never taken on
    // the audio thread).
    std::atomic<int> activeSlot { 0 };
    mutable juce::SpinLock slotLock;
    halvane::SlotSettings otherSlot;

    // Undo history and the step being recorded (message thread).
    halvane::SettingsHistory history;
    int historyDepth = 0;                      // open EditSteps and gestures
    bool historyWholeSet = false;              // the open step records every parameter, not only gestured ones
    std::array<bool, halvane::params::count> gestured {};
    std::array<int, halvane::params::count> openGestures {};
    halvane::PlainValues valuesBeforeStep {};
    halvane::SessionSettings sessionBeforeStep;
    bool applyingSettings = false;             // our own writes: their gestures make no steps
    GestureRecorder gestureRecorder { *this };

    // Last member: gone before anything its callback reads.
    halvane::LatencyAnnouncer latencyAnnouncer { [this] { announceLatency(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvaneProcessor)
};
