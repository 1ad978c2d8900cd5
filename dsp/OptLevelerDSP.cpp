#include "dsp/OptLevelerDSP.h"

// Placeholder: passes audio through until the stage is built.

namespace halvane
{

void OptLevelerDSP::prepare (int, double) {}
void OptLevelerDSP::updateSampleRateInPlace (double) noexcept {}
void OptLevelerDSP::reset() noexcept {}
float OptLevelerDSP::process (int, float x, const Params&) noexcept { return x; }

} // namespace halvane
