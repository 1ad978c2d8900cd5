#include "dsp/primitives/GaussianSource.h"

#include "dsp/ChainConventions.h"
#include "dsp/primitives/FastMath.h"

#include <algorithm>
#include <cmath>

namespace halvane
{

GaussianSource::GaussianSource (std::int64_t seed) noexcept
{
    std::int64_t s = seed % kModulus;
    if (s < 0)
        s += kModulus;
    x = static_cast<std::uint32_t> (s == 0 ? 1 : s);
}

const std::array<std::uint32_t, 4 * GaussianSource::kAttemptsAhead> GaussianSource::kEnginePowers = [] {
    std::array<std::uint32_t, 4 * kAttemptsAhead> powers {};
    std::uint32_t v = 1;
    for (auto& power : powers)
        power = v = multiplyModulo (kMultiplier, v);
    return powers;
}();

HALVANE_BLOCK_PASS
void GaussianSource::unitDeviatesPass (Distribution& d, double* out, int count) noexcept
{
    int done = 0;
    if (count > 0 && d.hasCached)
    {
        d.hasCached = false;
        out[done++] = d.cached;
    }

    // Pairs a chunk at a time. The polar attempts (two uniforms, four engine outputs each) are
    // made ahead, side by side: output k of a run is 48271^(k + 1) times the run's starting state,
    // so every output is one multiplication away from it instead of a chain of them. The
    // rejections then take the attempts in order, the engine continues from the last output of the
    // last attempt used, and the sequence is the one-call-after-another sequence.
    const std::uint32_t* const powers = kEnginePowers.data();
    double u1[kChunkSize], u2[kChunkSize], s[kChunkSize];
    while (done < count)
    {
        const int pairs = (count - done + 1) / 2 < kChunkSize ? (count - done + 1) / 2 : kChunkSize;
        int accepted = 0;
        while (accepted < pairs)
        {
            // About 4/pi attempts per pair are needed; a few more avoid a second run.
            const int missing = pairs - accepted;
            const int attempts = std::min (missing + missing / 3 + 4, static_cast<int> (kAttemptsAhead));
            // The outputs less one, as the uniforms use them (below 2^31 - 2, so exact as int32).
            std::int32_t r[4 * kAttemptsAhead];
            const std::uint64_t start = x;
            for (int k = 0; k < 4 * attempts; ++k)
                r[k] = static_cast<std::int32_t> (reduce (static_cast<std::uint64_t> (powers[k]) * start) - 1u);
            double v1[kAttemptsAhead], v2[kAttemptsAhead], sum[kAttemptsAhead];
            for (int a = 0; a < attempts; ++a)
            {
                v1[a] = uniformOf (r[4 * a], r[4 * a + 1]);
                v2[a] = uniformOf (r[4 * a + 2], r[4 * a + 3]);
                sum[a] = v1[a] * v1[a] + v2[a] * v2[a];
            }
            int used = 0;
            for (; used < attempts && accepted < pairs; ++used)
            {
                if (sum[used] > 1.0 || sum[used] == 0.0)
                    continue;
                u1[accepted] = v1[used];
                u2[accepted] = v2[used];
                s[accepted] = sum[used];
                ++accepted;
            }
            x = static_cast<std::uint32_t> (r[4 * used - 1]) + 1u;
        }

        double f[kChunkSize];
        for (int p = 0; p < pairs; ++p)
            f[p] = s[p];
        fast::logInPlace (f, pairs);
        for (int p = 0; p < pairs; ++p)
            f[p] = std::sqrt (-2.0 * f[p] / s[p]);

        for (int p = 0; p < pairs; ++p)
        {
            out[done++] = u1[p] * f[p];
            if (done < count)
            {
                out[done++] = u2[p] * f[p];
            }
            else
            {
                d.cached = u2[p] * f[p];
                d.hasCached = true;
            }
        }
    }
}

void GaussianSource::unitDeviates (Distribution& d, double* out, int count) noexcept
{
    unitDeviatesPass (d, out, count);
}

} // namespace halvane
