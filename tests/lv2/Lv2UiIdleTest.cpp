// The LV2 plug-in's UI as a host opens and closes it (the editor in a window of the host's, driven
// by the host's idle calls), and what the process does afterwards between blocks: with no UI open,
// nothing of the plug-in's wakes up. Needs a display (tests/support/run-with-xvfb.sh).
#include "tests/lv2/LilvWorld.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "tests/support/WindowManagerAtoms.h"

#include <X11/Xlib.h>   // after the test framework, whose names Xlib's macros (None, Bool) would take

#include <algorithm>
#include <chrono>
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
