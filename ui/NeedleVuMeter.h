#pragma once

// NeedleVuMeter: the editor's analogue-style level meter. Placeholder: for now it shows its face
// and its name; the printed scale, the needle and its ballistics (fed by the editor's timer from
// the processor's RMS levels) come with the meter's own drawing.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvane::ui
{

class NeedleVuMeter : public juce::Component
{
public:
    NeedleVuMeter();

    /** The name drawn under the face ("IN L", ...). */
    void setLabel (const juce::String& newLabel);

    /** The RMS level in dBFS that reads 0 VU. */
    void setReferenceDb (float newReferenceDb) noexcept { referenceDb = newReferenceDb; }

    void paint (juce::Graphics&) override;

private:
    float referenceDb = -18.0f;
    juce::String label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeedleVuMeter)
};

} // namespace halvane::ui
