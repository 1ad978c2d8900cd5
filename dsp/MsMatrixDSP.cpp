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
}

void MsMatrixDSP::updateSampleRateInPlace (double newSampleRate) noexcept
{
    sampleRate = std::max (newSampleRate, 1.0);

    for (auto& transformer : transformers)
        transformer.prepare (sampleRate);

    for (auto& opAmp : opAmps)
        opAmp.setSampleRate (sampleRate);
}

void MsMatrixDSP::reset() noexcept
{
    for (auto& transformer : transformers)
        transformer.resetState();

    for (auto& opAmp : opAmps)
        opAmp.resetState();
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
    // Unsmoothed gains, converted once per block: mid in lane 0, side in lane 1.
    const Pair gains { static_cast<double> (std::pow (10.0f, params.msMidGain / 20.0f)),
                       static_cast<double> (std::pow (10.0f, params.msSideGain / 20.0f)) };
    const bool precision = params.msMode == kPrecisionMode;

    // Encoders over a chunk, then decoders: each matrix point's state depends only on its own
    // input, so this gives what one pass per sample gives.
    Pair samples[kChunkSize];
    for (int start = 0; start < numSamples; start += kChunkSize)
    {
        const int length = std::min (kChunkSize, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;

        // Encode: sum and difference in single precision, the halving in double.
        for (int i = 0; i < length; ++i)
            samples[i] = Pair { static_cast<double> (l[i] + r[i]), static_cast<double> (l[i] - r[i]) } * 0.5;
        passPoints (precision, midEncoder, sideEncoder, samples, length);

        // Scale mid and side, then decode: M + S to the left decoder, M - S to the right, in single precision.
        for (int i = 0; i < length; ++i)
        {
            const Pair scaled = lanes::toFloat (gains * lanes::toFloat (samples[i]));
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
