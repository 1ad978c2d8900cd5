#pragma once

// Mid/side matrix: encode, per-block mid and side gains, decode; each of the four matrix points
// runs through a transformer ("Iron") or an op-amp ("Precision"). Stereo blocks only.

namespace halvane
{

class MsMatrixDSP
{
public:
    struct Params
    {
        bool msEnabled = true;
        int msMode = 0;              // 0 "Iron", 1 "Precision"
        float msMidGain = 0.0f;      // dB
        float msSideGain = 0.0f;     // dB
    };

    void prepare (double sampleRate);
    void updateSampleRateInPlace (double sampleRate) noexcept;
    void reset() noexcept;

    /** In-place block pass over a stereo pair. */
    void process (float* left, float* right, int numSamples, const Params& params) noexcept;
};

} // namespace halvane
