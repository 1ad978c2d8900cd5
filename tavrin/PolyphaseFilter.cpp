#include "tavrin/PolyphaseFilter.h"

#include <algorithm>
#include <cmath>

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

    history.assign (static_cast<size_t> (2 * phaseLength), SampleType {});
    writePos = 0;
}

template <typename SampleType>
void PolyphaseFilter<SampleType>::reset() noexcept
{
    std::fill (history.begin(), history.end(), SampleType {});
    writePos = 0;
}

template <typename SampleType>
void PolyphaseFilter<SampleType>::process (const SampleType* input, SampleType* output, int numInput) noexcept
{
    if (phaseLength == 0)
        return;

    SampleType* const ring = history.data();
    const SampleType* const rows = table.data();

    for (int j = 0; j < numInput; ++j)
    {
        ring[writePos] = input[j];
        ring[writePos + phaseLength] = input[j];

        // Slot writePos + m holds the input m steps older than the newest, for m < phaseLength.
        const SampleType* const newestFirst = ring + writePos;
        for (int k = 0; k < factor; ++k)
        {
            const SampleType* const row = rows + k * phaseLength;
            SampleType y {};
            for (int m = 0; m < phaseLength; ++m)
                y = std::fma (row[m], newestFirst[m], y);
            output[j * factor + k] = y;
        }

        writePos = writePos == 0 ? phaseLength - 1 : writePos - 1;
    }
}

template class PolyphaseFilter<float>;

} // namespace tavrin
