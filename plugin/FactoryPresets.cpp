/*
 * Holds the factory presets as constant tables of parameter-name and value pairs, one array per
 * preset, gathered into kFactoryPresets with each entry's name, a number from 0 to 4, the array
 * and its length. Nothing here applies values; the loader walks an entry's pairs in array order
 * after resetting the other parameters. Each name must match a parameter ID exactly, since this
 * table checks nothing. No preset lists oversample, so loading any of them leaves that setting as
 * it was.
 */
#include "plugin/FactoryPresets.h"

#include <iterator>

// The factory preset table. Each preset lists only the parameters it sets, in the order they are
// applied; loadFactoryPreset puts every other parameter (except oversample) back to its default
// first, so a preset sounds the same whatever was loaded before it. Values are plain: a float in
// its own unit, a choice's index (its name in the comment), a bool as 0 or 1.

namespace halvane
{

namespace
{

// Setting compType to VCA goes with compRatio, compAttack and compRelease: every preset that sets
// compType sets all three, and every one that leaves compType alone sets compInput instead and
// none of the three.
constexpr PresetValue kPreset_VocalClean[] = {
    { "optLevelerAmount", 0.2f },
    { "eqHmFreq", 5000.0f },
    { "eqHmGain", 1.0f },
    { "eqHighFreq", 14000.0f },
    { "eqHighGain", 1.5f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.18f },
    { "compAttack", 0.25f },
    { "compRelease", 0.38f },
    { "compThreshold", 0.65f },
    { "tubeSatDrive", 0.0f },
    { "outTransformer", 2.0f },   // Transparent
};

// Adds a Warm tube stage to a VCA setup close to Vocal Clean's, and leaves tubeSatDrive and
// outTransformer at their defaults.
constexpr PresetValue kPreset_VocalPresence[] = {
    { "tubeDrive", 0.2f },
    { "tubeType", 1.0f },   // Warm
    { "optLevelerAmount", 0.35f },
    { "eqLmFreq", 300.0f },
    { "eqLmGain", -1.0f },
    { "eqHmFreq", 4000.0f },
    { "eqHmGain", 2.5f },
    { "eqHighFreq", 14000.0f },
    { "eqHighGain", 2.0f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.22f },
    { "compAttack", 0.2f },
    { "compRelease", 0.38f },
    { "compThreshold", 0.6f },
};

// The only vocal entry that sets eqLmQ or limiterCeiling.
constexpr PresetValue kPreset_PopVocal[] = {
    { "optLevelerAmount", 0.5f },
    { "eqLmFreq", 400.0f },
    { "eqLmGain", -1.5f },
    { "eqLmQ", 1.5f },
    { "eqHmFreq", 5000.0f },
    { "eqHmGain", 2.0f },
    { "eqHighFreq", 14000.0f },
    { "eqHighGain", 3.0f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.22f },
    { "compAttack", 0.15f },
    { "compRelease", 0.3f },
    { "compThreshold", 0.55f },
    { "limiterCeiling", 0.95f },
};

// Sets eqLowGain and eqHmGain without their frequencies, so those bands keep their default
// frequencies while their gains change.
constexpr PresetValue kPreset_RockVocal[] = {
    { "tubeDrive", 0.35f },
    { "tubeType", 2.0f },   // Aggressive
    { "eqLowGain", -1.0f },
    { "eqHmGain", 2.0f },
    { "eqHmQ", 1.5f },
    { "eqHighGain", 1.5f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.3f },
    { "compAttack", 0.13f },
    { "compRelease", 0.3f },
    { "compThreshold", 0.5f },
};

// The 100V voltage together with the Warm tube type, tubeAge and sagDepth recurs in Vintage Kit
// and Vintage Vibe.
constexpr PresetValue kPreset_VintageMic[] = {
    { "tubeDrive", 0.4f },
    { "tubeAge", 0.45f },
    { "tubeVoltage", 0.0f },   // 100V
    { "tubeType", 1.0f },   // Warm
    { "sagDepth", 0.4f },
    { "optLevelerAmount", 0.55f },
    { "eqLowFreq", 120.0f },
    { "eqLowGain", 1.5f },
    { "eqHmFreq", 4000.0f },
    { "eqHmGain", 1.5f },
    { "compInput", 0.15f },
    { "compThreshold", 0.75f },
    { "compMix", 0.7f },
    { "tubeSatDrive", 0.35f },
    { "tubeSatAge", 0.35f },
};

// Its compRatio of 0.1 is the lowest among the vocal entries, and Fingerpicked shares it.
constexpr PresetValue kPreset_BreathyAiry[] = {
    { "optLevelerAmount", 0.3f },
    { "eqHmFreq", 6000.0f },
    { "eqHmGain", 1.5f },
    { "eqHmQ", 0.8f },
    { "eqHighFreq", 14000.0f },
    { "eqHighGain", 3.5f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.1f },
    { "compAttack", 0.35f },
    { "compRelease", 0.55f },
    { "compThreshold", 0.75f },
    { "compMix", 0.7f },
    { "tubeSatDrive", 0.0f },
    { "outTransformer", 2.0f },   // Transparent
};

// Has both the highest optLevelerAmount (0.6) and the lowest compThreshold (0.45) among the vocal
// entries.
constexpr PresetValue kPreset_ThickDense[] = {
    { "optLevelerAmount", 0.6f },
    { "eqLowGain", 1.5f },
    { "eqLmFreq", 400.0f },
    { "eqLmGain", 1.0f },
    { "eqHmGain", 1.0f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.22f },
    { "compAttack", 0.2f },
    { "compRelease", 0.38f },
    { "compThreshold", 0.45f },
    { "compMix", 0.8f },
    { "tubeSatDrive", 0.35f },
};

// Sets no EQ frequency and no tube value; its compOutput of 0.52 matches Drum Bus Glue and Mix Bus
// Glue.
constexpr PresetValue kPreset_VocalBus[] = {
    { "optLevelerAmount", 0.2f },
    { "eqHighGain", 0.5f },
    { "compInput", 0.15f },
    { "compThreshold", 0.75f },
    { "compOutput", 0.52f },
    { "compMix", 0.6f },
    { "outTransformer", 2.0f },   // Transparent
};

// Follows the Vocal Clean layout of a VCA compressor, tubeSatDrive 0 and the Transparent
// transformer, and adds a small eqLowGain cut of -0.5.
constexpr PresetValue kPreset_AcousticSparkle[] = {
    { "optLevelerAmount", 0.2f },
    { "eqLowGain", -0.5f },
    { "eqHmFreq", 5000.0f },
    { "eqHmGain", 1.5f },
    { "eqHighFreq", 14000.0f },
    { "eqHighGain", 2.5f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.18f },
    { "compAttack", 0.35f },
    { "compRelease", 0.5f },
    { "compThreshold", 0.7f },
    { "tubeSatDrive", 0.0f },
    { "outTransformer", 2.0f },   // Transparent
};

// One of two presets that choose the Fat transformer (index 1); Bass Warm is the other.
constexpr PresetValue kPreset_AcousticWarm[] = {
    { "tubeDrive", 0.2f },
    { "tubeType", 1.0f },   // Warm
    { "eqLowFreq", 120.0f },
    { "eqLowGain", 1.5f },
    { "eqLmFreq", 350.0f },
    { "eqLmGain", 1.5f },
    { "eqHmGain", -0.5f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.2f },
    { "compAttack", 0.3f },
    { "compRelease", 0.45f },
    { "compThreshold", 0.65f },
    { "outTransformer", 1.0f },   // Fat
};

// Sets tubeSatDrive to 0.15 but no tubeDrive or tubeType, so the first tube stage keeps its
// defaults.
constexpr PresetValue kPreset_ElectricClean[] = {
    { "eqHmFreq", 4000.0f },
    { "eqHmGain", 1.5f },
    { "eqHighGain", 2.0f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.22f },
    { "compAttack", 0.15f },
    { "compRelease", 0.42f },
    { "compThreshold", 0.6f },
    { "tubeSatDrive", 0.15f },
};

// Pairs the Aggressive tube type with tubeSatDrive 0.4, as Bass Growl does, and makes eqHmGain a
// cut of -1.
constexpr PresetValue kPreset_ElectricCrunch[] = {
    { "tubeDrive", 0.4f },
    { "tubeType", 2.0f },   // Aggressive
    { "eqLmFreq", 800.0f },
    { "eqLmGain", 2.0f },
    { "eqHmFreq", 3500.0f },
    { "eqHmGain", -1.0f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.3f },
    { "compAttack", 0.08f },
    { "compRelease", 0.3f },
    { "compThreshold", 0.5f },
    { "tubeSatDrive", 0.4f },
};

// Its eqHmFreq of 2500 is the lowest among the guitar entries, tied with Slide Guitar.
constexpr PresetValue kPreset_LeadSolo[] = {
    { "optLevelerAmount", 0.4f },
    { "eqHmFreq", 2500.0f },
    { "eqHmGain", 3.0f },
    { "eqHighGain", 1.5f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.22f },
    { "compAttack", 0.25f },
    { "compRelease", 0.55f },
    { "compThreshold", 0.6f },
};

// Cuts both lower bands and has the smallest compRelease among the guitar entries, 0.22.
constexpr PresetValue kPreset_RhythmTight[] = {
    { "eqLowGain", -1.5f },
    { "eqLmFreq", 400.0f },
    { "eqLmGain", -1.0f },
    { "eqHmGain", 1.5f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.3f },
    { "compAttack", 0.08f },
    { "compRelease", 0.22f },
    { "compThreshold", 0.53f },
};

// The only entry that puts eqHighFreq at 16000; the others that set it use 14000 or 10000.
constexpr PresetValue kPreset_Fingerpicked[] = {
    { "optLevelerAmount", 0.25f },
    { "eqHmFreq", 6000.0f },
    { "eqHmGain", 1.0f },
    { "eqHighFreq", 16000.0f },
    { "eqHighGain", 1.5f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.1f },
    { "compAttack", 0.45f },
    { "compRelease", 0.6f },
    { "compThreshold", 0.75f },
    { "compMix", 0.6f },
    { "tubeSatDrive", 0.0f },
    { "outTransformer", 2.0f },   // Transparent
};

// One of four presets that set compTimeConst (Slow, index 2). All four leave compType at its
// default.
constexpr PresetValue kPreset_SlideGuitar[] = {
    { "tubeDrive", 0.35f },
    { "tubeAge", 0.3f },
    { "tubeVoltage", 0.0f },   // 100V
    { "tubeType", 1.0f },   // Warm
    { "optLevelerAmount", 0.45f },
    { "eqLowGain", 1.0f },
    { "eqHmFreq", 2500.0f },
    { "eqHmGain", 2.5f },
    { "compTimeConst", 2.0f },   // Slow
    { "compInput", 0.15f },
    { "compThreshold", 0.7f },
    { "compMix", 0.8f },
};

// First preset to turn compScHpf on; every preset that turns it on also sets compType to VCA.
constexpr PresetValue kPreset_BassTight[] = {
    { "eqLowGain", 1.5f },
    { "eqLmFreq", 300.0f },
    { "eqLmGain", -1.0f },
    { "eqHmFreq", 2000.0f },
    { "eqHmGain", 1.0f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.3f },
    { "compAttack", 0.06f },
    { "compRelease", 0.22f },
    { "compThreshold", 0.55f },
    { "compScHpf", 1.0f },   // on
};

// Its eqLowFreq of 60 is the lowest value any preset gives; Synth Bass, Kick Tight and Vintage
// Vibe use it too.
constexpr PresetValue kPreset_BassWarm[] = {
    { "tubeDrive", 0.25f },
    { "tubeType", 1.0f },   // Warm
    { "optLevelerAmount", 0.4f },
    { "eqLowFreq", 60.0f },
    { "eqLowGain", 3.0f },
    { "eqLmFreq", 250.0f },
    { "eqLmGain", 1.5f },
    { "eqHmGain", -1.5f },
    { "compInput", 0.15f },
    { "compThreshold", 0.7f },
    { "compMix", 0.85f },
    { "outTransformer", 1.0f },   // Fat
};

// Keeps its gains at 0.5, and unlike the other bass entries pairs the Transparent transformer with
// tubeSatDrive 0.
constexpr PresetValue kPreset_DIClean[] = {
    { "eqLowGain", 0.5f },
    { "eqHmGain", 0.5f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.22f },
    { "compAttack", 0.08f },
    { "compRelease", 0.3f },
    { "compThreshold", 0.65f },
    { "compScHpf", 1.0f },   // on
    { "tubeSatDrive", 0.0f },
    { "outTransformer", 2.0f },   // Transparent
};

// Its eqHmFreq of 1500 is the lowest upper-mid frequency of any preset.
constexpr PresetValue kPreset_BassPunch[] = {
    { "eqLowFreq", 70.0f },
    { "eqLowGain", 2.0f },
    { "eqLmFreq", 300.0f },
    { "eqLmGain", -0.5f },
    { "eqHmFreq", 1500.0f },
    { "eqHmGain", 2.0f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.3f },
    { "compAttack", 0.04f },
    { "compRelease", 0.17f },
    { "compThreshold", 0.5f },
    { "compScHpf", 1.0f },   // on
};

// Its compAttack of 0.01 is the smallest in the table; Synth Bass and Parallel Crush share it.
constexpr PresetValue kPreset_SlapBass[] = {
    { "eqLowGain", 2.5f },
    { "eqLmGain", -2.0f },
    { "eqHmFreq", 2500.0f },
    { "eqHmGain", 3.0f },
    { "eqHighGain", 2.0f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.36f },
    { "compAttack", 0.01f },
    { "compRelease", 0.13f },
    { "compThreshold", 0.45f },
    { "compScHpf", 1.0f },   // on
};

// Follows the Vintage Mic pattern of 100V, a Warm aged tube and the default compressor type, but
// without sagDepth.
constexpr PresetValue kPreset_UprightBass[] = {
    { "tubeDrive", 0.25f },
    { "tubeAge", 0.3f },
    { "tubeVoltage", 0.0f },   // 100V
    { "tubeType", 1.0f },   // Warm
    { "optLevelerAmount", 0.45f },
    { "eqLowFreq", 100.0f },
    { "eqLowGain", 2.0f },
    { "eqLmFreq", 400.0f },
    { "eqLmGain", 2.0f },
    { "eqLmQ", 1.5f },
    { "eqHmGain", -2.0f },
    { "compInput", 0.1f },
    { "compThreshold", 0.7f },
    { "compMix", 0.75f },
};

constexpr PresetValue kPreset_SynthBass[] = {
    { "eqLowFreq", 60.0f },
    { "eqLowGain", 4.0f },
    { "eqLmFreq", 350.0f },
    { "eqLmGain", -2.0f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.36f },
    { "compAttack", 0.01f },
    { "compRelease", 0.17f },
    { "compThreshold", 0.5f },
    { "compScHpf", 1.0f },   // on
    { "limiterCeiling", 0.95f },
};

// The only bass entry with the Aggressive tube type, and it also sets tubeSatAge.
constexpr PresetValue kPreset_BassGrowl[] = {
    { "tubeDrive", 0.4f },
    { "tubeType", 2.0f },   // Aggressive
    { "eqLowGain", 1.0f },
    { "eqLmFreq", 600.0f },
    { "eqLmGain", 3.0f },
    { "eqHmFreq", 2000.0f },
    { "eqHmGain", 1.5f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.3f },
    { "compAttack", 0.06f },
    { "compRelease", 0.22f },
    { "compThreshold", 0.55f },
    { "tubeSatDrive", 0.4f },
    { "tubeSatAge", 0.2f },
};

// At six values, the shortest list apart from the empty one behind Init / Flat.
constexpr PresetValue kPreset_DrumBusGlue[] = {
    { "eqLowGain", 0.5f },
    { "eqHmGain", 0.5f },
    { "compInput", 0.18f },
    { "compThreshold", 0.7f },
    { "compOutput", 0.52f },
    { "compMix", 0.6f },
};

// Sets compAttack above compRelease (0.35 against 0.22), as Snare Snap does; in every other preset
// that sets both, attack is no higher than release.
constexpr PresetValue kPreset_DrumPunch[] = {
    { "eqLowGain", 3.0f },
    { "eqLmGain", -2.0f },
    { "eqHmFreq", 4000.0f },
    { "eqHmGain", 2.0f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.3f },
    { "compAttack", 0.35f },
    { "compRelease", 0.22f },
    { "compThreshold", 0.45f },
    { "compScHpf", 1.0f },   // on
};

// The only preset that sets both Q values, eqLmQ and eqHmQ, at 1.5 each.
constexpr PresetValue kPreset_SnareSnap[] = {
    { "eqLowGain", -2.0f },
    { "eqLmFreq", 400.0f },
    { "eqLmGain", -1.5f },
    { "eqLmQ", 1.5f },
    { "eqHmFreq", 3500.0f },
    { "eqHmGain", 3.5f },
    { "eqHmQ", 1.5f },
    { "eqHighGain", 2.0f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.3f },
    { "compAttack", 0.25f },
    { "compRelease", 0.17f },
    { "compThreshold", 0.5f },
};

// Its eqLmGain of -3 is the deepest cut of that band in the table.
constexpr PresetValue kPreset_KickTight[] = {
    { "eqLowFreq", 60.0f },
    { "eqLowGain", 4.0f },
    { "eqLmFreq", 350.0f },
    { "eqLmGain", -3.0f },
    { "eqHmGain", 2.5f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.36f },
    { "compAttack", 0.06f },
    { "compRelease", 0.13f },
    { "compThreshold", 0.45f },
};

// Has both the highest eqHmFreq (8000) and the deepest eqLowGain cut (-3) of any preset.
constexpr PresetValue kPreset_OverheadBright[] = {
    { "eqLowGain", -3.0f },
    { "eqLmGain", -1.5f },
    { "eqHmFreq", 8000.0f },
    { "eqHmGain", 2.0f },
    { "eqHighFreq", 14000.0f },
    { "eqHighGain", 3.0f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.18f },
    { "compAttack", 0.3f },
    { "compRelease", 0.5f },
    { "compThreshold", 0.68f },
    { "tubeSatDrive", 0.0f },
};

// Uses the Slow time constant with compInput 0.2, and sets no tube values.
constexpr PresetValue kPreset_RoomBlend[] = {
    { "optLevelerAmount", 0.45f },
    { "eqLowFreq", 120.0f },
    { "eqLowGain", 1.5f },
    { "eqHmFreq", 5000.0f },
    { "eqHmGain", 1.5f },
    { "compTimeConst", 2.0f },   // Slow
    { "compInput", 0.2f },
    { "compThreshold", 0.65f },
    { "compMix", 0.7f },
};

// Its compInput of 0.3 is the highest among the drum entries; only Vintage Vibe goes higher.
constexpr PresetValue kPreset_VintageKit[] = {
    { "tubeDrive", 0.4f },
    { "tubeAge", 0.4f },
    { "tubeVoltage", 0.0f },   // 100V
    { "tubeType", 1.0f },   // Warm
    { "sagDepth", 0.4f },
    { "eqLowGain", 2.0f },
    { "eqHmGain", 2.0f },
    { "compInput", 0.3f },
    { "compThreshold", 0.65f },
    { "compMix", 0.75f },
    { "tubeSatDrive", 0.4f },
    { "tubeSatAge", 0.3f },
};

// Holds the table's extremes: the highest compRatio (0.95), attack equal to release at 0.01, the
// lowest compThreshold (0.25) and the lowest compMix (0.3).
constexpr PresetValue kPreset_ParallelCrush[] = {
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.95f },
    { "compAttack", 0.01f },
    { "compRelease", 0.01f },
    { "compThreshold", 0.25f },
    { "compMix", 0.3f },
    { "eqHighGain", 1.5f },
};

// The only preset that combines a compTimeConst with limiter values.
constexpr PresetValue kPreset_WarmMastering[] = {
    { "tubeDrive", 0.35f },
    { "tubeAge", 0.25f },
    { "tubeType", 1.0f },   // Warm
    { "optLevelerAmount", 0.25f },
    { "eqLowGain", 1.5f },
    { "eqHmGain", -1.0f },
    { "eqHighGain", 1.0f },
    { "compTimeConst", 2.0f },   // Slow
    { "compInput", 0.25f },
    { "compThreshold", 0.65f },
    { "compOutput", 0.55f },
    { "compMix", 0.8f },
    { "tubeSatDrive", 0.4f },
    { "tubeSatAge", 0.35f },
    { "limiterCeiling", 0.93f },
    { "limiterRelease", 0.4f },
};

// Has both the highest limiterCeiling (0.97) and the highest compOutput (0.65) in the table.
constexpr PresetValue kPreset_LoudPunchy[] = {
    { "tubeDrive", 0.25f },
    { "eqLowGain", 2.0f },
    { "eqLmGain", -1.0f },
    { "eqHmGain", 0.5f },
    { "eqHighGain", 1.5f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.22f },
    { "compAttack", 0.2f },
    { "compRelease", 0.42f },
    { "compThreshold", 0.55f },
    { "compOutput", 0.65f },
    { "compScHpf", 1.0f },   // on
    { "limiterCeiling", 0.97f },
    { "limiterRelease", 0.25f },
};

// Its limiterCeiling of 0.87 is the lowest, shared with Streaming Ready, and its limiterRelease of
// 0.2 is the shortest.
constexpr PresetValue kPreset_BroadcastSafe[] = {
    { "eqLowGain", -1.0f },
    { "eqLmGain", -0.5f },
    { "eqHmGain", 0.5f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.18f },
    { "compAttack", 0.13f },
    { "compRelease", 0.38f },
    { "compThreshold", 0.5f },
    { "compOutput", 0.55f },
    { "compScHpf", 1.0f },   // on
    { "tubeSatDrive", 0.0f },
    { "limiterCeiling", 0.87f },
    { "limiterRelease", 0.2f },
};

// The longest list, at 17 values, with the table's highest tubeDrive (0.55) and compMix (0.9) and
// the only eqHighFreq of 10000.
constexpr PresetValue kPreset_VintageVibe[] = {
    { "tubeDrive", 0.55f },
    { "tubeAge", 0.45f },
    { "tubeVoltage", 0.0f },   // 100V
    { "tubeType", 1.0f },   // Warm
    { "sagDepth", 0.45f },
    { "optLevelerAmount", 0.35f },
    { "eqLowFreq", 60.0f },
    { "eqLowGain", 3.0f },
    { "eqHighFreq", 10000.0f },
    { "eqHighGain", 2.0f },
    { "compTimeConst", 2.0f },   // Slow
    { "compInput", 0.35f },
    { "compThreshold", 0.6f },
    { "compOutput", 0.5f },
    { "compMix", 0.9f },
    { "tubeSatDrive", 0.5f },
    { "tubeSatAge", 0.45f },
};

// Its compThreshold of 0.78 is the highest in the table.
constexpr PresetValue kPreset_MixBusGlue[] = {
    { "optLevelerAmount", 0.15f },
    { "eqLowGain", 0.5f },
    { "eqHighGain", 0.5f },
    { "compInput", 0.15f },
    { "compThreshold", 0.78f },
    { "compOutput", 0.52f },
    { "compMix", 0.55f },
    { "tubeSatDrive", 0.15f },
    { "outTransformer", 2.0f },   // Transparent
};

// The only preset that sets sagDepth to 0; it also zeroes tubeSatDrive.
constexpr PresetValue kPreset_TransparentLoud[] = {
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.18f },
    { "compAttack", 0.2f },
    { "compRelease", 0.38f },
    { "compThreshold", 0.6f },
    { "compScHpf", 1.0f },   // on
    { "tubeSatDrive", 0.0f },
    { "sagDepth", 0.0f },
    { "limiterCeiling", 0.95f },
    { "limiterRelease", 0.28f },
    { "outTransformer", 2.0f },   // Transparent
};

