#pragma once

// First stage of the strip: input transformer, sagging rectifier supply, triode preamp blended by
// the smoothed drive, input trim and the optional 60 Hz high-pass. Publishes the tube compression
// indicator (written on the audio thread, read by the editor).

#include <atomic>

namespace halvane
{

class TubeInputDSP
{
public:
    struct Params
    {
        float inputTrim = 0.0f;      // dB
        float tubeDrive = 0.0f;
        float tubeBias = 0.5f;
        float tubeAge = 0.0f;
        int tubeVoltage = 1;         // 0 "100V", 1 "200V", 2 "300V"
        int tubeType = 0;            // 0 "Clean", 1 "Warm", 2 "Aggressive"
        float sagDepth = 0.3f;
        float supplyRipple = 0.0f;
        bool hpfEnabled = false;
        float temperature = 25.0f;   // degrees Celsius
    };

    TubeInputDSP();

    /** Full preparation at the processing rate (message thread, or with processing suspended). */
    void prepare (double sampleRate, int numChannels, int unused = 0);

    /** Brings the stage to a new rate on the audio thread, keeping channel count and running state. */
    void updateSampleRateInPlace (double sampleRate) noexcept;

    /** Clears the running state (releaseResources); configuration and coefficients stay. */
    void reset() noexcept;

    /** Block head: smoother targets from the record. */
    void setTargets (const Params& params) noexcept;

    /** Once per sample period, before the channels: advances the three smoothers. */
    void advanceSamplePeriod() noexcept;

    /** One sample of one channel through the whole stage. */
    float processChannel (int channel, float x, const Params& params) noexcept;

    /** Copies the working indicator into the shared atomic (end of block). */
    void publishIndicator() noexcept { tubeCompressionShared.store (tubeCompression, std::memory_order_relaxed); }

    /** Zeroes the indicator (after a non-finite sample reached it). */
    void clearIndicator() noexcept { tubeCompression = 0.0f; publishIndicator(); }

    /** Tube compression indicator, 0..1; safe to call from any thread. */
    float getTubeCompression() const noexcept { return tubeCompressionShared.load (std::memory_order_relaxed); }

private:
    double sampleRate = 44100.0;
    int numChannels = 2;
    float tubeCompression = 0.0f;                     // audio thread's working value
    std::atomic<float> tubeCompressionShared { 0.0f };  // published copy for the editor
};

} // namespace halvane
