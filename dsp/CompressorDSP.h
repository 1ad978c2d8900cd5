#pragma once

// The strip's compressor: "Vari-Mu" (variable-mu tube law with a six-position time-constant table)
// or "VCA" (feed-forward RMS on the VcaCompressor primitive), with sidechain high-pass, stereo
// link, mix and output gain. Exposes per-channel meter gains for the gain-reduction meters.
// Audio thread: process, updateSampleRateInPlace and the meter reads after the block.
// Message thread (or with processing suspended): prepare and reset.

#include "dsp/ChainConventions.h"
#include "dsp/primitives/StateVariableFilter.h"
#include "dsp/primitives/VcaCompressor.h"

#include <array>
#include <cstddef>
#include <limits>
#include <vector>

namespace halvane
{

/** The variable-mu gain law: a peak envelope with switchable attack/release from a six-position
    table, a 6 dB soft knee, gain = exp(-3 k / 20) with a 0.001 floor and a 0.05-step smoother. */
class VariableMuCompressor
{
public:
    struct TimeConstant
    {
        double attackMs;
        double releaseMs;
    };

    /** The six positions of the time-constant switch. */
    static constexpr std::array<TimeConstant, 6> kTimeConstants { {
        { 0.2, 300.0 }, { 0.2, 800.0 }, { 0.4, 2000.0 }, { 0.4, 5000.0 }, { 0.8, 2000.0 }, { 0.8, 5000.0 } } };

    static constexpr double kGainExponent = 3.0;
    static constexpr double kGainFloor = 0.001;
    static constexpr double kGainSmoothing = 0.05;
    static constexpr double kSilenceDb = -200.0;   // level of an envelope at or below 1e-10

    struct ChannelState
    {
        double envelope = 0.0;    // peak envelope of the detector input
        double gain = 1.0;        // smoothed linear gain
        double meterGain = 1.0;   // gain published to the meters
    };

    /** Envelope coefficients of one switch position at the table's sample rate. */
    struct Coefficients
    {
        double attack = 1.0;
        double release = 1.0;
    };

    /** Sizes numChannels states (no allocation when unchanged), resets them, computes the table. */
    void prepare (int numChannels, double sampleRate);

    /** Recomputes the table coefficients for a new rate; the channel states are kept. */
    void setSampleRate (double sampleRate) noexcept;

    /** Every state back to envelope 0, gain 1, meter gain 1. */
    void reset() noexcept;

    /** One step on detector input o (already |input gain x sidechain|) with the given switch
        position (0..5) and threshold: envelope, level, knee, static gain, smoothing. Returns g. */
    double process (int channel, double detectorInput, int position, double thresholdDb) noexcept;

    /** 1 - exp(-1/(t fs 0.001)) for a time constant t in ms; 1 when t <= 0. */
    static double envelopeCoefficient (double timeMs, double sampleRate) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    const Coefficients& getCoefficients (int position) const noexcept { return coefficients[static_cast<std::size_t> (position)]; }
    int getNumChannels() const noexcept { return static_cast<int> (states.size()); }
    const ChannelState& getState (int channel) const noexcept { return states[static_cast<std::size_t> (channel)]; }

private:
    double sampleRate = 44100.0;                              // the table's copy of the rate
    std::array<Coefficients, kTimeConstants.size()> coefficients {};  // per position, at sampleRate
    std::vector<ChannelState> states;

    // Envelope at or below which the level cannot exceed the threshold (levelBelowThreshold),
    // for the threshold it was computed for; the threshold changes per block at most.
    double quietThresholdDb = std::numeric_limits<double>::quiet_NaN();
    double quietEnvelope = -1.0;
};

class CompressorDSP
{
public:
    struct Params
    {
        bool compEnabled = true;
        int compType = 0;            // 0 "Vari-Mu", 1 "VCA"
        float compInput = 0.0f;
        float compThreshold = 1.0f;
        float compOutput = 0.5f;
        int compTimeConst = 1;       // 0 "Fast", 1 "Medium", 2 "Slow"
        float compMix = 1.0f;
        float compRatio = 0.3f;
        float compAttack = 0.3f;
        float compRelease = 0.5f;
        bool compScHpf = false;
        bool compStereoLink = true;
    };

    /** compTimeConst index ("Fast", "Medium", "Slow") to time-constant switch position. */
    static constexpr std::array<int, 3> kVariMuTcMap { { 0, 2, 4 } };

