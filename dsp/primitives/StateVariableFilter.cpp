#include "dsp/primitives/StateVariableFilter.h"

#include <algorithm>
#include <cmath>

namespace halvane
{

namespace
{
    constexpr double kPi = 3.141592653589793;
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

} // namespace halvane
