#pragma once

// Feed-forward RMS compressor with a model of VCA non-linearity: a soft-limited square-law
// detector with an RC timing network (attack and release resistances into one capacitor), a
// threshold/ratio law with an optional 6 dB soft knee, a fixed-step gain smoother and the VCA's
// colour (an even-order term that exists only through the cell's gain tolerance, an odd-order term
// growing with gain reduction, a tanh clip near the rail).
// Engine of the compressor's "VCA" mode and of the brickwall limiter.
// Audio thread: process/processCore. Message thread (or the audio thread's in-place rate switch,
// which keeps the channel count and so does not allocate): prepare and reset.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvane
{

class VcaCompressor
{
public:
    static constexpr double kCubeCoefficient = 8e-4;      // odd-order colour, scaled by gain reduction
    static constexpr double kSquareCoefficient = 3e-4;    // even-order colour, scaled by (g_v - 1)
    static constexpr double kClipLevel = 10.0;            // the clip starts at 0.8 of it
    static constexpr double kDetectorScale = 0.65;        // soft limit of the detector input
    static constexpr double kTimingCapacitance = 1e-6;    // farads
    static constexpr double kResetResistance = 300.0;     // ohms, the record's value after a reset
    static constexpr double kGainStep = 0.01;             // gain smoother step per sample, rate independent

    /** Settings, all normalised 0..1 (output 0.5 is unity). */
    struct Params
    {
        float threshold = 1.0f;
        float ratio = 0.0f;
        float attack = 0.0f;
        float release = 0.0f;
        float output = 0.5f;
        float mix = 1.0f;
        std::uint32_t hardKnee = 0;   // non-zero: hard knee
    };

    /** Per-channel timing network, detector and gain. */
    struct ChannelRecord
    {
        double resistance = kResetResistance;    // ohms, attack or release resistance of the last step
        double capacitance = kTimingCapacitance; // farads
        double sampleRate = 44100.0;
        double alpha = 0.0;                      // detector smoothing coefficient of the last step
        double detector = 0.0;                   // mean-square level
        double previousDetector = 0.0;
        double gain = 1.0;                       // smoothed linear gain
        double meterGain = 1.0;                  // gain published to the meters
    };

    /** Everything of a Params record and the sample rate that does not depend on the signal. */
    struct Coefficients
    {
        double attackResistance = 0.0;    // ohms
        double releaseResistance = 0.0;   // ohms
        double attackAlpha = 1.0;         // detector coefficient while the detector input rises
        double releaseAlpha = 1.0;        // ... and while it falls
        double thresholdDb = 0.0;
        double slope = 0.0;               // 1 - 1/ratio
        bool hardKnee = false;
        double outputGain = 1.0;          // 4 output^2
        double mix = 1.0;                 // clamped to [0, 1]
    };

    /** Result of the shared core: the coloured, gain-controlled signal and the gain applied. */
    struct CoreOutput
    {
        double coloured;   // Lv
        double gain;       // G
    };

    /** Draws the gain tolerance g_v (seed 500). */
    VcaCompressor();

    /** The VCA cell's gain tolerance: one draw of a fresh seed-500 source, N(1, 0.003) clamped to
        [0.995, 1.005]. Every draw gives the same value. */
    static double drawToleranceGain() noexcept;

    /** Sizes max(n, 1) records (no allocation when the count is unchanged) and resets them. */
    void prepare (int numChannels, double sampleRate);

    /** Resets every record as prepare does, at the present sample rate, without resizing. */
    void reset() noexcept;

    /** Signal-independent values for a settings record at the present sample rate. */
    Coefficients makeCoefficients (const Params& params) const noexcept;

    /** One sample of one channel, detecting on the signal itself. Reuses the coefficients of the
        previous call while the settings are unchanged (bit-identical to recomputing them). */
    float process (int channel, float x, const Params& params) noexcept;

    /** The same with coefficients the caller computed once per block. */
    float process (int channel, float x, const Coefficients& coefficients) noexcept;

    /** Detector, timing, gain law, gain smoothing and VCA colour for detector input a and signal x;
        updates the channel's record and returns Lv and G. */
    CoreOutput processCore (int channel, double a, double x, const Coefficients& coefficients) noexcept;

    /** The VCA colour on a gain-controlled sample v at gain g with cell tolerance t: even-order term
        (t - 1) 3e-4 v|v|, odd-order term 8e-4 max(1 - g, 0) v^3, then a tanh clip above 8. */
    static double applyColour (double v, double tolerance, double gain) noexcept;

    double getToleranceGain() const noexcept { return toleranceGain; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return static_cast<int> (records.size()); }
    const ChannelRecord& getRecord (int channel) const noexcept { return records[static_cast<std::size_t> (channel)]; }

private:
    static double detectorAlpha (double resistance, double sampleRate) noexcept;
    double gainLawDb (double levelDb, const Coefficients& coefficients) const noexcept;
    void resetRecords() noexcept;

    double toleranceGain;           // g_v
    double sampleRate = 44100.0;
    std::vector<ChannelRecord> records;

    // Coefficients of the last settings seen by process(channel, x, params).
    Params cachedParams;
    Coefficients cachedCoefficients;
    bool cacheValid = false;
};

} // namespace halvane