// Shares Broadcast Safe's limiterCeiling of 0.87 but adds the leveler and the Transparent
// transformer.
constexpr PresetValue kPreset_StreamingReady[] = {
    { "optLevelerAmount", 0.3f },
    { "eqLowGain", -1.0f },
    { "eqHmGain", 0.5f },
    { "compType", 1.0f },   // VCA
    { "compRatio", 0.18f },
    { "compAttack", 0.15f },
    { "compRelease", 0.42f },
    { "compThreshold", 0.58f },
    { "compScHpf", 1.0f },   // on
    { "limiterCeiling", 0.87f },
    { "limiterRelease", 0.22f },
    { "outTransformer", 2.0f },   // Transparent
};

} // namespace

// Each count comes from std::size, so editing an array keeps its length right. The values pointer
// is nullptr only for Init / Flat, whose count is 0; since the loader resets parameters first,
// that entry leaves every reset parameter at its default. If kNumFactoryPresets exceeded the
// listed entries, the trailing ones would be value-initialized; listing more entries than that
// does not compile.
const std::array<FactoryPreset, kNumFactoryPresets> kFactoryPresets {{
    { "Init / Flat", 4, nullptr, 0 },
    { "Vocal Clean", 0, kPreset_VocalClean, static_cast<int> (std::size (kPreset_VocalClean)) },
    { "Vocal Presence", 0, kPreset_VocalPresence, static_cast<int> (std::size (kPreset_VocalPresence)) },
    { "Pop Vocal", 0, kPreset_PopVocal, static_cast<int> (std::size (kPreset_PopVocal)) },
    { "Rock Vocal", 0, kPreset_RockVocal, static_cast<int> (std::size (kPreset_RockVocal)) },
    { "Vintage Mic", 0, kPreset_VintageMic, static_cast<int> (std::size (kPreset_VintageMic)) },
    { "Breathy & Airy", 0, kPreset_BreathyAiry, static_cast<int> (std::size (kPreset_BreathyAiry)) },
    { "Thick & Dense", 0, kPreset_ThickDense, static_cast<int> (std::size (kPreset_ThickDense)) },
    { "Vocal Bus", 0, kPreset_VocalBus, static_cast<int> (std::size (kPreset_VocalBus)) },
    { "Acoustic Sparkle", 1, kPreset_AcousticSparkle, static_cast<int> (std::size (kPreset_AcousticSparkle)) },
    { "Acoustic Warm", 1, kPreset_AcousticWarm, static_cast<int> (std::size (kPreset_AcousticWarm)) },
    { "Electric Clean", 1, kPreset_ElectricClean, static_cast<int> (std::size (kPreset_ElectricClean)) },
    { "Electric Crunch", 1, kPreset_ElectricCrunch, static_cast<int> (std::size (kPreset_ElectricCrunch)) },
    { "Lead Solo", 1, kPreset_LeadSolo, static_cast<int> (std::size (kPreset_LeadSolo)) },
    { "Rhythm Tight", 1, kPreset_RhythmTight, static_cast<int> (std::size (kPreset_RhythmTight)) },
    { "Fingerpicked", 1, kPreset_Fingerpicked, static_cast<int> (std::size (kPreset_Fingerpicked)) },
    { "Slide Guitar", 1, kPreset_SlideGuitar, static_cast<int> (std::size (kPreset_SlideGuitar)) },
    { "Bass Tight", 2, kPreset_BassTight, static_cast<int> (std::size (kPreset_BassTight)) },
    { "Bass Warm", 2, kPreset_BassWarm, static_cast<int> (std::size (kPreset_BassWarm)) },
    { "DI Clean", 2, kPreset_DIClean, static_cast<int> (std::size (kPreset_DIClean)) },
    { "Bass Punch", 2, kPreset_BassPunch, static_cast<int> (std::size (kPreset_BassPunch)) },
    { "Slap Bass", 2, kPreset_SlapBass, static_cast<int> (std::size (kPreset_SlapBass)) },
    { "Upright Bass", 2, kPreset_UprightBass, static_cast<int> (std::size (kPreset_UprightBass)) },
    { "Synth Bass", 2, kPreset_SynthBass, static_cast<int> (std::size (kPreset_SynthBass)) },
    { "Bass Growl", 2, kPreset_BassGrowl, static_cast<int> (std::size (kPreset_BassGrowl)) },
    { "Drum Bus Glue", 3, kPreset_DrumBusGlue, static_cast<int> (std::size (kPreset_DrumBusGlue)) },
    { "Drum Punch", 3, kPreset_DrumPunch, static_cast<int> (std::size (kPreset_DrumPunch)) },
    { "Snare Snap", 3, kPreset_SnareSnap, static_cast<int> (std::size (kPreset_SnareSnap)) },
    { "Kick Tight", 3, kPreset_KickTight, static_cast<int> (std::size (kPreset_KickTight)) },
    { "Overhead Bright", 3, kPreset_OverheadBright, static_cast<int> (std::size (kPreset_OverheadBright)) },
    { "Room Blend", 3, kPreset_RoomBlend, static_cast<int> (std::size (kPreset_RoomBlend)) },
    { "Vintage Kit", 3, kPreset_VintageKit, static_cast<int> (std::size (kPreset_VintageKit)) },
    { "Parallel Crush", 3, kPreset_ParallelCrush, static_cast<int> (std::size (kPreset_ParallelCrush)) },
    { "Warm Mastering", 4, kPreset_WarmMastering, static_cast<int> (std::size (kPreset_WarmMastering)) },
    { "Loud & Punchy", 4, kPreset_LoudPunchy, static_cast<int> (std::size (kPreset_LoudPunchy)) },
    { "Broadcast Safe", 4, kPreset_BroadcastSafe, static_cast<int> (std::size (kPreset_BroadcastSafe)) },
    { "Vintage Vibe", 4, kPreset_VintageVibe, static_cast<int> (std::size (kPreset_VintageVibe)) },
    { "Mix Bus Glue", 4, kPreset_MixBusGlue, static_cast<int> (std::size (kPreset_MixBusGlue)) },
    { "Transparent Loud", 4, kPreset_TransparentLoud, static_cast<int> (std::size (kPreset_TransparentLoud)) },
    { "Streaming Ready", 4, kPreset_StreamingReady, static_cast<int> (std::size (kPreset_StreamingReady)) },
}};

} // namespace halvane
