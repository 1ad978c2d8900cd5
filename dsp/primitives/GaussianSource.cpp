#include "dsp/primitives/GaussianSource.h"

namespace halvane
{

GaussianSource::GaussianSource (std::int64_t seed) noexcept
{
    std::int64_t s = seed % kModulus;
    if (s < 0)
        s += kModulus;
    x = static_cast<std::uint32_t> (s == 0 ? 1 : s);
}

} // namespace halvane
