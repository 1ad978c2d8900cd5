#include "plugin/PluginProcessor.h"

#include "plugin/FactoryPresets.h"
#include "plugin/MeterMath.h"
#include "plugin/PluginEditor.h"

#include <cmath>

namespace params = halvane::params;

namespace
{
constexpr int kMaxChainChannels = 2;

// How often the message thread looks for a latency that the block path switched to.
constexpr int kLatencyPollMs = 20;

using halvane::meters::gainReductionDb;
using halvane::meters::levelDb;

bool isTrue (float raw) noexcept { return raw >= 0.5f; }
int toIndex (float raw) noexcept { return static_cast<int> (raw); }
} // namespace

//==============================================================================
HalvaneProcessor::HalvaneProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    for (int i = 0; i < params::count; ++i)
    {
        rawValues[static_cast<size_t> (i)] = apvts.getRawParameterValue (params::kParameters[static_cast<size_t> (i)].id);
        jassert (rawValues[static_cast<size_t> (i)] != nullptr);
    }

    readParameters (parameterSnapshot);
    apvts.addParameterListener (params::id (params::oversample), this);
    latencyAnnouncer.startTimer (kLatencyPollMs);
}

HalvaneProcessor::~HalvaneProcessor()
{
    latencyAnnouncer.stopTimer();
    apvts.removeParameterListener (params::id (params::oversample), this);
    cancelPendingUpdate();
}

HalvaneProcessor::ScopedParameterWrite::ScopedParameterWrite (HalvaneProcessor& owner)
    : processor (owner)
{
    processor.parameterWriters.lock();
    if (processor.parameterWriteDepth++ == 0)
    {
        processor.parameterWriteSequence.fetch_add (1, std::memory_order_relaxed);   // odd: writing
        std::atomic_thread_fence (std::memory_order_release);
    }
}

HalvaneProcessor::ScopedParameterWrite::~ScopedParameterWrite()
{
    if (--processor.parameterWriteDepth == 0)
        processor.parameterWriteSequence.fetch_add (1, std::memory_order_release);   // even: done
    processor.parameterWriters.unlock();
}

juce::AudioProcessorValueTreeState::ParameterLayout HalvaneProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> list;
    list.reserve (params::kParameters.size());

    for (const auto& info : params::kParameters)
    {
        const juce::ParameterID pid { info.id, params::kVersionHint };

        switch (info.kind)
        {
            case params::Kind::floating:
                list.push_back (std::make_unique<juce::AudioParameterFloat> (
                    pid, info.name,
                    juce::NormalisableRange<float> (info.minimum, info.maximum, info.interval, info.skew, false),
                    info.defaultValue));
                break;

            case params::Kind::choice:
            {
                juce::StringArray choices;
                for (int c = 0; c < info.numChoices; ++c)
                    choices.add (info.choices[c]);
                list.push_back (std::make_unique<juce::AudioParameterChoice> (
                    pid, info.name, choices, static_cast<int> (info.defaultValue)));
                break;
            }

            case params::Kind::boolean:
                list.push_back (std::make_unique<juce::AudioParameterBool> (pid, info.name, info.defaultValue >= 0.5f));
                break;
        }
    }

    return { list.begin(), list.end() };
}

//==============================================================================
const juce::String HalvaneProcessor::getName() const { return "Halvane"; }
double HalvaneProcessor::getTailLengthSeconds() const { return 0.0; }
bool HalvaneProcessor::acceptsMidi() const { return false; }
bool HalvaneProcessor::producesMidi() const { return false; }
bool HalvaneProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorEditor* HalvaneProcessor::createEditor() { return new HalvaneEditor (*this); }
bool HalvaneProcessor::hasEditor() const { return true; }
int HalvaneProcessor::getNumPrograms() { return halvane::kNumFactoryPresets; }
int HalvaneProcessor::getCurrentProgram() { return currentProgram.load (std::memory_order_relaxed); }
void HalvaneProcessor::setCurrentProgram (int index) { loadFactoryPreset (index); }

const juce::String HalvaneProcessor::getProgramName (int index)
{
    if (index < 0 || index >= halvane::kNumFactoryPresets)
        return {};
    return juce::String::fromUTF8 (halvane::kFactoryPresets[static_cast<size_t> (index)].name);
}

void HalvaneProcessor::changeProgramName (int, const juce::String&) {}

bool HalvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    if (in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::mono())
        return true;
    return in == juce::AudioChannelSet::stereo() && out == juce::AudioChannelSet::stereo();
}

juce::String HalvaneProcessor::getPresetName() const
{
    const juce::SpinLock::ScopedLockType lock (presetNameLock);
    return presetName;
}

void HalvaneProcessor::setPresetName (const juce::String& name)
{
    const juce::SpinLock::ScopedLockType lock (presetNameLock);
    presetName = name;
}

