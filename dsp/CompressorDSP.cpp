#include "dsp/CompressorDSP.h"

#include "dsp/ChainConventions.h"

#include <algorithm>
#include <cmath>

namespace halvane
{

//==============================================================================
void VariableMuCompressor::prepare (int numChannels, double newSampleRate)
{
    states.resize (static_cast<std::size_t> (std::max (numChannels, 1)));
    reset();
    setSampleRate (newSampleRate);
}

void VariableMuCompressor::setSampleRate (double newSampleRate) noexcept
{
    sampleRate = std::max (newSampleRate, 1.0);
    // The envelope coefficients depend only on the rate and the switch position: the whole table
    // is computed here instead of two exponentials per sample.
    for (std::size_t i = 0; i < kTimeConstants.size(); ++i)
    {
        coefficients[i].attack = envelopeCoefficient (kTimeConstants[i].attackMs, sampleRate);
        coefficients[i].release = envelopeCoefficient (kTimeConstants[i].releaseMs, sampleRate);
    }
}

void VariableMuCompressor::reset() noexcept
{
    for (auto& s : states)
        s = ChannelState {};
}

double VariableMuCompressor::envelopeCoefficient (double timeMs, double rate) noexcept
{
    if (timeMs <= 0.0)
        return 1.0;
    return 1.0 - std::exp (-1.0 / (timeMs * rate * 0.001));
}

double VariableMuCompressor::process (int channel, double o, int position, double thresholdDb) noexcept
{
    auto& s = states[static_cast<std::size_t> (clampChannel (channel, getNumChannels()))];
    const auto& c = coefficients[static_cast<std::size_t> (position)];

    s.envelope = s.envelope + (o > s.envelope ? c.attack : c.release) * (o - s.envelope);

    if (! (thresholdDb == quietThresholdDb))
    {
        quietThresholdDb = thresholdDb;
        quietEnvelope = levelBelowThreshold (thresholdDb, kSilenceDb);
    }

    // Under the threshold the knee is 0 and the target exp(-0) = 1: skip the logarithm there.
    double knee = 0.0;
    if (! (s.envelope <= quietEnvelope))
    {
        const double levelDb = s.envelope > 1e-10 ? 20.0 * std::log10 (s.envelope) : kSilenceDb;
        if (levelDb > thresholdDb)
        {
            const double over = levelDb - thresholdDb;
            knee = over < 6.0 ? over * over / 12.0 : over - 3.0;   // 6 dB soft knee
        }
    }

    const double target = knee == 0.0 ? 1.0 : std::clamp (std::exp (-kGainExponent * knee / 20.0), kGainFloor, 1.0);
    s.gain = s.gain + kGainSmoothing * (target - s.gain);
    s.meterGain = s.gain;
    return s.gain;
}

//==============================================================================
void CompressorDSP::prepare (double newSampleRate, int channels, int)
{
    sampleRate = std::max (newSampleRate, 1.0);
    numChannels = channels < 2 ? 1 : 2;
    variMu.prepare (numChannels, sampleRate);
    vca.prepare (numChannels, sampleRate);
    prepareSidechainFilter();
    colourTolerance = VcaCompressor::drawToleranceGain();
    clearLinkState();
    cacheValid = false;
    for (auto* glide : { &inputGainGlide, &outputGainGlide, &mixGlide })
        glide->prepare (sampleRate);
    gainTargetsSet = false;
}

void CompressorDSP::updateSampleRateInPlace (double newSampleRate) noexcept
{
    sampleRate = std::max (newSampleRate, 1.0);
    variMu.setSampleRate (sampleRate);
    vca.prepare (numChannels, sampleRate);   // same channel count: resets without allocating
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
    sidechainFilter.prepare (numChannels, sampleRate);
    sidechainFilter.setCutoffAndResonance (std::max (std::min (0.49 * sampleRate, kSidechainCutoffHz), 20.0), 0.0);
}

void CompressorDSP::clearLinkState() noexcept
{
    lastSidechain[0] = lastSidechain[1] = 0.0f;
    linkedDetector = 0.0f;
    lastType = 0;
}

int CompressorDSP::getNumMeterChannels() const noexcept
{
    return lastType == 0 ? variMu.getNumChannels() : vca.getNumChannels();
}

double CompressorDSP::getMeterGain (int channel) const noexcept
{
    return lastType == 0 ? variMu.getState (channel).meterGain : vca.getRecord (channel).meterGain;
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
    s.inputGain = 1.0 + 15.0 * input * input;
    s.thresholdDb = 40.0 * static_cast<double> (p.compThreshold) - 40.0;
    s.outputGain = 4.0 * output * output;
    s.mix = std::clamp (static_cast<double> (p.compMix), 0.0, 1.0);
    const int tableIndex = kVariMuTcMap[static_cast<std::size_t> (std::clamp (p.compTimeConst, 0, 2))];
    s.timePosition = std::clamp (tableIndex, 0, static_cast<int> (VariableMuCompressor::kTimeConstants.size()) - 1);

    VcaCompressor::Params vcaParams;
    vcaParams.threshold = p.compThreshold;
    vcaParams.ratio = p.compRatio;
    vcaParams.attack = p.compAttack;
    vcaParams.release = p.compRelease;
    vcaParams.output = p.compOutput;
    vcaParams.mix = p.compMix;
    vcaParams.hardKnee = 0;
    s.vca = vca.makeCoefficients (vcaParams);

    cachedParams = p;
    cachedSettings = s;
    cacheValid = true;
    return cachedSettings;
}

float CompressorDSP::detectorInput (int channel, float x, const Params& p) noexcept
{
    const float a = p.compScHpf ? sidechainFilter.processAll (channel, x).highpass : x;
    lastSidechain[channel] = a;

    if (! (p.compStereoLink && numChannels == 2))
        return a;

    // Both channels detect on the linked peak of the previous sample period; channel 1 closes it.
    const float linked = linkedDetector;
    if (channel == 1)
        linkedDetector = std::max (std::abs (lastSidechain[0]), std::abs (lastSidechain[1]));
    return linked;
}

void CompressorDSP::setGainTargets (const Settings& s) noexcept
{
    inputGainGlide.target = static_cast<float> (s.inputGain);
    outputGainGlide.target = static_cast<float> (s.outputGain);
    mixGlide.target = static_cast<float> (s.mix);
    if (! gainTargetsSet)
    {
        for (auto* glide : { &inputGainGlide, &outputGainGlide, &mixGlide })
            glide->current = glide->target;
        gainTargetsSet = true;
    }
}

bool CompressorDSP::gainsSettled() const noexcept
{
    return inputGainGlide.isSettled() && outputGainGlide.isSettled() && mixGlide.isSettled();
}

CompressorDSP::SignalGains CompressorDSP::stepGains() noexcept
{
    return { inputGainGlide.step(), outputGainGlide.step(), mixGlide.step() };
}

float CompressorDSP::process (int channel, float x, const Params& p) noexcept
{
    if (! isActive (p))
        return x;

    const int ch = clampChannel (channel, numChannels);
    const float a = detectorInput (ch, x, p);
    lastType = p.compType;
    const Settings& s = settingsFor (p);
    setGainTargets (s);

    // The glides step once per sample period, on its first channel.
    if (gainsSettled() && ch == 0)
        glidingGains = { s.inputGain, s.outputGain, s.mix };
    else if (ch == 0)
        glidingGains = stepGains();
    return p.compType != 0 ? processVca (ch, x, a, s, glidingGains) : processVariMu (ch, x, a, s, glidingGains);
}

void CompressorDSP::processBlock (float* const* channels, int numBlockChannels, int numSamples, const Params& p) noexcept
{
    if (! isActive (p) || numSamples <= 0)
        return;

    lastType = p.compType;
    const Settings& s = settingsFor (p);   // the record holds still for the block
    setGainTargets (s);
    const int n = std::min (numBlockChannels, 2);
    const auto run = [&] (int i, const SignalGains& gains) {
        for (int c = 0; c < n; ++c)
        {
            const int ch = clampChannel (c, numChannels);
            float& x = channels[c][i];
            const float a = detectorInput (ch, x, p);
            x = p.compType != 0 ? processVca (ch, x, a, s, gains) : processVariMu (ch, x, a, s, gains);
        }
    };

    int i = 0;
    for (; i < numSamples && ! gainsSettled(); ++i)
        run (i, glidingGains = stepGains());

    const SignalGains settled { s.inputGain, s.outputGain, s.mix };
    for (; i < numSamples; ++i)
        run (i, settled);
}

float CompressorDSP::processVariMu (int channel, float x, float a, const Settings& s, const SignalGains& gains) noexcept
{
    const double m = gains.input;
    const double g = variMu.process (channel, std::abs (m * a), s.timePosition, s.thresholdDb);

    double wet = m * x * g;
    if (std::abs (wet) >= kWetCeiling)
        wet = std::tanh (1.2 * wet) / 1.2;   // the tube stage's soft ceiling

    return static_cast<float> ((m * x * (1.0 - gains.mix)) * gains.output + wet * gains.output * gains.mix);
}

float CompressorDSP::processVca (int channel, float x, float a, const Settings& s, const SignalGains& gains) noexcept
{
    const auto core = vca.processCore (channel, a, x, s.vca);

    // Effective gain of output gain and mix; near-silent input passes at unity.
    float m = 1.0f;
    if (std::abs (x) > kVcaBypassLevel)
        m = static_cast<float> ((1.0 - gains.mix) * x * gains.output + core.coloured * gains.output * gains.mix) / x;

    const double b = static_cast<double> (m) * x * colourTolerance;
    return static_cast<float> (VcaCompressor::applyColour (b, colourTolerance, m));
}

} // namespace halvane
