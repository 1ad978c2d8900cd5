/*
 * Runs one-pole followers over the input and output blocks and turns them into dB for the editor's
 * meters. prepare sets the coefficients from the host rate and clears the followers. measureInput
 * and measureOutput pass each sample through follow into slots 0–1 and 2–3 of the shared
 * meanSquare and peakEnvelope arrays. publish reads those slots, taking the square root of the
 * mean square before levelDb, and writes the four MeterPairs.
 */
#include "plugin/LevelMeters.h"

#include "plugin/MeterMath.h"

#include <cmath>

namespace halvane
{

void LevelMeters::prepare (double hostSampleRate) noexcept
{
    const auto fs = static_cast<float> (hostSampleRate);
    // Each coefficient is 1 - exp(-1 / (tau * fs)), the per-sample step of a one-pole with time
    // constant tau: at 48 kHz the 0.3 s RMS gives about 6.9e-5 and the 1 ms peak attack about
    // 0.0206.
    const float rms = 1.0f - std::exp (-1.0f / (0.3f * fs));
    rmsCoefficient = { rms, rms };
    peakAttackCoefficient = 1.0f - std::exp (-1.0f / (0.001f * fs));
    peakReleaseCoefficient = 1.0f - std::exp (-1.0f / (0.4f * fs));
    clear();
}

void LevelMeters::clear() noexcept
{
    meanSquare.fill (0.0f);
    peakEnvelope.fill (0.0f);
}

void LevelMeters::follow (std::size_t index, float x) noexcept
{
    auto& m = meanSquare[index];
    const float square = x * x;
    // Rise and fall use the same coefficient, so the mean square moves symmetrically, while the
    // peak follower below rises fast and falls slowly.
    m = m + (square - m) * (square > m ? rmsCoefficient[0] : rmsCoefficient[1]);

    auto& p = peakEnvelope[index];
    const float magnitude = std::abs (x);
    p = p + (magnitude - p) * (magnitude > p ? peakAttackCoefficient : peakReleaseCoefficient);
}

void LevelMeters::measure (std::size_t first, const float* const* channels, int numChannels, int numSamples, float gain) noexcept
{
    if (numChannels < 1)
        return;
    const float* left = channels[0];
    const float* right = numChannels > 1 ? channels[1] : channels[0];
    for (int n = 0; n < numSamples; ++n)
    {
        follow (first, gain * left[n]);
        follow (first + 1, gain * right[n]);
    }
}

void LevelMeters::measureInput (const float* const* channels, int numChannels, int numSamples, float gain) noexcept
{
    measure (0, channels, numChannels, numSamples, gain);
}

void LevelMeters::measureOutput (const float* const* channels, int numChannels, int numSamples) noexcept
{
    measure (2, channels, numChannels, numSamples, 1.0f);
}

bool LevelMeters::isFinite() const noexcept
{
    for (std::size_t i = 0; i < meanSquare.size(); ++i)
        if (! std::isfinite (meanSquare[i]) || ! std::isfinite (peakEnvelope[i]))
            return false;
    return true;
}

void LevelMeters::publish (MeterPair& inputRms, MeterPair& outputRms, MeterPair& inputPeak, MeterPair& outputPeak) const noexcept
{
    using meters::levelDb;
    for (int c = 0; c < 2; ++c)
    {
        const auto in = static_cast<std::size_t> (c);
        const auto out = static_cast<std::size_t> (2 + c);
        inputRms.set (c, levelDb (std::sqrt (meanSquare[in])));
        outputRms.set (c, levelDb (std::sqrt (meanSquare[out])));
        inputPeak.set (c, levelDb (peakEnvelope[in]));
        outputPeak.set (c, levelDb (peakEnvelope[out]));
    }
}

} // namespace halvane
