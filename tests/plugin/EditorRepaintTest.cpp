// What the editor's timer repaints: an animated area (a needle meter, a ladder, the tube glow, the
// limiter lamp) exactly when its picture changes, so that an editor on silence with its meters at
// rest repaints nothing at all. Repaints are recorded where they reach the editor, in its pixels
// at the design size.

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using halvane::test::EditorTest;
using halvane::test::RepaintRecorder;

namespace
{
const juce::Rectangle<int> kGainReductionLadder (446, 716, 262, 24);
const juce::Rectangle<int> kPeakLadders (1077, 24, 102, 154);
const juce::Rectangle<int> kTubeGlow (131, 234, 60, 60);
const juce::Rectangle<int> kLimiterLamp (907, 590, 20, 20);

juce::String describe (const juce::RectangleList<int>& areas)
{
    juce::StringArray texts;
    for (const auto& r : areas)
        texts.add (r.toString());
    return texts.isEmpty() ? juce::String ("nothing") : texts.joinIntoString ("; ");
}
} // namespace

class EditorRepaint : public EditorTest
{
protected:
    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 512;

    void prepare()
    {
        processor.setRateAndBufferSizeDetails (kRate, kBlock);
        processor.prepareToPlay (kRate, kBlock);
    }

    /** Runs a 220 Hz sine of an amplitude (0: silence) through the processor as a host would, with
        a timer tick every 33 ms of audio as the window gives it. */
    void playTicking (float amplitude, double seconds)
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        const auto samplesPerTick = static_cast<int> (kRate * 0.033);
        const auto blocks = static_cast<int> (seconds * kRate / kBlock);
        for (int block = 0; block < blocks; ++block)
        {
            for (int i = 0; i < kBlock; ++i, ++sample)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * sample / kRate)));
            processor.processBlock (buffer, midi);

            if ((sinceTick += kBlock) >= samplesPerTick)
            {
                sinceTick -= samplesPerTick;
                editor->timerCallback();
            }
        }
    }

    long sample = 0;
    int sinceTick = 0;
};

TEST_F (EditorRepaint, NothingRepaintsOnceTheMetersRestOnSilence)
{
    // A fresh editor on a processor that has not played: at rest once its first tick has brought
    // the buttons, the dimming and the preset box in line with the parameters.
    editor->timerCallback();
    {
        RepaintRecorder repaints (*editor);
        for (int tick = 0; tick < 30; ++tick)
            editor->timerCallback();
        EXPECT_EQ (describe (repaints.take()), "nothing") << "fresh editor";
    }

    // After programme material: everything moves, then falls back within a few seconds of silence,
    // and from then on the ticks repaint nothing.
    prepare();
    RepaintRecorder repaints (*editor);
    playTicking (0.3f, 1.0);
    const auto playing = repaints.take();
    EXPECT_TRUE (playing.intersects (kPeakLadders)) << describe (playing);
    for (const auto* id : { "inputMeterL", "inputMeterR", "outputMeterL", "outputMeterR" })
        EXPECT_TRUE (playing.intersects (find (id).getBounds())) << id << " while playing: " << describe (playing);

    playTicking (0.0f, 8.0);
    repaints.take();
    playTicking (0.0f, 2.0);   // 60 ticks
    EXPECT_EQ (describe (repaints.take()), "nothing") << "on silence";
    for (const auto* id : { "inputMeterL", "outputMeterR" })
        EXPECT_EQ (find<NeedleVuMeter> (id).needleDb, halvane::vu::kMinVu) << id;
}

