#include "dsp/CompressorDSP.h"

// Placeholder: passes audio through until the stage is built.

namespace halvane
{

void CompressorDSP::prepare (double, int, int) {}
void CompressorDSP::updateSampleRateInPlace (double) noexcept {}
void CompressorDSP::reset() noexcept {}
float CompressorDSP::process (int, float x, const Params&) noexcept { return x; }

} // namespace halvane
