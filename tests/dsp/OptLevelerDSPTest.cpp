#include "dsp/OptLevelerDSP.h"

#include <gtest/gtest.h>

#include <cmath>

using halvane::OptLevelerDSP;
using halvane::PhotoCompressor;

namespace
{
    constexpr double kRate = 48000.0;

    OptLevelerDSP::Params active (float amount) { return { true, amount }; }

    /** Feeds a constant to one channel for the given time; returns the last output. */
    float hold (OptLevelerDSP& leveler, int channel, float x, double seconds, const OptLevelerDSP::Params& params)
    {
        float out = x;
        const int samples = static_cast<int> (std::lround (seconds * kRate));
        for (int n = 0; n < samples; ++n)
            out = leveler.process (channel, x, params);
        return out;
    }

    bool sameState (const PhotoCompressor::Cell& a, const PhotoCompressor::Cell& b)
    {
        return a.envelope == b.envelope && a.cell == b.cell && a.memory == b.memory && a.sampleRate == b.sampleRate;
    }

    double releaseMs (const PhotoCompressor::Cell& c)
    {
        return c.cellReleaseFastMs + c.memory * (c.cellReleaseSlowMs - c.cellReleaseFastMs);
    }
} // namespace

TEST (OptLeveler, BypassedIsBitExactAndFreezesState)
{
    struct Case { bool enabled; float amount; };
    const Case cases[] = { { true, 0.0f }, { true, 0.001f }, { true, -0.5f }, { false, 1.0f }, { false, 0.0f } };

    for (const auto& c : cases)
    {
        OptLevelerDSP leveler;
        leveler.prepare (kRate, 2);
        hold (leveler, 0, 0.8f, 0.05, active (1.0f));   // leave some state behind to freeze
        hold (leveler, 1, 0.3f, 0.05, active (1.0f));
        const auto& cell = leveler.getPhotoCell();
        const PhotoCompressor::Cell before[2] = { cell.getCell (0), cell.getCell (1) };
        const double gainsBefore[2] = { cell.getGain (0), cell.getGain (1) };

        const OptLevelerDSP::Params bypass { c.enabled, c.amount };
        for (int n = 0; n < 1000; ++n)
        {
            const float x = 0.9f * std::sin (0.01f * static_cast<float> (n)) + 1.0e-7f;
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (leveler.process (ch, x, bypass), x) << "enabled " << c.enabled << " amount " << c.amount;
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_TRUE (sameState (cell.getCell (ch), before[ch])) << "amount " << c.amount;
            EXPECT_EQ (cell.getGain (ch), gainsBefore[ch]);
        }
    }
}

TEST (OptLeveler, AmountJustAboveThresholdBarelyMovesTheSignal)
{
    OptLevelerDSP leveler;
    leveler.prepare (kRate, 1);
    const float amount = 0.0011f;
    for (int n = 0; n < 4800; ++n)
    {
        const float x = 0.9f * std::sin (0.05f * static_cast<float> (n));
        const float out = leveler.process (0, x, active (amount));
        ASSERT_LE (std::abs (out - x), 2.0f * amount * std::abs (x) + 1.0e-7f);
    }
    EXPECT_GT (leveler.getPhotoCell().getCell (0).envelope, 0.0);   // it did run
}

