#include "dsp/EqDSP.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>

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

    /** A bound on a step's values under which a band at unity gain leaves the sum as it is:
        (1 - 1) x output + y = y for finite, non-zero y and finite output, and every output is at
        most a few times these values. */
    constexpr double kUnityBound = 1e30;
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
        filter.prepare (sampleRate, numChannels);
        const double start = std::min (0.49 * sampleRate, kBandLayouts[b].startCutoffHz);
        filter.setCutoffAndResonance (limitCutoff (start), kBandLayouts[b].startResonance);
    }
}

void EqDSP::prepare (double newSampleRate, int newNumChannels)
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

template <typename T>
EqDSP::Lanes<T> EqDSP::lanesFrom (int channel) noexcept
{
    constexpr int last = lanes::kCount<T> - 1;
    Lanes<T> s;
    for (size_t b = 0; b < filters.size(); ++b)
        s.bands[b] = lanes::gather<T> (filters[b].stateOf (channel), filters[b].stateOf (channel + last));
    s.opAmp = lanes::gather<T> (opAmps[opAmpIndex (channel)].lanesOf(), opAmps[opAmpIndex (channel + last)].lanesOf());
    return s;
}

template <typename T>
void EqDSP::keep (const Lanes<T>& s, int channel) noexcept
{
    constexpr int last = lanes::kCount<T> - 1;
    for (size_t b = 0; b < filters.size(); ++b)
        lanes::scatter (s.bands[b], filters[b].stateOf (channel), filters[b].stateOf (channel + last));
    OpAmpModel::Lanes<double> first, second;
    lanes::scatter (s.opAmp, first, second);
    opAmps[opAmpIndex (channel)].keep (first);
    if constexpr (last > 0)
        opAmps[opAmpIndex (channel + last)].keep (second);
}

template <typename T>
void EqDSP::gainsFor (int length, bool settled, T (&gains)[numBands][kChunkSize]) noexcept
{
    for (size_t b = 0; b < numBands; ++b)
    {
        if (settled)
        {
            const T g = lanes::broadcast<T> (static_cast<double> (linearGains[b].from (gainSmoothers[b].current)));
            std::fill (gains[b], gains[b] + length, g);
            continue;
        }
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < lanes::kCount<T>; ++c)
                lanes::set (gains[b][i], c, static_cast<double> (linearGains[b].from (gainSmoothers[b].step())));
    }
}

