#include "dsp/ChannelStrip.h"

#include <algorithm>
#include <cmath>

namespace halvane
{

float DcBlocker::coefficientFor (double sampleRate) noexcept
{
    double r = kTimeConstant / (1.0 / sampleRate + kTimeConstant);
    if (! std::isfinite (r))
        r = 0.997;
    return static_cast<float> (std::clamp (r, 0.9, 0.9999));
}

void DcBlocker::clearState() noexcept
{
    x1[0] = x1[1] = 0.0f;
    y1[0] = y1[1] = 0.0f;
}

void ChannelStrip::prepare (double sampleRate, int numChannels, int outTransformer)
{
    const double rp = std::max (sampleRate, 1.0);
    preparedChannels = numChannels;

    tubeInput.prepare (sampleRate, numChannels);
    optLeveler.prepare (numChannels > 1 ? 2 : 1, rp);
    eq.prepare (sampleRate, numChannels);
    compressor.prepare (sampleRate, numChannels);
    tubeSat.prepare (sampleRate, numChannels);
    msMatrix.prepare (sampleRate);
    limiter.setTransformerType (outTransformer);
    limiter.prepare (sampleRate, numChannels);
    dcBlocker.coefficient = DcBlocker::coefficientFor (sampleRate);
}

void ChannelStrip::updateRateInPlace (double sampleRate) noexcept
{
    const double rp = std::max (sampleRate, 1.0);

    tubeInput.updateSampleRateInPlace (rp);
    optLeveler.updateSampleRateInPlace (rp);
    eq.updateSampleRateInPlace (rp);
    compressor.updateSampleRateInPlace (rp);
    tubeSat.updateSampleRateInPlace (rp);
    msMatrix.updateSampleRateInPlace (rp);
    limiter.updateSampleRateInPlace (rp);
    dcBlocker.coefficient = DcBlocker::coefficientFor (sampleRate);
}

void ChannelStrip::reset() noexcept
{
    tubeInput.reset();
    optLeveler.reset();
    eq.reset();
    compressor.reset();
    tubeSat.reset();
    msMatrix.reset();
    limiter.reset();
}

void ChannelStrip::clearAfterNonFinite() noexcept
{
    reset();
    tubeInput.clearIndicator();
    dcBlocker.clearState();
}

namespace
{
    /** x <- step (channel, x) for every sample of the block, channels in turn within each sample period. */
    template <int numChannels, typename Step>
    void forEachSample (float* const* channels, int numSamples, Step&& step) noexcept
    {
        for (int n = 0; n < numSamples; ++n)
            for (int j = 0; j < numChannels; ++j)
                channels[j][n] = step (j, channels[j][n]);
    }
} // namespace

template <int numChannels>
void ChannelStrip::runStages (float* const* channels, int numSamples,
                              const TubeInputDSP::Params& tubeInputParams,
                              const OptLevelerDSP::Params& optLevelerParams,
                              const EqDSP::Params& eqParams,
                              const CompressorDSP::Params& compressorParams,
                              const TubeSatDSP::Params& tubeSatParams,
                              bool eqBeforeComp) noexcept
{
    tubeInput.processBlock (channels, numChannels, numSamples, tubeInputParams);

    // A stage that passes its input unchanged and moves no state for this block's settings is skipped
    // (the equaliser and the compressor check for themselves).
    if (OptLevelerDSP::isActive (optLevelerParams))
        forEachSample<numChannels> (channels, numSamples,
                                    [&] (int j, float x) { return optLeveler.process (j, x, optLevelerParams); });

    if (eqBeforeComp)
    {
        eq.processBlock (channels, numChannels, numSamples, eqParams);
        compressor.processBlock (channels, numChannels, numSamples, compressorParams);
    }
    else
    {
        compressor.processBlock (channels, numChannels, numSamples, compressorParams);
        eq.processBlock (channels, numChannels, numSamples, eqParams);
    }

    tubeSat.processBlock (channels, numChannels, numSamples, tubeSatParams);
    forEachSample<numChannels> (channels, numSamples, [&] (int j, float x) { return dcBlocker.process (j, x); });
}

void ChannelStrip::runDSP (float* const* channels, int numChannels, int numSamples,
                           const TubeInputDSP::Params& tubeInputParams,
                           const OptLevelerDSP::Params& optLevelerParams,
                           const EqDSP::Params& eqParams,
                           const CompressorDSP::Params& compressorParams,
                           const TubeSatDSP::Params& tubeSatParams,
                           const MsMatrixDSP::Params& msMatrixParams,
                           const LimiterDSP::Params& limiterParams,
                           bool eqBeforeComp) noexcept
{
    const int nCh = std::min (numChannels, 2);

    // Block head: smoother targets, the stored output transformer type, the equaliser's bands.
    tubeInput.setTargets (tubeInputParams);
    tubeSat.setTargets (tubeSatParams);
    limiter.setOutputTargets (limiterParams);
    if (eqParams.eqEnabled)
        eq.updateBands (eqParams);

    if (numSamples <= 0)
    {
        limiter.updateLimiterActive (limiterParams);
        return;
    }

    if (nCh < 1)
    {
        for (int n = 0; n < numSamples; ++n)
            tubeInput.advanceSamplePeriod();
        limiter.processOutput (channels, 0, numSamples, limiterParams);
        limiter.updateLimiterActive (limiterParams);
        tubeInput.publishIndicator();
        return;
    }

    // Stage by stage over the block: each stage's state depends only on its own input and its own
    // earlier samples, and within a stage the samples keep their order (channel 0 then 1 in each
    // sample period), so this equals running every sample through the whole chain in turn. The
    // two channels' independent work then sits side by side in each loop.
    if (nCh == 2)
        runStages<2> (channels, numSamples, tubeInputParams, optLevelerParams, eqParams, compressorParams,
                      tubeSatParams, eqBeforeComp);
    else
        runStages<1> (channels, numSamples, tubeInputParams, optLevelerParams, eqParams, compressorParams,
                      tubeSatParams, eqBeforeComp);

    if (nCh == 2 && msMatrixParams.msEnabled)
        msMatrix.process (channels[0], channels[1], numSamples, msMatrixParams);

    limiter.process (channels, nCh, numSamples, limiterParams);
    limiter.processOutput (channels, nCh, numSamples, limiterParams);
    limiter.updateLimiterActive (limiterParams);
    tubeInput.publishIndicator();
}

} // namespace halvane
