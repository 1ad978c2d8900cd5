#pragma once

// Four-band parallel equaliser (low shelf-like lowpass band, two peaking bandpass bands, high
// shelf-like highpass band) into an op-amp output model. All four filters see the same input;
// each band adds its scaled filter output to the dry signal.
//
// The equaliser's steps exist once, in a chunk pass over one channel (T = double) or two side by
// side (T = Pair): the noise of the chunk, the four filter steps, the saturation of the outputs the
// sum reads, the sum, the op-amp. process() is that pass over one sample of one channel.
// Audio thread: updateBands, process, processBlock, updateSampleRateInPlace. Message thread
// (processing suspended): prepare, reset.

#include "dsp/ChainConventions.h"
#include "dsp/primitives/OpAmpModel.h"
#include "dsp/primitives/StateVariableFilter.h"

#include <array>
#include <cstddef>

namespace halvane
{

class EqDSP
{
public:
    struct Params
    {
        bool eqEnabled = true;
        float eqLowFreq = 80.0f;     // Hz
        float eqLowGain = 0.0f;      // dB
        float eqLmFreq = 500.0f;
        float eqLmGain = 0.0f;
        float eqLmQ = 1.0f;
        float eqHmFreq = 3000.0f;
        float eqHmGain = 0.0f;
        float eqHmQ = 1.0f;
        float eqHighFreq = 12000.0f;
        float eqHighGain = 0.0f;
        float temperature = 25.0f;   // degrees Celsius
    };

    /** Band indices, in signal-sum order. */
    enum Band { low = 0, lowMid, highMid, high, numBands };

    static constexpr float kMinQ = 0.3f;
    static constexpr float kMaxQ = 4.0f;

    /** Full preparation: filters cleared at their starting cutoffs, "LM4562" op-amps on the prepared
        channels, smoothers snapped to their targets. */
    void prepare (double sampleRate, int numChannels);

    /** Rate change on the audio thread with the present channel count (no allocation): filters
        re-prepared at their starting cutoffs, op-amp rates recomputed keeping preset and state,
        smoothers snapped. */
    void updateSampleRateInPlace (double sampleRate) noexcept;

    /** Clears the filters' integrators and both op-amps' state. */
    void reset() noexcept;

    /** Block head, only while enabled: cutoffs, resonances and gain targets. */
    void updateBands (const Params& params) noexcept;

    /** One sample of one channel; the gain smoothers advance on every call. */
    float process (int channel, float x, const Params& params) noexcept;

    /** process() over a block of numChannels (1 or 2) channels, in place, channel 0 then 1 in each
        sample period. */
    void processBlock (float* const* channels, int numChannels, int numSamples, const Params& params) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    const StateVariableFilter& getFilter (Band band) const noexcept { return filters[band]; }
    const OpAmpModel& getOpAmp (int channel) const noexcept { return opAmps[opAmpIndex (channel)]; }
    /** The band's smoothed gain in dB as last advanced. */
    float getGainDb (Band band) const noexcept { return gainSmoothers[band].current; }

private:
    /** 10^(dB/20) in single precision, recomputed only when the smoothed dB value changed (a
        settled smoother repeats its value, so the cached result is the one pow would give). */
    struct LinearGain
    {
        float db = 0.0f;
        float linear = 1.0f;

        float from (float newDb) noexcept;
    };

    /** The state a chunk pass moves: the four filters' integrators and the op-amp. */
    template <typename T>
    struct Lanes
    {
        StateVariableFilter::State<T> bands[numBands];
        OpAmpModel::Lanes<T> opAmp;
    };

    static std::size_t opAmpIndex (int channel) noexcept { return static_cast<std::size_t> (clampChannel (channel, 2)); }

    double limitCutoff (double hz) const noexcept;
    void prepareFilters() noexcept;

    /** Lane c of the chunk state from channel (channel + c)'s filters and op-amp, and back. */
    template <typename T> Lanes<T> lanesFrom (int channel) noexcept;
    template <typename T> void keep (const Lanes<T>& s, int channel) noexcept;

    /** The band gains of the chunk's samples: one smoother step per channel and sample (settled
        smoothers are not stepped, which leaves them as stepping would). */
    template <typename T>
    void gainsFor (int length, bool settled, T (&gains)[numBands][kChunkSize]) noexcept;

    /** The equaliser over a chunk of count lanes' samples starting at channel `channel`. */
    template <typename T>
    void runChunk (float* const* channels, int channel, int start, int length, bool settled, float qLowMid,
                   float qHighMid) noexcept;

    double sampleRate = 44100.0;
    int numChannels = 2;
    std::array<StateVariableFilter, numBands> filters;   // lowFilter, lowMidFilter, highMidFilter, highFilter
    std::array<OpAmpModel, 2> opAmps;                    // one per channel; "TL072CP" until prepared
    std::array<ParamSmoother, numBands> gainSmoothers;   // band gains in dB
    std::array<LinearGain, numBands> linearGains;        // audio thread's cache of the gains above
};

} // namespace halvane
