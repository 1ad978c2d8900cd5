#include "dsp/TubeInputDSP.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace halvane
{

namespace
{
    constexpr double kRectifierResistance = 25.0;    // ohms at 25 degrees
    constexpr double kReservoirCapacitance = 50e-6;  // F
    constexpr double kSupplyVoltage = 450.0;         // V
    constexpr double kHighPassCutoff = 60.0;         // Hz

    std::size_t index (int channel, int count) noexcept
    {
        return static_cast<std::size_t> (clampChannel (channel, count));
    }

    double followerCoefficient (double seconds, double rate) noexcept
    {
        return 1.0 - std::exp (-1.0 / (seconds * rate));
    }
}

TubeInputDSP::TubeInputDSP() = default;

void TubeInputDSP::prepare (double rate, int channels, int)
{
    sampleRate = std::max (rate, 1.0);
    numChannels = channels < 2 ? 1 : 2;

    for (int j = 0; j < numChannels; ++j)
    {
        auto& transformer = inputTransformers[static_cast<std::size_t> (j)];
        transformer.rebuild (TransformerPrimitive::kFat, false);   // the default set, state cleared
        transformer.prepare (sampleRate);
    }

    std::fill (loadEnvelope.begin(), loadEnvelope.end(), 0.0);
    std::fill (sagFactor.begin(), sagFactor.end(), 1.0);

    prepareRateDependents (sampleRate);
}

void TubeInputDSP::updateSampleRateInPlace (double rate) noexcept
{
    sampleRate = std::max (rate, 1.0);

    for (int j = 0; j < numChannels; ++j)
        inputTransformers[static_cast<std::size_t> (j)].prepare (sampleRate);   // keeps row and state

    prepareRateDependents (sampleRate);
}

void TubeInputDSP::prepareRateDependents (double rate)
{
    rectifierSampleRate = rate;
    attackCoeff = followerCoefficient (0.002, rate);
    releaseCoeff = followerCoefficient (0.080, rate);
    supplyTemperature = std::numeric_limits<float>::quiet_NaN();   // sag alpha follows the rate

    preamp.prepare (numChannels, rate);

    highPass.prepare (numChannels, rate);
    highPass.setCutoffAndResonance (std::max (std::min (0.49 * rate, kHighPassCutoff), 20.0), 0.0);

    trimSmoother.prepare (rate);
    driveSmoother.prepare (rate);
    biasSmoother.prepare (rate);
}

void TubeInputDSP::reset() noexcept
{
    for (auto& transformer : inputTransformers)
        transformer.resetState();

    std::fill (loadEnvelope.begin(), loadEnvelope.end(), 0.0);
    std::fill (sagFactor.begin(), sagFactor.end(), 1.0);
    preamp.reset();
    highPass.resetState();
}

void TubeInputDSP::setTargets (const Params& params) noexcept
{
    trimSmoother.target = std::pow (10.0f, params.inputTrim / 20.0f);
    driveSmoother.target = params.tubeDrive;
    biasSmoother.target = params.tubeBias;
}

void TubeInputDSP::advanceSamplePeriod() noexcept
{
    trimGain = trimSmoother.step();
    drive = driveSmoother.step();
    bias = biasSmoother.step();

    transformerDrive = 0.15 * static_cast<double> (drive);
    const float driveSquared = drive * drive;
    preampDriveBase = 0.06f * driveSquared * driveSquared;
    indicatorScale = 1.0f + 0.9f * drive;
}

double TubeInputDSP::rectifierResistance (float celsius) noexcept
{
    return kRectifierResistance * temperature::rectifierResistanceFactor (celsius);
}

double TubeInputDSP::sagTarget (double resistance, double load) noexcept
{
    return std::max (1.0 - resistance * (0.030 + 0.090 * load) / kSupplyVoltage, 0.0);
}

double TubeInputDSP::supplyFactor (float sagDepth, double sag) noexcept
{
    const double depth = std::clamp (sagDepth, 0.0f, 1.0f);
    return std::clamp (1.0 - depth * (1.0 - sag), 0.0, 1.0);
}

TubePreamp::Params TubeInputDSP::preampParams (const Params& params, float driveBase, float smoothedBias) noexcept
{
    const float voltageScale = params.tubeVoltage == 0 ? 1.0f : params.tubeVoltage == 1 ? 0.75f : 0.55f;

    bool gridCurrent = false;
    float biasOffset = 0.0f;
    float driveScale = 1.0f;
    if (params.tubeType == 1)          // "Warm"
    {
        gridCurrent = true;
        biasOffset = 0.025f;
        driveScale = 0.6f;
    }
    else if (params.tubeType == 2)     // "Aggressive"
    {
        gridCurrent = true;
        biasOffset = -0.025f;
        driveScale = 1.4f;
    }

    TubePreamp::Params p;
    p.drive = driveBase * voltageScale * driveScale;
    p.bias = std::clamp (smoothedBias + biasOffset, 0.0f, 1.0f);
    p.level = 0.85f;
    p.gridCurrent = gridCurrent;
    p.age = params.tubeAge;
    p.ripple = params.supplyRipple;
    p.temperature = params.temperature;
    return p;
}

void TubeInputDSP::updateSupplyCoefficients (float celsius) noexcept
{
    supplyTemperature = celsius;
    supplyResistance = rectifierResistance (celsius);
    const double tau = supplyResistance * kReservoirCapacitance;
    sagAlpha = tau > 1e-9 ? 1.0 - std::exp (-1.0 / (tau * rectifierSampleRate)) : 1.0;
}

double TubeInputDSP::followLoad (int channel, float x) noexcept
{
    const double a = std::abs (static_cast<double> (x));
    double& e = loadEnvelope[index (channel, numChannels)];
    e += (a > e ? attackCoeff : releaseCoeff) * (a - e);
    return std::clamp (e, 0.0, 1.0);
}

double TubeInputDSP::advanceSag (int channel, double load) noexcept
{
    double& s = sagFactor[index (channel, numChannels)];
    s += sagAlpha * (sagTarget (supplyResistance, load) - s);
    return s;
}

void TubeInputDSP::decayIndicator() noexcept
{
    if (tubeCompression > 0.0f)
        tubeCompression *= 0.995f;
}

void TubeInputDSP::updateIndicator (float x2, float x3) noexcept
{
    if (! (std::abs (x2) > 1e-6f))
        return;

    const float r = std::min (std::abs (x3 / x2) / indicatorScale, 1.0f);
    const float target = 1.0f - r;
    const float step = tubeCompression < target ? 0.05f : 0.002f;
    tubeCompression += step * (target - tubeCompression);
}

// The signal passes between the steps as a single-precision sample; the transformer, the supply
// and the preamp keep their state in double precision.
inline float TubeInputDSP::transformerStep (int channel, float x) noexcept
{
    return static_cast<float> (inputTransformers[index (channel, numChannels)].process (x, transformerDrive, 10.0));
}

inline float TubeInputDSP::afterTransformer (int channel, float x1, const Params& params) noexcept
{
    const int j = clampChannel (channel, numChannels);

    if (! (params.temperature == supplyTemperature))   // per block at most; NaN key after a rate change
        updateSupplyCoefficients (params.temperature);
    const double sag = advanceSag (j, followLoad (j, x1));
    const float x2 = static_cast<float> (supplyFactor (params.sagDepth, sag) * x1);

    float x3 = x2;
    if (drive <= 0.001f)
    {
        decayIndicator();
    }
    else
    {
        const float p = preamp.process (j, x2, preampParams (params, preampDriveBase, bias));
        x3 = x2 + drive * (p - x2);
        updateIndicator (x2, x3);
    }

    const float x4 = trimGain * x3;   // after the tube: sets the level into the rest of the strip
    return params.hpfEnabled ? highPass.processAll (j, x4).highpass : x4;
}

float TubeInputDSP::processChannel (int channel, float x, const Params& params) noexcept
{
    const int j = clampChannel (channel, numChannels);
    return afterTransformer (j, transformerStep (j, x), params);
}

void TubeInputDSP::processBlock (float* const* channels, int numBlockChannels, int numSamples, const Params& params) noexcept
{
    const int n = std::min (numBlockChannels, 2);
    const bool settled = trimSmoother.isSettled() && driveSmoother.isSettled() && biasSmoother.isSettled();
    if (! settled)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            advanceSamplePeriod();
            for (int c = 0; c < n; ++c)
                channels[c][i] = processChannel (c, channels[c][i], params);
        }
        return;
    }

    // Settled smoothers (a step leaves them as they are): every period's advanceSamplePeriod()
    // would recompute the same values, so it runs once. The transformers, whose state depends
    // only on their own input, then run over the whole block before the rest of the stage, which
    // shortens each loop's dependency chain.
    if (numSamples > 0)
        advanceSamplePeriod();
    if (n <= numChannels)   // a transformer per channel (a mono stage given two channels shares one)
    {
        TransformerPrimitive* const pair[] = { &inputTransformers[0], &inputTransformers[1] };
        TransformerPrimitive::processChannels (pair, channels, n, numSamples, transformerDrive, 10.0);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            for (int c = 0; c < n; ++c)
                channels[c][i] = transformerStep (clampChannel (c, numChannels), channels[c][i]);
    }
    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < n; ++c)
            channels[c][i] = afterTransformer (c, channels[c][i], params);
}

const TransformerPrimitive& TubeInputDSP::getInputTransformer (int channel) const noexcept
{
    return inputTransformers[index (channel, numChannels)];
}

double TubeInputDSP::getLoadEnvelope (int channel) const noexcept
{
    return loadEnvelope[index (channel, numChannels)];
}

double TubeInputDSP::getSagFactor (int channel) const noexcept
{
    return sagFactor[index (channel, numChannels)];
}

} // namespace halvane
