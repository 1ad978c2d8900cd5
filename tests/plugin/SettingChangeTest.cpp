// A change of one setting mid-stream ends where a fresh start at the new setting ends.
//
// For every parameter, continuous and choice: a steady programme plays through a processor at
// setting a; at a block boundary that parameter alone changes to b; once the glides, envelopes and
// filters have settled, the output must match that of a processor prepared at b and run with the
// same programme from the start. Both directions (a to b and b to a), at 1x, 2x and 4x oversampling,
// and at 1x reached by an in-place switch from 4x before the change (the processor at b then makes
// the same switch). A stage that kept a value derived for an earlier setting (a coefficient, a
// cached gain law, the rate it was computed at) goes on sounding like the old setting. Every change
// is the only field that differs from the record the stage last saw (no preparation or rate switch
// comes with it), so a cache key that misses the field shows.
//
// The programme keeps every stage on and acting: the tube driven, the leveler, the equaliser's four
// bands, the compressor compressing lightly, the saturation, the mid/side matrix; each parameter is
// changed where it is heard (the VCA's settings in VCA mode, the limiter's with the limiter
// limiting). It is quiet enough that the leveler's programme memory never charges (its envelope
// stays under 0.1): that memory forgets over tens of seconds.
//
// What may remain once settled, by design: the noise. Two processors draw the same noise as long
// as their stages draw alike; a stage that starts later (the first block after a preparation glides
// the drives up from 0, and a lower drive reaches 0.001 a sample later) offsets the noise sequence
// for good, and the grid current then and again turns a noise-sized difference at a zero crossing
// into a step of a sample. The single-precision smoothers also stop within a rounding step of
// their targets (a few 1e-5 of the value). So the comparison is of RMS over 50 ms: what is left of
// the change must be under a tenth of the difference between the two settings' own outputs, plus a
// rounding floor; a stage that kept the old setting leaves all of that difference.
//
// The output transformer type applies at the next full preparation, by design: before it the
// output is the old setting's, sample for sample, and after one it matches the fresh start. The
// oversampling choice is itself the in-place switch, checked the same way.

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

using namespace halvane::test;
namespace params = halvane::params;

namespace
{
constexpr double kHostRate = 32000.0;
constexpr int kBlock = 320;            // 10 ms: the stretch before a change holds whole 50 Hz periods
constexpr int kSwitchBlock = 3;        // an in-place rate switch happens before this block
constexpr int kChangeBlock = 10;       // 0.1 s at the first setting
constexpr int kSettleBlocks = 40;      // 0.4 s for the glides, envelopes and filters to settle
constexpr int kCompareBlocks = 5;      // then 50 ms compared
constexpr int kTotalBlocks = kChangeBlock + kSettleBlocks + kCompareBlocks;

constexpr double kShareLeft = 0.1;     // of the two settings' difference, at most
constexpr double kRoundingFloor = 1e-6;

struct Setting
{
    params::Index index;
    float value;
};

/** Every stage on and acting; the limiter, with its ceiling near 0 dB, only acts in its own rows. */
std::vector<Setting> programmeSettings()
{
    using P = params::Index;
    return { { P::tubeDrive, 0.4f }, { P::tubeAge, 0.2f }, { P::hpfEnabled, 1.0f }, { P::optLevelerAmount, 0.15f },
             { P::eqLowGain, 3.0f }, { P::eqLmGain, -2.0f }, { P::eqHmGain, 2.0f }, { P::eqHighGain, 1.5f },
             { P::compInput, 0.3f }, { P::compThreshold, 0.45f }, { P::compTimeConst, 0.0f }, { P::compMix, 0.8f },
             { P::compScHpf, 1.0f }, { P::tubeSatDrive, 0.3f }, { P::msMidGain, 1.0f }, { P::msSideGain, 2.0f },
             { P::limiterCeiling, 0.9f } };
}

/** Two slowly modulated tones per channel, different on the left and the right; computed once. */
const std::vector<float>& programme (int channel)
{
    static const auto channels = [] {
        std::vector<std::vector<float>> x (2, std::vector<float> (static_cast<size_t> (kTotalBlocks * kBlock)));
        const double twoPi = 6.283185307179586;
        for (size_t n = 0; n < x[0].size(); ++n)
        {
            const double t = static_cast<double> (n) / kHostRate;
            x[0][n] = static_cast<float> (0.035 * (1.0 + 0.5 * std::sin (twoPi * 2.7 * t)) * std::sin (twoPi * 233.0 * t)
                                          + 0.012 * std::sin (twoPi * 2791.0 * t));
            x[1][n] = static_cast<float> (0.03 * (1.0 + 0.5 * std::sin (twoPi * 3.3 * t + 1.0)) * std::sin (twoPi * 181.0 * t)
                                          + 0.015 * std::sin (twoPi * 4111.0 * t + 0.5));
        }
        return x;
    }();
    return channels[static_cast<size_t> (channel)];
}

/** One processor's run: its settings at preparation, the oversampling before and after the switch
    block, and the change at the change block. */
struct Rendition
{
    std::vector<Setting> start;
    int preparedChoice = 0;
    int runChoice = 0;
    std::vector<Setting> change;
    bool prepareAfterChange = false;    // a full preparation right after the change
};

struct Rendered
{
    std::vector<float> compared;        // the last kCompareBlocks blocks, channel by channel
    double levelerMemory = 0.0;         // the larger cell memory at the end
};

Rendered render (const Rendition& run)
{
    HalvaneProcessor processor;
    for (const auto& s : run.start)
        setPlain (processor, s.index, s.value);
    setPlain (processor, params::oversample, static_cast<float> (run.preparedChoice));
    prepare (processor, kHostRate, kBlock);

    Rendered result;
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    for (int block = 0; block < kTotalBlocks; ++block)
    {
        if (block == kSwitchBlock)
            setPlain (processor, params::oversample, static_cast<float> (run.runChoice));
        if (block == kChangeBlock)
        {
            for (const auto& s : run.change)
                setPlain (processor, s.index, s.value);
            if (run.prepareAfterChange)
                processor.prepareToPlay (kHostRate, kBlock);
        }
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, programme (c).data() + block * kBlock, kBlock);
        processor.processBlock (buffer, midi);
        if (block >= kTotalBlocks - kCompareBlocks)
            for (int c = 0; c < 2; ++c)
                result.compared.insert (result.compared.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + kBlock);
    }
    const auto& cell = processor.getStrip().optLeveler.getPhotoCell();
    for (int c = 0; c < cell.getNumCells(); ++c)
        result.levelerMemory = std::max (result.levelerMemory, cell.getCell (c).memory);
    return result;
}

double rmsDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (static_cast<double> (a[i]) - b[i]) * (static_cast<double> (a[i]) - b[i]);
    return std::sqrt (sum / static_cast<double> (a.size()));
}

enum class Takes
{
    atOnce,            // from the next block
    atPreparation,     // from the next full preparation (the output transformer type)
    asTheRate          // the oversampling choice: the change is the in-place switch
};

struct Row
{
    params::Index index;
    float a, b;
    std::vector<Setting> context;   // further settings in which the parameter is heard
    Takes takes = Takes::atOnce;
};

void PrintTo (const Row& row, std::ostream* os)
{
    *os << params::id (row.index) << " " << row.a << " <-> " << row.b;
}

std::vector<Row> rows()
{
    using P = params::Index;
    const std::vector<Setting> vca { { P::compType, 1.0f }, { P::compThreshold, 0.2f } };
    const std::vector<Setting> limiting { { P::limiterCeiling, 0.3f } };
    const std::vector<Setting> hotTube { { P::tubeDrive, 0.8f } };
    return {
        { P::inputTrim, 0.0f, -6.0f, {} },
        { P::tubeDrive, 0.3f, 0.9f, {} },
        { P::tubeBias, 0.5f, 0.3f, {} },
        { P::tubeAge, 0.2f, 0.7f, {} },
        { P::tubeVoltage, 1.0f, 0.0f, hotTube },
        { P::tubeType, 0.0f, 1.0f, {} },
        { P::tubeType, 0.0f, 2.0f, {} },
        { P::sagDepth, 0.3f, 1.0f, {} },
        { P::supplyRipple, 0.5f, 1.0f, {} },
        { P::hpfEnabled, 1.0f, 0.0f, {} },
        { P::optLevelerEnabled, 1.0f, 0.0f, {} },
        { P::optLevelerAmount, 0.15f, 0.3f, {} },
        { P::eqLowFreq, 80.0f, 200.0f, {} },
        { P::eqLowGain, 3.0f, -4.0f, {} },
        { P::eqLmFreq, 500.0f, 1200.0f, {} },
        { P::eqLmGain, -2.0f, 5.0f, {} },
        { P::eqLmQ, 1.0f, 3.0f, {} },
        { P::eqHmFreq, 3000.0f, 6000.0f, {} },
        { P::eqHmGain, 2.0f, -5.0f, {} },
        { P::eqHmQ, 1.0f, 0.4f, {} },
        { P::eqHighFreq, 12000.0f, 5000.0f, {} },
        { P::eqHighGain, 1.5f, 6.0f, {} },
        { P::eqCompOrder, 1.0f, 0.0f, {} },
        { P::compEnabled, 1.0f, 0.0f, {} },
        { P::compType, 0.0f, 1.0f, {} },
        { P::compInput, 0.3f, 0.45f, {} },
        { P::compThreshold, 0.45f, 0.3f, {} },
        { P::compOutput, 0.5f, 0.7f, {} },
        { P::compTimeConst, 0.0f, 2.0f, {} },
        { P::compMix, 0.8f, 0.4f, {} },
        { P::compThreshold, 0.2f, 0.35f, vca },
        { P::compRatio, 0.3f, 0.8f, vca },
        { P::compAttack, 0.3f, 0.1f, vca },
        { P::compRelease, 0.5f, 0.2f, vca },
        { P::compScHpf, 1.0f, 0.0f, {} },
        { P::compStereoLink, 1.0f, 0.0f, {} },
        { P::tubeSatEnabled, 1.0f, 0.0f, {} },
        { P::tubeSatDrive, 0.3f, 0.7f, {} },
        { P::tubeSatBias, 0.5f, 0.8f, {} },
        { P::tubeSatAge, 0.0f, 0.6f, {} },
        { P::limiterEnabled, 1.0f, 0.0f, limiting },
        { P::limiterCeiling, 0.3f, 0.45f, {} },
        { P::limiterRelease, 0.05f, 0.5f, limiting },
        { P::outputTrim, 2.0f, -3.0f, {} },
        { P::outTransformer, 2.0f, 1.0f, {}, Takes::atPreparation },
        { P::oversample, 1.0f, 2.0f, {}, Takes::asTheRate },
        { P::msEnabled, 1.0f, 0.0f, {} },
        { P::msMode, 0.0f, 1.0f, {} },
        { P::msMidGain, 1.0f, -3.0f, {} },
        { P::msSideGain, 2.0f, 6.0f, {} },
        { P::temperature, 25.0f, 60.0f, {} },
        { P::eqEnabled, 1.0f, 0.0f, {} },
    };
}

