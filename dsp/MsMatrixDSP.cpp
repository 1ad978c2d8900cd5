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
    for (int n = 0; n < numSamples; ++n)
    {
        const float l = left[n];
        const float r = right[n];

        const double mid = static_cast<double> (l + r) * 0.5;
        const double side = static_cast<double> (l - r) * 0.5;

        const float m = midGain * static_cast<float> (passPoint (midEncoder, mid));
        const float s = sideGain * static_cast<float> (passPoint (sideEncoder, side));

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
        runMatrix (left, right, numSamples, midGain, sideGain,
                   [this] (Point point, double v) { return transformers[point].process (v, kIronDrive, kIronTempOffset); });
}

} // namespace halvane
