/*
 * Saturates one or two channels in place with a triode preamp. runChunk() first steps the drive
 * and bias smoothers for every channel and sample and queues a preamp call for each sample whose
 * drive is above 0.001. It then runs all queued calls at once and applies a one-pole tone lowpass
 * and two drive-scaled blends to each result. The tone memory per channel persists across chunks;
 * prepare() and reset() clear it, and updateSampleRateInPlace() keeps it.
 */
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
    // At 48 kHz, dt ≈ 2.083e-5 s, so the coefficient ≈ 2.083e-5 / (2.083e-5 + 3.979e-5) ≈ 0.344.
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
    preamp.prepare (rate, numChannels);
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

void TubeSatDSP::runChunk (float* const* channels, int firstChannel, int count, int start, int length,
                           const Params& params) noexcept
{
    TubePreamp::Call calls[TubePreamp::kMaxCalls];
    float* targets[TubePreamp::kMaxCalls];
    float drives[TubePreamp::kMaxCalls];
    int numCalls = 0;
    // Samples are visited in time order with the channels inside each sample, so the calls reach
    // the preamp in that order and each smoother steps once per channel and sample.
    for (int i = start; i < start + length; ++i)
        for (int c = 0; c < count; ++c)
        {
            // The smoothers advance on every call, whether or not the stage acts.
            const float drive = driveSmoother.step();
            const float bias = biasSmoother.step();
            // A skipped sample keeps its value, but the smoothers have already moved.
            if (! params.tubeSatEnabled || drive <= 0.001f)
                continue;
            float* const x = channels[c] + i;
            // The preamp gets 1.5 times the input at a quarter of the drive; the 0.6666667 factor
            // below undoes the 1.5.
            calls[numCalls] = { clampChannel (firstChannel + c, numChannels), 1.5f * *x, 0.25f * drive, bias };
            // Skipped samples leave gaps, so each call remembers the buffer address its result
            // goes back to.
            targets[numCalls] = x;
            drives[numCalls] = drive;
            ++numCalls;
        }
    if (numCalls == 0)
        return;

    TubePreamp::Params p;
    p.level = 0.85f;
    p.gridCurrent = true;
    p.age = params.tubeSatAge;
    p.ripple = 0.0f;
    p.temperature = params.temperature;
    float driven[TubePreamp::kMaxCalls];
    preamp.processCalls (calls, numCalls, p, driven);

    for (int k = 0; k < numCalls; ++k)
    {
        const float drive = drives[k];
        const float wet = driven[k] * 0.6666667f;
        float& memory = toneState[static_cast<std::size_t> (calls[k].channel)];
        const float toned = memory + toneCoeff * (wet - memory);
        memory = toned;

        // At drive 1, 30 % of the lowpassed signal replaces the wet signal; at drive 0.5, 15 %.
        const float darkened = wet + 0.3f * drive * (toned - wet);   // the lowpassed share grows with drive
        float& x = *targets[k];
        // At drive 0.4, the sample moves 40 % of the way from dry toward the darkened value.
        x = x + drive * (darkened - x);
    }
}

float TubeSatDSP::process (int channel, float x, const Params& params) noexcept
{
    float sample = x;
    float* const channels[] = { &sample };
    runChunk (channels, channel, 1, 0, 1, params);
    return sample;
}

void TubeSatDSP::processBlock (float* const* channels, int numBlockChannels, int numSamples, const Params& params) noexcept
{
    // Settled smoothers (a step leaves them as they are) at a drive that bypasses the stage, or
    // with the stage off: every call would return its input and change nothing.
    const bool bypassed = ! params.tubeSatEnabled || driveSmoother.current <= 0.001f;
    // The test reads the drive before any step this block; the block is skipped only when stepping
    // would change neither smoother.
    if (bypassed && driveSmoother.isSettled() && biasSmoother.isSettled())
        return;

    const int n = std::min (numBlockChannels, 2);
    for (int start = 0; start < numSamples; start += kChunkSize)
        runChunk (channels, 0, n, start, std::min (kChunkSize, numSamples - start), params);
}

} // namespace halvane
