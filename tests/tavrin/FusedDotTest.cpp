// The fused inner products and the two filters built on them, checked bit for bit against the
// one-sum-at-a-time definition: the vectorised paths must not change a single rounding.

#include "tavrin/FIRDecimator.h"
#include "tavrin/FusedDot.h"
#include "tavrin/PolyphaseFilter.h"
#include "tavrin/PrototypeLowpass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using tavrin::detail::LanesPath;

namespace
{
    /** Awkward material: signed zeros, subnormals, large and tiny magnitudes between ordinary values. */
    std::vector<float> mixedValues (size_t length, std::uint32_t seed)
    {
        std::vector<float> v (length);
        for (size_t i = 0; i < length; ++i)
        {
            // An unsigned linear congruential step, wrapping modulo 2^32, so each seed gives the
            // same sequence on every run and platform.
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits are scaled to [0, 2) and then shifted, so unit lies in [-1, 1); for
            // example, seed >> 8 = 12582912 gives 1.5 - 1 = 0.5.
            const float unit = static_cast<float> (seed >> 8) / 8388608.0f - 1.0f;
            // Residues 0 to 3 pick the special values and the other seven of eleven keep unit, so
            // ordinary values still make up most of the material.
            switch (seed % 11u)
            {
                case 0: v[i] = 0.0f; break;
                case 1: v[i] = -0.0f; break;
                case 2: v[i] = unit * 1e-39f; break;          // subnormal
                case 3: v[i] = unit * 3e4f; break;
                default: v[i] = unit; break;
            }
        }
        return v;
    }

    bool sameBits (float a, float b)
    {
        // Compares representations, not values: +0 and -0 differ here though == calls them equal,
        // so a path that loses a zero's sign fails.
        return std::memcmp (&a, &b, sizeof a) == 0;
    }

    /** The definition: lane i's sum term by term with fusedDot's rounding. */
    float referenceLane (const std::vector<float>& coefficients, const std::vector<const float*>& streams, int lane)
    {
        // Coefficient m reads stream m % numStreams, m / numStreams samples back: with three
        // streams, m = 0, 1, 2 read each stream at lane, and m = 3 reads stream 0 at lane - 1.
        const int numStreams = static_cast<int> (streams.size());
        float y = 0.0f;
        // Each term is one fma onto the running sum, taken in order of m, so the result carries
        // exactly one rounding per coefficient.
        for (int m = 0; m < static_cast<int> (coefficients.size()); ++m)
            y = std::fma (coefficients[static_cast<size_t> (m)], streams[static_cast<size_t> (m % numStreams)][lane - m / numStreams], y);
        return y;
    }

    /** A signal with x[t] = 0 for t < 0 and `input` from t = 0 on; at (t) reads it. */
    struct PaddedSignal
    {
        std::vector<float> samples;
        // Indices below zero read as zero, matching a filter whose history starts empty.
        float at (long t) const { return t < 0 ? 0.0f : samples[static_cast<size_t> (t)]; }
    };
} // namespace