struct Rates
{
    const char* name;
    int preparedChoice, runChoice;
};

const Rates kRates[] = { { "1x", 0, 0 }, { "2x", 1, 1 }, { "4x", 2, 2 }, { "1x switched from 4x", 2, 0 } };

std::vector<Setting> with (std::vector<Setting> settings, const std::vector<Setting>& more)
{
    settings.insert (settings.end(), more.begin(), more.end());
    return settings;
}
} // namespace

class SettingChange : public ::testing::TestWithParam<Row>
{
};

TEST_P (SettingChange, EndsWhereAFreshStartAtTheNewSettingEnds)
{
    const Row& row = GetParam();
    const auto base = with (programmeSettings(), row.context);
    const auto at = [&] (float value) { return with (base, { { row.index, value } }); };

    for (const auto& rates : kRates)
    {
        // The oversampling row makes its own switch, once.
        const bool rateRow = row.takes == Takes::asTheRate;
        if (rateRow && &rates != &kRates[0])
            break;

        // The two settings from the start, with the same rate switch and preparations.
        const auto fresh = [&] (float value) {
            Rendition run { at (value), rates.preparedChoice, rates.runChoice, {} };
            if (rateRow)
                run.preparedChoice = run.runChoice = static_cast<int> (value);
            run.prepareAfterChange = row.takes == Takes::atPreparation;
            return render (run);
        };
        const auto freshA = fresh (row.a), freshB = fresh (row.b);
        const double distance = rmsDifference (freshA.compared, freshB.compared);
        SCOPED_TRACE (std::string (params::id (row.index)) + (rateRow ? "" : std::string (" at ") + rates.name));
        EXPECT_GT (distance, 10.0 * kRoundingFloor) << "the setting is not heard here";

        for (const bool forward : { true, false })
        {
            const float from = forward ? row.a : row.b, to = forward ? row.b : row.a;
            SCOPED_TRACE (std::to_string (from) + " -> " + std::to_string (to));
            const auto& after = forward ? freshB : freshA;

            Rendition change { at (from), rates.preparedChoice, rates.runChoice, { { row.index, to } } };
            if (rateRow)
                change.preparedChoice = change.runChoice = static_cast<int> (from);
            if (row.takes == Takes::atPreparation)
            {
                // Until a full preparation the stored type changes nothing at all.
                EXPECT_EQ (render (change).compared, render ({ at (from), rates.preparedChoice, rates.runChoice, {} }).compared);
                change.prepareAfterChange = true;
            }
            const auto changed = render (change);
            const double left = rmsDifference (changed.compared, after.compared);
            if (std::getenv ("HALVANE_SETTING_CHANGE_TABLE") != nullptr)
                std::printf ("%-16s %7.4g -> %-7.4g %-20s left %8.2e  of %8.2e  (%.2g %%)\n", params::id (row.index), from, to,
                             rateRow ? "" : rates.name, left, distance, 100.0 * left / distance);
            EXPECT_LT (left, kShareLeft * distance + kRoundingFloor) << "of " << distance << " between the two settings";
            EXPECT_EQ (changed.levelerMemory, 0.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryParameter, SettingChange, ::testing::ValuesIn (rows()),
                          [] (const ::testing::TestParamInfo<Row>& parameter) {
                              return std::string (params::id (parameter.param.index)) + "_" + std::to_string (parameter.index);
                          });
