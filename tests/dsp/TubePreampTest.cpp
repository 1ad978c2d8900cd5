/*
 * Unit tests for TubePreamp. Each test builds a fresh preamp and calls prepare before process,
 * then checks either the returned sample or a value read back through a getter. The cases cover
 * how many noise draws each call takes and the asymmetric transfer curve. They also cover the
 * filter corners set in prepare, what prepare and reset clear or keep, the ripple threshold, grid
 * charging, the temperature and age factors, and how the coupling stage removes DC.
 */
#include "dsp/primitives/TubePreamp.h"

#include <gtest/gtest.h>

#include <cmath>

using halvane::GaussianSource;
using halvane::TubePreamp;

namespace
{
    constexpr double kPi = 3.141592653589793;

    // Builds preamp settings from the six values the tests vary, with the output level held at
    // 0.85 in every case.
    TubePreamp::Params preampParams (float drive, float bias, bool gridCurrent, float age, float ripple, float temperature)
    {
        TubePreamp::Params p;
        p.drive = drive;
        p.bias = bias;
        p.level = 0.85f;
        p.gridCurrent = gridCurrent;
        p.age = age;
        p.ripple = ripple;
        p.temperature = temperature;
        return p;
    }

    /** One-pole corner frequency of a coefficient a = dt / (dt + RC). */
    double cornerOf (double a, double fs)
    {
        const double dt = 1.0 / fs;
        // Solving a = dt / (dt + RC) for RC gives dt (1 - a) / a. For example, a = 0.5 at 48 kHz
        // gives RC = dt, so the corner is 48000 / 2π, about 7639 Hz.
        return 1.0 / (2.0 * kPi * (dt * (1.0 - a) / a));
    }
}

// The preamp's noise state must match a GaussianSource seeded 77 after each call. This only holds
// if each call draws exactly two normal deviates, whether the input is silent, saturating or deep
// in the tail, and whatever the grid current, ripple or temperature.
TEST (TubePreamp, DrawsTwoNormalDeviatesPerCallWhateverTheSettings)
{
    struct Case { TubePreamp::Params params; float input; };
    const Case cases[] = {
        { preampParams (0.0f, 0.5f, false, 0.0f, 0.0f, 25.0f), 0.0f },
        { preampParams (1.0f, 0.5f, true, 1.0f, 1.0f, 80.0f), 0.8f },
        { preampParams (0.3f, 1.0f, true, 0.5f, 0.001f, 0.0f), -3.0f },   // deep into the linear tail
        { preampParams (0.3f, 0.0f, false, 0.2f, 0.5f, 40.0f), 1e-9f },
    };

    for (const auto& c : cases)
    {
        TubePreamp preamp;
        preamp.prepare (48000.0, 2);
        GaussianSource reference (77);

        // Alternating channels exercises both per-channel paths. ASSERT_EQ stops at the first call
        // that drifts, so the message names it.
        for (int n = 0; n < 200; ++n)
        {
            preamp.process (n % 2, c.input * static_cast<float> (std::sin (0.05 * n)), c.params);
            reference.normal (0.0, 1.0);
            reference.normal (0.0, 1.0);
            ASSERT_EQ (preamp.getNoiseState(), reference.state()) << "call " << n << ", drive " << c.params.drive;
        }
    }
}

