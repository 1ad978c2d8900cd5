/*
 * Sets up and runs a transformer model whose parameters come from one of three fixed configuration
 * rows. rebuild() adopts a row and derives its rate-independent terms. prepare() turns the row's
 * inductances, capacitance and resistances into a low-frequency highpass coefficient, a resonance
 * kept below Nyquist, an output lowpass and an insertion gain. setDrive() derives the
 * drive-dependent gain, saturation and rise/fall rates, skipping the work when drive and
 * temperature offset are unchanged. processChannels() converts float channels in chunks to doubles
 * and hands them to run(), either as two transformers side by side in lanes or as a single
 * channel.
 */
#include "dsp/primitives/TransformerPrimitive.h"

#include <algorithm>
#include <cmath>

namespace halvane
{

namespace
{
    constexpr double kTwoPi = 2.0 * 3.141592653589793;
}

//                                                    windingC eddyLoss tempCoeff turns primaryL coupling Rw    Rs    Rsource sat  resQ
const TransformerPrimitive::Config TransformerPrimitive::kPunchy      { 1.5e-10, 8e-15,  -0.0008,  1.0,  5.0,     0.998,   30.0, 30.0, 100.0,  1.5, 3.0 };
const TransformerPrimitive::Config TransformerPrimitive::kFat          { 2e-10,   1e-14,  -0.001,   1.0,  10.0,    0.995,   50.0, 50.0, 150.0,  1.2, 2.5 };
const TransformerPrimitive::Config TransformerPrimitive::kTransparent { 1e-10,   5e-15,  -0.0005,  1.0,  15.0,    0.998,   25.0, 50.0, 150.0,  1.8, 4.0 };

// Index 1 selects kFat and 2 kTransparent; any other value, including out-of-range ones, falls
// back to kPunchy.
const TransformerPrimitive::Config& TransformerPrimitive::configFor (int typeIndex) noexcept
{
    switch (typeIndex)
    {
        case 1:  return kFat;
        case 2:  return kTransparent;
        default: return kPunchy;
    }
}

TransformerPrimitive::TransformerPrimitive() noexcept
{
    // rebuild carries over whatever rate terms the record holds; the next call then overwrites
    // them with fixed placeholder values.
    rebuild (kFat);
    // The values an unprepared record holds until its owner prepares it.
    setRateTerms (44100.0, 0.001, 0.5, 0.5);
    coefficients.insertionGain = 0.99;
}

void TransformerPrimitive::rebuild (const Config& row) noexcept
{
    config = row;
    const double saturation = std::max (config.saturationLevel, 0.1);
    coefficients.inverseSaturation = 1.0 / saturation;
    coefficients.turnsRatio = config.turnsRatio;
    // Example: Q 3 gives 0.15/3 + 0.05 = 0.1; the Q floor of 0.5 caps the mix at 0.35.
    coefficients.resonanceMix = 0.15 / std::max (config.resonanceQ, 0.5) + 0.05;
    // Terms that combine the rate with row constants (eddy loss, resonance decay) are recomputed
    // with the new row at the same rate and coefficients; the corner and resonance frequencies
    // themselves are derived only in prepare().
    setRateTerms (coefficients.sampleRate, coefficients.hpCoeff, coefficients.bandFromInput, coefficients.outputLpCoeff);
    // NaN never compares equal, so the next setDrive() always recomputes.
    drivenAt = drivenOffset = std::numeric_limits<double>::quiet_NaN();   // the temperature coefficient may differ
    resetState();
}

void TransformerPrimitive::setDrive (double drive, double tempOffset) noexcept
{
    // Repeated calls with the same values cost one comparison, so calling this on every chunk is
    // cheap.
    if (drive == drivenAt && tempOffset == drivenOffset)
        return;
    drivenAt = drive;
    drivenOffset = tempOffset;
    // The temperature factor is held to ±10 %. Example: drive 0.5, tempCoeff -0.001, offset 10
    // gives 2 × 0.99 = 1.98.
    const double driveGain = (1.0 + 2.0 * drive) * std::clamp (1.0 + config.tempCoeff * tempOffset, 0.9, 1.1);
    coefficients.driveGain = driveGain;
    // Uses the same 0.1 saturation floor as rebuild().
    coefficients.saturationOverGain = std::max (config.saturationLevel, 0.1) / driveGain;
    // Drive 0 gives lag 0.3, so rise 0.745 and fall 0.715; drive 1 gives 0.83 and 0.81. Past drive
    // 3 the lag turns negative and the clamps hold both rates at 1.
    const double lag = 0.3 - 0.1 * drive;
    coefficients.riseRate = std::clamp (1.0 - 0.85 * lag, 0.01, 1.0);
    coefficients.fallRate = std::clamp (1.0 - 0.95 * lag, 0.01, 1.0);
    coefficients.riseKeep = 1.0 - coefficients.riseRate;
    coefficients.fallKeep = 1.0 - coefficients.fallRate;
}

void TransformerPrimitive::setRateTerms (double sampleRate, double hpCoeff, double resonanceCoeff, double outputLpCoeff) noexcept
{
    auto& c = coefficients;
    c.sampleRate = sampleRate;
    // Scaled by fs²: the kFat row at 44100 Hz gives about 1.94e-5.
    c.eddyLossPerStep = config.eddyLoss * (sampleRate * sampleRate);
    c.hpCoeff = hpCoeff;
    c.hpKeep = 1.0 - hpCoeff;
    const double decay = 1.0 - resonanceCoeff / std::max (config.resonanceQ, 0.5);
    c.bandFromBand = decay;
    c.bandFromInput = resonanceCoeff;
    // lowFromLow + lowFromInput = 1, so a steady input passes the low path at unity.
    c.lowFromLow = 1.0 - resonanceCoeff * resonanceCoeff;
    c.lowFromBand = resonanceCoeff * decay;
    c.lowFromInput = resonanceCoeff * resonanceCoeff;
    c.outputLpCoeff = outputLpCoeff;
    c.outputLpKeep = 1.0 - outputLpCoeff;
}

void TransformerPrimitive::prepare (double newSampleRate) noexcept
{
    const double sampleRate = std::max (newSampleRate, 1.0);

    // Primary inductance against the source resistance: the low-frequency corner.
    const double hpCorner = config.sourceResistance / (kTwoPi * std::max (config.primaryInductance, 1e-6));
    const double hpCoeff = std::clamp (1.0 - std::exp (-kTwoPi * hpCorner / sampleRate), 1e-4, 0.5);

    // Leakage inductance with the winding capacitance: the ultrasonic resonance, kept below Nyquist.
    const double leakage = std::max (config.primaryInductance * (1.0 - config.coupling), 1e-9);
    const double capacitance = std::max (config.windingCapacitance, 1e-15);
    // kFat: leakage 10 × 0.005 = 0.05 H with 2e-10 F resonates near 50 kHz, so at 44100 Hz the
    // 0.45 fs cap sets 19845 Hz.
    const double f0 = 1.0 / (kTwoPi * std::sqrt (capacitance * leakage));
    resonanceFreq = f0 < 1000.0 ? 1000.0 : std::min (0.45 * sampleRate, f0);

    // At 0.45 fs the coefficient is 1 - exp(-2.83) ≈ 0.94; the output lowpass at 1.5 times that
    // frequency is about 0.986.
    const double resonanceCoeff = std::clamp (1.0 - std::exp (-kTwoPi * resonanceFreq / sampleRate), 0.001, 1.0);
    const double outputLpCoeff = std::clamp (1.0 - std::exp (-kTwoPi * 1.5 * resonanceFreq / sampleRate), 0.01, 1.0);
    setRateTerms (sampleRate, hpCoeff, resonanceCoeff, outputLpCoeff);

    const double turnsSquared = std::max (config.turnsRatio * config.turnsRatio, 1e-6);
    const double copperLoss = config.windingResistance + config.secondaryResistance / turnsSquared;
    // kFat: turns ratio 1 gives a copper loss of 50 + 50 = 100 and an insertion gain 1/1.01 ≈
    // 0.990, held within 0.9..1.
    coefficients.insertionGain = std::clamp (1.0 / (1.0 + 1e-4 * copperLoss), 0.9, 1.0);
}

HALVANE_BLOCK_PASS
void TransformerPrimitive::processPairs (TransformerPrimitive& a, TransformerPrimitive& b, Pair* samples, int numSamples,
                                         double drive, double tempOffset) noexcept
{
    // Both drive updates come first so the joined coefficients carry the current drive terms.
    a.setDrive (drive, tempOffset);
    b.setDrive (drive, tempOffset);
    auto state = lanes::join<State> (a.state, b.state);
    const auto coefficients = lanes::join<Coefficients> (a.coefficients, b.coefficients);
    run (state, coefficients, samples, numSamples);
    // Writes the advanced lane state back into each transformer.
    lanes::split<State> (state, a.state, b.state);
}

HALVANE_BLOCK_PASS
void TransformerPrimitive::processChannels (TransformerPrimitive* const* transformers, float* const* channels, int count,
                                            int numSamples, double drive, double tempOffset) noexcept
{
    // Uses the first two channels and transformers as one lane pair.
    if (count >= 2)
    {
        // A stack buffer of one chunk, so the block pass allocates nothing.
        Pair samples[kChunkSize];
        for (int start = 0; start < numSamples; start += kChunkSize)
        {
            const int length = std::min (kChunkSize, numSamples - start);
            float* const left = channels[0] + start;
            float* const right = channels[1] + start;
            for (int i = 0; i < length; ++i)
                samples[i] = Pair { static_cast<double> (left[i]), static_cast<double> (right[i]) };
            // Called per chunk; setDrive's cache makes the repeated drive updates cheap.
            processPairs (*transformers[0], *transformers[1], samples, length, drive, tempOffset);
            for (int i = 0; i < length; ++i)
            {
                left[i] = static_cast<float> (samples[i][0]);
                right[i] = static_cast<float> (samples[i][1]);
            }
        }
    }
    else if (count == 1)
    {
        TransformerPrimitive& t = *transformers[0];
        // The mono path sets the drive once before its chunk loop.
        t.setDrive (drive, tempOffset);
        double samples[kChunkSize];
        for (int start = 0; start < numSamples; start += kChunkSize)
        {
            const int length = std::min (kChunkSize, numSamples - start);
            float* const x = channels[0] + start;
            for (int i = 0; i < length; ++i)
                samples[i] = static_cast<double> (x[i]);
            run (t.state, t.coefficients, samples, length);
            for (int i = 0; i < length; ++i)
                x[i] = static_cast<float> (samples[i]);
        }
    }
}

} // namespace halvane
