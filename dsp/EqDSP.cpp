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

template <typename BandOutput>
float EqDSP::addBand (float y, float gain, const StateVariableFilter::Step& step, BandOutput output) noexcept
{
    // A band at exactly unity gain adds fma (+0, o, y): that is y itself whenever y is finite and
    // non-zero and o finite, and o is finite while the step's values are bounded (each output is
    // at most a few times their size). The output, and the tanh of its saturation, are then not
    // needed. Anything else (y zero or not finite, huge or non-finite values) takes the full path,
    // where the sign of zero and the NaNs come out as they always did.
    if (gain == 1.0f && std::isfinite (y) && y != 0.0f
        && std::abs (step.u) <= kUnityBound && std::abs (step.b) <= kUnityBound && std::abs (step.l) <= kUnityBound)
        return y;
    return std::fma (gain - 1.0f, output(), y);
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

    if (! filters[low].isPrepared())   // never prepared: the filters pass x as lowpass
    {
        const float lowpass = filters[low].processAll (channel, x).lowpass;
        const float bandLowMid = filters[lowMid].processAll (channel, x).bandpass;
        const float bandHighMid = filters[highMid].processAll (channel, x).bandpass;
        const float highpass = filters[high].processAll (channel, x).highpass;
        float y = x;
        y = std::fma (gain[low] - 1.0f, lowpass, y);
        y = std::fma (gain[lowMid] - 1.0f, bandLowMid / qLowMid, y);
        y = std::fma (gain[highMid] - 1.0f, bandHighMid / qHighMid, y);
        y = std::fma (gain[high] - 1.0f, highpass, y);
        return static_cast<float> (opAmps[opAmpIndex (channel)].process (static_cast<double> (y)));
    }

    return processPrepared (channel, x, gain, qLowMid, qHighMid);
}

void EqDSP::alignNoiseSources() noexcept
{
    for (size_t b = lowMid; b < filters.size(); ++b)
        filters[b].followNoiseOf (filters[low]);
}

float EqDSP::processPrepared (int channel, float x, const float (&gain)[numBands], float qLowMid, float qHighMid) noexcept
{
    const double u = filters[low].noisyInput (x);
    if (StateVariableFilter::drawsNoise (x))
        alignNoiseSources();
    return processNoisy<false> (channel, static_cast<size_t> (clampChannel (channel, filters[low].getNumChannels())), x, u,
                                gain, qLowMid, qHighMid);
}

template <bool allUnity>
inline float EqDSP::processNoisy (int channel, size_t filterChannel, float x, double u, const float (&gain)[numBands],
                                  float qLowMid, float qHighMid) noexcept
{
    const auto lowStep = filters[low].advanceAt (filterChannel, u);
    const auto lowMidStep = filters[lowMid].advanceAt (filterChannel, u);
    const auto highMidStep = filters[highMid].advanceAt (filterChannel, u);
    const auto highStep = filters[high].advanceAt (filterChannel, u);

    // All bands at unity: when the sum of the magnitudes is bounded, every band passes the
    // unity test of addBand and y stays x; this tests that once (sums of magnitudes bound each
    // one, and a non-finite value fails the test).
    float y = x;
    if (allUnity && std::isfinite (x) && x != 0.0f
        && std::abs (u) + std::abs (lowStep.b) + std::abs (lowStep.l) + std::abs (lowMidStep.b) + std::abs (lowMidStep.l)
               + std::abs (highMidStep.b) + std::abs (highMidStep.l) + std::abs (highStep.b) + std::abs (highStep.l) <= kUnityBound)
        return static_cast<float> (opAmps[opAmpIndex (channel)].process (static_cast<double> (y)));

    // Parallel sum, one fused multiply-add per band in band order; the peaking bands are
    // normalised by their Q. Each band makes only the output it adds.
    y = addBand (y, gain[low], lowStep, [&] { return StateVariableFilter::lowpassOf (lowStep); });
    y = addBand (y, gain[lowMid], lowMidStep, [&] { return StateVariableFilter::bandpassOf (lowMidStep) / qLowMid; });
    y = addBand (y, gain[highMid], highMidStep, [&] { return StateVariableFilter::bandpassOf (highMidStep) / qHighMid; });
    y = addBand (y, gain[high], highStep, [&] { return filters[high].highpassOf (highStep); });

    return static_cast<float> (opAmps[opAmpIndex (channel)].process (static_cast<double> (y)));
}

void EqDSP::processBlock (float* const* channels, int numBlockChannels, int numSamples, const Params& params) noexcept
{
    if (! params.eqEnabled)
        return;

    const int n = std::min (numBlockChannels, 2);
    const bool settled = std::all_of (gainSmoothers.begin(), gainSmoothers.end(),
                                      [] (const ParamSmoother& smoother) { return smoother.isSettled(); });
    if (! settled || ! filters[low].isPrepared())
    {
        for (int i = 0; i < numSamples; ++i)
            for (int c = 0; c < n; ++c)
                channels[c][i] = process (c, channels[c][i], params);
        return;
    }

    // Settled smoothers return their value unchanged on every step: the steps are skipped and
    // the gains taken once, as every call of the block would take them.
    float gain[numBands];
    for (size_t b = 0; b < gainSmoothers.size(); ++b)
        gain[b] = linearGains[b].from (gainSmoothers[b].current);
    const float qLowMid = clampQ (params.eqLmQ);
    const float qHighMid = clampQ (params.eqHmQ);

    // The noise does not depend on the filters, only on the input: it is drawn for a chunk of
    // samples first (in the same order, from the low band's source), then the filters run, so
    // the engine's serial chain and the filters' overlap instead of alternating.
    const bool allUnity = std::all_of (std::begin (gain), std::end (gain), [] (float g) { return g == 1.0f; });
    double noisy[2][kChunk];
    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int length = std::min (kChunk, numSamples - start);
        bool drew = false;
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < n; ++c)
            {
                const float x = channels[c][start + i];
                noisy[c][i] = filters[low].noisyInput (x);
                drew = drew || StateVariableFilter::drawsNoise (x);
            }
        if (drew)
            alignNoiseSources();   // nothing reads the other bands' sources in between

        if (allUnity)
            runNoisy<true> (channels, n, start, length, noisy, gain, qLowMid, qHighMid);
        else
            runNoisy<false> (channels, n, start, length, noisy, gain, qLowMid, qHighMid);
    }
}

template <bool allUnity>
void EqDSP::runNoisy (float* const* channels, int numBlockChannels, int start, int length, const double (&noisy)[2][kChunk],
                      const float (&gain)[numBands], float qLowMid, float qHighMid) noexcept
{
    const size_t filterChannels[2] = { static_cast<size_t> (clampChannel (0, filters[low].getNumChannels())),
                                       static_cast<size_t> (clampChannel (1, filters[low].getNumChannels())) };
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < numBlockChannels; ++c)
            channels[c][start + i] = processNoisy<allUnity> (c, filterChannels[c], channels[c][start + i], noisy[c][i],
                                                             gain, qLowMid, qHighMid);
}

} // namespace halvane
