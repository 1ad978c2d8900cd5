// What drawing the editor costs, without a display: a full paint of the window at the design size
// and at half size, and one timer tick's repaint of the animated areas (tube glow, gain-reduction
// ladder, the four needle meters, the peak ladders, the limiter lamp) at the design size. The
// full paints reuse the editor's static layer as a window does between changes;
// fullPaintRebuildingTheStaticLayer switches the compressor type before every paint, so that the
// layer is drawn anew each time (the first paint, a resize, a type change).
//
//   build/benchmarks/halvane_paint_benchmarks --benchmark_min_time=1

#include "plugin/DebugLog.h"
#include "plugin/EditorZoom.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace
{
/** A processor with its editor open at a window size, after one timer tick. */
struct OpenEditor
{
    explicit OpenEditor (int width, int height)
    {
        halvane::debuglog::setPath ("/dev/null");
        halvane::zoom::setSettingsFile (juce::File ("/dev/null"));
        editor.reset (dynamic_cast<HalvaneEditor*> (processor.createEditorIfNeeded()));
        editor->setSize (width, height);
        editor->timerCallback();
    }

    ~OpenEditor()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    HalvaneProcessor processor;
    std::unique_ptr<HalvaneEditor> editor;
};

void fullPaint (benchmark::State& state)
{
    const auto width = static_cast<int> (state.range (0));
    OpenEditor open (width, width * 10 / 18);
    juce::Image image (juce::Image::ARGB, open.editor->getWidth(), open.editor->getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        open.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (700, 400));
    }
}

void fullPaintRebuildingTheStaticLayer (benchmark::State& state)
{
    OpenEditor open (1440, 800);
    juce::Image image (juce::Image::ARGB, 1440, 800, true);
    auto* compType = open.processor.getValueTreeState().getParameter ("compType");
    float type = 0.0f;

    for (auto _ : state)
    {
        type = 1.0f - type;
        compType->setValueNotifyingHost (type);
        juce::Graphics g (image);
        open.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (700, 400));
    }
}

void tickAreas (benchmark::State& state)
{
    OpenEditor open (1440, 800);
    juce::Image image (juce::Image::ARGB, 1440, 800, true);

    // The rectangles the tick repaints, in the editor's pixels at scale 1.
    juce::RectangleList<int> areas;
    for (const auto& r : { juce::Rectangle<int> (446, 716, 262, 24), juce::Rectangle<int> (131, 234, 60, 60),
                           juce::Rectangle<int> (368, 40, 160, 135), juce::Rectangle<int> (540, 40, 160, 135),
                           juce::Rectangle<int> (740, 40, 160, 135), juce::Rectangle<int> (912, 40, 160, 135),
                           juce::Rectangle<int> (1077, 24, 102, 154), juce::Rectangle<int> (907, 590, 20, 20) })
        areas.add (r);

    for (auto _ : state)
    {
        open.editor->timerCallback();
        juce::Graphics g (image);
        g.reduceClipRegion (areas);
        open.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (400, 100));
    }
}

BENCHMARK (fullPaint)->Arg (1440)->Arg (720)->Unit (benchmark::kMillisecond);
BENCHMARK (fullPaintRebuildingTheStaticLayer)->Unit (benchmark::kMillisecond);
BENCHMARK (tickAreas)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
