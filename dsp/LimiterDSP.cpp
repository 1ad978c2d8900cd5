#include "dsp/LimiterDSP.h"

#include <algorithm>
#include <cmath>

namespace halvane
{

void LimiterDSP::prepare (double newSampleRate, int channels, int)
{
    sampleRate = std::max (newSampleRate, 1.0);
    numChannels = channels < 2 ? 1 : 2;
    compressor.prepare (numChannels, sampleRate);

    const auto& row = TransformerPrimitive::configFor (transformerType);
    for (int c = 0; c < numChannels; ++c)
    {
        transformers[c].rebuild (row, false);
        transformers[c].prepare (sampleRate);
    }
    outputGain.prepare (sampleRate);
    ceilingGlide.prepare (sampleRate);
    ceilingTargetSet = false;
}

void LimiterDSP::updateSampleRateInPlace (double newSampleRate) noexcept
{
    sampleRate = std::max (newSampleRate, 1.0);
    compressor.prepare (numChannels, sampleRate);   // same channel count: resets without allocating
    for (int c = 0; c < numChannels; ++c)
        transformers[c].prepare (sampleRate);
    outputGain.prepare (sampleRate);
    ceilingGlide.setCoefficient (smoothingCoefficient (sampleRate));   // a glide under way goes on
}

void LimiterDSP::reset() noexcept
{
    compressor.reset();
    for (auto& t : transformers)
        t.resetState();
}

void LimiterDSP::setOutputTargets (const Params& params) noexcept
{
    if (params.outTransformer != transformerType)
        transformerType = params.outTransformer;
    outputGain.target = std::pow (10.0f, params.outputTrim / 20.0f);
}

double LimiterDSP::ceilingGainFor (float limiterCeiling) noexcept
{
    return std::pow (10.0, (20.0 * static_cast<double> (limiterCeiling) - 20.0) / 20.0);
}

VcaCompressor::Params LimiterDSP::compressorParams (const Params& params) noexcept
{
    VcaCompressor::Params p;
    p.threshold = params.limiterCeiling;
    p.ratio = kRatio;
    p.attack = kAttack;
    p.release = params.limiterRelease;
    p.output = kOutput;
    p.mix = kMix;
    p.hardKnee = 1;
    return p;
}

void LimiterDSP::process (float* const* channels, int numBlockChannels, int numSamples, const Params& params) noexcept
{
    if (numSamples <= 0 || ! params.limiterEnabled || compressor.getNumChannels() == 0)
        return;

    ceilingGlide.target = params.limiterCeiling;
    if (! ceilingTargetSet)
    {
        ceilingGlide.current = ceilingGlide.target;
        ceilingTargetSet = true;
    }

    const int n = std::min (numBlockChannels, 2);
    int done = 0;

    // While the ceiling glides: short stretches, each at the glide's value at its end (the
    // compressor's settings hold still within a stretch; its gain moves smoothly between them).
    constexpr int kGlideStretch = 16;
    auto stretchParams = params;
    while (done < numSamples && ! ceilingGlide.isSettled())
    {
        const int length = std::min (kGlideStretch, numSamples - done);
        for (int i = 0; i < length; ++i)
            stretchParams.limiterCeiling = ceilingGlide.step();
        limit (channels, n, done, length, stretchParams);
        done += length;
    }

    if (done < numSamples)
        limit (channels, n, done, numSamples - done, params);
}

void LimiterDSP::limit (float* const* channels, int n, int start, int length, const Params& params) noexcept
{
    // Both depend only on the settings: one power of ten and the two detector exponentials per
    // call instead of per sample.
    const double ceilingGain = ceilingGainFor (params.limiterCeiling);
    const auto coefficients = compressor.makeCoefficients (compressorParams (params));
    float* const stretch[] = { channels[0] + start, n > 1 ? channels[1] + start : nullptr };

    compressor.processBlock (stretch, n, length, coefficients);
    for (int c = 0; c < n; ++c)
        for (int i = 0; i < length; ++i)
            stretch[c][i] = static_cast<float> (std::clamp (static_cast<double> (stretch[c][i]), -ceilingGain, ceilingGain));
}

void LimiterDSP::processOutput (float* const* channels, int numBlockChannels, int numSamples, const Params& params) noexcept
{
    const int n = std::min ({ numChannels, numBlockChannels, 2 });
    const double drive = kTransformerDrive * static_cast<double> (params.tubeDrive);

    // Transformer, then trim, per sample: the transformer of each channel depends only on its own
    // samples, so the transformers run over the block first (a chunk at a time), then the trim.
    TransformerPrimitive* const pair[] = { &transformers[0], &transformers[1] };
    TransformerPrimitive::processChannels (pair, channels, n, numSamples, drive, kTransformerTempOffset);

    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = outputGain.step();
        for (int c = 0; c < n; ++c)
            channels[c][i] *= gain;
    }
}

void LimiterDSP::updateLimiterActive (const Params& params) noexcept
{
    bool active = false;
    if (params.limiterEnabled && compressor.getNumChannels() > 0)
    {
        const double g = compressor.getRecord (0).meterGain;
        active = g <= 0.001 || 20.0f * std::log10 (static_cast<float> (g)) < kActiveThresholdDb;
    }
    limiterActive.store (active, std::memory_order_relaxed);
}

} // namespace halvane
