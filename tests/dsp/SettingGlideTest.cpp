// Settings that glide instead of jumping at a block boundary: the compressor's input gain, output
// gain and mix, the limiter's ceiling and the mid/side matrix's mid and side gains. A jump reaches the audio as the chain's 20 ms one-pole
// (step fraction c = 1/(0.02 fs) per sample period, in single precision), the first settings after
// a prepare apply at once, and a settled glide gives exactly what the setting gives unsmoothed.
// Then the time course of every glided setting of the strip, against the one-pole's step response.

#include "dsp/CompressorDSP.h"
#include "dsp/EqDSP.h"
#include "dsp/LimiterDSP.h"
#include "dsp/MsMatrixDSP.h"
#include "dsp/TubeInputDSP.h"
#include "dsp/TubeSatDSP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace halvane;

namespace
{
constexpr double kRate = 48000.0;

/** Runs one block of a constant input through the compressor, both channels; returns channel 0. */
std::vector<float> compress (CompressorDSP& compressor, const CompressorDSP::Params& p, float x, int numSamples)
{
    std::vector<float> left (static_cast<size_t> (numSamples), x), right = left;
    float* channels[] = { left.data(), right.data() };
    compressor.processBlock (channels, 2, numSamples, p);
    EXPECT_EQ (left, right);   // one glide serves both channels, a step per sample period
    return left;
}
} // namespace

TEST (SettingGlide, CompressorOutputGainGlidesAsTheOnePoleAndSettlesExactly)
{
    // Vari-Mu with the threshold at 0 dB and a quiet signal: no gain reduction, no soft ceiling,
    // so the output is the output gain 4 compOutput^2 times the input.
    CompressorDSP compressor;
    compressor.prepare (kRate, 2);
    CompressorDSP::Params p;
    p.compOutput = 1.0f;   // 4x
    const float x = 0.01f;

    // The first block after a prepare takes its settings at once.
    EXPECT_EQ (compress (compressor, p, x, 64).front(), static_cast<float> (4.0 * x));

    p.compOutput = 0.5f;   // 1x: a jump of -12 dB
    const auto out = compress (compressor, p, x, 4800);
    const float c = static_cast<float> (1.0 / (0.02 * kRate));
    float gain = 4.0f;
    for (size_t n = 0; n < 200; ++n)
    {
        gain = gain + (1.0f - gain) * c;
        ASSERT_NEAR (out[n] / x, gain, 1e-5f) << "sample " << n;
    }
    // After 100 ms (five time constants) within 3 e^-5 of it; then exactly the setting.
    EXPECT_NEAR (out.back() / x, 1.0f, 0.021f);
    const auto settled = compress (compressor, p, x, 48000);
    EXPECT_EQ (settled.back(), x);
}

TEST (SettingGlide, CompressorMixGlidesWhileCompressing)
{
    // Heavy compression (threshold -40 dB on a -6 dBFS signal): dry and wet differ by far, so a
    // jump of the mix from dry to wet would step; the glide moves the output by at most the
    // one-pole's first step of the difference per sample period.
    CompressorDSP compressor;
    compressor.prepare (kRate, 2);
    CompressorDSP::Params p;
    p.compThreshold = 0.0f;
    p.compMix = 0.0f;
    const float x = 0.5f;
    const auto dry = compress (compressor, p, x, 9600).back();
    p.compMix = 1.0f;
    const auto out = compress (compressor, p, x, 9600);
    const auto wet = out.back();
    ASSERT_GT (std::abs (dry - wet), 0.2f);

    float largestStep = std::abs (out[0] - dry);
    for (size_t n = 1; n < out.size(); ++n)
        largestStep = std::max (largestStep, std::abs (out[n] - out[n - 1]));
    EXPECT_LT (largestStep, 1.5f * std::abs (dry - wet) / (0.02f * static_cast<float> (kRate)));
}

