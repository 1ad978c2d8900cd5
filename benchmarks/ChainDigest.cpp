// halvane_chain_digest: runs HalvaneProcessor over a wide table of settings, signals, block sizes,
// rates, channel layouts and parameter automation, and prints one 64-bit digest per case of every
// output sample's bits and every meter value after every block. An optimisation that must not
// change a single bit is checked by diffing this program's output before and after it:
//
//   halvane_chain_digest > before.txt      (on the unoptimised commit)
//   halvane_chain_digest > after.txt && diff before.txt after.txt
//
// An optimisation allowed to move the last bits (a fast approximation of a transcendental) is
// checked in the tolerance mode instead: write every case's outputs once, then compare a later
// build against them within 1e-6 (-120 dBFS), the bound the golden outputs keep:
//
//   halvane_chain_digest --write DIR        (on the reference commit; DIR is created)
//   halvane_chain_digest --compare DIR      (prints each case's largest difference, exits 1 on failure)
//
// Samples are compared as they are; the level and gain-reduction meters as linear amplitudes
// (10^(dB/20)), so a value near the meters' floor does not magnify a difference far below the
// bound into decibels; the tube compression indicator within the same bound; the limiter lamp and
// the latency exactly.
//
// The test suite (CTest) runs every case against a compact record kept with the golden outputs,
// within the same bound: per channel and stretch of 2048 frames the mean, RMS, largest and smallest
// sample (each moves by at most the largest sample difference), and the meters, the indicator,
// the lamp and the latency after the block that ends each stretch of 4096 frames. So a change of
// the sound anywhere in these cases, mid-run automation and oversampling switches included, fails
// the suite. After an intended change of the sound (never to silence a failure), re-record it:
//
//   halvane_chain_digest --record tests/golden/chain_digest.bin
//   halvane_chain_digest --check tests/golden/chain_digest.bin [CASE-FILTER]
//
// The golden-output test compares within a tolerance over short runs; this covers far more
// material (longer runs, automation mid-stream, odd block sizes, oversampling switched while running).

#include "plugin/ParameterTable.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
namespace params = halvane::params;

struct Digest
{
    std::uint64_t h = 1469598103934665603ull;

