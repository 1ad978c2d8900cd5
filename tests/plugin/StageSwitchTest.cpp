// Every switchable stage, seen through the processor: its enable parameter reaches the chain, the
// stage acts when on, and when off its settings have no effect at all.

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace halvane::test;
namespace params = halvane::params;

namespace
{
struct Setting
{
    params::Index index;
    float value;
};

std::vector<float> render (const std::vector<Setting>& settings)
{
    HalvaneProcessor processor;
    for (const auto& s : settings)
        setPlain (processor, s.index, s.value);
    prepare (processor, 48000.0, 256);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 256);
    for (int block = 0; block < 12; ++block)
    {
        for (int n = 0; n < 256; ++n)
        {
            const double t = (block * 256 + n) / 48000.0;
            buffer.setSample (0, n, static_cast<float> (0.7 * std::sin (2.0 * 3.14159265 * 35.0 * t) + 0.25 * std::sin (2.0 * 3.14159265 * 3000.0 * t)));
            buffer.setSample (1, n, static_cast<float> (0.4 * std::sin (2.0 * 3.14159265 * 35.0 * t + 1.0) - 0.25 * std::sin (2.0 * 3.14159265 * 3000.0 * t)));
        }
        process (processor, buffer);
        for (int c = 0; c < 2; ++c)
            out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + 256);
    }
    return out;
}
} // namespace

TEST (StageSwitches, EachStageActsWhenOnAndIsBypassedWhenOff)
{
    using P = params::Index;
    struct Case
    {
        const char* stage;
        P enable;
        std::vector<Setting> activate;   // settings that make the stage audible
    };
    const Case cases[] = {
        { "high-pass", P::hpfEnabled, {} },
        { "optical leveler", P::optLevelerEnabled, { { P::optLevelerAmount, 0.7f } } },
        { "equaliser", P::eqEnabled, { { P::eqLowGain, 9.0f }, { P::eqHighGain, -6.0f } } },
        { "compressor", P::compEnabled, { { P::compThreshold, 0.3f }, { P::compInput, 0.5f } } },
        { "tube saturation", P::tubeSatEnabled, { { P::tubeSatDrive, 0.7f } } },
        { "mid/side matrix", P::msEnabled, { { P::msSideGain, -12.0f } } },
        { "limiter", P::limiterEnabled, { { P::inputTrim, 12.0f }, { P::limiterCeiling, 0.4f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stage);
        auto on = c.activate;
        on.push_back ({ c.enable, 1.0f });
        auto off = c.activate;
        off.push_back ({ c.enable, 0.0f });

        EXPECT_NE (render (on), render (off));

        // Off, the stage's own settings change nothing: only settings other stages also read
        // (the input trim) may remain audible, so compare with those alone.
        std::vector<Setting> offPlain { { c.enable, 0.0f } };
        for (const auto& s : c.activate)
            if (s.index == P::inputTrim)
                offPlain.push_back (s);
        EXPECT_EQ (render (off), render (offPlain));
    }
}
