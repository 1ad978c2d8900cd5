#pragma once

// Shared by the editor tests: a folder of the test's own, an editor on a fresh processor with its
// debug log moved into that folder, a guard that moves the editor's settings to a file of the
// test's own, finding controls by component id, synthetic mouse input, a recorder of what the host
// would see (parameter changes and change gestures) and one of the areas the editor repaints.

#include "plugin/DebugLog.h"
#include "plugin/EditorZoom.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "tests/support/ScopedTempFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace halvane::test
{

/** A folder of the test's own (see ScopedTempFolder), with a short way to name files in it. */
class TempFolder : public ScopedTempFolder
{
public:
    TempFolder() : ScopedTempFolder ("halvane-editor") {}
    juce::File operator/ (const char* name) const { return get().getChildFile (name); }
};

/** Closes an editor as a plug-in wrapper does: the processor is told before the editor is deleted
    (JUCE 8 keeps a plain pointer to its active editor until then). */
struct EditorCloser
{
    void operator() (juce::AudioProcessorEditor* editor) const
    {
        if (editor == nullptr)
            return;
        editor->processor.editorBeingDeleted (editor);
        delete editor;
    }
};

using OpenEditor = std::unique_ptr<HalvaneEditor, EditorCloser>;

/** Opens the processor's editor as a host does when the plug-in window opens. */
inline OpenEditor openEditor (HalvaneProcessor& processor)
{
    return OpenEditor (dynamic_cast<HalvaneEditor*> (processor.createEditorIfNeeded()));
}

/** Sends the editor's debug log line to a file of the test's own for the guard's life. */
class ScopedDebugLogFile
{
public:
    explicit ScopedDebugLogFile (const juce::File& file) { halvane::debuglog::setPath (file.getFullPathName().toStdString()); }
    ~ScopedDebugLogFile() { halvane::debuglog::setPath ({}); }
    ScopedDebugLogFile (const ScopedDebugLogFile&) = delete;
    ScopedDebugLogFile& operator= (const ScopedDebugLogFile&) = delete;
};

/** Sends the editor's settings (the zoom choice) to a file of the test's own for the guard's life,
    then back where they were. */
class ScopedZoomSettingsFile
{
public:
    explicit ScopedZoomSettingsFile (const juce::File& file) : previous (halvane::zoom::settingsFile())
    {
        halvane::zoom::setSettingsFile (file);
    }
    ~ScopedZoomSettingsFile() { halvane::zoom::setSettingsFile (previous); }
    ScopedZoomSettingsFile (const ScopedZoomSettingsFile&) = delete;
    ScopedZoomSettingsFile& operator= (const ScopedZoomSettingsFile&) = delete;

private:
    juce::File previous;
};

/** Records what a component (an editor) marks for repainting, in its own coordinates, from then
    on. It stands in for the component's cached image, through which every repaint of the
    component or of anything inside it passes; the component is made visible, as repaints of a
    hidden one go nowhere. Take no snapshot while recording: the stand-in draws nothing. */
class RepaintRecorder
{
public:
    explicit RepaintRecorder (juce::Component& c) : component (c)
    {
        component.setVisible (true);
        component.setCachedComponentImage (new Recorder (component, areas));   // owned by the component
        areas.clear();
    }
    ~RepaintRecorder() { component.setCachedComponentImage (nullptr); }
    RepaintRecorder (const RepaintRecorder&) = delete;
    RepaintRecorder& operator= (const RepaintRecorder&) = delete;

    /** The areas marked since the last call, and forgets them. */
    juce::RectangleList<int> take() { return std::exchange (areas, {}); }

private:
    struct Recorder : juce::CachedComponentImage
    {
        Recorder (juce::Component& c, juce::RectangleList<int>& list) : owner (c), marked (list) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { marked.add (owner.getLocalBounds()); return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { marked.add (area); return true; }
        void releaseResources() override {}
        juce::Component& owner;
        juce::RectangleList<int>& marked;
    };

    juce::Component& component;
    juce::RectangleList<int> areas;
};

/** A mouse event from the desktop's mouse at a position in a component. */
inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods,
                                      juce::Point<float> downPosition, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, downPosition, now, clicks, position != downPosition };
}

/** A left click at the component's centre, as the component receives it. */
inline void click (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    c.mouseDown (mouseEventAt (c, centre, juce::ModifierKeys::leftButtonModifier, centre));
    c.mouseUp (mouseEventAt (c, centre, juce::ModifierKeys(), centre));
}

/** A vertical drag of a knob by a number of pixels (positive = up), press to release. */
inline void dragUp (juce::Component& c, float pixels)
{
    const auto start = c.getLocalBounds().getCentre().toFloat();
    const auto end = start.translated (0.0f, -pixels);
    c.mouseDown (mouseEventAt (c, start, juce::ModifierKeys::leftButtonModifier, start));
    c.mouseDrag (mouseEventAt (c, start.translated (0.0f, -pixels / 2.0f), juce::ModifierKeys::leftButtonModifier, start));
    c.mouseDrag (mouseEventAt (c, end, juce::ModifierKeys::leftButtonModifier, start));
    c.mouseUp (mouseEventAt (c, end, juce::ModifierKeys(), start));
}

inline void doubleClick (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    click (c);
    c.mouseDoubleClick (mouseEventAt (c, centre, juce::ModifierKeys::leftButtonModifier, centre, 2));
}

/** What the host sees of the processor's parameters: every change with the gesture depth at that
    moment, and the gesture begin/end calls. */
class HostRecorder : public juce::AudioProcessorListener
{
public:
    struct Change
    {
        int parameterIndex;
        float normalisedValue;
        int gestureDepth;   // gestures open on that parameter when it changed
    };

    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value, depth (index) });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++depth (index);
        ++gesturesBegun;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        --depth (index);
        ++gesturesEnded;
    }

    /** Whether every recorded change came inside a gesture and every gesture was closed. */
    bool allChangesInsideGestures() const
    {
        for (const auto& c : changes)
            if (c.gestureDepth <= 0)
                return false;
        return gesturesBegun == gesturesEnded && gesturesBegun > 0;
    }

    std::vector<Change> changes;
    int gesturesBegun = 0, gesturesEnded = 0;

private:
    int& depth (int index)
    {
        if (static_cast<size_t> (index) >= depths.size())
            depths.resize (static_cast<size_t> (index) + 1, 0);
        return depths[static_cast<size_t> (index)];
    }

    juce::AudioProcessor& processor;
    std::vector<int> depths;
};

/** A processor with an open editor; the editor's debug log goes into the test's own folder. */
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (temp.isValid());
        reopenEditor();
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override { editor.reset(); }

    /** Closes the editor and opens a new one, as a host does when the window is closed and opened. */
    void reopenEditor()
    {
        editor.reset();
        editor = openEditor (processor);
    }

    /** A child of the content component by component id; fails the test when absent. */
    template <class ComponentType = juce::Component>
    ComponentType& find (const juce::String& componentId)
    {
        auto* c = dynamic_cast<ComponentType*> (editor->getContent().findChildWithID (componentId));
        if (c == nullptr)
            throw std::runtime_error (("no component " + componentId).toStdString());
        return *c;
    }

    /** Sets a parameter to a plain value as a host would (automation). */
    void setPlain (const char* id, float plain)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    float plain (const char* id) { return processor.getPlainValue (static_cast<halvane::params::Index> (halvane::params::indexOf (id))); }

    TempFolder temp;
    ScopedDebugLogFile log { temp / "vu_log.txt" };
    HalvaneProcessor processor;
    OpenEditor editor;
};

} // namespace halvane::test
