#pragma once

// Four-band parallel equaliser (low shelf-like lowpass band, two peaking bandpass bands, high
// shelf-like highpass band) into an op-amp output model.

namespace halvane
{

class EqDSP
{
public:
    struct Params
    {
        bool eqEnabled = true;
        float eqLowFreq = 80.0f;     // Hz
        float eqLowGain = 0.0f;      // dB
        float eqLmFreq = 500.0f;
        float eqLmGain = 0.0f;
        float eqLmQ = 1.0f;
        float eqHmFreq = 3000.0f;
        float eqHmGain = 0.0f;
        float eqHmQ = 1.0f;
        float eqHighFreq = 12000.0f;
        float eqHighGain = 0.0f;
        float temperature = 25.0f;   // degrees Celsius
    };

    void prepare (double sampleRate, int numChannels, int unused = 0);
    void updateSampleRateInPlace (double sampleRate) noexcept;
    void reset() noexcept;

    /** Block head, only while enabled: cutoffs, resonances and gain targets. */
    void updateBands (const Params& params) noexcept;

    float process (int channel, float x, const Params& params) noexcept;
};

} // namespace halvane
