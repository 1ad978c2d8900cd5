// halvane-soak: a long unattended run of the channel strip, as a session that plays for hours would
// put it through. Generated music-like programme material (drums, bass, pads, quiet passages and
// digital-silence gaps) runs through the processor in host-sized blocks while parameters are
// automated at random, factory programs are switched, the state is saved and restored, host bypass
// is toggled and the oversampling choice is switched away and back now and then. One run per
// oversampling choice.
//
// Reports per run: non-finite output samples, the output peak, the worst blocks' CPU time with what
// happened at them, and the CPU time per block over time (a coarse series and a least-squares
// slope, so that a creeping cost or memory use shows as a trend). Every 30 s a probe measures the
// same processor at fixed settings on fixed material, whose cost over the hour shows a drift that
// the run's random settings would hide. CPU time is the processing thread's own
// (CLOCK_THREAD_CPUTIME_ID), around processBlock only; the machine's load is printed beside it.
//
//   halvane-soak [--minutes M] [--factor off|x2|x4|all] [--rate HZ] [--block N] [--buckets K] [--seed S]
//
// Not part of the test suite: an hour of material per choice takes minutes of CPU.

#include "plugin/ParameterTable.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <numeric>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace params = halvane::params;

constexpr double kTwoPi = 2.0 * 3.141592653589793;

//==============================================================================
/** Music-like stereo programme at 120 BPM: sections of 16 bars with changing arrangement (pads
    alone, full band, bass and drums, a quiet passage at -40 dB), a few seconds of digital silence
    between some sections, and a section level between -18 and 0 dBFS. Deterministic per seed. */
class ProgrammeMaterial
{
public:
    ProgrammeMaterial (double sampleRate, juce::int64 seed) : rate (sampleRate), random (seed)
    {
        startSection();
    }

    void fill (float* left, float* right, int numSamples)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            if (sectionLeft-- <= 0)
                startSection();
            float l = 0.0f, r = 0.0f;
            if (! silent)
                next (l, r);
            left[n] = std::clamp (l * level, -1.0f, 1.0f);
            right[n] = std::clamp (r * level, -1.0f, 1.0f);
            ++position;
        }
    }

    const char* sectionName() const { return silent ? "silence" : kArrangements[arrangement].name; }

