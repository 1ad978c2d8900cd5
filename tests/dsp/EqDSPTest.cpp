/*
 * Exercises the equaliser stage from outside: bypass, the op-amp alone at flat gains, what prepare
 * sets up, how band frequencies are limited, peaking Q, measured boosts and cuts, gain smoothing
 * and in-place rate changes. Each test builds an EqDSP with prepare and then updateBands, or calls
 * those itself, and then drives process sample by sample. Helpers choose a band's parameter field
 * and measure the steady-state gain at one frequency by projecting the output onto the input sine.
 * Most cases build a fresh EqDSP so that filter, gain and op-amp state never carries from one case
 * into the next.
 */
#include "dsp/EqDSP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using halvane::EqDSP;

namespace
{
    constexpr double kPi = 3.141592653589793;

    // Only enables the stage; the tests rely on the default gains being flat, which
    // FlatGainsLeaveOnlyTheOpAmp checks.
    EqDSP::Params flat()
    {
        EqDSP::Params p;
        p.eqEnabled = true;
        return p;
    }

    float& bandGain (EqDSP::Params& p, EqDSP::Band band)
    {
        // numBands is not a real band, so it shares the high band's field; every enumerator then
        // returns a valid reference.
        switch (band)
        {
            case EqDSP::low:      return p.eqLowGain;
            case EqDSP::lowMid:   return p.eqLmGain;
            case EqDSP::highMid:  return p.eqHmGain;
            case EqDSP::high:
            case EqDSP::numBands: break;
        }
        return p.eqHighGain;
    }

    float& bandFrequency (EqDSP::Params& p, EqDSP::Band band)
    {
        // Same mapping as bandGain, with numBands again falling through to the high band.
        switch (band)
        {
            case EqDSP::low:      return p.eqLowFreq;
            case EqDSP::lowMid:   return p.eqLmFreq;
            case EqDSP::highMid:  return p.eqHmFreq;
            case EqDSP::high:
            case EqDSP::numBands: break;
        }
        return p.eqHighFreq;
    }

    /** The effective centre of a band filter: its stored cutoff times its tolerance factors. */
    double effectiveCutoff (const EqDSP& eq, EqDSP::Band band)
    {
        const auto& f = eq.getFilter (band);
        // getCutoff holds only the stored cutoff, so tones aimed at a band's peak must include
        // both tolerance factors or they land off the centre.
        return f.getCutoff() * f.getToleranceA() * f.getToleranceB();
    }

    /** Steady-state gain in dB of channel 0 for a sine of the given frequency and amplitude:
        settles for half a second, then projects one second of output onto the tone. */
    double toneGainDb (EqDSP& eq, const EqDSP::Params& params, double hz, double rate, double amplitude)
    {
        const double w = 2.0 * kPi * hz / rate;
        const int settle = static_cast<int> (0.5 * rate);
        // Whole cycles, so the projection holds no leakage: at 1000 Hz and 48 kHz, 1000 cycles
        // give exactly 48000 samples; for 500.3 Hz at 96 kHz, 500 cycles round to 95943 samples.
        const int cycles = static_cast<int> (hz);                      // about one second
        // The half-second settle also covers the 20 ms gain glide that follows updateBands.
        const int measure = static_cast<int> (std::lround (cycles * rate / hz));
        double re = 0.0, im = 0.0;
        for (int n = 0; n < settle + measure; ++n)
        {
            const double phase = w * n;
            const float y = eq.process (0, static_cast<float> (amplitude * std::sin (phase)), params);
            if (n >= settle)
            {
                re += y * std::sin (phase);
                im += y * std::cos (phase);
            }
        }
        // Over whole cycles, sin squared averages one half, so twice the projection's magnitude
        // per sample is the fundamental's amplitude; the ratio to the input amplitude becomes dB.
        const double level = 2.0 * std::sqrt (re * re + im * im) / measure;
        return 20.0 * std::log10 (level / amplitude);
    }