// The table matches 1.2 tanh(0.8 t ageGain) for t ≥ 0 and 0.8 tanh(1.5 t) down to -1.5. Below that
// it matches a line -0.8 + 0.05 (t + 1.5): at -3.5 that is -0.9, and it reaches -1 at -5.5.
TEST (TubePreamp, TransferCurveBranches)
{
    struct Case { double t, ageGain, expected; };
    const Case cases[] = {
        { 0.0, 1.0, 0.0 },
        { 0.5, 1.0, 1.2 * std::tanh (0.4) },
        { 0.5, 0.6, 1.2 * std::tanh (0.24) },   // the age gain softens the positive side only
        { 4.0, 1.0, 1.2 * std::tanh (3.2) },
        { -1.0, 1.0, -0.8 * std::tanh (1.5) },
        { -1.0, 0.6, -0.8 * std::tanh (1.5) },
        { -1.5, 1.0, -0.8 },                    // the straight tail starts here
        { -3.5, 1.0, -0.9 },
        { -5.5, 1.0, -1.0 },
        { -20.0, 1.0, -1.0 },                   // floored at -1
    };
    // The 1e-15 tolerance means the expected values must follow the same formulas, not just
    // approximate them.
    for (const auto& c : cases)
        EXPECT_NEAR (TubePreamp::transferCurve (c.t, c.ageGain), c.expected, 1e-15) << "t " << c.t;

    // The tail does not join the tanh branch: a step of about 0.017 at t = -1.5.
    EXPECT_NEAR (TubePreamp::transferCurve (-1.5 + 1e-12, 1.0) - TubePreamp::transferCurve (-1.5, 1.0),
                 0.8 - 0.8 * std::tanh (2.25), 1e-9);

    // Asymmetric and bounded: the positive side reaches further than the negative one.
    for (double t = -10.0; t <= 10.0; t += 0.01)
    {
        // The range is [-1, 1.2): the tail floor is reachable, but tanh never quite reaches 1.2.
        const double y = TubePreamp::transferCurve (t, 1.0);
        EXPECT_GE (y, -1.0);
        EXPECT_LT (y, 1.2);
    }
    // At t = 1 the positive side gives 1.2 tanh(0.8) ≈ 0.797, against 0.8 tanh(1.5) ≈ 0.724 on the
    // negative side.
    EXPECT_GT (TubePreamp::transferCurve (1.0, 1.0), -TubePreamp::transferCurve (-1.0, 1.0));
}

// Checks the 20 Hz coupling coefficient and the input and plate corners, both above Nyquist here.
// It then checks the clamps on the lowpass coefficients at extreme rates, and the floors on rate
// and channel count.
TEST (TubePreamp, PrepareSetsTheModelCornersWithinTheirClamps)
{
    for (double fs : { 44100.0, 96000.0, 192000.0 })
    {
        TubePreamp preamp;
        preamp.prepare (fs, 2);
        // For example, 44100 Hz gives 1 / (1 + 0.00285) ≈ 0.99716.
        EXPECT_DOUBLE_EQ (preamp.getCouplingCoeff(), 1.0 / (1.0 + 2.0 * kPi * 20.0 / fs));
        // Miller input: 68 kOhm into 1.7 pF x 61, about 22.6 kHz; plate: 62.5 kOhm with 3.2 pF, about 796 kHz.
        EXPECT_NEAR (cornerOf (preamp.getInputLowpassCoeff(), fs), 22570.0, 10.0);
        // The tolerance of 100 Hz is about 0.01 % of this corner.
        EXPECT_NEAR (cornerOf (preamp.getPlateLowpassCoeff(), fs), 795775.0, 100.0);
    }

    TubePreamp slow;
    // At 1 Hz, dt is far larger than either RC, so the raw coefficient sits just under 1 and must
    // not exceed it.
    slow.prepare (1.0, 1);
    EXPECT_NEAR (slow.getInputLowpassCoeff(), 1.0, 1e-5);
    EXPECT_LE (slow.getInputLowpassCoeff(), 1.0);
    EXPECT_LE (slow.getPlateLowpassCoeff(), 1.0);

    TubePreamp fast;
    // At 1e12 Hz the raw plate coefficient would be about 5e-6, so 0.001 acts as a lower clamp on
    // both filters.
    fast.prepare (1e12, 1);
    EXPECT_DOUBLE_EQ (fast.getInputLowpassCoeff(), 0.001);
    EXPECT_DOUBLE_EQ (fast.getPlateLowpassCoeff(), 0.001);

    TubePreamp zeroRate;
    // A zero rate and zero channels are raised to 1 Hz and one channel rather than rejected.
    zeroRate.prepare (0.0, 0);
    EXPECT_DOUBLE_EQ (zeroRate.getSampleRate(), 1.0);
    EXPECT_EQ (zeroRate.getNumChannels(), 1);
}

