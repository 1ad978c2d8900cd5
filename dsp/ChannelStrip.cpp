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

    for (int n = 0; n < numSamples; ++n)
    {
        tubeInput.advanceSamplePeriod();

        for (int j = 0; j < nCh; ++j)
        {
            float x = channels[j][n];
            x = tubeInput.processChannel (j, x, tubeInputParams);
            x = optLeveler.process (j, x, optLevelerParams);
            x = eqBeforeComp ? compressor.process (j, eq.process (j, x, eqParams), compressorParams)
                             : eq.process (j, compressor.process (j, x, compressorParams), eqParams);
            x = tubeSat.process (j, x, tubeSatParams);
            channels[j][n] = dcBlocker.process (j, x);
        }
    }

    if (nCh == 2 && msMatrixParams.msEnabled)
        msMatrix.process (channels[0], channels[1], numSamples, msMatrixParams);

    limiter.process (channels, nCh, numSamples, limiterParams);
    limiter.processOutput (channels, nCh, numSamples, limiterParams);
    limiter.updateLimiterActive (limiterParams);
    tubeInput.publishIndicator();
}

} // namespace halvane
