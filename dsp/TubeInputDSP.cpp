#include "dsp/TubeInputDSP.h"

// Placeholder: passes audio through until the stage is built.

namespace halvane
{

TubeInputDSP::TubeInputDSP() = default;

void TubeInputDSP::prepare (double rate, int channels, int)
{
    sampleRate = rate < 1.0 ? 1.0 : rate;
    numChannels = channels < 2 ? 1 : 2;
}

void TubeInputDSP::updateSampleRateInPlace (double rate) noexcept { sampleRate = rate < 1.0 ? 1.0 : rate; }
void TubeInputDSP::reset() noexcept {}
void TubeInputDSP::setTargets (const Params&) noexcept {}
void TubeInputDSP::advanceSamplePeriod() noexcept {}
float TubeInputDSP::processChannel (int, float x, const Params&) noexcept { return x; }

} // namespace halvane
