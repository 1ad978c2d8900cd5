#include "dsp/MsMatrixDSP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using halvane::MsMatrixDSP;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kIron = 0;
    constexpr int kPrecision = 1;

    struct Stereo
    {
        std::vector<float> left, right;
    };

    /** A 1 kHz tone on the left; the right is the left times rightScale (1: L = R, -1: L = -R). */
    Stereo tone (int samples, float amplitude, float rightScale, int offset = 0)
    {
        Stereo s { std::vector<float> (static_cast<size_t> (samples)), std::vector<float> (static_cast<size_t> (samples)) };
        for (size_t n = 0; n < s.left.size(); ++n)
        {
            s.left[n] = amplitude * std::sin (0.1309f * static_cast<float> (n + static_cast<size_t> (offset)));
            s.right[n] = rightScale * s.left[n];
        }
        return s;
    }

    Stereo run (MsMatrixDSP& matrix, Stereo s, const MsMatrixDSP::Params& params)
    {
        matrix.process (s.left.data(), s.right.data(), static_cast<int> (s.left.size()), params);
        return s;
    }

    MsMatrixDSP prepared()
    {
        MsMatrixDSP m;
        m.prepare (kRate);
        return m;
    }

    double rms (const std::vector<float>& v, size_t from)
    {
        double sum = 0.0;
        for (size_t n = from; n < v.size(); ++n)
            sum += static_cast<double> (v[n]) * v[n];
        return std::sqrt (sum / static_cast<double> (v.size() - from));
    }
} // namespace

TEST (MsMatrix, PrecisionScalesMidAndSideByTheirGains)
{
    struct Case { float rightSign; float midDb; float sideDb; float expectedDb; };
    const Case cases[] = {
        { 1.0f, 0.0f, -12.0f, 0.0f },     // L = R: no side, the side gain does nothing
        { 1.0f, -12.0f, 0.0f, -12.0f },
        { 1.0f, 6.0f, -60.0f, 6.0f },
        { -1.0f, -12.0f, 0.0f, 0.0f },    // L = -R: no mid, only the side passes
        { -1.0f, 0.0f, -12.0f, -12.0f },
        { -1.0f, -60.0f, 3.0f, 3.0f },
    };
    for (const auto& c : cases)
    {
        MsMatrixDSP matrix = prepared();
        const Stereo in = tone (480, 0.4f, c.rightSign);
        const Stereo out = run (matrix, in, { true, kPrecision, c.midDb, c.sideDb });
        const float gain = std::pow (10.0f, c.expectedDb / 20.0f);
        for (size_t n = 0; n < in.left.size(); ++n)
        {
            ASSERT_EQ (out.left[n], gain * in.left[n]) << "mid " << c.midDb << " side " << c.sideDb << " n " << n;
            ASSERT_EQ (out.right[n], c.rightSign * gain * in.left[n]);
        }
    }
}

