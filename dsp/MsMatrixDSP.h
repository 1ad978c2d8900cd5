#pragma once

// Mid/side matrix: encode, mid and side gains, decode; each of the four matrix points
// runs through a transformer ("Iron") or an op-amp ("Precision"). Stereo blocks only.
// Both sets of models keep their state across mode switches. The matrix is written once; a mode
// only says how a pair of points passes a chunk of samples (the encoders as one pair, mid and side
// in two lanes, then the decoders, left and right). A new mid or side gain glides over the chain's
// 20 ms one-pole instead of jumping at the block boundary (a jump of the side gain clicked); the
// first gains after a prepare apply at once, and settled glides give exactly the settings' gains.
// Audio thread: process, updateSampleRateInPlace. Message thread (processing suspended): prepare, reset.

#include "dsp/ChainConventions.h"
#include "dsp/primitives/Lanes.h"
#include "dsp/primitives/OpAmpModel.h"
#include "dsp/primitives/TransformerPrimitive.h"

#include <array>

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

    /** The four matrix points, each with one transformer and one op-amp. */
    enum Point { midEncoder = 0, sideEncoder, leftDecoder, rightDecoder, numPoints };

    static constexpr int kPrecisionMode = 1;
    static constexpr double kIronDrive = 0.15;
    static constexpr double kIronTempOffset = 0.0;

    /** Rebuilds every transformer (Fat row, state zeroed) and loads "LM4562" into every op-amp. */
    void prepare (double sampleRate);

    /** New rate on the audio thread: coefficients only; rows, presets and states carry over. */
    void updateSampleRateInPlace (double sampleRate) noexcept;

    /** Clears every model's state. */
    void reset() noexcept;

    /** In-place block pass over a stereo pair. */
    void process (float* left, float* right, int numSamples, const Params& params) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    const TransformerPrimitive& getTransformer (Point point) const noexcept { return transformers[point]; }
    const OpAmpModel& getOpAmp (Point point) const noexcept { return opAmps[point]; }

private:
    /** The mid and side gains for the next length sample periods (mid in lane 0, side in lane 1):
        the glides' steps until both have settled, then the settings' own gains. */
    void nextGains (Pair settingGains, Pair* gains, int length) noexcept;

    /** Points a and b over a chunk of samples in lanes, through the mode's models. */
    void passPoints (bool precision, Point a, Point b, Pair* samples, int length) noexcept;

    double sampleRate = 44100.0;
    std::array<TransformerPrimitive, numPoints> transformers;
    std::array<OpAmpModel, numPoints> opAmps;   // "TL072CP" until prepared
    ParamSmoother midGainGlide, sideGainGlide;  // linear gains
    bool gainsSet = false;                      // false until the first block after a prepare
};

} // namespace halvane
