/*
 * Runs one or two channels through the input stage in place, in chunks: input transformer, a
 * rectifier supply whose sag scales the signal, a triode preamp blended in by the smoothed drive,
 * the trim gain, then the optional high-pass. setTargets() sets the smoother goals once per block,
 * and processBlock() or advanceSamplePeriod() steps the smoothers into Period records that
 * runChunk() reads sample by sample. Transformer, rectifier and preamp state persist across blocks
 * and are cleared only by prepare() or reset(). The tube compression indicator is updated inside
 * the chunk and copied out by publishIndicator().
 */
#include "dsp/TubeInputDSP.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace halvane
{

namespace
{
    // With the 50 µF reservoir, the nominal resistance gives a sag time constant of 25 × 50e-6 =
    // 1.25 ms; rectifierResistance() scales the 25 ohms by temperature.
    constexpr double kRectifierResistance = 25.0;    // ohms at 25 degrees
    constexpr double kReservoirCapacitance = 50e-6;  // F
    constexpr double kHighPassCutoff = 60.0;         // Hz
    constexpr double kTransformerTempOffset = 10.0;  // the input transformers' fixed temperature offset

    // Clamps the channel into the prepared count, so the getters never index past the prepared
    // records.
    std::size_t index (int channel, int count) noexcept
    {
        return static_cast<std::size_t> (clampChannel (channel, count));
    }

    // After seconds × rate steps a one-pole follower with this coefficient has covered about 63 %
    // of a step; 2 ms at 48 kHz gives 1 - exp(-1/96) ≈ 0.0104.
    double followerCoefficient (double seconds, double rate) noexcept
    {
        return 1.0 - std::exp (-1.0 / (seconds * rate));
    }
}

void TubeInputDSP::prepare (double rate, int channels)
{
    // The floor of 1 keeps the divisions by the rate in the coefficient formulas finite.
    sampleRate = std::max (rate, 1.0);
    // Any count below 2, including zero or negative, prepares one channel; any count above 2
    // prepares two.
    numChannels = channels < 2 ? 1 : 2;

    for (int j = 0; j < numChannels; ++j)
    {
        auto& transformer = inputTransformers[static_cast<std::size_t> (j)];
        transformer.rebuild (TransformerPrimitive::kFat);   // the default set, state cleared
        transformer.prepare (sampleRate);
    }

    // Load envelopes go to 0 and sag factors to 1, which means no sag.
    rectifiers.fill ({});
    prepareRateDependents (sampleRate);
}

void TubeInputDSP::updateSampleRateInPlace (double rate) noexcept
{
    sampleRate = std::max (rate, 1.0);

    // Only the prepared channels are touched, and their running state is kept.
    for (int j = 0; j < numChannels; ++j)
        inputTransformers[static_cast<std::size_t> (j)].prepare (sampleRate);   // keeps row and state

    prepareRateDependents (sampleRate);
}

void TubeInputDSP::prepareRateDependents (double rate)
{
    supply.attack = followerCoefficient (0.002, rate);
    supply.release = followerCoefficient (0.080, rate);
    // NaN compares unequal to every temperature, so the next runChunk() calls updateSupply() and
    // recomputes sagAlpha at the new rate.
    supply.temperature = std::numeric_limits<float>::quiet_NaN();   // the sag step follows the rate

    preamp.prepare (rate, numChannels);

    highPass.prepare (rate, numChannels);
    // The cutoff stays below 0.49 × rate and is floored at 20 Hz: a rate of 100 gives 49 Hz, and a
    // rate of 30 gives 20 Hz.
    highPass.setCutoffAndResonance (std::max (std::min (0.49 * rate, kHighPassCutoff), 20.0), 0.0);

    trimSmoother.prepare (rate);
    driveSmoother.prepare (rate);
    biasSmoother.prepare (rate);
}

void TubeInputDSP::reset() noexcept
{
    for (auto& transformer : inputTransformers)
        transformer.resetState();

    rectifiers.fill ({});
    preamp.reset();
    highPass.resetState();
}

void TubeInputDSP::setTargets (const Params& params) noexcept
{
    // Converts dB to a linear gain; -6 dB gives about 0.501.
    trimSmoother.target = std::pow (10.0f, params.inputTrim / 20.0f);
    driveSmoother.target = params.tubeDrive;
    biasSmoother.target = params.tubeBias;
}

TubeInputDSP::Period TubeInputDSP::periodValues() noexcept
{
    // Each call steps all three smoothers once, so it must run once per sample period. For
    // example, drive 0.5 gives transformerDrive 0.075, preampDriveBase 0.06 × 0.0625 = 0.00375 and
    // indicatorScale 1.45.
    Period p;
    p.trimGain = trimSmoother.step();
    p.drive = driveSmoother.step();
    p.bias = biasSmoother.step();
    p.transformerDrive = 0.15 * static_cast<double> (p.drive);
    const float driveSquared = p.drive * p.drive;
    p.preampDriveBase = 0.06f * driveSquared * driveSquared;
    p.indicatorScale = 1.0f + 0.9f * p.drive;
    return p;
}

void TubeInputDSP::advanceSamplePeriod() noexcept
{
    current = periodValues();
}

double TubeInputDSP::rectifierResistance (float celsius) noexcept
{
    return kRectifierResistance * temperature::rectifierResistanceFactor (celsius);
}

double TubeInputDSP::sagTarget (double resistance, double load) noexcept
{
    // At 25 ohms and full load: 25 × 0.12 / 450 ≈ 0.0067, giving 0.9933; at rest the result is
    // about 0.9983. A large enough resistance clamps the result to 0.
    return std::max (1.0 - resistance * (0.030 + 0.090 * load) / kSupplyVoltage, 0.0);
}

double TubeInputDSP::supplyFactor (float sagDepth, double sag) noexcept
{
    // Depth 0.3 with sag 0.9933 gives 1 - 0.3 × 0.0067 ≈ 0.998.
    const double depth = std::clamp (sagDepth, 0.0f, 1.0f);
    return std::clamp (1.0 - depth * (1.0 - sag), 0.0, 1.0);
}

TubePreamp::Params TubeInputDSP::preampParams (const Params& params, float driveBase, float smoothedBias) noexcept
{
    // Any voltage index other than 0 or 1 takes the 0.55 scale.
    const float voltageScale = params.tubeVoltage == 0 ? 1.0f : params.tubeVoltage == 1 ? 0.75f : 0.55f;

    bool gridCurrent = false;
    float biasOffset = 0.0f;
    float driveScale = 1.0f;
    // Tube types other than 1 and 2 keep the clean settings: no grid current, no bias offset,
    // unscaled drive.
    if (params.tubeType == 1)          // "Warm"
    {
        gridCurrent = true;
        biasOffset = 0.025f;
        driveScale = 0.6f;
    }
    else if (params.tubeType == 2)     // "Aggressive"
    {
        gridCurrent = true;
        biasOffset = -0.025f;
        driveScale = 1.4f;
    }

    TubePreamp::Params p;
    p.drive = driveBase * voltageScale * driveScale;
    // The ±0.025 offset could leave 0..1, so the sum is clamped.
    p.bias = std::clamp (smoothedBias + biasOffset, 0.0f, 1.0f);
    p.level = 0.85f;
    p.gridCurrent = gridCurrent;
    p.age = params.tubeAge;
    p.ripple = params.supplyRipple;
    p.temperature = params.temperature;
    return p;
}

void TubeInputDSP::updateSupply (float celsius) noexcept
{
    supply.temperature = celsius;
    supply.resistance = rectifierResistance (celsius);
    const double tau = supply.resistance * kReservoirCapacitance;
    // At 25 ohms and 48 kHz, tau × rate = 60, so sagAlpha ≈ 0.0165. A tau at or below 1e-9 s makes
    // the sag jump straight to its target.
    supply.sagAlpha = tau > 1e-9 ? 1.0 - std::exp (-1.0 / (tau * sampleRate)) : 1.0;
}

void TubeInputDSP::indicatorStep (float x2, float x3, float indicatorScale) noexcept
{
    // The negated comparison also skips a NaN x2.
    if (! (std::abs (x2) > 1e-6f))
        return;

    // With x2 = 1, x3 = 0.8 and scale 1.45, r ≈ 0.552 and the target ≈ 0.448. The indicator rises
    // toward its target at 0.05 per step and falls at 0.002.
    const float r = std::min (std::abs (x3 / x2) / indicatorScale, 1.0f);
    const float target = 1.0f - r;
    const float step = tubeCompression < target ? 0.05f : 0.002f;
    tubeCompression += step * (target - tubeCompression);
}

template <typename T>
HALVANE_BLOCK_PASS
void TubeInputDSP::runChunk (float* const* channels, int firstChannel, int start, int length, const Period* period,
                             bool steadyDrive, const Params& params) noexcept
{
    constexpr int count = lanes::kCount<T>;
    float* const x[] = { channels[0] + start, count > 1 ? channels[1] + start : nullptr };
    const int first = clampChannel (firstChannel, numChannels);

    // The input transformers, over the chunk at once while the drive holds still.
    TransformerPrimitive* const transformers[] = { &inputTransformers[static_cast<std::size_t> (first)], &inputTransformers[1] };
    // With a steady drive, the whole chunk goes through the transformers at period[0]'s drive.
    if (steadyDrive)
    {
        TransformerPrimitive::processChannels (transformers, x, count, length, period[0].transformerDrive, kTransformerTempOffset);
    }
    else
    {
        for (int i = 0; i < length; ++i)
        {
            if constexpr (count == 1)
            {
                x[0][i] = static_cast<float> (transformers[0]->process (x[0][i], period[i].transformerDrive, kTransformerTempOffset));
            }
            else
            {
                Pair sample { static_cast<double> (x[0][i]), static_cast<double> (x[1][i]) };
                // The two-lane path always pairs transformers 0 and 1.
                TransformerPrimitive::processPairs (inputTransformers[0], inputTransformers[1], &sample, 1,
                                                   period[i].transformerDrive, kTransformerTempOffset);
                x[0][i] = static_cast<float> (sample[0]);
                x[1][i] = static_cast<float> (sample[1]);
            }
        }
    }

    // The supply.
    if (! (params.temperature == supply.temperature))   // per block at most; NaN key after a rate change
        updateSupply (params.temperature);
    // With one lane, both references name the same record. gather loads the record into the lanes,
    // and the scatter after the loop writes it back; without that scatter the chunk's envelope and
    // sag steps are lost.
    Rectifier<double>& firstRectifier = rectifiers[static_cast<std::size_t> (first)];
    Rectifier<double>& lastRectifier = rectifiers[static_cast<std::size_t> (first + count - 1)];
    auto rectifier = lanes::gather<T> (firstRectifier, lastRectifier);
    // Without the preamp in the chunk (a drive at or below 0.001 throughout) the trim follows the
    // supply directly; the indicator then only decays, by 0.995 per channel and sample.
    const bool preampIdle = steadyDrive && period[0].drive <= 0.001f;
    float supplied[2][kChunkSize];
    for (int i = 0; i < length; ++i)
    {
        T x1;
        for (int c = 0; c < count; ++c)
            lanes::set (x1, c, static_cast<double> (x[c][i]));
        const T x2 = supplyStep (rectifier, supply, params.sagDepth, x1);
        // When the preamp is idle, the trim is applied here and the result goes straight back into
        // the buffer; otherwise supplied holds the preamp input.
        const T out = preampIdle ? lanes::toFloat (static_cast<double> (period[i].trimGain) * x2) : x2;
        for (int c = 0; c < count; ++c)
            (preampIdle ? x[c][i] : supplied[c][i]) = static_cast<float> (lanes::get (out, c));
    }
    lanes::scatter (rectifier, firstRectifier, lastRectifier);

    if (preampIdle)
    {
        // The decay stops once the indicator reaches 0 or below; 2 channels × 10 samples multiply
        // it by 0.995^20 ≈ 0.905.
        for (int k = 0; k < count * length && tubeCompression > 0.0f; ++k)
            tubeCompression *= 0.995f;
        if (params.hpfEnabled)
            highPass.highpassBlock (x, x, first, count, length);
        return;
    }

    // The preamp, in the sample periods whose drive is above 0.001: one run for the chunk's calls.
    const TubePreamp::Params common = preampParams (params, 0.0f, 0.0f);
    TubePreamp::Call calls[TubePreamp::kMaxCalls];
    int numCalls = 0;
    // Calls are gathered sample by sample, channel within sample. The blend loop reads driven[]
    // back in the same order with the same drive test, so both loops must keep that test identical
    // or the outputs land on the wrong samples.
    for (int i = 0; i < length; ++i)
        if (! (period[i].drive <= 0.001f))
        {
            const auto p = preampParams (params, period[i].preampDriveBase, period[i].bias);
            for (int c = 0; c < count; ++c)
                calls[numCalls++] = { clampChannel (first + c, numChannels), supplied[c][i], p.drive, p.bias };
        }
    float driven[TubePreamp::kMaxCalls];
    if (numCalls > 0)
        preamp.processCalls (calls, numCalls, common, driven);

    // Blend by the drive, the indicator (one value, updated by each channel in turn), the trim.
    int call = 0;
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < count; ++c)
        {
            const float x2 = supplied[c][i];
            float x3 = x2;
            if (period[i].drive <= 0.001f)
            {
                if (tubeCompression > 0.0f)
                    tubeCompression *= 0.995f;
            }
            else
            {
                // Drive 0.5, x2 0.4 and a driven value of 0.6 give x3 = 0.5.
                x3 = x2 + period[i].drive * (driven[call++] - x2);
                indicatorStep (x2, x3, period[i].indicatorScale);
            }
            x[c][i] = period[i].trimGain * x3;   // after the tube: sets the level into the rest of the strip
        }

    if (params.hpfEnabled)
        highPass.highpassBlock (x, x, first, count, length);
}

