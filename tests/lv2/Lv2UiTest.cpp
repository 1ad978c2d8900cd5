// The LV2 plug-in's UI as a host runs it (the editor in a window of the host's, driven by the
// host's idle calls): what it writes to the host's control ports as the user steps through the
// presets, and what the process does between blocks once it is closed (nothing of the plug-in's
// wakes up). Needs a display (tests/support/run-with-xvfb.sh).
#include "tests/lv2/LilvWorld.h"

#include "plugin/FactoryPresets.h"
#include "plugin/lv2/Lv2Ports.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "tests/support/WindowManagerAtoms.h"

#include <X11/Xlib.h>   // after the test framework, whose names Xlib's macros (None, Bool) would take

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
using halvane::test::LilvHost;
using halvane::test::Uis;

/** Voluntary context switches (sleeps that a wake-up ended) of every thread of this process but the
    calling one, by thread id, with the thread's name. */
std::map<int, std::pair<std::string, long>> otherThreadsWakeUps()
{
    std::map<int, std::pair<std::string, long>> threads;
    const auto self = static_cast<int> (gettid());
    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        const int tid = std::stoi (entry.path().filename().string());
        if (tid == self)
            continue;
        std::ifstream status (entry.path() / "status");
        std::string line, name;
        long switches = 0;
        while (std::getline (status, line))
        {
            if (line.rfind ("Name:", 0) == 0)
                name = line.substr (6);
            else if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                switches = std::stol (line.substr (24));
        }
        threads[tid] = { name, switches };
    }
    return threads;
}

/** The wake-ups each other thread had over a period in which the calling thread sleeps. */
std::map<int, std::pair<std::string, long>> wakeUpsOver (std::chrono::milliseconds period)
{
    const auto before = otherThreadsWakeUps();
    std::this_thread::sleep_for (period);
    auto after = otherThreadsWakeUps();
    for (auto& [tid, thread] : after)
        if (const auto it = before.find (tid); it != before.end())
            thread.second -= it->second.second;
    return after;
}

std::string describe (const std::map<int, std::pair<std::string, long>>& threads)
{
    std::ostringstream out;
    for (const auto& [tid, thread] : threads)
        out << "  " << thread.first << " (" << tid << "): " << thread.second << "\n";
    return out.str();
}

/** A host's window for the UI and the features a host offers it. */
class UiHost
{
public:
    explicit UiHost (LilvHost& w) : world (w)
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            throw std::runtime_error ("no display");
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1440, 800, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);
    }

    ~UiHost()
    {
        XDestroyWindow (display, parent);
        XCloseDisplay (display);
    }

    UiHost (const UiHost&) = delete;
    UiHost& operator= (const UiHost&) = delete;

    LilvHost& world;
    Display* display = nullptr;
    Window parent = 0;
};
} // namespace

TEST (Lv2Ui, AfterTheEditorClosedNothingOfOursWakesBetweenBlocks)
{
    LilvHost w;
    LV2_Feature mapFeature { LV2_URID__map, w.map() };
    const LV2_Feature* pluginFeatures[] = { &mapFeature, nullptr };
    LilvInstance* instance = lilv_plugin_instantiate (w.plugin(), 48000.0, pluginFeatures);
    ASSERT_NE (instance, nullptr);

    // The UI from the same binary, as a host loads it.
    const Uis uis (lilv_plugin_get_uis (w.plugin()));
    const LilvUI* ui = lilv_uis_get (uis.get(), lilv_uis_begin (uis.get()));
    ASSERT_NE (ui, nullptr);
    char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
    void* library = dlopen (binary, RTLD_NOW);
    lilv_free (binary);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto descriptorOf = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
    ASSERT_NE (descriptorOf, nullptr);
    const LV2UI_Descriptor* descriptor = descriptorOf (0);
    ASSERT_NE (descriptor, nullptr);

    const halvane::test::WindowManagerAtoms atoms;
    UiHost host (w);
    LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance) };
    LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (host.parent) };
    const LV2_Feature* uiFeatures[] = { &mapFeature, &instanceAccess, &parentFeature, nullptr };

    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    ASSERT_NE (idle, nullptr);

    // Opened, shown for a while (its timer, its first paints), and closed, twice over.
    for (int round = 0; round < 2; ++round)
    {
        LV2UI_Widget widget = nullptr;
        LV2UI_Handle handle = descriptor->instantiate (
            descriptor, halvane::lv2::kPluginUri, "", [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}, nullptr,
            &widget, uiFeatures);
        ASSERT_NE (handle, nullptr);
        EXPECT_NE (widget, nullptr);
        for (int tick = 0; tick < 45; ++tick)
        {
            idle->idle (handle);
            std::this_thread::sleep_for (std::chrono::milliseconds (33));
        }
        descriptor->cleanup (handle);
    }

    // The host runs no blocks (a stopped engine or a bypassed track): no thread of the plug-in's
    // wakes, no timer runs and no message is posted. The one thread that may wake is JUCE's timer
    // thread, which keeps its clock up to date every 100 ms once it runs (JUCE 7: from the first
    // editor; JUCE 8: from the first instance); a timer left running would add its callbacks to it.
    const auto closed = wakeUpsOver (std::chrono::milliseconds (3000));
    long awake = 0, mostWakeUps = 0;
    for (const auto& [tid, thread] : closed)
        if (thread.second > 0)
        {
            ++awake;
            mostWakeUps = std::max (mostWakeUps, thread.second);
            EXPECT_NE (thread.first.rfind ("Halvane", 0), 0u) << thread.first << " woke " << thread.second << " times";
        }
    EXPECT_LE (awake, 1) << "wake-ups in 3 s with the editor closed:\n" << describe (closed);
    EXPECT_LE (mostWakeUps, 33) << "wake-ups in 3 s with the editor closed:\n" << describe (closed);

    lilv_instance_free (instance);
    dlclose (library);
}

