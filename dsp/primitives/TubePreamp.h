#pragma once

// A 12AX7-style triode preamp for one or two channels: grid signal with bias and drive, mains
// ripple on the supply, Miller input low-pass, grid current, hum-modulated noise, an asymmetric
// transfer curve, plate low-pass with a slow plate memory, output noise and a 20 Hz output
// coupling capacitor. Every call draws exactly two normal deviates from the preamp's own noise
// source (seed 77), whatever the settings, so the noise sequence depends only on the call count.
//
// The model is written once, as two steps on a channel's state record around the transfer curve:
// grid (up to the curve's input) and plate (after it). A run of calls takes the ripple phases and
// the noise of all its calls first, in call order, then the grid steps, the curve's tanh for all
// of them at once (it lies outside both recursions) and the plate steps. process() is a run of one call.
// Audio thread: process, processCalls, reset, and prepare with an unchanged channel count (no
// allocation then). Message thread: construction and prepare with a new channel count.

#include "dsp/ChainConventions.h"
#include "dsp/primitives/GaussianSource.h"

#include <cstdint>
#include <vector>

namespace halvane
{

class TubePreamp
{
public:
    struct Params
    {
        float drive = 0.0f;
        float bias = 0.5f;           // 0.5 is neutral
        float level = 1.0f;          // output level
        bool gridCurrent = false;
        float age = 0.0f;            // 0..1
        float ripple = 0.0f;         // mains ripple amount; above 0.001 it is added
        float temperature = 25.0f;   // degrees Celsius
    };

    /** Running state of one channel. */
    struct ChannelState
    {
        double couplingIn = 0.0;    // previous input of the coupling high-pass
        double couplingOut = 0.0;   // previous output of the coupling high-pass
        double gridCharge = 0.0;    // grid-current bias shift
        double slowPlate = 0.0;     // slow plate memory
        double inputLowpass = 0.0;  // Miller input low-pass
        double plateLowpass = 0.0;  // plate-capacitance low-pass
        double humPhase = 0.0;      // 0..1
    };

    /** Factors that depend only on temperature and age: the owners change these once per block at
        most, so they are computed when either value changes instead of on every call. */
    struct Conditions
    {
        float temperature = 0.0f;
        float age = 0.0f;
        double ageGain = 1.0;           // g_a = 1 - slope * age
        double ageNoise = 1.0;          // n_age = 1 + 3 age
        double temperatureGain = 1.0;   // g_T
        double humNoise = 1.0;          // n_T
        double gridRate = 0.001;        // grid charge rate
        double gridBleed = 0.9999;      // 1 - 0.1 rate: grid charge decay while t <= 0
    };

    /** One call of a run: the channel, its input and the settings that may change from call to call. */
    struct Call
    {
        int channel;
        float x;
        float drive;
        float bias;
    };

    TubePreamp();

    /** Sizes and clears the per-channel states for max(n, 1) channels and sets the coefficients for
        the rate. The noise source continues where it was. With the channel count it already has,
        nothing is allocated, so the audio thread's in-place rate switch may call it. */
    void prepare (double sampleRate, int numChannels);

    /** Zeroes every channel's state and the ripple phase without resizing (releaseResources). */
    void reset() noexcept;

    float process (int channel, float x, const Params& params) noexcept;

    /** count (at most kMaxCalls) calls in order, as process() one after another with each call's
        drive and bias and the rest of params; out[k] is call k's output. */
    void processCalls (const Call* calls, int count, const Params& params, float* out) noexcept;

    /** Calls a run takes at most: a chunk of samples on two channels. */
    static constexpr int kMaxCalls = 2 * kChunkSize;

    /** The asymmetric triode curve: soft positive side scaled by the age gain, a firmer negative
        side that continues as a straight line below t = -1.5 (it does not join the tanh exactly). */
    static double transferCurve (double t, double ageGain) noexcept;

    /** The curve in two steps around its tanh: the tanh's argument for t, and the curve from the tanh. */
    static double curveArgument (double t, double ageGain) noexcept;
    static double curveFromTanh (double t, double tanhOfArgument) noexcept;

    int getNumChannels() const noexcept { return static_cast<int> (channels.size()); }
    const ChannelState& getChannelState (int channel) const noexcept;
    double getRipplePhase() const noexcept { return ripplePhase; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getCouplingCoeff() const noexcept { return couplingCoeff; }
    double getInputLowpassCoeff() const noexcept { return inputLowpassCoeff; }
    double getPlateLowpassCoeff() const noexcept { return plateLowpassCoeff; }
    const Conditions& getConditions() const noexcept { return conditions; }
    /** Engine state of the noise source, for tests that count draws. */
    std::uint32_t getNoiseState() const noexcept { return noise.state(); }

private:
    static constexpr double kRippleFrequency = 50.0;   // Hz, mains
    static constexpr double kPlateResistance = 62500.0;       // ohms
    static constexpr double kPlateCapacitance = 3.2e-12;      // F
    static constexpr double kGridPlateCapacitance = 1.7e-12;  // F
    static constexpr double kStageGain = 60.0;                // multiplies the grid-plate capacitance (Miller effect)
    static constexpr double kSourceResistance = 68000.0;      // ohms
    static constexpr double kHumFrequency = 180.0;            // Hz
    static constexpr double kHumDepth = 2e-5;
    static constexpr double kNoiseLevel = 1e-5;
    static constexpr double kAgeGainSlope = 0.4;

    void updateConditions (float temperature, float age) noexcept;

    /** Grid signal, ripple, Miller low-pass, grid current and hum noise: the curve's input t. */
    double gridStep (ChannelState& s, const Call& call, const Params& p, double ripple, double humDraw) const noexcept;

    /** Plate low-pass, slow plate, output noise and coupling capacitor on the curve's output y. */
    double plateStep (ChannelState& s, double y, const Params& p, double outputDraw) const noexcept;

    double inputLowpassCoeff = 0.5;        // Miller input capacitance, set by prepare
    double plateLowpassCoeff = 0.5;        // plate capacitance, set by prepare
    double sampleRate = 44100.0;
    double couplingCoeff = 0.999;          // 20 Hz output coupling capacitor, set by prepare
    double ripplePhase = 0.0;              // one phase for all channels, advanced on every call
    double rippleIncrement = kRippleFrequency / 44100.0;   // per call, from the rate
    double humIncrement = kHumFrequency / 44100.0;         // per call, from the rate
    std::vector<ChannelState> channels;
    Conditions conditions;
    GaussianSource noise { 77 };
};

} // namespace halvane