TEST (FusedDotLanes, EveryPathGivesTheBitsOfTheSumTakenOneLaneAtATime)
{
    // All three paths are listed; any that the running machine cannot execute is skipped below, so
    // only the portable one is certain to be checked.
    const LanesPath paths[] = { LanesPath::portable, LanesPath::avx2, LanesPath::avx512 };
    const int lengths[] = { 1, 5, 124, 247 };
    // Zero, counts just below, at and above 8, 16 and 64, and larger ones, so that short runs and
    // ragged ends are both covered.
    const int counts[] = { 0, 1, 7, 8, 15, 16, 17, 63, 64, 65, 129, 300 };

    for (int numStreams = 1; numStreams <= 3; ++numStreams)
        for (int n : lengths)
        {
            const auto coefficients = mixedValues (static_cast<size_t> (n), 11u + static_cast<std::uint32_t> (n));
            // The deepest look-back of any lane: with n = 247 and three streams, coefficient 246
            // reads stream 0 at lane - 82, so each stream needs 82 samples before lane 0.
            const int history = (n - 1) / numStreams;
            std::vector<std::vector<float>> storage;
            std::vector<const float*> streams;
            for (int r = 0; r < numStreams; ++r)
                storage.push_back (mixedValues (static_cast<size_t> (history + 300), 100u + static_cast<std::uint32_t> (r)));
            // Each stream pointer starts past its history, so negative offsets stay inside
            // storage; the 300 further samples cover the largest count.
            for (const auto& s : storage)
                streams.push_back (s.data() + history);

            for (int count : counts)
                for (int outStride : { 1, 2 })
                    for (auto path : paths)
                    {
                        if (! tavrin::detail::lanesPathAvailable (path))
                            continue;
                        // Sentinel 42 fills every slot: the extra slot past the last lane, and
                        // with stride 2 the odd slots, must still hold it afterwards. With count 0
                        // the buffer is that single slot.
                        std::vector<float> out (static_cast<size_t> (count * outStride + 1), 42.0f);
                        // The call itself must report success for every path that is available.
                        ASSERT_TRUE (tavrin::detail::fusedDotLanesVia (path, coefficients.data(), n, streams.data(),
                                                                        numStreams, count, out.data(), outStride));
                        for (int i = 0; i < count; ++i)
                        {
                            ASSERT_TRUE (sameBits (out[static_cast<size_t> (i * outStride)], referenceLane (coefficients, streams, i)))
                                << "path " << static_cast<int> (path) << ", streams " << numStreams << ", n " << n
                                << ", count " << count << ", lane " << i;
                            if (outStride == 2)
                            {
                                ASSERT_EQ (out[static_cast<size_t> (2 * i + 1)], 42.0f) << "writes only its own slots";
                            }
                        }
                        ASSERT_EQ (out.back(), 42.0f) << "writes nothing past the last lane";
                    }
        }
}

TEST (FusedDotLanes, PortablePathExistsEverywhere)
{
    EXPECT_TRUE (tavrin::detail::lanesPathAvailable (LanesPath::portable));
}

TEST (PolyphaseFilter, EachOutputIsItsRowsFusedSumOverTheInputsNewestFirst)
{
    const auto taps = tavrin::prototype::design();
    const PaddedSignal x { mixedValues (1500, 7u) };
    // Block sizes cycle through irregular lengths from 1 to 511, so the state carried across calls
    // is checked at many different boundaries.
    const int blocks[] = { 1, 256, 3, 300, 64, 2, 511, 17 };

    for (int factor : { 1, 2, 3, 4 })
    {
        tavrin::PolyphaseFilter<float> filter;
        filter.prepare (taps, factor);
        // The phase length is read from the filter, so the rows built below match the width of its
        // table.
        const int phaseLength = filter.getPhaseLength();

        // Row k, as the filter's table holds it: taps k, k + factor, ... scaled by the factor, zero past the end.
        std::vector<std::vector<float>> rows (static_cast<size_t> (factor), std::vector<float> (static_cast<size_t> (phaseLength), 0.0f));
        for (int k = 0; k < factor; ++k)
            for (int m = 0; m < phaseLength; ++m)
                if (const int tap = k + m * factor; tap < static_cast<int> (taps.size()))
                    rows[static_cast<size_t> (k)][static_cast<size_t> (m)]
                        = static_cast<float> (taps[static_cast<size_t> (tap)] * static_cast<double> (factor));

        // Each input yields factor outputs: output j * factor + k is phase k of input j.
        std::vector<float> out (x.samples.size() * static_cast<size_t> (factor));
        long start = 0;
        // Blocks run until the input is used up, and the last is cut to what remains: 1500 samples
        // take 1, 256, 3, 300, 64, 2, 511, 17, 1, 256, 3 (1414 in all), then a cut 86.
        for (size_t b = 0; start < static_cast<long> (x.samples.size()); ++b)
        {
            const long n = std::min<long> (blocks[b % std::size (blocks)], static_cast<long> (x.samples.size()) - start);
            filter.process (x.samples.data() + start, out.data() + start * factor, static_cast<int> (n));
            start += n;
        }

        for (long j = 0; j < static_cast<long> (x.samples.size()); ++j)
            for (int k = 0; k < factor; ++k)
            {
                // Inputs are taken newest first, zero before the signal starts, so the expected
                // value is exactly row k's fusedDot over the last phaseLength inputs.
                std::vector<float> newestFirst (static_cast<size_t> (phaseLength));
                for (int m = 0; m < phaseLength; ++m)
                    newestFirst[static_cast<size_t> (m)] = x.at (j - m);
                const float expected = tavrin::fusedDot (rows[static_cast<size_t> (k)].data(), newestFirst.data(), phaseLength, 1);
                ASSERT_TRUE (sameBits (out[static_cast<size_t> (j * factor + k)], expected)) << "factor " << factor << ", input " << j << ", phase " << k;
            }
    }
}