TEST (SettingGlide, LimiterCeilingGlidesDownInsteadOfClampingAtOnce)
{
    LimiterDSP limiter;
    limiter.prepare (kRate, 1);
    LimiterDSP::Params p;
    const auto run = [&] (int numSamples) {
        std::vector<float> block (static_cast<size_t> (numSamples), 0.5f);
        float* channels[] = { block.data() };
        limiter.process (channels, 1, numSamples, p);
        return block;
    };

    p.limiterCeiling = 1.0f;   // 0 dB: a constant 0.5 passes (with the VCA cell's tolerance)
    EXPECT_NEAR (run (4800).back(), 0.5f, 1e-3f);

    // Down to -20 dB: an unsmoothed clamp would drop the output from 0.5 to 0.1 in one sample.
    p.limiterCeiling = 0.0f;
    const auto out = run (48000);
    float largestDrop = 0.5f - out[0];
    for (size_t n = 1; n < out.size(); ++n)
        largestDrop = std::max (largestDrop, out[n - 1] - out[n]);
    EXPECT_LT (largestDrop, 0.01f);
    EXPECT_LE (out.back(), static_cast<float> (LimiterDSP::ceilingGainFor (0.0f)));   // there in the end

    // Settled, the ceiling is the setting itself: the clamp holds the output at or under 0.1.
    const auto settled = run (4800);
    EXPECT_LE (*std::max_element (settled.begin(), settled.end()), static_cast<float> (LimiterDSP::ceilingGainFor (0.0f)));
}

TEST (SettingGlide, MidSideGainsGlideAsTheOnePoleAndStartAtOnce)
{
    // A 1 kHz tone in the side signal only (left = -right), quiet enough for the matrix points to
    // pass it linearly. The side gain jumps from 0 to +12 dB: the tone's level follows the one-pole
    // g(n) = G - (G - 1)(1 - c)^n, c = 1/(0.02 fs), instead of jumping to G at the block boundary.
    for (const int mode : { 0, MsMatrixDSP::kPrecisionMode })
    {
        SCOPED_TRACE (mode == 0 ? "Iron" : "Precision");
        MsMatrixDSP matrix;
        matrix.prepare (kRate);
        MsMatrixDSP::Params p;
        p.msMode = mode;
        p.msSideGain = 12.0f;
        std::vector<float> left (9600), right (9600);
        double phase = 0.0;
        const auto run = [&] {
            for (size_t n = 0; n < left.size(); ++n, phase += 2.0 * std::acos (-1.0) * 1000.0 / kRate)
            {
                left[n] = static_cast<float> (0.01 * std::sin (phase));
                right[n] = -left[n];
            }
            matrix.process (left.data(), right.data(), static_cast<int> (left.size()), p);
        };
        const auto peak = [&] (size_t from, size_t to) {
            float largest = 0.0f;
            for (size_t n = from; n < to; ++n)
                largest = std::max (largest, std::abs (left[n]));
            return largest;
        };

        // The first block after a prepare takes its gains at once: +12 dB from the first period on
        // (after the matrix points' own settling).
        run();
        const float boosted = peak (9600 - 48, 9600);
        EXPECT_NEAR (peak (480, 528) / boosted, 1.0f, 0.02f);

        p.msSideGain = 0.0f;
        run();
        const float unity = peak (9600 - 48, 9600);
        ASSERT_NEAR (boosted / unity, std::pow (10.0f, 12.0f / 20.0f), 0.05f);

        p.msSideGain = 12.0f;
        run();
        const double gain = std::pow (10.0, 12.0 / 20.0), c = 1.0 / (0.02 * kRate);
        for (const size_t end : { size_t (48), size_t (480), size_t (960), size_t (1920), size_t (4800) })
        {
            // The period ending at n: the level at its end, the tone being the rising gain's largest there.
            const double expected = gain - (gain - 1.0) * std::pow (1.0 - c, static_cast<double> (end));
            EXPECT_NEAR (peak (end - 48, end) / unity, expected, 0.03 * expected) << "period ending at sample " << end;
        }
        EXPECT_NEAR (peak (9600 - 48, 9600) / boosted, 1.0f, 0.01f);   // settled: the setting itself
    }
}