TEST (OptLeveler, MemoryChargesWhileLoudAndLeaksWhenQuiet)
{
    OptLevelerDSP leveler;
    leveler.prepare (kRate, 1);
    const auto& cell = leveler.getPhotoCell().getCell (0);

    // Loud: the envelope settles at 0.5 * 4.5, far above 0.1, within a fraction of a millisecond.
    hold (leveler, 0, 0.5f, 2.0, active (1.0f));
    EXPECT_NEAR (cell.memory, 1.0 - std::exp (-0.5 * 2.0), 2.0e-4);
    EXPECT_NEAR (releaseMs (cell), 3183.0, 2.0);   // from 60 ms towards 5 s

    // Quiet: once the envelope is below 0.1 (about 31 ms) the memory decays as exp(-0.05 t).
    hold (leveler, 0, 0.0f, 0.1, active (1.0f));
    ASSERT_LT (cell.envelope, PhotoCompressor::kMemoryThreshold);
    const double start = cell.memory;
    hold (leveler, 0, 0.0f, 4.0, active (1.0f));
    EXPECT_NEAR (cell.memory / start, std::exp (-0.05 * 4.0), 1.0e-5);
    EXPECT_NEAR (cell.memory / start, std::pow (1.0 - 0.05 / kRate, 4.0 * kRate), 1.0e-12);
}

TEST (OptLeveler, FullLightGivesOneSixthWithEightyFivePercentMakeUp)
{
    OptLevelerDSP leveler;
    leveler.prepare (kRate, 1);
    // x = 1 drives the envelope to 4.5: the cell passes 1 and is used clamped at 1.
    const float out = hold (leveler, 0, 1.0f, 0.5, active (1.0f));

    EXPECT_GT (leveler.getPhotoCell().getCell (0).cell, 1.0);
    EXPECT_EQ (leveler.getPhotoCell().getGain (0), 1.0 / 6.0);
    EXPECT_NEAR (PhotoCompressor::makeUpGain (1.0 / 6.0), std::pow (6.0, 0.85), 2.0e-5);
    EXPECT_NEAR (PhotoCompressor::makeUpGain (1.0 / 6.0), 4.585, 1.0e-3);
    // y = x/6 stays below the limiter; the net change is 6^-0.15, -2.33 dB.
    EXPECT_NEAR (out, std::pow (6.0, -0.15), 2.0e-6);
    EXPECT_NEAR (20.0 * std::log10 (out), -2.33, 0.01);
}

