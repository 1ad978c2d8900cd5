#pragma once

// Second-order trapezoidal (zero-delay-feedback) state-variable filter with lowpass, highpass and
// bandpass outputs, a signal-dependent input noise, gentle integrator saturation, a 0.9995 output
// trim and a fixed per-instance component tolerance on the cutoff.
//
// Written once as small steps on a per-channel state record: noisy input, the trapezoidal step
// (the state takes the unsaturated values) and the outputs, each saturating only what it reads.
// processAll() runs them for one sample; the block passes run the step over a chunk of samples,
// two channels in the lanes of a Pair, and saturate the chunk's outputs after it (the saturation
// lies outside the recursion), the noise of the chunk drawn before.
// Audio thread: processAll, the block passes. Message thread (or the audio thread's in-place rate
// switch): prepare and coefficient updates. Nothing allocates outside prepare.

#include "dsp/ChainConventions.h"
#include "dsp/primitives/FastMath.h"
#include "dsp/primitives/GaussianSource.h"
#include "dsp/primitives/Lanes.h"

#include <cstddef>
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

    /** One channel's integrators (T = double) or two channels' side by side (T = Pair). */
    template <typename T>
    struct State
    {
        T ic1 {}, ic2 {};

        template <typename F, typename... R>
        static void fields (F&& f, R&... r) { f (r.ic1...); f (r.ic2...); }
    };

    /** Damping and the three coefficients, the same for every channel. */
    struct Coefficients
    {
        double k = 1.0;   // damping 1/Q
        double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    };

    /** The unsaturated values of one step: the noisy input, bandpass and lowpass. */
    template <typename T>
    struct Step
    {
        T u, b, l;
    };

    static constexpr double kOutputTrim = 0.9995;
    static constexpr double kSaturationLevel = 2.5;
    static constexpr double kNoiseLevel = 3e-6;
    static constexpr double kNoiseThreshold = 1e-10;   // inputs at or below it get no noise (and draw none)

    /** Draws the tolerances (seed 173) and seeds the noise source (seed 59). */
    StateVariableFilter();

    /** Sizes and clears the per-channel state for max(n, 1) channels; default 1 kHz coefficients. */
    void prepare (double sampleRate, int numChannels);

    /** Sets cutoff (Hz, as the user stores it) and normalised resonance (0..1), then recomputes
        damping and the three coefficients. */
    void setCutoffAndResonance (double cutoffHz, double resonance) noexcept;

    /** Zeroes every channel's integrators without resizing. */
    void resetState() noexcept;

    /** Whether the filter has been prepared (has channel state). */
    bool isPrepared() const noexcept { return ! states.empty(); }

    //==============================================================================
    // The model's steps.

    /** The trapezoidal step on a noisy input u; non-finite states restart from 0. A state that
        becomes non-finite never comes back by itself (inf - inf and NaN stay NaN), so a chunk of
        steps may run without the test (checked = false) when the states are finite at its end; a
        chunk that ends otherwise is run again from its start with it. */
    template <typename T, bool checked = true>
    static Step<T> advance (State<T>& s, const Coefficients& c, T u) noexcept
    {
        const T e = u - s.ic2;
        const T b = c.a1 * s.ic1 + c.a2 * e;
        const T l = s.ic2 + c.a2 * s.ic1 + c.a3 * e;
        s.ic1 = 2.0 * b - s.ic1;
        s.ic2 = 2.0 * l - s.ic2;
        if constexpr (checked)
        {
            s.ic1 = finiteOrZero (s.ic1);
            s.ic2 = finiteOrZero (s.ic2);
        }
        return { u, b, l };
    }

    /** Whether every lane of a state is finite. */
    template <typename T>
    static bool isFinite (const State<T>& s) noexcept { return ! lanes::any ((s.ic1 - s.ic1) + (s.ic2 - s.ic2) != 0.0); }

    /** The saturation's tanh argument for an integrator output v. */
    template <typename T>
    static T saturationArgument (T v) noexcept { return 0.4 * v / kSaturationLevel; }

    /** The integrator saturation, given tanh (saturationArgument (v)): above |v| = 0.1, v moves 8 % of
        the way towards 2.5 tanh (0.4 v / 2.5), held at +-2.5 beyond it. */
    template <typename T>
    static T saturateWith (T v, T tanhOfArgument) noexcept
    {
        const T target = v > kSaturationLevel ? lanes::broadcast<T> (kSaturationLevel)
                       : (v < -kSaturationLevel ? lanes::broadcast<T> (-kSaturationLevel) : kSaturationLevel * tanhOfArgument);
        return lanes::abs (v) <= 0.1 ? v : v + 0.08 * (target - v);
    }

    /** The same, computing the tanh only where it is used (one sample). */
    static double saturate (double v) noexcept
    {
        return std::abs (v) <= 0.1 ? v : saturateWith (v, fast::tanh (saturationArgument (v)));
    }

    /** The outputs from the saturated band (sb) and low (sl) values. */
    template <typename T> static T lowpassOf (T sl) noexcept { return lanes::toFloat (sl * kOutputTrim); }
    template <typename T> static T bandpassOf (T sb) noexcept { return lanes::toFloat (sb * kOutputTrim); }
    template <typename T> T highpassOf (T u, T sb, T sl) const noexcept
    {
        return lanes::toFloat (((u - coefficients.k * sb) - sl) * kOutputTrim);
    }

    /** The input with its signal-dependent noise, given the draw for it (used only when |x| > 1e-10). */
    static double noisy (double x, double draw) noexcept
    {
        return std::abs (x) > kNoiseThreshold ? x + draw * kNoiseLevel * std::min (std::abs (x), 1.0) : x;
    }

    /** Whether an input draws noise. */
    static bool drawsNoise (double x) noexcept { return std::abs (x) > kNoiseThreshold; }

    //==============================================================================
    /** One sample of one channel: the three outputs. A never-prepared filter passes x as lowpass. */
    Outputs processAll (int channel, float x) noexcept;

    /** The noisy inputs of a chunk of samples of count (1 or 2) channels: u[i] in lanes, the draws
        taken in order (channel 0 then 1 in each sample period). */
    template <typename T>
    void noisyInputs (const float* const* channels, int start, int length, T* u) noexcept;

    /** The highpass output of count (1 or 2) channels over a block, channel firstChannel + k from
        input[k] to output[k] (which may be the same); the same results as processAll per sample. */
    void highpassBlock (const float* const* input, float* const* output, int firstChannel, int count,
                        int numSamples) noexcept;

    /** Takes over another filter's noise source. Filters seeded alike and fed the same inputs draw
        the same numbers; one of them draws, the others follow. */
    void followNoiseOf (const StateVariableFilter& other) noexcept { noise = other.noise; }

    const Coefficients& getCoefficients() const noexcept { return coefficients; }
    State<double>& stateOf (int channel) noexcept { return states[static_cast<size_t> (clampChannel (channel, getNumChannels()))]; }

    double getSampleRate() const noexcept { return sampleRate; }
    double getCutoff() const noexcept { return cutoff; }
    double getResonance() const noexcept { return resonance; }
    double getDamping() const noexcept { return coefficients.k; }
    double getToleranceA() const noexcept { return toleranceA; }
    double getToleranceB() const noexcept { return toleranceB; }
    int getNumChannels() const noexcept { return static_cast<int> (states.size()); }
    /** Engine state of the noise source, for tests that count draws. */
    std::uint32_t getNoiseState() const noexcept { return noise.state(); }