namespace
{
/** What the UI wrote to each port, as a host keeps it (the port's value), from the defaults on. */
struct PortWrites
{
    std::array<float, halvane::lv2::numPorts> values {};
    int count = 0;

    PortWrites()
    {
        for (int i = 0; i < halvane::params::count; ++i)
            values[halvane::lv2::parameterPort (i)] = halvane::lv2::defaultPortValue (i);
    }

    static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        auto& self = *static_cast<PortWrites*> (controller);
        if (format == 0 && size == sizeof (float) && port < halvane::lv2::numPorts)
        {
            std::memcpy (&self.values[port], buffer, sizeof (float));
            ++self.count;
        }
    }
};

/** A click of the left button at a point of a window, through the X server's test extension (as
    a user's mouse: xdotool), the window's point found on the screen first. */
bool click (Display* display, Window window, int x, int y)
{
    int screenX = 0, screenY = 0;
    Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &screenX, &screenY, &child);
    const auto command = "xdotool mousemove " + std::to_string (screenX) + " " + std::to_string (screenY) + " click 1";
    return std::system (command.c_str()) == 0;
}
} // namespace

TEST (Lv2Ui, WhatTheUiWritesToTheHostsPortsIsEachPortsOwnValue)
{
    // The user steps through the factory presets with the preset arrow: for each parameter that
    // changes, the UI writes the port's own value (a knob in the panel's unit, a choice as its
    // index, a switch as 0/1). After each step, the host's ports hold the preset's values.
    LilvHost w;
    LV2_Feature mapFeature { LV2_URID__map, w.map() };
    const LV2_Feature* pluginFeatures[] = { &mapFeature, nullptr };
    LilvInstance* instance = lilv_plugin_instantiate (w.plugin(), 48000.0, pluginFeatures);
    ASSERT_NE (instance, nullptr);

    const Uis uis (lilv_plugin_get_uis (w.plugin()));
    const LilvUI* ui = lilv_uis_get (uis.get(), lilv_uis_begin (uis.get()));
    char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
    void* library = dlopen (binary, RTLD_NOW);
    lilv_free (binary);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto* descriptor = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")) (0);
    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));

    const halvane::test::WindowManagerAtoms atoms;
    UiHost host (w);
    LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance) };
    LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (host.parent) };
    const LV2_Feature* uiFeatures[] = { &mapFeature, &instanceAccess, &parentFeature, nullptr };
    PortWrites ports;
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle handle = descriptor->instantiate (descriptor, halvane::lv2::kPluginUri, "", PortWrites::write, &ports,
                                                   &widget, uiFeatures);
    ASSERT_NE (handle, nullptr);
    const auto idleFor = [&] (int ticks)
    {
        for (int tick = 0; tick < ticks; ++tick)
        {
            idle->idle (handle);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    };
    idleFor (30);

    namespace params = halvane::params;
    for (int preset = 1; preset < halvane::kNumFactoryPresets; ++preset)
    {
        SCOPED_TRACE (halvane::kFactoryPresets[static_cast<size_t> (preset)].name);
        const int writesBefore = ports.count;
        // The "next preset" arrow, at (310, 62, 22, 22) on the panel, the editor at its design size.
        ASSERT_TRUE (click (host.display, reinterpret_cast<Window> (widget), 321, 73)) << "xdotool";
        idleFor (10);
        EXPECT_GT (ports.count, writesBefore) << "the step wrote nothing";

        // The preset's values: defaults, then its own, each on its parameter's step; the
        // oversampling choice stays as it was.
        std::array<float, params::count> plain {};
        for (int i = 0; i < params::count; ++i)
            plain[static_cast<size_t> (i)] = params::kParameters[static_cast<size_t> (i)].defaultValue;
        const auto& p = halvane::kFactoryPresets[static_cast<size_t> (preset)];
        for (int v = 0; v < p.numValues; ++v)
        {
            const auto index = params::indexOf (p.values[v].paramId);
            const auto& info = params::kParameters[static_cast<size_t> (index)];
            const float value = std::clamp (p.values[v].value, info.minimum, info.maximum);
            plain[static_cast<size_t> (index)] = info.kind == params::Kind::floating
                                                      ? info.minimum + info.interval * std::round ((value - info.minimum) / info.interval)
                                                      : std::round (value);
        }
        for (int i = 0; i < params::count; ++i)
        {
            if (i == params::oversample)
                continue;
            const auto expected = halvane::lv2::portValue (i, plain[static_cast<size_t> (i)]);
            EXPECT_NEAR (ports.values[halvane::lv2::parameterPort (i)], expected, 1e-3f * std::max (1.0f, std::abs (expected)))
                << params::kParameters[static_cast<size_t> (i)].id;
        }
    }

    descriptor->cleanup (handle);
    lilv_instance_free (instance);
    dlclose (library);
}
