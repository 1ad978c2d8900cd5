// What instances of the built plug-in cost while nothing happens: silence in, meters at rest, no
// one touching anything. Loads N instances of the LV2 or VST3 binary through JUCE's hosting (in
// this process, as a host would), runs an audio thread that hands each of them a 512-sample block
// of silence every 10.7 ms (48 kHz), optionally opens every editor (needs a display), lets it
// settle, then counts for each thread of the process its wake-ups (voluntary context switches: a
// preemption by another busy program is not a wake-up) and CPU time
// from /proc. The audio thread is reported apart; "beyond audio" is every other thread, the host's
// own (this program's message loop, which sleeps until an event arrives) included, so the same
// figures with no instance are printed first for comparison.
//
//   halvane_idle_cost [--seconds S] [--formats LV2,VST3] [--instances 1,16] [--editors closed,open]
//   tests/support/run-with-xvfb.sh build/benchmarks/halvane_idle_cost     (editors open need a display)

#include "tests/support/PluginLoading.h"
#include "tests/support/TolerateXErrors.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

int mainThreadId = 0;     // runs the host's message loop
int runnerThreadId = 0;   // loads the instances and measures

struct ThreadSample
{
    std::string name;
    long long switches = 0;   // voluntary context switches: each time the thread slept and was woken
    long long cpuTicks = 0;   // user + system
};

std::map<int, ThreadSample> sampleThreads()
{
    std::map<int, ThreadSample> result;
    const juce::File tasks ("/proc/self/task");
    for (const auto& entry : juce::RangedDirectoryIterator (tasks, false, "*", juce::File::findDirectories))
    {
        const auto dir = entry.getFile();
        ThreadSample s;
        s.name = dir.getChildFile ("comm").loadFileAsString().trim().toStdString();
        for (const auto& line : juce::StringArray::fromLines (dir.getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches"))
                s.switches += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        // Fields after the parenthesised name: utime and stime are the 12th and 13th.
        const auto stat = dir.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false);
        const auto fields = juce::StringArray::fromTokens (stat, " ", "");
        if (fields.size() > 13)
            s.cpuTicks = fields[12].getLargeIntValue() + fields[13].getLargeIntValue();
        result[dir.getFileName().getIntValue()] = s;
    }
    return result;
}

struct Figures
{
    double wakeups = 0.0, cpuPercent = 0.0;
};

/** Runs instances' blocks on a thread of its own at the pace of a 48 kHz, 512-sample host. */
class AudioThread
{
public:
    explicit AudioThread (std::vector<juce::AudioPluginInstance*> plugins) : instances (std::move (plugins))
    {
        thread = std::thread ([this]
        {
            tid = static_cast<int> (gettid());
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            auto next = std::chrono::steady_clock::now();
            while (! stop.load())
            {
                for (auto* p : instances)
                {
                    buffer.clear();
                    p->processBlock (buffer, midi);
                }
                next += std::chrono::microseconds (10667);
                std::this_thread::sleep_until (next);
            }
        });
        while (tid.load() == 0)
            std::this_thread::yield();
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    int threadId() const { return tid.load(); }

private:
    std::vector<juce::AudioPluginInstance*> instances;
    std::atomic<bool> stop { false };
    std::atomic<int> tid { 0 };
    std::thread thread;
};

template <typename Fn>
void onMessageThread (Fn&& fn)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&] { fn(); done.signal(); });
    done.wait (-1);
}

