#include "plugin/PluginProcessor.h"

#include "plugin/FactoryPresets.h"
#include "plugin/KnobLaws.h"
#include "plugin/MeterMath.h"
#include "plugin/ValueParser.h"
#include "plugin/PluginEditor.h"

#include <cmath>

namespace params = halvane::params;

namespace
{
constexpr int kMaxChainChannels = halvane::OversamplingPath::kMaxChannels;   // the chain's channels

using halvane::meters::gainReductionDb;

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
    // The parameter state copies the parameters' values into its tree on a timer of its own (every
    // 50 to 500 ms, on the message thread, for as long as the instance lives). Here the tree is only
    // ever read through copyState(), which copies them first, so the timer has nothing to do: it is
    // stopped, and an idle instance (no editor open) wakes no thread. The timer is a private base
    // of the parameter state; the cast reaches it as the language allows for an unambiguous base.
    ((juce::Timer&) apvts).stopTimer();

    for (int i = 0; i < params::count; ++i)
    {
        auto* parameter = apvts.getParameter (params::kParameters[static_cast<size_t> (i)].id);
        auto& plain = plainValues[static_cast<size_t> (i)];
        plain.floating = dynamic_cast<const juce::AudioParameterFloat*> (parameter);
        plain.choice = dynamic_cast<const juce::AudioParameterChoice*> (parameter);
        plain.toggle = dynamic_cast<const juce::AudioParameterBool*> (parameter);
        jassert (plain.floating != nullptr || plain.choice != nullptr || plain.toggle != nullptr);
    }

    readParameters (parameterSnapshot);
    markPresetLoaded();
    otherSlot = captureActiveSlot();   // B starts as A
    apvts.addParameterListener (params::id (params::oversample), this);
    for (auto* parameter : getParameters())
        parameter->addListener (&gestureRecorder);
}

HalvaneProcessor::~HalvaneProcessor()
{
    // Off the message thread, wait until it is between messages and keep it there while the
    // members go (see teardownLock). On the message thread nothing can run beside us.
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && ! messageManager->currentThreadHasLockedMessageManager())
        teardownLock.emplace();

    for (auto* parameter : getParameters())
        parameter->removeListener (&gestureRecorder);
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
            {
                // Hosts show and read the panel's texts ("-20.0 dB", "4.0:1", "300 ms"), not the
                // knobs' 0..1; a text that is not a value for the parameter reads as its default.
                const auto index = static_cast<params::Index> (&info - params::kParameters.data());
                const auto attributes = juce::AudioParameterFloatAttributes()
                    .withStringFromValueFunction ([index] (float value, int maximumLength)
                    {
                        const auto text = juce::String::fromUTF8 (halvane::knoblaw::shownText (index, value).c_str());
                        return maximumLength > 0 ? text.substring (0, maximumLength) : text;
                    })
                    .withValueFromStringFunction ([index] (const juce::String& text)
                    {
                        return halvane::parseTypedValue (index, text.toStdString()).value_or (params::info (index).defaultValue);
                    });
                list.push_back (std::make_unique<juce::AudioParameterFloat> (
                    pid, info.name,
                    juce::NormalisableRange<float> (info.minimum, info.maximum, info.interval, info.skew, false),
                    info.defaultValue, attributes));
                break;
            }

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

void HalvaneProcessor::markPresetLoaded() noexcept
{
    for (size_t i = 0; i < loadedPresetValues.size(); ++i)
        loadedPresetValues[i].store (plainValues[i].read(), std::memory_order_relaxed);
}

bool HalvaneProcessor::isPresetModified() const noexcept
{
    for (size_t i = 0; i < loadedPresetValues.size(); ++i)
        if (plainValues[i].read() != loadedPresetValues[i].load (std::memory_order_relaxed))
            return true;
    return false;
}

void HalvaneProcessor::setPresetName (const juce::String& name)
{
    const juce::SpinLock::ScopedLockType lock (presetNameLock);
    presetName = name;
}

//==============================================================================
int HalvaneProcessor::latencyForIndex (int index) const noexcept
{
    return oversampling.latencyFor (index);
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

    oversampling.prepare (maxBlockSize, numChannels);
    bypass.prepare (hostSampleRate, std::min (numChannels, kMaxChainChannels), oversampling.maxLatency(), maxBlockSize);

    readParameters (parameterSnapshot);
    currentOversampleIndex.store (toIndex (raw (params::oversample)), std::memory_order_relaxed);
    reportLatency();
    reprepareModules (std::ldexp (hostSampleRate, getCurrentOversampleIndex()));

    levelMeters.prepare (hostSampleRate);
    loudnessMatch.prepare (hostSampleRate);
    prepared = true;
}

void HalvaneProcessor::releaseResources()
{
    strip.reset();
    loudnessMatch.reset();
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
    currentOversampleIndex.store (index, std::memory_order_relaxed);
    processingRate = std::ldexp (hostSampleRate, index);
    strip.updateRateInPlace (processingRate);
    // The new latency reaches the host from the message thread (announceLatency).
    latencyAnnouncer.request();
}

