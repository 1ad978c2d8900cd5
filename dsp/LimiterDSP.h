#pragma once

// Brickwall limiter (a VcaCompressor at 50:1 with a hard knee, then a clamp to the ceiling) and the
// output stage (per-channel output transformer and the smoothed output trim). Publishes the
// limiter-active flag (written on the audio thread, read by the editor).
// Audio thread: the block passes, setOutputTargets, updateSampleRateInPlace, updateLimiterActive.
// Message thread (or with processing suspended): prepare, reset, setTransformerType.

#include "dsp/ChainConventions.h"
#include "dsp/primitives/TransformerPrimitive.h"
#include "dsp/primitives/VcaCompressor.h"

#include <atomic>

namespace halvane
{

class LimiterDSP
{
public:
    struct Params
    {
        bool limiterEnabled = true;
        float limiterCeiling = 1.0f;
        float limiterRelease = 0.05f;
        float outputTrim = 2.0f;     // dB
        int outTransformer = 2;      // 0 "Punchy", 1 "Fat", 2 "Transparent"
        float tubeDrive = 0.0f;
    };

    // Fixed settings of the limiter's compressor: 50:1, ~0.13 ms attack, unity output, fully wet.
    static constexpr float kRatio = 1.0f;
    static constexpr float kAttack = 0.02f;
    static constexpr float kOutput = 0.5f;
    static constexpr float kMix = 1.0f;
    static constexpr float kActiveThresholdDb = -0.1f;   // the lamp lights below it

    // Output transformer drive per unit of tubeDrive, and its fixed temperature offset.
    static constexpr double kTransformerDrive = 0.08;
    static constexpr double kTransformerTempOffset = 10.0;

    /** Full preparation: resets the limiter and rebuilds the output transformers with the stored type. */
    void prepare (double sampleRate, int numChannels, int unused = 0);

    /** New rate on the audio thread: the compressor's records are reset (same size, no allocation);
        the transformers keep their rows and states and only take the new rate; the output gain
        smoother gets the new coefficient and snaps to its target. */
    void updateSampleRateInPlace (double sampleRate) noexcept;

    /** Clears the compressor records and the transformer states (releaseResources). */
    void reset() noexcept;

    /** Stores the output transformer type; it is applied by the next full prepare. */
    void setTransformerType (int type) noexcept { transformerType = type; }
    int getTransformerType() const noexcept { return transformerType; }

    /** Block head: stores the transformer type when changed and sets the output gain target. */
    void setOutputTargets (const Params& params) noexcept;

    /** Limiter block pass (acts only when enabled). */
    void process (float* const* channels, int numChannels, int numSamples, const Params& params) noexcept;

    /** Output transformer and output gain block pass (always runs). */
    void processOutput (float* const* channels, int numChannels, int numSamples, const Params& params) noexcept;

    /** Recomputes the limiter-active flag from the channel-0 gain. */
    void updateLimiterActive (const Params& params) noexcept;

    bool isLimiterActive() const noexcept { return limiterActive.load (std::memory_order_relaxed); }

    int getNumMeterChannels() const noexcept { return compressor.getNumChannels(); }
    double getMeterGain (int channel) const noexcept { return compressor.getRecord (channel).meterGain; }

    /** Linear clamp level for a ceiling setting: 10^((20 ceiling - 20)/20), -20 dB .. 0 dB. */
    static double ceilingGainFor (float limiterCeiling) noexcept;

    /** The compressor settings the limiter runs with for a parameter record. */
    static VcaCompressor::Params compressorParams (const Params& params) noexcept;

    /** The compressor and the clamp over samples [start, start + length) at one ceiling setting. */
    void limit (float* const* channels, int numChannels, int start, int length, const Params& params) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    const VcaCompressor& getCompressor() const noexcept { return compressor; }
    const TransformerPrimitive& getTransformer (int channel) const noexcept { return transformers[channel]; }
    const ParamSmoother& getOutputGain() const noexcept { return outputGain; }

private:
    double sampleRate = 44100.0;
    int numChannels = 2;
    VcaCompressor compressor;
    TransformerPrimitive transformers[2];
    int transformerType = 0;      // 0 Punchy, 1 Fat, 2 Transparent; built at the next full prepare
    ParamSmoother outputGain;     // starts at 0, so the first block after construction fades in
    // The ceiling glides to a new setting over the chain's 20 ms smoothing, one step per sample
    // period, instead of jumping at the block boundary: a jump of the ceiling drops the level by
    // up to 40 dB within the limiter's 0.13 ms attack, a click. Settled, the setting applies
    // exactly. The first setting after a prepare applies at once.
    ParamSmoother ceilingGlide;
    bool ceilingTargetSet = false;
    std::atomic<bool> limiterActive { false };
};

} // namespace halvane
