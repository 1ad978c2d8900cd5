#pragma once

// Tube saturation: a second triode preamp driven harder, a 4 kHz tone lowpass scaled by the drive,
// and a wet/dry blend by the drive itself.

namespace halvane
{

class TubeSatDSP
{
public:
    struct Params
    {
        bool tubeSatEnabled = true;
        float tubeSatDrive = 0.0f;
        float tubeSatBias = 0.5f;
        float tubeSatAge = 0.0f;
        float temperature = 25.0f;   // degrees Celsius
    };

    void prepare (double sampleRate, int numChannels);
    void updateSampleRateInPlace (double sampleRate) noexcept;
    void reset() noexcept;

    /** Block head, whether or not the stage is enabled: drive and bias smoother targets. */
    void setTargets (const Params& params) noexcept;

    /** One sample of one channel; the smoothers advance on every call. */
    float process (int channel, float x, const Params& params) noexcept;
};

} // namespace halvane
