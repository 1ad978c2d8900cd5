// Cost of HalvaneProcessor::processBlock per stereo frame at 48 kHz: each oversampling choice,
// host blocks of 512 and 64 frames, a music-like signal and silence, with the default settings
// and with every stage of the strip active.
//
// Denormals: the "decay" cases first play a tone that decays from -6 dBFS to 1e-30, then time
// blocks of its tail (on down through the float denormal range to nothing) alternating with
// silence, where every filter, envelope and smoother of the strip holds vanishing values. Their
// cost per frame is to be compared with the music cases at the same settings: with denormals
// flushed it is no higher.

#include "plugin/ParameterTable.h"
#include "plugin/PluginProcessor.h"

#include "tavrin/MultistageOversampler.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
namespace params = halvane::params;

constexpr double kRate = 48000.0;

void setPlain (HalvaneProcessor& p, params::Index index, float plain)
{
    auto* parameter = p.getValueTreeState().getParameter (params::id (index));
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

/** Every switchable stage on and doing work. */
void activateEveryStage (HalvaneProcessor& p)
{
    setPlain (p, params::tubeDrive, 0.5f);
    setPlain (p, params::supplyRipple, 0.3f);
    setPlain (p, params::hpfEnabled, 1.0f);
    setPlain (p, params::optLevelerAmount, 0.5f);
    setPlain (p, params::eqLowGain, 3.0f);
    setPlain (p, params::eqLmGain, -2.0f);
    setPlain (p, params::eqHmGain, 2.0f);
    setPlain (p, params::eqHighGain, 1.5f);
    setPlain (p, params::compThreshold, 0.6f);
    setPlain (p, params::compInput, 0.3f);
    setPlain (p, params::compScHpf, 1.0f);
    setPlain (p, params::tubeSatDrive, 0.4f);
    setPlain (p, params::limiterCeiling, 0.9f);
    setPlain (p, params::msSideGain, 2.0f);
}

void fillMusic (juce::AudioBuffer<float>& buffer, juce::int64 start)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* data = buffer.getWritePointer (c);
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            const double t = static_cast<double> (start + n) / kRate;
            data[n] = static_cast<float> (0.4 * std::sin (2.0 * 3.141592653589793 * 110.0 * t)
                                          + 0.2 * std::sin (2.0 * 3.141592653589793 * (1760.0 + 20.0 * c) * t)
                                          + 0.1 * std::sin (2.0 * 3.141592653589793 * 7040.0 * t));
        }
    }
}

/** defaults, every stage on, or the defaults with the matched-loudness compare (MATCH) on. */
enum class Settings { defaults, everyStage, loudnessMatch };
/** A 440 Hz tone whose level falls exponentially from `from` to `to` over `length` frames. */
void fillDecay (juce::AudioBuffer<float>& buffer, juce::int64 start, juce::int64 length, double from, double to)
{
    const double perFrame = std::log (to / from) / static_cast<double> (length);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* data = buffer.getWritePointer (c);
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            const auto i = start + n;
            data[n] = i < length ? static_cast<float> (from * std::exp (perFrame * static_cast<double> (i))
                                                      * std::sin (2.0 * 3.141592653589793 * 440.0 * static_cast<double> (i) / kRate))
                                 : 0.0f;
        }
    }
}

enum class Signal { music, silence, decay };

void processBlockBenchmark (benchmark::State& state, Settings settings, Signal signal)
{
    const int oversample = static_cast<int> (state.range (0));
    const int blockSize = static_cast<int> (state.range (1));

    HalvaneProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    setPlain (processor, params::oversample, static_cast<float> (oversample));
    if (settings == Settings::everyStage)
        activateEveryStage (processor);
    processor.setLoudnessMatch (settings == Settings::loudnessMatch);
    processor.setRateAndBufferSizeDetails (kRate, blockSize);
    processor.prepareToPlay (kRate, blockSize);

    // A second of material (for the decay, two: the tail and silence), cycled through block by block.
    const int secondBlocks = static_cast<int> (kRate) / blockSize;
    const juce::int64 second = static_cast<juce::int64> (secondBlocks) * blockSize;
    std::vector<juce::AudioBuffer<float>> blocks;
    for (int b = 0; b < (signal == Signal::decay ? 2 * secondBlocks : secondBlocks); ++b)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        const auto start = static_cast<juce::int64> (b) * blockSize;
        if (signal == Signal::music)
            fillMusic (block, start);
        else if (signal == Signal::decay)
            fillDecay (block, start, second, 1e-30, 1e-46);
        else
            block.clear();
        blocks.push_back (std::move (block));
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // The decay cases start from a second of the tone falling from -6 dBFS to 1e-30.
    if (signal == Signal::decay)
        for (int b = 0; b < secondBlocks; ++b)
        {
            fillDecay (buffer, static_cast<juce::int64> (b) * blockSize, second, 0.5, 1e-30);
            processor.processBlock (buffer, midi);
        }
    size_t next = 0;
    for (auto _ : state)
    {
        buffer.makeCopyOf (blocks[next], true);
        next = (next + 1) % blocks.size();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto frames = static_cast<double> (state.iterations()) * blockSize;
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (frames / kRate, benchmark::Counter::kIsRate);
}

void oversamplingAndBlockSizes (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "oversample", "block" });
    for (int oversample : { 0, 1, 2 })
        for (int blockSize : { 512, 64 })
            b->Args ({ oversample, blockSize });
    b->Unit (benchmark::kMicrosecond);
}
} // namespace

/** The oversampler alone: up and down through every stage, stereo, at each factor. */
void oversamplerRoundTrip (benchmark::State& state)
{
    const int factor = static_cast<int> (state.range (0));
    const int blockSize = static_cast<int> (state.range (1));

    tavrin::MultistageOversampler<float> oversampler;
    oversampler.prepare (blockSize, 2, factor);
    tavrin::compat::AudioBuffer<float> io (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < blockSize; ++n)
            io.getWritePointer (c)[n] = static_cast<float> (0.5 * std::sin (0.01 * (n + 7 * c)));

    for (auto _ : state)
    {
        oversampler.processUp (io, blockSize);
        oversampler.processDown (io, blockSize);
        benchmark::DoNotOptimize (io.getReadPointer (0));
    }

    const auto frames = static_cast<double> (state.iterations()) * blockSize;
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (oversamplerRoundTrip)->ArgNames ({ "factor", "block" })->Args ({ 2, 512 })->Args ({ 2, 64 })
    ->Args ({ 4, 512 })->Args ({ 4, 64 })->Unit (benchmark::kMicrosecond);

BENCHMARK_CAPTURE (processBlockBenchmark, defaults, Settings::defaults, Signal::music)->Apply (oversamplingAndBlockSizes);
BENCHMARK_CAPTURE (processBlockBenchmark, everyStage, Settings::everyStage, Signal::music)->Apply (oversamplingAndBlockSizes);
BENCHMARK_CAPTURE (processBlockBenchmark, loudnessMatch, Settings::loudnessMatch, Signal::music)->Apply (oversamplingAndBlockSizes);
BENCHMARK_CAPTURE (processBlockBenchmark, silence, Settings::defaults, Signal::silence)->Apply (oversamplingAndBlockSizes);
BENCHMARK_CAPTURE (processBlockBenchmark, decay, Settings::defaults, Signal::decay)->Apply (oversamplingAndBlockSizes);
BENCHMARK_CAPTURE (processBlockBenchmark, everyStageDecay, Settings::everyStage, Signal::decay)->Apply (oversamplingAndBlockSizes);

BENCHMARK_MAIN();
