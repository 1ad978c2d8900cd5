// Golden outputs of the whole chain: generated signals run through HalvaneProcessor for a table of
// settings that exercises every stage and mode, compared with stored samples within 1e-6. They
// guard every later optimisation: a change that alters the sound fails here. The table is wide on
// purpose, and a test below keeps it so: every parameter away from its default in some case, every
// oversampling choice, both stage orders, mono and stereo, 44.1 and 96 kHz.
//
// Regenerate (after an intended change of the sound, never to make a failure go away):
//   HALVANE_REGENERATE_GOLDEN=1 build/tests/plugin/halvane_plugin_tests --gtest_filter='GoldenOutput*'
// Each case then rewrites its file in tests/golden/ and reports itself as skipped.

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace halvane::test;
namespace params = halvane::params;

namespace
{
// 3072 frames is exactly twelve blocks of 256.
constexpr int kFrames = 3072;       // about 70 ms per case
constexpr int kBlockSize = 256;

enum class Signal { sweep, noiseBursts, lowSineTransients, silenceThenSignal };

// Computes frame n of a signal. Noise draws from the shared Random, so the values depend on call
// order. render calls frame by frame and then channel by channel from a fixed seed, which keeps
// the noise repeatable.
float signalSample (Signal signal, int channel, int n, double rate, juce::Random& random)
{
    const double t = n / rate;
    const double twoPi = 6.283185307179586;
    switch (signal)
    {
        case Signal::sweep:
        {
            // 40 Hz to 18 kHz exponential sweep, right channel a quarter turn behind.
            const double f0 = 40.0, f1 = 18000.0, length = kFrames / rate;
            // The instantaneous frequency is f0·e^(kt), and the phase is its integral. With k =
            // ln(450)/length, the frequency reaches 18 kHz at the last frame.
            const double k = std::log (f1 / f0) / length;
            const double phase = twoPi * f0 * (std::exp (k * t) - 1.0) / k + (channel == 1 ? 1.5707963 : 0.0);
            return static_cast<float> (0.7 * std::sin (phase));
        }
        case Signal::noiseBursts:
        {
            // Four bursts of 768 frames alternate 0.9 and 0.3 peak level, each decaying as
            // e^(-60t) from its start. At 44.1 kHz a burst lasts about 17.4 ms and ends near 0.35
            // of its peak.
            const int burst = n / 768;
            const double inBurst = (n % 768) / rate;
            const double level = (burst % 2 == 0 ? 0.9 : 0.3) * std::exp (-inBurst * 60.0);
            return static_cast<float> (level * (random.nextDouble() * 2.0 - 1.0));
        }
        case Signal::lowSineTransients:
        {
            // A 55 Hz sine, with channel 1 offset by 0.3 rad. The first 8 frames of every 1024 add
            // a click of opposite sign in the two channels, so the peak can reach 0.95.
            double x = 0.5 * std::sin (twoPi * 55.0 * t + 0.3 * channel);
            if (n % 1024 < 8)
                x += (channel == 0 ? 0.45 : -0.45);
            return static_cast<float> (x);
        }
        case Signal::silenceThenSignal:
            // Silent for the first 1024 frames, then 1 kHz at 0.8 on the left and 0.4 on the
            // right.
            return n < kFrames / 3 ? 0.0f : static_cast<float> (0.8 * std::sin (twoPi * 1000.0 * t) * (channel == 0 ? 1.0 : 0.5));
    }
    // Reached only for a value outside the four enumerators.
    return 0.0f;
}

struct Setting
{
    // A parameter and its plain value. Choices take their index, for example oversample 2.
    params::Index index;
    float value;
};

struct Case
{
    // Used both as the golden file's name and as the test's name, so it must be a valid gtest name
    // of letters, digits and underscores.
    const char* name;
    Signal signal;
    int channels;
    double rate;
    // An empty list runs the chain at all defaults.
    std::vector<Setting> settings;
};

const std::vector<Case>& cases()
{
    using P = params::Index;
    // Built once and shared. The test instantiation below reads its size when the tests are
    // registered.
    static const std::vector<Case> all = {
        { "defaults_sweep", Signal::sweep, 2, 44100.0, {} },
        { "defaults_silence_then_signal", Signal::silenceThenSignal, 2, 44100.0, {} },
        { "oversample_off", Signal::noiseBursts, 2, 44100.0, { { P::oversample, 0 } } },
        { "oversample_x4", Signal::lowSineTransients, 2, 44100.0, { { P::oversample, 2 } } },
        { "tube_input_driven", Signal::lowSineTransients, 2, 44100.0,
          { { P::tubeDrive, 0.7f }, { P::tubeType, 2 }, { P::tubeVoltage, 0 }, { P::supplyRipple, 0.5f },
            { P::sagDepth, 0.8f }, { P::hpfEnabled, 1 }, { P::temperature, 60 }, { P::inputTrim, 4 } } },
        { "leveler_and_warm_tube", Signal::noiseBursts, 2, 44100.0,
          { { P::optLevelerAmount, 0.8f }, { P::tubeDrive, 0.3f }, { P::tubeType, 1 }, { P::tubeAge, 0.6f } } },
        { "varimu_eq_first", Signal::noiseBursts, 2, 44100.0,
          { { P::compInput, 0.6f }, { P::compThreshold, 0.5f }, { P::compTimeConst, 0 }, { P::compMix, 0.8f },
            { P::eqLowGain, 6 }, { P::eqHmGain, -5 }, { P::eqHmQ, 2.5f }, { P::eqHighGain, 4 } } },
        { "vca_comp_first_sc_hpf", Signal::lowSineTransients, 2, 44100.0,
          { { P::eqCompOrder, 0 }, { P::compType, 1 }, { P::compThreshold, 0.4f }, { P::compRatio, 0.7f },
            { P::compAttack, 0.1f }, { P::compRelease, 0.2f }, { P::compScHpf, 1 }, { P::compStereoLink, 0 },
            { P::eqLmGain, 8 }, { P::eqLmQ, 0.3f }, { P::eqLowFreq, 200 } } },
        { "saturation_cold", Signal::sweep, 2, 44100.0,
          { { P::tubeSatDrive, 0.9f }, { P::tubeSatBias, 0.3f }, { P::tubeSatAge, 0.5f }, { P::temperature, 0 } } },
        { "out_punchy_ms_iron", Signal::sweep, 2, 44100.0,
          { { P::outTransformer, 0 }, { P::msMidGain, -3 }, { P::msSideGain, 6 }, { P::tubeDrive, 0.4f } } },
        { "out_fat_ms_precision", Signal::lowSineTransients, 2, 44100.0,
          { { P::outTransformer, 1 }, { P::msMode, 1 }, { P::msSideGain, -8 }, { P::inputTrim, 6 } } },
        { "limiter_into_ceiling", Signal::noiseBursts, 2, 44100.0,
          { { P::inputTrim, 12 }, { P::limiterCeiling, 0.5f }, { P::limiterRelease, 0.3f }, { P::outputTrim, -3 } } },
        { "everything_off", Signal::sweep, 2, 44100.0,
          { { P::optLevelerEnabled, 0 }, { P::eqEnabled, 0 }, { P::compEnabled, 0 }, { P::tubeSatEnabled, 0 },
            { P::msEnabled, 0 }, { P::limiterEnabled, 0 } } },
        { "mono_x4_everything", Signal::noiseBursts, 1, 44100.0,
          { { P::oversample, 2 }, { P::tubeDrive, 0.5f }, { P::optLevelerAmount, 0.4f }, { P::compType, 1 },
            { P::compThreshold, 0.5f }, { P::tubeSatDrive, 0.5f }, { P::eqHighGain, -6 }, { P::limiterCeiling, 0.7f } } },
        { "tube_bias_300v_96k", Signal::sweep, 2, 96000.0,
          { { P::tubeBias, 0.8f }, { P::tubeDrive, 0.6f }, { P::tubeVoltage, 2 }, { P::tubeAge, 0.3f }, { P::sagDepth, 0 },
            { P::supplyRipple, 0.2f } } },
        { "eq_bands_moved_96k", Signal::noiseBursts, 2, 96000.0,
          { { P::eqLowFreq, 45 }, { P::eqLowGain, -8 }, { P::eqLmFreq, 1200 }, { P::eqLmGain, -6 }, { P::eqLmQ, 2 },
            { P::eqHmFreq, 6500 }, { P::eqHmGain, 5 }, { P::eqHmQ, 4 }, { P::eqHighFreq, 4000 }, { P::eqHighGain, -4 },
            { P::temperature, 45 } } },
        { "varimu_slow_comp_first_x4_96k", Signal::lowSineTransients, 2, 96000.0,
          { { P::oversample, 2 }, { P::eqCompOrder, 0 }, { P::compTimeConst, 2 }, { P::compInput, 0.9f },
            { P::compThreshold, 0.3f }, { P::compOutput, 0.7f }, { P::compMix, 0.7f }, { P::compScHpf, 1 },
            { P::eqLmGain, 4 } } },
        { "vca_hard_mix_precision_x4", Signal::noiseBursts, 2, 44100.0,
          { { P::oversample, 2 }, { P::compType, 1 }, { P::compThreshold, 0.5f }, { P::compRatio, 1 },
            { P::compAttack, 0 }, { P::compRelease, 1 }, { P::compMix, 0.6f }, { P::compOutput, 0.6f },
            { P::msMode, 1 }, { P::msMidGain, 4 }, { P::msSideGain, 3 } } },
        { "mono_off_96k_saturation", Signal::sweep, 1, 96000.0,
          { { P::oversample, 0 }, { P::tubeDrive, 0.4f }, { P::tubeType, 1 }, { P::tubeSatDrive, 0.6f },
            { P::tubeSatBias, 0.7f }, { P::tubeSatAge, 0.2f }, { P::outTransformer, 1 }, { P::outputTrim, 5 } } },
        { "saturation_and_leveler_full_off", Signal::sweep, 2, 44100.0,
          { { P::oversample, 0 }, { P::eqCompOrder, 0 }, { P::tubeSatDrive, 1 }, { P::tubeSatBias, 0.9f },
            { P::tubeSatAge, 1 }, { P::optLevelerAmount, 1 }, { P::inputTrim, 8 }, { P::temperature, 80 } } },
        { "limiter_low_ceiling_96k", Signal::lowSineTransients, 2, 96000.0,
          { { P::limiterCeiling, 0.1f }, { P::limiterRelease, 1 }, { P::inputTrim, 10 }, { P::outTransformer, 0 },
            { P::tubeDrive, 0.9f }, { P::tubeType, 2 }, { P::hpfEnabled, 1 }, { P::compStereoLink, 0 } } },
        { "mono_x2_vca_link_eq", Signal::lowSineTransients, 1, 44100.0,
          { { P::compType, 1 }, { P::compThreshold, 0.45f }, { P::compRatio, 0.5f }, { P::compAttack, 0.6f },
            { P::compRelease, 0.1f }, { P::eqHmFreq, 2000 }, { P::eqHmGain, 9 }, { P::eqHmQ, 0.5f },
            { P::eqHighFreq, 15000 }, { P::eqHighGain, 6 }, { P::msSideGain, -12 } } },
    };
    return all;
}

juce::File goldenFile (const Case& c)
{
    // Resolves to <data dir>/golden/<case name>.f32.
    return juce::File (HALVANE_TEST_DATA_DIR).getChildFile ("golden").getChildFile (juce::String (c.name) + ".f32");
}

juce::AudioBuffer<float> render (const Case& c)
{
    // A fresh processor for each case, so nothing carries over between cases. The settings go in
    // before prepare, so the processor is prepared with them in place.
    HalvaneProcessor processor;
    for (const auto& s : c.settings)
        setPlain (processor, s.index, s.value);
    prepare (processor, c.rate, kBlockSize, c.channels);

    // The fixed seed makes the noise identical on each run. Stereo draws twice per frame, so mono
    // and stereo cases get different noise.
    juce::Random random (1234);
    juce::AudioBuffer<float> audio (c.channels, kFrames);
    for (int n = 0; n < kFrames; ++n)
        for (int ch = 0; ch < c.channels; ++ch)
            audio.setSample (ch, n, signalSample (c.signal, ch, n, c.rate, random));

    juce::MidiBuffer midi;
    for (int start = 0; start < kFrames; start += kBlockSize)
    {
        // The view aliases the buffer's channel pointers from start, so processBlock writes the
        // output in place. std::min would shorten a final partial block.
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), c.channels, start, std::min (kBlockSize, kFrames - start));
        processor.processBlock (view, midi);
    }
    return audio;
}

