#include "plugin/FactoryPresets.h"

// Placeholder table: names and categories only; the values come with the preset work.

namespace halvane
{

const std::array<FactoryPreset, kNumFactoryPresets> kFactoryPresets {{
    { "Init / Flat", 4, nullptr, 0 },
    { "Vocal Clean", 0, nullptr, 0 },
    { "Vocal Presence", 0, nullptr, 0 },
    { "Pop Vocal", 0, nullptr, 0 },
    { "Rock Vocal", 0, nullptr, 0 },
    { "Vintage Mic", 0, nullptr, 0 },
    { "Breathy & Airy", 0, nullptr, 0 },
    { "Thick & Dense", 0, nullptr, 0 },
    { "Vocal Bus", 0, nullptr, 0 },
    { "Acoustic Sparkle", 1, nullptr, 0 },
    { "Acoustic Warm", 1, nullptr, 0 },
    { "Electric Clean", 1, nullptr, 0 },
    { "Electric Crunch", 1, nullptr, 0 },
    { "Lead Solo", 1, nullptr, 0 },
    { "Rhythm Tight", 1, nullptr, 0 },
    { "Fingerpicked", 1, nullptr, 0 },
    { "Slide Guitar", 1, nullptr, 0 },
    { "Bass Tight", 2, nullptr, 0 },
    { "Bass Warm", 2, nullptr, 0 },
    { "DI Clean", 2, nullptr, 0 },
    { "Bass Punch", 2, nullptr, 0 },
    { "Slap Bass", 2, nullptr, 0 },
    { "Upright Bass", 2, nullptr, 0 },
    { "Synth Bass", 2, nullptr, 0 },
    { "Bass Growl", 2, nullptr, 0 },
    { "Drum Bus Glue", 3, nullptr, 0 },
    { "Drum Punch", 3, nullptr, 0 },
    { "Snare Snap", 3, nullptr, 0 },
    { "Kick Tight", 3, nullptr, 0 },
    { "Overhead Bright", 3, nullptr, 0 },
    { "Room Blend", 3, nullptr, 0 },
    { "Vintage Kit", 3, nullptr, 0 },
    { "Parallel Crush", 3, nullptr, 0 },
    { "Warm Mastering", 4, nullptr, 0 },
    { "Loud & Punchy", 4, nullptr, 0 },
    { "Broadcast Safe", 4, nullptr, 0 },
    { "Vintage Vibe", 4, nullptr, 0 },
    { "Mix Bus Glue", 4, nullptr, 0 },
    { "Transparent Loud", 4, nullptr, 0 },
    { "Streaming Ready", 4, nullptr, 0 },
}};

} // namespace halvane