    EqDSP preparedEq (double rate, int channels, const EqDSP::Params& params)
    {
        // prepare must come before updateBands; GainStepIsAOnePoleGlideOfTwentyMilliseconds shows
        // that updateBands after prepare only moves targets, which then glide.
        EqDSP eq;
        eq.prepare (rate, channels);
        eq.updateBands (params);
        return eq;
    }
} // namespace

TEST (Eq, DisabledPassesThroughAndNothingAdvances)
{
    EqDSP::Params on = flat();
    on.eqLowGain = 9.0f;
    on.eqHmGain = -7.0f;
    auto off = on;
    off.eqEnabled = false;

    // 200 samples with the stage on give the gains, filters and op-amp non-zero state, so a bypass
    // that touched any of them would show.
    EqDSP eq = preparedEq (48000.0, 2, on);
    for (int n = 0; n < 200; ++n)
        for (int ch = 0; ch < 2; ++ch)
            eq.process (ch, 0.3f * std::sin (0.02f * static_cast<float> (n)), on);
    // Copy taken before the bypassed run; it serves both as the reference for the unchanged state
    // and as a twin for the resume check.
    EqDSP untouched = eq;

    for (int n = 0; n < 2000; ++n)
    {
        const float x = 0.99f * std::sin (0.13f * static_cast<float> (n));
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (eq.process (ch, x, off), x);
    }
    EXPECT_EQ (eq.getGainDb (EqDSP::low), untouched.getGainDb (EqDSP::low));
    EXPECT_EQ (eq.getOpAmp (0).lastOutput, untouched.getOpAmp (0).lastOutput);
    EXPECT_EQ (eq.getFilter (EqDSP::low).getNoiseState(), untouched.getFilter (EqDSP::low).getNoiseState());

    // Switched back on it resumes exactly where it stopped.
    for (int n = 0; n < 500; ++n)
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = 0.5f * std::sin (0.07f * static_cast<float> (n + ch));
            ASSERT_EQ (eq.process (ch, x, on), untouched.process (ch, x, on));
        }
}

TEST (Eq, FlatGainsLeaveOnlyTheOpAmp)
{
    // Soft clip of a full-scale input: 0.97 plus tanh(0.015) times 0.03, about 0.97045.
    const double clipped = 0.97 + std::tanh (0.015) * 0.03;   // LM4562 soft clip of 1.0
    struct Case { float in; double expected; double tolerance; };
    // The last case expects -0.9409, which is 0.97 times 0.97, the same scaled negative limit as
    // the -1.0 case, so the negative side is already at that limit just past the knee.
    const Case cases[] = {
        { 0.5f, 0.5, 0.0 },
        { -0.96f, static_cast<double> (-0.96f), 0.0 },
        { 1.0f, clipped, 1.0e-7 },              // about 0.97045
        { -1.0f, -clipped * 0.97, 1.0e-7 },     // about -0.94134
        { -0.9701f, -0.9409, 1.0e-4 },          // just past the knee: the negative rail steps down
    };
    for (const auto& c : cases)
    {
        // A new stage per case, so the op-amp's last output from one case cannot shift the next.
        EqDSP eq = preparedEq (48000.0, 2, flat());
        EXPECT_NEAR (eq.process (0, c.in, flat()), c.expected, c.tolerance) << "x " << c.in;
    }

    // Before the first prepare the op-amps are TL072CPs (no filter runs either).
    EqDSP unprepared;
    EXPECT_EQ (unprepared.getOpAmp (1).preset.slewRate, halvane::OpAmpModel::kTL072CP.slewRate);
    // Unprepared, channel 1 runs through the TL072CP curve: 0.88 plus tanh(2.2 times 0.12) times
    // 0.12.
    EXPECT_NEAR (unprepared.process (1, 1.0f, flat()), 0.88 + std::tanh (2.2 * 0.12) * 0.12, 1.0e-7);
}

