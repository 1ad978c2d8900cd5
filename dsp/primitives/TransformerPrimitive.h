#pragma once

// Audio transformer model for one channel: primary-inductance highpass, drive-dependent asymmetric
// core lag into a tanh saturation, an eddy-loss term on the squared rate of change, a leakage
// resonance, an output lowpass at 1.5x the resonance and an insertion-loss gain.
// Three characters (Punchy, Fat, Transparent) are configuration rows; the owner loads a row
// ("rebuild", which zeroes the state) and prepares. prepare() alone keeps row and state.
//
// The model is written once, as two steps on a small state record: coreRatio (highpass and core
// lag, up to the saturation's argument) and output (after the saturation). process() runs them
// with the tanh between for one sample; the block passes run them over a chunk of samples with
// the tanh of the whole chunk between (it lies outside both recursions, so it is taken for every
// sample and channel at once, in vector registers), and run two transformers in the two lanes of
// a Pair. Audio thread: process and the block passes. Owner's prepare: rebuild, prepare.

#include "dsp/ChainConventions.h"
#include "dsp/primitives/FastMath.h"
#include "dsp/primitives/Lanes.h"

#include <limits>

namespace halvane
{

class TransformerPrimitive
{
public:
    /** A configuration row. */
    struct Config
    {
        double windingCapacitance;   // F, sets the resonance
        double eddyLoss;             // loss coefficient on the squared rate of change
        double tempCoeff;            // per degree Celsius, scales the drive
        double turnsRatio;           // output scale
        double primaryInductance;    // H, sets the highpass
        double coupling;             // leakage inductance = primaryInductance (1 - coupling)
        double windingResistance;    // ohms, insertion loss
        double secondaryResistance;  // ohms, insertion loss (divided by turnsRatio^2)
        double sourceResistance;     // ohms, sets the highpass
        double saturationLevel;      // tanh scale
        double resonanceQ;           // resonance damping
    };

    static const Config kPunchy;
    static const Config kFat;
    static const Config kTransparent;

    /** The row for an output-stage type index: 1 Fat, 2 Transparent, anything else Punchy. */
    static const Config& configFor (int typeIndex) noexcept;

    /** The running state: one transformer (T = double) or two side by side (T = Pair). */
    template <typename T>
    struct State
    {
        T core {}, lastOut {}, lossState {}, hpState {}, outputLpState {}, bandState {}, lowState {};

        template <typename F, typename... R>
        static void fields (F&& f, R&... r)
        {
            f (r.core...); f (r.lastOut...); f (r.lossState...); f (r.hpState...);
            f (r.outputLpState...); f (r.bandState...); f (r.lowState...);
        }
    };

    /** Everything a step reads besides the state: the row, the rate and the drive folded in. The
        one-pole updates y + a (x - y) are taken as (1 - a) y + a x, and the resonance's two
        updates as one linear step of the pair (band, low), so that each state's own recursion is
        one multiplication and one addition long. */
    template <typename T>
    struct Coefficients
    {
        T hpCoeff {};          // highpass a
        T hpKeep {};           // 1 - a
        T driveGain {};        // g = (1 + 2 drive) x clamp (1 + tempCoeff x tempOffset, 0.9, 1.1)
        T riseRate {};         // core lag step while the input rises
        T fallRate {};         // ... and otherwise
        T riseKeep {};         // 1 - riseRate
        T fallKeep {};         // 1 - fallRate
        T inverseSaturation {}; // 1 / S, S = max (saturationLevel, 0.1)
        T saturationOverGain {}; // S / g
        T sampleRate {};
        T eddyLossPerStep {};  // eddyLoss x fs^2
        T turnsRatio {};
        // Resonance, c its coefficient and d = 1 - c / max (resonanceQ, 0.5):
        //   band' = d band + c (y2 - low),  low' = low + c band' = (1 - c^2) low + c d band + c^2 y2
        T bandFromBand {};     // d
        T bandFromInput {};    // c (also minus the weight of low in band')
        T lowFromLow {};       // 1 - c^2
        T lowFromBand {};      // c d
        T lowFromInput {};     // c^2
        T resonanceMix {};     // 0.15 / max (resonanceQ, 0.5) + 0.05
        T outputLpCoeff {};
        T outputLpKeep {};     // 1 - outputLpCoeff
        T insertionGain {};

        template <typename F, typename... R>
        static void fields (F&& f, R&... r)
        {
            f (r.hpCoeff...); f (r.hpKeep...); f (r.driveGain...); f (r.riseRate...); f (r.fallRate...);
            f (r.riseKeep...); f (r.fallKeep...); f (r.inverseSaturation...); f (r.saturationOverGain...);
            f (r.sampleRate...); f (r.eddyLossPerStep...); f (r.turnsRatio...); f (r.bandFromBand...);
            f (r.bandFromInput...); f (r.lowFromLow...); f (r.lowFromBand...); f (r.lowFromInput...);
            f (r.resonanceMix...); f (r.outputLpCoeff...); f (r.outputLpKeep...); f (r.insertionGain...);
        }
    };

