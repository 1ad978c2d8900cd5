/*
 * Polyphase interpolation for one channel. prepare() splits the prototype into factor rows and
 * clears a doubled history ring. process() pushes each input into the ring and forms each output
 * phase as one row's dot product with the newest phaseLength inputs.
 */
#include "tavrin/PolyphaseFilter.h"

#include "tavrin/FusedDot.h"

#include <algorithm>

namespace tavrin
{

template <typename SampleType>
void PolyphaseFilter<SampleType>::prepare (const std::vector<double>& prototypeTaps, int newFactor)
{
    factor = std::max (1, newFactor);
    const int numTaps = static_cast<int> (prototypeTaps.size());
    // For example, 247 taps at factor 2 give phaseLength 124: row 0 holds taps 0, 2, ..., 246, and
    // row 1 holds taps 1, 3, ..., 245 with its last entry left zero.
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
        // The second copy lets the read at newestFirst run phaseLength slots forward without
        // wrapping. With phaseLength 124, the first input goes to slots 0 and 124 and writePos
        // drops to 123, so the next input reads slots 123 to 246, with slot 124 holding the
        // previous input.
        ring[writePos + phaseLength] = input[j];

        // Slot writePos + m holds the input m steps older than the newest, for m < phaseLength.
        const SampleType* const newestFirst = ring + writePos;
        SampleType* const out = output + j * factor;
        int k = 0;
        for (; k + 1 < factor; k += 2)
            fusedDotPair (rows + k * phaseLength, rows + (k + 1) * phaseLength, newestFirst, phaseLength, out[k], out[k + 1]);
        if (k < factor)
            out[k] = fusedDot (rows + k * phaseLength, newestFirst, phaseLength, 1);

        writePos = writePos == 0 ? phaseLength - 1 : writePos - 1;
    }
}

template class PolyphaseFilter<float>;

} // namespace tavrin
