// The equaliser against its definition, bit for bit: four filters each run in full (processAll,
// each drawing its own noise), every band's output added by one fused multiply-add in band order,
// then the op-amp. The stage shares one noise draw among its filters and leaves out outputs that
// cannot change the sum; neither may change a single bit, whatever the signal (signed zeros,
// silence, huge values, non-finite samples) and whatever the gains.

#include "dsp/EqDSP.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using halvane::EqDSP;
using halvane::OpAmpModel;
using halvane::StateVariableFilter;

namespace
{
    /** The definition, on copies of the stage's filters and op-amps taken before any processing. */
    struct Reference
    {
        std::array<StateVariableFilter, EqDSP::numBands> filters;
        std::array<OpAmpModel, 2> opAmps;

        explicit Reference (const EqDSP& eq)
        {
            for (int b = 0; b < EqDSP::numBands; ++b)
                filters[static_cast<size_t> (b)] = eq.getFilter (static_cast<EqDSP::Band> (b));
            opAmps = { eq.getOpAmp (0), eq.getOpAmp (1) };
        }

        /** gainsDb: the smoothed gains the stage used for this sample. */
        float process (int channel, float x, const std::array<float, EqDSP::numBands>& gainsDb, const EqDSP::Params& p)
        {
            std::array<float, EqDSP::numBands> gain {};
            for (size_t b = 0; b < gain.size(); ++b)
                gain[b] = std::pow (10.0f, gainsDb[b] / 20.0f);
            const float qLowMid = std::clamp (p.eqLmQ, EqDSP::kMinQ, EqDSP::kMaxQ);
            const float qHighMid = std::clamp (p.eqHmQ, EqDSP::kMinQ, EqDSP::kMaxQ);

            const float lowpass = filters[EqDSP::low].processAll (channel, x).lowpass;
            const float bandLowMid = filters[EqDSP::lowMid].processAll (channel, x).bandpass;
            const float bandHighMid = filters[EqDSP::highMid].processAll (channel, x).bandpass;
            const float highpass = filters[EqDSP::high].processAll (channel, x).highpass;

            float y = x;
            y = std::fma (gain[EqDSP::low] - 1.0f, lowpass, y);
            y = std::fma (gain[EqDSP::lowMid] - 1.0f, bandLowMid / qLowMid, y);
            y = std::fma (gain[EqDSP::highMid] - 1.0f, bandHighMid / qHighMid, y);
            y = std::fma (gain[EqDSP::high] - 1.0f, highpass, y);
            return static_cast<float> (opAmps[static_cast<size_t> (channel)].process (static_cast<double> (y)));
        }
    };

    bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

    /** Sine, exact zeros of both signs, sub-threshold values, huge values and the odd non-finite one. */
    float awkwardSample (int n, int channel)
    {
        const int segment = (n / 300) % 8;
        const float sine = static_cast<float> (std::sin (0.031 * n + channel));
        switch (segment)
        {
            case 0: return 0.6f * sine;
            case 1: return (n % 3 == 0) ? -0.0f : 0.0f;
            case 2: return 1e-11f * sine;
            case 3: return 2.5f * sine;
            case 4: return (n % 7 == 0) ? -0.0f : 0.3f * sine;
            case 5: return 3e37f * sine;
            case 6: return n % 150 == 0 ? std::numeric_limits<float>::infinity() : 0.01f * sine;
            default: return n % 290 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.9f * sine;
        }
    }
} // namespace

TEST (EqDSPReference, SameBitsAsEveryFilterRunInFull)
{
    struct GainCase
    {
        const char* name;
        std::array<float, EqDSP::numBands> startDb;   // the first half
        std::array<float, EqDSP::numBands> endDb;     // the second half (smoothed towards)
    };
    const GainCase cases[] = {
        { "all flat", { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
        { "all boosted", { 6, -4, 3, 9 }, { 6, -4, 3, 9 } },
        { "one flat band each", { 0, 5, -5, 2 }, { 4, 0, 0, 0 } },
        { "back to flat", { 12, -12, 12, -12 }, { 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        EqDSP::Params p;
        p.eqLowGain = c.startDb[0];
        p.eqLmGain = c.startDb[1];
        p.eqHmGain = c.startDb[2];
        p.eqHighGain = c.startDb[3];
        p.eqLmQ = 2.0f;
        p.eqHmQ = 0.3f;

        EqDSP eq;
        eq.prepare (48000.0, 2);
        eq.updateBands (p);
        Reference reference (eq);

        constexpr int kLength = 9600;
        for (int n = 0; n < kLength; ++n)
        {
            if (n == kLength / 2)
            {
                p.eqLowGain = c.endDb[0];
                p.eqLmGain = c.endDb[1];
                p.eqHmGain = c.endDb[2];
                p.eqHighGain = c.endDb[3];
                eq.updateBands (p);   // same frequencies and Qs: the coefficients stay
            }
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = awkwardSample (n, ch);
                const float y = eq.process (ch, x, p);
                const std::array<float, EqDSP::numBands> used { eq.getGainDb (EqDSP::low), eq.getGainDb (EqDSP::lowMid),
                                                                eq.getGainDb (EqDSP::highMid), eq.getGainDb (EqDSP::high) };
                const float expected = reference.process (ch, x, used, p);
                ASSERT_TRUE (sameBits (y, expected))
                    << c.name << ": sample " << n << ", channel " << ch << ", input " << x << ": " << y << " vs " << expected;
            }
        }

        for (int b = 0; b < EqDSP::numBands; ++b)
            EXPECT_EQ (eq.getFilter (static_cast<EqDSP::Band> (b)).getNoiseState(),
                       reference.filters[static_cast<size_t> (b)].getNoiseState()) << c.name << ", band " << b;
    }
}
