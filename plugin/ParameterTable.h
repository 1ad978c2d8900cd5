/*
 * Three constexpr helpers build the ParameterInfo rows, one helper per Kind, and each fills the
 * fields its kind does not use with fixed values. kParameters holds the rows so that a parameter's
 * Index enumerator is its array position. info() and id() rely on that position without checking
 * it, and indexOf goes the other way, from id string to position. Nothing verifies that a row's id
 * matches its enumerator, so rows must be written in exactly the Index order.
 */
#pragma once

// The fifty parameters: the single source of their ids, names, types, ranges, steps, skews, defaults
// and choice names, in host order. Everything else (the layout given to the host, the audio
// thread's cached pointers, the presets, the renderer's --set option) refers to this table.

#include <array>
#include <cstddef>

namespace halvane::params
{

// Decides which ParameterInfo fields carry meaning: only choice rows have choices and numChoices,
// and only floating rows use interval, skew and unit freely.
enum class Kind
{
    floating,
    choice,
    boolean
};

/** The unit a float's plain value is in (hosts show it beside the value). */
enum class Unit
{
    none,       // a 0..1 amount, a Q, a choice or a switch
    decibel,
    hertz,
    celsius
};

// An aggregate filled positionally by the detail helpers. Reordering its float fields would
// silently swap values without a compile error, because they share one type.
struct ParameterInfo
{
    const char* id;
    const char* name;
    Kind kind;
    float minimum;        // float: range; choice: 0; bool: 0
    float maximum;        // float: range; choice: number of choices - 1; bool: 1
    float interval;       // float only
    float skew;           // float only (JUCE's skew: normalised = proportion^skew)
    float defaultValue;   // plain value: float in its unit, choice index, bool 0/1
    // Null for floating and boolean rows. For a choice row it points at one of the k...Choices
    // arrays, whose numChoices names match indices 0 to maximum.
    const char* const* choices;
    int numChoices;
    Unit unit;            // float only
};

/** Host order; the enumerator is the host-facing parameter index. */
enum Index : int
{
    // An unscoped enum, so the enumerators convert to int and can be used as plain array sizes and
    // indices. The final count equals the number of parameters (fifty) and is not a parameter
    // itself.
    inputTrim, tubeDrive, tubeBias, tubeAge, tubeVoltage, tubeType, sagDepth, supplyRipple,
    hpfEnabled, optLevelerEnabled, optLevelerAmount,
    eqLowFreq, eqLowGain, eqLmFreq, eqLmGain, eqLmQ, eqHmFreq, eqHmGain, eqHmQ, eqHighFreq, eqHighGain,
    eqCompOrder, compEnabled, compType, compInput, compThreshold, compOutput, compTimeConst, compMix,
    compRatio, compAttack, compRelease, compScHpf, compStereoLink,
    tubeSatEnabled, tubeSatDrive, tubeSatBias, tubeSatAge,
    limiterEnabled, limiterCeiling, limiterRelease, outputTrim, outTransformer, oversample,
    // Since the enumerator values are the host-facing indices, a new parameter goes just before
    // count. Inserting one beside its section would renumber every later parameter.
    msEnabled, msMode, msMidGain, msSideGain, temperature, eqEnabled,
    count
};

// chc reads each array's length N at compile time, so adding a name widens maximum and numChoices
// automatically. A choice's default index must stay below N, which chc does not check.
inline constexpr const char* kTubeVoltageChoices[] = { "100V", "200V", "300V" };
inline constexpr const char* kTubeTypeChoices[] = { "Clean", "Warm", "Aggressive" };
inline constexpr const char* kCompTypeChoices[] = { "Vari-Mu", "VCA" };
inline constexpr const char* kCompTimeConstChoices[] = { "Fast", "Medium", "Slow" };
inline constexpr const char* kOutTransformerChoices[] = { "Punchy", "Fat", "Transparent" };
inline constexpr const char* kOversampleChoices[] = { "OFF", "x2", "x4" };
inline constexpr const char* kMsModeChoices[] = { "Iron", "Precision" };

namespace detail
{
    // A worked example with eqLowFreq (40 to 500, skew 0.35): the knob's midpoint, normalised 0.5,
    // is proportion 0.5^(1/0.35), about 0.138. That gives 40 + 0.138 × 460, about 104 Hz. The unit
    // defaults to none, which is what the 0..1 amounts use.
    constexpr ParameterInfo flt (const char* id, const char* name, float lo, float hi, float step, float skew, float def,
                                 Unit unit = Unit::none)
    {
        return { id, name, Kind::floating, lo, hi, step, skew, def, nullptr, 0, unit };
    }

    // Choices always step by 1 with no skew. kTubeVoltageChoices gives a range of 0 to 2, and
    // default 1 selects "200V".
    template <std::size_t N>
    constexpr ParameterInfo chc (const char* id, const char* name, const char* const (&names)[N], int def)
    {
        return { id, name, Kind::choice, 0.0f, static_cast<float> (N - 1), 1.0f, 1.0f,
                 static_cast<float> (def), names, static_cast<int> (N), Unit::none };
    }

