/*
 * Prepares both oversamplers and the working buffer, and gives each choice's latency and rate
 * factor: choice 0 runs at the host rate, 1 uses the 2x oversampler and any higher choice the 4x
 * one.
 */
#include "plugin/OversamplingPath.h"

namespace halvane
{

void OversamplingPath::prepare (int maxBlockSize, int numChannels)
{
    oversampler2x.prepare (maxBlockSize, numChannels, 2);
    oversampler4x.prepare (maxBlockSize, numChannels, 4);
    workBuffer.setSize (std::min (std::max (numChannels, 1), kMaxChannels), maxBlockSize);
}

int OversamplingPath::latencyFor (int choice) const noexcept
{
    if (choice < 1)
        return 0;
    return choice == 1 ? oversampler2x.getLatency() : oversampler4x.getLatency();
}

int OversamplingPath::factorFor (int choice) const noexcept
{
    if (choice < 1)
        return 1;
    const auto& oversampler = choice == 1 ? oversampler2x : oversampler4x;
    // An oversampler with no stages passes audio at the host rate, so its factor is reported as 1.
    return oversampler.getNumStages() == 0 ? 1 : oversampler.getFactor();
}

void OversamplingPath::reset() noexcept
{
    oversampler2x.reset();
    oversampler4x.reset();
}

} // namespace halvane