TEST (Eq, PrepareLoadsLm4562OnPreparedChannelsAndStartingCutoffs)
{
    EqDSP mono;
    mono.prepare (48000.0, 1);
    EXPECT_EQ (mono.getNumChannels(), 1);
    EXPECT_EQ (mono.getOpAmp (0).preset.slewRate, halvane::OpAmpModel::kLM4562.slewRate);
    EXPECT_EQ (mono.getOpAmp (1).preset.slewRate, halvane::OpAmpModel::kTL072CP.slewRate);
    // The step limit is 2e7 per second times the sample period times 0.125, about 52.08 at 48 kHz.
    EXPECT_EQ (mono.getOpAmp (0).maxStep, 2e7 * (1.0 / 48000.0) * 0.125);

    struct Case { double rate; double cutoffs[4]; };
    const Case cases[] = {
        { 48000.0, { 80.0, 500.0, 3000.0, 12000.0 } },
        { 8000.0, { 80.0, 500.0, 3000.0, 3920.0 } },   // held at 0.49 fs
        { 0.5, { 20.0, 20.0, 20.0, 20.0 } },           // rate floored at 1; cutoffs floored at 20 Hz
    };
    for (const auto& c : cases)
    {
        EqDSP eq;
        eq.prepare (c.rate, 4);
        // Asking for four channels gives two.
        EXPECT_EQ (eq.getNumChannels(), 2);
        EXPECT_EQ (eq.getSampleRate(), std::max (c.rate, 1.0));
        EXPECT_EQ (eq.getOpAmp (1).preset.slewRate, halvane::OpAmpModel::kLM4562.slewRate);
        for (int b = 0; b < EqDSP::numBands; ++b)
            EXPECT_EQ (eq.getFilter (static_cast<EqDSP::Band> (b)).getCutoff(), c.cutoffs[b]) << "rate " << c.rate << " band " << b;
        EXPECT_EQ (eq.getFilter (EqDSP::low).getDamping(), 2.0);
        EXPECT_DOUBLE_EQ (eq.getFilter (EqDSP::lowMid).getDamping(), 4.0 / 41.0);
        EXPECT_DOUBLE_EQ (eq.getFilter (EqDSP::highMid).getDamping(), 4.0 / 41.0);
        EXPECT_EQ (eq.getFilter (EqDSP::high).getDamping(), 2.0);
    }
}

TEST (Eq, BandFrequenciesFollowRangesTemperatureAndLimits)
{
    struct Case { EqDSP::Band band; float hz; float celsius; double rate; double expected; };
    // The factors are linear in temperature at -0.003 per degree from 25 C: 80 C gives 1 - 0.165 =
    // 0.835, and 0 C gives 1.075; at 500 C the line would go negative, so 0.5 holds.
    const Case cases[] = {
        { EqDSP::low, 40.0f, 80.0f, 48000.0, 33.4 },         // factor 0.835
        { EqDSP::low, 40.0f, 0.0f, 48000.0, 43.0 },          // factor 1.075
        { EqDSP::low, 40.0f, 25.0f, 48000.0, 40.0 },
        { EqDSP::low, 100.0f, 500.0f, 48000.0, 50.0 },       // factor floored at 0.5
        { EqDSP::low, 10.0f, 25.0f, 48000.0, 40.0 },         // range clamps
        { EqDSP::low, 1000.0f, 25.0f, 48000.0, 500.0 },
        { EqDSP::lowMid, 100.0f, 25.0f, 48000.0, 200.0 },
        { EqDSP::lowMid, 5000.0f, 25.0f, 48000.0, 2000.0 },
        { EqDSP::highMid, 500.0f, 25.0f, 48000.0, 800.0 },
        { EqDSP::highMid, 20000.0f, 25.0f, 48000.0, 12000.0 },
        { EqDSP::high, 20000.0f, 0.0f, 44100.0, 21500.0 },   // just under 0.49 x 44100
        { EqDSP::high, 20000.0f, 0.0f, 32000.0, 15680.0 },   // held at 0.49 fs
        { EqDSP::high, 1000.0f, 25.0f, 48000.0, 2000.0 },
    };
    for (const auto& c : cases)
    {
        EqDSP::Params p = flat();
        p.temperature = c.celsius;
        bandFrequency (p, c.band) = c.hz;
        const EqDSP eq = preparedEq (c.rate, 2, p);
        // A relative tolerance keeps the check equally tight at 33 Hz and at 21 kHz.
        EXPECT_NEAR (eq.getFilter (c.band).getCutoff(), c.expected, 2.0e-6 * c.expected)
            << "band " << c.band << " " << c.hz << " Hz at " << c.celsius << " C";
    }
}

