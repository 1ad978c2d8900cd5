#pragma once

// Placeholder cascade: no stages, latency 0. The block callback treats it as a direct pass.

#include "tavrin/FilterQuality.h"
#include "tavrin/compat/AudioBuffer.h"

namespace tavrin
{

template <typename SampleType>
class MultistageOversampler
{
public:
    void prepare (int maxBlockSizeIn, int numChannelsIn, int factorIn, FilterQuality)
    {
        maxBlockSize = maxBlockSizeIn;
        numChannels = numChannelsIn;
        factor = factorIn;
    }

    void processUp (const compat::AudioBuffer<SampleType>&, int) noexcept {}
    compat::AudioBuffer<SampleType>& getOversampledBuffer() noexcept { return empty; }
    void processDown (compat::AudioBuffer<SampleType>&, int) noexcept {}

    /** Clears every history, write position and phase counter without allocating. */
    void reset() noexcept {}

    int getLatency() const noexcept { return 0; }
    int getFactor() const noexcept { return factor; }
    int getNumStages() const noexcept { return 0; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }

private:
    int numChannels = 0;
    int maxBlockSize = 0;
    int factor = 1;
    compat::AudioBuffer<SampleType> empty;
};

} // namespace tavrin
