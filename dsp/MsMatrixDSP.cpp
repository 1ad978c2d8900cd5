#include "dsp/MsMatrixDSP.h"

#include <algorithm>
#include <cmath>

namespace halvane
{

void MsMatrixDSP::prepare (double newSampleRate)
{
    sampleRate = std::max (newSampleRate, 1.0);

    for (auto& transformer : transformers)
    {
        transformer.rebuild (TransformerPrimitive::kFat);
        transformer.prepare (sampleRate);
    }

    for (auto& opAmp : opAmps)
        opAmp.load (OpAmpModel::kLM4562, sampleRate);

    for (auto* glide : { &midGainGlide, &sideGainGlide })
        glide->prepare (sampleRate);
    gainsSet = false;
}

void MsMatrixDSP::updateSampleRateInPlace (double newSampleRate) noexcept
{
    sampleRate = std::max (newSampleRate, 1.0);

    for (auto& transformer : transformers)
        transformer.prepare (sampleRate);

    for (auto& opAmp : opAmps)
        opAmp.setSampleRate (sampleRate);

    for (auto* glide : { &midGainGlide, &sideGainGlide })
        glide->setCoefficient (smoothingCoefficient (sampleRate));   // a glide under way goes on
}

void MsMatrixDSP::reset() noexcept
{
    for (auto& transformer : transformers)
        transformer.resetState();

    for (auto& opAmp : opAmps)
        opAmp.resetState();
}

void MsMatrixDSP::nextGains (Pair settingGains, Pair* gains, int length) noexcept
{
    int i = 0;
    for (; i < length && ! (midGainGlide.isSettled() && sideGainGlide.isSettled()); ++i)
        gains[i] = Pair { static_cast<double> (midGainGlide.step()), static_cast<double> (sideGainGlide.step()) };
    std::fill (gains + i, gains + length, settingGains);
}

HALVANE_BLOCK_PASS
void MsMatrixDSP::passPoints (bool precision, Point a, Point b, Pair* samples, int length) noexcept
{
    if (! precision)
    {
        TransformerPrimitive::processPairs (transformers[a], transformers[b], samples, length, kIronDrive, kIronTempOffset);
        return;
    }

    auto models = lanes::join<OpAmpModel::Lanes> (opAmps[a].lanesOf(), opAmps[b].lanesOf());
    for (int i = 0; i < length; ++i)
        samples[i] = OpAmpModel::step (models, samples[i]);
    OpAmpModel::Lanes<double> first, second;
    lanes::split<OpAmpModel::Lanes> (models, first, second);
    opAmps[a].keep (first);
    opAmps[b].keep (second);
}

HALVANE_BLOCK_PASS
void MsMatrixDSP::process (float* left, float* right, int numSamples, const Params& params) noexcept
{
    // The settings' gains, converted once per block: mid in lane 0, side in lane 1; the glides
    // head for them.
    const float midGain = std::pow (10.0f, params.msMidGain / 20.0f);
    const float sideGain = std::pow (10.0f, params.msSideGain / 20.0f);
    const Pair settingGains { static_cast<double> (midGain), static_cast<double> (sideGain) };
    midGainGlide.target = midGain;
    sideGainGlide.target = sideGain;
    if (! gainsSet)
    {
        midGainGlide.current = midGain;
        sideGainGlide.current = sideGain;
        gainsSet = true;
    }
    const bool precision = params.msMode == kPrecisionMode;

    // Encoders over a chunk, then decoders: each matrix point's state depends only on its own
    // input, so this gives what one pass per sample gives.
    Pair samples[kChunkSize];
    Pair gains[kChunkSize];
    for (int start = 0; start < numSamples; start += kChunkSize)
    {
        const int length = std::min (kChunkSize, numSamples - start);
        nextGains (settingGains, gains, length);
        float* const l = left + start;
        float* const r = right + start;

        // Encode: sum and difference in single precision, the halving in double.
        for (int i = 0; i < length; ++i)
            samples[i] = Pair { static_cast<double> (l[i] + r[i]), static_cast<double> (l[i] - r[i]) } * 0.5;
        passPoints (precision, midEncoder, sideEncoder, samples, length);

        // Scale mid and side, then decode: M + S to the left decoder, M - S to the right, in single precision.
        for (int i = 0; i < length; ++i)
        {
            const Pair scaled = lanes::toFloat (gains[i] * lanes::toFloat (samples[i]));
            samples[i] = lanes::toFloat (Pair { scaled[0] + scaled[1], scaled[0] - scaled[1] });
        }
        passPoints (precision, leftDecoder, rightDecoder, samples, length);

        for (int i = 0; i < length; ++i)
        {
            l[i] = static_cast<float> (samples[i][0]);
            r[i] = static_cast<float> (samples[i][1]);
        }
    }
}

} // namespace halvane
