#pragma once

// Photo-cell gain element of the optical leveler: a fast level envelope lights a cell whose release
// slows with programme memory (the longer the signal has been loud, the slower it recovers), a
// gain law G = 1/(1 + 5 c), a gentle output limiter above 0.5, an automatic make-up that restores
// 85 % of the gain reduction in dB, and a dry/wet blend.
// Audio thread: process. Message thread (or the audio thread's in-place rate switch): prepare,
// setSampleRate and reset. Nothing allocates outside prepare.

#include <cstddef>
#include <vector>

namespace halvane
{

class PhotoCompressor
{
public:
    /** One channel's cell: its time constants and its running state. */
    struct Cell
    {
        double envelopeAttackMs = 2.0;
        double envelopeReleaseMs = 10.0;
        double cellAttackMs = 10.0;
        double cellReleaseFastMs = 60.0;      // release with the memory empty
        double cellReleaseSlowMs = 5000.0;    // release with the memory full
        double memoryChargePerSecond = 0.5;   // while the envelope is above 0.1
        double memoryDischargePerSecond = 0.05;
        double sampleRate = 44100.0;
        double envelope = 0.0;                // level envelope
        double cell = 0.0;                    // light level of the cell (stored unclamped)
        double memory = 0.0;                  // programme memory, 0..1
    };

    /** Envelope level above which the programme memory charges. */
    static constexpr double kMemoryThreshold = 0.1;

    /** Make-up gain in dB used when the cell gain is at or below 0.001 (the formula's value there). */
    static constexpr float kMaxMakeUpDb = 51.0f;

    /** Two stereo cells until the first prepare. */
    PhotoCompressor();

    /** Sizes the cells and gain slots for max(n, 1) channels. Existing cells keep their time
        constants and envelope, cell and memory; new cells start from the construction values.
        Every gain slot restarts at 1. */
    void prepare (double sampleRate, int numChannels);

    /** prepare() at the present channel count: new rate, gains at 1, cell states kept. No allocation. */
    void setSampleRate (double sampleRate) noexcept;

    /** Clears every cell's envelope, cell and memory and sets the gains to 1. */
    void reset() noexcept;

    /** One sample of one channel at amount A (the caller gates A > 0.001): returns x + A (M y - x). */
    float process (int channel, float x, float amount) noexcept;

    /** The output limiter: identity below |y| = 0.5, then a soft curve that approaches 1. */
    static double limitOutput (double y) noexcept;

    /** Make-up gain M = 10^(m/20), m = -0.85 * 20 log10(gain) dB in single precision (51 dB at
        gain <= 0.001). */
    static float makeUpGain (double gain) noexcept;

    /** 1 - exp(-1 / (t fs 0.001)) for a time t in ms; 1 when the time is 0 or less. */
    static double onePoleCoefficient (double timeMs, double sampleRate) noexcept;

    int getNumCells() const noexcept { return static_cast<int> (cells.size()); }
    const Cell& getCell (int index) const noexcept { return cells[static_cast<std::size_t> (index)]; }
    double getGain (int index) const noexcept { return gains[static_cast<std::size_t> (index)]; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    /** Coefficients of a cell that depend only on its fixed time constants and its sample rate,
        computed whenever the rate is set so the per-sample path evaluates one exp (the
        memory-dependent release) instead of four. Same expressions, so the results are identical.
        The memory charge, ((1 - memory) * rate) / fs, is not factored: a precomputed rate / fs
        would round differently. */
    struct CellCoefficients
    {
        double envelopeAttack = 1.0;
        double envelopeRelease = 1.0;
        double cellAttack = 1.0;
        double memoryDecay = 1.0;       // 1 - discharge rate / fs
    };

    static CellCoefficients coefficientsFor (const Cell& cell) noexcept;

    /** Advances one cell by one input magnitude; returns the cell gain G. */
    static double advanceCell (Cell& cell, const CellCoefficients& coeffs, double detectorInput) noexcept;

    double sampleRate = 44100.0;
    std::vector<Cell> cells;
    std::vector<CellCoefficients> coefficients;   // one per cell
    std::vector<double> gains;                    // per-channel gain slots read by the make-up
};

} // namespace halvane
