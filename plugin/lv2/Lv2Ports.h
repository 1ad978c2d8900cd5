#pragma once

// The LV2 plug-in's ports and identifiers, shared by the plug-in, its UI and the generator of the
// bundle's description. Port indices and symbols are stored by hosts in their sessions: never
// renumber or rename them; new ports go at the end.

#include "plugin/KnobLaws.h"
#include "plugin/ParameterTable.h"

#include <cstdint>

namespace halvane::lv2
{

inline constexpr const char* kPluginUri = "https://halvane.audio/plugins/halvane";
inline constexpr const char* kUiUri = "https://halvane.audio/plugins/halvane#ui";
inline constexpr const char* kInputGroupUri = "https://halvane.audio/plugins/halvane#in";
inline constexpr const char* kOutputGroupUri = "https://halvane.audio/plugins/halvane#out";
/** The project's licence (LICENSE at the root of the sources). */
inline constexpr const char* kLicenseUri = "https://spdx.org/licenses/GPL-3.0-or-later";

/** State property: the plug-in state's bytes (the ones VST3 and AU hosts store), as an atom:Chunk. */
inline constexpr const char* kStateKey = "https://halvane.audio/plugins/halvane#state";
/** State property of a factory preset: its program index (atom:Int), so that loading it also
    names the preset in the editor. */
inline constexpr const char* kProgramKey = "https://halvane.audio/plugins/halvane#program";
/** Earlier builds stored the state bytes as base64 text (atom:String) and a preset's program under
    these keys; sessions and presets saved by them still restore. Read only. */
inline constexpr const char* kLegacyStateKey = "https://halvane.audio/plugins/halvane:StateString";
inline constexpr const char* kLegacyProgramKey = "https://halvane.audio/plugins/halvane:Program";

/** A factory preset's URI: the same as earlier builds gave it, so sessions keep naming it. */
inline constexpr const char* kPresetUriPrefix = "https://halvane.audio/plugins/halvane:preset";   // + index + 1

enum Port : std::uint32_t
{
    audioInLeft = 0,
    audioInRight,
    audioOutLeft,
    audioOutRight,
    firstParameter,                                    // one input control port per parameter, in table order
    enabled = firstParameter + params::count,          // the host's bypass (lv2:enabled): 0 = bypassed
    latency,                                           // output: the delay of the audio, in samples
    inputLevel,                                        // output: input peak, dBFS (the louder channel)
    outputLevel,                                       // output: output peak, dBFS
    compGainReduction,                                 // output: compressor gain reduction, dB (positive)
    limiterGainReduction,                              // output: limiter gain reduction, dB (positive)
    numPorts
};

inline constexpr std::uint32_t parameterPort (int parameterIndex) noexcept
{
    return static_cast<std::uint32_t> (firstParameter) + static_cast<std::uint32_t> (parameterIndex);
}

/** The parameter index of a port, or -1 when it is not a parameter's port. */
inline constexpr int parameterOfPort (std::uint32_t port) noexcept
{
    return port >= firstParameter && port < static_cast<std::uint32_t> (enabled)
               ? static_cast<int> (port - firstParameter)
               : -1;
}

/** A parameter's port holds its value in the unit the panel shows it in (a threshold in dB, an
    attack in ms, a ratio, a percentage, a 0..10 drive), not the knob's 0..1; the plug-in's state
    keeps the plain values. These convert between the two. */
inline float portValue (int parameterIndex, float plain) noexcept
{
    return static_cast<float> (knoblaw::hostValue (static_cast<params::Index> (parameterIndex), plain));
}

inline float plainOfPortValue (int parameterIndex, float value) noexcept
{
    return knoblaw::plainFromHostValue (static_cast<params::Index> (parameterIndex), static_cast<double> (value));
}

inline float defaultPortValue (int parameterIndex) noexcept
{
    return portValue (parameterIndex, params::kParameters[static_cast<size_t> (parameterIndex)].defaultValue);
}

/** The ranges published for the meter ports; values are clamped into them. */
inline constexpr float kLevelFloorDb = -60.0f;
inline constexpr float kLevelCeilingDb = 12.0f;
inline constexpr float kMaxGainReductionDb = 24.0f;

} // namespace halvane::lv2