//==============================================================================
int HalvaneProcessor::latencyForIndex (int index) const noexcept
{
    if (index < 1)
        return 0;
    return index == 1 ? oversampler2x.getLatency() : oversampler4x.getLatency();
}

void HalvaneProcessor::reportLatency()
{
    setLatencySamples (latencyForIndex (currentOversampleIndex.load (std::memory_order_relaxed)));
}

void HalvaneProcessor::announceLatency()
{
    // setLatencySamples notifies the host under the processor's listener lock (and the VST3
    // wrapper posts a message): never on the audio thread, so an in-block switch is reported here.
    if (prepared)
        reportLatency();
}

void HalvaneProcessor::reprepareModules (double rate)
{
    strip.prepare (rate, numChannels, toIndex (raw (params::outTransformer)));
    processingRate = rate;
    ++modulePreparations;
}

void HalvaneProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    hostSampleRate = sampleRate;
    maxBlockSize = std::max (samplesPerBlock, 1);
    numChannels = getTotalNumOutputChannels();

    oversampler2x.prepare (maxBlockSize, numChannels, 2, tavrin::FilterQuality::standard);
    oversampler4x.prepare (maxBlockSize, numChannels, 4, tavrin::FilterQuality::standard);
    workBuffer.setSize (std::min (std::max (numChannels, 1), kMaxChainChannels), maxBlockSize);

    const int maxLatency = std::max (oversampler2x.getLatency(), oversampler4x.getLatency());
    bypass.prepare (hostSampleRate, std::min (numChannels, kMaxChainChannels), maxLatency, maxBlockSize);

    readParameters (parameterSnapshot);
    currentOversampleIndex.store (toIndex (raw (params::oversample)), std::memory_order_relaxed);
    reportLatency();
    reprepareModules (std::ldexp (hostSampleRate, getCurrentOversampleIndex()));

    const auto fs = static_cast<float> (hostSampleRate);
    const float rms = 1.0f - std::exp (-1.0f / (0.3f * fs));
    rmsCoefficient = { rms, rms };
    peakAttackCoefficient = 1.0f - std::exp (-1.0f / (0.001f * fs));
    peakReleaseCoefficient = 1.0f - std::exp (-1.0f / (0.4f * fs));
    meanSquare.fill (0.0f);
    peakEnvelope.fill (0.0f);
    prepared = true;
}

void HalvaneProcessor::releaseResources()
{
    strip.reset();
}

void HalvaneProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // Posting a message takes the message queue's lock and may allocate, so it is only done from
    // the message thread. A change made on any other thread (host automation on the audio thread)
    // is taken up by the next block, which switches the rate in place.
    if (parameterID == params::id (params::oversample) && juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

void HalvaneProcessor::handleAsyncUpdate()
{
    if (toIndex (raw (params::oversample)) == getCurrentOversampleIndex())
        return;

    suspendProcessing (true);

    // Re-read under suspension: a block may have switched in place since the check above.
    const int index = toIndex (raw (params::oversample));
    if (index != getCurrentOversampleIndex())
    {
        currentOversampleIndex.store (index, std::memory_order_relaxed);
        reprepareModules (std::ldexp (hostSampleRate, index));
        reportLatency();
    }

    suspendProcessing (false);
}

void HalvaneProcessor::updateRateInPlace (int index) noexcept
{
    // The new latency reaches the host from the message thread (announceLatency).
    currentOversampleIndex.store (index, std::memory_order_relaxed);
    processingRate = std::ldexp (hostSampleRate, index);
    strip.updateRateInPlace (processingRate);
}

//==============================================================================
void HalvaneProcessor::readParameters (std::array<float, params::count>& values) const noexcept
{
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = rawValues[i]->load (std::memory_order_relaxed);
}

void HalvaneProcessor::snapshotParameters() noexcept
{
    // Never half a preset: while a load writes (odd counter), or when one wrote during the read,
    // the block keeps the previous snapshot; the next block takes the whole new one.
    const auto before = parameterWriteSequence.load (std::memory_order_acquire);
    if ((before & 1u) != 0)
        return;

    std::array<float, params::count> values;
    readParameters (values);
    std::atomic_thread_fence (std::memory_order_acquire);

    if (parameterWriteSequence.load (std::memory_order_relaxed) == before)
        parameterSnapshot = values;
}

void HalvaneProcessor::fillParameterRecords() noexcept
{
    tubeInputParams = { snapshot (params::inputTrim), snapshot (params::tubeDrive), snapshot (params::tubeBias),
                        snapshot (params::tubeAge), toIndex (snapshot (params::tubeVoltage)), toIndex (snapshot (params::tubeType)),
                        snapshot (params::sagDepth), snapshot (params::supplyRipple), isTrue (snapshot (params::hpfEnabled)),
                        snapshot (params::temperature) };
    optLevelerParams = { isTrue (snapshot (params::optLevelerEnabled)), snapshot (params::optLevelerAmount) };
    eqParams = { isTrue (snapshot (params::eqEnabled)), snapshot (params::eqLowFreq), snapshot (params::eqLowGain),
                 snapshot (params::eqLmFreq), snapshot (params::eqLmGain), snapshot (params::eqLmQ), snapshot (params::eqHmFreq),
                 snapshot (params::eqHmGain), snapshot (params::eqHmQ), snapshot (params::eqHighFreq), snapshot (params::eqHighGain),
                 snapshot (params::temperature) };
    compressorParams = { isTrue (snapshot (params::compEnabled)), toIndex (snapshot (params::compType)),
                         snapshot (params::compInput), snapshot (params::compThreshold), snapshot (params::compOutput),
                         toIndex (snapshot (params::compTimeConst)), snapshot (params::compMix), snapshot (params::compRatio),
                         snapshot (params::compAttack), snapshot (params::compRelease), isTrue (snapshot (params::compScHpf)),
                         isTrue (snapshot (params::compStereoLink)) };
    tubeSatParams = { isTrue (snapshot (params::tubeSatEnabled)), snapshot (params::tubeSatDrive), snapshot (params::tubeSatBias),
                      snapshot (params::tubeSatAge), snapshot (params::temperature) };
    msMatrixParams = { isTrue (snapshot (params::msEnabled)), toIndex (snapshot (params::msMode)),
                       snapshot (params::msMidGain), snapshot (params::msSideGain) };
    limiterParams = { isTrue (snapshot (params::limiterEnabled)), snapshot (params::limiterCeiling),
                      snapshot (params::limiterRelease), snapshot (params::outputTrim),
                      toIndex (snapshot (params::outTransformer)), snapshot (params::tubeDrive) };
    eqBeforeComp = isTrue (snapshot (params::eqCompOrder));
}

void HalvaneProcessor::runDSP (float* const* channels, int chainChannels, int numSamples) noexcept
{
    strip.runDSP (channels, chainChannels, numSamples, tubeInputParams, optLevelerParams, eqParams,
                  compressorParams, tubeSatParams, msMatrixParams, limiterParams, eqBeforeComp);
    lastChainSamples = numSamples;
}

void HalvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockWithBypass (buffer, false);
}

void HalvaneProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockWithBypass (buffer, true);
}

void HalvaneProcessor::processBlockWithBypass (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    // Nothing is sized before the first prepareToPlay: the audio passes through untouched.
    if (! prepared)
        return;

    const juce::ScopedNoDenormals noDenormals;

    const int numHostChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    float* const* hostChannels = buffer.getArrayOfWritePointers();

    // Only the channels everything was prepared for are processed: a host that sends stereo after
    // preparing mono gets silence on the right channel rather than a read past the working
    // buffers. Channels beyond the two the strip has are left as they are.
    const int chainChannels = std::min ({ numHostChannels, kMaxChainChannels, std::max (numChannels, 1) });
    for (int c = chainChannels; c < std::min (numHostChannels, kMaxChainChannels); ++c)
        buffer.clear (c, 0, numSamples);

    // The oversamplers' buffers hold maxBlockSize samples: longer blocks run in pieces, with the
    // same result as if the host had sent the pieces.
    std::array<float*, kMaxChainChannels> piece {};
    int done = 0;
    do
    {
        const int length = std::min (numSamples - done, maxBlockSize);
        for (int c = 0; c < chainChannels; ++c)
            piece[static_cast<size_t> (c)] = hostChannels[c] + done;
        processChunk (piece.data(), numHostChannels, chainChannels, length, bypassed);
        done += length;
    } while (done < numSamples);
}