TEST (Eq, PeakingQBelowHalfRunsAtHalfWithLargerContribution)
{
    const double rate = 48000.0;
    const float gainDb = 6.0f;
    const double g = std::pow (10.0, gainDb / 20.0);

    struct Case { float q; double filterQ; };
    // Filter Q is the knob Q held between 0.5 and 4, while the knob Q used for division is held
    // between 0.3 and 4.
    const Case cases[] = { { 0.3f, 0.5 }, { 0.5f, 0.5 }, { 1.0f, 1.0 }, { 4.0f, 4.0 }, { 10.0f, 4.0 }, { 0.1f, 0.5 } };
    for (const auto& c : cases)
    {
        for (const auto band : { EqDSP::lowMid, EqDSP::highMid })
        {
            EqDSP::Params p = flat();
            (band == EqDSP::lowMid ? p.eqLmQ : p.eqHmQ) = c.q;
            bandGain (p, band) = gainDb;
            EqDSP eq = preparedEq (rate, 1, p);

            EXPECT_NEAR (1.0 / eq.getFilter (band).getDamping(), c.filterQ, 1.0e-6) << "q " << c.q;
            if (c.filterQ == 0.5)
            {
                // At Q 0.5 the filter reports zero resonance.
                EXPECT_EQ (eq.getFilter (band).getResonance(), 0.0);
            }

            // At the centre the bandpass peaks at the filter's Q; the band divides it by the
            // clamped knob Q, so a knob Q below 0.5 lifts more than the knob's dB value.
            const double knobQ = std::clamp (static_cast<double> (c.q), 0.3, 4.0);
            // For q 0.3 at +6 dB, g is about 1.995, so 1 + 0.995 times 0.5 / 0.3 gives about 2.66,
            // or 8.5 dB; q 0.1 clamps to the same values, and q 10 gives exactly 6 dB.
            const double expected = 20.0 * std::log10 (1.0 + (g - 1.0) * c.filterQ / knobQ);
            // A small amplitude keeps even the 8.5 dB peak well under the op-amp's knee near 0.97.
            const double measured = toneGainDb (eq, p, effectiveCutoff (eq, band), rate, 0.02);
            EXPECT_NEAR (measured, expected, 0.02) << "band " << band << " q " << c.q;
        }
    }
}

TEST (Eq, BandsBoostAndCutWhereTheyAct)
{
    struct Case { EqDSP::Band band; float freq; float gainDb; double testHz; double expectedDb; double tolerance; };
    const Case cases[] = {
        { EqDSP::low, 400.0f, 6.0f, 10.0, 6.0, 0.15 },          // well below the corner: the whole lowpass
        { EqDSP::low, 400.0f, -6.0f, 10.0, -6.0, 0.15 },
        { EqDSP::low, 80.0f, 9.0f, 8000.0, 0.0, 0.05 },         // leaves the top alone
        { EqDSP::lowMid, 500.0f, 6.0f, 0.0, 6.0, 0.05 },        // 0 Hz: at the band's own centre
        { EqDSP::lowMid, 500.0f, -6.0f, 0.0, -6.0, 0.05 },
        { EqDSP::highMid, 3000.0f, 6.0f, 0.0, 6.0, 0.05 },
        { EqDSP::highMid, 3000.0f, -6.0f, 0.0, -6.0, 0.05 },
        { EqDSP::highMid, 3000.0f, 6.0f, 40.0, 0.0, 0.05 },     // far from the centre
        { EqDSP::high, 2000.0f, 6.0f, 30000.0, 6.0, 0.15 },     // well above the corner: the whole highpass
        { EqDSP::high, 2000.0f, -6.0f, 30000.0, -6.0, 0.15 },
        { EqDSP::high, 12000.0f, 9.0f, 50.0, 0.0, 0.05 },
    };
    // At 96 kHz, the 30 kHz tone used for the high shelf still lies below Nyquist.
    const double rate = 96000.0;
    for (const auto& c : cases)
    {
        EqDSP::Params p = flat();
        bandFrequency (p, c.band) = c.freq;
        bandGain (p, c.band) = c.gainDb;
        EqDSP eq = preparedEq (rate, 1, p);
        // A test frequency of zero means a tone at the band's effective centre.
        const double hz = c.testHz > 0.0 ? c.testHz : effectiveCutoff (eq, c.band);
        EXPECT_NEAR (toneGainDb (eq, p, hz, rate, 0.05), c.expectedDb, c.tolerance)
            << "band " << c.band << " " << c.gainDb << " dB at " << hz << " Hz";
    }
}

