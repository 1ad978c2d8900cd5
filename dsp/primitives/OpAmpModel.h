#pragma once

// Op-amp output stage model: a slew-rate limit followed by an asymmetric soft clip.
// Used by the equaliser (one per channel) and the mid/side matrix's Precision mode.

namespace halvane
{

struct OpAmpModel
{
    /** A named parameter set. Fields marked carried are part of the model but not read. */
    struct Preset
    {
        const char* name;
        double slewRate;         // V/s; sets maxStep
        double openLoopGain;     // carried
        double gainBandwidth;    // Hz, carried
        double clipThreshold;    // level above which the soft clip acts
        double clipKnee;         // steepness of the tanh knee
        double carried[7];
        double negativeScale;    // applied to the clipped negative half-wave
    };

    static const Preset kLM4562;
    static const Preset kTL072CP;

    Preset preset = kTL072CP;
    double sampleRate = 44100.0;
    double samplePeriod = 1.0 / 44100.0;
    double lastOutput = 0.0;     // state: previous output after slew limiting
    double secondState = 0.0;    // zeroed, not read
    double maxStep = 100.0;      // largest change per sample: slewRate * samplePeriod * 0.125

    /** Loads a preset, sets the rate and clears the state (a full prepare). */
    void load (const Preset& p, double rate) noexcept;

    /** Recomputes sampleRate (44100 when rate <= 1), samplePeriod and maxStep; keeps preset and state. */
    void setSampleRate (double rate) noexcept;

    void resetState() noexcept;

    double process (double v) noexcept;
};

} // namespace halvane
