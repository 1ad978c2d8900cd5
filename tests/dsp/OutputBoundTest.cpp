// The output bound of tests/support/OutputBound.h (which the validator holds the built plug-ins
// to) against the models themselves: each output transformer, driven as hard as anything could
// drive it, stays within its share of the bound and does reach saturation near it; the whole
// chain with every gain at its top and the limiter off stays within the output stage's bound;
// and the decimation's worst case is exactly the gain the bound uses.

#include "dsp/ChannelStrip.h"
#include "tavrin/MultistageOversampler.h"
#include "tests/support/OutputBound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace halvane;
namespace bound = halvane::test::outputbound;

namespace
{
constexpr double kProcessingRates[] = { 22050.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0 };

/** Inputs no source could give: huge random values, square waves at and around the resonance
    (periods of 2 to 8 samples) and slow swings between extremes. */
std::vector<double> hostileInput()
{
    std::vector<double> x;
    std::mt19937 random (3);
    std::uniform_real_distribution<double> uniform (-1.0e4, 1.0e4);
    for (int n = 0; n < 20000; ++n)
        x.push_back (uniform (random));
    for (int period : { 2, 3, 4, 5, 8 })
        for (int n = 0; n < 8000; ++n)
            x.push_back ((n % period) < period / 2 ? 1.0e3 : -1.0e3);
    for (int n = 0; n < 20000; ++n)
        x.push_back (1.0e6 * std::sin (0.001 * n));
    return x;
}
} // namespace

TEST (OutputBound, EachOutputTransformerStaysWithinItsShareForAnyInput)
{
    const auto input = hostileInput();
    for (int type = 0; type < 3; ++type)
    {
        const auto& row = bound::kOutputRows[static_cast<size_t> (type)];
        for (double rate : kProcessingRates)
            for (double tubeDrive : { 0.0, 1.0 })
            {
                SCOPED_TRACE (std::string (row.name) + " at " + std::to_string (rate) + " Hz, tubeDrive " + std::to_string (tubeDrive));
                TransformerPrimitive transformer;
                transformer.rebuild (TransformerPrimitive::configFor (type), false);
                transformer.prepare (rate);

                double peak = 0.0;
                for (double x : input)
                    peak = std::max (peak, std::abs (transformer.process (x, 0.08 * tubeDrive, bound::kOutputTempOffset)));

                EXPECT_LE (peak, bound::transformerPeak (row, rate));
                // Not a vacuous bound: the model does saturate at S / g.
                const double saturated = row.saturationLevel / ((1.0 + 0.16 * tubeDrive) * bound::minDriveGain (row));
                EXPECT_GE (peak, 0.9 * saturated * bound::insertionGain (row));
            }
    }
}

TEST (OutputBound, TheChainWithEveryGainAtItsTopStaysWithinTheOutputStageBound)
{
    // Limiter off, so nothing but the output transformer stands between the gains and the trim.
    for (int outTransformer = 0; outTransformer < 3; ++outTransformer)
        for (double rate : { 44100.0, 192000.0 })
        {
            SCOPED_TRACE ("transformer " + std::to_string (outTransformer) + " at " + std::to_string (rate) + " Hz");
            TubeInputDSP::Params tubeInput;
            tubeInput.inputTrim = 12.0f;
            tubeInput.tubeDrive = 1.0f;
            tubeInput.tubeType = 2;
            OptLevelerDSP::Params optLeveler;
            optLeveler.optLevelerEnabled = false;
            EqDSP::Params eq;
            eq.eqLowGain = eq.eqLmGain = eq.eqHmGain = eq.eqHighGain = 12.0f;
            eq.eqLmQ = eq.eqHmQ = 0.3f;
            CompressorDSP::Params compressor;
            compressor.compType = 1;
            compressor.compOutput = 1.0f;
            TubeSatDSP::Params tubeSat;
            tubeSat.tubeSatDrive = 1.0f;
            MsMatrixDSP::Params msMatrix;
            msMatrix.msMode = 1;
            msMatrix.msMidGain = msMatrix.msSideGain = 12.0f;
            LimiterDSP::Params limiter;
            limiter.limiterEnabled = false;
            limiter.outputTrim = 12.0f;
            limiter.outTransformer = outTransformer;
            limiter.tubeDrive = 0.0f;   // the output transformer's smallest drive gain

            ChannelStrip strip;
            strip.prepare (rate, 2, outTransformer);
            std::mt19937 random (5);
            std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
            std::vector<float> left (4096), right (4096);
            float* channels[] = { left.data(), right.data() };
            float peak = 0.0f;
            for (int block = 0; block < 12; ++block)
            {
                const float scale = block % 2 == 0 ? 1.0f : 100.0f;   // 0 dBFS, and far beyond
                for (size_t n = 0; n < left.size(); ++n)
                {
                    left[n] = scale * uniform (random);
                    right[n] = n % 2 == 0 ? scale : -scale;
                }
                strip.runDSP (channels, 2, 4096, tubeInput, optLeveler, eq, compressor, tubeSat, msMatrix, limiter, true);
                for (size_t n = 0; n < left.size(); ++n)
                    peak = std::max ({ peak, std::abs (left[n]), std::abs (right[n]) });
            }
            EXPECT_LE (peak, bound::outputStagePeak (rate));
            EXPECT_GT (peak, 1.0f);   // the trim does lift the saturated signal above full scale
        }
}

TEST (OutputBound, TheDecimationsWorstCaseIsTheGainTheBoundUses)
{
    // At the top rate, the signs of the decimation's impulse response, reversed, placed so that
    // one output sample takes every tap with its own sign: that sample is the sum of |h|.
    for (int factor : { 2, 4 })
    {
        SCOPED_TRACE ("factor " + std::to_string (factor));
        const auto response = bound::decimatorResponse (factor);
        const int hostBlock = 256;
        const int blocks = 1 + 2 * static_cast<int> (response.size()) / (hostBlock * factor);
        double largest = 0.0;

        for (int shift = 0; shift < factor; ++shift)
        {
            tavrin::MultistageOversampler<float> oversampler;
            oversampler.prepare (hostBlock, 1, factor, tavrin::FilterQuality::standard);
            tavrin::compat::AudioBuffer<float> host (1, hostBlock);
            const int last = static_cast<int> (response.size()) + shift;   // top-rate index of the aligned sample

            for (int block = 0; block < blocks; ++block)
            {
                std::fill (host.getWritePointer (0), host.getWritePointer (0) + hostBlock, 0.0f);
                oversampler.processUp (host, hostBlock);
                float* top = oversampler.getOversampledBuffer().getWritePointer (0);
                for (int i = 0; i < hostBlock * factor; ++i)
                {
                    const int k = last - (block * hostBlock * factor + i);
                    top[i] = k >= 0 && k < static_cast<int> (response.size()) ? (response[static_cast<size_t> (k)] < 0.0 ? -1.0f : 1.0f) : 0.0f;
                }
                oversampler.processDown (host, hostBlock);
                for (int n = 0; n < hostBlock; ++n)
                    largest = std::max (largest, std::abs (static_cast<double> (host.getReadPointer (0)[n])));
            }
        }
        EXPECT_NEAR (largest, bound::decimatorGain (factor), 1e-4 * bound::decimatorGain (factor));
    }
}
