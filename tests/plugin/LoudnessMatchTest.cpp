// The matched-loudness compare: the gain law on its own (target, limits, glide, hold in silence,
// recovery from non-finite input), then through the processor (a stage of known gain comes out at
// the input's loudness, off leaves the output bit-identical, the switch travels with the session
// and never with a preset).

#include "TestHelpers.h"

#include "dsp/primitives/Loudness.h"
#include "plugin/LoudnessMatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace halvane::test;
namespace params = halvane::params;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 480;

/** A steady programme: three tones across the band, per channel slightly different, at about -20 dBFS. */
float programme (int channel, long n)
{
    const double t = static_cast<double> (n) / kRate;
    constexpr double twoPi = 6.283185307179586;
    return static_cast<float> (0.05 * std::sin (twoPi * 110.0 * t + channel)
                               + 0.04 * std::sin (twoPi * 1000.0 * t)
                               + 0.02 * std::sin (twoPi * (5000.0 + 300.0 * channel) * t));
}

/** Feeds a LoudnessMatch `seconds` of programme, the "processed" side being the input times
    processedGainDb; returns the applied gain in dB after each block. */
std::vector<float> runLaw (halvane::LoudnessMatch& match, double seconds, double processedGainDb, long& n,
                           bool silentInput = false)
{
    std::vector<float> left (kBlock), right (kBlock);
    float* channels[] = { left.data(), right.data() };
    std::vector<float> gains;
    const auto processedGain = static_cast<float> (std::pow (10.0, processedGainDb / 20.0));

    for (int block = 0; block < static_cast<int> (seconds * kRate / kBlock); ++block, n += kBlock)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            left[static_cast<size_t> (i)] = silentInput ? 0.0f : programme (0, n + i);
            right[static_cast<size_t> (i)] = silentInput ? 0.0f : programme (1, n + i);
        }
        match.measureInput (channels, 2, kBlock, true);
        for (int i = 0; i < kBlock; ++i)
        {
            left[static_cast<size_t> (i)] *= processedGain;
            right[static_cast<size_t> (i)] *= processedGain;
        }
        match.apply (channels, 2, kBlock, true);
        gains.push_back (match.getGainDb());
    }
    return gains;
}

/** Loudness of a stretch of stereo audio, LUFS. */
double loudnessOf (const std::vector<float>& left, const std::vector<float>& right)
{
    halvane::ShortTermLoudness meter;
    meter.prepare (kRate, static_cast<double> (left.size()) / kRate);
    const float* channels[] = { left.data(), right.data() };
    meter.process (channels, 2, static_cast<int> (left.size()));
    return meter.lufs();
}
} // namespace

TEST (LoudnessMatchLaw, GlidesToTheInputsLoudnessWithinItsLimits)
{
    struct Case { double processedGainDb, expectedGainDb; };
    for (const auto& c : { Case { 6.0, -6.0 }, Case { -10.0, 10.0 }, Case { 40.0, -24.0 }, Case { -60.0, 24.0 } })
    {
        halvane::LoudnessMatch match;
        match.prepare (kRate);
        long n = 0;
        const auto gains = runLaw (match, 8.0, c.processedGainDb, n);

        EXPECT_NEAR (gains.back(), c.expectedGainDb, 0.05) << "processed at " << c.processedGainDb << " dB";

        // A glide, not a jump: no block moves the gain by more than a small step, and the gain
        // approaches its target from one side.
        float largestStep = std::abs (gains.front());
        for (size_t i = 1; i < gains.size(); ++i)
        {
            largestStep = std::max (largestStep, std::abs (gains[i] - gains[i - 1]));
            EXPECT_LE (std::abs (gains[i] - static_cast<float> (c.expectedGainDb)),
                       std::abs (gains[i - 1] - static_cast<float> (c.expectedGainDb)) + 1e-3f) << i;
        }
        EXPECT_LT (largestStep, 0.1 * std::abs (c.expectedGainDb)) << "processed at " << c.processedGainDb << " dB";
        // Some hundreds of milliseconds: not there after 100 ms, there after 3 s.
        EXPECT_LT (std::abs (gains[9]), 0.5 * std::abs (c.expectedGainDb));
        EXPECT_NEAR (gains[299], c.expectedGainDb, 0.1 * std::abs (c.expectedGainDb));
    }
}

