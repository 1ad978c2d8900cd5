// Wiring of the leveler, the equaliser and the mid/side matrix into the channel strip: each stage
// acts only when its switches say so. Every case is compared with a strip that differs only in the
// switch under test, so the other stages' colouring cancels out.

#include "dsp/ChannelStrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace halvane;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kSamples = 2400;

    // Starts from the ChainSettings defaults with every switchable stage off. A test then turns on
    // only the stage under test, and the remaining fixed stages colour both runs alike.
    struct Settings : ChainSettings
    {
        Settings()
        {
            optLeveler.optLevelerEnabled = false;
            eq.eqEnabled = false;
            compressor.compEnabled = false;
            tubeSat.tubeSatEnabled = false;
            msMatrix.msEnabled = false;
            limiter.limiterEnabled = false;
        }
    };

    using Channels = std::vector<std::vector<float>>;

    // The left channel mixes two sines and the right holds one phase-shifted sine. A mono block
    // fills only channel 0.
    Channels programme (int numChannels)
    {
        Channels c (static_cast<size_t> (numChannels), std::vector<float> (kSamples));
        for (size_t n = 0; n < kSamples; ++n)
        {
            const float t = static_cast<float> (n);
            c[0][n] = 0.6f * std::sin (0.031f * t) + 0.2f * std::sin (0.57f * t);
            if (numChannels > 1)
                c[1][n] = 0.3f * std::sin (0.047f * t + 1.0f);
        }
        return c;
    }

    /** Prepares a strip and runs one block of the programme through it; returns the block. */
    Channels runStrip (ChannelStrip& strip, int numChannels, const Settings& s)
    {
        // Each run prepares with the settings' own output transformer type. A strip the caller
        // passes in can then be inspected afterwards.
        strip.prepare (kRate, numChannels, s.limiter.outTransformer);
        Channels c = programme (numChannels);
        // In mono the second pointer is null; runDSP is told there is one channel.
        float* pointers[2] = { c[0].data(), numChannels > 1 ? c[1].data() : nullptr };
        strip.runDSP (pointers, numChannels, kSamples, s);
        return c;
    }

    // For reference runs where only the output matters; the strip lives only inside this call.
    Channels runStrip (int numChannels, const Settings& s)
    {
        ChannelStrip strip;
        return runStrip (strip, numChannels, s);
    }
} // namespace

TEST (ChannelStripEqMs, LevelerHonoursEnableAndAmount)
{
    const Settings off;
    const Channels reference = runStrip (2, off);

    struct Case { bool enabled; float amount; bool acts; };
    // The amounts bracket a cutoff: 0.0011 must act, while 0.001 and 0 must leave both the output
    // and the photo cell untouched. A disabled leveler ignores even amount 1.
    const Case cases[] = {
        { true, 0.6f, true }, { true, 0.0011f, true },
        { true, 0.001f, false }, { true, 0.0f, false }, { false, 1.0f, false },
    };
    for (const auto& c : cases)
    {
        Settings s;
        // Brace initialisation fills the leveler parameters in declaration order: enable, then
        // amount.
        s.optLeveler = { c.enabled, c.amount };
        ChannelStrip strip;
        const Channels out = runStrip (strip, 2, s);
        EXPECT_EQ (out != reference, c.acts) << "enabled " << c.enabled << " amount " << c.amount;
        const auto& cell = strip.optLeveler.getPhotoCell().getCell (0);
        // The photo cell's envelope stays at zero unless the leveler actually ran.
        EXPECT_EQ (cell.envelope > 0.0, c.acts);
    }
}

TEST (ChannelStripEqMs, EqualiserHonoursItsEnable)
{
    const Settings off;
    const Channels reference = runStrip (2, off);

    Settings boostedButOff;
    boostedButOff.eq.eqLowGain = 10.0f;
    boostedButOff.eq.eqLowFreq = 200.0f;
    ChannelStrip idle;
    EXPECT_EQ (runStrip (idle, 2, boostedButOff), reference);
    // While disabled the low band keeps its prepared 80 Hz cutoff and 0 dB gain; the 200 Hz and
    // +10 dB settings are not applied.
    EXPECT_EQ (idle.eq.getFilter (EqDSP::low).getCutoff(), 80.0);   // no band update while off
    EXPECT_EQ (idle.eq.getGainDb (EqDSP::low), 0.0f);

    Settings boosted = boostedButOff;
    boosted.eq.eqEnabled = true;
    ChannelStrip active;
    EXPECT_NE (runStrip (active, 2, boosted), reference);
    // A float comparison absorbs rounding in the computed cutoff.
    EXPECT_FLOAT_EQ (static_cast<float> (active.eq.getFilter (EqDSP::low).getCutoff()), 200.0f);
}

TEST (ChannelStripEqMs, MatrixRunsOnlyOnStereoBlocksWithItsEnable)
{
    Settings on;
    on.msMatrix = { true, 1, -12.0f, 4.0f };
    Settings off = on;
    off.msMatrix.msEnabled = false;

    struct Case { int channels; bool enabled; bool acts; };
    // A mono block with the enable set must behave as if the matrix were off, because the matrix
    // needs two channels.
    const Case cases[] = { { 2, true, true }, { 2, false, false }, { 1, true, false } };
    for (const auto& c : cases)
    {
        ChannelStrip strip;
        const Channels out = runStrip (strip, c.channels, c.enabled ? on : off);
        // Each output is compared with a fresh matrix-off run at the same channel count.
        EXPECT_EQ (out != runStrip (c.channels, off), c.acts) << c.channels << " channels, enabled " << c.enabled;
        // The left decoder's last output stays at zero unless the matrix processed samples.
        EXPECT_EQ (strip.msMatrix.getOpAmp (MsMatrixDSP::leftDecoder).lastOutput != 0.0, c.acts);
    }
}
