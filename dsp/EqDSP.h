#pragma once

// Four-band parallel equaliser (low shelf-like lowpass band, two peaking bandpass bands, high
// shelf-like highpass band) into an op-amp output model. All four filters see the same input;
// each band adds its scaled filter output to the dry signal.
// Audio thread: updateBands, process, updateSampleRateInPlace. Message thread (processing
// suspended): prepare, reset.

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
        channels, smoothers snapped to their targets. The third argument is not read. */
    void prepare (double sampleRate, int numChannels, int unused = 0);

    /** Rate change on the audio thread with the present channel count (no allocation): filters
        re-prepared at their starting cutoffs, op-amp rates recomputed keeping preset and state,
        smoothers snapped. */
    void updateSampleRateInPlace (double sampleRate) noexcept;

    /** Clears the filters' integrators and both op-amps' state. */
    void reset() noexcept;

    /** Block head, only while enabled: cutoffs, resonances and gain targets. */
    void updateBands (const Params& params) noexcept;

    float process (int channel, float x, const Params& params) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    const StateVariableFilter& getFilter (Band band) const noexcept { return filters[band]; }
    const OpAmpModel& getOpAmp (int channel) const noexcept { return opAmps[opAmpIndex (channel)]; }
    /** The band's smoothed gain in dB as last advanced by process(). */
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

    static std::size_t opAmpIndex (int channel) noexcept { return static_cast<std::size_t> (clampChannel (channel, 2)); }

    /** Cutoff limits: below 20 Hz runs at 20 Hz, above 0.49 fs at 0.49 fs. */
    double limitCutoff (double hz) const noexcept;

    /** Prepares the four filters at the present rate and channel count with their starting settings. */
    void prepareFilters() noexcept;

    double sampleRate = 44100.0;
    int numChannels = 2;
    std::array<StateVariableFilter, numBands> filters;   // lowFilter, lowMidFilter, highMidFilter, highFilter
    std::array<OpAmpModel, 2> opAmps;                    // one per channel; "TL072CP" until prepared
    std::array<ParamSmoother, numBands> gainSmoothers;   // band gains in dB
    std::array<LinearGain, numBands> linearGains;        // audio thread's cache of the gains above
};

} // namespace halvane