    void add (std::uint32_t bits) noexcept
    {
        for (int i = 0; i < 4; ++i)
        {
            h ^= (bits >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    void add (float v) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        add (bits);
    }
};

void setPlain (HalvaneProcessor& p, params::Index index, float plain)
{
    auto* parameter = p.getValueTreeState().getParameter (params::id (index));
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

/** A random plain value inside a parameter's range (choices and booleans as indices). */
float randomPlain (params::Index index, std::mt19937& rng)
{
    const auto& s = params::info (index);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    if (s.kind != params::Kind::floating)
        return std::floor (unit (rng) * (s.maximum + 0.999f));
    return s.minimum + unit (rng) * (s.maximum - s.minimum);
}

enum class Signal { music, noiseBursts, transients, silenceThenLoud, tiny, sweep };

float signalSample (Signal signal, int channel, long n, double rate, std::mt19937& rng)
{
    const double t = static_cast<double> (n) / rate;
    const double twoPi = 6.283185307179586;
    std::uniform_real_distribution<double> uni (-1.0, 1.0);
    switch (signal)
    {
        case Signal::music:
            return static_cast<float> (0.4 * std::sin (twoPi * 110.0 * t) + 0.2 * std::sin (twoPi * (1760.0 + 20.0 * channel) * t)
                                       + 0.1 * std::sin (twoPi * 7040.0 * t));
        case Signal::noiseBursts:
        {
            const long burst = n / 3000;
            const double inBurst = static_cast<double> (n % 3000) / rate;
            const double level = (burst % 3 == 0 ? 1.5 : burst % 3 == 1 ? 0.3 : 0.05) * std::exp (-inBurst * 20.0);
            return static_cast<float> (level * uni (rng));
        }
        case Signal::transients:
        {
            double x = 0.5 * std::sin (twoPi * 55.0 * t + 0.3 * channel);
            if (n % 1500 < 8)
                x += channel == 0 ? 1.2 : -1.2;
            return static_cast<float> (x);
        }
        case Signal::silenceThenLoud:
        {
            const long segment = (n / 4000) % 4;
            if (segment == 0)
                return 0.0f;
            const double level = segment == 1 ? 0.8 : segment == 2 ? 3.0 : 1e-12;
            return static_cast<float> (level * std::sin (twoPi * 1000.0 * t) * (channel == 0 ? 1.0 : 0.5));
        }
        case Signal::tiny:
            return static_cast<float> ((n % 2000 < 1000 ? 1e-11 : 2e-9) * uni (rng));
        case Signal::sweep:
        {
            const double k = std::log (18000.0 / 30.0) / 0.5;
            const double tt = std::fmod (t, 0.5);
            return static_cast<float> (0.9 * std::sin (twoPi * 30.0 * (std::exp (k * tt) - 1.0) / k + 1.57 * channel));
        }
    }
    return 0.0f;
}

struct Case
{
    std::string name;
    double rate = 48000.0;
    int maxBlock = 512;
    std::vector<int> blockPattern { 512 };   // host block sizes, cycled
    int channels = 2;
    Signal signal = Signal::music;
    long frames = 24000;
    std::vector<std::pair<params::Index, float>> settings;
    unsigned automationSeed = 0;             // non-zero: random parameter changes while running
    int automationEvery = 7;                 // blocks between changes
    bool automateOversampling = false;
    bool injectNonFinite = false;
};

void addSettings (Case& c, std::mt19937& rng, int count)
{
    std::uniform_int_distribution<int> pick (0, params::count - 1);
    for (int i = 0; i < count; ++i)
    {
        const auto index = static_cast<params::Index> (pick (rng));
        if (index == params::oversample)
            continue;
        c.settings.emplace_back (index, randomPlain (index, rng));
    }
}

/** Everything a case produces, block by block, in the order the digest reads it. */
struct Outputs
{
    std::vector<float> samples;    // each block's channels in turn
    std::vector<float> meters;     // per block: the twelve meter values in dB, then the tube compression
    std::vector<std::uint32_t> flags;   // per block: limiter lamp, latency

    static constexpr size_t kMetersPerBlock = 13;
};

/** The compact record of a case (see the top): segment statistics of every channel, and the block
    values at the end of every meter stretch. */
struct Fingerprint
{
    static constexpr long kSegmentFrames = 2048;
    static constexpr long kMeterFrames = 4096;
    static constexpr size_t kStatsPerSegment = 4;   // mean, RMS, largest, smallest

    std::vector<double> segments;        // per segment: each channel's four statistics
    std::vector<float> meters;           // per meter stretch: the block's thirteen values
    std::vector<std::uint32_t> flags;    // per meter stretch: limiter lamp, latency

    /** Adds a block of frames [first, first + its length) to the running segment sums. */
    void add (const juce::AudioBuffer<float>& block, long first)
    {
        const int channels = block.getNumChannels();
        for (int n = 0; n < block.getNumSamples(); ++n)
        {
            if ((first + n) % kSegmentFrames == 0 && first + n > 0)
                close (channels);
            for (int c = 0; c < channels; ++c)
            {
                auto& s = sums[static_cast<size_t> (c)];
                const double v = block.getSample (c, n);
                s.sum += v;
                s.squares += v * v;
                s.largest = s.count == 0 ? v : std::max (s.largest, v);
                s.smallest = s.count == 0 ? v : std::min (s.smallest, v);
                ++s.count;
            }
        }
    }

    /** Closes the last, possibly shorter, segment. */
    void finish (int channels)
    {
        if (sums[0].count > 0)
            close (channels);
    }

private:
    struct Sums
    {
        double sum = 0.0, squares = 0.0, largest = 0.0, smallest = 0.0;
        long count = 0;
    };

    void close (int channels)
    {
        for (int c = 0; c < channels; ++c)
        {
            auto& s = sums[static_cast<size_t> (c)];
            const double n = static_cast<double> (s.count);
            segments.insert (segments.end(), { s.sum / n, std::sqrt (s.squares / n), s.largest, s.smallest });
            s = {};
        }
    }

    Sums sums[2];
};

std::uint64_t run (const Case& c, Outputs* outputs = nullptr, Fingerprint* fingerprint = nullptr)
{
    HalvaneProcessor p;
    const auto set = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    p.setBusesLayout (layout);
    for (const auto& s : c.settings)
        setPlain (p, s.first, s.second);
    p.setRateAndBufferSizeDetails (c.rate, c.maxBlock);
    p.prepareToPlay (c.rate, c.maxBlock);

    std::mt19937 signalRng (99);
    std::mt19937 automationRng (c.automationSeed);
    Digest d;
    juce::MidiBuffer midi;
    long done = 0;
    int block = 0;
    while (done < c.frames)
    {
        const int size = c.blockPattern[static_cast<size_t> (block) % c.blockPattern.size()];
        juce::AudioBuffer<float> buffer (c.channels, size);
        for (int n = 0; n < size; ++n)
            for (int ch = 0; ch < c.channels; ++ch)
                buffer.setSample (ch, n, signalSample (c.signal, ch, done + n, c.rate, signalRng));
        if (c.injectNonFinite && block == 20)
            buffer.setSample (0, size / 2, std::numeric_limits<float>::quiet_NaN());

        if (c.automationSeed != 0 && block % c.automationEvery == c.automationEvery - 1)
        {
            std::uniform_int_distribution<int> pick (0, params::count - 1);
            for (int i = 0; i < 3; ++i)
            {
                const auto index = static_cast<params::Index> (pick (automationRng));
                if (index == params::oversample && ! c.automateOversampling)
                    continue;
                setPlain (p, index, randomPlain (index, automationRng));
            }
        }

        p.processBlock (buffer, midi);
        p.announceLatency();   // what the message thread's timer does between blocks

        for (int ch = 0; ch < c.channels; ++ch)
            for (int n = 0; n < size; ++n)
                d.add (buffer.getSample (ch, n));
        std::vector<float> meters;
        for (int ch = 0; ch < 2; ++ch)
            for (auto* pair : { &p.compGainReductionDb, &p.limiterGainReductionDb, &p.inputRmsDb, &p.outputRmsDb,
                                &p.inputPeakDb, &p.outputPeakDb })
                meters.push_back (pair->get (ch));
        meters.push_back (p.getTubeCompression());
        for (float m : meters)
            d.add (m);
        const std::uint32_t flags[] = { static_cast<std::uint32_t> (p.isLimiterActive()),
                                        static_cast<std::uint32_t> (p.getLatencySamples()) };
        for (auto f : flags)
            d.add (f);

        if (fingerprint != nullptr)
        {
            fingerprint->add (buffer, done);
            if ((done + size) / Fingerprint::kMeterFrames != done / Fingerprint::kMeterFrames)
            {
                fingerprint->meters.insert (fingerprint->meters.end(), meters.begin(), meters.end());
                fingerprint->flags.insert (fingerprint->flags.end(), std::begin (flags), std::end (flags));
            }
        }

        if (outputs != nullptr)
        {
            for (int ch = 0; ch < c.channels; ++ch)
                outputs->samples.insert (outputs->samples.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + size);
            outputs->meters.insert (outputs->meters.end(), meters.begin(), meters.end());
            outputs->flags.insert (outputs->flags.end(), std::begin (flags), std::end (flags));
        }

        done += size;
        ++block;
    }
    if (fingerprint != nullptr)
        fingerprint->finish (c.channels);
    return d.h;
}

std::vector<Case> makeCases()
{
    using P = params::Index;
    std::vector<Case> cases;
    const Signal signals[] = { Signal::music, Signal::noiseBursts, Signal::transients, Signal::silenceThenLoud,
                               Signal::tiny, Signal::sweep };
    const char* signalNames[] = { "music", "bursts", "transients", "silenceLoud", "tiny", "sweep" };

    const std::vector<std::pair<P, float>> everyStage {
        { P::tubeDrive, 0.5f }, { P::supplyRipple, 0.3f }, { P::hpfEnabled, 1 }, { P::optLevelerAmount, 0.5f },
        { P::eqLowGain, 3 }, { P::eqLmGain, -2 }, { P::eqHmGain, 2 }, { P::eqHighGain, 1.5f },
        { P::compThreshold, 0.6f }, { P::compInput, 0.3f }, { P::compScHpf, 1 }, { P::tubeSatDrive, 0.4f },
        { P::limiterCeiling, 0.9f }, { P::msSideGain, 2 } };

    // Fixed settings: defaults and every stage at each oversampling choice, every signal.
    for (int os = 0; os < 3; ++os)
        for (size_t s = 0; s < std::size (signals); ++s)
        {
            Case d;
            d.name = "defaults_os" + std::to_string (os) + "_" + signalNames[s];
            d.signal = signals[s];
            d.settings = { { P::oversample, static_cast<float> (os) } };
            cases.push_back (d);

            Case e = d;
            e.name = "every_os" + std::to_string (os) + "_" + signalNames[s];
            e.settings.insert (e.settings.end(), everyStage.begin(), everyStage.end());
            cases.push_back (e);
        }

    // Mode variants of every stage.
    const std::vector<std::pair<std::string, std::vector<std::pair<P, float>>>> variants {
        { "tube_warm_old", { { P::tubeDrive, 0.8f }, { P::tubeType, 1 }, { P::tubeAge, 0.7f }, { P::tubeVoltage, 0 }, { P::temperature, 70 } } },
        { "tube_aggr", { { P::tubeDrive, 1.0f }, { P::tubeType, 2 }, { P::tubeBias, 0.1f }, { P::sagDepth, 1 }, { P::supplyRipple, 1 } } },
        { "vca_comp", { { P::compType, 1 }, { P::compThreshold, 0.3f }, { P::compRatio, 1 }, { P::compAttack, 0 }, { P::compRelease, 1 }, { P::compMix, 0.5f }, { P::compOutput, 0.9f } } },
        { "varimu_hard", { { P::compInput, 1 }, { P::compThreshold, 0.2f }, { P::compTimeConst, 0 }, { P::eqCompOrder, 0 }, { P::compStereoLink, 0 } } },
        { "ms_precision", { { P::msMode, 1 }, { P::msMidGain, 9 }, { P::msSideGain, -12 }, { P::inputTrim, 12 } } },
        { "out_punchy", { { P::outTransformer, 0 }, { P::tubeDrive, 0.6f }, { P::outputTrim, 12 } } },
        { "out_fat", { { P::outTransformer, 1 }, { P::limiterCeiling, 0.2f }, { P::limiterRelease, 1 } } },
        { "limiter_off", { { P::limiterEnabled, 0 }, { P::inputTrim, 12 }, { P::eqLowGain, 12 } } },
        { "all_off", { { P::optLevelerEnabled, 0 }, { P::eqEnabled, 0 }, { P::compEnabled, 0 }, { P::tubeSatEnabled, 0 }, { P::msEnabled, 0 }, { P::limiterEnabled, 0 } } },
        { "eq_extreme", { { P::eqLowGain, 12 }, { P::eqLowFreq, 40 }, { P::eqLmQ, 4 }, { P::eqLmGain, 12 }, { P::eqHmQ, 0.3f }, { P::eqHmGain, -12 }, { P::eqHighFreq, 20000 }, { P::eqHighGain, 12 }, { P::temperature, 0 } } },
        { "sat_full", { { P::tubeSatDrive, 1 }, { P::tubeSatBias, 0.9f }, { P::tubeSatAge, 1 }, { P::temperature, 80 } } },
        { "leveler_full", { { P::optLevelerAmount, 1 }, { P::inputTrim, 6 } } },
    };
    for (const auto& v : variants)
        for (int os = 0; os < 3; ++os)
            for (Signal s : { Signal::noiseBursts, Signal::transients })
            {
                Case c;
                c.name = v.first + "_os" + std::to_string (os) + (s == Signal::noiseBursts ? "_bursts" : "_transients");
                c.signal = s;
                c.settings = v.second;
                c.settings.emplace_back (P::oversample, static_cast<float> (os));
                cases.push_back (c);
            }

    // Block sizes and rates: small, odd, single-sample and larger-than-prepared blocks.
    const std::vector<std::vector<int>> patterns { { 64 }, { 1, 17, 5, 100 }, { 333 }, { 1000, 7 } };
    for (size_t pi = 0; pi < patterns.size(); ++pi)
        for (int os = 0; os < 3; ++os)
            for (int everyStageOn = 0; everyStageOn < 2; ++everyStageOn)
            {
                Case c;
                c.name = "blocks" + std::to_string (pi) + "_os" + std::to_string (os) + (everyStageOn ? "_every" : "_defaults");
                c.maxBlock = pi == 3 ? 256 : 512;
                c.blockPattern = patterns[pi];
                c.rate = pi == 1 ? 44100.0 : pi == 2 ? 96000.0 : 48000.0;
                c.signal = Signal::noiseBursts;
                c.frames = 12000;
                c.settings = { { P::oversample, static_cast<float> (os) } };
                if (everyStageOn)
                    c.settings.insert (c.settings.end(), everyStage.begin(), everyStage.end());
                cases.push_back (c);
            }

    // Mono.
    for (int os = 0; os < 3; ++os)
    {
        Case c;
        c.name = "mono_os" + std::to_string (os);
        c.channels = 1;
        c.signal = Signal::transients;
        c.settings = everyStage;
        c.settings.emplace_back (P::oversample, static_cast<float> (os));
        cases.push_back (c);
    }

    // Random settings, with and without automation (oversampling switched while running too).
    std::mt19937 rng (2024);
    for (int i = 0; i < 40; ++i)
    {
        Case c;
        c.name = "random" + std::to_string (i);
        c.signal = signals[static_cast<size_t> (i) % std::size (signals)];
        c.channels = i % 9 == 8 ? 1 : 2;
        addSettings (c, rng, 25);
        c.settings.emplace_back (P::oversample, static_cast<float> (i % 3));
        c.blockPattern = i % 4 == 0 ? std::vector<int> { 512 } : i % 4 == 1 ? std::vector<int> { 64 } : std::vector<int> { 200, 31, 512, 1 };
        if (i % 2 == 1)
        {
            c.automationSeed = static_cast<unsigned> (1000 + i);
            c.automationEvery = 1 + i % 5;
            c.automateOversampling = i % 3 == 0;
        }
        c.injectNonFinite = i % 10 == 3;
        c.frames = 30000;
        cases.push_back (c);
    }
    return cases;
}

//==============================================================================
// Tolerance mode: one file per case, DIR/<case>.bin: three counts (uint64) and the three arrays.

constexpr double kBound = 1e-6;

bool save (const std::string& path, const Outputs& o)
{
    std::ofstream out (path, std::ios::binary);
    const std::uint64_t counts[] = { o.samples.size(), o.meters.size(), o.flags.size() };
    out.write (reinterpret_cast<const char*> (counts), sizeof counts);
    out.write (reinterpret_cast<const char*> (o.samples.data()), static_cast<std::streamsize> (o.samples.size() * sizeof (float)));
    out.write (reinterpret_cast<const char*> (o.meters.data()), static_cast<std::streamsize> (o.meters.size() * sizeof (float)));
    out.write (reinterpret_cast<const char*> (o.flags.data()), static_cast<std::streamsize> (o.flags.size() * sizeof (std::uint32_t)));
    return static_cast<bool> (out);
}

bool load (const std::string& path, Outputs& o)
{
    std::ifstream in (path, std::ios::binary);
    std::uint64_t counts[3] {};
    if (! in.read (reinterpret_cast<char*> (counts), sizeof counts))
        return false;
    o.samples.resize (counts[0]);
    o.meters.resize (counts[1]);
    o.flags.resize (counts[2]);
    in.read (reinterpret_cast<char*> (o.samples.data()), static_cast<std::streamsize> (o.samples.size() * sizeof (float)));
    in.read (reinterpret_cast<char*> (o.meters.data()), static_cast<std::streamsize> (o.meters.size() * sizeof (float)));
    in.read (reinterpret_cast<char*> (o.flags.data()), static_cast<std::streamsize> (o.flags.size() * sizeof (std::uint32_t)));
    return static_cast<bool> (in);
}

/** |a - b|, 0 when both are the same non-finite value, infinite when only one is finite. */
double difference (double a, double b)
{
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b) ? 0.0 : HUGE_VAL;
    if (std::isinf (a) || std::isinf (b))
        return a == b ? 0.0 : HUGE_VAL;
    return std::abs (a - b);
}

double amplitude (float db) { return std::pow (10.0, static_cast<double> (db) / 20.0); }

/** The largest differences between two runs' values, meters and flags. */
struct Differences
{
    double worstValue = 0.0, worstMeter = 0.0;
    size_t worstValueAt = 0, lampMismatches = 0, latencyMismatches = 0;
    bool sameLengths = true;

    bool within (double bound) const
    {
        return sameLengths && worstValue <= bound && worstMeter <= bound && lampMismatches == 0 && latencyMismatches == 0;
    }
};

template <typename Value>
Differences differencesBetween (const std::vector<Value>& now, const std::vector<Value>& stored, const std::vector<float>& nowMeters,
                                const std::vector<float>& storedMeters, const std::vector<std::uint32_t>& nowFlags,
                                const std::vector<std::uint32_t>& storedFlags)
{
    Differences d;
    if (now.size() != stored.size() || nowMeters.size() != storedMeters.size() || nowFlags.size() != storedFlags.size())
    {
        d.sameLengths = false;
        return d;
    }
    for (size_t i = 0; i < now.size(); ++i)
    {
        const double v = difference (static_cast<double> (now[i]), static_cast<double> (stored[i]));
        if (v > d.worstValue)
        {
            d.worstValue = v;
            d.worstValueAt = i;
        }
    }
    for (size_t i = 0; i < nowMeters.size(); ++i)
    {
        const bool indicator = i % Outputs::kMetersPerBlock == Outputs::kMetersPerBlock - 1;
        const double a = indicator ? nowMeters[i] : amplitude (nowMeters[i]);
        const double b = indicator ? storedMeters[i] : amplitude (storedMeters[i]);
        d.worstMeter = std::max (d.worstMeter, difference (a, b));
    }
    for (size_t i = 0; i < nowFlags.size(); ++i)
        (i % 2 == 0 ? d.lampMismatches : d.latencyMismatches) += nowFlags[i] != storedFlags[i] ? 1u : 0u;
    return d;
}

/** Compares a case with its stored outputs; prints the largest differences; returns whether they are within the bound. */
bool compare (const std::string& name, const Outputs& now, const Outputs& stored)
{
    const auto d = differencesBetween (now.samples, stored.samples, now.meters, stored.meters, now.flags, stored.flags);
    if (! d.sameLengths)
    {
        std::printf ("%-32s FAIL: different lengths\n", name.c_str());
        return false;
    }
    const bool ok = d.within (kBound);
    std::printf ("%-32s %s  samples %.3g (at %zu)  meters %.3g  lamp mismatches %zu  latency mismatches %zu\n", name.c_str(),
                 ok ? "ok  " : "FAIL", d.worstValue, d.worstValueAt, d.worstMeter, d.lampMismatches, d.latencyMismatches);
    return ok;
}

//==============================================================================
// The compact record: "HLVD", a version, the number of cases, then per case its name and the three
// arrays of its fingerprint, each preceded by its length.

constexpr std::uint32_t kRecordMagic = 0x44564c48u;   // "HLVD"
constexpr std::uint32_t kRecordVersion = 1;

template <typename T>
void writeArray (std::ofstream& out, const std::vector<T>& values)
{
    const std::uint64_t count = values.size();
    out.write (reinterpret_cast<const char*> (&count), sizeof count);
    out.write (reinterpret_cast<const char*> (values.data()), static_cast<std::streamsize> (values.size() * sizeof (T)));
}

template <typename T>
bool readArray (std::ifstream& in, std::vector<T>& values)
{
    std::uint64_t count = 0;
    if (! in.read (reinterpret_cast<char*> (&count), sizeof count) || count > (1u << 24))
        return false;
    values.resize (static_cast<size_t> (count));
    return static_cast<bool> (in.read (reinterpret_cast<char*> (values.data()), static_cast<std::streamsize> (count * sizeof (T))));
}

bool saveRecord (const std::string& path, const std::vector<std::pair<std::string, Fingerprint>>& cases)
{
    std::ofstream out (path, std::ios::binary);
    const std::uint32_t header[] = { kRecordMagic, kRecordVersion, static_cast<std::uint32_t> (cases.size()) };
    out.write (reinterpret_cast<const char*> (header), sizeof header);
    for (const auto& [name, f] : cases)
    {
        const auto length = static_cast<std::uint32_t> (name.size());
        out.write (reinterpret_cast<const char*> (&length), sizeof length);
        out.write (name.data(), static_cast<std::streamsize> (length));
        writeArray (out, f.segments);
        writeArray (out, f.meters);
        writeArray (out, f.flags);
    }
    return static_cast<bool> (out);
}

bool loadRecord (const std::string& path, std::map<std::string, Fingerprint>& cases)
{
    std::ifstream in (path, std::ios::binary);
    std::uint32_t header[3] {};
    if (! in.read (reinterpret_cast<char*> (header), sizeof header) || header[0] != kRecordMagic || header[1] != kRecordVersion)
        return false;
    for (std::uint32_t i = 0; i < header[2]; ++i)
    {
        std::uint32_t length = 0;
        if (! in.read (reinterpret_cast<char*> (&length), sizeof length) || length > 256)
            return false;
        std::string name (length, ' ');
        Fingerprint f;
        if (! in.read (name.data(), static_cast<std::streamsize> (length)) || ! readArray (in, f.segments)
            || ! readArray (in, f.meters) || ! readArray (in, f.flags))
            return false;
        cases[name] = std::move (f);
    }
    return true;
}

/** Compares a case's fingerprint with its record within the bound; prints the largest differences. */
bool compareFingerprints (const std::string& name, int channels, const Fingerprint& now, const Fingerprint& stored)
{
    const auto d = differencesBetween (now.segments, stored.segments, now.meters, stored.meters, now.flags, stored.flags);
    if (! d.sameLengths)
    {
        std::printf ("%-32s FAIL: different lengths\n", name.c_str());
        return false;
    }
    const bool ok = d.within (kBound);
    // The segment holding the largest difference: its first frame.
    const size_t segmentValues = Fingerprint::kStatsPerSegment * static_cast<size_t> (channels);
    const long frame = static_cast<long> (d.worstValueAt / segmentValues) * Fingerprint::kSegmentFrames;
    std::printf ("%-32s %s  segments %.3g (near frame %ld)  meters %.3g  lamp mismatches %zu  latency mismatches %zu\n",
                 name.c_str(), ok ? "ok  " : "FAIL", d.worstValue, frame, d.worstMeter, d.lampMismatches, d.latencyMismatches);
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    // halvane_chain_digest [CASE-FILTER]  |  --write DIR [CASE-FILTER]  |  --compare DIR [CASE-FILTER]
    //                                     |  --record FILE               |  --check FILE [CASE-FILTER]
    std::string mode, path;
    int next = 1;
    if (argc > 2)
        for (const char* m : { "--write", "--compare", "--record", "--check" })
            if (std::strcmp (argv[1], m) == 0)
            {
                mode = m;
                path = argv[2];
                next = 3;
            }
    const char* only = argc > next ? argv[next] : nullptr;
    if (mode == "--write")
        juce::File (path).createDirectory();

    std::map<std::string, Fingerprint> recorded;
    if (mode == "--check" && ! loadRecord (path, recorded))
    {
        std::printf ("FAIL: no readable record in %s\n", path.c_str());
        return 1;
    }
    std::vector<std::pair<std::string, Fingerprint>> recording;

    int failures = 0;
    for (const auto& c : makeCases())
    {
        if (only != nullptr && c.name.find (only) == std::string::npos)
            continue;

        if (mode.empty())
        {
            std::printf ("%-32s %016llx\n", c.name.c_str(), static_cast<unsigned long long> (run (c)));
        }
        else if (mode == "--record" || mode == "--check")
        {
            Fingerprint now;
            run (c, nullptr, &now);
            if (mode == "--record")
            {
                recording.emplace_back (c.name, std::move (now));
            }
            else if (const auto stored = recorded.find (c.name); stored == recorded.end())
            {
                std::printf ("%-32s FAIL: not in the record\n", c.name.c_str());
                ++failures;
            }
            else if (! compareFingerprints (c.name, c.channels, now, stored->second))
            {
                ++failures;
            }
        }
        else
        {
            Outputs now;
            run (c, &now);
            const std::string file = path + "/" + c.name + ".bin";
            if (mode == "--write")
            {
                const bool saved = save (file, now);
                std::printf ("%-32s %s\n", c.name.c_str(), saved ? "written" : "FAIL: cannot write");
                failures += saved ? 0 : 1;
            }
            else
            {
                Outputs stored;
                if (! load (file, stored))
                {
                    std::printf ("%-32s FAIL: no stored outputs in %s\n", c.name.c_str(), file.c_str());
                    ++failures;
                }
                else if (! compare (c.name, now, stored))
                {
                    ++failures;
                }
            }
        }
        std::fflush (stdout);
    }
    if (mode == "--record")
    {
        const bool saved = saveRecord (path, recording);
        std::printf ("%zu case(s) %s %s\n", recording.size(), saved ? "recorded in" : "FAIL: cannot write", path.c_str());
        failures += saved ? 0 : 1;
    }
    else if (! mode.empty())
    {
        std::printf ("%d case(s) failed\n", failures);
    }
    return failures == 0 ? 0 : 1;
}
