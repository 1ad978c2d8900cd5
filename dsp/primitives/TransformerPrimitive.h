#pragma once

// Audio transformer model for one channel: primary-inductance highpass, drive-dependent asymmetric
// core lag into a tanh saturation, an eddy-loss term on the squared rate of change, a leakage
// resonance, an output lowpass at 1.5x the resonance and an insertion-loss gain.
// Three characters (Punchy, Fat, Transparent) are configuration rows; the owner loads a row
// ("rebuild"), zeroes the state and prepares. prepare() alone keeps row and state.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace halvane
{

class TransformerPrimitive
{
public:
    enum class Type { punchy = 0, fat = 1, transparent = 2 };

    /** A configuration row. Fields marked unread take part in no computation. */
    struct Config
    {
        double unread1, unread2;
        double windingCapacitance;   // F, sets the resonance
        double eddyLoss;             // loss coefficient on the squared rate of change
        double tempCoeff;            // per degree Celsius, scales the drive
        double unread6, unread7, unread8;
        double turnsRatio;           // output scale
        double primaryInductance;    // H, sets the highpass
        double coupling;             // leakage inductance = primaryInductance (1 - coupling)
        double windingResistance;    // ohms, insertion loss
        double secondaryResistance;  // ohms, insertion loss (divided by turnsRatio^2)
        double sourceResistance;     // ohms, sets the highpass
        double saturationLevel;      // tanh scale
        double floorDb;              // dB; only feeds the unread level factor
        double resonanceQ;           // resonance damping
    };

    static const Config kPunchy;
    static const Config kFat;
    static const Config kTransparent;
    /** The Fat row as the mid/side matrix loads it: only the unread seventh constant differs (0.1). */
    static const Config kFatMidSide;

    /** The Fat row, unprepared (44.1 kHz coefficients), zero state. */
    TransformerPrimitive() noexcept { updateRowTerms(); }

    /** The row for an output-stage type index: 1 Fat, 2 Transparent, anything else Punchy. */
    static const Config& configFor (int typeIndex) noexcept;

    /** Loads a row, sets the polarity and zeroes the state; call prepare() afterwards. */
    void rebuild (const Config& row, bool invert) noexcept;

    /** Computes the derived coefficients for the rate; the state is untouched. */
    void prepare (double sampleRate) noexcept;

    /** Zeroes the seven state fields. */
    void resetState() noexcept;

    /** One sample. Inline: the chain calls it for every transformer on every sample. */
    double process (double x, double drive, double tempOffset) noexcept;

    /** process() over blocks: samples[k][i] <- transformers[k]->process (samples[k][i], drive,
        tempOffset) for count (1 or 2) transformers at one drive and offset, each transformer's
        samples in order. The operations per sample are the same; they run in three passes per
        chunk of samples - the part before the tanh (whose state depends only on the input), the
        tanh, the part after it (whose state depends only on the tanh's results) - so that no call
        interrupts the state's arithmetic, and two transformers' chains run side by side. */
    static void processBlock (TransformerPrimitive* const* transformers, double* const* samples, int count,
                              int numSamples, double drive, double tempOffset) noexcept;

    /** Runs float sample channels through their transformers (channel c through transformers[c]),
        in place, a chunk at a time through processBlock; the same result as process() per sample. */
    static void processChannels (TransformerPrimitive* const* transformers, float* const* channels, int count,
                                 int numSamples, double drive, double tempOffset) noexcept;

    const Config& getConfig() const noexcept { return config; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getHpCoeff() const noexcept { return hpCoeff; }
    double getResonanceFreq() const noexcept { return resonanceFreq; }
    double getInsertionGain() const noexcept { return insertionGain; }

private:
    template <std::size_t count>
    static void processChunk (TransformerPrimitive* const* transformers, double* const* samples, int start,
                              int length) noexcept;

    /** The factors that depend only on drive, temperature offset and the row. Owners hold drive
        and offset still for a block or longer, so they are recomputed only when one changes (same
        expressions, so the same values; -0 and +0 give the same factors, and a NaN key recomputes). */
    void updateDriveTerms (double drive, double tempOffset) noexcept;

    /** Row-dependent constants, set with the row. */
    void updateRowTerms() noexcept;

    Config config = kFat;
    bool invertPolarity = false;

    // derived from the row
    double saturation = 1.0;          // max(saturationLevel, 0.1)
    double dampingQ = 1.0;            // max(resonanceQ, 0.5)
    double resonanceMix = 0.0;        // 0.15 / dampingQ + 0.05

    // derived from drive and temperature offset, for the key below
    double termsDrive = std::numeric_limits<double>::quiet_NaN();
    double termsTempOffset = std::numeric_limits<double>::quiet_NaN();
    double driveGain = 1.0;           // (1 + 2 drive) x clamp (1 + tempCoeff x tempOffset, 0.9, 1.1)
    double riseRate = 1.0;            // core lag step while the input rises
    double fallRate = 1.0;            // ... and otherwise

    // derived by prepare
    double sampleRate = 44100.0;
    double hpCoeff = 0.001;
    double outputLpCoeff = 0.5;
    double resonanceFreq = 8000.0;
    double resonanceCoeff = 0.5;
    double levelFactor = 1e-4;       // unread
    double insertionGain = 0.99;

    // state
    double core = 0.0, lastOut = 0.0, lossState = 0.0, hpState = 0.0;
    double outputLpState = 0.0, bandState = 0.0, lowState = 0.0;
};

inline double TransformerPrimitive::process (double x, double drive, double tempOffset) noexcept
{
    if (! (drive == termsDrive && tempOffset == termsTempOffset))
        updateDriveTerms (drive, tempOffset);

    // Primary-inductance highpass.
    hpState = hpState + hpCoeff * (x - hpState);
    const double h = x - hpState;

    const double g = driveGain;

    // Core lag: rising input follows a little faster than falling input.
    const double u = h * g - core;
    const double rate = u > 0.0 ? riseRate : fallRate;
    core = core + u * rate;

    const double s = saturation;
    const double y = s * std::tanh (core / s) / g;

    // Eddy-current loss grows with the squared rate of change, smoothed and capped.
    const double d = sampleRate * std::abs (y - lastOut);
    const double e = config.eddyLoss * (d * d);
    lossState = 0.999 * lossState + 0.001 * std::min (e, 0.02);
    lastOut = y;

    const double y2 = config.turnsRatio * y * (1.0 - lossState);

    // Leakage/capacitance resonance, then the output lowpass at 1.5x its frequency.
    bandState = bandState + resonanceCoeff * (y2 - lowState - bandState / dampingQ);
    lowState = lowState + resonanceCoeff * bandState;

    const double o = y2 + bandState * resonanceMix;
    outputLpState = outputLpState + outputLpCoeff * (o - outputLpState);

    const double out = insertionGain * outputLpState;
    return invertPolarity ? -out : out;
}

} // namespace halvane
