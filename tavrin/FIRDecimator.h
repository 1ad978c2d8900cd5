#pragma once

// One channel's FIR decimator: lowpass-filters a high-rate signal and keeps one output for every
// `factor` inputs, computing the filter only for the samples it keeps. The phase counter runs on
// across blocks, so any split of the input into blocks gives the same output.
// prepare() allocates (message thread); reset() and process() do not (audio thread).

#include <cstddef>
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
    int phaseCounter = 0;             // inputs since the last output, offset by the output phase; wraps at factor
    std::vector<SampleType> taps;

    // The input split into its `factor` polyphase components. The inputs that end on output q
    // form group q; component r holds each group's input r steps before the group's last one, so
    // that output q's term m = p x factor + r is component r's entry for group q - p. Each
    // component is a row of historyGroups + kChunkGroups + 1 entries: the groups older than the
    // first unfinished one that the sum still reaches, then the groups being filled.
    std::vector<SampleType> components;
    int historyGroups = 0;            // (numTaps - 1) / factor
    int group = 0;                    // entry of the group being filled
    std::vector<const SampleType*> streams;   // the components from the first unfinished group on

    static constexpr int kChunkGroups = 256;   // outputs computed together (see fusedDotLanes)

    int initialPhaseCounter() const noexcept { return factor - 1 - outputPhase; }
    int componentStride() const noexcept { return historyGroups + kChunkGroups + 1; }
    SampleType* component (int r) noexcept { return components.data() + static_cast<std::ptrdiff_t> (r) * componentStride(); }

    /** Computes the outputs of every finished group and keeps the groups the next ones reach. */
    int flush (SampleType* output) noexcept;
};

} // namespace tavrin
