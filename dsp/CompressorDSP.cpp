/*
 * Runs the compressor sample by sample or in chunks of samples. VariableMuCompressor keeps a table
 * of envelope coefficients, one entry per time-constant position, rebuilt whenever the rate
 * changes. CompressorDSP turns each Params record into cached Settings and steers three gain
 * glides toward them. Each chunk then builds a sidechain, high-passed or not, forms detector
 * inputs (linked or per channel), runs either the Vari-Mu or the VCA path, and writes the result
 * back in place. The link state and the glides are shared across channels, so channel 0 must run
 * before channel 1 within each sample period.
 */
#include "dsp/CompressorDSP.h"

#include <algorithm>
#include <cmath>

namespace halvane
{

//==============================================================================
void VariableMuCompressor::prepare (double newSampleRate, int numChannels)
{
    // At least one state exists even for zero channels. The reset gives every state, old or new,
    // its defaults before setSampleRate fills the table.
    states.resize (static_cast<std::size_t> (std::max (numChannels, 1)));
    reset();
    setSampleRate (newSampleRate);
}

void VariableMuCompressor::setSampleRate (double newSampleRate) noexcept
{
    // Flooring the rate at 1 Hz keeps the product inside envelopeCoefficient positive for any
    // positive time constant.
    sampleRate = std::max (newSampleRate, 1.0);
    // The envelope coefficients depend only on the rate and the switch position: the whole table
    // is computed here instead of two exponentials per sample.
    for (std::size_t i = 0; i < kTimeConstants.size(); ++i)
    {
        table[i].attack = envelopeCoefficient (kTimeConstants[i].attackMs, sampleRate);
        table[i].release = envelopeCoefficient (kTimeConstants[i].releaseMs, sampleRate);
    }
}

void VariableMuCompressor::reset() noexcept
{
    std::fill (states.begin(), states.end(), State<double> {});
}

double VariableMuCompressor::envelopeCoefficient (double timeMs, double rate) noexcept
{
    if (timeMs <= 0.0)
        return 1.0;
    // For example, 1 ms at 48000 Hz gives 1 - exp(-1/48) ≈ 0.0206 per sample. A time of zero or
    // less returns 1, so the envelope jumps straight to its input.
    return 1.0 - std::exp (-1.0 / (timeMs * rate * 0.001));
}

VariableMuCompressor::Coefficients VariableMuCompressor::coefficientsFor (int position, double thresholdDb) const noexcept
{
    // An out-of-range position is clamped to the first or last table entry instead of indexing
    // past it.
    const auto& p = table[static_cast<std::size_t> (std::clamp (position, 0, static_cast<int> (table.size()) - 1))];
    return { p.attack, p.release, thresholdDb, levelBelowThreshold (thresholdDb, kSilenceDb) };
}

//==============================================================================
void CompressorDSP::prepare (double newSampleRate, int channels)
{
    sampleRate = std::max (newSampleRate, 1.0);
    // Any count of 2 or more is treated as stereo; zero or a negative count is treated as mono.
    numChannels = channels < 2 ? 1 : 2;
    variMu.prepare (sampleRate, numChannels);
    vca.prepare (sampleRate, numChannels);
    prepareSidechainFilter();
    // The tolerance is drawn anew at each prepare. updateSampleRateInPlace does not draw it again.
    colourTolerance = VcaCompressor::drawToleranceGain();
    clearLinkState();
    // Cached settings hold rate-dependent coefficients, so they are rebuilt on the next lookup.
    cacheValid = false;
    for (auto* glide : { &inputGainGlide, &outputGainGlide, &mixGlide })
        glide->prepare (sampleRate);
    // With this false, the first setGainTargets after prepare snaps the glides to their targets
    // instead of gliding.
    gainTargetsSet = false;
}

void CompressorDSP::updateSampleRateInPlace (double newSampleRate) noexcept
{
    sampleRate = std::max (newSampleRate, 1.0);
    variMu.setSampleRate (sampleRate);
    vca.prepare (sampleRate, numChannels);   // same channel count: resets without allocating
    prepareSidechainFilter();
    cacheValid = false;
    for (auto* glide : { &inputGainGlide, &outputGainGlide, &mixGlide })
        glide->setCoefficient (smoothingCoefficient (sampleRate));   // a glide under way goes on
}

void CompressorDSP::reset() noexcept
{
    variMu.reset();
    vca.reset();
    sidechainFilter.resetState();
    clearLinkState();
}

void CompressorDSP::prepareSidechainFilter()
{
    sidechainFilter.prepare (sampleRate, numChannels);
    // The cutoff is min(0.49 fs, 80 Hz), floored at 20 Hz. At 44100 Hz it is 80 Hz; at 30 Hz it
    // would be 14.7, so it becomes 20.
    sidechainFilter.setCutoffAndResonance (std::max (std::min (0.49 * sampleRate, kSidechainCutoffHz), 20.0), 0.0);
}

void CompressorDSP::clearLinkState() noexcept
{
    lastSidechain[0] = lastSidechain[1] = 0.0f;
    linkedDetector = 0.0f;
    // A lastType of 0 points the meters at the Vari-Mu states until a sample is processed.
    lastType = 0;
}

int CompressorDSP::getNumMeterChannels() const noexcept
{
    return lastType == 0 ? variMu.getNumChannels() : vca.getNumChannels();
}

double CompressorDSP::getMeterGain (int channel) const noexcept
{
    return lastType == 0 ? variMu.getState (channel).gain : vca.getMeterGain (channel);
}

const CompressorDSP::Settings& CompressorDSP::settingsFor (const Params& p) noexcept
{
    // Every derived value is a square, a clamp or an affine map of these fields, so -0 and +0
    // give the same settings and plain equality is a safe cache key.
    const bool same = cacheValid && p.compInput == cachedParams.compInput
                   && p.compThreshold == cachedParams.compThreshold && p.compOutput == cachedParams.compOutput
                   && p.compTimeConst == cachedParams.compTimeConst && p.compMix == cachedParams.compMix
                   && p.compRatio == cachedParams.compRatio && p.compAttack == cachedParams.compAttack
                   && p.compRelease == cachedParams.compRelease;
    if (same)
        return cachedSettings;

    const double input = p.compInput;
    const double output = p.compOutput;

    Settings s;
    // compInput 0.5 gives 1 + 15 × 0.25 = 4.75. compOutput 0.5 gives 4 × 0.25 = 1, which is unity.
    s.inputGain = 1.0 + 15.0 * input * input;
    s.outputGain = 4.0 * output * output;
    s.mix = std::clamp (static_cast<double> (p.compMix), 0.0, 1.0);
    // compTimeConst is clamped to 0..2 and mapped to switch positions 0, 2 or 4. compThreshold 1
    // gives 0 dB and 0 gives -40 dB.
    const int position = kVariMuTcMap[static_cast<std::size_t> (std::clamp (p.compTimeConst, 0, 2))];
    s.variMu = variMu.coefficientsFor (position, 40.0 * static_cast<double> (p.compThreshold) - 40.0);

    VcaCompressor::Params vcaParams;
    vcaParams.threshold = p.compThreshold;
    vcaParams.ratio = p.compRatio;
    vcaParams.attack = p.compAttack;
    vcaParams.release = p.compRelease;
    vcaParams.output = p.compOutput;
    vcaParams.mix = p.compMix;
    // The VCA path always gets the soft knee here, whatever the parameters say.
    vcaParams.hardKnee = false;
    s.vca = vca.makeCoefficients (vcaParams);

    cachedParams = p;
    cachedSettings = s;
    cacheValid = true;
    return cachedSettings;
}

void CompressorDSP::setGainTargets (const Settings& s) noexcept
{
    inputGainGlide.target = static_cast<float> (s.inputGain);
    outputGainGlide.target = static_cast<float> (s.outputGain);
    mixGlide.target = static_cast<float> (s.mix);
    // This branch runs only on the first call after prepare, where the current values take the
    // targets at once.
    if (! gainTargetsSet)
    {
        for (auto* glide : { &inputGainGlide, &outputGainGlide, &mixGlide })
            glide->current = glide->target;
        gainTargetsSet = true;
    }
}

void CompressorDSP::nextGains (const Settings& s, SignalGains* gains, int length) noexcept
{
    int i = 0;
    // The glides are stepped until all three report settled. The rest of the chunk then gets the
    // settings' exact values, not the glides' last steps.
    for (; i < length && ! (inputGainGlide.isSettled() && outputGainGlide.isSettled() && mixGlide.isSettled()); ++i)
        gains[i] = { inputGainGlide.step(), outputGainGlide.step(), mixGlide.step() };
    std::fill (gains + i, gains + length, SignalGains { s.inputGain, s.outputGain, s.mix });
}

template <typename T>
void CompressorDSP::detectorInputs (const T* x, const T* sidechain, T* a, int channel, int length, const Params& p) noexcept
{
    constexpr int count = lanes::kCount<T>;
    // Linking needs two prepared channels; a mono compressor always detects per channel.
    const bool linked = p.compStereoLink && numChannels == 2;
    for (int i = 0; i < length; ++i)
    {
        for (int c = 0; c < count; ++c)
            lastSidechain[channel + c] = static_cast<float> (lanes::get (sidechain[i], c));
        if (! linked)
        {
            a[i] = sidechain[i];
            continue;
        }
        // Both channels detect on the linked peak of the previous sample period; channel 1 closes it.
        a[i] = lanes::broadcast<T> (static_cast<double> (linkedDetector));
        // The update happens at the last channel of a period: a Pair at channel 0, or scalar
        // channel 1. Both channels therefore read the previous period's peak. For example, L 0.4
        // and R -0.7 give 0.7 for the next period.
        if (channel + count - 1 == 1)
            linkedDetector = std::max (std::abs (lastSidechain[0]), std::abs (lastSidechain[1]));
    }
    static_cast<void> (x);
}

template <typename T>
HALVANE_BLOCK_PASS
void CompressorDSP::variMuChunk (const T* x, const T* a, T* out, int channel, int length, const Settings& s,
                                 const SignalGains* gains) noexcept
{
    constexpr int count = lanes::kCount<T>;
    // With a scalar T, both arguments name the same channel. The state is written back by the
    // scatter at the end.
    auto state = lanes::gather<T> (variMu.stateOf (channel), variMu.stateOf (channel + count - 1));

    // The gain recursion, then the wet path's soft ceiling (a tanh beyond 0.3, outside the
    // recursion) for the whole chunk.
    T wet[kChunkSize];
    double arguments[static_cast<std::size_t> (kChunkSize * count)];
    for (int i = 0; i < length; ++i)
    {
        const double m = gains[i].input;
        const T g = VariableMuCompressor::step (state, s.variMu, lanes::abs (m * a[i]));
        wet[i] = m * x[i] * g;
        // The tanh argument is 1.2 × wet, so the ceiling is tanh(1.2 w) / 1.2. For wet 0.5 that is
        // tanh(0.6) / 1.2 ≈ 0.448. It replaces wet only where |wet| ≥ 0.3.
        lanes::store (arguments + i * count, 1.2 * wet[i]);
    }
    fast::tanhInPlace (arguments, length * count);
    for (int i = 0; i < length; ++i)
    {
        const T ceiling = lanes::load<T> (arguments + i * count) / 1.2;   // the tube stage's soft ceiling
        const T w = lanes::abs (wet[i]) >= kWetCeiling ? ceiling : wet[i];
        const SignalGains& k = gains[i];
        out[i] = VcaCompressor::mixOutput (k.output, k.mix, k.input * x[i], w);   // the gained input is the dry signal
    }

    lanes::scatter (state, variMu.stateOf (channel), variMu.stateOf (channel + count - 1));
}

template <typename T>
HALVANE_BLOCK_PASS
void CompressorDSP::vcaChunk (const T* x, const T* a, T* out, int channel, int length, const Settings& s,
                              const SignalGains* gains) noexcept
{
    constexpr int count = lanes::kCount<T>;
    auto state = lanes::gather<T> (vca.stateOf (channel), vca.stateOf (channel + count - 1));

    T tanhs[kChunkSize];
    // The detector's soft-limit tanhs are computed for the whole chunk before the state recursion
    // runs.
    VcaCompressor::softLimitTanhs (a, tanhs, length);
    for (int i = 0; i < length; ++i)
    {
        const auto core = vca.core (state, s.vca, tanhs[i], x[i]);

        // Effective gain of output gain and mix; near-silent input passes at unity.
        const T mixed = VcaCompressor::mixOutput (gains[i].output, gains[i].mix, x[i], core.coloured);
        // The effective gain is taken from mixed / x. Where |x| ≤ 1e-6 it is replaced by 1, so a
        // near-zero divisor never sets the gain.
        const T effective = lanes::toFloat (mixed / x[i]);
        const T m = lanes::abs (x[i]) > kVcaBypassLevel ? effective : lanes::broadcast<T> (1.0);
        out[i] = lanes::toFloat (VcaCompressor::colour (m * x[i] * colourTolerance, colourTolerance, m));
    }

    lanes::scatter (state, vca.stateOf (channel), vca.stateOf (channel + count - 1));
}

template <typename T>
HALVANE_BLOCK_PASS
void CompressorDSP::runChunk (float* const* channels, int channel, int start, int length, const Params& p,
                              const Settings& s, const SignalGains* gains) noexcept
{
    constexpr int count = lanes::kCount<T>;
    // The pointers are offset by start. A second lane exists only when T carries two channels.
    float* const inputs[] = { channels[0] + start, count > 1 ? channels[1] + start : nullptr };

    T x[kChunkSize], sidechain[kChunkSize], a[kChunkSize], out[kChunkSize];
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < count; ++c)
            lanes::set (x[i], c, static_cast<double> (inputs[c][i]));

