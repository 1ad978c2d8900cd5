#include "dsp/primitives/TransformerPrimitive.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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
    updateRowTerms();
    resetState();
}

void TransformerPrimitive::updateRowTerms() noexcept
{
    saturation = std::max (config.saturationLevel, 0.1);
    dampingQ = std::max (config.resonanceQ, 0.5);
    resonanceMix = 0.15 / dampingQ + 0.05;
    termsDrive = termsTempOffset = std::numeric_limits<double>::quiet_NaN();   // the temperature coefficient may differ
}

void TransformerPrimitive::updateDriveTerms (double drive, double tempOffset) noexcept
{
    termsDrive = drive;
    termsTempOffset = tempOffset;
    driveGain = (1.0 + 2.0 * drive) * std::clamp (1.0 + config.tempCoeff * tempOffset, 0.9, 1.1);
    const double lag = 0.3 - 0.1 * drive;
    riseRate = std::clamp (1.0 - 0.85 * lag, 0.01, 1.0);
    fallRate = std::clamp (1.0 - 0.95 * lag, 0.01, 1.0);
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

template <std::size_t count>
void TransformerPrimitive::processChunk (TransformerPrimitive* const* transformers, double* const* samples, int start,
                                         int length) noexcept
{
    // The transformers' states and constants in locals (no call interrupts them within a pass),
    // the transformers side by side in each loop.
    constexpr std::size_t kMaxLength = 64;
    double ratio[count][kMaxLength];   // core / saturation, then its tanh
    double hpState[count], core[count], hpCoeff[count], driveGain[count], riseRate[count], fallRate[count];
    double saturation[count];
    for (std::size_t k = 0; k < count; ++k)
    {
        const TransformerPrimitive& t = *transformers[k];
        hpState[k] = t.hpState;
        core[k] = t.core;
        hpCoeff[k] = t.hpCoeff;
        driveGain[k] = t.driveGain;
        riseRate[k] = t.riseRate;
        fallRate[k] = t.fallRate;
        saturation[k] = t.saturation;
    }

    // Before the tanh: primary highpass and core lag.
    for (int i = 0; i < length; ++i)
        for (std::size_t k = 0; k < count; ++k)
        {
            const double x = samples[k][start + i];
            hpState[k] = hpState[k] + hpCoeff[k] * (x - hpState[k]);
            const double h = x - hpState[k];
            const double u = h * driveGain[k] - core[k];
            const double rate = u > 0.0 ? riseRate[k] : fallRate[k];
            core[k] = core[k] + u * rate;
            ratio[k][i] = core[k] / saturation[k];
        }

    for (int i = 0; i < length; ++i)
        for (std::size_t k = 0; k < count; ++k)
            ratio[k][i] = std::tanh (ratio[k][i]);

    double sampleRate[count], eddyLoss[count], turnsRatio[count], resonanceCoeff[count], dampingQ[count];
    double resonanceMix[count], outputLpCoeff[count], insertionGain[count];
    bool invert[count];
    double lastOut[count], lossState[count], bandState[count], lowState[count], outputLpState[count];
    for (std::size_t k = 0; k < count; ++k)
    {
        const TransformerPrimitive& t = *transformers[k];
        sampleRate[k] = t.sampleRate;
        eddyLoss[k] = t.config.eddyLoss;
        turnsRatio[k] = t.config.turnsRatio;
        resonanceCoeff[k] = t.resonanceCoeff;
        dampingQ[k] = t.dampingQ;
        resonanceMix[k] = t.resonanceMix;
        outputLpCoeff[k] = t.outputLpCoeff;
        insertionGain[k] = t.insertionGain;
        invert[k] = t.invertPolarity;
        lastOut[k] = t.lastOut;
        lossState[k] = t.lossState;
        bandState[k] = t.bandState;
        lowState[k] = t.lowState;
        outputLpState[k] = t.outputLpState;
    }

    // After the tanh: eddy loss, resonance, output lowpass, insertion gain, polarity.
    for (int i = 0; i < length; ++i)
        for (std::size_t k = 0; k < count; ++k)
        {
            const double y = saturation[k] * ratio[k][i] / driveGain[k];
            const double d = sampleRate[k] * std::abs (y - lastOut[k]);
            const double e = eddyLoss[k] * (d * d);
            lossState[k] = 0.999 * lossState[k] + 0.001 * std::min (e, 0.02);
            lastOut[k] = y;

            const double y2 = turnsRatio[k] * y * (1.0 - lossState[k]);
            bandState[k] = bandState[k] + resonanceCoeff[k] * (y2 - lowState[k] - bandState[k] / dampingQ[k]);
            lowState[k] = lowState[k] + resonanceCoeff[k] * bandState[k];

            const double o = y2 + bandState[k] * resonanceMix[k];
            outputLpState[k] = outputLpState[k] + outputLpCoeff[k] * (o - outputLpState[k]);

            const double result = insertionGain[k] * outputLpState[k];
            samples[k][start + i] = invert[k] ? -result : result;
        }

    for (std::size_t k = 0; k < count; ++k)
    {
        TransformerPrimitive& t = *transformers[k];
        t.hpState = hpState[k];
        t.core = core[k];
        t.lastOut = lastOut[k];
        t.lossState = lossState[k];
        t.bandState = bandState[k];
        t.lowState = lowState[k];
        t.outputLpState = outputLpState[k];
    }
}

void TransformerPrimitive::processBlock (TransformerPrimitive* const* transformers, double* const* samples, int count,
                                         int numSamples, double drive, double tempOffset) noexcept
{
    for (int k = 0; k < count; ++k)
        if (! (drive == transformers[k]->termsDrive && tempOffset == transformers[k]->termsTempOffset))
            transformers[k]->updateDriveTerms (drive, tempOffset);

    constexpr int kChunk = 64;
    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int length = std::min (kChunk, numSamples - start);
        if (count == 2)
            processChunk<2> (transformers, samples, start, length);
        else
            for (int k = 0; k < count; ++k)
                processChunk<1> (transformers + k, samples + k, start, length);
    }
}

void TransformerPrimitive::processChannels (TransformerPrimitive* const* transformers, float* const* channels, int count,
                                            int numSamples, double drive, double tempOffset) noexcept
{
    constexpr int kChunk = 64;
    double buffers[2][kChunk];
    double* const samples[] = { buffers[0], buffers[1] };
    count = std::min (count, 2);
    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int length = std::min (kChunk, numSamples - start);
        for (int c = 0; c < count; ++c)
            for (int i = 0; i < length; ++i)
                buffers[c][i] = static_cast<double> (channels[c][start + i]);
        processBlock (transformers, samples, count, length, drive, tempOffset);
        for (int c = 0; c < count; ++c)
            for (int i = 0; i < length; ++i)
                channels[c][start + i] = static_cast<float> (buffers[c][i]);
    }
}

} // namespace halvane
