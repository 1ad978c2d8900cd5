/*
 * A vector of per-channel sample vectors with cached channel and sample counts. setSize() is the
 * only member that allocates; clear() and the pointer getters only read or overwrite existing
 * storage.
 */
#pragma once

// A minimal multichannel sample buffer that owns its memory (JUCE-free).

#include <algorithm>
#include <vector>

namespace tavrin::compat
{

template <typename SampleType>
class AudioBuffer
{
public:
    AudioBuffer() = default;
    AudioBuffer (int channels, int samples) { setSize (channels, samples); }

    /** Resizes and zero-fills; 0 or less for either argument releases everything. Allocates. */
    void setSize (int channels, int samples)
    {
        if (channels <= 0 || samples <= 0)
        {
            data.clear();
            data.shrink_to_fit();
            numChannels = 0;
            numSamples = 0;
            return;
        }
        // resize() keeps or adds channel vectors and assign() then zero-fills each one, so
        // resizing to the same shape still wipes the contents.
        data.resize (static_cast<size_t> (channels));
        for (auto& channel : data)
            channel.assign (static_cast<size_t> (samples), SampleType {});
        numChannels = channels;
        numSamples = samples;
    }

    /** Zeroes every sample without resizing. */
    void clear() noexcept
    {
        for (auto& channel : data)
            std::fill (channel.begin(), channel.end(), SampleType {});
    }

    int getNumChannels() const noexcept { return numChannels; }
    int getNumSamples() const noexcept { return numSamples; }

    // channel must lie below getNumChannels(), because the index goes straight into the outer
    // vector.
    SampleType* getWritePointer (int channel) noexcept { return data[static_cast<size_t> (channel)].data(); }
    const SampleType* getReadPointer (int channel) const noexcept { return data[static_cast<size_t> (channel)].data(); }

private:
    std::vector<std::vector<SampleType>> data;
    int numChannels = 0;
    int numSamples = 0;
};

} // namespace tavrin::compat
