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

HALVANE_BLOCK_PASS
void DcBlocker::processBlock (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels == 1)
    {
        for (int i = 0; i < numSamples; ++i)
            channels[0][i] = process (0, channels[0][i]);
        return;
    }

    using Floats = float __attribute__ ((vector_size (8)));   // the two channels side by side
    Floats in { x1[0], x1[1] }, out { y1[0], y1[1] };
    for (int i = 0; i < numSamples; ++i)
    {
        const Floats y = step (Floats { channels[0][i], channels[1][i] }, in, out, coefficient);
        channels[0][i] = y[0];
        channels[1][i] = y[1];
    }
    x1[0] = in[0];
    x1[1] = in[1];
    y1[0] = out[0];
    y1[1] = out[1];
}

void DcBlocker::clearState() noexcept
{
    x1[0] = x1[1] = 0.0f;
    y1[0] = y1[1] = 0.0f;
}

void ChannelStrip::prepare (double sampleRate, int numChannels, int outTransformer)
{
    tubeInput.prepare (sampleRate, numChannels);
    optLeveler.prepare (sampleRate, numChannels > 1 ? 2 : 1);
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
void ChannelStrip::runStage (chain::Stage stage, float* const* channels, int numSamples, const ChainSettings& settings) noexcept
{
    switch (stage)
    {
        case chain::Stage::tubeInput:
            tubeInput.processBlock (channels, numChannels, numSamples, settings.tubeInput);
            break;
        case chain::Stage::optLeveler:
            // A stage that passes its input unchanged and moves no state for this block's settings is
            // skipped (the equaliser and the compressor check for themselves).
            if (OptLevelerDSP::isActive (settings.optLeveler))
                forEachSample<numChannels> (channels, numSamples,
                                            [&] (int j, float x) { return optLeveler.process (j, x, settings.optLeveler); });
            break;
        case chain::Stage::equaliser:
            eq.processBlock (channels, numChannels, numSamples, settings.eq);
            break;
        case chain::Stage::compressor:
            compressor.processBlock (channels, numChannels, numSamples, settings.compressor);
            break;
        case chain::Stage::tubeSat:
            tubeSat.processBlock (channels, numChannels, numSamples, settings.tubeSat);
            break;
        case chain::Stage::dcBlocker:
            dcBlocker.processBlock (channels, numChannels, numSamples);
            break;
        case chain::Stage::msMatrix:
            if constexpr (numChannels == 2)
                if (settings.msMatrix.msEnabled)
                    msMatrix.process (channels[0], channels[1], numSamples, settings.msMatrix);
            break;
        case chain::Stage::limiter:
            limiter.process (channels, numChannels, numSamples, settings.limiter);
            break;
        case chain::Stage::outputStage:
            limiter.processOutput (channels, numChannels, numSamples, settings.limiter);
            break;
    }
}

template <int numChannels>
void ChannelStrip::runStages (float* const* channels, int numSamples, const ChainSettings& settings) noexcept
{
    for (const auto stage : chain::stageOrder (settings.eqBeforeComp))
        runStage<numChannels> (stage, channels, numSamples, settings);
}

void ChannelStrip::runDSP (float* const* channels, int numChannels, int numSamples, const ChainSettings& settings) noexcept
{
    const int nCh = std::min (numChannels, 2);

    // Block head: smoother targets, the stored output transformer type, the equaliser's bands.
    tubeInput.setTargets (settings.tubeInput);
    tubeSat.setTargets (settings.tubeSat);
    limiter.setOutputTargets (settings.limiter);
    if (settings.eq.eqEnabled)
        eq.updateBands (settings.eq);

    if (numSamples <= 0)
    {
        limiter.updateLimiterActive (settings.limiter);
        return;
    }

    if (nCh < 1)
    {
        for (int n = 0; n < numSamples; ++n)
            tubeInput.advanceSamplePeriod();
        limiter.processOutput (channels, 0, numSamples, settings.limiter);
        limiter.updateLimiterActive (settings.limiter);
        tubeInput.publishIndicator();
        return;
    }

    // Stage by stage over the block, in the order of the chain's table (dsp/ChainOrder.h): each
    // stage's state depends only on its own input and its own earlier samples, and within a stage
    // the samples keep their order (channel 0 then 1 in each sample period), so this equals running
    // every sample through the whole chain in turn.
    if (nCh == 2)
        runStages<2> (channels, numSamples, settings);
    else
        runStages<1> (channels, numSamples, settings);

    limiter.updateLimiterActive (settings.limiter);
    tubeInput.publishIndicator();
}

} // namespace halvane