//==============================================================================
// The time course of every glided setting: a jump of the setting reaches the value the stage
// applies as a one-pole with the chain's 20 ms time constant, so after k time constants the value
// has covered 1 - e^-k of the way (63.2 %, 86.5 % and 99.3 % after 1, 2 and 5). The smoothers of
// the equaliser's band gains and the saturation's drive and bias step once per channel and sample,
// so in stereo they take half the sample periods. Checked at 44.1 kHz and 192 kHz (four times
// 48 kHz), and at 192 kHz reached by an in-place rate switch from 48 kHz (a smoother that kept the
// old rate's step would run four times too slowly there). Each value is what the stage applies,
// read from the audio where the setting is a gain on it and from the stage's own smoothed value
// otherwise; the expected fractions come from the time constant alone.

namespace
{
constexpr double kGlideSeconds = 0.02;
constexpr int kProbeSamples = 64;   // a short block before the change

/** A rate to measure at: prepared there, or prepared at another rate and switched in place. */
struct GlideRate
{
    double rate;
    double preparedRate;
};

/** Two channels of a constant signal, rewritten before every block. */
struct StereoSignal
{
    std::vector<float> left, right;

    float* const* fill (float l, float r, int numSamples)
    {
        left.assign (static_cast<size_t> (numSamples), l);
        right.assign (static_cast<size_t> (numSamples), r);
        pointers[0] = left.data();
        pointers[1] = right.data();
        return pointers;
    }

