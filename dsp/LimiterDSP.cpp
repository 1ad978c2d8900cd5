#include "dsp/LimiterDSP.h"

// Placeholder: passes audio through until the stage is built.

namespace halvane
{

void LimiterDSP::prepare (double, int, int) {}
void LimiterDSP::updateSampleRateInPlace (double) noexcept {}
void LimiterDSP::reset() noexcept {}
void LimiterDSP::setOutputTargets (const Params& params) noexcept
{
    if (params.outTransformer != transformerType)
        transformerType = params.outTransformer;
}
void LimiterDSP::process (float* const*, int, int, const Params&) noexcept {}
void LimiterDSP::processOutput (float* const*, int, int, const Params&) noexcept {}
void LimiterDSP::updateLimiterActive (const Params&) noexcept { limiterActive.store (false, std::memory_order_relaxed); }

} // namespace halvane