    // The sidechain high-pass depends only on the input: the chunk's, before the detector.
    if (p.compScHpf)
    {
        float filtered[2][kChunkSize];
        float* const outputs[] = { filtered[0], filtered[1] };
        // The sidechain filter state advances only while compScHpf is on; with it off, the state
        // is left as it was.
        sidechainFilter.highpassBlock (inputs, outputs, channel, count, length);
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < count; ++c)
                lanes::set (sidechain[i], c, static_cast<double> (filtered[c][i]));
    }
    else
    {
        std::copy (x, x + length, sidechain);
    }
    detectorInputs (x, sidechain, a, channel, length, p);

    // Any non-zero compType selects the VCA path; only 0 selects Vari-Mu.
    if (p.compType != 0)
        vcaChunk (x, a, out, channel, length, s, gains);
    else
        variMuChunk (x, a, out, channel, length, s, gains);

    for (int i = 0; i < length; ++i)
        for (int c = 0; c < count; ++c)
            inputs[c][i] = static_cast<float> (lanes::get (out[i], c));
}

float CompressorDSP::process (int channel, float x, const Params& p) noexcept
{
    if (! isActive (p))
        return x;

    lastType = p.compType;
    const Settings& s = settingsFor (p);
    setGainTargets (s);
    // Channel 1 reuses the gains channel 0 computed in the same period. Calling channel 1 first
    // would use the previous period's gains.
    if (channel == 0)   // the glides step once per sample period
        nextGains (s, &periodGains, 1);
    float sample = x;
    float* const channels[] = { &sample };
    runChunk<double> (channels, clampChannel (channel, numChannels), 0, 1, p, s, &periodGains);
    return sample;
}

