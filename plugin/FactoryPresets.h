#pragma once

// The forty factory presets: the host's programs and the editor's preset menu.

#include <array>

namespace halvane
{

struct PresetValue
{
    const char* paramId;   // a parameter id of the parameter table
    float value;           // plain value: float in its unit, choice index, bool 0/1
};

struct FactoryPreset
{
    const char* name;
    int category;                 // index into kPresetCategories
    const PresetValue* values;    // applied in order; nullptr for "Init / Flat"
    int numValues;
};

inline constexpr int kNumFactoryPresets = 40;

/** Oversampling is a quality choice that loading a preset keeps; only "Init / Flat" (the preset
    without values) resets it too. */
inline constexpr bool keepsOversampling (const FactoryPreset& preset) noexcept { return preset.values != nullptr; }

inline constexpr const char* kPresetCategories[] = { "VOCAL", "GUITAR", "BASS", "DRUMS", "MIX / MASTERING" };

extern const std::array<FactoryPreset, kNumFactoryPresets> kFactoryPresets;

} // namespace halvane
