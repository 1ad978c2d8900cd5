#pragma once

// One channel's FIR decimator: lowpass-filters a high-rate signal and keeps one output for every
// `factor` inputs, computing the filter only for the samples it keeps. The phase counter runs on
// across blocks, so any split of the input into blocks gives the same output.
// prepare() allocates (message thread); reset() and process() do not (audio thread).

#include <vector>

namespace tavrin
{

template <typename SampleType>
class FIRDecimator
{
public:
    /** Takes the prototype taps and clears the history. outputPhase (0 .. factor-1) chooses which
        input of each group of `factor` produces an output, counting from the first input after
        prepare() or reset(): 0 keeps the 1st, (factor + 1)th, ... input; factor - 1 the last of each group. */
    void prepare (const std::vector<double>& prototypeTaps, int factor, int outputPhase);

    /** Zeroes the history and write position and rewinds the phase counter. */
    void reset() noexcept;

    /** Consumes numInput samples and writes one output per `factor` of them; returns the number written. */
    int process (const SampleType* input, int numInput, SampleType* output) noexcept;

    int getFactor() const noexcept { return factor; }
    int getOutputPhase() const noexcept { return outputPhase; }

private:
    int factor = 1;
    int outputPhase = 0;
    int numTaps = 0;
    int writePos = 0;                 // ring slot the next input goes to; moves up one slot per input
    int phaseCounter = 0;             // inputs since the last output, offset by the output phase; wraps at factor
    std::vector<SampleType> taps;
    std::vector<SampleType> history;  // the last numTaps inputs, held twice over (slot i and i + numTaps)
                                      // so that the sum reads them without wrapping

    int initialPhaseCounter() const noexcept { return factor - 1 - outputPhase; }
};

} // namespace tavrin
