// The transformer's block pass against its per-sample process(), bit for bit: every row, both
// polarities, one or two transformers, drives changing between blocks, awkward input.

#include "dsp/primitives/TransformerPrimitive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using halvane::TransformerPrimitive;

namespace
{
    double input (int n, int k)
    {
        if (n == 4900)   // late: a NaN stays in the state
            return std::numeric_limits<double>::quiet_NaN();
        const double level = (n / 400) % 3 == 0 ? 0.05 : (n / 400) % 3 == 1 ? 0.9 : 6.0;
        return level * std::sin (0.021 * n + 1.3 * k) + (n % 333 == 0 ? 2.0 : 0.0);
    }

    bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace

TEST (TransformerBlock, SameBitsAsProcessSampleBySample)
{
    const TransformerPrimitive::Config* rows[] = { &TransformerPrimitive::kPunchy, &TransformerPrimitive::kFat,
                                                   &TransformerPrimitive::kTransparent };
    const int blocks[] = { 64, 1, 100, 17, 256, 3 };
    const double drives[] = { 0.0, 0.15, 0.08, 0.5 };

    for (int count : { 1, 2 })
        for (bool invert : { false, true })
        {
            TransformerPrimitive viaBlock[2], viaSamples[2];
            for (int k = 0; k < 2; ++k)
            {
                viaBlock[k].rebuild (*rows[(k + (invert ? 1 : 0)) % 3], invert);
                viaBlock[k].prepare (k == 0 ? 96000.0 : 44100.0);
                viaSamples[k] = viaBlock[k];
            }

            int start = 0;
            for (size_t b = 0; start < 5000; ++b)
            {
                const int n = blocks[b % std::size (blocks)];
                const double drive = drives[b % std::size (drives)];
                const double offset = b % 2 == 0 ? 10.0 : 0.0;

                std::vector<double> block[2];
                for (int k = 0; k < count; ++k)
                    for (int i = 0; i < n; ++i)
                        block[k].push_back (input (start + i, k));
                TransformerPrimitive* transformers[] = { &viaBlock[0], &viaBlock[1] };
                double* samples[] = { block[0].data(), block[1].data() };
                TransformerPrimitive::processBlock (transformers, samples, count, n, drive, offset);

                for (int i = 0; i < n; ++i)
                    for (int k = 0; k < count; ++k)
                    {
                        const double expected = viaSamples[k].process (input (start + i, k), drive, offset);
                        ASSERT_TRUE (sameBits (block[k][static_cast<size_t> (i)], expected))
                            << count << " transformers, invert " << invert << ", sample " << start + i << ", transformer " << k;
                    }
                start += n;
            }
        }
}