TEST (Eq, GainStepIsAOnePoleGlideOfTwentyMilliseconds)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        EqDSP eq = preparedEq (rate, 1, flat());
        EqDSP::Params p = flat();
        p.eqLmGain = 12.0f;
        eq.updateBands (p);
        EXPECT_EQ (eq.getGainDb (EqDSP::lowMid), 0.0f);   // the target moves, the gain glides

        // One time constant: 882 samples at 44.1 kHz and 1920 at 96 kHz.
        const int samples = static_cast<int> (0.02 * rate);
        for (int n = 0; n < samples; ++n)
            eq.process (0, 0.0f, p);
        // A one-pole glide covers 1 - 1/e of a step in one time constant, about 7.59 dB of the 12
        // dB step.
        EXPECT_NEAR (eq.getGainDb (EqDSP::lowMid) / 12.0, 1.0 - std::exp (-1.0), 1.0e-3) << "rate " << rate;
        EXPECT_EQ (eq.getGainDb (EqDSP::low), 0.0f);

        // Preparing again snaps every gain to its target.
        eq.prepare (rate, 1);
        EXPECT_EQ (eq.getGainDb (EqDSP::lowMid), 12.0f);
    }
}

TEST (Eq, RateSwitchInPlaceKeepsOpAmpsAndRestartsFilters)
{
    EqDSP::Params p = flat();
    p.eqLowFreq = 200.0f;
    p.eqHmGain = 5.0f;
    EqDSP eq = preparedEq (48000.0, 1, p);
    for (int n = 0; n < 100; ++n)
        eq.process (0, 0.25f, p);
    const double lastOutput = eq.getOpAmp (0).lastOutput;
    // A non-zero last output is needed so that the check after the rate switch cannot pass on a
    // zero state.
    ASSERT_NE (lastOutput, 0.0);

    eq.updateSampleRateInPlace (96000.0);
    EXPECT_EQ (eq.getSampleRate(), 96000.0);
    EXPECT_EQ (eq.getNumChannels(), 1);
    EXPECT_EQ (eq.getOpAmp (0).lastOutput, lastOutput);
    EXPECT_EQ (eq.getOpAmp (0).preset.slewRate, halvane::OpAmpModel::kLM4562.slewRate);
    EXPECT_EQ (eq.getOpAmp (0).maxStep, 2e7 * (1.0 / 96000.0) * 0.125);
    EXPECT_EQ (eq.getOpAmp (1).preset.slewRate, halvane::OpAmpModel::kTL072CP.slewRate);   // never prepared: untouched
    // Channel 1 was never prepared, so it keeps the unprepared TL072CP preset and a step limit of
    // 100.
    EXPECT_EQ (eq.getOpAmp (1).maxStep, 100.0);
    EXPECT_EQ (eq.getFilter (EqDSP::low).getSampleRate(), 96000.0);
    // The filters restart at the starting cutoff of 80 Hz rather than the 200 Hz asked for, until
    // the bands are updated again.
    EXPECT_EQ (eq.getFilter (EqDSP::low).getCutoff(), 80.0);           // starting cutoff until the next block
    EXPECT_EQ (eq.getFilter (EqDSP::low).getNumChannels(), 1);
    EXPECT_EQ (eq.getGainDb (EqDSP::highMid), 5.0f);                    // snapped

    // reset clears the op-amp state but keeps the sample rate.
    eq.reset();
    EXPECT_EQ (eq.getOpAmp (0).lastOutput, 0.0);
    EXPECT_EQ (eq.getSampleRate(), 96000.0);
}