//==============================================================================
void HalvaneProcessor::readParameters (std::array<float, params::count>& values) const noexcept
{
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = plainValues[i].read();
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
    // Field by field by name: reordering a record cannot swap two settings. temperature feeds three
    // records and tubeDrive two (the output transformer's drive follows the input tube's).
    auto& s = chainSettings;

    s.tubeInput.inputTrim = snapshot (params::inputTrim);
    s.tubeInput.tubeDrive = snapshot (params::tubeDrive);
    s.tubeInput.tubeBias = snapshot (params::tubeBias);
    s.tubeInput.tubeAge = snapshot (params::tubeAge);
    s.tubeInput.tubeVoltage = toIndex (snapshot (params::tubeVoltage));
    s.tubeInput.tubeType = toIndex (snapshot (params::tubeType));
    s.tubeInput.sagDepth = snapshot (params::sagDepth);
    s.tubeInput.supplyRipple = snapshot (params::supplyRipple);
    s.tubeInput.hpfEnabled = isTrue (snapshot (params::hpfEnabled));
    s.tubeInput.temperature = snapshot (params::temperature);

    s.optLeveler.optLevelerEnabled = isTrue (snapshot (params::optLevelerEnabled));
    s.optLeveler.optLevelerAmount = snapshot (params::optLevelerAmount);

    s.eq.eqEnabled = isTrue (snapshot (params::eqEnabled));
    s.eq.eqLowFreq = snapshot (params::eqLowFreq);
    s.eq.eqLowGain = snapshot (params::eqLowGain);
    s.eq.eqLmFreq = snapshot (params::eqLmFreq);
    s.eq.eqLmGain = snapshot (params::eqLmGain);
    s.eq.eqLmQ = snapshot (params::eqLmQ);
    s.eq.eqHmFreq = snapshot (params::eqHmFreq);
    s.eq.eqHmGain = snapshot (params::eqHmGain);
    s.eq.eqHmQ = snapshot (params::eqHmQ);
    s.eq.eqHighFreq = snapshot (params::eqHighFreq);
    s.eq.eqHighGain = snapshot (params::eqHighGain);
    s.eq.temperature = snapshot (params::temperature);

    s.compressor.compEnabled = isTrue (snapshot (params::compEnabled));
    s.compressor.compType = toIndex (snapshot (params::compType));
    s.compressor.compInput = snapshot (params::compInput);
    s.compressor.compThreshold = snapshot (params::compThreshold);
    s.compressor.compOutput = snapshot (params::compOutput);
    s.compressor.compTimeConst = toIndex (snapshot (params::compTimeConst));
    s.compressor.compMix = snapshot (params::compMix);
    s.compressor.compRatio = snapshot (params::compRatio);
    s.compressor.compAttack = snapshot (params::compAttack);
    s.compressor.compRelease = snapshot (params::compRelease);
    s.compressor.compScHpf = isTrue (snapshot (params::compScHpf));
    s.compressor.compStereoLink = isTrue (snapshot (params::compStereoLink));

    s.tubeSat.tubeSatEnabled = isTrue (snapshot (params::tubeSatEnabled));
    s.tubeSat.tubeSatDrive = snapshot (params::tubeSatDrive);
    s.tubeSat.tubeSatBias = snapshot (params::tubeSatBias);
    s.tubeSat.tubeSatAge = snapshot (params::tubeSatAge);
    s.tubeSat.temperature = snapshot (params::temperature);

    s.msMatrix.msEnabled = isTrue (snapshot (params::msEnabled));
    s.msMatrix.msMode = toIndex (snapshot (params::msMode));
    s.msMatrix.msMidGain = snapshot (params::msMidGain);
    s.msMatrix.msSideGain = snapshot (params::msSideGain);

    s.limiter.limiterEnabled = isTrue (snapshot (params::limiterEnabled));
    s.limiter.limiterCeiling = snapshot (params::limiterCeiling);
    s.limiter.limiterRelease = snapshot (params::limiterRelease);
    s.limiter.outputTrim = snapshot (params::outputTrim);
    s.limiter.outTransformer = toIndex (snapshot (params::outTransformer));
    s.limiter.tubeDrive = snapshot (params::tubeDrive);

    s.eqBeforeComp = isTrue (snapshot (params::eqCompOrder));
}

void HalvaneProcessor::runDSP (float* const* channels, int chainChannels, int numSamples) noexcept
{
    strip.runDSP (channels, chainChannels, numSamples, chainSettings);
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
    // The signal path of one piece of a block. The chain runs while bypassed too, so that
    // bypassing and returning stay on one timeline. The loudness match scales the processed
    // signal before the bypass crossfade, so the dry signal is compared at the same loudness.
    const bool matchLoudness = isLoudnessMatchOn();
    bypass.push (channels, chainChannels, numSamples);
    loudnessMatch.measureInput (channels, chainChannels, numSamples, matchLoudness);
    snapshotParameters();
    fillParameterRecords();
    switchRateIfChosen();

    levelMeters.measureInput (channels, chainChannels, numSamples, std::pow (10.0f, chainSettings.tubeInput.inputTrim / 20.0f));
    oversampling.process (channels, chainChannels, numSamples, getCurrentOversampleIndex(),
                          [this] (float* const* chain, int count, int length) { runDSP (chain, count, length); });
    recoverFromNonFinite (channels, chainChannels, numSamples);
    loudnessMatch.apply (channels, chainChannels, numSamples, matchLoudness);
    bypass.mix (channels, chainChannels, numSamples, latencyForIndex (getCurrentOversampleIndex()), bypassed);
    levelMeters.measureOutput (channels, chainChannels, numSamples);

    levelMeters.publish (inputRmsDb, outputRmsDb, inputPeakDb, outputPeakDb);
    publishGainReductions (numHostChannels);
}

void HalvaneProcessor::switchRateIfChosen() noexcept
{
    const int index = toIndex (snapshot (params::oversample));
    if (index != getCurrentOversampleIndex())
        updateRateInPlace (index);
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

    if (finite && levelMeters.isFinite())
        return;

    // A non-finite sample reached the models: silence this block and clear every state it may
    // have poisoned, so the strip recovers as soon as the input is finite again.
    for (int c = 0; c < chainChannels; ++c)
        std::fill (channels[c], channels[c] + numSamples, 0.0f);
    strip.clearAfterNonFinite();
    oversampling.reset();
    levelMeters.clear();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new HalvaneProcessor();
}