private:
    struct Arrangement
    {
        const char* name;
        bool drums, bass, pads;
        float gain;
    };
    static constexpr Arrangement kArrangements[] = {
        { "full", true, true, true, 1.0f },
        { "pads", false, false, true, 1.0f },
        { "groove", true, true, false, 1.0f },
        { "quiet", true, true, true, 0.01f },
    };

    void startSection()
    {
        // A gap of silence after about one section in four.
        if (! silent && random.nextInt (4) == 0)
        {
            silent = true;
            sectionLeft = static_cast<juce::int64> ((1.0 + 3.0 * random.nextDouble()) * rate);
            return;
        }
        silent = false;
        arrangement = random.nextInt (static_cast<int> (std::size (kArrangements)));
        level = kArrangements[arrangement].gain * static_cast<float> (std::pow (10.0, (-18.0 + 18.0 * random.nextDouble()) / 20.0));
        root = kRoots[random.nextInt (static_cast<int> (std::size (kRoots)))];
        sectionLeft = static_cast<juce::int64> (32.0 * rate);   // 16 bars of 2 s
    }

    void next (float& left, float& right)
    {
        const auto& a = kArrangements[arrangement];
        const double beatLength = 0.5 * rate;
        const double inBeat = std::fmod (static_cast<double> (position), beatLength);
        const auto beat = static_cast<juce::int64> (static_cast<double> (position) / beatLength);
        const double tBeat = inBeat / rate;                  // seconds since the beat
        const double tEighth = std::fmod (inBeat, beatLength / 2.0) / rate;

        double centre = 0.0, l = 0.0, r = 0.0;
        if (a.drums)
        {
            if (beat % 2 == 0)   // kick on 1 and 3: a falling sine
            {
                kickPhase += kTwoPi * (50.0 + 100.0 * std::exp (-tBeat * 30.0)) / rate;
                centre += 0.8 * std::sin (kickPhase) * std::exp (-tBeat * 9.0);
            }
            else                 // snare on 2 and 4: noise and a tone
            {
                centre += (0.35 * noise() + 0.25 * std::sin (kTwoPi * 180.0 * tBeat)) * std::exp (-tBeat * 18.0);
            }
            const double hat = noise();   // hats on eighths: differenced noise, to the right
            r += 0.12 * (hat - lastHat) * std::exp (-tEighth * 60.0);
            l += 0.06 * (hat - lastHat) * std::exp (-tEighth * 60.0);
            lastHat = hat;
        }
        if (a.bass)
        {
            const double note = root * kBassPattern[static_cast<size_t> (beat % 8)];
            bassPhase += kTwoPi * note / rate;
            double saw = 0.0;
            for (int h = 1; h <= 5; ++h)
                saw += std::sin (h * bassPhase) / h;
            centre += 0.3 * saw * (0.4 + 0.6 * std::exp (-tBeat * 4.0));
        }
        if (a.pads)
        {
            const double swell = 0.5 - 0.5 * std::cos (kTwoPi * static_cast<double> (position) / (8.0 * rate));
            for (size_t v = 0; v < padPhases.size(); ++v)
            {
                const double f = 4.0 * root * kChord[v];
                padPhases[v][0] += kTwoPi * f * 0.998 / rate;
                padPhases[v][1] += kTwoPi * f * 1.002 / rate;
                l += 0.1 * swell * std::sin (padPhases[v][0]);
                r += 0.1 * swell * std::sin (padPhases[v][1]);
            }
        }
        left = static_cast<float> (centre + l);
        right = static_cast<float> (centre + r);
    }

    double noise() { return 2.0 * random.nextDouble() - 1.0; }

    static constexpr double kRoots[] = { 41.2, 43.65, 49.0, 55.0 };   // E1, F1, G1, A1
    static constexpr double kBassPattern[] = { 1.0, 1.0, 1.5, 1.0, 1.333, 1.0, 1.5, 2.0 };
    static constexpr double kChord[] = { 1.0, 1.26, 1.5 };

    double rate;
    juce::Random random;
    juce::int64 position = 0, sectionLeft = 0;
    bool silent = false;
    int arrangement = 0;
    float level = 0.5f;
    double root = 55.0;
    double kickPhase = 0.0, bassPhase = 0.0, lastHat = 0.0;
    std::array<std::array<double, 2>, 3> padPhases {};
};

//==============================================================================
/** Host automation: up to four parameters at a time glide to a random value over 0.1 to 4 s (a
    choice or switch jumps); the oversampling choice is left to the run. */
class RandomAutomation
{
public:
    RandomAutomation (HalvaneProcessor& p, juce::int64 seed) : processor (p), random (seed) {}

    void advance (double seconds)
    {
        if (lanes.size() < 4 && random.nextDouble() < seconds * 2.0)
        {
            int index = params::oversample;
            while (index == params::oversample)
                index = random.nextInt (params::count);
            auto* parameter = processor.getParameters()[index];
            lanes.push_back ({ parameter, parameter->getValue(), random.nextFloat(), 0.0, 0.1 + 3.9 * random.nextDouble() });
        }

        for (auto& lane : lanes)
        {
            lane.elapsed += seconds;
            const double t = std::min (lane.elapsed / lane.duration, 1.0);
            const bool continuous = params::kParameters[static_cast<size_t> (lane.parameter->getParameterIndex())].kind == params::Kind::floating;
            const float value = continuous ? lane.from + static_cast<float> (t) * (lane.to - lane.from) : lane.to;
            lane.parameter->setValueNotifyingHost (value);
        }
        lanes.erase (std::remove_if (lanes.begin(), lanes.end(), [] (const Lane& lane) { return lane.elapsed >= lane.duration; }),
                     lanes.end());
    }

private:
    struct Lane
    {
        juce::AudioProcessorParameter* parameter;
        float from, to;
        double elapsed, duration;
    };
    HalvaneProcessor& processor;
    juce::Random random;
    std::vector<Lane> lanes;
};

//==============================================================================
struct Options
{
    double minutes = 60.0;
    std::vector<int> factors { 0, 1, 2 };   // oversampling choice indices
    double rate = 48000.0;
    int block = 512;
    int buckets = 12;
    juce::int64 seed = 1;
};

