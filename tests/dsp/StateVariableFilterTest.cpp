/*
 * Checks the state variable filter's three outputs (lowpass, highpass, bandpass) against fixed
 * numbers: its tolerance values, the defaults set by prepare, the pass-through before any prepare,
 * noise drawn only above an input threshold, the stepped integrator saturation, the highpass and
 * passband levels, cutoff clamping, recovery from non-finite input and per-channel state. Each
 * test builds fresh filters and calls prepare before setCutoffAndResonance and processAll, since
 * state, rate and channel count come from prepare. Frequency responses are measured by
 * measureSineGain, which calls a one-sample lambda and fits sine and cosine to the settled output.
 */
#include "dsp/primitives/StateVariableFilter.h"

#include "SineFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using halvane::StateVariableFilter;

namespace
{
constexpr double kPi = 3.141592653589793;
// These are the exact values getToleranceA and getToleranceB must return; their product also
// scales the nominal 60 Hz cutoff in the highpass test.
constexpr double kToleranceA = 1.004173501161053;
constexpr double kToleranceB = 1.0059196890055777;

enum class Output { lowpass, highpass, bandpass };

float pick (const StateVariableFilter::Outputs& o, Output which)
{
    switch (which)
    {
        case Output::lowpass:  return o.lowpass;
        case Output::highpass: return o.highpass;
        case Output::bandpass: return o.bandpass;
    }
    // The switch returns for every enumerator, so this line is reached only with a value outside
    // them.
    return 0.0f;
}

/** Steady-state amplitude gain of one output for a sine of the given level: a least-squares fit of
    sine and cosine over the last `window` seconds, after `settle` seconds. */
double measureGain (StateVariableFilter& f, Output which, double freq, double rate, double level,
                    double settle = 1.0, double window = 2.0)
{
    // Each lambda call runs processAll on channel 0 for one sample, so the filter advances sample
    // by sample through the settle and window spans; with the defaults, a 60 Hz tone gives 120
    // periods to the fit.
    return halvane::test::measureSineGain ([&] (double x) { return static_cast<double> (pick (f.processAll (0, static_cast<float> (x)), which)); },
                                           freq, rate, level, settle, window);
}

// Resonance 0 gives a damping of 2.0 (checked below), the Q of 0.5 that the highpass magnitude
// formula assumes.
StateVariableFilter preparedHighpass (double cutoff, double rate)
{
    StateVariableFilter f;
    f.prepare (rate, 1);
    f.setCutoffAndResonance (cutoff, 0.0);
    return f;
}
} // namespace

TEST (StateVariableFilter, ToleranceDrawsAreTheReferenceValues)
{
    StateVariableFilter f;
    EXPECT_EQ (f.getToleranceA(), kToleranceA);
    EXPECT_EQ (f.getToleranceB(), kToleranceB);

    // Every instance draws the same values.
    StateVariableFilter other;
    EXPECT_EQ (other.getToleranceA(), f.getToleranceA());
    EXPECT_EQ (other.getToleranceB(), f.getToleranceB());
}

TEST (StateVariableFilter, PrepareSetsDefaults)
{
    // A channel count of 0 becomes 1 and a rate of 0 becomes 1 Hz; the default 1000 Hz cutoff is
    // held at 0.49 fs, so 490 Hz at 1 kHz and 0.49 Hz at 1 Hz.
    struct Case { int channels; double rate; int expectedChannels; double expectedRate; double expectedCutoff; };
    const Case cases[] = {
        { 2, 48000.0, 2, 48000.0, 1000.0 },
        { 0, 44100.0, 1, 44100.0, 1000.0 },
        { 1, 1000.0, 1, 1000.0, 490.0 },
        { 1, 0.0, 1, 1.0, 0.49 },
    };
    for (const auto& c : cases)
    {
        StateVariableFilter f;
        f.prepare (c.rate, c.channels);
        EXPECT_EQ (f.getNumChannels(), c.expectedChannels);
        EXPECT_EQ (f.getSampleRate(), c.expectedRate);
        EXPECT_DOUBLE_EQ (f.getCutoff(), c.expectedCutoff);
        EXPECT_EQ (f.getResonance(), 0.5);
        EXPECT_DOUBLE_EQ (f.getDamping(), 0.0975609756097561);
    }

    StateVariableFilter hp = preparedHighpass (60.0, 48000.0);
    EXPECT_EQ (hp.getDamping(), 2.0);
}