TEST (LoudnessMatchLaw, HoldsWhileTheInputIsSilentAndRecoversFromNonFiniteInput)
{
    halvane::LoudnessMatch match;
    match.prepare (kRate);
    long n = 0;
    const auto settled = runLaw (match, 6.0, 6.0, n).back();
    ASSERT_NEAR (settled, -6.0f, 0.05f);

    // Four seconds of silence empty the window; the gain stays where it was.
    for (const auto gain : runLaw (match, 4.0, 6.0, n, true))
        EXPECT_NEAR (gain, settled, 1e-3f);

    // Programme back at another processed gain: the gain moves on from where it held.
    EXPECT_NEAR (runLaw (match, 8.0, 3.0, n).back(), -3.0f, 0.05f);

    // A non-finite sample neither poisons the gain nor the measurement that follows.
    std::vector<float> left (kBlock, std::numeric_limits<float>::quiet_NaN()), right (kBlock, std::numeric_limits<float>::infinity());
    float* channels[] = { left.data(), right.data() };
    match.measureInput (channels, 2, kBlock, true);
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
    match.apply (channels, 2, kBlock, true);
    EXPECT_TRUE (std::isfinite (match.getGainDb()));
    EXPECT_NEAR (runLaw (match, 8.0, -4.0, n).back(), 4.0f, 0.05f);
}

TEST (LoudnessMatchLaw, OffLeavesTheBlockUntouchedAndStartsAfreshWhenOn)
{
    halvane::LoudnessMatch match;
    match.prepare (kRate);
    long n = 0;
    runLaw (match, 6.0, 6.0, n);

    std::vector<float> left (kBlock), right (kBlock);
    for (int i = 0; i < kBlock; ++i)
    {
        left[static_cast<size_t> (i)] = programme (0, i);
        right[static_cast<size_t> (i)] = programme (1, i);
    }
    const auto originalLeft = left, originalRight = right;
    float* channels[] = { left.data(), right.data() };
    match.measureInput (channels, 2, kBlock, false);
    match.apply (channels, 2, kBlock, false);
    EXPECT_EQ (left, originalLeft);
    EXPECT_EQ (right, originalRight);
    EXPECT_EQ (match.getGainDb(), 0.0f);

    // On again: from unity, not from the gain it had before.
    const auto gains = runLaw (match, 0.1, 6.0, n);
    EXPECT_LT (std::abs (gains.front()), 0.1f);
}

//==============================================================================
namespace
{
struct Rendered
{
    std::vector<float> inLeft, inRight, outLeft, outRight;
};

/** Renders `seconds` of programme through the processor in host blocks. */
Rendered render (HalvaneProcessor& processor, double seconds)
{
    Rendered r;
    juce::AudioBuffer<float> buffer (2, kBlock);
    for (long n = 0; n < static_cast<long> (seconds * kRate); n += kBlock)
    {
        for (int i = 0; i < kBlock; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, programme (c, n + i));
        r.inLeft.insert (r.inLeft.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + kBlock);
        r.inRight.insert (r.inRight.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + kBlock);
        process (processor, buffer);
        r.outLeft.insert (r.outLeft.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + kBlock);
        r.outRight.insert (r.outRight.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + kBlock);
    }
    return r;
}

std::vector<float> lastSeconds (const std::vector<float>& samples, double seconds)
{
    const auto count = static_cast<size_t> (seconds * kRate);
    return { samples.end() - static_cast<std::ptrdiff_t> (count), samples.end() };
}

/** Every stage neutral or off, the output trim at +6 dB: a stage of known gain. */
void setKnownGain (HalvaneProcessor& processor)
{
    processor.loadFactoryPreset (0);
    for (const auto stage : { params::optLevelerEnabled, params::eqEnabled, params::compEnabled, params::tubeSatEnabled,
                              params::limiterEnabled, params::msEnabled })
        setPlain (processor, stage, 0.0f);
    setPlain (processor, params::outputTrim, 6.0f);
}
} // namespace

