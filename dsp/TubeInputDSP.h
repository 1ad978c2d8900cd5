#pragma once

// First stage of the strip: input transformer, sagging rectifier supply, triode preamp blended by
// the smoothed drive, input trim and the optional 60 Hz high-pass. Publishes the tube compression
// indicator (written on the audio thread, read by the editor).

#include "dsp/ChainConventions.h"
#include "dsp/primitives/StateVariableFilter.h"
#include "dsp/primitives/TransformerPrimitive.h"
#include "dsp/primitives/TubePreamp.h"

#include <array>
#include <atomic>

namespace halvane
{

class TubeInputDSP
{
public:
    struct Params
    {
        float inputTrim = 0.0f;      // dB
        float tubeDrive = 0.0f;
        float tubeBias = 0.5f;
        float tubeAge = 0.0f;
        int tubeVoltage = 1;         // 0 "100V", 1 "200V", 2 "300V"
        int tubeType = 0;            // 0 "Clean", 1 "Warm", 2 "Aggressive"
        float sagDepth = 0.3f;
        float supplyRipple = 0.0f;
        bool hpfEnabled = false;
        float temperature = 25.0f;   // degrees Celsius
    };

    TubeInputDSP();

    /** Full preparation at the processing rate (message thread, or with processing suspended). */
    void prepare (double sampleRate, int numChannels, int unused = 0);

    /** Brings the stage to a new rate on the audio thread, keeping channel count and running state
        (transformer states, load envelopes and sag factors); the preamp, the high-pass and the
        smoothers are prepared anew at the rate, which allocates nothing at an unchanged channel count. */
    void updateSampleRateInPlace (double sampleRate) noexcept;

    /** Clears the running state (releaseResources); configuration and coefficients stay. */
    void reset() noexcept;

    /** Block head: smoother targets from the record. */
    void setTargets (const Params& params) noexcept;

    /** Once per sample period, before the channels: advances the three smoothers. */
    void advanceSamplePeriod() noexcept;

    /** One sample of one channel through the whole stage. */
    float processChannel (int channel, float x, const Params& params) noexcept;

    /** Copies the working indicator into the shared atomic (end of block). */
    void publishIndicator() noexcept { tubeCompressionShared.store (tubeCompression, std::memory_order_relaxed); }

    /** Zeroes the indicator (after a non-finite sample reached it). */
    void clearIndicator() noexcept { tubeCompression = 0.0f; publishIndicator(); }

    /** Tube compression indicator, 0..1; safe to call from any thread. */
    float getTubeCompression() const noexcept { return tubeCompressionShared.load (std::memory_order_relaxed); }

    /** Rectifier internal resistance in ohms at a temperature (nominal 25 ohms at 25 degrees). */
    static double rectifierResistance (float celsius) noexcept;

    /** Resting value the sag factor moves toward for a rectifier resistance and a load in 0..1: a 450 V
        supply drawing 30 mA at rest and up to 120 mA at full load. */
    static double sagTarget (double resistance, double load) noexcept;

    /** Supply scaling of the signal for a sag depth and a channel's sag factor, in 0..1. */
    static double supplyFactor (float sagDepth, double sag) noexcept;

    /** The preamp inputs for one sample: voltage and tube type applied to the drive base and the
        smoothed bias. */
    static TubePreamp::Params preampParams (const Params& params, float driveBase, float bias) noexcept;

    // Read-only views for tests and diagnostics.
    const TubePreamp& getPreamp() const noexcept { return preamp; }
    const StateVariableFilter& getHighPass() const noexcept { return highPass; }
    const TransformerPrimitive& getInputTransformer (int channel) const noexcept;
    double getLoadEnvelope (int channel) const noexcept;
    double getSagFactor (int channel) const noexcept;
    double getAttackCoeff() const noexcept { return attackCoeff; }
    double getReleaseCoeff() const noexcept { return releaseCoeff; }
    /** Sag step fraction in use (set on the first sample after a rate or temperature change). */
    double getSagAlpha() const noexcept { return sagAlpha; }
    float getSmoothedDrive() const noexcept { return driveSmoother.current; }
    const ParamSmoother& getTrimSmoother() const noexcept { return trimSmoother; }

private:
    void prepareRateDependents (double rate);
    void updateSupplyCoefficients (float celsius) noexcept;
    double followLoad (int channel, float x) noexcept;
    double advanceSag (int channel, double load) noexcept;
    void updateIndicator (float x2, float x3) noexcept;
    void decayIndicator() noexcept;

    double sampleRate = 44100.0;
    int numChannels = 2;
    std::array<TransformerPrimitive, 2> inputTransformers;

    // Rectifier supply. (A supply mains-ripple term would need a phase that nothing advances, so it
    // would always be zero; the audible ripple comes from the preamp and the term is left out.)
    double rectifierSampleRate = 44100.0;
    std::array<double, 2> loadEnvelope { 0.0, 0.0 };   // follows |transformer output|
    std::array<double, 2> sagFactor { 1.0, 1.0 };      // 1 = no sag
    double attackCoeff = 1.0;    // 2 ms load attack, from the rate
    double releaseCoeff = 1.0;   // 80 ms load release, from the rate
    // Depend on the rate and the per-block temperature: recomputed when the temperature changes and
    // after every rate change (the NaN key forces it).
    float supplyTemperature = 0.0f;
    double supplyResistance = 25.0;
    double sagAlpha = 1.0;

    TubePreamp preamp;
    StateVariableFilter highPass;   // 60 Hz, Q 0.5

    ParamSmoother trimSmoother;    // input trim gain (linear)
    ParamSmoother driveSmoother;   // tube drive
    ParamSmoother biasSmoother;    // tube bias

    // Per-sample-period values derived from the smoothers by advanceSamplePeriod.
    float trimGain = 0.0f;
    float drive = 0.0f;
    float bias = 0.0f;
    double transformerDrive = 0.0;
    float preampDriveBase = 0.0f;
    float indicatorScale = 1.0f;

    float tubeCompression = 0.0f;                     // audio thread's working value
    std::atomic<float> tubeCompressionShared { 0.0f };  // published copy for the editor
};

} // namespace halvane
