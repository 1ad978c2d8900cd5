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

    historyGroups = numTaps > 0 ? (numTaps - 1) / factor : 0;
    components.assign (static_cast<size_t> (factor * componentStride()), SampleType {});
    streams.assign (static_cast<size_t> (factor), nullptr);
    group = historyGroups;
    phaseCounter = initialPhaseCounter();
}

template <typename SampleType>
void FIRDecimator<SampleType>::reset() noexcept
{
    std::fill (components.begin(), components.end(), SampleType {});
    group = historyGroups;
    phaseCounter = initialPhaseCounter();
}

template <typename SampleType>
int FIRDecimator<SampleType>::flush (SampleType* output) noexcept
{
    const int count = group - historyGroups;
    if (count <= 0)
        return 0;

    for (int r = 0; r < factor; ++r)
        streams[static_cast<size_t> (r)] = component (r) + historyGroups;
    fusedDotLanes (taps.data(), numTaps, streams.data(), factor, count, output, 1);

    // Keep the groups the next outputs reach, and the unfinished group, at the front.
    for (int r = 0; r < factor; ++r)
    {
        SampleType* const c = component (r);
        std::copy (c + count, c + group + 1, c);
    }
    group = historyGroups;
    return count;
}

template <typename SampleType>
int FIRDecimator<SampleType>::process (const SampleType* input, int numInput, SampleType* output) noexcept
{
    if (numTaps == 0)
        return 0;

    int numOutput = 0;
    for (int i = 0; i < numInput; ++i)
    {
        // The input that completes a group (phase counter reaching factor) is its component 0.
        ++phaseCounter;
        component (factor - phaseCounter)[group] = input[i];
        if (phaseCounter < factor)
            continue;

        phaseCounter = 0;
        if (++group == historyGroups + kChunkGroups)
            numOutput += flush (output + numOutput);
    }

    return numOutput + flush (output + numOutput);
}

template class FIRDecimator<float>;

} // namespace tavrin
