#pragma once

// The strip's compressor: "Vari-Mu" (variable-mu tube law with a six-position time-constant table)
// or "VCA" (feed-forward RMS on the VcaCompressor primitive), with sidechain high-pass, stereo
// link, mix and output gain. Exposes per-channel meter gains for the gain-reduction meters.

namespace halvane
{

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

    void prepare (double sampleRate, int numChannels, int unused = 0);
    void updateSampleRateInPlace (double sampleRate) noexcept;
    void reset() noexcept;

    float process (int channel, float x, const Params& params) noexcept;

    /** Number of channel states the gain-reduction meter can read for the last type seen. */
    int getNumMeterChannels() const noexcept { return 0; }

    /** Linear meter gain of a channel for the last type seen (1 = no reduction). */
    double getMeterGain (int channel) const noexcept { (void) channel; return 1.0; }
};

} // namespace halvane
