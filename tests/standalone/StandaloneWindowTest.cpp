// The built Standalone in a real X server (a virtual one: CTest runs this program under run-with-xvfb.sh,
// where there is no sound card either). The window must open, show the editor exactly as it is
// drawn off screen (panel, knob pictures, text: not a blank or a generic editor), and close
// cleanly when the window manager asks it to: exit status 0, no report from JUCE's leak detector.

#include "../plugin/EditorTestSupport.h"
#include "tests/support/WindowManagerAtoms.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <iostream>
#include <thread>

using halvane::test::ScopedDebugLogFile;
using halvane::test::TempFolder;

namespace
{
using Clock = std::chrono::steady_clock;

/** A connection to the X server named by DISPLAY. */
class XConnection
{
public:
    XConnection() : display (XOpenDisplay (nullptr))
    {
        // The window tree is walked while the application creates and destroys windows: a window
        // that goes between the listing and the question about it gives BadWindow, which Xlib's
        // default handler answers by ending the process. Such a window is simply not the one
        // searched for.
        previousHandler = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    }
    ~XConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
        XSetErrorHandler (previousHandler);
    }
    XConnection (const XConnection&) = delete;
    XConnection& operator= (const XConnection&) = delete;

    Display* get() const { return display; }

    /** A viewable window whose name is `name`, searched from the root down; 0 if none. */
    Window findViewableWindow (const char* name) const { return search (DefaultRootWindow (display), name); }

    /** Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW). */
    void requestClose (Window window) const
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long> (XInternAtom (display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);
    }

private:
    Window search (Window window, const char* name) const
    {
        // WM_NAME as raw bytes: JUCE stores it as UTF8_STRING, which XFetchName does not return.
        XTextProperty property {};
        if (XGetWMName (display, window, &property) != 0 && property.value != nullptr)
        {
            const bool matches = std::string (reinterpret_cast<const char*> (property.value), property.nitems) == name;
            XFree (property.value);
            XWindowAttributes attributes {};
            if (matches && XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
                return window;
        }

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count && found == 0; ++i)
                found = search (children[i], name);
            if (children != nullptr)
                XFree (children);
        }
        return found;
    }

    Display* display;
    XErrorHandler previousHandler = nullptr;
};

/** The editor drawn off screen in this process after its first tick: what the window must show. */
juce::Image referenceEditor (const juce::File& logFile)
{
    const ScopedDebugLogFile redirect (logFile);
    HalvaneProcessor processor;
    const auto editor = halvane::test::openEditor (processor);
    editor->timerCallback();
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
}

