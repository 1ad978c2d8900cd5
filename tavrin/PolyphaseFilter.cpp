#include "tavrin/PolyphaseFilter.h"

#include "tavrin/FusedDot.h"

#include <algorithm>
#include <cstddef>

namespace tavrin
{

template <typename SampleType>
void PolyphaseFilter<SampleType>::prepare (const std::vector<double>& prototypeTaps, int newFactor)
{
    factor = std::max (1, newFactor);
    const int numTaps = static_cast<int> (prototypeTaps.size());
    phaseLength = (numTaps + factor - 1) / factor;

    table.assign (static_cast<size_t> (factor * phaseLength), SampleType {});
    for (int k = 0; k < factor; ++k)
        for (int m = 0; m < phaseLength; ++m)
            if (const int tap = k + m * factor; tap < numTaps)
                table[static_cast<size_t> (k * phaseLength + m)]
                    = static_cast<SampleType> (prototypeTaps[static_cast<size_t> (tap)] * static_cast<double> (factor));

    line.assign (static_cast<size_t> (phaseLength - 1 + kChunk), SampleType {});
}

template <typename SampleType>
void PolyphaseFilter<SampleType>::reset() noexcept
{
    std::fill (line.begin(), line.end(), SampleType {});
}

template <typename SampleType>
void PolyphaseFilter<SampleType>::process (const SampleType* input, SampleType* output, int numInput) noexcept
{
    if (phaseLength == 0)
        return;

    const int historyLength = phaseLength - 1;
    SampleType* const chunk = line.data() + historyLength;
    const SampleType* const rows = table.data();

    for (int done = 0; done < numInput;)
    {
        const int count = std::min (kChunk, numInput - done);
        std::copy (input + done, input + done + count, chunk);

        // Output j x factor + k is row k's sum over the inputs from input j back, newest first:
        // one lane per input of the chunk, the row's taps applied in order.
        const SampleType* const newest = chunk;
        for (int k = 0; k < factor; ++k)
            fusedDotLanes (rows + k * phaseLength, phaseLength, &newest, 1, count,
                           output + static_cast<std::ptrdiff_t> (done) * factor + k, factor);

        // The last historyLength inputs move to the front for the next chunk.
        std::copy (line.data() + count, line.data() + count + historyLength, line.data());
        done += count;
    }
}

template class PolyphaseFilter<float>;

} // namespace tavrin
