#include "dsp/OptLevelerDSP.h"

namespace halvane
{

void OptLevelerDSP::prepare (double sampleRate, int numChannels)
{
    photoCell.prepare (sampleRate, numChannels);
}

void OptLevelerDSP::updateSampleRateInPlace (double sampleRate) noexcept
{
    // The processor prepared the cell for its own channel count, so this is prepare() at that count.
    photoCell.setSampleRate (sampleRate);
}

void OptLevelerDSP::reset() noexcept
{
    photoCell.reset();
}

float OptLevelerDSP::process (int channel, float x, const Params& params) noexcept
{
    if (! isActive (params))
        return x;
    return photoCell.process (channel, x, params.optLevelerAmount);
}

} // namespace halvane