bool closeEnough (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** Where a patch of the reference (at patchOrigin) sits in the screen capture, exactly; or none. */
std::optional<juce::Point<int>> locate (const juce::Image& screen, const juce::Image& reference, juce::Rectangle<int> patch)
{
    const juce::Image::BitmapData s (screen, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData r (reference, juce::Image::BitmapData::readOnly);
    for (int y = 0; y + patch.getHeight() <= screen.getHeight(); ++y)
        for (int x = 0; x + patch.getWidth() <= screen.getWidth(); ++x)
        {
            bool match = true;
            for (int py = 0; py < patch.getHeight() && match; ++py)
                for (int px = 0; px < patch.getWidth() && match; ++px)
                    match = closeEnough (s.getPixelColour (x + px, y + py), r.getPixelColour (patch.getX() + px, patch.getY() + py), 2);
            if (match)
                return juce::Point<int> (x - patch.getX(), y - patch.getY());
        }
    return std::nullopt;
}

/** Fraction of the reference's pixels that the capture shows at an offset. */
double matchingFraction (const juce::Image& screen, const juce::Image& reference, juce::Point<int> offset)
{
    const juce::Image::BitmapData s (screen, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData r (reference, juce::Image::BitmapData::readOnly);
    long matching = 0, total = 0;
    for (int y = 0; y < reference.getHeight(); ++y)
        for (int x = 0; x < reference.getWidth(); ++x)
        {
            ++total;
            const int sx = x + offset.x, sy = y + offset.y;
            if (sx >= 0 && sy >= 0 && sx < screen.getWidth() && sy < screen.getHeight()
                && closeEnough (s.getPixelColour (sx, sy), r.getPixelColour (x, y), 8))
                ++matching;
        }
    return static_cast<double> (matching) / static_cast<double> (total);
}

juce::Image captureScreen (const juce::File& file)
{
    file.deleteFile();
    juce::ChildProcess import;
    if (! import.start (juce::StringArray { "import", "-window", "root", file.getFullPathName() }, 0))
        return {};
    import.waitForProcessToFinish (20000);
    return juce::ImageFileFormat::loadFrom (file);
}

bool waitUntil (const std::function<bool()>& condition, std::chrono::seconds timeout)
{
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
    }
    return condition();
}
} // namespace

TEST (StandaloneWindow, OpensShowsTheEditorAndClosesCleanly)
{
    const halvane::test::WindowManagerAtoms atoms;
    XConnection x;
    ASSERT_NE (x.get(), nullptr) << "no X display: run under tests/support/run-with-xvfb.sh";

    TempFolder temp;
    ASSERT_TRUE (temp.isValid());
    const auto home = temp / "home";
    ASSERT_TRUE (home.createDirectory().wasOk());
    const auto output = temp / "output.txt", status = temp / "status.txt";

    const auto reference = referenceEditor (temp / "vu_log.txt");
    ASSERT_EQ (reference.getWidth(), 1440);

    // The Standalone with a home of its own (its settings file goes there); the shell records its
    // real exit status, a crash included (128 + signal).
    const auto command = "env HOME='" + home.getFullPathName() + "' '" + juce::String (HALVANE_STANDALONE_EXE) + "' > '"
                         + output.getFullPathName() + "' 2>&1; echo $? > '" + status.getFullPathName() + "'";
    juce::ChildProcess standalone;
    ASSERT_TRUE (standalone.start (juce::StringArray { "/bin/sh", "-c", command }, 0));

    Window window = 0;
    EXPECT_TRUE (waitUntil ([&] { return (window = x.findViewableWindow ("Halvane")) != 0; }, std::chrono::seconds (30)))
        << "the Standalone's window did not open; its output:\n" << output.loadFileAsString();

    if (window != 0)
    {
        // The editor appears in the window as drawn off screen. The input trim knob (pointer, cap,
        // shadow) locates it; then nearly every pixel must match (the mouse may hover a control).
        juce::Image screen;
        std::optional<juce::Point<int>> offset;
        waitUntil ([&]
        {
            screen = captureScreen (temp / "screen.png");
            offset = screen.isValid() ? locate (screen, reference, { 40, 268, 86, 86 }) : std::nullopt;
            return offset.has_value();
        }, std::chrono::seconds (20));

        ASSERT_TRUE (screen.isValid()) << "import could not capture the screen";
        ASSERT_TRUE (offset.has_value()) << "the editor's knob was not found on screen";
        EXPECT_GT (matchingFraction (screen, reference, *offset), 0.98);
    }

    // Closed as a user closes it: the window manager's close button, pressed again every 2 s while
    // the window is still there. Once, under a machine loaded by parallel builds, the first request
    // went unanswered (a request that reaches the application while it is still starting up is not
    // acted upon); a user would press the button again. The Standalone must be gone within a minute.
    int closeRequests = 0;
    const bool quit = waitUntil ([&]
    {
        if (! standalone.isRunning())
            return true;
        if (const auto current = x.findViewableWindow ("Halvane"); current != 0 && closeRequests < 30)
        {
            x.requestClose (current);
            ++closeRequests;
        }
        return standalone.waitForProcessToFinish (2000);
    }, std::chrono::seconds (60));
    ASSERT_TRUE (quit) << "the Standalone did not quit within a minute of " << closeRequests << " close requests";
    if (closeRequests > 1)
        std::cout << "the Standalone quit after " << closeRequests << " close requests\n";
    waitUntil ([&] { return status.existsAsFile() && status.loadFileAsString().trim().isNotEmpty(); }, std::chrono::seconds (5));
    const auto log = output.loadFileAsString();
    EXPECT_EQ (status.loadFileAsString().trim(), "0") << log;
    EXPECT_FALSE (log.contains ("Leaked objects") || log.contains ("LeakedObjectDetector")) << log;
}