    static constexpr double kSidechainCutoffHz = 80.0;
    static constexpr float kVcaBypassLevel = 1e-6f;   // at or below it the VCA mode's M is 1
    static constexpr double kWetCeiling = 0.3;        // the Vari-Mu wet path's soft ceiling starts here

    /** Full preparation: clears every state (gains back to 1). */
    void prepare (double sampleRate, int numChannels, int unused = 0);

    /** New rate on the audio thread: the variable-mu states, link state and last type are kept; the
        VCA records and the sidechain filter are prepared anew (same sizes, no allocation). */
    void updateSampleRateInPlace (double sampleRate) noexcept;

    /** Clears the running state (releaseResources); rates and coefficients stay. */
    void reset() noexcept;

    float process (int channel, float x, const Params& params) noexcept;

    /** process() over a block of numChannels (1 or 2) channels, in place, channel 0 then 1 in each
        sample period; the settings are looked up once. */
    void processBlock (float* const* channels, int numChannels, int numSamples, const Params& params) noexcept;

    /** Whether process() does anything with these settings (otherwise it returns x and moves no state). */
    bool isActive (const Params& params) const noexcept { return params.compEnabled && variMu.getNumChannels() != 0; }

    /** Number of channel states the gain-reduction meter can read for the last type seen. */
    int getNumMeterChannels() const noexcept;

    /** Linear meter gain of a channel for the last type seen (1 = no reduction). */
    double getMeterGain (int channel) const noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    int getLastType() const noexcept { return lastType; }
    double getColourTolerance() const noexcept { return colourTolerance; }
    const VariableMuCompressor& getVariMu() const noexcept { return variMu; }
    const VcaCompressor& getVca() const noexcept { return vca; }
    const StateVariableFilter& getSidechainFilter() const noexcept { return sidechainFilter; }

private:
    /** Signal-independent values of a settings record at the present rate. */
    struct Settings
    {
        double inputGain = 1.0;     // Vari-Mu: 1 + 15 compInput^2
        double thresholdDb = 0.0;   // 40 compThreshold - 40
        double outputGain = 1.0;    // 4 compOutput^2
        double mix = 1.0;           // compMix clamped to [0, 1]
        int timePosition = 0;       // Vari-Mu switch position, 0..5
        VcaCompressor::Coefficients vca;
    };

    /** The gains that scale the signal itself: input gain (Vari-Mu), output gain and mix. */
    struct SignalGains
    {
        double input = 1.0;
        double output = 1.0;
        double mix = 1.0;
    };

    const Settings& settingsFor (const Params& params) noexcept;
    float detectorInput (int channel, float x, const Params& params) noexcept;
    float processVariMu (int channel, float x, float a, const Settings& settings, const SignalGains& gains) noexcept;
    float processVca (int channel, float x, float a, const Settings& settings, const SignalGains& gains) noexcept;

    /** Points the gain glides at the settings (the first settings after a prepare are taken at once). */
    void setGainTargets (const Settings& settings) noexcept;
    bool gainsSettled() const noexcept;
    /** One sample period of the glides. */
    SignalGains stepGains() noexcept;
    void prepareSidechainFilter();
    void clearLinkState() noexcept;

    double sampleRate = 44100.0;
    int numChannels = 2;
    VariableMuCompressor variMu;
    VcaCompressor vca;
    StateVariableFilter sidechainFilter;
    double colourTolerance = 1.0;   // t_c of the VCA mode's output colour, drawn at prepare
    float lastSidechain[2] {};      // last sidechain sample per channel
    float linkedDetector = 0.0f;    // linked peak of the previous sample period
    int lastType = 0;               // compType of the last processed sample

    // A change of input gain, output gain or mix glides over the chain's 20 ms smoothing, one step
    // per sample period, instead of jumping at the block boundary (a jump of up to 24 dB clicks).
    // Settled, the settings' exact values apply. Audio thread; prepared with the module.
    ParamSmoother inputGainGlide, outputGainGlide, mixGlide;
    bool gainTargetsSet = false;     // false after prepare: the first settings apply without a glide
    SignalGains glidingGains;        // this sample period's gains while gliding (process())

    // Settings derived from the last record seen; the record changes at most once per block.
    Params cachedParams;
    Settings cachedSettings;
    bool cacheValid = false;
};

} // namespace halvane
