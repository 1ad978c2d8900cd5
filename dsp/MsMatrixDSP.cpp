#include "dsp/MsMatrixDSP.h"

// Placeholder: passes audio through until the stage is built.

namespace halvane
{

void MsMatrixDSP::prepare (double) {}
void MsMatrixDSP::updateSampleRateInPlace (double) noexcept {}
void MsMatrixDSP::reset() noexcept {}
void MsMatrixDSP::process (float*, float*, int, const Params&) noexcept {}

} // namespace halvane
