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
        transformer.rebuild (TransformerPrimitive::kFatMidSide, false);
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

template <typename PassPoint>
void MsMatrixDSP::runMatrix (float* left, float* right, int numSamples, float midGain, float sideGain,
                             PassPoint&& passPoint) noexcept
{
    // Encoders over the block, then decoders: each matrix point's state depends only on its own
    // input, so the two passes give what one pass per sample gives, with shorter dependency
    // chains per loop. The scaled mid and side wait in the channels' own samples.
    for (int n = 0; n < numSamples; ++n)
    {
        const float l = left[n];
        const float r = right[n];

        const double mid = static_cast<double> (l + r) * 0.5;
        const double side = static_cast<double> (l - r) * 0.5;

        left[n] = midGain * static_cast<float> (passPoint (midEncoder, mid));
        right[n] = sideGain * static_cast<float> (passPoint (sideEncoder, side));
    }

    for (int n = 0; n < numSamples; ++n)
    {
        const float m = left[n];
        const float s = right[n];

        left[n] = static_cast<float> (passPoint (leftDecoder, static_cast<double> (m + s)));
        right[n] = static_cast<float> (passPoint (rightDecoder, static_cast<double> (m - s)));
    }
}

void MsMatrixDSP::process (float* left, float* right, int numSamples, const Params& params) noexcept
{
    // Unsmoothed gains, converted once per block.
    const float midGain = std::pow (10.0f, params.msMidGain / 20.0f);
    const float sideGain = std::pow (10.0f, params.msSideGain / 20.0f);

    if (params.msMode == kPrecisionMode)
        runMatrix (left, right, numSamples, midGain, sideGain,
                   [this] (Point point, double v) { return opAmps[point].process (v); });
    else
        runIron (left, right, numSamples, midGain, sideGain);
}

void MsMatrixDSP::runIron (float* left, float* right, int numSamples, float midGain, float sideGain) noexcept
{
    // runMatrix with the transformers, a chunk at a time through each pair of matrix points.
    TransformerPrimitive* const encoders[] = { &transformers[midEncoder], &transformers[sideEncoder] };
    TransformerPrimitive* const decoders[] = { &transformers[leftDecoder], &transformers[rightDecoder] };
    constexpr int kChunk = 64;
    double a[kChunk], b[kChunk];
    double* const pair[] = { a, b };

    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int length = std::min (kChunk, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;

        for (int i = 0; i < length; ++i)
        {
            a[i] = static_cast<double> (l[i] + r[i]) * 0.5;
            b[i] = static_cast<double> (l[i] - r[i]) * 0.5;
        }
        TransformerPrimitive::processBlock (encoders, pair, 2, length, kIronDrive, kIronTempOffset);

        for (int i = 0; i < length; ++i)
        {
            const float m = midGain * static_cast<float> (a[i]);
            const float s = sideGain * static_cast<float> (b[i]);
            a[i] = static_cast<double> (m + s);
            b[i] = static_cast<double> (m - s);
        }
        TransformerPrimitive::processBlock (decoders, pair, 2, length, kIronDrive, kIronTempOffset);

        for (int i = 0; i < length; ++i)
        {
            l[i] = static_cast<float> (a[i]);
            r[i] = static_cast<float> (b[i]);
        }
    }
}

} // namespace halvane
