/*
 * One factor-N stage. prepare() builds per-channel interpolators and decimators from the shared
 * prototype taps and sizes a high-rate buffer. upsample() fills that buffer from the caller's
 * input, the caller works on it in place, and downsample() filters it back into the caller's
 * output. Both directions touch only the channels that the stage, its buffer and the other buffer
 * all have.
 */
#include "tavrin/Oversampler.h"

#include "tavrin/PrototypeLowpass.h"

#include <algorithm>

namespace tavrin
{

template <typename SampleType>
void Oversampler<SampleType>::prepare (int newFactor, int newNumChannels, int newBlockSize, int decimationPhase)
{
    factor = std::max (1, newFactor);
    numChannels = std::max (0, newNumChannels);
    blockSize = std::max (0, newBlockSize);

    // The taps are designed once here and handed to every channel's filters, so all channels share
    // identical coefficients.
    const auto taps = prototype::design();
    // assign() replaces every filter with a fresh one before prepare(), so a repeated prepare()
    // starts from cleared filters.
    interpolators.assign (static_cast<size_t> (numChannels), {});
    decimators.assign (static_cast<size_t> (numChannels), {});
    for (auto& interpolator : interpolators)
        interpolator.prepare (taps, factor);
    for (auto& decimator : decimators)
        decimator.prepare (taps, factor, decimationPhase);

    buffer.setSize (numChannels, blockSize * factor);
}

template <typename SampleType>
int Oversampler<SampleType>::channelsShared (const compat::AudioBuffer<SampleType>& other) const noexcept
{
    return std::min ({ numChannels, other.getNumChannels(), buffer.getNumChannels() });
}

template <typename SampleType>
int Oversampler<SampleType>::upsample (const compat::AudioBuffer<SampleType>& input, int numSamples) noexcept
{
    for (int c = 0; c < channelsShared (input); ++c)
    {
        const SampleType* const in = input.getReadPointer (c);
        SampleType* const out = buffer.getWritePointer (c);
        if (factor == 1)
            std::copy (in, in + numSamples, out);
        else
            interpolators[static_cast<size_t> (c)].process (in, out, numSamples);
    }
    // This counts numSamples x factor even when no channel was processed, so a caller chaining
    // stages always advances by the same amount.
    return numSamples * factor;
}

template <typename SampleType>
void Oversampler<SampleType>::downsample (compat::AudioBuffer<SampleType>& output, int numSamples) noexcept
{
    for (int c = 0; c < channelsShared (output); ++c)
    {
        const SampleType* const in = buffer.getReadPointer (c);
        SampleType* const out = output.getWritePointer (c);
        if (factor == 1)
            std::copy (in, in + numSamples, out);
        else
            decimators[static_cast<size_t> (c)].process (in, numSamples * factor, out);
    }
}

template <typename SampleType>
void Oversampler<SampleType>::reset() noexcept
{
    for (auto& interpolator : interpolators)
        interpolator.reset();
    for (auto& decimator : decimators)
        decimator.reset();
    buffer.clear();
}

template class Oversampler<float>;

} // namespace tavrin
