#include "dsp/primitives/TubePreamp.h"

#include "dsp/primitives/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace halvane
{

namespace
{
    constexpr double kTwoPi = 6.283185307179586;
    constexpr double kFourPi = 2.0 * kTwoPi;   // exact: a power-of-two multiple
}

TubePreamp::TubePreamp()
    : channels (1)
{
    updateConditions (25.0f, 0.0f);
}

void TubePreamp::prepare (double newSampleRate, int numChannels)
{
    sampleRate = std::max (newSampleRate, 1.0);
    const double dt = 1.0 / sampleRate;

    channels.assign (static_cast<std::size_t> (std::max (numChannels, 1)), ChannelState {});
    ripplePhase = 0.0;

    couplingCoeff = 1.0 / (1.0 + 125.66370614359172 / sampleRate);   // 2 pi 20 Hz
    inputLowpassCoeff = std::clamp (dt / (dt + kSourceResistance * kGridPlateCapacitance * (kStageGain + 1.0)), 0.001, 1.0);
    plateLowpassCoeff = std::clamp (dt / (dt + kPlateResistance * kPlateCapacitance), 0.001, 1.0);

    // Phase steps per call: the same quotients the per-call update would compute.
    rippleIncrement = kRippleFrequency / sampleRate;
    humIncrement = kHumFrequency / sampleRate;
}

void TubePreamp::reset() noexcept
{
    std::fill (channels.begin(), channels.end(), ChannelState {});
    ripplePhase = 0.0;
}

const TubePreamp::ChannelState& TubePreamp::getChannelState (int channel) const noexcept
{
    return channels[static_cast<std::size_t> (clampChannel (channel, getNumChannels()))];
}

void TubePreamp::updateConditions (float temperature, float age) noexcept
{
    conditions.temperature = temperature;
    conditions.age = age;
    conditions.ageGain = 1.0 - kAgeGainSlope * age;
    conditions.ageNoise = 1.0 + 3.0 * age;
    conditions.temperatureGain = temperature::preampGain (temperature);
    conditions.humNoise = temperature::humNoiseFactor (temperature);
    conditions.gridRate = temperature::gridChargeFactor (temperature) * 0.001;
    conditions.gridBleed = 1.0 - 0.1 * conditions.gridRate;
}

double TubePreamp::curveArgument (double t, double ageGain) noexcept
{
    return t >= 0.0 ? 0.8 * ageGain * t : (t > -1.5 ? -1.5 * t : 0.0);
}

double TubePreamp::transferCurve (double t, double ageGain) noexcept
{
    return curveFromTanh (t, fast::tanh (curveArgument (t, ageGain)));
}

double TubePreamp::curveFromTanh (double t, double tanhOfArgument) noexcept
{
    if (t >= 0.0)
        return 1.2 * tanhOfArgument;
    if (t > -1.5)
        return -0.8 * tanhOfArgument;
    return std::max (-0.8 - 0.05 * (-1.5 - t), -1.0);
}

inline double TubePreamp::gridStep (ChannelState& s, const Call& call, const Params& p, double ripple, double humDraw) const noexcept
{
    const Conditions& c = conditions;

    // Grid signal: bias offset plus the driven input, and the mains ripple on the supply.
    double v = (call.bias - 0.5) * 1.6 + c.ageGain * (1.0 + 15.0 * call.drive) * c.temperatureGain * call.x;
    if (p.ripple > 0.001f)
        v += ripple;

    // Miller input low-pass.
    s.inputLowpass += inputLowpassCoeff * (v - s.inputLowpass);
    double t = s.inputLowpass;

    // Grid current: positive grid swings charge the grid and pull the peaks down; the charge bleeds away.
    if (p.gridCurrent)
    {
        if (t > 0.0)
        {
            s.gridCharge += c.gridRate * (t - s.gridCharge);
            t -= 0.3 * s.gridCharge;
        }
        else
        {
            s.gridCharge *= c.gridBleed;
        }
    }

    // Hum-modulated noise.
    s.humPhase += humIncrement;
    if (s.humPhase > 1.0)
        s.humPhase -= 1.0;
    return t + c.humNoise * (c.ageNoise * (humDraw * std::sin (kTwoPi * s.humPhase) * kHumDepth));
}

inline double TubePreamp::plateStep (ChannelState& s, double y, const Params& p, double outputDraw) const noexcept
{
    // Plate capacitance and the slow plate memory.
    const double w = y * p.level;
    s.plateLowpass += plateLowpassCoeff * (w - s.plateLowpass);
    const double mixed = 0.95 * w + 0.05 * s.plateLowpass;
    s.slowPlate += 0.02 * (mixed - s.slowPlate);

    // Output noise, then the coupling capacitor.
    const double u = outputDraw * kNoiseLevel * conditions.ageNoise + (0.7 * mixed + 0.3 * s.slowPlate);
    const double out = couplingCoeff * (u + s.couplingOut - s.couplingIn);
    s.couplingIn = u;
    s.couplingOut = out;
    return out;
}

void TubePreamp::processCalls (const Call* calls, int count, const Params& p, float* out) noexcept
{
    // Exact comparison: a NaN temperature simply recomputes.
    if (! (p.temperature == conditions.temperature && p.age == conditions.age))
        updateConditions (p.temperature, p.age);

    // The noise and the ripple of every call first, in call order: two draws per call (hum, then
    // output) and one step of the shared ripple phase.
    double draws[2 * kMaxCalls];
    noise.normals (draws, 2 * count);
    double ripple[kMaxCalls];
    for (int k = 0; k < count; ++k)
    {
        ripple[k] = 0.0;
        if (p.ripple > 0.001f)
        {
            ripplePhase += rippleIncrement;
            if (ripplePhase > 1.0)
                ripplePhase -= 1.0;
            ripple[k] = (std::sin (kTwoPi * ripplePhase) + 0.3 * std::sin (kFourPi * ripplePhase)) * 0.002 * p.ripple;
        }
    }

    // Grid steps, the curve's tanh for all calls at once, plate steps.
    double t[kMaxCalls], arguments[kMaxCalls];
    for (int k = 0; k < count; ++k)
    {
        auto& s = channels[static_cast<std::size_t> (clampChannel (calls[k].channel, getNumChannels()))];
        t[k] = gridStep (s, calls[k], p, ripple[k], draws[2 * k]);
        arguments[k] = curveArgument (t[k], conditions.ageGain);
    }
    fast::tanhInPlace (arguments, count);
    for (int k = 0; k < count; ++k)
    {
        auto& s = channels[static_cast<std::size_t> (clampChannel (calls[k].channel, getNumChannels()))];
        out[k] = static_cast<float> (plateStep (s, curveFromTanh (t[k], arguments[k]), p, draws[2 * k + 1]));
    }
}

float TubePreamp::process (int channel, float x, const Params& p) noexcept
{
    const Call call { channel, x, p.drive, p.bias };
    float out = 0.0f;
    processCalls (&call, 1, p, &out);
    return out;
}

} // namespace halvane
