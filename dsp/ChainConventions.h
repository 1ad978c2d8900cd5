#pragma once

// Conventions shared by every stage of the channel strip: the one-pole parameter smoother and the
// temperature drift factors. Each stage owns its smoothers; the chain sets their targets once per
// block and the stage advances them per sample.

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halvane
{

/** Samples a chunked block pass handles at a time, in every stage: the passes keep a chunk's
    intermediate values in arrays on the stack (a few kilobytes, in the first-level cache), and a
    chunk's tanh and logarithms fill whole vector registers. */
inline constexpr int kChunkSize = 64;

/** The stages' block passes are built three times on x86-64 Linux with GCC: for AVX-512, for AVX2
    and for the portable instruction set, the processor's best picked when the library loads. The
    wider sets give the two-lane steps more registers and non-destructive instruction forms; they
    run the same operations in the same order (no fused multiply-add: contraction is off), so every
    processor gets the same results. Clang builds (the sanitizer builds) keep the portable set
    alone: Clang 14 does not link multiversioned member functions and templates called from other
    files (their resolvers are left undefined). */
#if defined(__linux__) && defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
 #define HALVANE_BLOCK_PASS __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define HALVANE_BLOCK_PASS
#endif

/** Reference temperature of every drift law, in degrees Celsius. */
inline constexpr double kReferenceTemperature = 25.0;

/** Step fraction of a 20 ms one-pole smoother at rate fs: 1/(0.02 fs), or 1 at very low rates. */
inline double smoothingCoefficient (double fs) noexcept
{
    const double samples = 0.02 * fs;
    return samples > 1.0 ? 1.0 / samples : 1.0;
}

/** A one-pole parameter smoother: y <- y + (target - y) * c, in single precision.
    The coefficient is computed in double precision at prepare and used rounded to float. */
struct ParamSmoother
{
    float current = 0.0f;    // value reaching the audio
    float target = 0.0f;     // set at each block head
    double coeff = 1.0;      // step fraction, double as computed at prepare
    float coeffF = 1.0f;     // the same, rounded once for the per-sample step

    /** Sets the coefficient for rate fs and jumps to the target (a prepared stage starts without ramp). */
    void prepare (double fs) noexcept
    {
        setCoefficient (smoothingCoefficient (fs));
        current = target;
    }

    void setCoefficient (double c) noexcept
    {
        coeff = c;
        coeffF = static_cast<float> (c);
    }

    float step() noexcept
    {
        current = current + (target - current) * coeffF;
        return current;
    }

    /** Whether step() leaves current exactly as it is, bit for bit: at its target, or stuck within
        a rounding step of it. A step depends only on current, target and the coefficient, so every
        later step until the target moves does the same, and a block of them may be skipped. */
    bool isSettled() const noexcept
    {
        const float next = current + (target - current) * coeffF;
        return std::memcmp (&next, &current, sizeof next) == 0;
    }
};

/** Temperature drift factors, from dT = T - 25 degrees Celsius. */
namespace temperature
{
    inline double delta (double celsius) noexcept { return celsius - kReferenceTemperature; }

    /** Equaliser band frequencies, single precision. */
    inline float eqFrequencyFactor (float celsius) noexcept
    {
        return std::max (1.0f - 0.003f * (celsius - 25.0f), 0.5f);
    }

    /** Rectifier internal resistance (nominal 25 ohms). */
    inline double rectifierResistanceFactor (double celsius) noexcept
    {
        return std::max (1.0 + 0.002 * delta (celsius), 0.5);
    }

    /** Tube preamp gain. */
    inline double preampGain (double celsius) noexcept
    {
        const double dT = delta (celsius);
        return std::clamp (1.0 + 0.003 * dT - 0.00005 * dT * dT, 0.7, 1.2);
    }

    /** Tube preamp grid-current charge rate factor. */
    inline double gridChargeFactor (double celsius) noexcept
    {
        return 1.0 + 0.005 * std::max (delta (celsius), 0.0);
    }

    /** Tube preamp hum-modulated noise factor. */
    inline double humNoiseFactor (double celsius) noexcept
    {
        return 1.0 + 0.02 * std::max (delta (celsius), 0.0);
    }
} // namespace temperature

/** A level bound below which 20 log10(level) cannot exceed thresholdDb: 10^(thresholdDb/20) less a
    relative margin of 1e-6. A detector at or below it is under its threshold, so the log10 (and
    the gain law that yields unity gain there) need not be evaluated; the result is the same bits.
    The margin, -8.7e-6 dB, dwarfs every rounding involved (log10 and pow are accurate to a few
    ulps, a few 1e-15 dB here). -1 (never under) when the threshold is below floorDb, the level a
    detector reports for silence, or is not a number. */
inline double levelBelowThreshold (double thresholdDb, double floorDb) noexcept
{
    if (! (thresholdDb >= floorDb))
        return -1.0;
    return std::pow (10.0, thresholdDb / 20.0) * (1.0 - 1e-6);
}

/** Clamps a channel index into a stage's prepared channel count (the last channel serves beyond it). */
inline int clampChannel (int channel, int count) noexcept
{
    return std::clamp (channel, 0, std::max (count - 1, 0));
}

} // namespace halvane