TEST (StateVariableFilter, NeverPreparedPassesInputAsLowpass)
{
    StateVariableFilter f;
    const auto o = f.processAll (0, 0.25f);
    // Before prepare the input goes to the lowpass output unchanged and the other two stay at
    // zero.
    EXPECT_EQ (o.lowpass, 0.25f);
    EXPECT_EQ (o.highpass, 0.0f);
    EXPECT_EQ (o.bandpass, 0.0f);
}

TEST (StateVariableFilter, SilenceDrawsNoNoiseAndOnlyDecays)
{
    StateVariableFilter f;
    f.prepare (48000.0, 1);
    // The noise state only moves when a sample draws noise, so comparing it against this seed
    // shows whether any draw happened.
    const auto seed = f.getNoiseState();
    for (int n = 0; n < 100; ++n)
    {
        const auto o = f.processAll (0, 0.0f);
        ASSERT_EQ (o.lowpass, 0.0f);
        ASSERT_EQ (o.highpass, 0.0f);
        ASSERT_EQ (o.bandpass, 0.0f);
    }
    // At or below the 1e-10 threshold the input still drives the filter but draws no noise.
    for (int n = 0; n < 100; ++n)
        f.processAll (0, 1e-11f);
    EXPECT_EQ (f.getNoiseState(), seed);

    // 0.05 is above the threshold, so this one sample draws noise and changes the state.
    f.processAll (0, 0.05f);
    const auto afterImpulse = f.getNoiseState();
    EXPECT_NE (afterImpulse, seed);

    float last = 1.0f;
    for (int n = 0; n < 48000; ++n)
        last = f.processAll (0, 0.0f).lowpass;
    // 48000 samples of silence draw nothing, and the ringing from the impulse falls below 1e-9.
    EXPECT_EQ (f.getNoiseState(), afterImpulse);
    EXPECT_LT (std::abs (last), 1e-9f);
}

