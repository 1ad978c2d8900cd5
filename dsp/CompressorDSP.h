#pragma once

// The strip's compressor: "Vari-Mu" (variable-mu tube law with a six-position time-constant table)
// or "VCA" (feed-forward RMS on the VcaCompressor primitive), with sidechain high-pass, stereo
// link, mix and output gain. Exposes per-channel meter gains for the gain-reduction meters.
//
// Each mode's steps are written once, for one channel (T = double) or two side by side (T = Pair),
// and run over chunks of samples: the sidechain filter first (it depends only on the input), the
// stereo link, the gain recursion, then the mode's saturating curve for the whole chunk at once
// and the output mix. process() is that pass over one sample of one channel.
// Audio thread: process, processBlock, updateSampleRateInPlace and the meter reads after the block.
// Message thread (or with processing suspended): prepare and reset.

#include "dsp/ChainConventions.h"
#include "dsp/primitives/Lanes.h"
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

    /** A channel's envelope and gain: one channel or two side by side. */
    template <typename T>
    struct State
    {
        T envelope {};                         // peak envelope of the detector input
        T gain = lanes::broadcast<T> (1.0);    // smoothed linear gain, also what the meters show

        template <typename F, typename... R>
        static void fields (F&& f, R&... r) { f (r.envelope...); f (r.gain...); }
    };

    /** What a step reads: one switch position's envelope coefficients and the threshold. */
    struct Coefficients
    {
        double attack = 1.0;
        double release = 1.0;
        double thresholdDb = 0.0;
        double quietEnvelope = -1.0;   // envelope at or below which the level cannot exceed the threshold
    };

    /** One step on detector input o (already |input gain x sidechain|): envelope, level, knee,
        static gain, smoothing. Returns g. */
    template <typename T>
    static T step (State<T>& s, const Coefficients& c, T o) noexcept
    {
        s.envelope = s.envelope + (o > s.envelope ? lanes::broadcast<T> (c.attack) : lanes::broadcast<T> (c.release)) * (o - s.envelope);

        // Under the threshold the knee is 0 and the target exp(-0) = 1: the logarithm and the
        // exponential are taken only for a lane above it.
        T target = lanes::broadcast<T> (1.0);
        if (! lanes::any (! (s.envelope <= c.quietEnvelope)))
        {
            s.gain = s.gain + kGainSmoothing * (target - s.gain);
            return s.gain;
        }
        for (int k = 0; k < lanes::kCount<T>; ++k)
        {
            const double envelope = lanes::get (s.envelope, k);
            if (envelope <= c.quietEnvelope)
                continue;
            const double levelDb = envelope > 1e-10 ? 20.0 * std::log10 (envelope) : kSilenceDb;
            if (levelDb > c.thresholdDb)
            {
                const double over = levelDb - c.thresholdDb;
                const double knee = over < 6.0 ? over * over / 12.0 : over - 3.0;   // 6 dB soft knee
                lanes::set (target, k, std::clamp (std::exp (-kGainExponent * knee / 20.0), kGainFloor, 1.0));
            }
        }
        s.gain = s.gain + kGainSmoothing * (target - s.gain);
        return s.gain;
    }

    /** 1 - exp(-1/(t fs 0.001)) for a time constant t in ms; 1 when t <= 0. */
    static double envelopeCoefficient (double timeMs, double sampleRate) noexcept;

    /** Sizes numChannels states (no allocation when unchanged), resets them, computes the table. */
    void prepare (double sampleRate, int numChannels);

    /** Recomputes the table coefficients for a new rate; the channel states are kept. */
    void setSampleRate (double sampleRate) noexcept;

    /** Every state back to envelope 0, gain 1. */
    void reset() noexcept;

    /** The step's coefficients for a switch position (0..5) and a threshold. */
    Coefficients coefficientsFor (int position, double thresholdDb) const noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    double getAttackCoefficient (int position) const noexcept { return table[static_cast<std::size_t> (position)].attack; }
    double getReleaseCoefficient (int position) const noexcept { return table[static_cast<std::size_t> (position)].release; }
    int getNumChannels() const noexcept { return static_cast<int> (states.size()); }
    State<double>& stateOf (int channel) noexcept { return states[static_cast<std::size_t> (clampChannel (channel, getNumChannels()))]; }
    const State<double>& getState (int channel) const noexcept { return states[static_cast<std::size_t> (channel)]; }

private:
    struct Position
    {
        double attack = 1.0;
        double release = 1.0;
    };

    double sampleRate = 44100.0;                              // the table's copy of the rate
    std::array<Position, kTimeConstants.size()> table {};     // per position, at sampleRate
    std::vector<State<double>> states;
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
    static constexpr double kVcaBypassLevel = static_cast<double> (1e-6f);   // at or below it the VCA mode's M is 1
    static constexpr double kWetCeiling = 0.3;        // the Vari-Mu wet path's soft ceiling starts here

    /** Full preparation: clears every state (gains back to 1). */
    void prepare (double sampleRate, int numChannels);

    /** New rate on the audio thread: the variable-mu states, link state and last type are kept; the
        VCA records and the sidechain filter are prepared anew (same sizes, no allocation). */
    void updateSampleRateInPlace (double sampleRate) noexcept;

    /** Clears the running state (releaseResources); rates and coefficients stay. */
    void reset() noexcept;

    /** One sample of one channel (the chain calls channel 0, then 1, in each sample period). */
    float process (int channel, float x, const Params& params) noexcept;

    /** process() over a block of numChannels (1 or 2) channels, in place, channel 0 then 1 in each
        sample period. */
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
        double outputGain = 1.0;    // 4 compOutput^2
        double mix = 1.0;           // compMix clamped to [0, 1]
        VariableMuCompressor::Coefficients variMu;
        VcaCompressor::Coefficients vca;
    };

    /** The gains that scale the signal itself in one sample period: input gain (Vari-Mu), output
        gain and mix. */
    struct SignalGains
    {
        double input = 1.0;
        double output = 1.0;
        double mix = 1.0;
    };

    const Settings& settingsFor (const Params& params) noexcept;

    /** Points the gain glides at the settings (the first settings after a prepare apply at once). */
    void setGainTargets (const Settings& settings) noexcept;

    /** The next `length` sample periods' gains: a glide step each while any glide moves, the
        settings' own values once all are settled. */
    void nextGains (const Settings& settings, SignalGains* gains, int length) noexcept;

    /** The chunk pass: count lanes' channels from `channel` on, samples start .. start + length. */
    template <typename T>
    void runChunk (float* const* channels, int channel, int start, int length, const Params& params,
                   const Settings& settings, const SignalGains* gains) noexcept;

    template <typename T>
    void detectorInputs (const T* x, const T* sidechain, T* a, int channel, int length, const Params& params) noexcept;

    template <typename T>
    void variMuChunk (const T* x, const T* a, T* out, int channel, int length, const Settings& s,
                      const SignalGains* gains) noexcept;

    template <typename T>
    void vcaChunk (const T* x, const T* a, T* out, int channel, int length, const Settings& s,
                   const SignalGains* gains) noexcept;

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
    bool gainTargetsSet = false;    // false after prepare: the first settings apply without a glide
    SignalGains periodGains;        // process(): this sample period's gains, stepped on channel 0

    // Settings derived from the last record seen; the record changes at most once per block.
    Params cachedParams;
    Settings cachedSettings;
    bool cacheValid = false;
};

} // namespace halvane
