#include "tools/IntegratedLoudness.h"

#include <algorithm>
#include <cmath>

namespace halvane::tools
{
namespace
{
constexpr int kStepsPerBlock = 4;             // a 400 ms gating block is four 100 ms steps
constexpr double kAbsoluteGateLufs = -70.0;
constexpr double kRelativeGateLu = -10.0;
constexpr double kLufsOffset = -0.691;        // the recommendation's offset of the weighted mean square

double lufsOf (double meanSquare) { return meanSquare > 0.0 ? kLufsOffset + 10.0 * std::log10 (meanSquare) : -1.0e9; }
} // namespace

void IntegratedLoudness::prepare (double sampleRate)
{
    step.prepare (sampleRate, 0.1);
    stepLength = std::max (1, static_cast<int> (std::lround (0.1 * sampleRate)));
    stepPosition = 0;
    stepPowers.clear();
}

void IntegratedLoudness::process (const float* const* channels, int numChannels, int numSamples)
{
    if (numChannels < 1)
        return;
    // In pieces that end on the steps' boundaries, where the meter's window holds that step alone.
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (numSamples - done, stepLength - stepPosition);
        const float* piece[2] = { channels[0] + done, channels[std::min (1, numChannels - 1)] + done };
        step.process (piece, numChannels, n);
        done += n;
        stepPosition += n;
        if (stepPosition == stepLength)
        {
            stepPowers.push_back (std::pow (10.0, (step.lufs() - kLufsOffset) / 10.0));
            stepPosition = 0;
        }
    }
}

double IntegratedLoudness::lufs() const
{
    // The mean square of each gating block: four steps, or all there are in a shorter programme.
    const auto steps = static_cast<int> (stepPowers.size());
    const int perBlock = std::min (steps, kStepsPerBlock);
    std::vector<double> blocks;
    for (int first = 0; perBlock > 0 && first + perBlock <= steps; ++first)
    {
        double sum = 0.0;
        for (int s = first; s < first + perBlock; ++s)
            sum += stepPowers[static_cast<size_t> (s)];
        blocks.push_back (sum / perBlock);
    }

    const auto gatedMean = [&blocks] (double gateLufs, double& mean)
    {
        double sum = 0.0;
        int count = 0;
        for (const double b : blocks)
            if (lufsOf (b) > gateLufs)
            {
                sum += b;
                ++count;
            }
        mean = count > 0 ? sum / count : 0.0;
        return count > 0;
    };

    double mean = 0.0;
    if (! gatedMean (kAbsoluteGateLufs, mean))
        return kSilenceLufs;
    if (! gatedMean (std::max (kAbsoluteGateLufs, lufsOf (mean) + kRelativeGateLu), mean))
        return kSilenceLufs;
    return std::max (kSilenceLufs, lufsOf (mean));
}

} // namespace halvane::tools
