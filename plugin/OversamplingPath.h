#pragma once

// The oversampling around the chain: the 2x and 4x oversamplers (both prepared, the choice picks
// one), the working copy of the host channels they read and write, and the latency each choice
// gives the audio. process() runs the chain at the processing rate of a choice: directly on the
// host channels at 1x, between the up and down passes otherwise.
// Audio thread: process, reset. prepare() allocates, on the thread that prepares the processor.

#include "tavrin/MultistageOversampler.h"

#include <algorithm>
#include <array>

namespace halvane
{

class OversamplingPath
{
public:
    /** The chain takes at most this many channels. */
    static constexpr int kMaxChannels = 2;

    /** Both oversamplers and the working buffer for blocks of up to maxBlockSize host samples. */
    void prepare (int maxBlockSize, int numChannels);

    /** The delay the audio has at a choice (0 OFF, 1 x2, 2 x4), in host samples. */
    int latencyFor (int choice) const noexcept;

    /** The largest of them (the bypass delay's length). */
    int maxLatency() const noexcept { return std::max (latencyFor (1), latencyFor (2)); }

    /** Processing samples per host sample at a choice (1 while the oversampler is unprepared). */
    int factorFor (int choice) const noexcept;

    /** runChain (channels, numChannels, count) at the choice's rate over numSamples (at most the
        prepared block size) host samples of numChannels (at most kMaxChannels) channels, in place. */
    template <typename RunChain>
    void process (float* const* channels, int numChannels, int numSamples, int choice, RunChain&& runChain) noexcept;

    /** Clears both oversamplers' histories (after a non-finite sample went through them). */
    void reset() noexcept;

private:
    tavrin::MultistageOversampler<float>& oversamplerFor (int choice) noexcept { return choice == 1 ? oversampler2x : oversampler4x; }

    tavrin::MultistageOversampler<float> oversampler2x;
    tavrin::MultistageOversampler<float> oversampler4x;
    tavrin::compat::AudioBuffer<float> workBuffer;   // kMaxChannels x maxBlockSize, reused every block
};

template <typename RunChain>
void OversamplingPath::process (float* const* channels, int numChannels, int numSamples, int choice, RunChain&& runChain) noexcept
{
    auto& oversampler = oversamplerFor (choice);
    if (choice == 0 || numChannels == 0)
    {
        runChain (channels, numChannels, numSamples * factorFor (choice));
        return;
    }

    for (int c = 0; c < numChannels; ++c)
        std::copy (channels[c], channels[c] + numSamples, workBuffer.getWritePointer (c));

    auto& chainBuffer = oversampler.getNumStages() == 0 ? workBuffer : oversampler.getOversampledBuffer();
    if (oversampler.getNumStages() != 0)
        oversampler.processUp (workBuffer, numSamples);
    std::array<float*, kMaxChannels> chain { chainBuffer.getWritePointer (0),
                                             numChannels > 1 ? chainBuffer.getWritePointer (1) : nullptr };
    runChain (chain.data(), numChannels, numSamples * factorFor (choice));
    if (oversampler.getNumStages() != 0)
        oversampler.processDown (workBuffer, numSamples);

    for (int c = 0; c < numChannels; ++c)
        std::copy (workBuffer.getReadPointer (c), workBuffer.getReadPointer (c) + numSamples, channels[c]);
}

} // namespace halvane