TEST (LoudnessMatch, AStageOfKnownGainComesOutAtTheInputsLoudness)
{
    double unmatchedDifference = 0.0;
    for (const bool match : { false, true })
    {
        HalvaneProcessor processor;
        prepare (processor, kRate, kBlock);
        setKnownGain (processor);
        processor.setLoudnessMatch (match);

        const auto r = render (processor, 10.0);
        const auto in = loudnessOf (lastSeconds (r.inLeft, 3.0), lastSeconds (r.inRight, 3.0));
        const auto out = loudnessOf (lastSeconds (r.outLeft, 3.0), lastSeconds (r.outRight, 3.0));

        if (match)
        {
            EXPECT_NEAR (out, in, 0.5);
            EXPECT_NEAR (processor.getLoudnessMatchGainDb(), -unmatchedDifference, 0.5);
        }
        else
        {
            unmatchedDifference = out - in;
            EXPECT_GT (unmatchedDifference, 4.0);   // the trim is heard: the match has work to do
            EXPECT_EQ (processor.getLoudnessMatchGainDb(), 0.0f);
        }
    }
}

TEST (LoudnessMatch, OffIsBitIdenticalToAProcessorThatNeverHadIt)
{
    HalvaneProcessor plain, switched;
    for (auto* p : { &plain, &switched })
    {
        prepare (*p, kRate, kBlock);
        setPlain (*p, params::outputTrim, 6.0f);
    }

    switched.setLoudnessMatch (true);
    const auto before = render (plain, 2.0);
    const auto matched = render (switched, 2.0);
    EXPECT_NE (before.outLeft, matched.outLeft);   // it was heard while on

    switched.setLoudnessMatch (false);
    const auto a = render (plain, 1.0);
    const auto b = render (switched, 1.0);
    EXPECT_EQ (a.outLeft, b.outLeft);
    EXPECT_EQ (a.outRight, b.outRight);
    EXPECT_EQ (switched.getLoudnessMatchGainDb(), 0.0f);
}

TEST (LoudnessMatch, TheSwitchTravelsWithTheSessionButNotWithPresets)
{
    const auto stateOf = [] (HalvaneProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    };
    const auto rootOf = [] (const juce::MemoryBlock& state)
    {
        return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8,
                                                       static_cast<int> (state.getSize()) - 9));
    };

    HalvaneProcessor source;
    EXPECT_FALSE (source.isLoudnessMatchOn());
    EXPECT_FALSE (rootOf (stateOf (source))->hasAttribute ("loudnessMatch"));   // off: the state as before

    source.setLoudnessMatch (true);
    const auto onState = stateOf (source);
    EXPECT_EQ (rootOf (onState)->getStringAttribute ("loudnessMatch"), "1");

    HalvaneProcessor restored;
    restored.setStateInformation (onState.getData(), static_cast<int> (onState.getSize()));
    EXPECT_TRUE (restored.isLoudnessMatchOn());

    // Not in the parameter tree: a preset written from here does not carry it, and turning the
    // match off is saved as off.
    const auto tree = restored.getValueTreeState().copyState();
    EXPECT_FALSE (tree.hasProperty ("loudnessMatch"));
    restored.setLoudnessMatch (false);
    EXPECT_FALSE (rootOf (stateOf (restored))->hasAttribute ("loudnessMatch"));

    // A preset file that carries the attribute does not switch the match.
    const juce::String presetText = "<PARAMETERS loudnessMatch=\"1\"><PARAM id=\"outputTrim\" value=\"3\"/></PARAMETERS>";
    ASSERT_TRUE (restored.loadPresetBytes (presetText.toRawUTF8(), presetText.getNumBytesAsUTF8()));
    EXPECT_FALSE (restored.isLoudnessMatchOn());
    EXPECT_FLOAT_EQ (getPlain (restored, params::outputTrim), 3.0f);

    // A state written before the switch existed turns it off.
    HalvaneProcessor writtenBefore;
    const auto oldState = stateOf (writtenBefore);
    source.setStateInformation (oldState.getData(), static_cast<int> (oldState.getSize()));
    EXPECT_FALSE (source.isLoudnessMatchOn());
}
