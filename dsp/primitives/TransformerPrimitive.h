#pragma once

// Audio transformer model for one channel: primary-inductance highpass, drive-dependent asymmetric
// core lag into a tanh saturation, an eddy-loss term on the squared rate of change, a leakage
// resonance, an output lowpass at 1.5x the resonance and an insertion-loss gain.
// Three characters (Punchy, Fat, Transparent) are configuration rows; the owner loads a row
// ("rebuild"), zeroes the state and prepares. prepare() alone keeps row and state.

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

    /** The row for an output-stage type index: 1 Fat, 2 Transparent, anything else Punchy. */
    static const Config& configFor (int typeIndex) noexcept;

    /** Loads a row, sets the polarity and zeroes the state; call prepare() afterwards. */
    void rebuild (const Config& row, bool invert) noexcept;

    /** Computes the derived coefficients for the rate; the state is untouched. */
    void prepare (double sampleRate) noexcept;

    /** Zeroes the seven state fields. */
    void resetState() noexcept;

    double process (double x, double drive, double tempOffset) noexcept;

    const Config& getConfig() const noexcept { return config; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getHpCoeff() const noexcept { return hpCoeff; }
    double getResonanceFreq() const noexcept { return resonanceFreq; }
    double getInsertionGain() const noexcept { return insertionGain; }

private:
    Config config = kFat;
    bool invertPolarity = false;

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

} // namespace halvane
