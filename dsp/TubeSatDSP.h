#pragma once

// Tube saturation: a second triode preamp driven harder, a 4 kHz tone lowpass scaled by the drive,
// and a wet/dry blend by the drive itself. Audio thread: setTargets, process, the in-place rate
// update and reset. Message thread (or with processing suspended): prepare.

#include "dsp/ChainConventions.h"
#include "dsp/primitives/TubePreamp.h"

#include <array>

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

    /** New rate on the audio thread: preamp prepared anew, tone coefficient and smoothers for the
        rate; the tone memory is kept. Allocates nothing at an unchanged channel count. */
    void updateSampleRateInPlace (double sampleRate) noexcept;

    /** Clears the preamp's running state and the tone memory (releaseResources). */
    void reset() noexcept;

    /** Block head, whether or not the stage is enabled: drive and bias smoother targets. */
    void setTargets (const Params& params) noexcept;

    /** One sample of one channel; the smoothers advance on every call (twice per sample period in
        stereo), even while the stage is off. */
    float process (int channel, float x, const Params& params) noexcept;

    /** process() over a block of numChannels (1 or 2) channels, in place, channel 0 then 1 in each
        sample period. */
    void processBlock (float* const* channels, int numChannels, int numSamples, const Params& params) noexcept;

    /** Coefficient of the 4 kHz one-pole tone lowpass at a rate, in single precision. */
    static float toneCoefficient (double sampleRate) noexcept;

    // Read-only views for tests and diagnostics.
    const TubePreamp& getPreamp() const noexcept { return preamp; }
    float getToneCoeff() const noexcept { return toneCoeff; }
    float getToneState (int channel) const noexcept;
    const ParamSmoother& getDriveSmoother() const noexcept { return driveSmoother; }
    const ParamSmoother& getBiasSmoother() const noexcept { return biasSmoother; }

private:
    void prepareRateDependents (double rate);

    /** The stage over samples start .. start + length of count (1 or 2) channels, channel
        firstChannel + c in channels[c]: the smoothers and the preamp calls of every sample in order,
        the preamp's run of calls, then the tone lowpass and the blends. */
    void runChunk (float* const* channels, int firstChannel, int count, int start, int length, const Params& params) noexcept;

    double sampleRate = 44100.0;
    int numChannels = 2;
    TubePreamp preamp;
    float toneCoeff = 0.0f;
    std::array<float, 2> toneState { 0.0f, 0.0f };   // tone lowpass memory per channel
    ParamSmoother driveSmoother;
    ParamSmoother biasSmoother;
};

} // namespace halvane