private:
    template <typename T>
    static T finiteOrZero (T v) noexcept { return v - v == 0.0 ? v : T {}; }   // v - v is NaN for inf and NaN

    void updateCoefficients() noexcept;

    double sampleRate = 44100.0;
    double cutoff = 1000.0;                   // Hz, before the tolerance factors
    double resonance = 0.5;                   // normalised 0..1
    Coefficients coefficients;
    double toleranceA = 1.0;                  // drawn at construction
    double toleranceB = 1.0;                  // drawn at construction
    std::vector<State<double>> states;        // per channel
    GaussianSource noise { 59 };
};

template <typename T>
void StateVariableFilter::noisyInputs (const float* const* channels, int start, int length, T* u) noexcept
{
    constexpr int count = lanes::kCount<T>;
    double draws[kChunkSize * 2];
    int needed = 0;
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < count; ++c)
            needed += drawsNoise (channels[c][start + i]) ? 1 : 0;
    noise.normals (draws, needed);

    if (needed == count * length)
    {
        // Every sample draws (the usual case with a signal): in lanes, draws in channel order.
        for (int i = 0; i < length; ++i)
        {
            T x {}, draw {};
            for (int c = 0; c < count; ++c)
            {
                lanes::set (x, c, static_cast<double> (channels[c][start + i]));
                lanes::set (draw, c, draws[i * count + c]);
            }
            u[i] = x + draw * kNoiseLevel * lanes::min (lanes::abs (x), lanes::broadcast<T> (1.0));
        }
        return;
    }

    int next = 0;
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < count; ++c)
        {
            const double x = channels[c][start + i];
            lanes::set (u[i], c, drawsNoise (x) ? noisy (x, draws[next++]) : x);
        }
}

} // namespace halvane
