#include "tavrin/MultistageOversampler.h"

#include "tavrin/PrototypeLowpass.h"

#include <algorithm>

namespace tavrin
{

namespace
{
    template <typename SampleType>
    void copyShared (const compat::AudioBuffer<SampleType>& source, compat::AudioBuffer<SampleType>& destination,
                     int numSamples) noexcept
    {
        for (int c = 0; c < std::min (source.getNumChannels(), destination.getNumChannels()); ++c)
            std::copy (source.getReadPointer (c), source.getReadPointer (c) + numSamples, destination.getWritePointer (c));
    }
}

template <typename SampleType>
void MultistageOversampler<SampleType>::prepare (int newMaxBlockSize, int newNumChannels, int newFactor)
{
    numChannels = std::max (0, newNumChannels);
    maxBlockSize = std::max (0, newMaxBlockSize);
    factor = newFactor;
    stages.clear();
    intermediates.clear();

    int numStages = 1;
    for (int remaining = factor; remaining >= 4; remaining /= 2)
        ++numStages;

    // A decimator keeps one of every two high-rate samples, and which one it keeps decides the
    // round-trip delay. Keeping the sample on which the impulse response's centre falls makes the
    // delay a whole number of host samples with the response symmetric around it, so the latency
    // reported to the host lines tracks up exactly. Working down from the top stage: the stage's
    // interpolator and decimator each delay by the filter's centre tap, plus whatever the stages
    // above add. At the top that is 2 x 123 = 246 high-rate samples, even, so the first sample of
    // each pair is kept (123 below); one stage down it is 246 + 123 = 369, odd, so the second
    // (184 below).
    std::vector<int> decimationPhases (static_cast<size_t> (numStages));
    int delayAbove = 0;   // round-trip delay of the stages above, in samples of the current stage's high rate
    for (int i = numStages - 1; i >= 0; --i)
    {
        const int highRateDelay = 2 * prototype::kCentreTap + delayAbove;
        const int phase = highRateDelay % 2;
        decimationPhases[static_cast<size_t> (i)] = phase;
        delayAbove = (highRateDelay - phase) / 2;
    }
    latency = delayAbove;

    stages.resize (static_cast<size_t> (numStages));
    intermediates.resize (static_cast<size_t> (numStages));
    for (int i = 0; i < numStages; ++i)
    {
        const int stageBlockSize = maxBlockSize << i;
        stages[static_cast<size_t> (i)].prepare (2, numChannels, stageBlockSize, decimationPhases[static_cast<size_t> (i)]);
        intermediates[static_cast<size_t> (i)].setSize (numChannels, stageBlockSize * 2);
    }
}

template <typename SampleType>
int MultistageOversampler<SampleType>::clampBlock (const compat::AudioBuffer<SampleType>& hostBuffer,
                                                   int numSamples) const noexcept
{
    // The buffers hold maxBlockSize host samples' worth: never run past them or the caller's buffer.
    return std::clamp (numSamples, 0, std::min (maxBlockSize, hostBuffer.getNumSamples()));
}

template <typename SampleType>
void MultistageOversampler<SampleType>::processUp (const compat::AudioBuffer<SampleType>& input, int numSamples) noexcept
{
    int count = clampBlock (input, numSamples);
    const compat::AudioBuffer<SampleType>* stageInput = &input;

    for (size_t i = 0; i < stages.size(); ++i)
    {
        count = stages[i].upsample (*stageInput, count);
        copyShared (stages[i].getBuffer(), intermediates[i], count);
        stageInput = &intermediates[i];
    }
}

template <typename SampleType>
compat::AudioBuffer<SampleType>& MultistageOversampler<SampleType>::getOversampledBuffer() noexcept
{
    return intermediates.empty() ? empty : intermediates.back();
}

template <typename SampleType>
void MultistageOversampler<SampleType>::processDown (compat::AudioBuffer<SampleType>& output, int numSamples) noexcept
{
    if (stages.empty())
        return;

    const int hostCount = clampBlock (output, numSamples);
    int count = hostCount << (stages.size() - 1);   // input samples of the current stage

    copyShared (intermediates.back(), stages.back().getBuffer(), count * 2);
    for (size_t i = stages.size() - 1; i > 0; --i)
    {
        stages[i].downsample (intermediates[i - 1], count);
        copyShared (intermediates[i - 1], stages[i - 1].getBuffer(), count);
        count /= 2;
    }
    stages.front().downsample (output, hostCount);
}

template <typename SampleType>
void MultistageOversampler<SampleType>::reset() noexcept
{
    for (auto& stage : stages)
        stage.reset();
    for (auto& buffer : intermediates)
        buffer.clear();
}

template class MultistageOversampler<float>;

} // namespace tavrin