void HalvaneProcessor::processChunk (float* const* channels, int numHostChannels, int chainChannels, int numSamples,
                                     bool bypassed) noexcept
{
    bypass.push (channels, chainChannels, numSamples);

    snapshotParameters();
    fillParameterRecords();
    const int index = toIndex (snapshot (params::oversample));
    if (index != getCurrentOversampleIndex())
        updateRateInPlace (index);

    // Input meters: the input times the input trim, at the host rate.
    if (chainChannels > 0)
    {
        const float trim = std::pow (10.0f, tubeInputParams.inputTrim / 20.0f);
        const float* left = channels[0];
        const float* right = chainChannels > 1 ? channels[1] : channels[0];
        for (int n = 0; n < numSamples; ++n)
        {
            updateFollower (0, trim * left[n]);
            updateFollower (1, trim * right[n]);
        }
    }

    // Processing, directly at the host rate or between the oversampler's up and down passes.
    const int osIndex = getCurrentOversampleIndex();
    auto& oversampler = osIndex == 1 ? oversampler2x : oversampler4x;
    if (osIndex == 0)
    {
        runDSP (channels, chainChannels, numSamples);
    }
    else if (chainChannels == 0)
    {
        const int factor = oversampler.getNumStages() == 0 ? 1 : oversampler.getFactor();
        runDSP (channels, 0, numSamples * factor);
    }
    else
    {
        for (int c = 0; c < chainChannels; ++c)
            std::copy (channels[c], channels[c] + numSamples, workBuffer.getWritePointer (c));

        if (oversampler.getNumStages() == 0)
        {
            std::array<float*, kMaxChainChannels> work { workBuffer.getWritePointer (0),
                                                         chainChannels > 1 ? workBuffer.getWritePointer (1) : nullptr };
            runDSP (work.data(), chainChannels, numSamples);
        }
        else
        {
            oversampler.processUp (workBuffer, numSamples);
            auto& high = oversampler.getOversampledBuffer();
            std::array<float*, kMaxChainChannels> work { high.getWritePointer (0),
                                                         chainChannels > 1 ? high.getWritePointer (1) : nullptr };
            runDSP (work.data(), chainChannels, numSamples * oversampler.getFactor());
            oversampler.processDown (workBuffer, numSamples);
        }

        for (int c = 0; c < chainChannels; ++c)
            std::copy (workBuffer.getReadPointer (c), workBuffer.getReadPointer (c) + numSamples, channels[c]);
    }

    recoverFromNonFinite (channels, chainChannels, numSamples);
    bypass.mix (channels, chainChannels, numSamples, latencyForIndex (osIndex), bypassed);

    // Output meters.
    if (chainChannels > 0)
    {
        const float* left = channels[0];
        const float* right = chainChannels > 1 ? channels[1] : channels[0];
        for (int n = 0; n < numSamples; ++n)
        {
            updateFollower (2, left[n]);
            updateFollower (3, right[n]);
        }
    }

    inputRmsDb.set (0, levelDb (std::sqrt (meanSquare[0])));
    inputRmsDb.set (1, levelDb (std::sqrt (meanSquare[1])));
    outputRmsDb.set (0, levelDb (std::sqrt (meanSquare[2])));
    outputRmsDb.set (1, levelDb (std::sqrt (meanSquare[3])));
    inputPeakDb.set (0, levelDb (peakEnvelope[0]));
    inputPeakDb.set (1, levelDb (peakEnvelope[1]));
    outputPeakDb.set (0, levelDb (peakEnvelope[2]));
    outputPeakDb.set (1, levelDb (peakEnvelope[3]));

    publishGainReductions (numHostChannels);
}

void HalvaneProcessor::updateFollower (int index, float x) noexcept
{
    auto& m = meanSquare[static_cast<size_t> (index)];
    const float square = x * x;
    m = m + (square - m) * (square > m ? rmsCoefficient[0] : rmsCoefficient[1]);

    auto& p = peakEnvelope[static_cast<size_t> (index)];
    const float magnitude = std::abs (x);
    p = p + (magnitude - p) * (magnitude > p ? peakAttackCoefficient : peakReleaseCoefficient);
}

void HalvaneProcessor::publishGainReductions (int numHostChannels) noexcept
{
    const auto& compressor = strip.compressor;
    const auto& limiter = strip.limiter;
    const int publishChannels = numHostChannels > 1 ? 2 : 1;

    for (int c = 0; c < publishChannels; ++c)
    {
        compGainReductionDb.set (c, c < compressor.getNumMeterChannels() ? gainReductionDb (compressor.getMeterGain (c)) : 0.0f);
        limiterGainReductionDb.set (c, c < limiter.getNumMeterChannels() ? gainReductionDb (limiter.getMeterGain (c)) : 0.0f);
    }
}

void HalvaneProcessor::recoverFromNonFinite (float* const* channels, int chainChannels, int numSamples) noexcept
{
    bool finite = true;
    for (int c = 0; c < chainChannels && finite; ++c)
        for (int n = 0; n < numSamples; ++n)
            if (! std::isfinite (channels[c][n]))
            {
                finite = false;
                break;
            }

    for (int i = 0; i < 4 && finite; ++i)
        finite = std::isfinite (meanSquare[static_cast<size_t> (i)]) && std::isfinite (peakEnvelope[static_cast<size_t> (i)]);

    if (finite)
        return;

    // A non-finite sample reached the models: silence this block and clear every state it may
    // have poisoned, so the strip recovers as soon as the input is finite again.
    for (int c = 0; c < chainChannels; ++c)
        std::fill (channels[c], channels[c] + numSamples, 0.0f);
    strip.clearAfterNonFinite();
    oversampler2x.reset();
    oversampler4x.reset();
    meanSquare.fill (0.0f);
    peakEnvelope.fill (0.0f);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new HalvaneProcessor();
}
