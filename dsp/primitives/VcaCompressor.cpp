/*
 * Runs the compressor one sample at a time or over a block. The constructor draws the VCA cell's
 * gain tolerance once. prepare() sizes and clears the channel records. makeCoefficients() turns
 * the normalised settings into signal-independent values that process() and processBlock() then
 * reuse. The block pass takes the detector's soft-limit tanh a chunk at a time. For two channels
 * with two records, it joins the records into the lanes of one Pair record and splits them back at
 * the end.
 */
#include "dsp/primitives/VcaCompressor.h"

#include "dsp/primitives/GaussianSource.h"

#include <algorithm>
#include <cmath>

namespace halvane
{

VcaCompressor::VcaCompressor()
    : toleranceGain (drawToleranceGain())
{
}

double VcaCompressor::drawToleranceGain() noexcept
{
    // A fresh source with a fixed seed, so every compressor instance gets the same tolerance
    // value.
    GaussianSource source (500);
    return std::clamp (source.normal (1.0, 0.003), 0.995, 1.005);
}

void VcaCompressor::prepare (double newSampleRate, int numChannels)
{
    sampleRate = std::max (newSampleRate, 1.0);
    states.resize (static_cast<std::size_t> (std::max (numChannels, 1)));
    reset();
}

void VcaCompressor::reset() noexcept
{
    std::fill (states.begin(), states.end(), State<double> {});
}

double VcaCompressor::detectorAlpha (double resistance, double rate) noexcept
{
    // alpha = 1 - exp(-1 / (R C fs)). For example, attack 0 gives R = 100 ohms and tau = 1e-4 s;
    // at 44.1 kHz, tau fs = 4.41 and alpha ≈ 0.203. A non-positive tau or rate gives 1, so the
    // detector jumps straight to its input.
    const double tau = resistance * kTimingCapacitance;
    if (tau <= 0.0 || rate <= 0.0)
        return 1.0;
    return std::clamp (1.0 - std::exp (-1.0 / (tau * rate)), 0.0, 1.0);
}

VcaCompressor::Coefficients VcaCompressor::makeCoefficients (const Params& p) const noexcept
{
    const double attack = p.attack;
    const double release = p.release;
    const double ratio = p.ratio;
    const double output = p.output;

    Coefficients c;
    // The detector switches between the two timing resistances per sample; both exponentials are taken here once.
    c.attackAlpha = detectorAlpha (100.0 + 79900.0 * attack * attack, sampleRate);
    c.releaseAlpha = detectorAlpha (50000.0 + 1150000.0 * release * release, sampleRate);
    // Threshold 0 maps to -40 dB and threshold 1 maps to 0 dB.
    c.thresholdDb = 40.0 * static_cast<double> (p.threshold) - 40.0;
    c.quietLevel = levelBelowThreshold (c.thresholdDb, kFloorDb);
    // Ratio 0 gives 1.5:1 (slope 1/3); ratio 1 gives 50:1 (slope 0.98).
    c.slope = 1.0 - 1.0 / (1.5 + 48.5 * ratio * ratio);
    c.hardKnee = p.hardKnee;
    // Output 0.5 gives 4 x 0.25 = 1, which is unity.
    c.outputGain = 4.0 * output * output;
    c.mix = std::clamp (static_cast<double> (p.mix), 0.0, 1.0);
    return c;
}

double VcaCompressor::gainLawDb (double levelDb, const Coefficients& c) noexcept
{
    // The negated test also sends a NaN level to 0 dB.
    if (! (levelDb > c.thresholdDb))
        return 0.0;

    const double over = levelDb - c.thresholdDb;
    if (c.hardKnee)
        return -c.slope * over;
    // 6 dB soft knee: quadratic up to 6 dB over, joining the straight part continuously.
    return over < 6.0 ? -c.slope * over * over / 12.0 : -c.slope * (over - 3.0);
}

float VcaCompressor::process (int channel, float x, const Coefficients& c) noexcept
{
    const double xd = x;
    if (states.empty())   // never prepared: unity gain, no colour
        return static_cast<float> (mixOutput (c, xd, xd));
    const double lv = core (stateOf (channel), c, fast::tanh (softLimitArgument (xd)), xd).coloured;
    return static_cast<float> (mixOutput (c, xd, lv));
}

HALVANE_BLOCK_PASS
void VcaCompressor::processBlock (float* const* channels, int numBlockChannels, int numSamples,
                                  const Coefficients& c) noexcept
{
    const int n = std::min (numBlockChannels, 2);
    // Fewer than two block channels, or fewer than two records, take this path; stateOf clamps the
    // channel index to an existing record.
    if (n < 2 || getNumChannels() < 2)
    {
        // One channel (or two through one channel's record): in order, a chunk of tanh first when alone.
        if (n == 1 && ! states.empty())
        {
            for (int start = 0; start < numSamples; start += kChunkSize)
            {
                const int length = std::min (kChunkSize, numSamples - start);
                double x[kChunkSize], tanhs[kChunkSize];
                for (int i = 0; i < length; ++i)
                    x[i] = channels[0][start + i];
                softLimitTanhs (x, tanhs, length);
                auto& r = states[0];
                for (int i = 0; i < length; ++i)
                    channels[0][start + i] = static_cast<float> (mixOutput (c, x[i], core (r, c, tanhs[i], x[i]).coloured));
            }
            return;
        }
        for (int i = 0; i < numSamples; ++i)
            for (int ch = 0; ch < n; ++ch)
                channels[ch][i] = process (ch, channels[ch][i], c);
        return;
    }

    // The lanes hold copies of both records. Without the split after the loop, the block's
    // detector and gain updates would be lost.
    auto r = lanes::join<State> (states[0], states[1]);
    for (int start = 0; start < numSamples; start += kChunkSize)
    {
        const int length = std::min (kChunkSize, numSamples - start);
        Pair x[kChunkSize], tanhs[kChunkSize];
        for (int i = 0; i < length; ++i)
            x[i] = Pair { static_cast<double> (channels[0][start + i]), static_cast<double> (channels[1][start + i]) };
        softLimitTanhs (x, tanhs, length);
        for (int i = 0; i < length; ++i)
        {
            const Pair out = mixOutput (c, x[i], core (r, c, tanhs[i], x[i]).coloured);
            channels[0][start + i] = static_cast<float> (out[0]);
            channels[1][start + i] = static_cast<float> (out[1]);
        }
    }
    lanes::split<State> (r, states[0], states[1]);
}

} // namespace halvane
