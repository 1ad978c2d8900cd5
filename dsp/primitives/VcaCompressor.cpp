#include "dsp/primitives/VcaCompressor.h"

#include "dsp/ChainConventions.h"
#include "dsp/primitives/GaussianSource.h"

#include <algorithm>
#include <cmath>

namespace halvane
{

namespace
{
    bool sameSettings (const VcaCompressor::Params& a, const VcaCompressor::Params& b) noexcept
    {
        // Every derived value depends on squares, a clamp or an affine map of these fields, so
        // -0 and +0 give identical coefficients and plain equality is a safe cache key.
        return a.threshold == b.threshold && a.ratio == b.ratio && a.attack == b.attack
            && a.release == b.release && a.output == b.output && a.mix == b.mix
            && a.hardKnee == b.hardKnee;
    }
} // namespace

VcaCompressor::VcaCompressor()
    : toleranceGain (drawToleranceGain())
{
}

double VcaCompressor::drawToleranceGain() noexcept
{
    GaussianSource source (500);
    return std::clamp (source.normal (1.0, 0.003), 0.995, 1.005);
}

void VcaCompressor::prepare (int numChannels, double newSampleRate)
{
    sampleRate = std::max (newSampleRate, 1.0);
    records.resize (static_cast<std::size_t> (std::max (numChannels, 1)));
    resetRecords();
    cacheValid = false;
}

void VcaCompressor::reset() noexcept
{
    resetRecords();
}

void VcaCompressor::resetRecords() noexcept
{
    const double alpha = detectorAlpha (kResetResistance, sampleRate);
    for (auto& r : records)
    {
        r.resistance = kResetResistance;
        r.capacitance = kTimingCapacitance;
        r.sampleRate = sampleRate;
        r.alpha = alpha;
        r.detector = 0.0;
        r.previousDetector = 0.0;
        r.gain = 1.0;
        r.meterGain = 1.0;
    }
}

double VcaCompressor::detectorAlpha (double resistance, double rate) noexcept
{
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
    c.attackResistance = 100.0 + 79900.0 * attack * attack;
    c.releaseResistance = 50000.0 + 1150000.0 * release * release;
    // The detector switches between these two per sample; both exponentials are taken here once.
    c.attackAlpha = detectorAlpha (c.attackResistance, sampleRate);
    c.releaseAlpha = detectorAlpha (c.releaseResistance, sampleRate);
    c.thresholdDb = 40.0 * static_cast<double> (p.threshold) - 40.0;
    c.slope = 1.0 - 1.0 / (1.5 + 48.5 * ratio * ratio);
    c.hardKnee = p.hardKnee != 0;
    c.outputGain = 4.0 * output * output;
    c.mix = std::clamp (static_cast<double> (p.mix), 0.0, 1.0);
    return c;
}

double VcaCompressor::gainLawDb (double levelDb, const Coefficients& c) const noexcept
{
    if (! (levelDb > c.thresholdDb))
        return 0.0;

    const double over = levelDb - c.thresholdDb;
    if (c.hardKnee)
        return -c.slope * over;
    // 6 dB soft knee: quadratic up to 6 dB over, joining the straight part continuously.
    return over < 6.0 ? -c.slope * over * over / 12.0 : -c.slope * (over - 3.0);
}

double VcaCompressor::applyColour (double v, double tolerance, double gain) noexcept
{
    v = v + (tolerance - 1.0) * kSquareCoefficient * v * std::abs (v);
    v = v + kCubeCoefficient * std::max (1.0 - gain, 0.0) * v * v * v;
    if (std::abs (v) > 0.8 * kClipLevel)
        v = kClipLevel * std::tanh (v / kClipLevel);
    return v;
}

VcaCompressor::CoreOutput VcaCompressor::processCore (int channel, double a, double x,
                                                      const Coefficients& c) noexcept
{
    if (records.empty())   // never prepared: unity gain, no colour
        return { x, 1.0 };
    auto& r = records[static_cast<std::size_t> (clampChannel (channel, getNumChannels()))];

    // Soft-limited square-law detector input.
    const double s = std::max (kDetectorScale, 0.05);
    const double limited = 2.0 * s * std::tanh (a * 0.5 / s);
    const double d = limited * limited;

    // RC timing: the attack resistance while the detector input rises, else the release one.
    const bool rising = d > r.previousDetector;
    r.resistance = rising ? c.attackResistance : c.releaseResistance;
    r.capacitance = kTimingCapacitance;
    r.alpha = rising ? c.attackAlpha : c.releaseAlpha;

    r.detector = r.detector + r.alpha * (d - r.detector);
    r.previousDetector = r.detector;

    const double levelDb = 20.0 * std::log10 (std::max (std::sqrt (std::max (r.detector, 1e-20)), 1e-10));
    const double targetGain = std::clamp (std::pow (10.0, gainLawDb (levelDb, c) / 20.0), 0.001, 1.0);
    r.gain = r.gain + kGainStep * (targetGain - r.gain);
    const double gain = r.gain;

    const double coloured = applyColour (toleranceGain * gain * x, toleranceGain, gain);
    r.meterGain = gain;
    return { coloured, gain };
}

float VcaCompressor::process (int channel, float x, const Coefficients& c) noexcept
{
    const double lv = processCore (channel, x, x, c).coloured;
    return static_cast<float> (((1.0 - c.mix) * x) * c.outputGain + lv * c.outputGain * c.mix);
}

float VcaCompressor::process (int channel, float x, const Params& params) noexcept
{
    if (! cacheValid || ! sameSettings (params, cachedParams))
    {
        cachedParams = params;
        cachedCoefficients = makeCoefficients (params);
        cacheValid = true;
    }
    return process (channel, x, cachedCoefficients);
}

} // namespace halvane