float TubeInputDSP::processChannel (int channel, float x, const Params& params) noexcept
{
    float sample = x;
    float* const channels[] = { &sample };
    // current acts as a one-entry period array; steadyDrive false sends this single sample through
    // the per-sample transformer path.
    runChunk<double> (channels, channel, 0, 1, &current, false, params);
    return sample;
}

void TubeInputDSP::processBlock (float* const* channels, int numBlockChannels, int numSamples, const Params& params) noexcept
{
    const int n = std::min (numBlockChannels, 2);
    // This case arises only when two channels reach a stage prepared for one channel: both clamp
    // to record 0 and share its transformer, rectifier and preamp state.
    if (n > numChannels)
    {
        // Two channels through a one-channel stage: they share its state, one sample after another.
        for (int i = 0; i < numSamples; ++i)
        {
            advanceSamplePeriod();
            for (int c = 0; c < n; ++c)
                channels[c][i] = processChannel (c, channels[c][i], params);
        }
        return;
    }

    Period periods[kChunkSize];
    for (int start = 0; start < numSamples; start += kChunkSize)
    {
        const int length = std::min (kChunkSize, numSamples - start);

        // Settled smoothers (a step leaves them as they are) give every period the same values; a
        // settled drive keeps the transformers' drive still over the chunk.
        const bool steadyDrive = driveSmoother.isSettled() || length == 1;
        const bool settled = trimSmoother.isSettled() && driveSmoother.isSettled() && biasSmoother.isSettled();
        for (int i = 0; i < length; ++i)
            periods[i] = settled && i > 0 ? periods[0] : periodValues();
        // Keeps the last period so a processChannel() after the block uses the values where the
        // block ended.
        current = periods[length - 1];

        // With no channels, the periods are still computed and the smoothers advance, but no
        // sample changes.
        if (n == 2)
            runChunk<Pair> (channels, 0, start, length, periods, steadyDrive, params);
        else if (n == 1)
            runChunk<double> (channels, 0, start, length, periods, steadyDrive, params);
    }
}

// Each getter clamps the channel to the prepared count.
const TransformerPrimitive& TubeInputDSP::getInputTransformer (int channel) const noexcept
{
    return inputTransformers[index (channel, numChannels)];
}

double TubeInputDSP::getLoadEnvelope (int channel) const noexcept
{
    return rectifiers[index (channel, numChannels)].loadEnvelope;
}

double TubeInputDSP::getSagFactor (int channel) const noexcept
{
    return rectifiers[index (channel, numChannels)].sag;
}

} // namespace halvane
