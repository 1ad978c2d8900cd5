#pragma once

// Feed-forward RMS compressor with a model of VCA non-linearity: a soft-limited square-law
// detector with an RC timing network (attack and release resistances into one capacitor), a
// threshold/ratio law with an optional 6 dB soft knee, a fixed-step gain smoother and the VCA's
// colour (an even-order term that exists only through the cell's gain tolerance, an odd-order term
// growing with gain reduction, a tanh clip near the rail).
// Engine of the compressor's "VCA" mode and of the brickwall limiter.
//
// The steps are written once on a channel record, for one channel (T = double) or two side by
// side (T = Pair): the detector's soft limit (its tanh depends only on the input, so the block
// pass takes it for a chunk at once), the gain (detector, timing, gain law, smoothing), the colour
// and the output mix. process() runs them for one sample.
// Audio thread: process, processBlock. Message thread (or the audio thread's in-place rate switch,
// which keeps the channel count and so does not allocate): prepare and reset.

#include "dsp/ChainConventions.h"
#include "dsp/primitives/FastMath.h"
#include "dsp/primitives/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvane
{

class VcaCompressor
{
public:
    static constexpr double kCubeCoefficient = 8e-4;      // odd-order colour, scaled by gain reduction
    static constexpr double kSquareCoefficient = 3e-4;    // even-order colour, scaled by (g_v - 1)
    static constexpr double kClipLevel = 10.0;            // the clip starts at 0.8 of it
    static constexpr double kDetectorScale = 0.65;        // soft limit of the detector input
    static constexpr double kTimingCapacitance = 1e-6;    // farads
    static constexpr double kResetResistance = 300.0;     // ohms: the timing network after a reset
    static constexpr double kGainStep = 0.01;             // gain smoother step per sample, rate independent
    static constexpr double kFloorDb = -200.0;            // level of the detector's 1e-10 floor

    /** Settings, all normalised 0..1 (output 0.5 is unity). */
    struct Params
    {
        float threshold = 1.0f;
        float ratio = 0.0f;
        float attack = 0.0f;
        float release = 0.0f;
        float output = 0.5f;
        float mix = 1.0f;
        bool hardKnee = false;
    };

    /** A channel's detector and gain: one channel (T = double) or two side by side (T = Pair). */
    template <typename T>
    struct State
    {
        T detector {};                            // mean-square level
        T previousDetector {};
        T gain = lanes::broadcast<T> (1.0);       // smoothed linear gain, also what the meters show

        template <typename F, typename... R>
        static void fields (F&& f, R&... r) { f (r.detector...); f (r.previousDetector...); f (r.gain...); }
    };

    /** Everything of a Params record and the sample rate that does not depend on the signal. */
    struct Coefficients
    {
        double attackAlpha = 1.0;         // detector coefficient while the detector input rises
        double releaseAlpha = 1.0;        // ... and while it falls
        double thresholdDb = 0.0;
        double quietLevel = -1.0;         // RMS level at or below which the gain law is 0 dB (levelBelowThreshold)
        double slope = 0.0;               // 1 - 1/ratio
        bool hardKnee = false;
        double outputGain = 1.0;          // 4 output^2
        double mix = 1.0;                 // clamped to [0, 1]
    };

    //==============================================================================
    // The model's steps.

    /** The detector's soft limit of input a is 2 s tanh (a / (2 s)), s the detector scale: its
        tanh argument, and the limit from the tanh. */
    template <typename T> static T softLimitArgument (T a) noexcept { return a * 0.5 / kSoftLimitScale; }
    template <typename T> static T softLimit (T tanhOfArgument) noexcept { return 2.0 * kSoftLimitScale * tanhOfArgument; }

    /** Detector, timing, gain law and gain smoothing on the soft-limited detector input; returns G. */
    template <typename T>
    static T gainStep (State<T>& r, const Coefficients& c, T limited) noexcept
    {
        // Soft-limited square-law detector into the RC timing network: the attack resistance while
        // the detector input rises, else the release one.
        const T d = limited * limited;
        const T alpha = d > r.previousDetector ? lanes::broadcast<T> (c.attackAlpha) : lanes::broadcast<T> (c.releaseAlpha);
        r.detector = r.detector + alpha * (d - r.detector);
        r.previousDetector = r.detector;

        // Under the threshold the gain law gives 0 dB and the target 10^0 = 1: the logarithm and
        // the power are taken only for a lane above it.
        const T level = lanes::max (lanes::sqrt (lanes::max (r.detector, lanes::broadcast<T> (1e-20))), lanes::broadcast<T> (1e-10));
        T target = lanes::broadcast<T> (1.0);
        if (lanes::any (! (level <= c.quietLevel)))
            for (int k = 0; k < lanes::kCount<T>; ++k)
                if (! (lanes::get (level, k) <= c.quietLevel))
                    lanes::set (target, k, std::clamp (std::pow (10.0, gainLawDb (20.0 * std::log10 (lanes::get (level, k)), c) / 20.0),
                                                       0.001, 1.0));
        r.gain = r.gain + kGainStep * (target - r.gain);
        return r.gain;
    }

    /** The VCA colour on a gain-controlled sample v at gain g with cell tolerance t: even-order term
        (t - 1) 3e-4 v|v|, odd-order term 8e-4 max(1 - g, 0) v^3, then a tanh clip above 8. */
    template <typename T>
    static T colour (T v, double tolerance, T gain) noexcept
    {
        v = v + (tolerance - 1.0) * kSquareCoefficient * v * lanes::abs (v);
        v = v + kCubeCoefficient * lanes::max (1.0 - gain, lanes::broadcast<T> (0.0)) * v * v * v;
        const auto clipping = lanes::abs (v) > 0.8 * kClipLevel;
        if (! lanes::any (clipping))
            return v;
        return clipping ? kClipLevel * fast::tanh (v / kClipLevel) : v;
    }

    /** Output gain and mix of the dry input x and the coloured signal lv, in single precision. */
    template <typename T>
    static T mixOutput (double outputGain, double mix, T x, T lv) noexcept
    {
        return lanes::toFloat (((1.0 - mix) * x) * outputGain + lv * outputGain * mix);
    }

    template <typename T>
    static T mixOutput (const Coefficients& c, T x, T lv) noexcept { return mixOutput (c.outputGain, c.mix, x, lv); }

    /** Soft limit (given its tanh), gain and colour of one sample x: returns the coloured signal Lv and G. */
    template <typename T>
    struct Core
    {
        T coloured;   // Lv
        T gain;       // G
    };

    template <typename T>
    Core<T> core (State<T>& r, const Coefficients& c, T softLimitTanh, T x) const noexcept
    {
        const T g = gainStep (r, c, softLimit (softLimitTanh));
        return { colour (toleranceGain * g * x, toleranceGain, g), g };
    }

    //==============================================================================
    /** Draws the gain tolerance g_v (seed 500). */
    VcaCompressor();

    /** The VCA cell's gain tolerance: one draw of a fresh seed-500 source, N(1, 0.003) clamped to
        [0.995, 1.005]. Every draw gives the same value. */
    static double drawToleranceGain() noexcept;

    /** Sizes max(n, 1) channel records (no allocation when the count is unchanged) and resets them. */
    void prepare (double sampleRate, int numChannels);

    /** Resets every record as prepare does, without resizing. */
    void reset() noexcept;

    /** Signal-independent values for a settings record at the present sample rate. */
    Coefficients makeCoefficients (const Params& params) const noexcept;

    /** One sample of one channel, detecting on the signal itself. */
    float process (int channel, float x, const Coefficients& coefficients) noexcept;

    /** The same from a settings record. */
    float process (int channel, float x, const Params& params) noexcept { return process (channel, x, makeCoefficients (params)); }

    /** process (channel, x, coefficients) over a block of numChannels (1 or 2) channels, in place,
        channel 0 then 1 in each sample period. */
    void processBlock (float* const* channels, int numChannels, int numSamples, const Coefficients& coefficients) noexcept;

    /** The chunked form for a caller that owns the loop (the compressor's "VCA" mode): the soft
        limits' tanh of detector inputs a[0 .. length), two lanes when T is a Pair. */
    template <typename T>
    static void softLimitTanhs (const T* a, T* tanhs, int length) noexcept;

    double getToleranceGain() const noexcept { return toleranceGain; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return static_cast<int> (states.size()); }
    /** The channel's smoothed gain: what the gain-reduction meter shows (1 = no reduction). */
    double getMeterGain (int channel) const noexcept { return states[static_cast<std::size_t> (channel)].gain; }
    State<double>& stateOf (int channel) noexcept { return states[static_cast<std::size_t> (clampChannel (channel, getNumChannels()))]; }
    const State<double>& getState (int channel) const noexcept { return states[static_cast<std::size_t> (channel)]; }

private:
    static constexpr double kSoftLimitScale = kDetectorScale > 0.05 ? kDetectorScale : 0.05;

    static double detectorAlpha (double resistance, double sampleRate) noexcept;
    static double gainLawDb (double levelDb, const Coefficients& coefficients) noexcept;

    double toleranceGain;           // g_v
    double sampleRate = 44100.0;
    std::vector<State<double>> states;
};

template <typename T>
void VcaCompressor::softLimitTanhs (const T* a, T* tanhs, int length) noexcept
{
    double arguments[static_cast<std::size_t> (kChunkSize * lanes::kCount<T>)];
    for (int i = 0; i < length; ++i)
        lanes::store (arguments + i * lanes::kCount<T>, softLimitArgument (a[i]));
    fast::tanhInPlace (arguments, length * lanes::kCount<T>);
    for (int i = 0; i < length; ++i)
        tanhs[i] = lanes::load<T> (arguments + i * lanes::kCount<T>);
}

} // namespace halvane
