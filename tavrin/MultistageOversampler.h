#pragma once

// The oversampler around the channel-strip chain: a cascade of factor-2 stages (one for 2x, two
// for 4x) with an intermediate buffer per stage. processUp() leaves the top-rate signal in the last
// intermediate buffer, the chain processes it in place, processDown() brings it back to the host rate.
//
// prepare() allocates and runs on the message thread while processing is suspended; processUp(),
// processDown() and reset() run on the audio thread and never allocate.
//
// getLatency() is the real round-trip delay in host samples: an impulse comes back with its peak
// exactly that many samples later and its response symmetric around it (123 at 2x, 184 at 4x).

#include "tavrin/Oversampler.h"
#include "tavrin/compat/AudioBuffer.h"

#include <vector>

namespace tavrin
{

template <typename SampleType>
class MultistageOversampler
{
public:
    /** Rebuilds the stages for blocks of up to maxBlockSize host samples; every stage uses the same
        filter. At least one stage is built. */
    void prepare (int maxBlockSize, int numChannels, int factor);

    /** Upsamples numSamples (<= maxBlockSize) host samples per channel through every stage. */
    void processUp (const compat::AudioBuffer<SampleType>& input, int numSamples) noexcept;

    /** The top-rate signal of the last processUp() (numSamples x factor samples), to be processed in
        place; an empty buffer when unprepared. */
    compat::AudioBuffer<SampleType>& getOversampledBuffer() noexcept;

    /** Brings the top-rate buffer back down to numSamples host samples per channel of output. */
    void processDown (compat::AudioBuffer<SampleType>& output, int numSamples) noexcept;

    /** Returns every history, write position, phase counter and buffer to the state prepare() left. */
    void reset() noexcept;

    int getLatency() const noexcept { return latency; }
    int getFactor() const noexcept { return factor; }
    int getNumStages() const noexcept { return static_cast<int> (stages.size()); }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    const compat::AudioBuffer<SampleType>& getIntermediateBuffer (int stage) const noexcept
    {
        return intermediates[static_cast<size_t> (stage)];
    }

private:
    int numChannels = 0;
    int maxBlockSize = 0;
    int factor = 1;
    int latency = 0;                                          // round-trip delay, host samples
    std::vector<Oversampler<SampleType>> stages;              // stage 0 at the host rate
    std::vector<compat::AudioBuffer<SampleType>> intermediates;   // stage i's output, maxBlockSize x 2^(i+1) samples
    compat::AudioBuffer<SampleType> empty;

    int clampBlock (const compat::AudioBuffer<SampleType>& hostBuffer, int numSamples) const noexcept;
};

} // namespace tavrin
