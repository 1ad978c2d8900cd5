#pragma once

// The channel-strip chain: every stage of the strip in signal order, the chain's DC blocker, and
// runDSP, the engine that the processor's block callback calls once per block (after upsampling
// when oversampling is on). Audio thread: runDSP and updateRateInPlace. Message thread (or with
// processing suspended): prepare and reset.

#include "dsp/ChainOrder.h"
#include "dsp/CompressorDSP.h"
#include "dsp/EqDSP.h"
#include "dsp/LimiterDSP.h"
#include "dsp/MsMatrixDSP.h"
#include "dsp/OptLevelerDSP.h"
#include "dsp/TubeInputDSP.h"
#include "dsp/TubeSatDSP.h"

namespace halvane
{

/** Everything the chain reads from the parameters for one block: the seven stage records and the
    order switch. Filled once per block, field by field by name. */
struct ChainSettings
{
    TubeInputDSP::Params tubeInput;
    OptLevelerDSP::Params optLeveler;
    EqDSP::Params eq;
    CompressorDSP::Params compressor;
    TubeSatDSP::Params tubeSat;
    MsMatrixDSP::Params msMatrix;
    LimiterDSP::Params limiter;
    bool eqBeforeComp = true;   // eqCompOrder: compressor (equaliser (x)) when set
};

/** The chain's DC blocker: y = R((x + y1) - x1) per channel, a 20 Hz one-pole high-pass. */
struct DcBlocker
{
    static constexpr double kTimeConstant = 0.007957747154594767;   // 1/(2 pi 20 Hz), seconds

    float coefficient = 0.997f;   // R
    float x1[2] {};               // previous input per channel
    float y1[2] {};               // previous output per channel

    /** R = tau/(1/fs + tau), non-finite replaced by 0.997, clamped to [0.9, 0.9999]. */
    static float coefficientFor (double sampleRate) noexcept;

    void clearState() noexcept;

    /** The step, for one channel (T = float) or two side by side (a vector of two floats). */
    template <typename T>
    static T step (T x, T& previousIn, T& previousOut, float r) noexcept
    {
        const T y = r * ((x + previousOut) - previousIn);
        previousIn = x;
        previousOut = y;
        return y;
    }

    float process (int channel, float x) noexcept { return step (x, x1[channel], y1[channel], coefficient); }

    /** process() over a block of numChannels (1 or 2) channels, in place. */
    void processBlock (float* const* channels, int numChannels, int numSamples) noexcept;
};

class ChannelStrip
{
public:
    /** Full preparation of every stage at processing rate r for numChannels (1 or 2+). The output
        transformer type to build is passed in, so the transformer heard is the one the control shows. */
    void prepare (double sampleRate, int numChannels, int outTransformer);

    /** Brings every stage to a new processing rate in place (audio thread; no allocation). */
    void updateRateInPlace (double sampleRate) noexcept;

    /** Clears the stages' running state (releaseResources); the DC blocker is kept. */
    void reset() noexcept;

    /** Clears every state that a non-finite sample may have poisoned, the DC blocker included. */
    void clearAfterNonFinite() noexcept;

    /** Processes numSamples samples of the first min(numChannels, 2) channels in place. */
    void runDSP (float* const* channels, int numChannels, int numSamples, const ChainSettings& settings) noexcept;

    // The stages, in signal order with eqCompOrder on (construction order: their tolerances are
    // drawn here); the DC blocker runs after the saturation.
    TubeInputDSP tubeInput;
    OptLevelerDSP optLeveler;
    EqDSP eq;
    CompressorDSP compressor;
    TubeSatDSP tubeSat;
    MsMatrixDSP msMatrix;
    LimiterDSP limiter;
    DcBlocker dcBlocker;

private:
    /** Every stage over a block of numChannels (1 or 2) channels, in the order chain::stageOrder gives. */
    template <int numChannels>
    void runStages (float* const* channels, int numSamples, const ChainSettings& settings) noexcept;

    /** One stage over a block of numChannels (1 or 2) channels, in place. */
    template <int numChannels>
    void runStage (chain::Stage stage, float* const* channels, int numSamples, const ChainSettings& settings) noexcept;
};

} // namespace halvane
