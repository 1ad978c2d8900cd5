#include "plugin/lv2/Lv2Plugin.h"

#include "plugin/FactoryPresets.h"
#include "plugin/lv2/Lv2MessageLoop.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace halvane::lv2
{

//==============================================================================
namespace
{
thread_local int hostChangeDepth = 0;
}

HostChangeScope::HostChangeScope() noexcept { ++hostChangeDepth; }
HostChangeScope::~HostChangeScope() { --hostChangeDepth; }
bool HostChangeScope::isActive() noexcept { return hostChangeDepth > 0; }

//==============================================================================
void UiWrites::noteWrite (int parameter) noexcept
{
    // 0 means "never": a counter that happens to read 0 is stored as 1.
    lastWriteMs[static_cast<size_t> (parameter)].store (std::max<juce::uint32> (juce::Time::getMillisecondCounter(), 1),
                                                       std::memory_order_relaxed);
}

void UiWrites::setGesture (int parameter, bool active) noexcept
{
    inGesture[static_cast<size_t> (parameter)].store (active, std::memory_order_relaxed);
    if (! active)
        noteWrite (parameter);   // the host may still deliver the gesture's last writes
}

bool UiWrites::isHeld (int parameter) const noexcept
{
    const auto slot = static_cast<size_t> (parameter);
    if (inGesture[slot].load (std::memory_order_relaxed))
        return true;
    const auto written = lastWriteMs[slot].load (std::memory_order_relaxed);
    return written != 0 && juce::Time::getMillisecondCounter() - written < kHoldMs;
}

//==============================================================================
namespace
{
/** The block length the host promises not to exceed, from its options; 0 when it names none. */
int maxBlockFromOptions (const LV2_Options_Option* options, LV2_URID_Map* map)
{
    if (options == nullptr || map == nullptr)
        return 0;

    const auto maxKey = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto nominalKey = map->map (map->handle, LV2_BUF_SIZE__nominalBlockLength);
    const auto intType = map->map (map->handle, LV2_ATOM__Int);

    int maximum = 0, nominal = 0;
    for (auto* o = options; o->key != 0; ++o)
        if (o->type == intType && o->size == sizeof (std::int32_t) && o->value != nullptr)
        {
            std::int32_t value = 0;
            std::memcpy (&value, o->value, sizeof (value));
            if (o->key == maxKey)
                maximum = value;
            else if (o->key == nominalKey)
                nominal = value;
        }

    return maximum > 0 ? maximum : std::max (nominal, 0);
}

float clampedOr (float value, float lowest, float highest) noexcept
{
    return std::isfinite (value) ? std::clamp (value, lowest, highest) : lowest;
}

/** The reduction a meter port shows, positive, from two channels' gains in dB (0 or below): the
    larger one. At rest it reads 0, never -0 (the negated 0 dB of a channel at rest). */
float reductionOf (float leftDb, float rightDb) noexcept
{
    return clampedOr (0.0f - std::min (leftDb, rightDb), 0.0f, kMaxGainReductionDb);
}
} // namespace

PluginInstance::PluginInstance (double rate, const LV2_Feature* const* features)
    : sampleRate (rate)
{
    const LV2_Options_Option* options = nullptr;
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
    {
        if (std::strcmp ((*f)->URI, LV2_URID__map) == 0)
            uridMap = static_cast<LV2_URID_Map*> ((*f)->data);
        else if (std::strcmp ((*f)->URI, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option*> ((*f)->data);
    }
    if (const int hostMax = maxBlockFromOptions (options, uridMap); hostMax > 0)
        maxBlockSize = hostMax;

    messages::adoptIfUnattended();

    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_LV2;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    processor = std::make_unique<HalvaneProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    for (int i = 0; i < params::count; ++i)
        parameters[static_cast<size_t> (i)] = processor->getValueTreeState().getParameter (params::kParameters[static_cast<size_t> (i)].id);

    // Ports start at their defaults: a host that sets another value before the first block is
    // heard, one that leaves a port alone does not override a state restored before it.
    for (int i = 0; i < params::count; ++i)
        lastPortValues[static_cast<size_t> (i)] = defaultPortValue (i);
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
}

PluginInstance::~PluginInstance()
{
    // The processor's teardown runs on the message thread or takes its lock: when nothing runs
    // the messages, the thread destroying the instance takes that role.
    messages::adoptIfUnattended();
    processor.reset();
}

void PluginInstance::connectPort (std::uint32_t port, void* data) noexcept
{
    if (port < numPorts)
        ports[port] = static_cast<float*> (data);
}

void PluginInstance::activate()
{
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    processor->prepareToPlay (sampleRate, maxBlockSize);
    writeOutputPorts();
}

void PluginInstance::deactivate()
{
    processor->releaseResources();
}

//==============================================================================
void PluginInstance::run (std::uint32_t numSamples) noexcept
{
    applyPortValues();

    float* const in[] = { ports[audioInLeft], ports[audioInRight] };
    float* const out[] = { ports[audioOutLeft], ports[audioOutRight] };
    const auto n = static_cast<int> (std::min<std::uint32_t> (numSamples, static_cast<std::uint32_t> (std::numeric_limits<int>::max())));

    if (n > 0 && in[0] != nullptr && in[1] != nullptr && out[0] != nullptr && out[1] != nullptr)
    {
        // The host may hand the same buffer for input and output; the processor works in place.
        for (int c = 0; c < 2; ++c)
            if (in[c] != out[c])
                std::copy (in[c], in[c] + n, out[c]);

        hostBuffer.setDataToReferTo (out, 2, n);

        // The message thread holds the callback lock only while it re-prepares the stages for
        // another oversampling choice: this block is then silent rather than waited for.
        const juce::ScopedTryLock callback (processor->getCallbackLock());
        if (! callback.isLocked() || processor->isSuspended())
        {
            for (auto* channel : out)
                std::fill (channel, channel + n, 0.0f);
        }
        else
        {
            const bool bypassed = ports[enabled] != nullptr && *ports[enabled] < 0.5f;
            if (bypassed)
                processor->processBlockBypassed (hostBuffer, noMidi);
            else
                processor->processBlock (hostBuffer, noMidi);
        }
    }

    writeOutputPorts();
}

void PluginInstance::applyPortValues() noexcept
{
    for (int i = 0; i < params::count; ++i)
    {
        const auto slot = static_cast<size_t> (i);
        const float* port = ports[parameterPort (i)];
        if (port == nullptr)
            continue;

        const float value = *port;
        if (value == lastPortValues[slot])
            continue;
        lastPortValues[slot] = value;

        // While the UI's own writes travel through the host, the parameter already holds the
        // newest of them.
        if (! std::isfinite (value) || uiWrites.isHeld (i))
            continue;

        // The port holds the panel's unit (dB, ms, :1, %); the parameter its plain value.
        auto* parameter = parameters[slot];
        const float normalised = parameter->convertTo0to1 (plainOfPortValue (i, value));
        if (normalised == parameter->getValue())
            continue;

        // An atomic store only; the listeners hear of it from syncParametersFromPorts.
        parameter->setValue (normalised);
        storedFromPort[slot].store (true, std::memory_order_release);
    }
}

void PluginInstance::noteCurrentPortValues() noexcept
{
    for (int i = 0; i < params::count; ++i)
        if (const float* port = ports[parameterPort (i)])
            lastPortValues[static_cast<size_t> (i)] = *port;
}

void PluginInstance::writeOutputPorts() noexcept
{
    auto& p = *processor;
    writeControl (latency, static_cast<float> (p.latencyForIndex (p.getCurrentOversampleIndex())));
    writeControl (inputLevel, clampedOr (std::max (p.inputPeakDb.get (0), p.inputPeakDb.get (1)), kLevelFloorDb, kLevelCeilingDb));
    writeControl (outputLevel, clampedOr (std::max (p.outputPeakDb.get (0), p.outputPeakDb.get (1)), kLevelFloorDb, kLevelCeilingDb));
    writeControl (compGainReduction, reductionOf (p.compGainReductionDb.get (0), p.compGainReductionDb.get (1)));
    writeControl (limiterGainReduction, reductionOf (p.limiterGainReductionDb.get (0), p.limiterGainReductionDb.get (1)));
}

void PluginInstance::writeControl (Port port, float value) noexcept
{
    if (auto* target = ports[port])
        *target = value;
}

void PluginInstance::syncParametersFromPorts()
{
    const HostChangeScope fromHost;
    for (int i = 0; i < params::count; ++i)
        if (storedFromPort[static_cast<size_t> (i)].exchange (false, std::memory_order_acquire))
        {
            auto* parameter = parameters[static_cast<size_t> (i)];
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
        }
}

//==============================================================================
LV2_State_Status PluginInstance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (uridMap == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    syncParametersFromPorts();

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    return store (handle, uridMap->map (uridMap->handle, kStateKey), state.getData(), state.getSize(),
                  uridMap->map (uridMap->handle, LV2_ATOM__Chunk), LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status PluginInstance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (uridMap == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    // The restored values hold until a port changes from what it holds now: a host that leaves
    // the ports alone (a session saved before the plug-in had them) keeps the restored settings;
    // one that then sets the state's port values, or other ones, is heard as usual.
    noteCurrentPortValues();

    const HostChangeScope fromHost;

    // Values the host set through ports reach the parameter state first, so that a restored
    // value equal to the parameter's previous one is not taken for "unchanged".
    syncParametersFromPorts();

    const auto urid = [this] (const char* uri) { return uridMap->map (uridMap->handle, uri); };
    const auto find = [&] (const char* key, size_t& size, LV2_URID& type)
    {
        std::uint32_t flags = 0;
        return retrieve (handle, urid (key), &size, &type, &flags);
    };

    size_t size = 0;
    LV2_URID type = 0;

    // A factory preset names its program; its port values follow from the host.
    for (const auto* key : { kProgramKey, kLegacyProgramKey })
        if (const void* data = find (key, size, type); data != nullptr)
        {
            if (type != urid (LV2_ATOM__Int) || size != sizeof (std::int32_t))
                return LV2_STATE_ERR_BAD_TYPE;
            std::int32_t program = 0;
            std::memcpy (&program, data, sizeof (program));
            processor->loadFactoryPreset (program);
            return LV2_STATE_SUCCESS;
        }

    if (const void* data = find (kStateKey, size, type); data != nullptr)
    {
        if (type != urid (LV2_ATOM__Chunk) || size > static_cast<size_t> (std::numeric_limits<int>::max()))
            return LV2_STATE_ERR_BAD_TYPE;
        processor->setStateInformation (data, static_cast<int> (size));
        return LV2_STATE_SUCCESS;
    }

    if (const void* data = find (kLegacyStateKey, size, type); data != nullptr)
    {
        if (type != urid (LV2_ATOM__String))
            return LV2_STATE_ERR_BAD_TYPE;
        juce::MemoryBlock state;
        state.fromBase64Encoding (juce::String::fromUTF8 (static_cast<const char*> (data),
                                                          static_cast<int> (std::min (size, std::strlen (static_cast<const char*> (data))))));
        processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        return LV2_STATE_SUCCESS;
    }

    return LV2_STATE_ERR_NO_PROPERTY;
}

} // namespace halvane::lv2

//==============================================================================
// The C entry points.
namespace
{
using halvane::lv2::PluginInstance;

PluginInstance& instanceOf (LV2_Handle handle) { return *static_cast<PluginInstance*> (handle); }

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    return new PluginInstance (sampleRate, features);
}

void connectPort (LV2_Handle h, std::uint32_t port, void* data) { instanceOf (h).connectPort (port, data); }
void activate (LV2_Handle h) { instanceOf (h).activate(); }
void run (LV2_Handle h, std::uint32_t numSamples) { instanceOf (h).run (numSamples); }
void deactivate (LV2_Handle h) { instanceOf (h).deactivate(); }
void cleanup (LV2_Handle h) { delete static_cast<PluginInstance*> (h); }

LV2_State_Status saveState (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, std::uint32_t,
                            const LV2_Feature* const*)
{
    return instanceOf (h).save (store, handle);
}

LV2_State_Status restoreState (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                               std::uint32_t, const LV2_Feature* const*)
{
    return instanceOf (h).restore (retrieve, handle);
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state { saveState, restoreState };
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

const LV2_Descriptor descriptor { halvane::lv2::kPluginUri, instantiate, connectPort, activate, run,
                                  deactivate, cleanup, extensionData };
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (std::uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
