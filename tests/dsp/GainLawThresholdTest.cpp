// The compressors' gain laws right at their thresholds. Under the threshold the stages skip the
// logarithm (the law gives unity there); these tests hold detectors within a few millionths of a
// decibel of the threshold, on both sides, and check every step's gain bit for bit against the
// law evaluated in full from the detector state.

#include "dsp/CompressorDSP.h"
#include "dsp/primitives/VcaCompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using halvane::VariableMuCompressor;
using halvane::VcaCompressor;

namespace
{
    /** Relative offsets from the threshold level: well under, hovering within 1e-5 dB, well over. */
    std::vector<double> offsetsAroundThreshold()
    {
        std::vector<double> offsets { -0.5, -1e-3 };
        for (int i = -12; i <= 12; ++i)
            offsets.push_back (static_cast<double> (i) * 1e-7);
        offsets.push_back (1e-3);
        offsets.push_back (0.5);
        offsets.push_back (-2e-7);
        return offsets;
    }

    /** 20 log10 of the VCA's detector level, as its gain law sees it. */
    double vcaLevelDb (double detector)
    {
        return 20.0 * std::log10 (std::max (std::sqrt (std::max (detector, 1e-20)), 1e-10));
    }

    double vcaGainLawDb (double levelDb, const VcaCompressor::Coefficients& c)
    {
        if (! (levelDb > c.thresholdDb))
            return 0.0;
        const double over = levelDb - c.thresholdDb;
        if (c.hardKnee)
            return -c.slope * over;
        return over < 6.0 ? -c.slope * over * over / 12.0 : -c.slope * (over - 3.0);
    }
} // namespace

TEST (GainLawThreshold, VcaGainFollowsTheFullLawAtTheThreshold)
{
    for (const float threshold : { 1.0f, 0.75f, 0.3f, 0.0f })
        for (const std::uint32_t hardKnee : { 0u, 1u })
        {
            VcaCompressor vca;
            vca.prepare (96000.0, 1);
            VcaCompressor::Params p;
            p.threshold = threshold;
            p.ratio = 0.8f;
            p.attack = 0.0f;
            p.release = 0.0f;
            p.hardKnee = hardKnee != 0;
            const auto c = vca.makeCoefficients (p);

            // The detector settles at the square of the soft-limited input: aim that at the threshold.
            const double s = VcaCompressor::kDetectorScale;
            for (const double offset : offsetsAroundThreshold())
            {
                const double level = std::pow (10.0, c.thresholdDb / 20.0) * (1.0 + offset);
                const double a = 2.0 * s * std::atanh (std::min (level / (2.0 * s), 0.999));
                for (int n = 0; n < 400; ++n)
                {
                    const double before = vca.getState (0).gain;
                    vca.core (vca.stateOf (0), c, halvane::fast::tanh (VcaCompressor::softLimitArgument (a)), 0.1);
                    const auto& r = vca.getState (0);
                    const double target = std::clamp (std::pow (10.0, vcaGainLawDb (vcaLevelDb (r.detector), c) / 20.0), 0.001, 1.0);
                    ASSERT_EQ (r.gain, before + VcaCompressor::kGainStep * (target - before))
                        << "threshold " << threshold << ", hard knee " << hardKnee << ", offset " << offset << ", step " << n;
                }
            }
        }
}

TEST (GainLawThreshold, VariMuGainFollowsTheFullLawAtTheThreshold)
{
    // -250 dB lies below the level reported for silence (-200 dB): every envelope is over it.
    for (const double thresholdDb : { 0.0, -12.5, -40.0, -250.0 })
    {
        VariableMuCompressor variMu;
        variMu.prepare (48000.0, 1);
        std::vector<double> inputs;
        for (const double offset : offsetsAroundThreshold())
            inputs.push_back (std::pow (10.0, thresholdDb / 20.0) * (1.0 + offset));
        inputs.push_back (0.0);

        for (const double o : inputs)
            for (int n = 0; n < 300; ++n)
            {
                const double before = variMu.getState (0).gain;
                VariableMuCompressor::step (variMu.stateOf (0), variMu.coefficientsFor (0, thresholdDb), o);
                const auto& state = variMu.getState (0);

                const double levelDb = state.envelope > 1e-10 ? 20.0 * std::log10 (state.envelope) : -200.0;
                double knee = 0.0;
                if (levelDb > thresholdDb)
                {
                    const double over = levelDb - thresholdDb;
                    knee = over < 6.0 ? over * over / 12.0 : over - 3.0;
                }
                const double target = std::clamp (std::exp (-VariableMuCompressor::kGainExponent * knee / 20.0),
                                                  VariableMuCompressor::kGainFloor, 1.0);
                ASSERT_EQ (state.gain, before + VariableMuCompressor::kGainSmoothing * (target - before))
                    << "threshold " << thresholdDb << " dB, input " << o << ", step " << n;
            }
    }
}