/** File layout: channel count and frame count as int32, then the frames interleaved as float32 (little-endian). */
void write (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    juce::MemoryOutputStream out;
    out.writeInt (audio.getNumChannels());
    out.writeInt (audio.getNumSamples());
    for (int n = 0; n < audio.getNumSamples(); ++n)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            out.writeFloat (audio.getSample (c, n));
    // Creates the golden folder when it is missing, before the file is replaced.
    file.getParentDirectory().createDirectory();
    file.replaceWithData (out.getData(), out.getDataSize());
}

bool read (const juce::File& file, juce::AudioBuffer<float>& audio)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return false;
    // false makes the stream read data in place without copying it. data outlives the stream.
    juce::MemoryInputStream in (data, false);
    const int channels = in.readInt();
    const int frames = in.readInt();
    // The file must be 8 header bytes plus 4 per sample. For example, stereo at 3072 frames is 8 +
    // 2·3072·4 = 24584 bytes. A size off in either direction, or a channel count outside 1..2, is
    // rejected.
    if (channels < 1 || channels > 2 || frames < 1 || static_cast<size_t> (8 + channels * frames * 4) != data.getSize())
        return false;
    audio.setSize (channels, frames);
    for (int n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            audio.setSample (c, n, in.readFloat());
    return true;
}

