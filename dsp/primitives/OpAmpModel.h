#pragma once

// Op-amp output stage model: a slew-rate limit followed by an asymmetric soft clip.
// Used by the equaliser (one per channel) and the mid/side matrix's Precision mode.
// The step is written once for one stage (T = double) or two side by side (T = Pair).

#include "dsp/primitives/FastMath.h"
#include "dsp/primitives/Lanes.h"

namespace halvane
{

struct OpAmpModel
{
    /** A named parameter set (only the constants the model reads). */
    struct Preset
    {
        double slewRate;         // V/s; sets maxStep
        double clipThreshold;    // level above which the soft clip acts
        double clipKnee;         // steepness of the tanh knee
        double negativeScale;    // applied to the clipped negative half-wave
    };

    static const Preset kLM4562;
    static const Preset kTL072CP;

    /** What a step reads and the one state value it keeps, for one stage or two in lanes. */
    template <typename T>
    struct Lanes
    {
        T lastOutput {};       // state: previous output after slew limiting
        T maxStep {};
        T clipThreshold {};
        T clipKnee {};
        T negativeScale {};

        template <typename F, typename... R>
        static void fields (F&& f, R&... r)
        {
            f (r.lastOutput...); f (r.maxStep...); f (r.clipThreshold...); f (r.clipKnee...); f (r.negativeScale...);
        }
    };

    /** One sample: slew limit, then the soft clip above the threshold (the negative rail sits
        lower, and only once clipping). */
    template <typename T>
    static T step (Lanes<T>& s, T v) noexcept
    {
        const T delta = v - s.lastOutput;
        const T limited = lanes::abs (delta) > s.maxStep ? (delta > 0.0 ? s.lastOutput + s.maxStep : s.lastOutput - s.maxStep) : v;
        s.lastOutput = limited;

        const T magnitude = lanes::abs (limited);
        if (! lanes::any (magnitude > s.clipThreshold))
            return limited;
        const T t = fast::tanh (s.clipKnee * (magnitude - s.clipThreshold));
        const T m = s.clipThreshold + t * (1.0 - s.clipThreshold);
        const T clipped = limited >= 0.0 ? m : -m * s.negativeScale;
        return magnitude <= s.clipThreshold ? limited : clipped;
    }

    Preset preset = kTL072CP;
    double sampleRate = 44100.0;
    double samplePeriod = 1.0 / 44100.0;
    double lastOutput = 0.0;     // state: previous output after slew limiting
    double maxStep = 100.0;      // largest change per sample: slewRate * samplePeriod * 0.125

    /** Loads a preset, sets the rate and clears the state (a full prepare). */
    void load (const Preset& p, double rate) noexcept;

    /** Recomputes sampleRate (44100 when rate <= 1), samplePeriod and maxStep; keeps preset and state. */
    void setSampleRate (double rate) noexcept;

    void resetState() noexcept { lastOutput = 0.0; }

    /** This stage's step values, and back after a run (lastOutput is the only state). */
    Lanes<double> lanesOf() const noexcept { return { lastOutput, maxStep, preset.clipThreshold, preset.clipKnee, preset.negativeScale }; }
    void keep (const Lanes<double>& s) noexcept { lastOutput = s.lastOutput; }

    double process (double v) noexcept
    {
        auto s = lanesOf();
        const double out = step (s, v);
        keep (s);
        return out;
    }
};

} // namespace halvane