TEST (OptLeveler, MakeUpGainLaw)
{
    struct Case { double gain; double expected; double tolerance; };
    const Case cases[] = {
        { 1.0, 1.0, 0.0 },                                  // no reduction, no make-up
        { 0.1, std::pow (10.0, 0.85), 1.0e-5 },             // -20 dB reduction, +17 dB back
        { 0.0011, std::pow (0.0011, -0.85), 0.02 },
        { 0.001, std::pow (10.0, 51.0 / 20.0), 0.02 },      // the 51 dB floor value
        { 1.0e-6, std::pow (10.0, 51.0 / 20.0), 0.02 },
        { 0.0, std::pow (10.0, 51.0 / 20.0), 0.02 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (PhotoCompressor::makeUpGain (c.gain), c.expected, c.tolerance) << "gain " << c.gain;
}

TEST (OptLeveler, OutputLimiterIsSoftAboveHalf)
{
    struct Case { double in; double expected; };
    const Case cases[] = {
        { 0.0, 0.0 }, { 0.3, 0.3 }, { 0.5, 0.5 }, { -0.5, -0.5 },
        { 1.0, 0.75 }, { -1.0, -0.75 }, { 2.0, 0.875 }, { -2.0, -0.875 },
        { 1000.0, 0.5 + 999.5 / 2000.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (PhotoCompressor::limitOutput (c.in), c.expected) << "y " << c.in;
    EXPECT_LT (PhotoCompressor::limitOutput (1.0e12), 1.0);
}

TEST (OptLeveler, PrepareKeepsCellStateAndRestartsGains)
{
    OptLevelerDSP leveler;
    leveler.prepare (kRate, 2);
    hold (leveler, 0, 0.7f, 1.0, active (0.8f));
    hold (leveler, 1, 0.2f, 1.0, active (0.8f));
    const auto& photo = leveler.getPhotoCell();
    const PhotoCompressor::Cell charged[2] = { photo.getCell (0), photo.getCell (1) };
    ASSERT_GT (charged[0].memory, 0.1);
    ASSERT_LT (photo.getGain (0), 1.0);

    auto expectKept = [&] (int ch, double rate)
    {
        EXPECT_EQ (photo.getCell (ch).envelope, charged[ch].envelope);
        EXPECT_EQ (photo.getCell (ch).cell, charged[ch].cell);
        EXPECT_EQ (photo.getCell (ch).memory, charged[ch].memory);
        EXPECT_EQ (photo.getCell (ch).sampleRate, rate);
        EXPECT_EQ (photo.getGain (ch), 1.0);
    };

    leveler.prepare (96000.0, 2);
    EXPECT_EQ (photo.getSampleRate(), 96000.0);
    expectKept (0, 96000.0);
    expectKept (1, 96000.0);

    leveler.updateSampleRateInPlace (192000.0);   // the audio thread's path: same as prepare at the same count
    expectKept (0, 192000.0);
    expectKept (1, 192000.0);

    // Mono drops the second cell; going back to stereo adds a fresh one.
    leveler.prepare (kRate, 1);
    ASSERT_EQ (photo.getNumCells(), 1);
    expectKept (0, kRate);
    leveler.prepare (0.0, 2);
    ASSERT_EQ (photo.getNumCells(), 2);
    EXPECT_EQ (photo.getSampleRate(), 1.0);
    expectKept (0, 1.0);
    EXPECT_EQ (photo.getCell (1).memory, 0.0);
    EXPECT_EQ (photo.getCell (1).envelope, 0.0);
    EXPECT_EQ (photo.getCell (1).cellReleaseSlowMs, 5000.0);

    hold (leveler, 0, 0.7f, 0.01, active (0.8f));
    leveler.reset();
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (photo.getCell (ch).envelope, 0.0);
        EXPECT_EQ (photo.getCell (ch).cell, 0.0);
        EXPECT_EQ (photo.getCell (ch).memory, 0.0);
        EXPECT_EQ (photo.getCell (ch).sampleRate, 1.0);
        EXPECT_EQ (photo.getGain (ch), 1.0);
    }
}

TEST (OptLeveler, ChannelsUseTheirOwnCellAndMonoUsesCellZero)
{
    const float amount = 1.2f;   // beyond the knob: the detector saturates at 1, the blend does not
    const float x = 0.9f;

    // Stereo: a loud left channel leaves the right cell dark.
    OptLevelerDSP stereo;
    stereo.prepare (kRate, 2);
    hold (stereo, 0, x, 0.1, active (amount));
    EXPECT_GT (stereo.getPhotoCell().getCell (0).cell, 0.1);
    EXPECT_EQ (stereo.getPhotoCell().getCell (1).cell, 0.0);
    EXPECT_EQ (stereo.getPhotoCell().getGain (1), 1.0);

    // Mono: channel 0 works on cell and gain slot 0 with the make-up of slot 0.
    OptLevelerDSP mono;
    mono.prepare (kRate, 1);
    hold (mono, 0, x, 0.1, active (amount));
    const float out0 = mono.process (0, x, active (amount));
    const double g0 = mono.getPhotoCell().getGain (0);
    ASSERT_LT (g0, 0.9);
    const float y0 = static_cast<float> (PhotoCompressor::limitOutput (g0 * x));
    EXPECT_EQ (out0, x + amount * (PhotoCompressor::makeUpGain (g0) * y0 - x));

    // A channel beyond the prepared one falls back to cell and slot 0 but has no make-up slot.
    const float quieter = 0.5f;
    const double envelopeBefore = mono.getPhotoCell().getCell (0).envelope;
    const float out1 = mono.process (1, quieter, active (amount));
    const double g1 = mono.getPhotoCell().getGain (0);
    EXPECT_LT (mono.getPhotoCell().getCell (0).envelope, envelopeBefore);
    const float y1 = static_cast<float> (PhotoCompressor::limitOutput (g1 * quieter));
    EXPECT_EQ (out1, quieter + amount * (y1 - quieter));
}