TEST (StateVariableFilter, IntegratorSaturationSteppedAtPointOne)
{
    struct Case { double v; double expected; double tol; };
    // A zero tolerance means bit-exact pass-through up to magnitude 0.1; at 0.5 the result is 0.5
    // + 0.08 (2.5 tanh 0.08 - 0.5), about 0.476; at 3.0 it is 2.96 and at -10 it is -9.4.
    const Case cases[] = {
        { 0.05, 0.05, 0.0 },
        { 0.1, 0.1, 0.0 },                                          // the switch is strictly above 0.1
        { -0.1, -0.1, 0.0 },
        { 0.1000001, 0.0952, 1e-4 },                                // target ~0.4 v: a step down
        { 0.5, 0.5 + 0.08 * (2.5 * std::tanh (0.08) - 0.5), 1e-15 }, // ~0.476
        { -0.5, -(0.5 + 0.08 * (2.5 * std::tanh (0.08) - 0.5)), 1e-15 },
        { 3.0, 3.0 - 0.08 * 0.5, 1e-15 },                           // beyond +-2.5: 8 % towards the rail
        { -10.0, -10.0 + 0.08 * 7.5, 1e-15 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (StateVariableFilter::saturate (c.v), c.expected, c.tol) << "v " << c.v;
    EXPECT_NEAR (StateVariableFilter::saturate (0.5), 0.476, 5e-4);
}

TEST (StateVariableFilter, HighpassIsSixDbDownAtToleratedCutoff)
{
    const double rate = 48000.0;
    // 60 x 1.00417 x 1.00592 is about 60.61 Hz.
    const double fEff = 60.0 * kToleranceA * kToleranceB;      // ~60.6 Hz
    EXPECT_NEAR (fEff, 60.6, 0.01);

    // With Q 0.5 the bilinear high-pass magnitude is r^2 / (1 + r^2), r the prewarped frequency ratio.
    const double freqs[] = { 30.0, 60.0, fEff, 120.0, 1000.0 };
    for (double freq : freqs)
    {
        auto f = preparedHighpass (60.0, rate);
        // At freq = fEff, r is 1 and the expected gain is 0.9995 / 2, about -6.025 dB, which the
        // final check rounds to -6.03.
        const double r = std::tan (kPi * freq / rate) / std::tan (kPi * fEff / rate);
        const double expected = 0.9995 * r * r / (1.0 + r * r);
        EXPECT_NEAR (measureGain (f, Output::highpass, freq, rate, 0.01), expected, 1e-5 * expected)
            << "freq " << freq;
    }

    auto f = preparedHighpass (60.0, rate);
    EXPECT_NEAR (20.0 * std::log10 (measureGain (f, Output::highpass, fEff, rate, 0.01)), -6.03, 0.01);
}

TEST (StateVariableFilter, PassbandLevelIsTrimmedTo09995)
{
    const double rate = 96000.0;

    // Lowpass at DC (1 kHz cutoff): settles to the input times the trim.
    StateVariableFilter lp;
    lp.prepare (rate, 1);
    float y = 0.0f;
    // 9600 samples at 96 kHz is 100 ms, a hundred periods of the 1 kHz cutoff, long enough for the
    // lowpass to settle.
    for (int n = 0; n < 9600; ++n)
        y = lp.processAll (0, 0.05f).lowpass;
    EXPECT_NEAR (y / 0.05, 0.9995, 2e-5);

    // Highpass far above its 60 Hz corner.
    auto hp = preparedHighpass (60.0, rate);
    // 20 kHz is far above the 60 Hz corner, so the shorter settle (0.25 s) and window (0.5 s) are
    // enough.
    EXPECT_NEAR (measureGain (hp, Output::highpass, 20000.0, rate, 0.05, 0.25, 0.5), 0.9995, 2e-5);
}

TEST (StateVariableFilter, CutoffIsHeldBetweenTwentyHertzAndPoint49Fs)
{
    // Pairs of cutoffs that must produce bit-identical outputs.
    struct Case { double a, b; };
    const double rate = 44100.0;
    // At 44.1 kHz, 0.49 fs is 21609 Hz; 30000 Hz lies above it and 5 and 15 Hz lie below the 20 Hz
    // floor, so only the clamp can make each pair match bit for bit.
    const Case cases[] = {
        { 5.0, 15.0 },                      // both run at the 20 Hz floor
        { 0.49 * rate, 30000.0 },           // both run at 0.49 fs
    };
    for (const auto& c : cases)
    {
        StateVariableFilter fa, fb;
        fa.prepare (rate, 1);
        fb.prepare (rate, 1);
        fa.setCutoffAndResonance (c.a, 0.3);
        fb.setCutoffAndResonance (c.b, 0.3);
        for (int n = 0; n < 2000; ++n)
        {
            const float x = static_cast<float> (0.3 * std::sin (0.05 * n));
            const auto oa = fa.processAll (0, x);
            const auto ob = fb.processAll (0, x);
            ASSERT_EQ (oa.lowpass, ob.lowpass) << c.a << " vs " << c.b;
            ASSERT_EQ (oa.highpass, ob.highpass);
            ASSERT_EQ (oa.bandpass, ob.bandpass);
        }
    }
}

TEST (StateVariableFilter, NonFiniteInputLeavesFiniteState)
{
    const float inputs[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };
    for (float bad : inputs)
    {
        StateVariableFilter f;
        f.prepare (48000.0, 1);
        f.processAll (0, 0.5f);
        // A NaN or infinite input must not leave non-finite values in the integrators, or every
        // later output would carry them.
        f.processAll (0, bad);
        // The state was reset to zero, so silence now gives exact zeros.
        const auto o = f.processAll (0, 0.0f);
        EXPECT_EQ (o.lowpass, 0.0f) << bad;
        EXPECT_EQ (o.highpass, 0.0f) << bad;
        EXPECT_EQ (o.bandpass, 0.0f) << bad;
    }
}

TEST (StateVariableFilter, ChannelsAreIndependentAndIndexIsClamped)
{
    StateVariableFilter f, ref;
    f.prepare (48000.0, 2);
    ref.prepare (48000.0, 2);
    for (int n = 0; n < 256; ++n)
    {
        const float x = n == 0 ? 0.5f : 0.0f;
        // After sample 128 the index 7 is past the two channels and lands on channel 1, so f keeps
        // matching ref, which always runs channel 1.
        const auto o = f.processAll (n < 128 ? 1 : 7, x);     // beyond the count: the last channel
        const auto r = ref.processAll (1, x);
        ASSERT_EQ (o.lowpass, r.lowpass);
        ASSERT_EQ (o.bandpass, r.bandpass);
    }
    // Channel 0 never saw the impulse.
    EXPECT_EQ (f.processAll (0, 0.0f).lowpass, 0.0f);
    // The negative index reads a channel that never saw the impulse, so its bandpass output is
    // zero.
    EXPECT_EQ (f.processAll (-3, 0.0f).bandpass, 0.0f);
}
