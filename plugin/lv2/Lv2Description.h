#pragma once

// The LV2 bundle's description (Turtle), generated at build time from the parameter table and the
// factory presets: nothing in it is written by hand, so it cannot drift from the plug-in.
//   manifest.ttl  what the bundle holds: the plug-in, its UI, the presets
//   halvane.ttl   the plug-in's ports, features and extensions, and its UI
//   presets.ttl   the forty factory presets as port values (and their program)

#include <map>
#include <string>

namespace halvane::lv2
{

/** The three files by name, for a binary of this file name and a version "major.minor.patch".
    Builds a processor to read each preset's values as loading it gives them (needs JUCE's
    message manager). */
std::map<std::string, std::string> describeBundle (const std::string& binaryName, const std::string& version);

/** A number as Turtle reads it back exactly: the shortest text that round-trips the float, always
    with a decimal point or exponent. */
std::string turtleNumber (float value);

} // namespace halvane::lv2
