#include "dsp/primitives/TransformerPrimitive.h"

#include <algorithm>
#include <cmath>

namespace halvane
{

namespace
{
    constexpr double kTwoPi = 2.0 * 3.141592653589793;
}

//                                              unread1 unread2 windingC eddyLoss tempCoeff unread6 unread7 unread8 turns primaryL coupling Rw  Rs  Rsource sat  floorDb resQ
const TransformerPrimitive::Config TransformerPrimitive::kPunchy      { 400.0, 0.0015, 1.5e-10, 8e-15, -0.0008, 0.04, 0.1,  8e-7, 1.0, 5.0,  0.998, 30.0, 30.0, 100.0, 1.5, 80.0,  3.0 };
const TransformerPrimitive::Config TransformerPrimitive::kFat          { 600.0, 0.002,  2e-10,   1e-14, -0.001,  0.05, 0.12, 1e-6, 1.0, 10.0, 0.995, 50.0, 50.0, 150.0, 1.2, 80.0,  2.5 };
const TransformerPrimitive::Config TransformerPrimitive::kFatMidSide   { 600.0, 0.002,  2e-10,   1e-14, -0.001,  0.05, 0.1,  1e-6, 1.0, 10.0, 0.995, 50.0, 50.0, 150.0, 1.2, 80.0,  2.5 };
const TransformerPrimitive::Config TransformerPrimitive::kTransparent { 400.0, 0.0015, 1e-10,   5e-15, -0.0005, 0.03, 0.08, 3e-7, 1.0, 15.0, 0.998, 25.0, 50.0, 150.0, 1.8, 100.0, 4.0 };

const TransformerPrimitive::Config& TransformerPrimitive::configFor (int typeIndex) noexcept
{
    switch (typeIndex)
    {
        case 1:  return kFat;
        case 2:  return kTransparent;
        default: return kPunchy;
    }
}

void TransformerPrimitive::rebuild (const Config& row, bool invert) noexcept
{
    config = row;
    invertPolarity = invert;
    resetState();
}

void TransformerPrimitive::resetState() noexcept
{
    core = lastOut = lossState = hpState = 0.0;
    outputLpState = bandState = lowState = 0.0;
}

void TransformerPrimitive::prepare (double newSampleRate) noexcept
{
    sampleRate = std::max (newSampleRate, 1.0);

    // Primary inductance against the source resistance: the low-frequency corner.
    const double hpCorner = config.sourceResistance / (kTwoPi * std::max (config.primaryInductance, 1e-6));
    hpCoeff = std::clamp (1.0 - std::exp (-kTwoPi * hpCorner / sampleRate), 1e-4, 0.5);

    // Leakage inductance with the winding capacitance: the ultrasonic resonance, kept below Nyquist.
    const double leakage = std::max (config.primaryInductance * (1.0 - config.coupling), 1e-9);
    const double capacitance = std::max (config.windingCapacitance, 1e-15);
    const double f0 = 1.0 / (kTwoPi * std::sqrt (capacitance * leakage));
    resonanceFreq = f0 < 1000.0 ? 1000.0 : std::min (0.45 * sampleRate, f0);

    resonanceCoeff = 1.0 - std::exp (-kTwoPi * resonanceFreq / sampleRate);
    if (resonanceCoeff > 1.0)
        resonanceCoeff = 1.0;
    if (resonanceCoeff < 0.001)
        resonanceCoeff = 0.001;

    outputLpCoeff = std::clamp (1.0 - std::exp (-kTwoPi * 1.5 * resonanceFreq / sampleRate), 0.01, 1.0);

    levelFactor = std::pow (10.0, -config.floorDb / 20.0);

    const double turnsSquared = std::max (config.turnsRatio * config.turnsRatio, 1e-6);
    const double copperLoss = config.windingResistance + config.secondaryResistance / turnsSquared;
    insertionGain = std::clamp (1.0 / (1.0 + 1e-4 * copperLoss), 0.9, 1.0);
}

double TransformerPrimitive::process (double x, double drive, double tempOffset) noexcept
{
    // Primary-inductance highpass.
    hpState = hpState + hpCoeff * (x - hpState);
    const double h = x - hpState;

    const double g = (1.0 + 2.0 * drive) * std::clamp (1.0 + config.tempCoeff * tempOffset, 0.9, 1.1);

    // Core lag: rising input follows a little faster than falling input.
    const double u = h * g - core;
    const double lag = 0.3 - 0.1 * drive;
    const double rate = std::clamp (u > 0.0 ? 1.0 - 0.85 * lag : 1.0 - 0.95 * lag, 0.01, 1.0);
    core = core + u * rate;

    const double s = std::max (config.saturationLevel, 0.1);
    const double y = s * std::tanh (core / s) / g;

    // Eddy-current loss grows with the squared rate of change, smoothed and capped.
    const double d = sampleRate * std::abs (y - lastOut);
    const double e = config.eddyLoss * (d * d);
    lossState = 0.999 * lossState + 0.001 * std::min (e, 0.02);
    lastOut = y;

    const double y2 = config.turnsRatio * y * (1.0 - lossState);

    // Leakage/capacitance resonance, then the output lowpass at 1.5x its frequency.
    const double qe = std::max (config.resonanceQ, 0.5);
    bandState = bandState + resonanceCoeff * (y2 - lowState - bandState / qe);
    lowState = lowState + resonanceCoeff * bandState;

    const double o = y2 + bandState * (0.15 / qe + 0.05);
    outputLpState = outputLpState + outputLpCoeff * (o - outputLpState);

    const double out = insertionGain * outputLpState;
    return invertPolarity ? -out : out;
}

} // namespace halvane