// The parameter is an index into cases().
class GoldenOutput : public ::testing::TestWithParam<size_t>
{
};
} // namespace

TEST_P (GoldenOutput, MatchesStoredSamples)
{
    const auto& c = cases()[GetParam()];
    const auto rendered = render (c);
    const auto file = goldenFile (c);

    // Any value of the variable, even an empty one, triggers regeneration.
    if (std::getenv ("HALVANE_REGENERATE_GOLDEN") != nullptr)
    {
        write (file, rendered);
        // Skipping here keeps the case from comparing against the file it has just written.
        GTEST_SKIP() << "regenerated " << file.getFullPathName();
    }

    juce::AudioBuffer<float> expected;
    ASSERT_TRUE (read (file, expected)) << "missing or malformed golden file " << file.getFullPathName()
                                        << " (regenerate with HALVANE_REGENERATE_GOLDEN=1)";
    // A mismatch in layout stops the case before the loop indexes samples the expected buffer
    // lacks.
    ASSERT_EQ (expected.getNumChannels(), rendered.getNumChannels());
    ASSERT_EQ (expected.getNumSamples(), rendered.getNumSamples());

    float worst = 0.0f;
    int worstAt = 0;
    for (int ch = 0; ch < rendered.getNumChannels(); ++ch)
        for (int n = 0; n < rendered.getNumSamples(); ++n)
        {
            // A NaN difference compares false against worst and would slip past the tolerance, so
            // non-finite output fails at once.
            ASSERT_TRUE (std::isfinite (rendered.getSample (ch, n)));
            // worst is tracked over all channels. worstAt records the frame but not the channel.
            const float d = std::abs (rendered.getSample (ch, n) - expected.getSample (ch, n));
            if (d > worst)
            {
                worst = d;
                worstAt = n;
            }
        }
    EXPECT_LE (worst, 1e-6f) << "largest difference at frame " << worstAt;
    // The signal must be audible in the stored output: a golden file of silence guards nothing.
    EXPECT_GT (expected.getMagnitude (0, 0, expected.getNumSamples()), 0.01f);
}

