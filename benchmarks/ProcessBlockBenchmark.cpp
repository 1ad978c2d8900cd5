// Cost of HalvaneProcessor::processBlock per stereo frame at 48 kHz: each oversampling choice,
// host blocks of 512 and 64 frames, a music-like signal and silence, with the default settings
// and with every stage of the strip active.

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

enum class Settings { defaults, everyStage };
enum class Signal { music, silence };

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
    processor.setRateAndBufferSizeDetails (kRate, blockSize);
    processor.prepareToPlay (kRate, blockSize);

    // A second of material, cycled through block by block.
    const int periodBlocks = static_cast<int> (kRate) / blockSize;
    std::vector<juce::AudioBuffer<float>> blocks;
    for (int b = 0; b < periodBlocks; ++b)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        if (signal == Signal::music)
            fillMusic (block, static_cast<juce::int64> (b) * blockSize);
        else
            block.clear();
        blocks.push_back (std::move (block));
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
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
BENCHMARK_CAPTURE (processBlockBenchmark, silence, Settings::defaults, Signal::silence)->Apply (oversamplingAndBlockSizes);

BENCHMARK_MAIN();
