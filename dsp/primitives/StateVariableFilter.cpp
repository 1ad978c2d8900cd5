/*
 * Implements the state-variable filter's setup and its two processing paths. prepare() sizes the
 * per-channel integrator states and sets 1 kHz, resonance 0.5 coefficients.
 * setCutoffAndResonance() goes through updateCoefficients(), which folds the two construction-time
 * tolerance factors into the cutoff. processAll() takes one sample through noise, the trapezoidal
 * step and output saturation. highpassBlock() handles chunks, putting channels 0 and 1 into lanes
 * when both exist, and draws a chunk's noise before stepping it.
 */
#include "dsp/primitives/StateVariableFilter.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace halvane
{

namespace
{
    constexpr double kPi = 3.141592653589793;
    constexpr double kMinCutoff = 20.0;         // Hz: lower cutoffs run here
    constexpr double kMaxCutoffRatio = 0.49;    // of the sample rate

    /** The same two draws for every instance: the filters all deviate alike from nominal. */
    struct Tolerances { double a, b; };

    // A fixed seed gives every instance the same pair; the clamps hold the combined cutoff factor
    // between 0.95 × 0.9 = 0.855 and 1.05 × 1.1 = 1.155.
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
    // Drawn once per instance; prepare() never redraws them.
    const auto t = drawTolerances();
    toleranceA = t.a;
    toleranceB = t.b;
}

void StateVariableFilter::prepare (double newSampleRate, int numChannels)
{
    sampleRate = std::max (newSampleRate, 1.0);
    // assign replaces every state with zeros.
    states.assign (static_cast<size_t> (std::max (numChannels, 1)), State<double> {});
    // The default cutoff is 1 kHz, or 0.49 fs when that is lower: 980 Hz at 2000 Hz.
    cutoff = std::min (kMaxCutoffRatio * sampleRate, 1000.0);
    resonance = 0.5;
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
    // The component tolerances move every cutoff alike; the strip's temperature reaches the
    // filters through their users (the equaliser's band frequencies), not here.
    const double fEff = cutoff * toleranceA * toleranceB;
    // The effective cutoff is limited to 20 Hz..0.49 fs, which keeps tan below its pole at pi/2.
    // Example: 1000 Hz at 44100 Hz gives g = tan(0.0712) ≈ 0.0714.
    const double g = fEff < kMinCutoff ? std::tan (kPi * kMinCutoff / sampleRate)
                                       : std::tan (kPi * std::min (fEff, kMaxCutoffRatio * sampleRate) / sampleRate);
    // Resonance 0, 0.5 and 1 give k = 2, about 0.098 and 0.05, a Q of 0.5 to 20.
    coefficients.k = 1.0 / (0.5 + 19.5 * resonance);
    // a2 and a3 are a1 scaled by g and g², so all three share the one denominator.
    coefficients.a1 = 1.0 / (1.0 + g * (g + coefficients.k));
    coefficients.a2 = g * coefficients.a1;
    coefficients.a3 = g * coefficients.a2;
}

void StateVariableFilter::resetState() noexcept
{
    // Keeps the channel count.
    std::fill (states.begin(), states.end(), State<double> {});
}

StateVariableFilter::Outputs StateVariableFilter::processAll (int channel, float x) noexcept
{
    if (! isPrepared())
        return { x, 0.0f, 0.0f };

    double draw = 0.0;
    // Near-silent inputs draw nothing, so they leave the noise sequence where it was.
    if (drawsNoise (x))
        noise.normals (&draw, 1);
    const auto step = advance (stateOf (channel), coefficients, noisy (x, draw));
    // Only the outputs see saturated values; the state has already kept the unsaturated step.
    const double sb = saturate (step.b);
    const double sl = saturate (step.l);
    return { static_cast<float> (lowpassOf (sl)), static_cast<float> (highpassOf (step.u, sb, sl)),
             static_cast<float> (bandpassOf (sb)) };
}

namespace
{
    /** The highpass outputs of a chunk: the steps, then the saturations of all of them at once. */
    template <typename T>
    void highpassChunk (const StateVariableFilter& filter, StateVariableFilter::State<T>& state, const T* u, T* out,
                        int length) noexcept
    {
        constexpr int lanesPerSample = lanes::kCount<T>;
        // b and l are kept so saturation can be applied after the whole chunk has stepped.
        T b[kChunkSize], l[kChunkSize];
        // Arguments are interleaved per sample, band then low, each taking one slot per lane.
        double arguments[static_cast<std::size_t> (2 * kChunkSize * lanesPerSample)];
        // A copy of the starting state, so the chunk can be run again with the finite check.
        const auto initial = state;
        auto run = [&] (auto checked) {
            for (int i = 0; i < length; ++i)
            {
                const auto step = StateVariableFilter::advance<T, decltype (checked)::value> (state, filter.getCoefficients(), u[i]);
                b[i] = step.b;
                l[i] = step.l;
                lanes::store (arguments + (2 * i) * lanesPerSample, StateVariableFilter::saturationArgument (step.b));
                lanes::store (arguments + (2 * i + 1) * lanesPerSample, StateVariableFilter::saturationArgument (step.l));
            }
        };
        run (std::false_type {});
        // A non-finite state never returns to finite by itself, so checking once at the chunk's
        // end catches any step that went bad.
        if (! StateVariableFilter::isFinite (state))
        {
            state = initial;
            run (std::true_type {});
        }
        // One batched tanh over all 2 × length × lanes arguments replaces a call per value.
        fast::tanhInPlace (arguments, 2 * length * lanesPerSample);
        for (int i = 0; i < length; ++i)
        {
            const T sb = StateVariableFilter::saturateWith (b[i], lanes::load<T> (arguments + (2 * i) * lanesPerSample));
            const T sl = StateVariableFilter::saturateWith (l[i], lanes::load<T> (arguments + (2 * i + 1) * lanesPerSample));
            out[i] = filter.highpassOf (u[i], sb, sl);
        }
    }
} // namespace

HALVANE_BLOCK_PASS
void StateVariableFilter::highpassBlock (const float* const* input, float* const* output, int firstChannel, int count,
                                         int numSamples) noexcept
{
    // Matches processAll, whose highpass output is 0 when unprepared.
    if (! isPrepared())
    {
        for (int c = 0; c < count; ++c)
            std::fill (output[c], output[c] + numSamples, 0.0f);
        return;
    }

    for (int start = 0; start < numSamples; start += kChunkSize)
    {
        // The last chunk may be shorter than kChunkSize.
        const int length = std::min (kChunkSize, numSamples - start);
        // The lane path needs the first two channels of a filter holding at least two states.
        if (count >= 2 && firstChannel == 0 && getNumChannels() >= 2)
        {
            Pair u[kChunkSize], out[kChunkSize];
            noisyInputs (input, start, length, u);
            // Both channels' integrators are packed into one lane state and unpacked after the
            // chunk.
            auto state = lanes::join<State> (states[0], states[1]);
            highpassChunk (*this, state, u, out, length);
            lanes::split<State> (state, states[0], states[1]);
            for (int i = 0; i < length; ++i)
            {
                output[0][start + i] = static_cast<float> (out[i][0]);
                output[1][start + i] = static_cast<float> (out[i][1]);
            }
        }
        else if (count == 1)
        {
            double u[kChunkSize], out[kChunkSize];
            noisyInputs (input, start, length, u);
            // stateOf maps the channel index into range.
            highpassChunk (*this, stateOf (firstChannel), u, out, length);
            for (int i = 0; i < length; ++i)
                output[0][start + i] = static_cast<float> (out[i]);
        }
        else
        {
            // Two channels through a one-channel filter: they share its state, one sample after another.
            for (int i = start; i < start + length; ++i)
                for (int c = 0; c < count; ++c)
                    output[c][i] = processAll (firstChannel + c, input[c][i]).highpass;
        }
    }
}

} // namespace halvane