TEST (GoldenOutputTable, CoversEveryParameterChoiceOrderLayoutAndRate)
{
    // Every parameter away from its default in at least one case: a stage or a setting that no
    // case moves is not guarded by the golden files at all.
    for (int i = 0; i < params::count; ++i)
    {
        const auto index = static_cast<params::Index> (i);
        // A parameter counts as moved only when some case sets it to a value other than its
        // default. Listing it at its default does not count.
        const bool moved = std::any_of (cases().begin(), cases().end(), [&] (const Case& c) {
            return std::any_of (c.settings.begin(), c.settings.end(), [&] (const Setting& s) {
                return s.index == index && s.value != params::info (index).defaultValue;
            });
        });
        EXPECT_TRUE (moved) << params::id (index) << " keeps its default in every case";
    }

    // The value a case runs with: its default when unset, or the last setting when listed more
    // than once.
    auto settingOf = [] (const Case& c, params::Index index) {
        float value = params::info (index).defaultValue;
        for (const auto& s : c.settings)
            if (s.index == index)
                value = s.value;
        return value;
    };
    auto anyCase = [] (auto predicate) { return std::any_of (cases().begin(), cases().end(), predicate); };

    // Each oversampling choice 0..2 must appear with both mono and stereo. Cases that leave
    // oversample alone count under its default choice.
    for (int factor = 0; factor < 3; ++factor)
        for (int channels = 1; channels <= 2; ++channels)
            EXPECT_TRUE (anyCase ([&] (const Case& c) {
                return static_cast<int> (settingOf (c, params::oversample)) == factor && c.channels == channels;
            })) << "no case with oversampling choice " << factor << " and " << channels << " channel(s)";
    for (float order : { 0.0f, 1.0f })
        EXPECT_TRUE (anyCase ([&] (const Case& c) { return settingOf (c, params::eqCompOrder) == order; }));
    for (double rate : { 44100.0, 96000.0 })
        for (int channels = 1; channels <= 2; ++channels)
            EXPECT_TRUE (anyCase ([&] (const Case& c) { return c.rate == rate && c.channels == channels; }))
                << "no case at " << rate << " Hz with " << channels << " channel(s)";
}

// Cases are named from the table, for example
// Chain/GoldenOutput.MatchesStoredSamples/defaults_sweep.
INSTANTIATE_TEST_SUITE_P (Chain, GoldenOutput, ::testing::Range<size_t> (0, cases().size()),
                          [] (const ::testing::TestParamInfo<size_t>& p) { return std::string (cases()[p.param].name); });
