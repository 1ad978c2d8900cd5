/*
 * Tests the op-amp model's construction defaults, how load and setSampleRate derive the per-sample
 * slew step from the rate, the LM4562 preset's asymmetric soft clip, and the order of slew
 * limiting and clipping. process keeps lastOutput between calls, so most cases build a fresh model
 * to start from zero.
 */
#include "dsp/primitives/OpAmpModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using halvane::OpAmpModel;

TEST (OpAmpModel, ConstructionHoldsTl072AtDefaultRate)
{
    OpAmpModel m;
    EXPECT_EQ (m.preset.slewRate, halvane::OpAmpModel::kTL072CP.slewRate);
    EXPECT_EQ (m.preset.slewRate, 1.3e7);
    EXPECT_EQ (m.preset.clipThreshold, 0.88);
    EXPECT_EQ (m.preset.clipKnee, 2.2);
    EXPECT_EQ (m.preset.negativeScale, 0.92);
    EXPECT_EQ (m.sampleRate, 44100.0);
    EXPECT_EQ (m.samplePeriod, 1.0 / 44100.0);
    EXPECT_EQ (m.maxStep, 100.0);
    EXPECT_EQ (m.lastOutput, 0.0);
}

TEST (OpAmpModel, LoadAndRateChangeSetSlewStep)
{
    struct Case { double rate; double expectedRate; };
    // The expected rates show that rates of 1 and 0 fall back to 44100.
    const Case cases[] = { { 88200.0, 88200.0 }, { 48000.0, 48000.0 }, { 1.0, 44100.0 }, { 0.0, 44100.0 } };
    for (const auto& c : cases)
    {
        OpAmpModel m;
        // Set non-zero first so the check below proves that load clears the state.
        m.lastOutput = 0.5;
        m.load (OpAmpModel::kLM4562, c.rate);
        EXPECT_EQ (m.preset.slewRate, halvane::OpAmpModel::kLM4562.slewRate);
        EXPECT_EQ (m.sampleRate, c.expectedRate);
        EXPECT_EQ (m.samplePeriod, 1.0 / c.expectedRate);
        // The step is 2e7 times the sample period times 0.125; at 88200 Hz that is 2e7 / 88200 *
        // 0.125, about 28.34, as checked at the end.
        EXPECT_EQ (m.maxStep, 2e7 * (1.0 / c.expectedRate) * 0.125);
        EXPECT_EQ (m.lastOutput, 0.0);
    }

    // In place: only the rate-derived fields change; preset and state carry over.
    OpAmpModel m;
    m.load (OpAmpModel::kLM4562, 44100.0);
    m.process (0.3);
    m.setSampleRate (176400.0);
    EXPECT_EQ (m.preset.slewRate, halvane::OpAmpModel::kLM4562.slewRate);
    EXPECT_EQ (m.lastOutput, 0.3);
    EXPECT_EQ (m.maxStep, 2e7 * (1.0 / 176400.0) * 0.125);
    OpAmpModel at882;
    at882.load (OpAmpModel::kLM4562, 88200.0);
    EXPECT_NEAR (at882.maxStep, 28.34, 0.01);
}

TEST (OpAmpModel, Lm4562SoftClipsAsymmetrically)
{
    struct Case { double in; double expected; double tol; };
    // Past 0.97 the excess is halved inside tanh and scaled by 0.03; for an input of 1.0 that is
    // tanh(0.015), and negative outputs are further scaled by 0.97.
    const double positive = 0.97 + std::tanh (0.015) * 0.03;
    // Just past -0.97 the negative scale cuts in at once, so the output jumps from -0.97 to about
    // -0.9409.
    const Case cases[] = {
        { 0.5, 0.5, 0.0 },
        { 0.97, 0.97, 0.0 },                                 // at the threshold: unchanged
        { -0.97, -0.97, 0.0 },
        { 1.0, positive, 1e-15 },                            // ~0.97045
        { -1.0, -positive * 0.97, 1e-15 },                   // ~-0.94134
        { -0.9701, -(0.97 + std::tanh (0.5 * 0.0001) * 0.03) * 0.97, 1e-15 },   // the step: ~-0.9409
        { 20.0, 1.0, 1e-7 },                                 // rails: 1 and -0.97
        { -20.0, -0.97, 1e-7 },
    };
    for (const auto& c : cases)
    {
        OpAmpModel m;
        m.load (OpAmpModel::kLM4562, 96000.0);
        EXPECT_NEAR (m.process (c.in), c.expected, c.tol) << "in " << c.in;
    }

    OpAmpModel m;
    m.load (OpAmpModel::kLM4562, 96000.0);
    EXPECT_NEAR (m.process (1.0), 0.97045, 1e-5);
    EXPECT_NEAR (m.process (-1.0), -0.94134, 1e-5);
    EXPECT_NEAR (m.process (-0.9701), -0.9409, 1e-4);
}

TEST (OpAmpModel, SlewLimitActsOnlyOnStepsBeyondMaxStep)
{
    OpAmpModel m;
    m.load (OpAmpModel::kLM4562, 44100.0);
    m.maxStep = 0.1;                     // a slow stage, so the limit is visible below the clip threshold

    // Starting from 0, each later call moves by at most 0.1: 0.5 gives 0.2 and then 0.3, -0.5
    // gives 0.2, and 0.25 is reached in one step.
    EXPECT_EQ (m.process (0.1), 0.1);    // exactly maxStep: passes
    EXPECT_DOUBLE_EQ (m.process (0.5), 0.2);
    EXPECT_DOUBLE_EQ (m.process (0.5), 0.3);
    EXPECT_DOUBLE_EQ (m.lastOutput, 0.3);
    EXPECT_DOUBLE_EQ (m.process (-0.5), 0.2);
    EXPECT_DOUBLE_EQ (m.process (0.25), 0.25);

    // At the real rate a full-scale jump of 2 passes in one sample (maxStep ~56.7 at 44.1 kHz).
    OpAmpModel fast;
    fast.load (OpAmpModel::kLM4562, 44100.0);
    fast.process (-0.9);
    EXPECT_EQ (fast.process (0.9), 0.9);

    // The slew-limited value, not the input, decides the clipping.
    OpAmpModel clipped;
    clipped.load (OpAmpModel::kLM4562, 44100.0);
    clipped.maxStep = 0.5;
    // The step limit leaves 0.5, which is below the 0.97 threshold, so no clipping applies.
    EXPECT_EQ (clipped.process (5.0), 0.5);
}
