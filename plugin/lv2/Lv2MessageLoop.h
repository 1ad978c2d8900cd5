#pragma once

// Who runs JUCE's messages in the LV2 plug-in's process.
//
// While a UI is open, the host's UI thread does, from the UI's idle callback. While none is open,
// nobody does, and nothing needs to: the instances run no timers (the processor stops its parameter
// state's), so no message is posted between blocks, and the process does nothing between them. A
// message posted then (an oversampling change announcing the new latency) waits for the next UI.
// JUCE's own timer thread, once it runs (JUCE 7: after the first UI; JUCE 8: from the first
// instance), keeps its clock up to date ten times a second and posts nothing.
//
// The thread that creates or destroys an instance while no UI is open becomes JUCE's message
// thread for it, so that the processor's teardown, which takes the message thread's lock when
// called from elsewhere, never waits for a loop that does not run.
//
// All functions are for the host's instantiation and UI threads, never the audio thread.

namespace halvane::lv2::messages
{

void uiOpened();            // the calling thread becomes JUCE's message thread
void uiClosed();            // after the UI's editor is gone

/** Makes the calling thread JUCE's message thread when no UI is open. */
void adoptIfUnattended();

} // namespace halvane::lv2::messages
