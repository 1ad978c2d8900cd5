#pragma once

// Who runs JUCE's messages in the LV2 plug-in's process.
//
// While a UI is open, the host's UI thread does, from the UI's idle callback. Before any UI has
// been open (with JUCE 7), nothing needs to: no timer runs, and the process does nothing between
// blocks. Once JUCE's timer thread runs (after a UI has been shown; with JUCE 8 from the first
// instance), the parameter state's flush timer keeps posting messages, so while no UI is open a
// thread of ours runs JUCE's message loop, which sleeps until a message or event arrives (no
// polling), and serves the lock that an instance's teardown takes.
//
// All functions are for the host's instantiation and UI threads, never the audio thread.

namespace halvane::lv2::messages
{

void instanceCreated();
void instanceDestroyed();   // after the instance's processor is gone

void uiOpened();            // the calling thread becomes JUCE's message thread
void uiClosed();            // after the UI's editor is gone

/** Makes the calling thread JUCE's message thread when nothing else runs the messages (no UI
    open, no loop of ours). */
void adoptIfUnattended();

} // namespace halvane::lv2::messages
