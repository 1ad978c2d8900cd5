// The stages' block passes against their per-sample calls: the same bits, whatever the block
// sizes, with settings changing between blocks (smoothers ramping, then settled).

#include "dsp/CompressorDSP.h"
#include "dsp/EqDSP.h"
#include "dsp/TubeInputDSP.h"
#include "dsp/TubeSatDSP.h"
#include "dsp/primitives/VcaCompressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using halvane::CompressorDSP;
using halvane::EqDSP;
using halvane::TubeInputDSP;
using halvane::TubeSatDSP;
using halvane::VcaCompressor;

namespace
{
    // Each channel holds 6000 samples, so the awkward signal's 1500-sample segment cycle repeats
    // four times.
    constexpr int kLength = 6000;
    // Sizes are cycled by block index. One pass of the six sizes covers 873 samples, so 6000
    // samples take 42 blocks, with the last clamped to 145. The sizes 1, 7 and 33 keep block edges
    // off any power-of-two grid.
    const int kBlockSizes[] = { 1, 64, 7, 512, 33, 256 };

    /** Sine bursts and impulses; awkward adds exact zeros of both signs, sub-threshold and huge
        values and, late, one infinity and one NaN. */
    std::vector<std::vector<float>> testSignal (int channels, bool awkward = false)
    {
        std::vector<std::vector<float>> x (static_cast<size_t> (channels), std::vector<float> (kLength));
        for (int c = 0; c < channels; ++c)
            for (int n = 0; n < kLength; ++n)
            {
                // The sine is loud (0.8) for samples 0 to 1499, quiet (0.05) for 1500 to 2999, and
                // so on. Channel c shifts the sine's phase by c radians, and every 977th sample,
                // starting at 0, adds a 0.9 impulse.
                float v = static_cast<float> ((n / 1500 % 2 == 0 ? 0.8 : 0.05) * std::sin (0.013 * n + c) + (n % 977 == 0 ? 0.9 : 0.0));
                if (awkward)
                {
                    // Segments of 250 samples cycle through six cases. For example, n = 600 falls
                    // in segment 2 and is scaled down by 1e-11, while segments 0 and 5 keep the
                    // plain signal.
                    const int segment = n / 250 % 6;
                    v = segment == 1 ? (n % 3 == 0 ? -0.0f : 0.0f)
                      : segment == 2 ? 1e-11f * v
                      : segment == 3 ? (n % 2 == 0 ? 3.3e38f : -3.3e38f)   // drives the band outputs past the float range
                      : segment == 4 && n % 5 == 0 ? -0.0f
                      : v;
                    // Sample 5700 falls in block 39, just after the last settings change, and
                    // sample 5900 falls in the final block. Both paths must therefore carry these
                    // non-finite values identically to the end.
                    if (n == kLength - 300)
                        v = std::numeric_limits<float>::infinity();
                    if (n == kLength - 100)
                        v = std::numeric_limits<float>::quiet_NaN();
                }
                x[static_cast<size_t> (c)][static_cast<size_t> (n)] = v;
            }
        return x;
    }

