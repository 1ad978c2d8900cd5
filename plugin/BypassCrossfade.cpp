#include "plugin/BypassCrossfade.h"

#include <algorithm>
#include <cmath>

namespace halvane
{

void BypassCrossfade::prepare (double sampleRate, int numChannels, int maxDelay, int maxBlockSize)
{
    // A block is pushed before it is mixed, so the ring holds the delay plus a whole block.
    size = std::max (maxDelay, 0) + std::max (maxBlockSize, 1) + 1;
    for (size_t c = 0; c < lines.size(); ++c)
        lines[c].assign (static_cast<int> (c) < std::max (numChannels, 1) ? static_cast<size_t> (size) : 0u, 0.0f);

    const double fadeSamples = std::max (1.0, std::round (kFadeSeconds * sampleRate));
    step = static_cast<float> (1.0 / fadeSamples);
    reset();
}

void BypassCrossfade::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    writePosition = 0;
    blockStart = 0;
    started = false;
}

void BypassCrossfade::push (const float* const* channels, int numChannels, int numSamples) noexcept
{
    blockStart = writePosition;
    if (size == 0)
        return;

    for (int c = 0; c < numChannels && c < static_cast<int> (lines.size()); ++c)
    {
        auto& line = lines[static_cast<size_t> (c)];
        if (line.empty())
            continue;

        int w = writePosition;
        for (int n = 0; n < numSamples; ++n)
        {
            line[static_cast<size_t> (w)] = channels[c][n];
            if (++w == size)
                w = 0;
        }
    }
    writePosition = (writePosition + numSamples) % size;
}

void BypassCrossfade::mix (float* const* channels, int numChannels, int numSamples, int delay, bool bypassed) noexcept
{
    const float target = bypassed ? 1.0f : 0.0f;

    // The first block after preparation has no earlier output to fade from: a host that starts
    // bypassed gets the bypassed signal from the first sample.
    if (! started)
    {
        amount = target;
        started = true;
    }

    if (size == 0 || (amount == 0.0f && target == 0.0f))
        return;   // processed sound only: the block is already the output

    delay = std::clamp (delay, 0, size - 1 - numSamples);
    const float startAmount = amount;

    for (int c = 0; c < numChannels && c < static_cast<int> (lines.size()); ++c)
    {
        const auto& line = lines[static_cast<size_t> (c)];
        if (line.empty())
            continue;

        int r = blockStart - delay;
        if (r < 0)
            r += size;

        float a = startAmount;
        for (int n = 0; n < numSamples; ++n)
        {
            a = target > a ? std::min (target, a + step) : std::max (target, a - step);
            const float dry = line[static_cast<size_t> (r)];
            // Exactly the dry sample once fully bypassed, exactly the processed one once back.
            channels[c][n] = a == 1.0f ? dry : (a == 0.0f ? channels[c][n] : channels[c][n] + (dry - channels[c][n]) * a);
            if (++r == size)
                r = 0;
        }
        amount = a;
    }

    if (numChannels == 0)
    {
        const float travel = step * static_cast<float> (numSamples);
        amount = target > amount ? std::min (target, amount + travel) : std::max (target, amount - travel);
    }
}

} // namespace halvane
