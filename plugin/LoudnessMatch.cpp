#include "plugin/LoudnessMatch.h"

#include <algorithm>
#include <cmath>

namespace halvane
{
namespace
{
double dbToGain (double db) noexcept { return std::pow (10.0, db / 20.0); }
} // namespace

void LoudnessMatch::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    input.prepare (sampleRate, kWindowSeconds);
    output.prepare (sampleRate, kWindowSeconds);
    reset();
}

void LoudnessMatch::reset() noexcept
{
    input.reset();
    output.reset();
    gainDb = 0.0;
    targetDb = 0.0;
    active = false;
    publishedGainDb.store (0.0f, std::memory_order_relaxed);
}

void LoudnessMatch::measureInput (const float* const* channels, int numChannels, int numSamples, bool enabled) noexcept
{
    if (! enabled)
        return;

    if (! active)
    {
        // Switched on: start from unity with windows that hold nothing of an earlier run.
        reset();
        active = true;
    }

    input.process (channels, numChannels, numSamples);
}

void LoudnessMatch::apply (float* const* channels, int numChannels, int numSamples, bool enabled) noexcept
{
    if (! enabled || ! active)
    {
        if (active)
            reset();
        return;
    }

    output.process (channels, numChannels, numSamples);

    // A non-finite or overflowing sample would stay in the filters for good: measure afresh and
    // keep the gain where it was.
    if (! input.isFinite() || ! output.isFinite())
    {
        input.reset();
        output.reset();
    }

    // The target moves once per measured 100 ms block (that is when the windows change); it holds
    // while the input is silent or before either side has a whole block.
    if (input.blocksMeasured() > 0 && output.blocksMeasured() > 0 && input.lufs() >= kSilenceGateLufs)
        targetDb = std::clamp (input.lufs() - output.lufs(), -kRangeDb, kRangeDb);

    // One step of the one-pole per block, reached by a straight ramp of the linear gain across it.
    const double startGain = dbToGain (gainDb);
    const double decay = std::exp (-static_cast<double> (numSamples) / (kGlideSeconds * sampleRate));
    gainDb = targetDb + (gainDb - targetDb) * decay;
    const double endGain = dbToGain (gainDb);

    const double step = numSamples > 0 ? (endGain - startGain) / numSamples : 0.0;
    for (int c = 0; c < numChannels; ++c)
        for (int n = 0; n < numSamples; ++n)
            channels[c][n] = static_cast<float> (channels[c][n] * (startGain + step * (n + 1)));

    publishedGainDb.store (static_cast<float> (gainDb), std::memory_order_relaxed);
}

} // namespace halvane