TEST_F (EditorRepaint, EachMeteredAreaRepaintsExactlyWhenItsPictureChanges)
{
    // From rest: a value the area shows as it was (below the ladder, under a lit step, below the
    // needle's scale) repaints nothing; one it shows differently repaints that area alone.
    const struct
    {
        const char* what;
        halvane::MeterPair HalvaneProcessor::* pair;
        int channel;
        float unchangedLook, changedLook;
        juce::Rectangle<int> area;   // empty: the meter of componentId
        const char* componentId;
    } cases[] = {
        { "compressor reduction L", &HalvaneProcessor::compGainReductionDb, 0, -1.0f, -6.0f, kGainReductionLadder, nullptr },
        { "compressor reduction R", &HalvaneProcessor::compGainReductionDb, 1, -1.0f, -6.0f, kGainReductionLadder, nullptr },
        { "input peak L", &HalvaneProcessor::inputPeakDb, 0, -70.0f, -12.0f, kPeakLadders, nullptr },
        { "input peak R", &HalvaneProcessor::inputPeakDb, 1, -70.0f, -12.0f, kPeakLadders, nullptr },
        { "output peak L", &HalvaneProcessor::outputPeakDb, 0, -70.0f, -1.0f, kPeakLadders, nullptr },
        { "output peak R", &HalvaneProcessor::outputPeakDb, 1, -70.0f, -1.0f, kPeakLadders, nullptr },
        { "input RMS L", &HalvaneProcessor::inputRmsDb, 0, -50.0f, -10.0f, {}, "inputMeterL" },
        { "input RMS R", &HalvaneProcessor::inputRmsDb, 1, -50.0f, -10.0f, {}, "inputMeterR" },
        { "output RMS L", &HalvaneProcessor::outputRmsDb, 0, -50.0f, -10.0f, {}, "outputMeterL" },
        { "output RMS R", &HalvaneProcessor::outputRmsDb, 1, -50.0f, -10.0f, {}, "outputMeterR" },
    };

    for (const auto& c : cases)
    {
        auto& pair = processor.*c.pair;
        const auto rest = pair.get (c.channel);
        reopenEditor();
        editor->timerCallback();   // the controls in line with the parameters
        const auto area = c.componentId != nullptr ? find (c.componentId).getBounds() : c.area;
        RepaintRecorder repaints (*editor);

        pair.set (c.channel, c.unchangedLook);
        editor->timerCallback();
        EXPECT_EQ (describe (repaints.take()), "nothing") << c.what << " at " << c.unchangedLook;

        pair.set (c.channel, c.changedLook);
        editor->timerCallback();
        const auto marked = repaints.take();
        EXPECT_EQ (marked.getBounds(), area) << c.what << " at " << c.changedLook << ": " << describe (marked);

        pair.set (c.channel, rest);
    }
}

TEST_F (EditorRepaint, TubeGlowAndLimiterLampRepaintWhenTheyLightAndWhenTheyGoOut)
{
    setPlain ("tubeDrive", 1.0f);
    setPlain ("limiterCeiling", 0.3f);   // -14 dB
    prepare();
    RepaintRecorder repaints (*editor);

    playTicking (0.9f, 0.5);
    ASSERT_TRUE (processor.isLimiterActive());
    ASSERT_GT (processor.getTubeCompression(), 0.001f);
    auto marked = repaints.take();
    EXPECT_TRUE (marked.intersects (kTubeGlow)) << describe (marked);
    EXPECT_TRUE (marked.intersects (kLimiterLamp)) << describe (marked);

    // The glow holds while the tube is driven on silence; with the drive off it fades out.
    setPlain ("tubeDrive", 0.0f);
    playTicking (0.0f, 2.0);
    ASSERT_FALSE (processor.isLimiterActive());
    ASSERT_LE (processor.getTubeCompression(), 0.001f);
    marked = repaints.take();
    EXPECT_TRUE (marked.intersects (kTubeGlow)) << describe (marked);
    EXPECT_TRUE (marked.intersects (kLimiterLamp)) << describe (marked);

    playTicking (0.0f, 6.0);
    repaints.take();
    playTicking (0.0f, 1.0);
    EXPECT_EQ (describe (repaints.take()), "nothing");
}

TEST_F (EditorRepaint, ASectionSwitchedByTheHostRepaintsItsWholePlateAtTheNextTick)
{
    // The darkening of a switched-off section and its knobs' scales cover the whole plate; the
    // compressor's type changes its plate's title and tint. A change the host makes reaches them
    // through the tick, once.
    editor->timerCallback();
    RepaintRecorder repaints (*editor);

    const struct { const char* id; float value; juce::Rectangle<int> plate; } cases[] = {
        { "limiterEnabled", 0.0f, { 874, 500, 160, 280 } },
        { "eqEnabled", 0.0f, { 454, 216, 974, 278 } },
        { "optLevelerEnabled", 0.0f, { 318, 216, 130, 278 } },
        { "compType", 1.0f, { 12, 500, 700, 280 } },
        { "limiterEnabled", 1.0f, { 874, 500, 160, 280 } },
    };
    for (const auto& c : cases)
    {
        setPlain (c.id, c.value);
        editor->timerCallback();
        const auto marked = repaints.take();
        EXPECT_TRUE (marked.containsRectangle (c.plate)) << c.id << " = " << c.value << ": " << describe (marked);
        editor->timerCallback();
        EXPECT_EQ (describe (repaints.take()), "nothing") << c.id << " = " << c.value << ", next tick";
    }
}
