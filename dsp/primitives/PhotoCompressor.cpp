/*
 * Runs a per-channel optical-style gain cell. process() scales the input magnitude into a detector
 * level. advanceCell() drives a level envelope, a programme memory and a cell follower whose
 * release stretches as the memory fills, then turns the cell's light into a gain 1/(1 + 5c). That
 * gain is applied, soft-limited, given a make-up derived from the channel's stored gain, and
 * blended with the dry input by amount. Cells, their precomputed coefficients and the gain slots
 * are parallel vectors of equal length, and coefficients must be rebuilt through setSampleRate()
 * whenever a cell's rate changes.
 */
#include "dsp/primitives/PhotoCompressor.h"

#include "dsp/ChainConventions.h"

#include <algorithm>
#include <cmath>

namespace halvane
{

// Fills the coefficients for the two default 44.1 kHz cells so process() works before any
// prepare().
PhotoCompressor::PhotoCompressor()
    : cells (2), coefficients (2), gains (2, 1.0)
{
    for (size_t i = 0; i < cells.size(); ++i)
        coefficients[i] = coefficientsFor (cells[i]);
}

void PhotoCompressor::prepare (double newSampleRate, int numChannels)
{
    // A zero or negative channel count still yields one cell.
    const auto count = static_cast<size_t> (std::max (numChannels, 1));
    gains.resize (count);
    // resize keeps the existing cells and their state; added cells take Cell's default time
    // constants and zero state.
    cells.resize (count);
    coefficients.resize (count);
    // Also computes coefficients for the cells just added, whose coefficient entries are still
    // default.
    setSampleRate (newSampleRate);
}

void PhotoCompressor::setSampleRate (double newSampleRate) noexcept
{
    // Held at 1 Hz or more because the coefficients divide by the rate.
    sampleRate = std::max (newSampleRate, 1.0);
    std::fill (gains.begin(), gains.end(), 1.0);

    for (size_t i = 0; i < cells.size(); ++i)
    {
        // Each cell holds its own copy of the rate, because coefficientsFor and advanceCell read
        // it from the cell.
        cells[i].sampleRate = sampleRate;
        coefficients[i] = coefficientsFor (cells[i]);
    }
}

void PhotoCompressor::reset() noexcept
{
    std::fill (gains.begin(), gains.end(), 1.0);

    for (auto& cell : cells)
    {
        cell.envelope = 0.0;
        cell.cell = 0.0;
        cell.memory = 0.0;
    }
}

double PhotoCompressor::onePoleCoefficient (double timeMs, double rate) noexcept
{
    if (timeMs <= 0.0)
        return 1.0;
    // Example: 10 ms at 44100 Hz gives 1 - exp(-1/441) ≈ 0.00227 per sample.
    return 1.0 - std::exp (-1.0 / (timeMs * rate * 0.001));
}

PhotoCompressor::CellCoefficients PhotoCompressor::coefficientsFor (const Cell& cell) noexcept
{
    CellCoefficients c;
    c.envelopeAttack = onePoleCoefficient (cell.envelopeAttackMs, cell.sampleRate);
    c.envelopeRelease = onePoleCoefficient (cell.envelopeReleaseMs, cell.sampleRate);
    c.cellAttack = onePoleCoefficient (cell.cellAttackMs, cell.sampleRate);
    // Example: 0.05 per second at 44100 Hz leaks about 1.13e-6 of the memory per sample.
    c.memoryDecay = 1.0 - cell.memoryDischargePerSecond / cell.sampleRate;
    return c;
}

double PhotoCompressor::limitOutput (double y) noexcept
{
    const double magnitude = std::abs (y);
    if (magnitude < 0.5)
        return y;

    const double over = magnitude - 0.5;
    // Continuous with slope 1 at the 0.5 knee; y = 1.0 gives over 0.5 and 0.5 + 0.5/2 = 0.75.
    const double limited = 0.5 + over / (1.0 + 2.0 * over);
    return y < 0.0 ? -limited : limited;
}

float PhotoCompressor::makeUpGain (double gain) noexcept
{
    // The guard avoids log10 of zero; at gain 0.001 the formula gives 0.85 × 60 = 51 dB, so the
    // constant joins it smoothly. Gain 0.5 gives about 5.1 dB, M ≈ 1.80.
    const float makeUpDb = gain <= 0.001 ? kMaxMakeUpDb
                                         : -0.85f * 20.0f * std::log10 (static_cast<float> (gain));
    return std::pow (10.0f, makeUpDb / 20.0f);
}

double PhotoCompressor::advanceCell (Cell& r, const CellCoefficients& coeffs, double detectorInput) noexcept
{
    // Level envelope.
    const double envelopeCoeff = detectorInput > r.envelope ? coeffs.envelopeAttack : coeffs.envelopeRelease;
    // Attack coefficient while the detector is above the envelope, release otherwise.
    r.envelope = r.envelope + envelopeCoeff * (detectorInput - r.envelope);

    // Programme memory: charges while loud, leaks away otherwise.
    if (r.envelope > kMemoryThreshold)
        r.memory = r.memory + (1.0 - r.memory) * r.memoryChargePerSecond / r.sampleRate;
    else
        r.memory = r.memory * coeffs.memoryDecay;
    // Keeps the memory in 0..1 so the release interpolation below stays between the fast and slow
    // times.
    r.memory = std::clamp (r.memory, 0.0, 1.0);

    // Cell: fixed attack, release slowing from fast to slow as the memory fills (evaluated per
    // sample because the memory moves every sample).
    double cellCoeff = coeffs.cellAttack;
    // An equal or falling envelope takes the release branch.
    if (! (r.envelope > r.cell))
    {
        // Example: memory 0.5 gives 60 + 0.5 × 4940 = 2530 ms.
        const double releaseMs = r.cellReleaseFastMs + r.memory * (r.cellReleaseSlowMs - r.cellReleaseFastMs);
        cellCoeff = onePoleCoefficient (releaseMs, r.sampleRate);
    }
    r.cell = r.cell + cellCoeff * (r.envelope - r.cell);

    const double light = std::clamp (r.cell, 0.0, 1.0);
    // Light 0 leaves gain 1; full light 1 gives 1/6, about -15.6 dB.
    return 1.0 / (1.0 + 5.0 * light);
}

float PhotoCompressor::process (int channel, float x, float amount) noexcept
{
    // Only the detector scaling is capped at 1; the blend below uses amount unclamped.
    const float sensitivity = std::min (amount, 1.0f);
    const auto index = static_cast<size_t> (clampChannel (channel, getNumCells()));

    // The detector scale runs from 0.5 to 4.5 across sensitivity 0..1; x = 0.2 at full sensitivity
    // feeds 0.9.
    const double detectorInput = static_cast<double> (std::abs (x)) * (0.5 + 4.0 * static_cast<double> (sensitivity));
    const double gain = advanceCell (cells[index], coefficients[index], detectorInput);
    gains[index] = gain;

    // The limiter acts before the make-up, so the make-up can lift the result past the limiter's
    // bound.
    const double y = limitOutput (gain * static_cast<double> (x));

    // The make-up reads channel j's own slot; a channel without one gets 0 dB.
    const bool hasSlot = channel >= 0 && static_cast<size_t> (channel) < gains.size();
    const float makeUp = hasSlot ? makeUpGain (gains[static_cast<size_t> (channel)]) : 1.0f;

    // amount 1 returns the fully processed sample, amount 0 the input unchanged.
    return x + amount * (makeUp * static_cast<float> (y) - x);
}

} // namespace halvane
