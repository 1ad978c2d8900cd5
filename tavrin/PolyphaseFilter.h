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
    std::vector<SampleType> line;     // the phaseLength - 1 inputs before the current chunk, oldest
                                      // first, then the chunk: every row's sum reads it without wrapping

    /** Inputs filtered per pass: the rows run over a whole chunk at once (see fusedDotLanes). */
    static constexpr int kChunk = 256;
};

} // namespace tavrin
