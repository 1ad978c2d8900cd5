#include "dsp/primitives/TubePreamp.h"

#include "dsp/ChainConventions.h"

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

void TubePreamp::prepare (int numChannels, double newSampleRate)
{
    sampleRate = std::max (newSampleRate, 1.0);
    const double dt = 1.0 / sampleRate;

    channels.assign (static_cast<std::size_t> (std::max (numChannels, 1)), ChannelState {});
    ripplePhase = 0.0;

    couplingCoeff = 1.0 / (1.0 + 125.66370614359172 / sampleRate);   // 2 pi 20 Hz
    inputLowpassCoeff = std::clamp (dt / (dt + sourceResistance * gridPlateCapacitance * (stageGain + 1.0)),
                                    0.001, 1.0);
    plateLowpassCoeff = std::clamp (dt / (dt + plateResistance * plateCapacitance), 0.001, 1.0);

    // Phase steps per call: the same quotients the per-call update would compute.
    rippleIncrement = kRippleFrequency / sampleRate;
    humIncrement = humFrequency / sampleRate;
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
    conditions.ageGain = 1.0 - ageGainSlope * age;
    conditions.ageNoise = 1.0 + 3.0 * age;
    conditions.temperatureGain = temperature::preampGain (temperature);
    conditions.humNoise = temperature::humNoiseFactor (temperature);
    conditions.gridRate = temperature::gridChargeFactor (temperature) * 0.001;
    conditions.gridBleed = 1.0 - 0.1 * conditions.gridRate;
}

double TubePreamp::transferCurve (double t, double ageGain) noexcept
{
    if (t >= 0.0)
        return 1.2 * std::tanh (0.8 * ageGain * t);
    if (t > -1.5)
        return -0.8 * std::tanh (-1.5 * t);
    return std::max (-0.8 - 0.05 * (-1.5 - t), -1.0);
}

float TubePreamp::process (int channel, float x, const Params& p) noexcept
{
    ChannelState& s = channels[static_cast<std::size_t> (clampChannel (channel, getNumChannels()))];

    // Exact comparison: a NaN temperature simply recomputes every call.
    if (! (p.temperature == conditions.temperature && p.age == conditions.age))
        updateConditions (p.temperature, p.age);
    const Conditions& c = conditions;

    // Grid signal: bias offset plus the driven input.
    double v = (p.bias - 0.5) * 1.6 + c.ageGain * (1.0 + 15.0 * p.drive) * c.temperatureGain * x;

    // Mains ripple on the supply.
    if (p.ripple > 0.001f)
    {
        ripplePhase += rippleIncrement;
        if (ripplePhase > 1.0)
            ripplePhase -= 1.0;
        v += (std::sin (kTwoPi * ripplePhase) + 0.3 * std::sin (kFourPi * ripplePhase)) * 0.002 * p.ripple;
    }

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

    // Hum-modulated noise (first draw).
    s.humPhase += humIncrement;
    if (s.humPhase > 1.0)
        s.humPhase -= 1.0;
    const double humNoiseDraw = noise.normal (0.0, 1.0);
    t += c.humNoise * (c.ageNoise * (humNoiseDraw * std::sin (kTwoPi * s.humPhase) * humDepth));

    const double y = transferCurve (t, c.ageGain);

    // Plate capacitance and the slow plate memory.
    const double w = y * p.level;
    s.plateLowpass += plateLowpassCoeff * (w - s.plateLowpass);
    const double mixed = 0.95 * w + 0.05 * s.plateLowpass;
    s.slowPlate += 0.02 * (mixed - s.slowPlate);

    // Output noise (second draw), then the coupling capacitor.
    const double outputNoiseDraw = noise.normal (0.0, 1.0);
    const double u = outputNoiseDraw * noiseLevel * c.ageNoise + (0.7 * mixed + 0.3 * s.slowPlate);
    const double out = couplingCoeff * (u + s.couplingOut - s.couplingIn);
    s.couplingIn = u;
    s.couplingOut = out;
    return static_cast<float> (out);
}

} // namespace halvane
