#include "dsp/EqDSP.h"

// Placeholder: passes audio through until the stage is built.

namespace halvane
{

void EqDSP::prepare (double, int, int) {}
void EqDSP::updateSampleRateInPlace (double) noexcept {}
void EqDSP::reset() noexcept {}
void EqDSP::updateBands (const Params&) noexcept {}
float EqDSP::process (int, float x, const Params&) noexcept { return x; }

} // namespace halvane
