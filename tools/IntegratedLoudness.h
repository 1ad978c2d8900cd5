#pragma once

// Integrated (programme) loudness of a whole file as ITU-R BS.1770-4 measures it: the K-weighted
// mean square of each channel, summed over the channels, in gating blocks of 400 ms that overlap by
// 75 %; blocks below -70 LUFS are dropped (absolute gate), then blocks more than 10 LU below the
// mean of the rest (relative gate); the loudness is the mean of what remains. Each 100 ms step is
// measured by the plug-in's own short-term meter (dsp/primitives/Loudness.h) with a window of one
// step; one power per step is kept (about 280 KiB for an hour). JUCE-free.

#include "dsp/primitives/Loudness.h"

#include <vector>

namespace halvane::tools
{

class IntegratedLoudness
{
public:
    /** What lufs() reads when no gating block is above the absolute gate (silence). */
    static constexpr double kSilenceLufs = -200.0;

    void prepare (double sampleRate);

    /** Measures the next numSamples of one or two channels. */
    void process (const float* const* channels, int numChannels, int numSamples);

    /** The integrated loudness of everything measured so far, in LUFS. A programme shorter than
        one gating block (400 ms) is measured as one block over its whole steps. */
    double lufs() const;

private:
    ShortTermLoudness step;           // a window of one 100 ms step
    int stepLength = 4800;            // samples in one step
    int stepPosition = 0;             // samples of the current step measured so far
    std::vector<double> stepPowers;   // each whole step's mean square, summed over the channels
};

} // namespace halvane::tools
