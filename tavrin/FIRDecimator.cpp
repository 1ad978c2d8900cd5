/*
 * Implements the decimator declared in the header. prepare() converts the taps to the sample type
 * and sizes a ring of twice the tap count, and reset() clears that ring. process() writes each
 * input into both halves of the ring and, once every factor inputs, takes one fused dot product
 * read backwards from the newest sample.
 */
#include "tavrin/FIRDecimator.h"

#include "tavrin/FusedDot.h"

#include <algorithm>

namespace tavrin
{

template <typename SampleType>
void FIRDecimator<SampleType>::prepare (const std::vector<double>& prototypeTaps, int newFactor, int newOutputPhase)
{
    factor = std::max (1, newFactor);
    outputPhase = std::clamp (newOutputPhase, 0, factor - 1);
    numTaps = static_cast<int> (prototypeTaps.size());

    taps.resize (prototypeTaps.size());
    std::transform (prototypeTaps.begin(), prototypeTaps.end(), taps.begin(),
                    [] (double tap) { return static_cast<SampleType> (tap); });

    history.assign (static_cast<size_t> (2 * numTaps), SampleType {});
    writePos = 0;
    // Example: factor 4 with phase 0 starts the counter at 3, so the first input outputs; phase 3
    // starts it at 0, so the fourth input outputs.
    phaseCounter = initialPhaseCounter();
}

template <typename SampleType>
void FIRDecimator<SampleType>::reset() noexcept
{
    std::fill (history.begin(), history.end(), SampleType {});
    writePos = 0;
    phaseCounter = initialPhaseCounter();
}

template <typename SampleType>
int FIRDecimator<SampleType>::process (const SampleType* input, int numInput, SampleType* output) noexcept
{
    // With no taps nothing is written and the phase counter does not advance.
    if (numTaps == 0)
        return 0;

    SampleType* const ring = history.data();
    const SampleType* const coefficients = taps.data();
    int numOutput = 0;

    for (int i = 0; i < numInput; ++i)
    {
        ring[writePos] = input[i];
        ring[writePos + numTaps] = input[i];
        const int newest = writePos + numTaps;   // slot newest - m holds the input m steps older, m < numTaps
        writePos = writePos + 1 == numTaps ? 0 : writePos + 1;

        if (++phaseCounter < factor)
            continue;

        phaseCounter = 0;
        // Step -1 reads slot newest - m, so tap m multiplies the input m steps older.
        output[numOutput++] = fusedDot (coefficients, ring + newest, numTaps, -1);
    }

    return numOutput;
}

// Only float is instantiated, because fusedDot takes only float.
template class FIRDecimator<float>;

} // namespace tavrin
