/*
 * Converts between a knob's stored plain value and what the panel, typed input and hosts show.
 * lawFor picks, per parameter, a unit and a pair of increasing function pointers (plain to shown,
 * shown to plain). shownUnit, shownText, hostValue, plainFromHostValue and hostRange each ask
 * lawFor first. Without a law they fall back to the parameter table's own unit, step and range.
 * Text and host values therefore come from the same law as the typed-value inverse.
 */
#include "plugin/KnobLaws.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace halvane::knoblaw
{
namespace
{
// Square-root laws invert through this. A shown value below the law's floor makes the radicand
// negative, and this returns plain 0 instead of not-a-number.
double rootOfPositive (double v) noexcept { return v > 0.0 ? std::sqrt (v) : 0.0; }

double tenthsScale (double v) noexcept { return 10.0 * v; }
double fromTenthsScale (double x) noexcept { return x / 10.0; }

double percent (double v) noexcept { return 100.0 * v; }
double fromPercent (double x) noexcept { return x / 100.0; }

// Vari-mu input drive: 1 + 15 v^2 as a gain, 0 to +24 dB.
double compInputDb (double v) noexcept { return 20.0 * std::log10 (1.0 + 15.0 * v * v); }
// Example: +24.08 dB gives 10^(24.08/20) ≈ 16, then (16 - 1) / 15 = 1 and a root of 1. Any dB
// below 0 gives a negative radicand and so 0.
double fromCompInputDb (double db) noexcept { return rootOfPositive ((std::pow (10.0, db / 20.0) - 1.0) / 15.0); }

double thresholdDb (double v) noexcept { return -40.0 + 40.0 * v; }
double fromThresholdDb (double db) noexcept { return (db + 40.0) / 40.0; }

// Make-up gain 4 v^2: off at 0, +12 dB at 1.
double compOutputDb (double v) noexcept { return 20.0 * std::log10 (4.0 * v * v); }
double fromCompOutputDb (double db) noexcept { return rootOfPositive (std::pow (10.0, db / 20.0) / 4.0); }

// Quadratic, so the low ratios get most of the travel: v = 0.5 gives 1.5 + 12.125 = 13.625:1.
double ratio (double v) noexcept { return 1.5 + 48.5 * v * v; }
double fromRatio (double r) noexcept { return rootOfPositive ((r - 1.5) / 48.5); }

double attackMs (double v) noexcept { return 0.1 + 79.9 * v * v; }
double fromAttackMs (double ms) noexcept { return rootOfPositive ((ms - 0.1) / 79.9); }

double compReleaseMs (double v) noexcept { return 50.0 + 1150.0 * v * v; }
double fromCompReleaseMs (double ms) noexcept { return rootOfPositive ((ms - 50.0) / 1150.0); }

double ceilingDb (double v) noexcept { return -20.0 + 20.0 * v; }
double fromCeilingDb (double db) noexcept { return (db + 20.0) / 20.0; }

// Exponential from 10 ms at 0 to 500 ms at 1; mid-knob gives 10 × √50 ≈ 70.7 ms.
double limiterReleaseMs (double v) noexcept { return 10.0 * std::pow (50.0, v); }
// A non-positive time has no logarithm and maps to 0.
double fromLimiterReleaseMs (double ms) noexcept { return ms > 0.0 ? std::log (ms / 10.0) / std::log (50.0) : 0.0; }
} // namespace

std::optional<Law> lawFor (params::Index parameter) noexcept
{
    // Every other index, count included, is listed with no default, so a compiler's switch warning
    // points at any parameter added later without a decision here.
    switch (parameter)
    {
        case params::tubeDrive:
        case params::tubeAge:
        case params::tubeSatDrive:
        case params::tubeSatAge:        return Law { Unit::scale, tenthsScale, fromTenthsScale };
        case params::compInput:         return Law { Unit::decibel, compInputDb, fromCompInputDb };
        case params::compThreshold:     return Law { Unit::decibel, thresholdDb, fromThresholdDb };
        case params::compOutput:        return Law { Unit::decibel, compOutputDb, fromCompOutputDb };
        case params::compMix:
        case params::optLevelerAmount:  return Law { Unit::percent, percent, fromPercent };
        case params::compRatio:         return Law { Unit::ratio, ratio, fromRatio };
        case params::compAttack:        return Law { Unit::milliseconds, attackMs, fromAttackMs };
        case params::compRelease:       return Law { Unit::milliseconds, compReleaseMs, fromCompReleaseMs };
        case params::limiterCeiling:    return Law { Unit::decibel, ceilingDb, fromCeilingDb };
        case params::limiterRelease:    return Law { Unit::milliseconds, limiterReleaseMs, fromLimiterReleaseMs };

        case params::inputTrim:
        case params::tubeBias:
        case params::tubeVoltage:
        case params::tubeType:
        case params::sagDepth:
        case params::supplyRipple:
        case params::hpfEnabled:
        case params::optLevelerEnabled:
        case params::eqLowFreq:
        case params::eqLowGain:
        case params::eqLmFreq:
        case params::eqLmGain:
        case params::eqLmQ:
        case params::eqHmFreq:
        case params::eqHmGain:
        case params::eqHmQ:
        case params::eqHighFreq:
        case params::eqHighGain:
        case params::eqCompOrder:
        case params::compEnabled:
        case params::compType:
        case params::compTimeConst:
        case params::compScHpf:
        case params::compStereoLink:
        case params::tubeSatEnabled:
        case params::tubeSatBias:
        case params::limiterEnabled:
        case params::outputTrim:
        case params::outTransformer:
        case params::oversample:
        case params::msEnabled:
        case params::msMode:
        case params::msMidGain:
        case params::msSideGain:
        case params::temperature:
        case params::eqEnabled:
        case params::count:
            break;
    }
    return std::nullopt;
}

Unit shownUnit (params::Index parameter) noexcept
{
    if (const auto law = lawFor (parameter))
        return law->unit;

    switch (params::info (parameter).unit)
    {
        case params::Unit::decibel: return Unit::decibel;
        case params::Unit::hertz:   return Unit::hertz;
        case params::Unit::celsius: return Unit::celsius;
        case params::Unit::none:    break;
    }
    // A parameter with no unit, such as a Q, shows a bare number.
    return Unit::scale;
}

namespace
{
/** x with a fixed number of decimals; a value that rounds to zero has no sign. */
std::string fixed (double x, int decimals, bool withPlusSign = false)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, x);
    std::string s (text);
    // Only minus signs, zeros and points means the text rounds to zero, so "-0.0" loses its sign
    // and no plus is added.
    if (s.find_first_not_of ("-0.") == std::string::npos)   // "-0.0", "0.00": zero
        return s[0] == '-' ? s.substr (1) : s;
    return withPlusSign && x > 0.0 ? "+" + s : s;
}

