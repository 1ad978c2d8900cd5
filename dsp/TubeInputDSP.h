#pragma once

// First stage of the strip: input transformer, sagging rectifier supply, triode preamp blended by
// the smoothed drive, input trim and the optional 60 Hz high-pass. Publishes the tube compression
// indicator (written on the audio thread, read by the editor).
//
// The stage is written once, as a pass over a chunk of samples given each sample period's smoothed
// values: the transformers (two in the lanes of a Pair), the supply, the preamp's run of calls, the
// blend, the indicator and the trim, then the high-pass. processChannel() is that pass over one
// sample of one channel with the values of the last advanceSamplePeriod().

#include "dsp/ChainConventions.h"
#include "dsp/primitives/Lanes.h"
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

    /** Full preparation at the processing rate (message thread, or with processing suspended). */
    void prepare (double sampleRate, int numChannels);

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

    /** One sample of one channel through the whole stage, at the values of the last advanceSamplePeriod(). */
    float processChannel (int channel, float x, const Params& params) noexcept;

    /** The stage over a block of numChannels (1 or 2) channels, in place: per sample period
        advanceSamplePeriod(), then processChannel() for channel 0, then 1. */
    void processBlock (float* const* channels, int numChannels, int numSamples, const Params& params) noexcept;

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
    double getAttackCoeff() const noexcept { return supply.attack; }
    double getReleaseCoeff() const noexcept { return supply.release; }
    /** Sag step fraction in use (set on the first sample after a rate or temperature change). */
    double getSagAlpha() const noexcept { return supply.sagAlpha; }
    float getSmoothedDrive() const noexcept { return driveSmoother.current; }
    const ParamSmoother& getTrimSmoother() const noexcept { return trimSmoother; }

private:
    /** The smoothed values of one sample period and what the stage derives from them. */
    struct Period
    {
        float trimGain = 0.0f;
        float drive = 0.0f;
        float bias = 0.0f;
        double transformerDrive = 0.0;   // 0.15 drive
        float preampDriveBase = 0.0f;    // 0.06 drive^4
        float indicatorScale = 1.0f;     // 1 + 0.9 drive
    };

    /** The rectifier of one channel or two side by side: load envelope and sag factor. */
    template <typename T>
    struct Rectifier
    {
        T loadEnvelope {};                          // follows |transformer output|
        T sag = lanes::broadcast<T> (1.0);          // 1 = no sag

        template <typename F, typename... R>
        static void fields (F&& f, R&... r) { f (r.loadEnvelope...); f (r.sag...); }
    };

    /** The supply's coefficients: rate dependent, and the sag's also temperature dependent. */
    struct Supply
    {
        double attack = 1.0;       // 2 ms load attack
        double release = 1.0;      // 80 ms load release
        float temperature = 0.0f;  // the temperature sagAlpha and resistance hold (NaN: recompute)
        double resistance = 25.0;
        double sagAlpha = 1.0;
    };

    /** The supply step: load envelope, sag, and the signal scaled by the supply factor (single precision). */
    template <typename T>
    static T supplyStep (Rectifier<T>& r, const Supply& s, float sagDepth, T x1) noexcept
    {
        const T a = lanes::abs (x1);
        r.loadEnvelope = r.loadEnvelope + (a > r.loadEnvelope ? lanes::broadcast<T> (s.attack) : lanes::broadcast<T> (s.release)) * (a - r.loadEnvelope);
        const T load = lanes::clamp (r.loadEnvelope, lanes::broadcast<T> (0.0), lanes::broadcast<T> (1.0));
        const T target = lanes::max (1.0 - s.resistance * (0.030 + 0.090 * load) * (1.0 / kSupplyVoltage), lanes::broadcast<T> (0.0));
        r.sag = r.sag + s.sagAlpha * (target - r.sag);
        const double depth = std::clamp (sagDepth, 0.0f, 1.0f);
        const T factor = lanes::clamp (1.0 - depth * (1.0 - r.sag), lanes::broadcast<T> (0.0), lanes::broadcast<T> (1.0));
        return lanes::toFloat (factor * x1);
    }

    /** The stage over samples start .. start + length of count channels from firstChannel on
        (channels[c] holds channel firstChannel + c), period[i] giving sample i's smoothed values. */
    template <typename T>
    void runChunk (float* const* channels, int firstChannel, int start, int length, const Period* period,
                   bool steadyDrive, const Params& params) noexcept;

    Period periodValues() noexcept;
    void prepareRateDependents (double rate);
    void updateSupply (float celsius) noexcept;
    void indicatorStep (float x2, float x3, float indicatorScale) noexcept;

    static constexpr double kSupplyVoltage = 450.0;   // V

    double sampleRate = 44100.0;
    int numChannels = 2;
    std::array<TransformerPrimitive, 2> inputTransformers;

    // Rectifier supply. (A supply mains-ripple term would need a phase that nothing advances, so it
    // would always be zero; the audible ripple comes from the preamp and the term is left out.)
    std::array<Rectifier<double>, 2> rectifiers;
    Supply supply;

    TubePreamp preamp;
    StateVariableFilter highPass;   // 60 Hz, Q 0.5

    ParamSmoother trimSmoother;    // input trim gain (linear)
    ParamSmoother driveSmoother;   // tube drive
    ParamSmoother biasSmoother;    // tube bias
    Period current;                // the values of the last advanceSamplePeriod()

    float tubeCompression = 0.0f;                     // audio thread's working value
    std::atomic<float> tubeCompressionShared { 0.0f };  // published copy for the editor
};

} // namespace halvane
