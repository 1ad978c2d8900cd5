#include "dsp/EqDSP.h"

#include <algorithm>
#include <cmath>

namespace halvane
{

namespace
{
    /** A band's frequency range (before the temperature factor) and its starting settings. */
    struct BandLayout
    {
        float minHz, maxHz;
        double startCutoffHz;
        double startResonance;
    };

    constexpr BandLayout kBandLayouts[EqDSP::numBands] = {
        { 40.0f, 500.0f, 80.0f, 0.0 },          // low: lowpass at Q 0.5
        { 200.0f, 2000.0f, 500.0f, 0.5 },       // lo-mid: bandpass
        { 800.0f, 12000.0f, 3000.0f, 0.5 },     // hi-mid: bandpass
        { 2000.0f, 20000.0f, 12000.0f, 0.0 },   // high: highpass at Q 0.5
    };

    /** Normalised filter resonance for a peaking band's Q: a Q below 0.5 runs the filter at Q 0.5. */
    double peakingResonance (float q) noexcept
    {
        return std::clamp ((static_cast<double> (q) - 0.5) / 19.5, 0.0, 0.95);
    }

    float clampQ (float q) noexcept { return std::clamp (q, EqDSP::kMinQ, EqDSP::kMaxQ); }
} // namespace

float EqDSP::LinearGain::from (float newDb) noexcept
{
    if (newDb != db)
    {
        db = newDb;
        linear = std::pow (10.0f, newDb / 20.0f);
    }
    return linear;
}

double EqDSP::limitCutoff (double hz) const noexcept
{
    return hz < 20.0 ? 20.0 : std::min (hz, 0.49 * sampleRate);
}

void EqDSP::prepareFilters() noexcept
{
    for (size_t b = 0; b < filters.size(); ++b)
    {
        auto& filter = filters[b];
        filter.prepare (numChannels, sampleRate);
        const double start = std::min (0.49 * sampleRate, kBandLayouts[b].startCutoffHz);
        filter.setCutoffAndResonance (limitCutoff (start), kBandLayouts[b].startResonance);
    }
}

void EqDSP::prepare (double newSampleRate, int newNumChannels, int)
{
    sampleRate = std::max (newSampleRate, 1.0);
    numChannels = newNumChannels < 2 ? 1 : 2;

    prepareFilters();

    for (int c = 0; c < numChannels; ++c)
        opAmps[opAmpIndex (c)].load (OpAmpModel::kLM4562, sampleRate);

    for (auto& smoother : gainSmoothers)
        smoother.prepare (sampleRate);
}

void EqDSP::updateSampleRateInPlace (double newSampleRate) noexcept
{
    sampleRate = std::max (newSampleRate, 1.0);

    prepareFilters();   // same channel count: the state vectors keep their size

    for (int c = 0; c < numChannels; ++c)
        opAmps[opAmpIndex (c)].setSampleRate (sampleRate);

    for (auto& smoother : gainSmoothers)
        smoother.prepare (sampleRate);
}

void EqDSP::reset() noexcept
{
    for (auto& filter : filters)
        filter.resetState();
    for (auto& opAmp : opAmps)
        opAmp.resetState();
}

void EqDSP::updateBands (const Params& params) noexcept
{
    const float factor = temperature::eqFrequencyFactor (params.temperature);
    const float frequencies[numBands] = { params.eqLowFreq, params.eqLmFreq, params.eqHmFreq, params.eqHighFreq };
    const float gainsDb[numBands] = { params.eqLowGain, params.eqLmGain, params.eqHmGain, params.eqHighGain };

    for (size_t b = 0; b < filters.size(); ++b)
    {
        const auto& layout = kBandLayouts[b];
        const float hz = std::clamp (frequencies[b], layout.minHz, layout.maxHz) * factor;

        auto& filter = filters[b];
        double resonance = std::clamp (filter.getResonance(), 0.0, 1.0);
        if (b == lowMid)
            resonance = peakingResonance (clampQ (params.eqLmQ));
        else if (b == highMid)
            resonance = peakingResonance (clampQ (params.eqHmQ));

        filter.setCutoffAndResonance (limitCutoff (static_cast<double> (hz)), resonance);
        gainSmoothers[b].target = gainsDb[b];
    }
}

float EqDSP::process (int channel, float x, const Params& params) noexcept
{
    if (! params.eqEnabled)
        return x;

    float gain[numBands];
    for (size_t b = 0; b < gainSmoothers.size(); ++b)
        gain[b] = linearGains[b].from (gainSmoothers[b].step());

    const float qLowMid = clampQ (params.eqLmQ);
    const float qHighMid = clampQ (params.eqHmQ);

    const float lowpass = filters[low].processAll (channel, x).lowpass;
    const float bandLowMid = filters[lowMid].processAll (channel, x).bandpass;
    const float bandHighMid = filters[highMid].processAll (channel, x).bandpass;
    const float highpass = filters[high].processAll (channel, x).highpass;

    // Parallel sum, one fused multiply-add per band in band order; the peaking bands are
    // normalised by their Q.
    float y = x;
    y = std::fma (gain[low] - 1.0f, lowpass, y);
    y = std::fma (gain[lowMid] - 1.0f, bandLowMid / qLowMid, y);
    y = std::fma (gain[highMid] - 1.0f, bandHighMid / qHighMid, y);
    y = std::fma (gain[high] - 1.0f, highpass, y);

    return static_cast<float> (opAmps[opAmpIndex (channel)].process (static_cast<double> (y)));
}

} // namespace halvane