// Runs 500 calls first so that grid charge and ripple phase are nonzero. That way, the clearing
// done by prepare and reset is observable.
TEST (TubePreamp, RePrepareAtSameChannelCountKeepsStorageAndNoisePosition)
{
    TubePreamp preamp;
    preamp.prepare (48000.0, 2);
    const auto params = preampParams (0.5f, 0.6f, true, 0.3f, 0.5f, 30.0f);
    for (int n = 0; n < 500; ++n)
        preamp.process (n % 2, 0.3f * static_cast<float> (std::sin (0.01 * n)), params);

    const TubePreamp::ChannelState* storage = &preamp.getChannelState (0);
    const auto noiseState = preamp.getNoiseState();
    EXPECT_NE (preamp.getChannelState (1).gridCharge, 0.0);
    EXPECT_NE (preamp.getRipplePhase(), 0.0);

    preamp.prepare (96000.0, 2);
    EXPECT_EQ (&preamp.getChannelState (0), storage);   // no reallocation on the audio thread
    EXPECT_EQ (preamp.getNoiseState(), noiseState);     // never reseeded
    EXPECT_EQ (preamp.getRipplePhase(), 0.0);
    for (int j = 0; j < 2; ++j)
    {
        const auto& s = preamp.getChannelState (j);
        EXPECT_EQ (s.gridCharge, 0.0);
        EXPECT_EQ (s.inputLowpass, 0.0);
        EXPECT_EQ (s.plateLowpass, 0.0);
        EXPECT_EQ (s.slowPlate, 0.0);
        EXPECT_EQ (s.humPhase, 0.0);
        EXPECT_EQ (s.couplingIn, 0.0);
        EXPECT_EQ (s.couplingOut, 0.0);
    }

    // reset() clears the same running state.
    for (int n = 0; n < 100; ++n)
        preamp.process (n % 2, 0.5f, params);
    preamp.reset();
    EXPECT_EQ (preamp.getRipplePhase(), 0.0);
    EXPECT_EQ (preamp.getChannelState (1).couplingOut, 0.0);
    EXPECT_EQ (preamp.getChannelState (0).gridCharge, 0.0);
}

// Ripple at or below 0.001 is treated as off. Above it, the phase advances by 50 / fs on each
// process call, whichever channel is processed.
TEST (TubePreamp, RipplePhaseAdvancesOnEveryCallAboveTheThreshold)
{
    const double fs = 48000.0;
    struct Case { float ripple; bool advances; };
    const Case cases[] = { { 0.0f, false }, { 0.001f, false }, { 0.0011f, true }, { 1.0f, true } };

    for (const auto& c : cases)
    {
        TubePreamp preamp;
        preamp.prepare (fs, 2);
        TubePreamp quiet;
        quiet.prepare (fs, 2);
        const auto params = preampParams (0.2f, 0.5f, false, 0.0f, c.ripple, 25.0f);
        const auto noRipple = preampParams (0.2f, 0.5f, false, 0.0f, 0.0f, 25.0f);

        bool outputsDiffer = false;
        // 960 × 50 / 48000 is exactly 1, so after 961 calls the wrapped phase is back at one step.
        for (int n = 0; n < 961; ++n)   // 960 calls are one mains cycle at 48 kHz
        {
            // Both preamps start with the same noise state and get silent input, so any output
            // difference can only come from the ripple.
            outputsDiffer |= preamp.process (n % 2, 0.0f, params) != quiet.process (n % 2, 0.0f, noRipple);
            if (n == 0)
            {
                EXPECT_DOUBLE_EQ (preamp.getRipplePhase(), c.advances ? 50.0 / fs : 0.0);
            }
        }
        EXPECT_NEAR (preamp.getRipplePhase(), c.advances ? 50.0 / fs : 0.0, 1e-12) << "ripple " << c.ripple;   // wrapped
        EXPECT_EQ (outputsDiffer, c.advances) << "ripple " << c.ripple;
    }
}

