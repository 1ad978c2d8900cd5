#pragma once

// One channel's polyphase FIR interpolator: raises the rate by `factor` without computing the
// zeros that stuffing would insert. Each input sample yields `factor` outputs, output phase k
// filtered by table row k (the prototype taps k, k + factor, k + 2 factor, ...).
// prepare() allocates (message thread); reset() and process() do not (audio thread).

#include <vector>

namespace tavrin
{

template <typename SampleType>
class PolyphaseFilter
{
public:
    /** Builds the table from the prototype taps scaled by factor (restoring the level that zero
        stuffing loses) and clears the history. */
    void prepare (const std::vector<double>& prototypeTaps, int factor);

    /** Zeroes the history and the write position. */
    void reset() noexcept;

    /** Reads numInput samples and writes numInput x factor samples. */
    void process (const SampleType* input, SampleType* output, int numInput) noexcept;

    int getFactor() const noexcept { return factor; }
    int getPhaseLength() const noexcept { return phaseLength; }

private:
    int factor = 1;
    int phaseLength = 0;              // taps per row: the prototype length rounded up to a multiple of factor, over factor
    std::vector<SampleType> table;    // factor rows of phaseLength taps, zero past the prototype's end
    std::vector<SampleType> history;  // the last phaseLength inputs, held twice over (slot i and
                                      // i + phaseLength) so that a row's sum reads them without wrapping
    int writePos = 0;                 // ring slot of the newest input; moves down one slot per input
};

} // namespace tavrin