TEST (MsMatrix, IronLeavesTheSilentComponentAloneAndColoursOnlySlightly)
{
    struct Case { float rightSign; MsMatrixDSP::Params params; MsMatrixDSP::Params unityOnPresentPart; };
    const Case cases[] = {
        { 1.0f, { true, kIron, 0.0f, -12.0f }, { true, kIron, 0.0f, 0.0f } },
        { -1.0f, { true, kIron, -12.0f, 0.0f }, { true, kIron, 0.0f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        const Stereo in = tone (9600, 0.1f, c.rightSign);
        MsMatrixDSP a = prepared();
        MsMatrixDSP b = prepared();
        const Stereo out = run (a, in, c.params);
        const Stereo unity = run (b, in, c.unityOnPresentPart);
        EXPECT_EQ (out.left, unity.left);   // the gain on the silent component changes nothing at all
        EXPECT_EQ (out.right, unity.right);

        // Apart from the colouring of two transformers in series (each about -0.14 dB: insertion
        // loss 0.990, the core lag and a little saturation) the input comes back.
        const size_t settled = 4800;
        EXPECT_NEAR (rms (out.left, settled) / rms (in.left, settled), 0.967, 0.01);
        EXPECT_NEAR (rms (out.right, settled) / rms (in.right, settled), 0.967, 0.01);
        if (c.rightSign > 0.0f)
        {
            EXPECT_EQ (out.left, out.right);   // identical decoders fed identical samples
        }
    }
}

TEST (MsMatrix, PrecisionClipsHotPairsAtEncoderAndBothDecoders)
{
    auto clip = [] (double v)   // LM4562 soft clip
    {
        if (std::abs (v) <= 0.97)
            return v;
        const double m = 0.97 + std::tanh (0.5 * (std::abs (v) - 0.97)) * 0.03;
        return v >= 0.0 ? m : -m * 0.97;
    };
    const double encoded = static_cast<float> (clip (1.0));

    struct Case { float l, r; double expectedL, expectedR; };
    const Case cases[] = {
        { 0.5f, 0.5f, 0.5, 0.5 },                               // nothing reaches 0.97
        { 0.9f, -0.9f, 0.9f, -0.9f },
        { 1.0f, 1.0f, clip (encoded), clip (encoded) },         // clipped at the mid encoder, then at each decoder
        { -1.0f, -1.0f, static_cast<float> (clip (-1.0)), static_cast<float> (clip (-1.0)) },   // -0.94134 passes the decoders
        { 1.0f, -1.0f, clip (encoded), clip (-encoded) },       // through the side encoder instead
    };
    for (const auto& c : cases)
    {
        MsMatrixDSP matrix = prepared();
        float l = c.l, r = c.r;
        matrix.process (&l, &r, 1, { true, kPrecision, 0.0f, 0.0f });
        EXPECT_NEAR (l, c.expectedL, 1.0e-7) << c.l << ", " << c.r;
        EXPECT_NEAR (r, c.expectedR, 1.0e-7) << c.l << ", " << c.r;
    }
    EXPECT_NEAR (encoded, 0.97045, 1.0e-5);
}

TEST (MsMatrix, ModelStatesPersistAcrossModeSwitches)
{
    const MsMatrixDSP::Params iron { true, kIron, -3.0f, 2.0f };
    const MsMatrixDSP::Params precision { true, kPrecision, -3.0f, 2.0f };
    const Stereo first = tone (1000, 0.5f, 0.5f);
    const Stereo middle = tone (1000, 0.7f, -0.2f, 1000);
    const Stereo last = tone (1000, 0.5f, 0.5f, 2000);

    MsMatrixDSP switched = prepared();
    MsMatrixDSP ironOnly = prepared();
    run (switched, first, iron);
    run (ironOnly, first, iron);
    const double opAmpState = switched.getOpAmp (MsMatrixDSP::leftDecoder).lastOutput;

    run (switched, middle, precision);
    const double opAmpAfterPrecision = switched.getOpAmp (MsMatrixDSP::leftDecoder).lastOutput;
    EXPECT_NE (opAmpAfterPrecision, opAmpState);

    // Back in Iron, the transformers resume where they stopped, as if Precision had never run.
    EXPECT_EQ (run (switched, last, iron).left, run (ironOnly, last, iron).left);
    // ... and the op-amps kept their state through the Iron block.
    EXPECT_EQ (switched.getOpAmp (MsMatrixDSP::leftDecoder).lastOutput, opAmpAfterPrecision);
}

TEST (MsMatrix, PrepareRateSwitchAndReset)
{
    MsMatrixDSP fresh;
    EXPECT_EQ (fresh.getOpAmp (MsMatrixDSP::midEncoder).preset.slewRate, halvane::OpAmpModel::kTL072CP.slewRate);
    EXPECT_EQ (fresh.getOpAmp (MsMatrixDSP::midEncoder).maxStep, 100.0);

    MsMatrixDSP matrix = prepared();
    for (int p = 0; p < MsMatrixDSP::numPoints; ++p)
    {
        const auto point = static_cast<MsMatrixDSP::Point> (p);
        EXPECT_EQ (matrix.getOpAmp (point).preset.slewRate, halvane::OpAmpModel::kLM4562.slewRate);
        EXPECT_EQ (matrix.getOpAmp (point).maxStep, 2e7 * (1.0 / kRate) * 0.125);
        EXPECT_EQ (matrix.getTransformer (point).getSampleRate(), kRate);
        EXPECT_EQ (matrix.getTransformer (point).getConfig().primaryInductance, 10.0);   // the Fat row
    }

    // In place: coefficients follow the rate; the states carry over.
    const MsMatrixDSP::Params iron { true, kIron, 0.0f, 0.0f };
    const Stereo block = tone (500, 0.6f, 0.3f);
    run (matrix, block, { true, kPrecision, 0.0f, 0.0f });
    const double lastOutput = matrix.getOpAmp (MsMatrixDSP::rightDecoder).lastOutput;
    run (matrix, block, iron);
    MsMatrixDSP switched = matrix;
    switched.updateSampleRateInPlace (96000.0);
    EXPECT_EQ (switched.getSampleRate(), 96000.0);
    EXPECT_EQ (switched.getTransformer (MsMatrixDSP::sideEncoder).getSampleRate(), 96000.0);
    EXPECT_EQ (switched.getOpAmp (MsMatrixDSP::rightDecoder).maxStep, 2e7 * (1.0 / 96000.0) * 0.125);
    EXPECT_EQ (switched.getOpAmp (MsMatrixDSP::rightDecoder).lastOutput, lastOutput);
    MsMatrixDSP reprepared = matrix;
    reprepared.prepare (96000.0);
    EXPECT_NE (run (switched, block, iron).left, run (reprepared, block, iron).left);   // transformer state kept

    // Reset returns every model to silence: the next block matches a freshly prepared matrix.
    matrix.reset();
    EXPECT_EQ (matrix.getOpAmp (MsMatrixDSP::rightDecoder).lastOutput, 0.0);
    MsMatrixDSP clean = prepared();
    EXPECT_EQ (run (matrix, block, iron).left, run (clean, block, iron).left);
}