    float* pointers[2] {};
};

/** Runs a stage through a change of one glided setting: prepare (and switch) at the rate, run,
    change, then run to each checkpoint (sample periods after the change) and read the value. */
struct GlideProbe
{
    /** Prepares at `preparedRate`, switches to `rate` in place when they differ, runs a block. */
    std::function<void (double rate, double preparedRate)> start;
    /** Applies the new setting. */
    std::function<void()> change;
    /** Runs numSamples sample periods. */
    std::function<void (int numSamples)> run;
    /** The glided value the stage applies now. */
    std::function<double()> value;
};

struct GlideRow
{
    const char* name;
    int stepsPerPeriod;   // smoother steps per stereo sample period
    double from, to;      // the glided value before and after the change
    std::function<GlideProbe()> make;
};

template <typename Stage>
void startStage (Stage& stage, double rate, double preparedRate, const std::function<void (double)>& prepareAt,
                 const std::function<void (int)>& run)
{
    prepareAt (preparedRate);
    run (kProbeSamples);
    if (rate != preparedRate)
    {
        stage.updateSampleRateInPlace (rate);
        run (kProbeSamples);
    }
}

std::vector<GlideRow> glideRows()
{
    using Band = EqDSP::Band;
    std::vector<GlideRow> rows;

    // Tube input stage: trim gain, drive and bias, one step per sample period. The bias is read at
    // the preamp's grid: with silence in, the Miller low-pass holds (bias - 0.5) x 1.6 (its corner,
    // above 22 kHz, lags by a fraction of a sample).
    const auto tubeRow = [&rows] (const char* name, double from, double to, std::function<void (TubeInputDSP::Params&, double)> set,
                                  std::function<double (const TubeInputDSP&)> read) {
        rows.push_back ({ name, 1, from, to, [=] {
            auto stage = std::make_shared<TubeInputDSP>();
            auto p = std::make_shared<TubeInputDSP::Params>();
            auto signal = std::make_shared<StereoSignal>();
            p->tubeDrive = 0.5f;
            p->sagDepth = 0.0f;
            set (*p, from);
            GlideProbe probe;
            probe.run = [=] (int n) { stage->setTargets (*p); stage->processBlock (signal->fill (0.0f, 0.0f, n), 2, n, *p); };
            probe.start = [=] (double rate, double preparedRate) {
                startStage (*stage, rate, preparedRate, [=] (double r) { stage->setTargets (*p); stage->prepare (r, 2); }, probe.run);
            };
            probe.change = [=] { set (*p, to); };
            probe.value = [=] { return read (*stage); };
            return probe;
        } });
    };
    tubeRow ("inputTrim", 1.0, std::pow (10.0, 12.0 / 20.0),
             [] (TubeInputDSP::Params& p, double gain) { p.inputTrim = static_cast<float> (20.0 * std::log10 (gain)); },
             [] (const TubeInputDSP& s) { return static_cast<double> (s.getTrimSmoother().current); });
    tubeRow ("tubeDrive", 0.2, 0.8, [] (TubeInputDSP::Params& p, double v) { p.tubeDrive = static_cast<float> (v); },
             [] (const TubeInputDSP& s) { return static_cast<double> (s.getSmoothedDrive()); });
    tubeRow ("tubeBias", 0.3, 0.7, [] (TubeInputDSP::Params& p, double v) { p.tubeBias = static_cast<float> (v); },
             [] (const TubeInputDSP& s) { return s.getPreamp().getChannelState (0).inputLowpass / 1.6 + 0.5; });

    // Equaliser band gains, in dB, one step per channel and sample.
    for (const auto band : { Band::low, Band::lowMid, Band::highMid, Band::high })
    {
        static const char* const names[] = { "eqLowGain", "eqLmGain", "eqHmGain", "eqHighGain" };
        rows.push_back ({ names[band], 2, 0.0, 12.0, [band] {
            auto stage = std::make_shared<EqDSP>();
            auto p = std::make_shared<EqDSP::Params>();
            auto signal = std::make_shared<StereoSignal>();
            GlideProbe probe;
            probe.run = [=] (int n) { stage->updateBands (*p); stage->processBlock (signal->fill (0.1f, -0.1f, n), 2, n, *p); };
            probe.start = [=] (double rate, double preparedRate) {
                startStage (*stage, rate, preparedRate, [=] (double r) { stage->updateBands (*p); stage->prepare (r, 2); }, probe.run);
            };
            probe.change = [=] {
                float* const gains[] = { &p->eqLowGain, &p->eqLmGain, &p->eqHmGain, &p->eqHighGain };
                *gains[band] = 12.0f;
            };
            probe.value = [=] { return static_cast<double> (stage->getGainDb (band)); };
            return probe;
        } });
    }

    // Compressor gains, one step per sample period, read from the audio of a constant input:
    // Vari-Mu at a 0 dB threshold passes a quiet signal as (4 compOutput^2)(1 + 15 compInput^2) x;
    // compressing steadily at gain g, the mix m gives that times (1 - m + m g).
    const auto compressorRow = [&rows] (const char* name, double from, double to, float threshold, float x,
                                        std::function<void (CompressorDSP::Params&, double)> set,
                                        std::function<double (double outOverX, double meterGain)> read) {
        rows.push_back ({ name, 1, from, to, [=] {
            auto stage = std::make_shared<CompressorDSP>();
            auto p = std::make_shared<CompressorDSP::Params>();
            auto signal = std::make_shared<StereoSignal>();
            p->compThreshold = threshold;
            set (*p, from);
            GlideProbe probe;
            probe.run = [=] (int n) { stage->processBlock (signal->fill (x, x, n), 2, n, *p); };
            probe.start = [=] (double rate, double preparedRate) {
                startStage (*stage, rate, preparedRate, [=] (double r) { stage->prepare (r, 2); }, probe.run);
                probe.run (static_cast<int> (0.05 * rate));   // the envelope and the gain settle
            };
            probe.change = [=] { set (*p, to); };
            probe.value = [=] { return read (static_cast<double> (signal->left.back()) / x, stage->getMeterGain (0)); };
            return probe;
        } });
    };
    compressorRow ("compInput", 1.0, 16.0, 1.0f, 0.01f,
                   [] (CompressorDSP::Params& p, double gain) { p.compInput = static_cast<float> (std::sqrt ((gain - 1.0) / 15.0)); },
                   [] (double gain, double) { return gain; });
    compressorRow ("compOutput", 1.0, 4.0, 1.0f, 0.01f,
                   [] (CompressorDSP::Params& p, double gain) { p.compOutput = static_cast<float> (std::sqrt (gain / 4.0)); },
                   [] (double gain, double) { return gain; });
    compressorRow ("compMix", 0.0, 1.0, 0.0f, 0.1f, [] (CompressorDSP::Params& p, double mix) { p.compMix = static_cast<float> (mix); },
                   [] (double gain, double meterGain) { return (gain - 1.0) / (meterGain - 1.0); });

    // Saturation drive and bias: one step per channel and sample.
    const auto saturationRow = [&rows] (const char* name, double from, double to, std::function<void (TubeSatDSP::Params&, double)> set,
                                        std::function<double (const TubeSatDSP&)> read) {
        rows.push_back ({ name, 2, from, to, [=] {
            auto stage = std::make_shared<TubeSatDSP>();
            auto p = std::make_shared<TubeSatDSP::Params>();
            auto signal = std::make_shared<StereoSignal>();
            p->tubeSatDrive = 0.5f;
            set (*p, from);
            GlideProbe probe;
            probe.run = [=] (int n) { stage->setTargets (*p); stage->processBlock (signal->fill (0.1f, -0.1f, n), 2, n, *p); };
            probe.start = [=] (double rate, double preparedRate) {
                startStage (*stage, rate, preparedRate, [=] (double r) { stage->setTargets (*p); stage->prepare (r, 2); }, probe.run);
            };
            probe.change = [=] { set (*p, to); };
            probe.value = [=] { return read (*stage); };
            return probe;
        } });
    };
    saturationRow ("tubeSatDrive", 0.1, 0.9, [] (TubeSatDSP::Params& p, double v) { p.tubeSatDrive = static_cast<float> (v); },
                   [] (const TubeSatDSP& s) { return static_cast<double> (s.getDriveSmoother().current); });
    saturationRow ("tubeSatBias", 0.2, 0.8, [] (TubeSatDSP::Params& p, double v) { p.tubeSatBias = static_cast<float> (v); },
                   [] (const TubeSatDSP& s) { return static_cast<double> (s.getBiasSmoother().current); });

    // Limiter ceiling, one step per sample period, read from its compressor: on a constant input
    // the detector holds its level L (dB), and the gain steps 1 % of the way to 10^(E/20) per
    // sample, E = -(1 - 1/50)(L - T) with the threshold T = 40 ceiling - 40 dB; two successive
    // gains give E, and E gives the ceiling the sample ran with.
    rows.push_back ({ "limiterCeiling", 1, 0.8, 0.2, [] {
        auto stage = std::make_shared<LimiterDSP>();
        auto p = std::make_shared<LimiterDSP::Params>();
        auto signal = std::make_shared<StereoSignal>();
        auto gainBeforeLast = std::make_shared<double> (1.0);
        p->limiterCeiling = 0.8f;
        GlideProbe probe;
        probe.run = [=] (int n) {
            // The last sample on its own, with the gain before it kept.
            stage->process (signal->fill (0.5f, 0.5f, n - 1), 2, n - 1, *p);
            *gainBeforeLast = stage->getMeterGain (0);
            stage->process (signal->fill (0.5f, 0.5f, 1), 2, 1, *p);
        };
        probe.start = [=] (double rate, double preparedRate) {
            startStage (*stage, rate, preparedRate, [=] (double r) { stage->prepare (r, 2); }, probe.run);
            probe.run (static_cast<int> (0.05 * rate));
        };
        probe.change = [=] { p->limiterCeiling = 0.2f; };
        probe.value = [=] {
            const double target = *gainBeforeLast + (stage->getMeterGain (0) - *gainBeforeLast) / VcaCompressor::kGainStep;
            const double levelDb = 10.0 * std::log10 (stage->getCompressor().getState (0).detector);
            const double slope = 1.0 - 1.0 / 50.0;
            return (levelDb + 20.0 * std::log10 (target) / slope + 40.0) / 40.0;
        };
        return probe;
    } });

    // Output gain, one step per sample period.
    rows.push_back ({ "outputTrim", 1, 1.0, std::pow (10.0, -12.0 / 20.0), [] {
        auto stage = std::make_shared<LimiterDSP>();
        auto p = std::make_shared<LimiterDSP::Params>();
        auto signal = std::make_shared<StereoSignal>();
        p->outputTrim = 0.0f;
        GlideProbe probe;
        probe.run = [=] (int n) { stage->setOutputTargets (*p); stage->processOutput (signal->fill (0.1f, -0.1f, n), 2, n, *p); };
        probe.start = [=] (double rate, double preparedRate) {
            startStage (*stage, rate, preparedRate, [=] (double r) { stage->setOutputTargets (*p); stage->prepare (r, 2); }, probe.run);
        };
        probe.change = [=] { p->outputTrim = -12.0f; };
        probe.value = [=] { return static_cast<double> (stage->getOutputGain().current); };
        return probe;
    } });

    // Mid and side gains, one step per sample period, read from the audio of the Precision matrix
    // (linear below its clip): a mid-only pair comes out scaled by the mid gain, a side-only pair
    // by the side gain.
    for (const bool side : { false, true })
        rows.push_back ({ side ? "msSideGain" : "msMidGain", 1, 1.0, std::pow (10.0, 12.0 / 20.0), [side] {
            auto stage = std::make_shared<MsMatrixDSP>();
            auto p = std::make_shared<MsMatrixDSP::Params>();
            auto signal = std::make_shared<StereoSignal>();
            p->msMode = MsMatrixDSP::kPrecisionMode;
            GlideProbe probe;
            probe.run = [=] (int n) {
                float* const* x = signal->fill (0.05f, side ? -0.05f : 0.05f, n);
                stage->process (x[0], x[1], n, *p);
            };
            probe.start = [=] (double rate, double preparedRate) {
                startStage (*stage, rate, preparedRate, [=] (double r) { stage->prepare (r); }, probe.run);
            };
            probe.change = [=] { (side ? p->msSideGain : p->msMidGain) = 12.0f; };
            probe.value = [=] { return static_cast<double> (signal->left.back()) / 0.05; };
            return probe;
        } });

    return rows;
}
} // namespace

