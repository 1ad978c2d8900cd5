#pragma once

// Second-order trapezoidal (zero-delay-feedback) state-variable filter with lowpass, highpass and
// bandpass outputs, a signal-dependent input noise, gentle integrator saturation, a 0.9995 output
// trim and a fixed per-instance component tolerance on the cutoff.
// Audio thread: processAll. Message thread (or the audio thread's in-place rate switch): prepare
// and coefficient updates. Nothing allocates outside prepare.

#include "dsp/ChainConventions.h"
#include "dsp/primitives/GaussianSource.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace halvane
{

class StateVariableFilter
{
public:
    struct Outputs
    {
        float lowpass = 0.0f;
        float highpass = 0.0f;
        float bandpass = 0.0f;
    };

    /** Draws the tolerances (seed 173) and seeds the noise source (seed 59). */
    StateVariableFilter();

    /** Sizes and clears the per-channel state for max(n, 1) channels; default 1 kHz coefficients. */
    void prepare (int numChannels, double sampleRate);

    /** Sets cutoff (Hz, as the user stores it) and normalised resonance (0..1), then recomputes
        damping and the three coefficients. */
    void setCutoffAndResonance (double cutoffHz, double resonance) noexcept;

    /** Recomputes damping and coefficients from the stored cutoff and resonance. */
    void updateCoefficients() noexcept;

    /** Changes the sample rate without touching state, cutoff or resonance (no coefficient update). */
    void setSampleRate (double sampleRate) noexcept;

    /** Zeroes every channel's integrators without resizing. */
    void resetState() noexcept;

    Outputs processAll (int channel, float x) noexcept;

    // processAll in two steps, for callers that read only some outputs: advance() moves the state
    // (noise draw and trapezoidal step), the *Of functions make the outputs from its result. Each
    // output saturates only what it reads, so the outputs nobody reads cost no tanh; the state
    // never depends on them. Only for a prepared filter (a never-prepared one passes its input as
    // lowpass, which processAll handles).

    /** The unsaturated values of one step: the noisy input, bandpass and lowpass. */
    struct Step
    {
        double u, b, l;
    };

    /** Whether the filter has been prepared (has channel state). */
    bool isPrepared() const noexcept { return ! ic1.empty(); }

    /** The input with its signal-dependent noise; draws one deviate when |x| > 1e-10. */
    double noisyInput (float x) noexcept;

    /** Whether an input draws noise. */
    static bool drawsNoise (float x) noexcept { return std::abs (static_cast<double> (x)) > kNoiseThreshold; }

    /** Takes over another filter's noise source and spare deviate. Filters that are seeded alike
        and fed the same inputs draw the same numbers; one of them draws, the others follow. */
    void followNoiseOf (const StateVariableFilter& other) noexcept
    {
        noise = other.noise;
        noiseDistribution = other.noiseDistribution;
    }

    /** The trapezoidal step of one channel on an already noisy input u. */
    Step advance (int channel, double u) noexcept
    {
        return advanceAt (static_cast<size_t> (clampChannel (channel, getNumChannels())), u);
    }

    /** The same for a channel index already within getNumChannels(). */
    Step advanceAt (size_t index, double u) noexcept;

    static float lowpassOf (const Step& s) noexcept { return static_cast<float> (saturate (s.l, kSaturationLevel) * kOutputTrim); }
    static float bandpassOf (const Step& s) noexcept { return static_cast<float> (saturate (s.b, kSaturationLevel) * kOutputTrim); }
    float highpassOf (const Step& s) const noexcept
    {
        return static_cast<float> (((s.u - k * saturate (s.b, kSaturationLevel)) - saturate (s.l, kSaturationLevel)) * kOutputTrim);
    }

    /** The integrator saturation: above |v| = 0.1, v moves 8 % of the way towards
        level * tanh(0.4 v / level) (held at +-level beyond it). Smaller values pass unchanged.
        Never larger in magnitude than v, and of the same sign. */
    static double saturate (double v, double level) noexcept
    {
        if (std::abs (v) <= 0.1)
            return v;
        const double target = v > level ? level : (v < -level ? -level : level * std::tanh (0.4 * v / level));
        return v + 0.08 * (target - v);
    }

    double getSampleRate() const noexcept { return sampleRate; }
    double getCutoff() const noexcept { return cutoff; }
    double getResonance() const noexcept { return resonance; }
    double getDamping() const noexcept { return k; }
    double getToleranceA() const noexcept { return toleranceA; }
    double getToleranceB() const noexcept { return toleranceB; }
    int getNumChannels() const noexcept { return static_cast<int> (ic1.size()); }
    /** Engine state of the noise source, for tests that count draws. */
    std::uint32_t getNoiseState() const noexcept { return noise.state(); }

private:
    static constexpr double kOutputTrim = 0.9995;
    static constexpr double kNoiseThreshold = 1e-10;   // inputs at or below this get no noise (and draw none)
    static constexpr double kSaturationLevel = 2.5;

    static double finiteOrZero (double v) noexcept { return std::isfinite (v) ? v : 0.0; }

    double noiseLevel = 3e-6;
    double temperatureCoefficient = -0.003;   // per degree Celsius
    double sampleRate = 44100.0;
    double cutoff = 1000.0;                   // Hz, before tolerance and temperature factors
    double resonance = 0.5;                   // normalised 0..1
    float storedTemperature = 25.0f;          // nothing changes it: the temperature factor stays 1
    double k = 1.0;                           // damping 1/Q
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double toleranceA = 1.0;                  // drawn at construction
    double toleranceB = 1.0;                  // drawn at construction
    std::vector<double> ic1, ic2;             // per-channel integrator states
    GaussianSource noise { 59 };
    GaussianSource::Distribution noiseDistribution;
};

inline double StateVariableFilter::noisyInput (float x) noexcept
{
    // Signal-dependent input noise; silence draws nothing, so the noise sequence only moves with signal.
    double u = static_cast<double> (x);
    if (std::abs (u) > kNoiseThreshold)
        u = u + noise.normal (noiseDistribution) * noiseLevel * std::min (std::abs (u), 1.0);
    return u;
}

inline StateVariableFilter::Step StateVariableFilter::advanceAt (size_t index, double u) noexcept
{
    double& s1 = ic1[index];
    double& s2 = ic2[index];

    // Trapezoidal step; the integrators take the unsaturated outputs.
    const double e = u - s2;
    const double b = a1 * s1 + a2 * e;
    const double l = s2 + a2 * s1 + a3 * e;
    s1 = finiteOrZero (2.0 * b - s1);
    s2 = finiteOrZero (2.0 * l - s2);
    return { u, b, l };
}

inline StateVariableFilter::Outputs StateVariableFilter::processAll (int channel, float x) noexcept
{
    if (! isPrepared())
        return { x, 0.0f, 0.0f };

    const Step step = advance (channel, noisyInput (x));
    Outputs out;
    out.lowpass = lowpassOf (step);
    out.highpass = highpassOf (step);
    out.bandpass = bandpassOf (step);
    return out;
}

} // namespace halvane