/** A whole number of a count that may sit a rounding error below a grid value: 0.29 on the
    knob's 0.001 grid reads 29 %, not 28 %. */
long wholePart (double x) noexcept
{
    // Example: 0.29 × 100 may come out as 28.99999…, which floors to 28; the 1e-6 nudge lifts it
    // to 29.
    return static_cast<long> (std::floor (x + 1.0e-6));
}

/** How many decimals a parameter's step shows: 0.01 two, 0.001 three. */
int decimalsOfStep (float step) noexcept
{
    int decimals = 0;
    // Step 0.01: 0.01 → 0.1 → 1.0 counts two decimals. The 0.999 bound absorbs a float step like
    // 0.01f landing just under 1 after scaling. The cap of 6 stops the loop for a step of zero.
    for (double s = static_cast<double> (step); decimals < 6 && s < 0.999; s *= 10.0)
        ++decimals;
    return decimals;
}
} // namespace

std::string shownText (params::Index parameter, float plain)
{
    const auto& info = params::info (parameter);
    const auto value = static_cast<double> (plain);

    if (const auto law = lawFor (parameter))
    {
        const auto shown = law->toShown (value);
        switch (law->unit)
        {
            case Unit::scale:
                return fixed (shown, 1);
            case Unit::decibel:
                // Written as not-greater-or-equal so that the minus infinity at plain 0 and
                // anything below −60 dB both read "off".
                if (parameter == params::compOutput && ! (shown >= kCompOutputOffDb))
                    return "off";
                // The gains that add level carry their sign; a threshold or ceiling is never above 0.
                return fixed (shown, 1, parameter == params::compInput || parameter == params::compOutput) + " dB";
            case Unit::percent:
                return std::to_string (wholePart (shown)) + "%";
            case Unit::ratio:
                return fixed (shown, 1) + ":1";
            case Unit::milliseconds:
                if (parameter == params::compAttack)
                    return fixed (shown, 1) + " ms";
                // Switching at 999.5 keeps "1000 ms" from ever appearing: 1200 ms (the release at
                // full) reads "1.20 s".
                return shown < 999.5 ? fixed (shown, 0) + " ms" : fixed (shown / 1000.0, 2) + " s";
            case Unit::hertz:
            // No law uses these units; the parameter's own unit below formats them.
            case Unit::celsius:
                break;
        }
    }

    switch (info.unit)
    {
        // Trims and gains keep their sign and as many decimals as their step, e.g. "+4.80 dB" for
        // a 0.01 step.
        case params::Unit::decibel: return fixed (value, decimalsOfStep (info.interval), true) + " dB";
        case params::Unit::hertz:
            // The 999.95 bound keeps "1000.0 Hz" from appearing: 999.96 reads "1.00 kHz".
            return value < 999.95 ? fixed (value, 1) + " Hz" : fixed (value / 1000.0, 2) + " kHz";
        case params::Unit::celsius: return fixed (value, 1) + " \xc2\xb0" "C";
        case params::Unit::none: break;
    }
    return fixed (value, decimalsOfStep (info.interval));
}

double hostValue (params::Index parameter, float plain) noexcept
{
    const auto law = lawFor (parameter);
    if (! law.has_value())
        return static_cast<double> (plain);

    const auto shown = law->toShown (static_cast<double> (plain));
    // Flooring the make-up gain turns its minus infinity at plain 0 into −60 dB, a finite number
    // hosts can show.
    return parameter == params::compOutput ? std::max (shown, kCompOutputOffDb) : shown;
}

float plainFromHostValue (params::Index parameter, double value) noexcept
{
    const auto& info = params::info (parameter);
    if (std::isnan (value))
        return info.defaultValue;

    auto plain = value;
    if (const auto law = lawFor (parameter))
        plain = parameter == params::compOutput && value <= kCompOutputOffDb ? 0.0 : law->toPlain (value);

    // A value the law cannot invert into a number falls back to the default; anything else is
    // clamped into the table's range.
    if (std::isnan (plain))
        return info.defaultValue;
    return static_cast<float> (std::clamp (plain, static_cast<double> (info.minimum), static_cast<double> (info.maximum)));
}

HostRange hostRange (params::Index parameter) noexcept
{
    const auto& info = params::info (parameter);
    // For the make-up gain the minimum comes out as −60 dB, not minus infinity.
    return { hostValue (parameter, info.minimum), hostValue (parameter, info.maximum), hostValue (parameter, info.defaultValue) };
}

} // namespace halvane::knoblaw
