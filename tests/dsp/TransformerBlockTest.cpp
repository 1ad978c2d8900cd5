// The transformer's block passes against its per-sample process(), bit for bit: every row, one or
// two transformers, drives changing between blocks, awkward input.

#include "dsp/primitives/TransformerPrimitive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using halvane::TransformerPrimitive;

namespace
{
    // Lane k shifts the sine phase by 1.3 k so the two lanes differ. The level steps every 400
    // samples through 0.05, 0.9 and 6.0: for n = 850, 850 / 400 = 2 and 2 % 3 = 2, so the level is
    // 6.0. Every 333rd sample, n = 0 included, adds a jump of 2.0.
    double input (int n, int k)
    {
        if (n == 4900)   // late: a NaN stays in the state
            return std::numeric_limits<double>::quiet_NaN();
        const double level = (n / 400) % 3 == 0 ? 0.05 : (n / 400) % 3 == 1 ? 0.9 : 6.0;
        return level * std::sin (0.021 * n + 1.3 * k) + (n % 333 == 0 ? 2.0 : 0.0);
    }

    // Compares bit patterns, so a NaN matches an identical NaN, which == would reject.
    bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace

TEST (TransformerBlock, SameBitsAsProcessSampleBySample)
{
    // Two transformers in the lanes of a pair (processPairs) and float channels (processChannels,
    // one or two) against process() sample by sample, with rows and rates differing between them.
    const TransformerPrimitive::Config* rows[] = { &TransformerPrimitive::kPunchy, &TransformerPrimitive::kFat,
                                                   &TransformerPrimitive::kTransparent };
    // The six block sizes and four drives cycle at different periods, so each block size meets
    // several drives. The offset alternates every block.
    const int blocks[] = { 64, 1, 100, 17, 256, 3 };
    const double drives[] = { 0.0, 0.15, 0.08, 0.5 };

    for (int count : { 0, 1, 2 })   // 0: pairs; 1 and 2: float channels
        for (int rowShift : { 0, 1 })
        {
            TransformerPrimitive viaBlock[2], viaSamples[2];
            for (int k = 0; k < 2; ++k)
            {
                // rowShift swaps the rows between the lanes. The lanes also run at different
                // rates, so the coefficients differ between them.
                viaBlock[k].rebuild (*rows[(k + rowShift) % 3]);
                viaBlock[k].prepare (k == 0 ? 96000.0 : 44100.0);
                // The copy is taken after prepare, so both paths start from the same coefficients
                // and state.
                viaSamples[k] = viaBlock[k];
            }

            // One cycle of block sizes totals 441 samples. After 11 cycles start is 4851, so the
            // NaN at 4900 lands in that cycle's 64-sample block. The last block, of 100 samples,
            // ends at 5016.
            int start = 0;
            for (size_t b = 0; start < 5000; ++b)
            {
                const int n = blocks[b % std::size (blocks)];
                const double drive = drives[b % std::size (drives)];
                const double offset = b % 2 == 0 ? 10.0 : 0.0;
                const int lanes = count == 0 ? 2 : count;

                std::vector<halvane::Pair> pairs;
                std::vector<float> channels[2];
                for (int i = 0; i < n; ++i)
                {
                    pairs.push_back (halvane::Pair { input (start + i, 0), input (start + i, 1) });
                    for (int k = 0; k < 2; ++k)
                        channels[k].push_back (static_cast<float> (input (start + i, k)));
                }
                if (count == 0)
                {
                    TransformerPrimitive::processPairs (viaBlock[0], viaBlock[1], pairs.data(), n, drive, offset);
                }
                else
                {
                    // With count 1, only the first transformer and channel are passed, so lane 1
                    // stays untouched.
                    TransformerPrimitive* transformers[] = { &viaBlock[0], &viaBlock[1] };
                    float* pointers[] = { channels[0].data(), channels[1].data() };
                    TransformerPrimitive::processChannels (transformers, pointers, count, n, drive, offset);
                }

                for (int i = 0; i < n; ++i)
                    for (int k = 0; k < lanes; ++k)
                    {
                        const auto index = static_cast<size_t> (i);
                        if (count == 0)
                        {
                            const double expected = viaSamples[k].process (input (start + i, k), drive, offset);
                            ASSERT_TRUE (sameBits (pairs[index][k], expected)) << "pairs, sample " << start + i << ", lane " << k;
                        }
                        else
                        {
                            // The input is rounded through float, as the block pass reads it from
                            // the float buffer. The reference output is then rounded to float the
                            // same way before the bits are compared.
                            const double x = static_cast<float> (input (start + i, k));
                            const auto expected = static_cast<float> (viaSamples[k].process (x, drive, offset));
                            ASSERT_EQ (std::memcmp (&channels[k][index], &expected, sizeof expected), 0)
                                << count << " channels, sample " << start + i << ", channel " << k;
                        }
                    }
                start += n;
            }
        }
}
