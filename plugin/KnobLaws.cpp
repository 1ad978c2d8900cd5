#include "plugin/KnobLaws.h"

#include <cmath>

namespace halvane::knoblaw
{
namespace
{
double rootOfPositive (double v) noexcept { return v > 0.0 ? std::sqrt (v) : 0.0; }

double tenthsScale (double v) noexcept { return 10.0 * v; }
double fromTenthsScale (double x) noexcept { return x / 10.0; }

double percent (double v) noexcept { return 100.0 * v; }
double fromPercent (double x) noexcept { return x / 100.0; }

// Vari-mu input drive: 1 + 15 v^2 as a gain, 0 to +24 dB.
double compInputDb (double v) noexcept { return 20.0 * std::log10 (1.0 + 15.0 * v * v); }
double fromCompInputDb (double db) noexcept { return rootOfPositive ((std::pow (10.0, db / 20.0) - 1.0) / 15.0); }

double thresholdDb (double v) noexcept { return -40.0 + 40.0 * v; }
double fromThresholdDb (double db) noexcept { return (db + 40.0) / 40.0; }

// Make-up gain 4 v^2: off at 0, +12 dB at 1.
double compOutputDb (double v) noexcept { return 20.0 * std::log10 (4.0 * v * v); }
double fromCompOutputDb (double db) noexcept { return rootOfPositive (std::pow (10.0, db / 20.0) / 4.0); }

double ratio (double v) noexcept { return 1.5 + 48.5 * v * v; }
double fromRatio (double r) noexcept { return rootOfPositive ((r - 1.5) / 48.5); }

double attackMs (double v) noexcept { return 0.1 + 79.9 * v * v; }
double fromAttackMs (double ms) noexcept { return rootOfPositive ((ms - 0.1) / 79.9); }

double compReleaseMs (double v) noexcept { return 50.0 + 1150.0 * v * v; }
double fromCompReleaseMs (double ms) noexcept { return rootOfPositive ((ms - 50.0) / 1150.0); }

double ceilingDb (double v) noexcept { return -20.0 + 20.0 * v; }
double fromCeilingDb (double db) noexcept { return (db + 20.0) / 20.0; }

double limiterReleaseMs (double v) noexcept { return 10.0 * std::pow (50.0, v); }
double fromLimiterReleaseMs (double ms) noexcept { return ms > 0.0 ? std::log (ms / 10.0) / std::log (50.0) : 0.0; }
} // namespace

std::optional<Law> lawFor (params::Index parameter) noexcept
{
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
    return Unit::scale;
}

} // namespace halvane::knoblaw