void CompressorDSP::processBlock (float* const* channels, int numBlockChannels, int numSamples, const Params& p) noexcept
{
    if (! isActive (p) || numSamples <= 0)
        return;

    const int n = std::min (numBlockChannels, 2);
    // A stereo block through a mono compressor is processed sample by sample, interleaved. Both
    // channels then pass through the single state and share one gain glide.
    if (n == 2 && numChannels < 2)
    {
        // Two channels through a one-channel compressor: they share its state, one sample after another.
        for (int i = 0; i < numSamples; ++i)
            for (int c = 0; c < n; ++c)
                channels[c][i] = process (c, channels[c][i], p);
        return;
    }

    lastType = p.compType;
    const Settings& s = settingsFor (p);   // the record holds still for the block
    setGainTargets (s);
    for (int start = 0; start < numSamples; start += kChunkSize)
    {
        const int length = std::min (kChunkSize, numSamples - start);
        // The gains are computed fresh for each chunk, so a glide continues across chunk and block
        // boundaries.
        SignalGains gains[kChunkSize];
        nextGains (s, gains, length);
        // The Pair path runs both channels as two lanes from channel 0, with the link handled
        // inside the chunk.
        if (n == 2)
            runChunk<Pair> (channels, 0, start, length, p, s, gains);
        else if (n == 1)
            runChunk<double> (channels, 0, start, length, p, s, gains);
    }
}

} // namespace halvane
