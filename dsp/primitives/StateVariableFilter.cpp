#include "dsp/primitives/StateVariableFilter.h"

#include "dsp/ChainConventions.h"

#include <algorithm>
#include <cmath>

namespace halvane
{

namespace
{
    constexpr double kPi = 3.141592653589793;
    constexpr double kOutputTrim = 0.9995;
    constexpr double kNoiseThreshold = 1e-10;   // inputs at or below this get no noise (and draw none)
    constexpr double kMinCutoff = 20.0;         // Hz: lower cutoffs run here
    constexpr double kMaxCutoffRatio = 0.49;    // of the sample rate

    /** The same two draws for every instance: the filters all deviate alike from nominal. */
    struct Tolerances { double a, b; };

    Tolerances drawTolerances() noexcept
    {
        GaussianSource source (173);
        GaussianSource::Distribution first { 1.0, 0.005 };
        GaussianSource::Distribution second { 1.0, 0.02 };
        const double a = std::clamp (source.normal (first), 0.95, 1.05);
        const double b = std::clamp (source.normal (second), 0.9, 1.1);
        return { a, b };
    }

    double finiteOrZero (double v) noexcept { return std::isfinite (v) ? v : 0.0; }
} // namespace

StateVariableFilter::StateVariableFilter()
{
    const auto t = drawTolerances();
    toleranceA = t.a;
    toleranceB = t.b;
}

void StateVariableFilter::prepare (int numChannels, double newSampleRate)
{
    sampleRate = std::max (newSampleRate, 1.0);
    const auto count = static_cast<size_t> (std::max (numChannels, 1));
    ic1.assign (count, 0.0);
    ic2.assign (count, 0.0);
    cutoff = std::min (kMaxCutoffRatio * sampleRate, 1000.0);
    resonance = 0.5;
    storedTemperature = 25.0f;
    updateCoefficients();
}

void StateVariableFilter::setCutoffAndResonance (double cutoffHz, double newResonance) noexcept
{
    cutoff = cutoffHz;
    resonance = newResonance;
    updateCoefficients();
}

void StateVariableFilter::updateCoefficients() noexcept
{
    const double drift = std::clamp (1.0 + temperatureCoefficient * (static_cast<double> (storedTemperature) - 25.0),
                                     0.85, 1.15);
    const double fEff = cutoff * toleranceA * toleranceB * drift;
    const double g = fEff < kMinCutoff ? std::tan (kPi * kMinCutoff / sampleRate)
                                       : std::tan (kPi * std::min (fEff, kMaxCutoffRatio * sampleRate) / sampleRate);
    k = 1.0 / (0.5 + 19.5 * resonance);
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

void StateVariableFilter::setSampleRate (double newSampleRate) noexcept
{
    sampleRate = std::max (newSampleRate, 1.0);
}

void StateVariableFilter::resetState() noexcept
{
    std::fill (ic1.begin(), ic1.end(), 0.0);
    std::fill (ic2.begin(), ic2.end(), 0.0);
}

double StateVariableFilter::saturate (double v, double level) noexcept
{
    if (std::abs (v) <= 0.1)
        return v;
    const double target = v > level ? level : (v < -level ? -level : level * std::tanh (0.4 * v / level));
    return v + 0.08 * (target - v);
}

StateVariableFilter::Outputs StateVariableFilter::processAll (int channel, float x) noexcept
{
    if (ic1.empty())
        return { x, 0.0f, 0.0f };

    const auto i = static_cast<size_t> (clampChannel (channel, getNumChannels()));
    double& s1 = ic1[i];
    double& s2 = ic2[i];

    // Signal-dependent input noise; silence draws nothing, so the noise sequence only moves with signal.
    double u = static_cast<double> (x);
    if (std::abs (u) > kNoiseThreshold)
        u = u + noise.normal (noiseDistribution) * noiseLevel * std::min (std::abs (u), 1.0);

    // Trapezoidal step; the integrators take the unsaturated outputs.
    const double e = u - s2;
    double b = a1 * s1 + a2 * e;
    double l = s2 + a2 * s1 + a3 * e;
    s1 = finiteOrZero (2.0 * b - s1);
    s2 = finiteOrZero (2.0 * l - s2);

    b = saturate (b, saturationLevel);
    l = saturate (l, saturationLevel);

    Outputs out;
    out.lowpass = static_cast<float> (l * kOutputTrim);
    out.highpass = static_cast<float> (((u - k * b) - l) * kOutputTrim);
    out.bandpass = static_cast<float> (b * kOutputTrim);
    return out;
}

} // namespace halvane