    // memcmp compares raw bits, so +0 and -0 differ, while two NaNs with the same bit pattern
    // match. a and b must have the same shape.
    bool sameBits (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
    {
        for (size_t c = 0; c < a.size(); ++c)
            if (std::memcmp (a[c].data(), b[c].data(), a[c].size() * sizeof (float)) != 0)
                return false;
        return true;
    }

    /** Runs `perSample` on one stage and `perBlock` on an identical one in blocks, with `change`
        applied to the settings every few blocks; returns whether the outputs match bit for bit. */
    template <typename Stage, typename Params, typename PerSample, typename PerBlock, typename Change>
    bool blockEqualsSamples (Stage& a, Stage& b, Params params, int channels, PerSample perSample, PerBlock perBlock, Change change,
                             bool awkward = false)
    {
        auto viaSamples = testSignal (channels, awkward);
        // Both paths start from the same samples, and each overwrites its own copy in place.
        auto viaBlocks = viaSamples;
        int start = 0;
        for (size_t block = 0; start < kLength; ++block)
        {
            // Changes land before blocks 9, 19, 29 and 39, the only ones of the 42 blocks with
            // block % 10 == 9. Both stages see each change from the same block on.
            if (block % 10 == 9)
                change (params, block);
            // This clamps the final block: block 41 asks for 256 samples, but only 145 remain.
            const int n = std::min (kBlockSizes[block % std::size (kBlockSizes)], kLength - start);
            perSample (a, viaSamples, start, n, params);
            // The pointers are rebuilt every block, each offset start samples into its channel, so
            // the block call sees only its own n samples.
            std::vector<float*> pointers;
            for (auto& ch : viaBlocks)
                pointers.push_back (ch.data() + start);
            perBlock (b, pointers.data(), channels, n, params);
            start += n;
        }
        // All channels are compared once at the end, so a mismatch in any block fails the whole
        // run.
        return sameBits (viaSamples, viaBlocks);
    }
} // namespace

TEST (BlockPass, EqualiserBlockEqualsItsSamples)
{
    // A low rate, so that the gain smoothers settle (bit for bit) within a few blocks after each
    // change. Flat: every band at 0 dB throughout (settled from the start), only on and off.
    for (bool flat : { false, true })
        for (int channels : { 1, 2 })
        {
            EqDSP eq;
            eq.prepare (2000.0, channels);
            EqDSP::Params p;
            p.eqLowGain = flat ? 0.0f : 4.0f;
            // The bands are set before the copies are made, so both stages start settled on these
            // gains.
            eq.updateBands (p);
            const auto perSample = [] (EqDSP& s, std::vector<std::vector<float>>& x, int start, int n, const EqDSP::Params& params)
            {
                // updateBands() runs once per chunk on both paths, so the smoothing targets change
                // at the same sample.
                s.updateBands (params);
                for (int i = start; i < start + n; ++i)
                    for (size_t c = 0; c < x.size(); ++c)
                        x[c][static_cast<size_t> (i)] = s.process (static_cast<int> (c), x[c][static_cast<size_t> (i)], params);
            };
            const auto perBlock = [] (EqDSP& s, float* const* x, int numChannels, int n, const EqDSP::Params& params)
            {
                s.updateBands (params);
                s.processBlock (x, numChannels, n, params);
            };
            const auto change = [flat] (EqDSP::Params& params, size_t block)
            {
                if (! flat)
                {
                    // The low gain follows the block index: the changes before blocks 9 and 39 set
                    // 0 dB, and those before 19 and 29 set 4 dB.
                    params.eqLowGain = block % 3 == 0 ? 0.0f : 4.0f;
                    params.eqHmGain = block % 2 == 0 ? -6.0f : 0.0f;
                }
                params.eqEnabled = block % 7 != 3;
            };
            for (bool awkward : { false, true })
            {
                // Each signal gets fresh copies, so the awkward run inherits no state from the
                // plain one.
                EqDSP a = eq, b = eq;
                EXPECT_TRUE (blockEqualsSamples (a, b, p, channels, perSample, perBlock, change, awkward))
                    << (flat ? "flat, " : "") << channels << " channels, awkward " << awkward;
            }
        }
}

TEST (BlockPass, CompressorBlockEqualsItsSamples)
{
    for (int type : { 0, 1 })
        for (int channels : { 1, 2 })
        {
            CompressorDSP comp;
            // The compressor is prepared once and then copied, so comp (per-sample) and copy
            // (per-block) start in identical state.
            comp.prepare (96000.0, channels);
            CompressorDSP::Params p;
            p.compType = type;
            p.compThreshold = 0.5f;
            p.compInput = 0.4f;
            const auto perSample = [] (CompressorDSP& s, std::vector<std::vector<float>>& x, int start, int n, const CompressorDSP::Params& params)
            {
                for (int i = start; i < start + n; ++i)
                    for (size_t c = 0; c < x.size(); ++c)
                        x[c][static_cast<size_t> (i)] = s.process (static_cast<int> (c), x[c][static_cast<size_t> (i)], params);
            };
            const auto perBlock = [] (CompressorDSP& s, float* const* x, int numChannels, int n, const CompressorDSP::Params& params)
            {
                s.processBlock (x, numChannels, n, params);
            };
            const auto change = [] (CompressorDSP::Params& params, size_t block)
            {
                params.compThreshold = block % 2 == 0 ? 0.3f : 0.9f;
                // Stereo link is off from block 9, on from 19 and 29, and off again from 39. The
                // sidechain filter is on at 9 and 29 and off at 19 and 39.
                params.compStereoLink = block % 3 != 0;
                params.compScHpf = block % 4 == 1;
                params.compEnabled = block % 9 != 4;
            };
            CompressorDSP copy = comp;
            EXPECT_TRUE (blockEqualsSamples (comp, copy, p, channels, perSample, perBlock, change))
                << "type " << type << ", " << channels << " channels";
        }
}

TEST (BlockPass, TubeInputBlockEqualsItsSamples)
{
    // A low rate, so that the smoothers settle within a few blocks after each change.
    for (int channels : { 1, 2 })
    {
        TubeInputDSP stage, twin;
        // These stages are prepared separately rather than copied, so the test relies on prepare()
        // leaving both in the same state.
        stage.prepare (2000.0, channels);
        twin.prepare (2000.0, channels);
        TubeInputDSP::Params p;
        const auto perSample = [] (TubeInputDSP& s, std::vector<std::vector<float>>& x, int start, int n, const TubeInputDSP::Params& params)
        {
            s.setTargets (params);
            for (int i = start; i < start + n; ++i)
            {
                // The period advances once per sample, before any channel is processed, and the
                // block call has to match that order.
                s.advanceSamplePeriod();
                for (size_t c = 0; c < x.size(); ++c)
                    x[c][static_cast<size_t> (i)] = s.processChannel (static_cast<int> (c), x[c][static_cast<size_t> (i)], params);
            }
        };
        const auto perBlock = [] (TubeInputDSP& s, float* const* x, int numChannels, int n, const TubeInputDSP::Params& params)
        {
            s.setTargets (params);
            s.processBlock (x, numChannels, n, params);
        };
        const auto change = [] (TubeInputDSP::Params& params, size_t block)
        {
            params.tubeDrive = block % 3 == 0 ? 0.0f : 0.6f;
            params.inputTrim = block % 4 == 1 ? 5.0f : 0.0f;
            params.tubeBias = block % 5 == 2 ? 0.3f : 0.5f;
            // The type cycles with the block index: 0 from block 9, 1 from 19, 2 from 29, and 0
            // again from 39.
            params.tubeType = static_cast<int> (block % 3);
            params.temperature = block % 2 == 0 ? 25.0f : 60.0f;
            params.hpfEnabled = block % 7 == 3;
            params.sagDepth = block % 2 == 0 ? 0.3f : 1.5f;
        };
        EXPECT_TRUE (blockEqualsSamples (stage, twin, p, channels, perSample, perBlock, change)) << channels << " channels";
    }
}

TEST (BlockPass, VcaCompressorBlockEqualsItsSamples)
{
    for (int channels : { 1, 2 })
    {
        VcaCompressor vca, twin;
        vca.prepare (96000.0, channels);
        twin.prepare (96000.0, channels);
        VcaCompressor::Params p;
        p.threshold = 0.4f;
        p.ratio = 1.0f;
        p.hardKnee = true;
        const auto perSample = [] (VcaCompressor& s, std::vector<std::vector<float>>& x, int start, int n, const VcaCompressor::Params& params)
        {
            // Both paths make their coefficients once per chunk from the same params, so each
            // block call gets what its per-sample twin used.
            const auto c = s.makeCoefficients (params);
            for (int i = start; i < start + n; ++i)
                for (size_t ch = 0; ch < x.size(); ++ch)
                    x[ch][static_cast<size_t> (i)] = s.process (static_cast<int> (ch), x[ch][static_cast<size_t> (i)], c);
        };
        const auto perBlock = [] (VcaCompressor& s, float* const* x, int numChannels, int n, const VcaCompressor::Params& params)
        {
            s.processBlock (x, numChannels, n, s.makeCoefficients (params));
        };
        const auto change = [] (VcaCompressor::Params& params, size_t block)
        {
            params.threshold = block % 2 == 0 ? 0.2f : 1.0f;
            // Release is 0.05 from blocks 9 and 39 and 0.8 from blocks 19 and 29.
            params.release = block % 3 == 0 ? 0.05f : 0.8f;
            params.hardKnee = block % 4 != 1;
            params.mix = block % 5 == 2 ? 0.5f : 1.0f;
        };
        EXPECT_TRUE (blockEqualsSamples (vca, twin, p, channels, perSample, perBlock, change)) << channels << " channels";
    }
}

TEST (BlockPass, TubeSaturationBlockEqualsItsSamples)
{
    for (int channels : { 1, 2 })
    {
        TubeSatDSP stage, twin;
        stage.prepare (2000.0, channels);
        twin.prepare (2000.0, channels);
        TubeSatDSP::Params p;
        const auto perSample = [] (TubeSatDSP& s, std::vector<std::vector<float>>& x, int start, int n, const TubeSatDSP::Params& params)
        {
            // setTargets() runs once per chunk on both paths, then process() is called for every
            // channel of each sample in turn.
            s.setTargets (params);
            for (int i = start; i < start + n; ++i)
                for (size_t c = 0; c < x.size(); ++c)
                    x[c][static_cast<size_t> (i)] = s.process (static_cast<int> (c), x[c][static_cast<size_t> (i)], params);
        };
        const auto perBlock = [] (TubeSatDSP& s, float* const* x, int numChannels, int n, const TubeSatDSP::Params& params)
        {
            s.setTargets (params);
            s.processBlock (x, numChannels, n, params);
        };
        const auto change = [] (TubeSatDSP::Params& params, size_t block)
        {
            // Drive is 0.7 only after the change before block 19 (19 % 3 == 1), and 0 after those
            // before 9, 29 and 39.
            params.tubeSatDrive = block % 3 == 1 ? 0.7f : 0.0f;
            params.tubeSatBias = block % 4 == 2 ? 0.2f : 0.5f;
            params.tubeSatEnabled = block % 5 != 3;
        };
        EXPECT_TRUE (blockEqualsSamples (stage, twin, p, channels, perSample, perBlock, change)) << channels << " channels";
    }
}
