#pragma once

// Second-order trapezoidal (zero-delay-feedback) state-variable filter with lowpass, highpass and
// bandpass outputs, a signal-dependent input noise, gentle integrator saturation, a 0.9995 output
// trim and a fixed per-instance component tolerance on the cutoff.
// Audio thread: processAll. Message thread (or the audio thread's in-place rate switch): prepare
// and coefficient updates. Nothing allocates outside prepare.

#include "dsp/primitives/GaussianSource.h"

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

    /** The integrator saturation: above |v| = 0.1, v moves 8 % of the way towards
        level * tanh(0.4 v / level) (held at +-level beyond it). Smaller values pass unchanged. */
    static double saturate (double v, double level) noexcept;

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
    double noiseLevel = 3e-6;
    double temperatureCoefficient = -0.003;   // per degree Celsius
    double saturationLevel = 2.5;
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

} // namespace halvane