    // The default becomes 1.0 or 0.0; the range 0 to 1 with step 1 leaves only those two values.
    constexpr ParameterInfo bln (const char* id, const char* name, bool def)
    {
        return { id, name, Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, def ? 1.0f : 0.0f, nullptr, 0, Unit::none };
    }
} // namespace detail

// Many controls shown in dB, ms or a ratio (comp input, threshold, output, ratio, attack, release,
// limiter ceiling and release) are stored here as 0 to 1 with Unit::none. Their conversion into
// those units is not part of this table.
inline constexpr std::array<ParameterInfo, Index::count> kParameters {{
    detail::flt ("inputTrim", "Input Trim", -12.0f, 12.0f, 0.01f, 1.0f, 0.0f, Unit::decibel),
    detail::flt ("tubeDrive", "Tube Drive", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f),
    detail::flt ("tubeBias", "Tube Bias", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f),
    detail::flt ("tubeAge", "Tube Age", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f),
    detail::chc ("tubeVoltage", "Tube Voltage", kTubeVoltageChoices, 1),
    detail::chc ("tubeType", "Tube Type", kTubeTypeChoices, 0),
    detail::flt ("sagDepth", "Sag Depth", 0.0f, 1.0f, 0.001f, 1.0f, 0.3f),
    detail::flt ("supplyRipple", "Supply Ripple", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f),
    detail::bln ("hpfEnabled", "HPF", false),
    detail::bln ("optLevelerEnabled", "Opt Leveler", true),
    detail::flt ("optLevelerAmount", "Opt Leveler Amount", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f),
    detail::flt ("eqLowFreq", "Low Freq", 40.0f, 500.0f, 0.1f, 0.35f, 80.0f, Unit::hertz),
    detail::flt ("eqLowGain", "Low Gain", -12.0f, 12.0f, 0.01f, 1.0f, 0.0f, Unit::decibel),
    detail::flt ("eqLmFreq", "Lo-Mid Freq", 200.0f, 2000.0f, 0.1f, 0.35f, 500.0f, Unit::hertz),
    detail::flt ("eqLmGain", "Lo-Mid Gain", -12.0f, 12.0f, 0.01f, 1.0f, 0.0f, Unit::decibel),
    detail::flt ("eqLmQ", "Lo-Mid Q", 0.3f, 4.0f, 0.01f, 0.5f, 1.0f),
    detail::flt ("eqHmFreq", "Hi-Mid Freq", 800.0f, 12000.0f, 0.1f, 0.3f, 3000.0f, Unit::hertz),
    detail::flt ("eqHmGain", "Hi-Mid Gain", -12.0f, 12.0f, 0.01f, 1.0f, 0.0f, Unit::decibel),
    detail::flt ("eqHmQ", "Hi-Mid Q", 0.3f, 4.0f, 0.01f, 0.5f, 1.0f),
    detail::flt ("eqHighFreq", "High Freq", 2000.0f, 20000.0f, 0.1f, 0.3f, 12000.0f, Unit::hertz),
    detail::flt ("eqHighGain", "High Gain", -12.0f, 12.0f, 0.01f, 1.0f, 0.0f, Unit::decibel),
    detail::bln ("eqCompOrder", "EQ-Comp Order", true),
    detail::bln ("compEnabled", "Comp", true),
    detail::chc ("compType", "Comp Type", kCompTypeChoices, 0),
    detail::flt ("compInput", "Comp Input", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f),
    detail::flt ("compThreshold", "Comp Threshold", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f),
    detail::flt ("compOutput", "Comp Output", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f),
    detail::chc ("compTimeConst", "Comp TC", kCompTimeConstChoices, 1),
    detail::flt ("compMix", "Comp Mix", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f),
    detail::flt ("compRatio", "Comp Ratio", 0.0f, 1.0f, 0.001f, 1.0f, 0.3f),
    detail::flt ("compAttack", "Comp Attack", 0.0f, 1.0f, 0.001f, 1.0f, 0.3f),
    detail::flt ("compRelease", "Comp Release", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f),
    detail::bln ("compScHpf", "Comp SC HPF", false),
    detail::bln ("compStereoLink", "Comp Stereo Link", true),
    detail::bln ("tubeSatEnabled", "Tube Sat", true),
    detail::flt ("tubeSatDrive", "Tube Sat Drive", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f),
    detail::flt ("tubeSatBias", "Tube Sat Bias", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f),
    detail::flt ("tubeSatAge", "Tube Sat Age", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f),
    detail::bln ("limiterEnabled", "Limiter", true),
    detail::flt ("limiterCeiling", "Ceiling", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f),
    detail::flt ("limiterRelease", "Lim Release", 0.0f, 1.0f, 0.001f, 1.0f, 0.05f),
    detail::flt ("outputTrim", "Output Trim", -12.0f, 12.0f, 0.01f, 1.0f, 2.0f, Unit::decibel),
    detail::chc ("outTransformer", "Output Transformer", kOutTransformerChoices, 2),
    detail::chc ("oversample", "Oversample", kOversampleChoices, 1),
    detail::bln ("msEnabled", "M/S", true),
    detail::chc ("msMode", "M/S Mode", kMsModeChoices, 0),
    detail::flt ("msMidGain", "Mid Gain", -12.0f, 12.0f, 0.01f, 1.0f, 0.0f, Unit::decibel),
    detail::flt ("msSideGain", "Side Gain", -12.0f, 12.0f, 0.01f, 1.0f, 0.0f, Unit::decibel),
    detail::flt ("temperature", "Temperature", 0.0f, 80.0f, 0.1f, 1.0f, 25.0f, Unit::celsius),
    detail::bln ("eqEnabled", "EQ", true),
}};

/** Version hint of every parameter id. */
inline constexpr int kVersionHint = 1;

// Precondition: index is below Index::count. operator[] does not check, so passing count itself
// reads past the array.
inline constexpr const ParameterInfo& info (Index index) noexcept { return kParameters[static_cast<std::size_t> (index)]; }
// Returns the row's string literal, which has static storage and stays valid for the whole
// program.
inline constexpr const char* id (Index index) noexcept { return info (index).id; }

/** The table index of an id, or -1. */
int indexOf (const char* parameterId) noexcept;

} // namespace halvane::params