template <typename T>
HALVANE_BLOCK_PASS
void EqDSP::runChunk (float* const* channels, int channel, int start, int length, bool settled, float qLowMid,
                      float qHighMid) noexcept
{
    constexpr int lanesPerSample = lanes::kCount<T>;
    const float* const inputs[] = { channels[channel], lanesPerSample > 1 ? channels[channel + 1] : nullptr };

    T gains[numBands][kChunkSize];
    gainsFor (length, settled, gains);
    bool allUnity = true;
    for (size_t b = 0; b < numBands; ++b)
        for (int i = 0; i < (settled ? 1 : length); ++i)   // settled: every sample has the first's gains
            allUnity = allUnity && ! lanes::any (gains[b][i] != 1.0);

    // The noise, drawn from the low band's source: the four are seeded alike and fed the same
    // input, so they draw the same numbers, and the others take over its state.
    T u[kChunkSize];
    filters[low].noisyInputs (inputs, start, length, u);
    for (size_t b = lowMid; b < numBands; ++b)
        filters[b].followNoiseOf (filters[low]);

    // The four filter steps. The sum reads the low band's lowpass, the mid bands' bandpass and the
    // high band's highpass: five of the eight integrator outputs, saturated after the steps.
    enum Output { lowL, lowMidB, highMidB, highB, highL, numOutputs };
    T values[numOutputs][kChunkSize];
    T x[kChunkSize];
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < lanesPerSample; ++c)
            lanes::set (x[i], c, static_cast<double> (inputs[c][start + i]));

    const Lanes<T> initial = lanesFrom<T> (channel);
    Lanes<T> s = initial;

    // The four filter steps over the chunk. checked: the non-finite test in every step; unity: the
    // gains are all 1 and only the bound on the values is kept (the sum is then the input itself),
    // else the values the sum reads are kept.
    auto runFilters = [&] (auto checked, auto unity) {
        constexpr bool withTest = decltype (checked)::value;
        constexpr bool unityOnly = decltype (unity)::value;
        T bound {};   // the sum of every value's magnitude: finite and bounded, or not
        for (int i = 0; i < length; ++i)
        {
            const auto lowStep = StateVariableFilter::advance<T, withTest> (s.bands[low], filters[low].getCoefficients(), u[i]);
            const auto lowMidStep = StateVariableFilter::advance<T, withTest> (s.bands[lowMid], filters[lowMid].getCoefficients(), u[i]);
            const auto highMidStep = StateVariableFilter::advance<T, withTest> (s.bands[highMid], filters[highMid].getCoefficients(), u[i]);
            const auto highStep = StateVariableFilter::advance<T, withTest> (s.bands[high], filters[high].getCoefficients(), u[i]);
            if constexpr (unityOnly)
            {
                bound = bound + ((lanes::abs (u[i]) + lanes::abs (lowStep.b)) + (lanes::abs (lowStep.l) + lanes::abs (lowMidStep.b)))
                              + ((lanes::abs (lowMidStep.l) + lanes::abs (highMidStep.b)) + (lanes::abs (highMidStep.l) + lanes::abs (highStep.b)))
                              + lanes::abs (highStep.l) + lanes::negativeZero (x[i]) * kUnityBound;
            }
            else
            {
                values[lowL][i] = lowStep.l;
                values[lowMidB][i] = lowMidStep.b;
                values[highMidB][i] = highMidStep.b;
                values[highB][i] = highStep.b;
                values[highL][i] = highStep.l;
            }
        }
        const bool finite = std::all_of (std::begin (s.bands), std::end (s.bands),
                                         [] (const auto& band) { return StateVariableFilter::isFinite (band); });
        return finite && ! lanes::any (! (bound < kUnityBound));
    };

    // Every gain at 1 and every value finite and bounded (a NaN fails the comparison): each band
    // adds (1 - 1) x output = a zero to the sum, which leaves it as it is, except for the sign of a
    // negative zero input (which counts as out of bounds). Otherwise (or when that fails, from the
    // chunk's start again) the values are kept for the sum, and a chunk whose states end non-finite
    // is run again with the test in every step.
    const bool unity = allUnity && runFilters (std::false_type {}, std::true_type {});
    if (! unity)
    {
        s = initial;
        if (! runFilters (std::false_type {}, std::false_type {}))
        {
            s = initial;
            runFilters (std::true_type {}, std::false_type {});
        }
    }

    T sums[kChunkSize];
    const T* const y = unity ? x : sums;
    if (! unity)
    {
        // Saturations of the chunk's outputs at once, then the parallel sum: one multiply-add per
        // band in band order, rounded to single precision; the peaking bands normalised by their Q.
        double arguments[static_cast<std::size_t> (numOutputs * kChunkSize * lanesPerSample)];
        for (int o = 0; o < numOutputs; ++o)
            for (int i = 0; i < length; ++i)
                lanes::store (arguments + (o * length + i) * lanesPerSample, StateVariableFilter::saturationArgument (values[o][i]));
        fast::tanhInPlace (arguments, numOutputs * length * lanesPerSample);
        auto saturated = [&] (int o, int i) {
            return StateVariableFilter::saturateWith (values[o][i], lanes::load<T> (arguments + (o * length + i) * lanesPerSample));
        };

        const double qLm = qLowMid, qHm = qHighMid;
        for (int i = 0; i < length; ++i)
        {
            const T sumLow = StateVariableFilter::lowpassOf (saturated (lowL, i));
            const T sumLowMid = lanes::toFloat (StateVariableFilter::bandpassOf (saturated (lowMidB, i)) / qLm);
            const T sumHighMid = lanes::toFloat (StateVariableFilter::bandpassOf (saturated (highMidB, i)) / qHm);
            const T sumHigh = filters[high].highpassOf (u[i], saturated (highB, i), saturated (highL, i));
            T sum = x[i];
            sum = lanes::fmaFloat (lanes::toFloat (gains[low][i] - 1.0), sumLow, sum);
            sum = lanes::fmaFloat (lanes::toFloat (gains[lowMid][i] - 1.0), sumLowMid, sum);
            sum = lanes::fmaFloat (lanes::toFloat (gains[highMid][i] - 1.0), sumHighMid, sum);
            sum = lanes::fmaFloat (lanes::toFloat (gains[high][i] - 1.0), sumHigh, sum);
            sums[i] = sum;
        }
    }

    // The op-amp output stage.
    for (int i = 0; i < length; ++i)
    {
        const T out = lanes::toFloat (OpAmpModel::step (s.opAmp, y[i]));
        for (int c = 0; c < lanesPerSample; ++c)
            channels[channel + c][start + i] = static_cast<float> (lanes::get (out, c));
    }
    keep (s, channel);
}

float EqDSP::process (int channel, float x, const Params& params) noexcept
{
    if (! params.eqEnabled)
        return x;

    const int c = clampChannel (channel, 2);
    float sample[2] = { x, x };
    float* const channels[] = { sample, sample + 1 };
    if (! filters[low].isPrepared())
    {
        // Never prepared: the filters pass their input as the lowpass and nothing else.
        float gain[numBands];
        for (size_t b = 0; b < numBands; ++b)
            gain[b] = linearGains[b].from (gainSmoothers[b].step());
        const float y = std::fma (gain[low] - 1.0f, x, x);
        return static_cast<float> (opAmps[opAmpIndex (c)].process (static_cast<double> (y)));
    }
    runChunk<double> (channels, c, 0, 1, false, clampQ (params.eqLmQ), clampQ (params.eqHmQ));
    return sample[c];
}

void EqDSP::processBlock (float* const* channels, int numBlockChannels, int numSamples, const Params& params) noexcept
{
    if (! params.eqEnabled)
        return;

    const int n = std::min (numBlockChannels, 2);
    if (! filters[low].isPrepared() || (n == 2 && numChannels < 2))
    {
        for (int i = 0; i < numSamples; ++i)
            for (int c = 0; c < n; ++c)
                channels[c][i] = process (c, channels[c][i], params);
        return;
    }

    const float qLowMid = clampQ (params.eqLmQ);
    const float qHighMid = clampQ (params.eqHmQ);
    for (int start = 0; start < numSamples; start += kChunkSize)
    {
        const int length = std::min (kChunkSize, numSamples - start);
        const bool settled = std::all_of (gainSmoothers.begin(), gainSmoothers.end(),
                                          [] (const ParamSmoother& smoother) { return smoother.isSettled(); });
        if (n == 2)
            runChunk<Pair> (channels, 0, start, length, settled, qLowMid, qHighMid);
        else if (n == 1)
            runChunk<double> (channels, 0, start, length, settled, qLowMid, qHighMid);
    }
}

} // namespace halvane
