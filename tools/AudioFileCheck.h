#pragma once

// Whether an audio file holds all the audio its header promises. The framework's readers take the
// length from the header and read silence where the file ends early, so a file cut short (a copy
// that stopped, a recorder that crashed) would render as if it were complete. For WAV and AIFF
// this walks the container's chunks itself, finds where the sample data starts and how many bytes
// a frame takes, and compares the bytes the header's length needs with the bytes the file has.
// A FLAC file is decoded once with libFLAC: its frames counted, each frame's CRC and the whole
// stream's MD5 checked.

#include <juce_core/juce_core.h>

#include <optional>

namespace halvane::tools
{

/** Nothing when the file holds every one of framesPromised frames (the length its reader reports)
    intact, or is not WAV (RIFF, RIFX, RF64), AIFF or FLAC; otherwise one line saying how much
    audio the header promises and how much the file holds, or that a FLAC file's audio is damaged. */
std::optional<juce::String> missingAudio (const juce::File& file, juce::int64 framesPromised, double sampleRate);

} // namespace halvane::tools