TEST (FIRDecimator, EachOutputIsTheFusedSumOverTheInputsAtItsTime)
{
    const auto taps = tavrin::prototype::design();
    // A float copy of the taps: the expected sums use taps rounded to float, while prepare
    // receives them as designed.
    std::vector<float> tapsF (taps.begin(), taps.end());
    const PaddedSignal x { mixedValues (3000, 9u) };
    const int blocks[] = { 1, 600, 5, 64, 2, 1023, 7 };

    for (int factor : { 1, 2, 3, 4 })
        for (int phase = 0; phase < factor; ++phase)
        {
            tavrin::FIRDecimator<float> decimator;
            decimator.prepare (taps, factor, phase);

            std::vector<float> out;
            // Outputs of each call land in scratch and are appended in order. Because a decimator
            // yields no more outputs than inputs, a scratch as long as the whole input holds any
            // call's outputs.
            std::vector<float> scratch (x.samples.size());
            long start = 0;
            for (size_t b = 0; start < static_cast<long> (x.samples.size()); ++b)
            {
                const long n = std::min<long> (blocks[b % std::size (blocks)], static_cast<long> (x.samples.size()) - start);
                const int produced = decimator.process (x.samples.data() + start, static_cast<int> (n), scratch.data());
                out.insert (out.end(), scratch.begin(), scratch.begin() + produced);
                start += n;
            }

            // Outputs fall on the inputs phase, phase + factor, ...
            ASSERT_EQ (out.size(), (x.samples.size() - static_cast<size_t> (phase) + static_cast<size_t> (factor) - 1) / static_cast<size_t> (factor));
            // Output q is the fused sum of all taps over the inputs at and before phase + q *
            // factor. The count asserted above is a ceiling: 3000 inputs at factor 4 and phase 3
            // give (2997 + 3) / 4 = 750 outputs, at inputs 3 up to 2999.
            for (size_t q = 0; q < out.size(); ++q)
            {
                const long t = phase + static_cast<long> (q) * factor;
                std::vector<float> newestFirst (taps.size());
                for (size_t m = 0; m < taps.size(); ++m)
                    newestFirst[m] = x.at (t - static_cast<long> (m));
                const float expected = tavrin::fusedDot (tapsF.data(), newestFirst.data(), static_cast<int> (taps.size()), 1);
                ASSERT_TRUE (sameBits (out[q], expected)) << "factor " << factor << ", phase " << phase << ", output " << q;
            }
        }
}

TEST (FIRDecimator, ResetRewindsToTheFreshState)
{
    const auto taps = tavrin::prototype::design();
    const auto input = mixedValues (900, 5u);
    for (int factor : { 2, 3 })
    {
        tavrin::FIRDecimator<float> used, fresh;
        // Both decimators get the same preparation with phase 1, so any difference after the reset
        // can only come from state left behind by processing.
        used.prepare (taps, factor, 1);
        fresh.prepare (taps, factor, 1);
        std::vector<float> scratch (input.size()), a (input.size()), b (input.size());
        // 401 inputs leave the decimator partway through its cycle for both factors (401 is 1 mod
        // 2 and 2 mod 3), with nonzero values in its history.
        used.process (input.data(), 401, scratch.data());
        used.reset();
        const int na = used.process (input.data(), static_cast<int> (input.size()), a.data());
        const int nb = fresh.process (input.data(), static_cast<int> (input.size()), b.data());
        // Equal counts show that the phase position was rewound as well as the history; every
        // output must then match bit for bit.
        ASSERT_EQ (na, nb);
        for (int i = 0; i < na; ++i)
            ASSERT_TRUE (sameBits (a[static_cast<size_t> (i)], b[static_cast<size_t> (i)])) << "factor " << factor << ", output " << i;
    }
}
