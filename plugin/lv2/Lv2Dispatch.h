#pragma once

// One step of JUCE's message loop on Linux, as the framework's own plug-in clients drive it from a
// host: dispatches one pending message or event; when none is pending, returns false at once
// (returnIfNone) or sleeps until one arrives.

// The framework's message-thread helpers name its X11 window system, whose declaration comes with
// the X headers: include this header first in its source file.
#ifndef JUCE_GUI_BASICS_INCLUDE_XHEADERS
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_MAJOR_VERSION >= 8
 #include <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>
#else
 #include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
#endif

namespace halvane::lv2
{

inline bool dispatchOneMessage (bool returnIfNone)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::detail::dispatchNextMessageOnSystemQueue (returnIfNone);
#else
    return juce::dispatchNextMessageOnSystemQueue (returnIfNone);
#endif
}

} // namespace halvane::lv2
