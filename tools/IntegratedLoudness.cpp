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
    for (auto& f : filters)
    {
        f.prepare (sampleRate);
        f.reset();
    }
    stepLength = std::max (1, static_cast<int> (std::lround (0.1 * sampleRate)));
    stepPosition = 0;
    stepSum = 0.0;
    stepSums.clear();
}

void IntegratedLoudness::process (const float* const* channels, int numChannels, int numSamples)
{
    const int count = std::clamp (numChannels, 0, static_cast<int> (filters.size()));
    for (int n = 0; n < numSamples; ++n)
    {
        for (int c = 0; c < count; ++c)
        {
            const double y = filters[static_cast<size_t> (c)].process (static_cast<double> (channels[c][n]));
            stepSum += y * y;
        }
        if (++stepPosition == stepLength)
        {
            stepSums.push_back (stepSum);
            stepSum = 0.0;
            stepPosition = 0;
        }
    }
}

double IntegratedLoudness::lufs() const
{
    // The mean square of each gating block.
    std::vector<double> blocks;
    const auto steps = static_cast<int> (stepSums.size());
    if (steps >= kStepsPerBlock)
    {
        for (int first = 0; first + kStepsPerBlock <= steps; ++first)
        {
            double sum = 0.0;
            for (int s = first; s < first + kStepsPerBlock; ++s)
                sum += stepSums[static_cast<size_t> (s)];
            blocks.push_back (sum / (kStepsPerBlock * static_cast<double> (stepLength)));
        }
    }
    else
    {
        double sum = stepSum;
        for (const double s : stepSums)
            sum += s;
        const double samples = static_cast<double> (steps) * stepLength + stepPosition;
        if (samples > 0.0)
            blocks.push_back (sum / samples);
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
