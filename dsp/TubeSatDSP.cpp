#include "dsp/TubeSatDSP.h"

// Placeholder: passes audio through until the stage is built.

namespace halvane
{

void TubeSatDSP::prepare (double, int) {}
void TubeSatDSP::updateSampleRateInPlace (double) noexcept {}
void TubeSatDSP::reset() noexcept {}
void TubeSatDSP::setTargets (const Params&) noexcept {}
float TubeSatDSP::process (int, float x, const Params&) noexcept { return x; }

} // namespace halvane