// After one second of silent input, the input lowpass settles at (bias - 0.5) × 1.6: 0.16 for bias
// 0.6 and -0.16 for bias 0.4. The grid charge tracks this only when grid current is on and the
// value is positive.
TEST (TubePreamp, GridCurrentChargesOnPositiveGridOnly)
{
    struct Case { float bias; bool gridCurrent; double expectedCharge; };
    const Case cases[] = {
        { 0.6f, true, (0.6f - 0.5) * 1.6 },   // a steady positive grid: the charge follows it
        { 0.6f, false, 0.0 },
        { 0.4f, true, 0.0 },                  // negative grid: nothing charges
    };
    for (const auto& c : cases)
    {
        TubePreamp preamp;
        preamp.prepare (48000.0, 1);
        const auto params = preampParams (0.5f, c.bias, c.gridCurrent, 0.0f, 0.0f, 25.0f);
        for (int n = 0; n < 48000; ++n)
            preamp.process (0, 0.0f, params);
        const auto& s = preamp.getChannelState (0);
        EXPECT_NEAR (s.inputLowpass, (c.bias - 0.5) * 1.6, 1e-12);
        EXPECT_NEAR (s.gridCharge, c.expectedCharge, 1e-9) << "bias " << c.bias;
    }
}

// Both temperature gains fit 1 + 0.003 d - 0.00005 d² with d = T - 25. At 80 degrees, d = 55 gives
// 0.165 and 0.15125. At 0 degrees, d = -25 gives 0.075 and 0.03125. The grid bleed expected is 1
// minus a tenth of the grid rate.
TEST (TubePreamp, TemperatureAndAgeFactors)
{
    TubePreamp preamp;
    preamp.prepare (48000.0, 1);
    preamp.process (0, 0.1f, preampParams (0.5f, 0.5f, true, 0.5f, 0.0f, 80.0f));
    const auto& c = preamp.getConditions();
    EXPECT_NEAR (c.temperatureGain, 1.01375, 1e-12);   // 1 + 0.165 - 0.15125
    EXPECT_NEAR (c.humNoise, 2.1, 1e-12);
    EXPECT_NEAR (c.gridRate, 1.275e-3, 1e-15);
    EXPECT_NEAR (c.gridBleed, 1.0 - 1.275e-4, 1e-15);
    EXPECT_NEAR (c.ageGain, 0.8, 1e-12);
    EXPECT_NEAR (c.ageNoise, 2.5, 1e-12);

    // Cold: the gain drops, the noise and grid factors stay at their 25 degree values.
    preamp.process (0, 0.1f, preampParams (0.5f, 0.5f, true, 0.0f, 0.0f, 0.0f));
    EXPECT_NEAR (preamp.getConditions().temperatureGain, 1.0 - 0.075 - 0.03125, 1e-12);
    EXPECT_DOUBLE_EQ (preamp.getConditions().humNoise, 1.0);
    EXPECT_DOUBLE_EQ (preamp.getConditions().gridRate, 0.001);
}

// The 20 Hz coupling time constant is about 8 ms, so one second of a constant 0.05 input is many
// time constants. The remaining DC must fall below 1e-4.
TEST (TubePreamp, CouplingCapacitorRemovesDc)
{
    TubePreamp preamp;
    preamp.prepare (48000.0, 1);
    const auto params = preampParams (0.3f, 0.5f, false, 0.0f, 0.0f, 25.0f);
    float y = 0.0f;
    for (int n = 0; n < 48000; ++n)
        y = preamp.process (0, 0.05f, params);
    EXPECT_LT (std::abs (y), 1e-4f);
}