TEST (SettingGlide, EveryGlidedSettingFollowsTheTwentyMillisecondOnePole)
{
    const GlideRate rates[] = { { 44100.0, 44100.0 }, { 192000.0, 192000.0 }, { 192000.0, 48000.0 } };
    for (const auto& row : glideRows())
        for (const auto& r : rates)
        {
            SCOPED_TRACE (std::string (row.name) + " at " + std::to_string (static_cast<int> (r.rate)) + " Hz"
                          + (r.preparedRate != r.rate ? " after an in-place switch" : ""));
            auto probe = row.make();
            probe.start (r.rate, r.preparedRate);
            ASSERT_NEAR (probe.value(), row.from, 1e-4 * std::abs (row.to - row.from)) << "before the change";

            probe.change();
            // Sample periods per time constant: 0.02 fs, halved for a smoother stepped per channel.
            const double periodsPerTimeConstant = kGlideSeconds * r.rate / row.stepsPerPeriod;
            int done = 0;
            for (const int k : { 1, 2, 5 })
            {
                const int target = static_cast<int> (std::lround (k * periodsPerTimeConstant));
                probe.run (target - done);
                done = target;
                const double covered = (probe.value() - row.from) / (row.to - row.from);
                EXPECT_NEAR (covered, 1.0 - std::exp (-static_cast<double> (k)), 0.002) << "after " << k << " time constant(s)";
            }
        }
}
