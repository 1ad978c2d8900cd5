// A NaN or infinity from the host must not silence the strip for the rest of the session: once a
// burst of non-finite input ends, the output is finite again within one block, at every
// oversampling factor, in mono and in stereo.

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace halvane::test;

namespace
{
void fill (juce::AudioBuffer<float>& buffer, int block)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample (c, n, 0.5f * static_cast<float> (std::sin (0.05 * (block * buffer.getNumSamples() + n) + c)));
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            if (! std::isfinite (buffer.getSample (c, n)))
                return false;
    return true;
}
} // namespace

TEST (NonFiniteInput, OutputIsFiniteAgainWithinOneBlockAfterTheBurst)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

    for (int channels : { 1, 2 })
        for (int oversample : { 0, 1, 2 })
            for (float value : bad)
            {
                SCOPED_TRACE (juce::String (channels) + " ch, oversample " + juce::String (oversample) + ", value " + juce::String (value));
                HalvaneProcessor processor;
                setPlain (processor, halvane::params::oversample, static_cast<float> (oversample));
                setPlain (processor, halvane::params::tubeDrive, 0.5f);
                setPlain (processor, halvane::params::optLevelerAmount, 0.5f);
                setPlain (processor, halvane::params::tubeSatDrive, 0.5f);
                prepare (processor, 48000.0, 256, channels);

                juce::AudioBuffer<float> buffer (channels, 256);
                int block = 0;
                for (; block < 4; ++block)
                {
                    fill (buffer, block);
                    process (processor, buffer);
                    ASSERT_TRUE (allFinite (buffer));
                }

                // A burst that spans a block boundary, on one channel only.
                for (int burst = 0; burst < 2; ++burst, ++block)
                {
                    fill (buffer, block);
                    for (int n = (burst == 0 ? 200 : 0); n < (burst == 0 ? 256 : 17); ++n)
                        buffer.setSample (channels - 1, n, value);
                    process (processor, buffer);
                }

                // From the first block after the burst on, every sample is finite, and so are the meters.
                for (int after = 0; after < 6; ++after, ++block)
                {
                    fill (buffer, block);
                    process (processor, buffer);
                    ASSERT_TRUE (allFinite (buffer)) << "block " << after << " after the burst";
                }
                EXPECT_GT (buffer.getMagnitude (0, 0, 256), 0.01f);   // and the strip passes audio again
                EXPECT_TRUE (std::isfinite (processor.outputRmsDb.get (0)));
                EXPECT_TRUE (std::isfinite (processor.inputPeakDb.get (channels - 1)));
                EXPECT_GE (processor.getTubeCompression(), 0.0f);
                EXPECT_LE (processor.getTubeCompression(), 1.0f);
            }
}