    /** Up to the saturation: primary highpass and core lag; returns core / saturation level. */
    template <typename T>
    static T coreRatio (State<T>& s, const Coefficients<T>& c, T x) noexcept
    {
        s.hpState = c.hpKeep * s.hpState + c.hpCoeff * x;
        const T drivenInput = (x - s.hpState) * c.driveGain;
        // Rising input follows a little faster: both candidates, then the one the direction picks.
        const T rising = c.riseKeep * s.core + c.riseRate * drivenInput;
        const T falling = c.fallKeep * s.core + c.fallRate * drivenInput;
        s.core = drivenInput > s.core ? rising : falling;
        return s.core * c.inverseSaturation;
    }

    /** After the saturation (saturated = tanh of coreRatio): eddy loss, resonance, output lowpass,
        insertion gain. */
    template <typename T>
    static T output (State<T>& s, const Coefficients<T>& c, T saturated) noexcept
    {
        const T y = c.saturationOverGain * saturated;

        // Eddy-current loss grows with the squared rate of change (fs |y - y1|)^2, smoothed and capped.
        const T change = y - s.lastOut;
        const T e = c.eddyLossPerStep * (change * change);
        s.lossState = 0.999 * s.lossState + 0.001 * lanes::min (e, lanes::broadcast<T> (0.02));
        s.lastOut = y;
        const T y2 = c.turnsRatio * y * (1.0 - s.lossState);

        // Leakage/capacitance resonance, then the output lowpass at 1.5x its frequency.
        const T band = (c.bandFromInput * y2 + c.bandFromBand * s.bandState) - c.bandFromInput * s.lowState;
        s.lowState = (c.lowFromInput * y2 + c.lowFromBand * s.bandState) + c.lowFromLow * s.lowState;
        s.bandState = band;
        const T o = y2 + band * c.resonanceMix;
        s.outputLpState = c.outputLpCoeff * o + c.outputLpKeep * s.outputLpState;
        return c.insertionGain * s.outputLpState;
    }

    /** Both steps over n samples in place, a chunk at a time, the tanh of each chunk between. */
    template <typename T>
    static void run (State<T>& s, const Coefficients<T>& c, T* samples, int n) noexcept
    {
        constexpr int lanesPerSample = lanes::kCount<T>;
        double ratios[static_cast<std::size_t> (kChunkSize * lanesPerSample)];
        for (int start = 0; start < n; start += kChunkSize)
        {
            const int length = n - start < kChunkSize ? n - start : kChunkSize;
            T* const x = samples + start;
            for (int i = 0; i < length; ++i)
                lanes::store (ratios + i * lanesPerSample, coreRatio (s, c, x[i]));
            fast::tanhInPlace (ratios, length * lanesPerSample);
            for (int i = 0; i < length; ++i)
                x[i] = output (s, c, lanes::load<T> (ratios + i * lanesPerSample));
        }
    }

    /** The Fat row, unprepared (44.1 kHz coefficients), zero state. */
    TransformerPrimitive() noexcept;

    /** Loads a row and zeroes the state; call prepare() afterwards. */
    void rebuild (const Config& row) noexcept;

    /** Computes the derived coefficients for the rate; the state is untouched. */
    void prepare (double sampleRate) noexcept;

    /** Zeroes the seven state fields. */
    void resetState() noexcept { state = {}; }

    /** One sample. */
    double process (double x, double drive, double tempOffset) noexcept
    {
        setDrive (drive, tempOffset);
        return output (state, coefficients, fast::tanh (coreRatio (state, coefficients, x)));
    }

    /** Float channels through their transformers (channel k through transformers[k]), in place, for
        count (1 or 2) transformers at one drive and offset; two run side by side. The same results
        as process() sample by sample. */
    static void processChannels (TransformerPrimitive* const* transformers, float* const* channels, int count,
                                 int numSamples, double drive, double tempOffset) noexcept;

    /** A pair of transformers over samples already in lanes (lane 0 through a, lane 1 through b). */
    static void processPairs (TransformerPrimitive& a, TransformerPrimitive& b, Pair* samples, int numSamples,
                              double drive, double tempOffset) noexcept;

    const Config& getConfig() const noexcept { return config; }
    const State<double>& getState() const noexcept { return state; }
    double getSampleRate() const noexcept { return coefficients.sampleRate; }
    double getHpCoeff() const noexcept { return coefficients.hpCoeff; }
    double getResonanceFreq() const noexcept { return resonanceFreq; }
    double getInsertionGain() const noexcept { return coefficients.insertionGain; }

private:
    /** The drive-dependent coefficients, recomputed only when drive or offset change (owners hold
        them still for a block or longer; a NaN key recomputes). */
    void setDrive (double drive, double tempOffset) noexcept;

    /** The rate-dependent coefficients from the highpass, resonance and output lowpass steps. */
    void setRateTerms (double sampleRate, double hpCoeff, double resonanceCoeff, double outputLpCoeff) noexcept;

    Config config = kFat;
    double resonanceFreq = 8000.0;   // Hz, from the row and the rate
    double drivenAt = std::numeric_limits<double>::quiet_NaN();       // drive the coefficients hold
    double drivenOffset = std::numeric_limits<double>::quiet_NaN();   // temperature offset they hold
    Coefficients<double> coefficients;
    State<double> state;
};

} // namespace halvane