bool parseOptions (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        const std::string value = hasValue ? argv[i + 1] : "";
        if (arg == "--minutes" && hasValue)
            options.minutes = std::atof (value.c_str());
        else if (arg == "--rate" && hasValue)
            options.rate = std::atof (value.c_str());
        else if (arg == "--block" && hasValue)
            options.block = std::atoi (value.c_str());
        else if (arg == "--buckets" && hasValue)
            options.buckets = std::atoi (value.c_str());
        else if (arg == "--seed" && hasValue)
            options.seed = std::atoll (value.c_str());
        else if (arg == "--factor" && hasValue)
        {
            if (value == "off") options.factors = { 0 };
            else if (value == "x2") options.factors = { 1 };
            else if (value == "x4") options.factors = { 2 };
            else if (value == "all") options.factors = { 0, 1, 2 };
            else return false;
        }
        else
            return false;
        ++i;
    }
    return options.minutes > 0.0 && options.rate >= 8000.0 && options.block >= 1 && options.block <= 16384
        && options.buckets >= 1;
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

std::string loadAverage()
{
    std::ifstream file ("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double residentMegabytes()
{
    std::ifstream file ("/proc/self/statm");
    long size = 0, resident = 0;
    file >> size >> resident;
    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

/** Least-squares slope of y over x. */
double slope (const std::vector<double>& x, const std::vector<double>& y)
{
    const double n = static_cast<double> (x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double d = n * sxx - sx * sx;
    return d != 0.0 ? (n * sxy - sx * sy) / d : 0.0;
}

/** What happened just before or in a block (for the worst blocks' report). */
enum EventFlag : unsigned
{
    programChange = 1u,
    oversamplingSwitch = 2u,
    stateRestore = 4u,
    bypassEdge = 8u,
    probeRun = 16u,
};

std::string describeEvents (unsigned flags)
{
    std::string text;
    const std::pair<unsigned, const char*> names[] = { { programChange, "program change" }, { oversamplingSwitch, "oversampling switch" },
                                                      { stateRestore, "state restore" }, { bypassEdge, "bypass on/off" }, { probeRun, "probe" } };
    for (const auto& [flag, name] : names)
        if ((flags & flag) != 0)
            text += (text.empty() ? "" : ", ") + std::string (name);
    return text.empty() ? "automation only" : text;
}

/** The p-th fraction of a list of values (sorted copy). */
double percentile (std::vector<float> values, double p)
{
    if (values.empty())
        return 0.0;
    const auto k = static_cast<size_t> (p * static_cast<double> (values.size() - 1));
    std::nth_element (values.begin(), values.begin() + static_cast<std::ptrdiff_t> (k), values.end());
    return values[k];
}

/** A fixed measurement inside the run: every stage active at fixed settings, the same stretch of
    material each time, the same processor (its buffers, oversamplers and states as the run left
    them). Its cost over the hour shows a drift that the run's changing settings would hide. */
class Probe
{
public:
    static constexpr int kSettleBlocks = 16;   // glides to the probe settings, not measured
    static constexpr int kMeasuredBlocks = 32;

    Probe (double rate, int blockSize, juce::int64 seed)
    {
        ProgrammeMaterial material (rate, seed);
        for (int b = 0; b < kSettleBlocks + kMeasuredBlocks; ++b)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            material.fill (block.getWritePointer (0), block.getWritePointer (1), blockSize);
            blocks.push_back (std::move (block));
        }
    }

    /** Runs the probe at an oversampling choice; returns the mean CPU seconds per measured block.
        The processor's settings are restored afterwards. */
    double run (HalvaneProcessor& processor, int factorIndex)
    {
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const std::pair<params::Index, float> settings[] = {
            { params::tubeDrive, 0.5f }, { params::supplyRipple, 0.3f }, { params::hpfEnabled, 1.0f },
            { params::optLevelerEnabled, 1.0f }, { params::optLevelerAmount, 0.5f }, { params::eqEnabled, 1.0f },
            { params::eqLowGain, 3.0f }, { params::eqHmGain, 2.0f }, { params::compEnabled, 1.0f }, { params::compType, 1.0f },
            { params::compThreshold, 0.6f }, { params::tubeSatEnabled, 1.0f }, { params::tubeSatDrive, 0.4f },
            { params::limiterEnabled, 1.0f }, { params::limiterCeiling, 0.9f }, { params::msEnabled, 1.0f },
            { params::oversample, static_cast<float> (factorIndex) } };
        processor.setCurrentProgram (0);   // "Init / Flat": everything at its default first
        for (const auto& [index, plain] : settings)
        {
            auto* parameter = processor.getParameters()[index];
            parameter->setValueNotifyingHost (dynamic_cast<juce::RangedAudioParameter*> (parameter)->convertTo0to1 (plain));
        }

        juce::AudioBuffer<float> buffer (2, blocks.front().getNumSamples());
        juce::MidiBuffer midi;
        double cpu = 0.0;
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            buffer.makeCopyOf (blocks[b], true);
            const double before = threadCpuSeconds();
            processor.processBlock (buffer, midi);
            if (b >= kSettleBlocks)
                cpu += threadCpuSeconds() - before;
        }
        processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        return cpu / kMeasuredBlocks;
    }

private:
    std::vector<juce::AudioBuffer<float>> blocks;
};

/** One run at one oversampling choice; returns whether the output stayed finite. */
bool soak (const Options& options, int factorIndex)
{
    const char* factorName = params::kOversampleChoices[factorIndex];
    const auto totalBlocks = static_cast<juce::int64> (options.minutes * 60.0 * options.rate / options.block);
    const double blockSeconds = options.block / options.rate;
    const auto minutesAt = [&] (juce::int64 block) { return static_cast<double> (block) * blockSeconds / 60.0; };
    std::printf ("\n== oversampling %s: %.1f min of material at %.0f Hz in blocks of %d, seed %lld (load average %s)\n",
                 factorName, options.minutes, options.rate, options.block, static_cast<long long> (options.seed),
                 loadAverage().c_str());
    std::fflush (stdout);

    HalvaneProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    auto* oversample = processor.getParameters()[params::oversample];
    const auto setFactor = [&] (int index) { oversample->setValueNotifyingHost (static_cast<float> (index) / 2.0f); };
    setFactor (factorIndex);
    processor.setRateAndBufferSizeDetails (options.rate, options.block);
    processor.prepareToPlay (options.rate, options.block);

    ProgrammeMaterial material (options.rate, options.seed + factorIndex);
    RandomAutomation automation (processor, options.seed * 31 + factorIndex);
    Probe probe (options.rate, options.block, options.seed * 7);
    juce::Random events (options.seed * 17 + factorIndex);
    juce::AudioBuffer<float> buffer (2, options.block);
    juce::MidiBuffer midi;

    // Event clocks, in blocks.
    const auto blocksFor = [&] (double seconds) { return std::max<juce::int64> (1, static_cast<juce::int64> (seconds / blockSeconds)); };
    auto nextProgram = blocksFor (20.0 + 70.0 * events.nextDouble());
    auto nextSwitch = blocksFor (120.0 + 180.0 * events.nextDouble());
    auto switchBackAt = juce::int64 { -1 };
    int awayFactor = factorIndex;
    auto nextState = blocksFor (180.0 + 240.0 * events.nextDouble());
    auto nextBypass = blocksFor (300.0 * events.nextDouble());
    auto bypassUntil = juce::int64 { -1 };
    const auto probeEvery = blocksFor (30.0);
    int programs = 0, switches = 0, restores = 0, bypasses = 0;

    juce::int64 nonFinite = 0, firstNonFinite = -1, peakBlock = 0;
    float peak = 0.0f;
    double totalCpu = 0.0;

    // CPU per block, at the run's own choice only (the brief switches away cost differently).
    struct BlockRecord
    {
        juce::int64 block;
        float cpuMicroseconds;
        unsigned events;
        int factorIndex;
    };
    // Sized and written before the run, so that filling it does not show as memory growth.
    std::vector<BlockRecord> records (static_cast<size_t> (totalBlocks), BlockRecord { 0, 0.0f, 0u, 0 });
    std::vector<double> probeMinutes, probeCpu, rssMinutes, rssValues;
    unsigned pending = 0;   // events since the last block

    for (juce::int64 block = 0; block < totalBlocks; ++block)
    {
        // Events between blocks, as a host's message thread would make them.
        if (block == nextProgram)
        {
            processor.setCurrentProgram (events.nextInt (40));
            setFactor (switchBackAt >= 0 ? awayFactor : factorIndex);   // "Init / Flat" resets it
            nextProgram += blocksFor (20.0 + 70.0 * events.nextDouble());
            ++programs;
            pending |= programChange;
        }
        if (block == nextSwitch)
        {
            awayFactor = (factorIndex + 1 + events.nextInt (2)) % 3;
            setFactor (awayFactor);
            switchBackAt = block + blocksFor (5.0 + 15.0 * events.nextDouble());
            nextSwitch += blocksFor (120.0 + 180.0 * events.nextDouble());
            ++switches;
            pending |= oversamplingSwitch;
        }
        if (block == switchBackAt)
        {
            setFactor (factorIndex);
            switchBackAt = -1;
            pending |= oversamplingSwitch;
        }
        if (block == nextState)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            nextState += blocksFor (180.0 + 240.0 * events.nextDouble());
            ++restores;
            pending |= stateRestore;
        }
        if (block == nextBypass)
        {
            bypassUntil = block + blocksFor (1.0 + 9.0 * events.nextDouble());
            nextBypass += blocksFor (120.0 + 360.0 * events.nextDouble());
            ++bypasses;
            pending |= bypassEdge;
        }
        if (block == bypassUntil)
            pending |= bypassEdge;
        if (block > 0 && block % probeEvery == 0 && switchBackAt < 0)
        {
            probeMinutes.push_back (minutesAt (block));
            probeCpu.push_back (1e6 * probe.run (processor, factorIndex));
            pending |= probeRun;
        }
        automation.advance (blockSeconds);

        material.fill (buffer.getWritePointer (0), buffer.getWritePointer (1), options.block);

        const double before = threadCpuSeconds();
        if (block < bypassUntil)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        const double cpu = threadCpuSeconds() - before;
        totalCpu += cpu;

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < options.block; ++n)
            {
                const float y = buffer.getSample (c, n);
                if (! std::isfinite (y))
                {
                    if (firstNonFinite < 0)
                        firstNonFinite = block;
                    ++nonFinite;
                }
                else if (std::abs (y) > peak)
                {
                    peak = std::abs (y);
                    peakBlock = block;
                }
            }

        records[static_cast<size_t> (block)] = { block, static_cast<float> (1e6 * cpu), pending, processor.getCurrentOversampleIndex() };
        pending = 0;
        if ((block + 1) % probeEvery == 0)
        {
            rssMinutes.push_back (minutesAt (block + 1));
            rssValues.push_back (residentMegabytes());
        }
    }

    // The series: per bucket of the run, CPU per block at the run's own choice, and the probe.
    std::printf ("events: %d program changes, %d oversampling switches away and back, %d state restores, %d bypass spells, %d probes\n",
                 programs, switches, restores, bypasses, static_cast<int> (probeCpu.size()));
    std::printf ("%13s %12s %12s %12s %12s %9s\n", "minutes", "mean us", "p99 us", "worst us", "probe us", "RSS MB");
    const auto numBuckets = static_cast<juce::int64> (std::max (1, options.buckets));
    for (juce::int64 b = 0; b < numBuckets; ++b)
    {
        const auto first = totalBlocks * b / numBuckets, last = totalBlocks * (b + 1) / numBuckets;
        std::vector<float> cpu;
        for (auto i = first; i < last; ++i)
            if (records[static_cast<size_t> (i)].factorIndex == factorIndex)
                cpu.push_back (records[static_cast<size_t> (i)].cpuMicroseconds);
        double probeSum = 0.0;
        int probeCount = 0;
        for (size_t i = 0; i < probeCpu.size(); ++i)
            if (probeMinutes[i] >= minutesAt (first) && probeMinutes[i] < minutesAt (last))
            {
                probeSum += probeCpu[i];
                ++probeCount;
            }
        double rss = 0.0;
        for (size_t i = 0; i < rssValues.size(); ++i)
            if (rssMinutes[i] <= minutesAt (last))
                rss = rssValues[i];
        const double mean = cpu.empty() ? 0.0 : std::accumulate (cpu.begin(), cpu.end(), 0.0) / static_cast<double> (cpu.size());
        std::printf ("%6.1f-%-6.1f %12.1f %12.1f %12.1f %12.1f %9.1f\n", minutesAt (first), minutesAt (last), mean,
                     percentile (cpu, 0.99), cpu.empty() ? 0.0 : *std::max_element (cpu.begin(), cpu.end()),
                     probeCount > 0 ? probeSum / probeCount : 0.0, rss);
    }

    std::vector<double> runMinutes, runCpu;   // ten-second means at the run's own choice
    const auto tenSeconds = blocksFor (10.0);
    for (juce::int64 first = 0; first < totalBlocks; first += tenSeconds)
    {
        double sum = 0.0;
        int count = 0;
        for (auto i = first; i < std::min (first + tenSeconds, totalBlocks); ++i)
            if (records[static_cast<size_t> (i)].factorIndex == factorIndex)
            {
                sum += records[static_cast<size_t> (i)].cpuMicroseconds;
                ++count;
            }
        if (count > 0)
        {
            runMinutes.push_back (minutesAt (first));
            runCpu.push_back (sum / count);
        }
    }
    const auto meanOf = [] (const std::vector<double>& v) { return v.empty() ? 0.0 : std::accumulate (v.begin(), v.end(), 0.0) / static_cast<double> (v.size()); };
    const double runMean = meanOf (runCpu), probeMean = meanOf (probeCpu);
    const double runSlope = slope (runMinutes, runCpu) * 60.0, probeSlope = slope (probeMinutes, probeCpu) * 60.0;
    std::printf ("CPU per block: mean %.1f us (%.0f ns per frame, %.0fx real time over the whole run); fitted slope %+.1f us per hour (%+.2f %% of the mean)\n",
                 runMean, 1e3 * runMean / options.block, static_cast<double> (totalBlocks) * blockSeconds / std::max (totalCpu, 1e-9),
                 runSlope, runMean > 0.0 ? 100.0 * runSlope / runMean : 0.0);
    std::printf ("probe (fixed settings and material): mean %.1f us per block; fitted slope %+.2f us per hour (%+.2f %% of the mean)\n",
                 probeMean, probeSlope, probeMean > 0.0 ? 100.0 * probeSlope / probeMean : 0.0);
    std::printf ("resident memory: %.1f MB at the end; fitted slope %+.3f MB per hour\n",
                 rssValues.empty() ? 0.0 : rssValues.back(), slope (rssMinutes, rssValues) * 60.0);

    auto worst = records;
    const size_t shown = std::min<size_t> (5, worst.size());
    std::partial_sort (worst.begin(), worst.begin() + static_cast<std::ptrdiff_t> (shown), worst.end(),
                       [] (const BlockRecord& a, const BlockRecord& b) { return a.cpuMicroseconds > b.cpuMicroseconds; });
    std::printf ("worst blocks (a block lasts %.0f us):\n", 1e6 * blockSeconds);
    for (size_t i = 0; i < shown; ++i)
        std::printf ("  %9.1f us at %5.1f min, %s, %s\n", static_cast<double> (worst[i].cpuMicroseconds), minutesAt (worst[i].block),
                     params::kOversampleChoices[std::clamp (worst[i].factorIndex, 0, 2)], describeEvents (worst[i].events).c_str());

    std::printf ("output peak: %.4f (%.2f dBFS) at %.1f min; non-finite samples: %lld", static_cast<double> (peak),
                 20.0 * std::log10 (std::max (static_cast<double> (peak), 1e-12)), minutesAt (peakBlock),
                 static_cast<long long> (nonFinite));
    if (firstNonFinite >= 0)
        std::printf (" (first at %.1f min)", minutesAt (firstNonFinite));
    std::printf ("\nload average after: %s\n", loadAverage().c_str());
    std::fflush (stdout);
    return nonFinite == 0;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parseOptions (argc, argv, options))
    {
        std::fprintf (stderr, "usage: halvane-soak [--minutes M] [--factor off|x2|x4|all] [--rate HZ] [--block N] [--buckets K] [--seed S]\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    bool finite = true;
    for (int factor : options.factors)
        finite = soak (options, factor) && finite;
    return finite ? 0 : 1;
}
