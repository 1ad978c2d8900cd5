// Keys in the editor's real window (X server, real keyboard focus), driven through the window as a
// user's mouse and keyboard would: a key the user did not aim at a preset control never changes
// the settings, and a typed-value field opened with the mouse takes the keyboard at once.
//
// The sequence is the one that walked a host user through three presets: a click on a knob, a
// Ctrl+click on another, a right-press and release, a click, a right-press held for 0.8 s, "-3 dB"
// typed, Return; then more Returns and arrows.

#include "../plugin/EditorTestSupport.h"
#include "ScriptedDispatch.h"
#include "tests/support/WindowManagerAtoms.h"

#include <gtest/gtest.h>

using halvane::test::ScopedDebugLogFile;
using halvane::test::Script;
using halvane::test::TempFolder;

namespace
{
/** Mouse and keys through the editor's window, as the window system delivers them. */
class User
{
public:
    explicit User (juce::Component& editorToDrive) : editor (editorToDrive) {}

    juce::Point<float> centreOf (const juce::String& componentId) const
    {
        auto* control = find (componentId);
        return control != nullptr ? editor.getLocalPoint (control, control->getLocalBounds().getCentre()).toFloat()
                                  : juce::Point<float>();
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods) { send (at, mods); }
    void release (juce::Point<float> at) { send (at, {}); }
    void click (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        press (at, mods);
        release (at);
    }

    void type (const juce::String& text)
    {
        for (const auto c : text)
            key (juce::KeyPress (static_cast<int> (c), {}, c));
    }

    void key (const juce::KeyPress& keyPress)
    {
        if (auto* peer = editor.getPeer())
            peer->handleKeyPress (keyPress);
    }

    juce::Component* find (const juce::String& componentId) const
    {
        for (auto* c : editor.getChildren())
            for (auto* child : c->getChildren())
                if (child->getComponentID() == componentId)
                    return child;
        return nullptr;
    }

private:
    void send (juce::Point<float> at, juce::ModifierKeys mods)
    {
        // The keyboard's modifiers are the window system's, as Ctrl held down during the click.
        juce::ModifierKeys::currentModifiers = mods;
        if (auto* peer = editor.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
    }

    juce::Component& editor;
};
} // namespace

TEST (EditorKeys, KeysNeverReachAControlAndATypedValueTakesTheKeyboard)
{
    const halvane::test::WindowManagerAtoms atoms;
    ASSERT_TRUE (atoms.isValid()) << "no X display: run under tests/support/run-with-xvfb.sh";
    TempFolder temp;
    ASSERT_TRUE (temp.isValid());
    const ScopedDebugLogFile redirect (temp / "vu_log.txt");
    const halvane::test::ScopedZoomSettingsFile zoom (temp / "editor.settings");

    HalvaneProcessor processor;
    processor.loadFactoryPreset (1);   // "Vocal Clean"
    auto editor = halvane::test::openEditor (processor);
    User user (*editor);
    auto* trim = processor.getValueTreeState().getParameter ("inputTrim");
    const auto trimValue = [&] { return trim->convertFrom0to1 (trim->getValue()); };
    const auto field = [&] { return user.find ("valueEntry"); };

    // Nothing but the editor or the open field may hold the keyboard.
    const auto keyboardIsTheEditorsOrTheFields = [&]
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == nullptr || focused == editor.get() || focused == field();
    };
    const auto presetIsUnchanged = [&]
    {
        return processor.getCurrentProgram() == 1 && processor.getPresetName() == "Vocal Clean"
            && processor.getValueTreeState().getParameter ("compType")->getValue() == 1.0f;
    };

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys ctrlLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

    Script script;
    script.add ("the editor in a window of its own, with the keyboard", [&]
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->grabKeyboardFocus();
    }, [&] { return editor->getPeer() != nullptr && editor->getPeer()->isFocused(); });

    script.add ("a click on a knob", [&] { user.click (user.centreOf ("tubeDriveKnob"), left); },
                keyboardIsTheEditorsOrTheFields);
    script.add ("a Ctrl+click on another opens its field, which has the keyboard",
                [&] { user.click (user.centreOf ("compThresholdKnob"), ctrlLeft); },
                [&] { return field()->isVisible() && field()->hasKeyboardFocus (false); });
    script.add ("a right-press and release on a third moves the field there",
                [&] { user.click (user.centreOf ("tubeAgeKnob"), right); },
                [&] { return field()->isVisible() && field()->hasKeyboardFocus (false)
                             && field()->getBounds().contains (user.find ("tubeAgeKnob")->getBounds().getCentre()); });
    script.add ("a click elsewhere closes it for good", [&] { user.click ({ 700.0f, 790.0f }, left); },
                [&] { return ! field()->isVisible() && keyboardIsTheEditorsOrTheFields(); });
    juce::uint32 pressedAt = 0;
    script.add ("a right-press held on the input trim opens its field", [&]
    {
        user.press (user.centreOf ("inputTrimKnob"), right);
        pressedAt = juce::Time::getMillisecondCounter();
    }, [&] { return field()->isVisible() && field()->hasKeyboardFocus (false); });
    script.add ("held for 0.8 s, the field stays", [] {}, [&]
    {
        return juce::Time::getMillisecondCounter() - pressedAt >= 800 && field()->isVisible() && field()->hasKeyboardFocus (false);
    });
    script.add ("typed -3 dB and Return: the trim takes it, the preset stays", [&]
    {
        user.release (user.centreOf ("inputTrimKnob"));
        user.type ("-3 dB");
        user.key (juce::KeyPress (juce::KeyPress::returnKey));
    }, [&] { return ! field()->isVisible() && trimValue() == -3.0f && presetIsUnchanged(); });
    script.add ("three more Returns and the arrows change nothing", [&]
    {
        for (int i = 0; i < 3; ++i)
            user.key (juce::KeyPress (juce::KeyPress::returnKey));
        for (const auto arrow : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::leftKey, juce::KeyPress::rightKey })
            user.key (juce::KeyPress (arrow));
    }, [&] { return trimValue() == -3.0f && presetIsUnchanged() && keyboardIsTheEditorsOrTheFields(); });
    script.add ("done", [&] { editor->removeFromDesktop(); });

    script.run();

    // Nothing of the editor but the field may take the keyboard at all.
    std::function<void (juce::Component&)> check = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            EXPECT_TRUE (! child->getWantsKeyboardFocus() || child == field()) << child->getComponentID();
            check (*child);
        }
    };
    check (*editor);
}
