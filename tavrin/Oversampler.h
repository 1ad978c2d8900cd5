#pragma once

// One oversampling stage: per channel a polyphase interpolator up and a FIR decimator down, both
// with the prototype lowpass, and the stage's own high-rate buffer between them. A stage of
// factor 1 copies samples unchanged in both directions.
// prepare() allocates (message thread); upsample(), downsample() and reset() do not (audio thread).

#include "tavrin/FIRDecimator.h"
#include "tavrin/PolyphaseFilter.h"
#include "tavrin/compat/AudioBuffer.h"

#include <vector>

namespace tavrin
{

template <typename SampleType>
class Oversampler
{
public:
    /** Builds the filters for numChannels channels and a buffer of numChannels x (blockSize x factor)
        samples, everything zeroed. decimationPhase is the decimators' output phase (FIRDecimator). */
    void prepare (int factor, int numChannels, int blockSize, int decimationPhase);

    /** Reads numSamples samples per channel and writes numSamples x factor into the stage's buffer;
        returns numSamples x factor. Channels missing from either side are skipped. */
    int upsample (const compat::AudioBuffer<SampleType>& input, int numSamples) noexcept;

    /** Consumes numSamples x factor samples per channel of the stage's buffer and writes numSamples
        samples per channel into output. Channels missing from either side are skipped. */
    void downsample (compat::AudioBuffer<SampleType>& output, int numSamples) noexcept;

    /** Zeroes every history, write position, phase counter and the buffer. */
    void reset() noexcept;

    compat::AudioBuffer<SampleType>& getBuffer() noexcept { return buffer; }
    const compat::AudioBuffer<SampleType>& getBuffer() const noexcept { return buffer; }
    int getFactor() const noexcept { return factor; }
    int getNumChannels() const noexcept { return numChannels; }
    int getBlockSize() const noexcept { return blockSize; }

private:
    int factor = 1;
    int numChannels = 0;
    int blockSize = 0;                                    // largest input block, in input-rate samples
    std::vector<PolyphaseFilter<SampleType>> interpolators;   // one per channel
    std::vector<FIRDecimator<SampleType>> decimators;         // one per channel
    compat::AudioBuffer<SampleType> buffer;                   // the high-rate signal

    int channelsShared (const compat::AudioBuffer<SampleType>& other) const noexcept;
};

} // namespace tavrin