/** One measurement: instances of a format (none for the host alone), editors open or not. */
void measure (const juce::String& format, int count, bool editors, double seconds)
{
    std::vector<halvane::test::LoadedPlugin> loaded;
    std::vector<std::unique_ptr<juce::AudioProcessorEditor>> windows;
    std::vector<juce::AudioPluginInstance*> instances;

    onMessageThread ([&]
    {
        for (int i = 0; i < count; ++i)
        {
            loaded.push_back (halvane::test::loadPlugin (format));
            auto* instance = loaded.back().instance.get();
            if (instance == nullptr)
                continue;
            instance->setPlayConfigDetails (2, 2, 48000.0, 512);
            instance->prepareToPlay (48000.0, 512);
            instances.push_back (instance);
            if (editors)
                if (auto* editor = instance->createEditorIfNeeded())
                {
                    windows.emplace_back (editor);
                    editor->setVisible (true);
                    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
                }
        }
    });

    const char* state = count == 0 ? "-" : editors ? "open" : "closed";
    if (static_cast<int> (instances.size()) != count)
    {
        std::printf ("%-5s %9d  %-7s  (the plug-in did not load)\n", format.toRawUTF8(), count, state);
        return;
    }

    {
        AudioThread audio (instances);
        std::this_thread::sleep_for (std::chrono::seconds (2));   // settle: meters fall to rest

        const auto before = sampleThreads();
        std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
        const auto after = sampleThreads();
        const double hz = static_cast<double> (sysconf (_SC_CLK_TCK));

        Figures audioFigures, others;
        std::vector<std::pair<std::string, Figures>> busy;   // every other thread that woke up
        for (const auto& [tid, a] : after)
        {
            const auto b = before.find (tid);
            const auto switches = a.switches - (b != before.end() ? b->second.switches : 0);
            const auto ticks = a.cpuTicks - (b != before.end() ? b->second.cpuTicks : 0);
            const Figures f { static_cast<double> (switches) / seconds, 100.0 * static_cast<double> (ticks) / hz / seconds };
            auto& sum = tid == audio.threadId() ? audioFigures : others;
            sum.wakeups += f.wakeups;
            sum.cpuPercent += f.cpuPercent;
            if (tid != audio.threadId() && switches > 0)
            {
                // This program's own threads are named; a thread the plug-in or the framework's
                // hosting started without a name of its own carries the program's name.
                const auto role = tid == mainThreadId ? std::string ("host message loop")
                                : tid == runnerThreadId ? std::string ("measuring thread")
                                                        : a.name;
                busy.emplace_back (role, f);
            }
        }

        std::printf ("%-5s %9d  %-7s  %10.1f  %8.2f  %10.1f  %8.2f  ", format.toRawUTF8(), count, state, others.wakeups,
                     others.cpuPercent, audioFigures.wakeups, audioFigures.cpuPercent);
        for (const auto& [name, f] : busy)
            std::printf (" [%s %.1f/s %.2f%%]", name.c_str(), f.wakeups, f.cpuPercent);
        std::printf ("\n");
        std::fflush (stdout);
    }

    onMessageThread ([&]
    {
        windows.clear();
        for (auto* instance : instances)
            instance->releaseResources();
        loaded.clear();
    });
}

juce::StringArray listOption (const juce::StringArray& args, const char* name, const char* fallback)
{
    const int i = args.indexOf (name);
    return juce::StringArray::fromTokens (i >= 0 && i + 1 < args.size() ? args[i + 1] : juce::String (fallback), ",", "");
}

} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const double seconds = juce::jmax (1.0, listOption (args, "--seconds", "10")[0].getDoubleValue());
    const auto formats = listOption (args, "--formats", "LV2,VST3");
    const auto counts = listOption (args, "--instances", "1,16");
    auto editorStates = listOption (args, "--editors", "closed,open");
    if (std::getenv ("DISPLAY") == nullptr)
        editorStates.removeString ("open");

    juce::ScopedJuceInitialiser_GUI juce;
    if (editorStates.contains ("open"))
    {
        juce::Desktop::getInstance();   // connects to the display
        halvane::test::tolerateXErrors();
    }
    mainThreadId = static_cast<int> (gettid());
    std::thread runner ([&]
    {
        runnerThreadId = static_cast<int> (gettid());
        std::printf ("format instances  editors  wakeups/s     CPU %%   audio thread: wakeups/s, CPU %%   [each other thread that woke]\n");
        std::printf ("                           (beyond the audio thread)\n");
        measure ("none", 0, false, seconds);
        for (const auto& format : formats)
            for (const auto& editorState : editorStates)
                for (const auto& count : counts)
                    measure (format, count.getIntValue(), editorState == "open", seconds);
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });

    // The host's message loop: sleeps until a message or an event arrives.
    juce::MessageManager::getInstance()->runDispatchLoop();
    runner.join();
    return 0;
}
