#include "dsp/TubeSatDSP.h"

#include <algorithm>
#include <cstddef>

namespace halvane
{

namespace
{
    constexpr double kToneTimeConstant = 3.978873577297384e-5;   // 1/(2 pi 4 kHz), seconds
}

float TubeSatDSP::toneCoefficient (double rate) noexcept
{
    const double dt = 1.0 / rate;
    return static_cast<float> (dt / (dt + kToneTimeConstant));
}

void TubeSatDSP::prepare (double rate, int channels)
{
    sampleRate = std::max (rate, 1.0);
    numChannels = channels < 2 ? 1 : 2;
    std::fill (toneState.begin(), toneState.end(), 0.0f);
    prepareRateDependents (sampleRate);
}

void TubeSatDSP::updateSampleRateInPlace (double rate) noexcept
{
    sampleRate = std::max (rate, 1.0);
    prepareRateDependents (sampleRate);
}

void TubeSatDSP::prepareRateDependents (double rate)
{
    preamp.prepare (numChannels, rate);
    toneCoeff = toneCoefficient (rate);
    driveSmoother.prepare (rate);
    biasSmoother.prepare (rate);
}

void TubeSatDSP::reset() noexcept
{
    preamp.reset();
    std::fill (toneState.begin(), toneState.end(), 0.0f);
}

void TubeSatDSP::setTargets (const Params& params) noexcept
{
    driveSmoother.target = params.tubeSatDrive;
    biasSmoother.target = params.tubeSatBias;
}

float TubeSatDSP::getToneState (int channel) const noexcept
{
    return toneState[static_cast<std::size_t> (clampChannel (channel, numChannels))];
}

float TubeSatDSP::process (int channel, float x, const Params& params) noexcept
{
    const float drive = driveSmoother.step();
    const float bias = biasSmoother.step();

    if (! params.tubeSatEnabled || drive <= 0.001f)
        return x;

    TubePreamp::Params p;
    p.drive = 0.25f * drive;
    p.bias = bias;
    p.level = 0.85f;
    p.gridCurrent = true;
    p.age = params.tubeSatAge;
    p.ripple = 0.0f;
    p.temperature = params.temperature;

    const int j = clampChannel (channel, numChannels);
    const float wet = preamp.process (j, 1.5f * x, p) * 0.6666667f;

    float& memory = toneState[static_cast<std::size_t> (j)];
    const float toned = memory + toneCoeff * (wet - memory);
    memory = toned;

    const float darkened = wet + 0.3f * drive * (toned - wet);   // the lowpassed share grows with drive
    return x + drive * (darkened - x);
}

} // namespace halvane
