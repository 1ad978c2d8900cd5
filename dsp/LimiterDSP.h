#pragma once

// Brickwall limiter (a VcaCompressor at 50:1 with a hard knee, then a clamp to the ceiling) and the
// output stage (per-channel output transformer and the smoothed output trim). Publishes the
// limiter-active flag (written on the audio thread, read by the editor).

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

    /** Full preparation: resets the limiter and rebuilds the output transformers with the stored type. */
    void prepare (double sampleRate, int numChannels, int unused = 0);
    void updateSampleRateInPlace (double sampleRate) noexcept;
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

    int getNumMeterChannels() const noexcept { return 0; }
    double getMeterGain (int channel) const noexcept { (void) channel; return 1.0; }

private:
    int transformerType = 0;
    std::atomic<bool> limiterActive { false };
};

} // namespace halvane
