// halvane-snapshot: builds the processor and its editor without a display, applies settings and
// writes a PNG of the editor as a window of the given size would show it.
//
//   build/tools/halvane-snapshot editor.png
//   build/tools/halvane-snapshot small.png --size 720x400 --program "Vocal Clean" --set compType=VCA
//   build/tools/halvane-snapshot playing.png --program "Drum Bus Glue" --play 2
//   build/tools/halvane-snapshot about.png --info
//   build/tools/halvane-snapshot --list-controls
//
// Text needs fonts: JUCE finds them through /etc/fonts/fonts.conf (Debian's fontconfig-config and
// fonts-dejavu-core, installed by scripts/install-deps.sh) or JUCE_FONT_PATH. With no font the
// editor would be drawn without any text, so the tool refuses instead.

#include "plugin/DebugLog.h"
#include "plugin/EditorZoom.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "tools/CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>

namespace
{
struct Options
{
    juce::File output;
    int width = 1440;
    int height = 800;
    halvane::tools::Settings settings;
    double playSeconds = 0.0;   // audio run through the processor while the editor is open
    bool showInfo = false;      // the info overlay open
    bool listControls = false;  // print the controls instead of drawing
    bool showHelp = false;
};

juce::String usage()
{
    return "usage: halvane-snapshot [options] OUTPUT.png\n"
           "       halvane-snapshot --list-controls\n"
           "\n"
           "Draws the Halvane editor without a display and writes it as a PNG file.\n"
           "\n"
           "options:\n"
           "      --size WxH         window size in pixels (default 1440x800; the editor is designed\n"
           "                         at 1440x800 and scaled down to fit, never up)\n"
           + halvane::tools::settingOptionsUsage() +
           "      --play SECONDS     run that much of a stereo test signal (bass, a melody, noise\n"
           "                         bursts; 48 kHz) through the plug-in with the editor open, so\n"
           "                         that the meters move (0.1 to 60)\n"
           "      --info             open the info overlay\n"
           "      --list-controls    print one line per control instead: its accessible title, its\n"
           "                         kind and its bounds at the design size (x y width height),\n"
           "                         separated by tabs\n"
           "  -h, --help             show this text\n";
}

bool parseSize (const juce::String& text, int& width, int& height)
{
    const auto w = text.upToFirstOccurrenceOf ("x", false, true);
    const auto h = text.fromFirstOccurrenceOf ("x", false, true);
    if (w.isEmpty() || h.isEmpty() || ! w.containsOnly ("0123456789") || ! h.containsOnly ("0123456789")
        || w.length() > 5 || h.length() > 5)
        return false;
    width = w.getIntValue();
    height = h.getIntValue();
    return width >= 1 && width <= 8192 && height >= 1 && height <= 8192;
}

bool parseArguments (const juce::StringArray& args, Options& options, juce::String& error)
{
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto settingOption = halvane::tools::parseSettingOption (args, i, options.settings, error);
        if (settingOption == halvane::tools::OptionResult::failed)
            return false;
        if (settingOption == halvane::tools::OptionResult::taken)
            continue;

        const auto& arg = args[i];
        const auto name = arg.startsWith ("--") ? arg.upToFirstOccurrenceOf ("=", false, false) : arg;
        juce::String value;
        if (name == "-h" || name == "--help")
        {
            options.showHelp = true;
        }
        else if (name == "--size")
        {
            if (! halvane::tools::takeOptionValue (args, i, value, error))
                return false;
            if (! parseSize (value.trim().toLowerCase(), options.width, options.height))
            {
                error = "--size expects WIDTHxHEIGHT (1 to 8192 each), got '" + value + "'";
                return false;
            }
        }
        else if (name == "--play")
        {
            if (! halvane::tools::takeOptionValue (args, i, value, error))
                return false;
            options.playSeconds = value.getDoubleValue();
            if (! value.trim().containsOnly ("0123456789.") || options.playSeconds < 0.1 || options.playSeconds > 60.0)
            {
                error = "--play expects seconds from 0.1 to 60, got '" + value + "'";
                return false;
            }
        }
        else if (name == "--info")
        {
            options.showInfo = true;
        }
        else if (name == "--list-controls")
        {
            options.listControls = true;
        }
        else if (! halvane::tools::takePositional (arg, positional, error))
        {
            return false;
        }
    }

    if (options.showHelp || (options.listControls && positional.isEmpty()))
        return true;
    if (positional.size() != 1)
    {
        error = positional.isEmpty() ? "expected an output file (see --help)" : "too many arguments: " + positional.joinIntoString (" ");
        return false;
    }
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    return true;
}

juce::Result writePng (const juce::Image& image, const juce::File& file)
{
    // Written beside the target and moved into place only when complete.
    juce::TemporaryFile temporary (file);
    {
        auto stream = temporary.getFile().createOutputStream();
        juce::PNGImageFormat png;
        if (stream == nullptr || ! png.writeImageToStream (image, *stream))
            return juce::Result::fail ("cannot write " + file.getFullPathName());
        stream->flush();
        if (stream->getStatus().failed())
            return juce::Result::fail ("cannot write " + file.getFullPathName());
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot move the image into place: " + file.getFullPathName());
    return juce::Result::ok();
}

/** Plays a test signal through the processor in 512-sample blocks at 48 kHz, running the editor's
    timer every 33 ms of audio as the window would while it plays. */
void play (HalvaneProcessor& processor, juce::Timer& editorTimer, double seconds)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);
    const auto twoPi = juce::MathConstants<double>::twoPi;
    const auto total = static_cast<int> (seconds * rate);
    const auto samplesPerTick = static_cast<int> (rate * 0.033);
    int sinceTick = 0;

    for (int start = 0; start < total; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = (start + i) / rate;
            const auto beat = std::fmod (t, 0.5);   // 120 bpm
            // About -20 dBFS RMS: the needles swing round -2 VU.
            const auto bass = 0.12 * std::sin (twoPi * 55.0 * t);
            const auto melody = 0.06 * std::sin (twoPi * (440.0 + 110.0 * std::floor (std::fmod (t * 2.0, 4.0))) * t);
            const auto burst = beat < 0.08 ? 0.3 * (1.0 - beat / 0.08) * (random.nextDouble() * 2.0 - 1.0) : 0.0;
            buffer.setSample (0, i, static_cast<float> (bass + melody + burst));
            buffer.setSample (1, i, static_cast<float> (0.7 * bass + melody + 0.6 * burst));
        }
        processor.processBlock (buffer, midi);

        if ((sinceTick += blockSize) >= samplesPerTick)
        {
            sinceTick -= samplesPerTick;
            editorTimer.timerCallback();
        }
    }
}

/** What kind of control a child of the editor's content is, as a user would name it. */
juce::String kindOf (const juce::Component& c)
{
    if (dynamic_cast<const juce::Slider*> (&c) != nullptr)
        return "knob";
    if (dynamic_cast<const juce::ToggleButton*> (&c) != nullptr)
        return "switch";
    if (const auto* button = dynamic_cast<const juce::Button*> (&c))
        return button->getRadioGroupId() != 0 ? "choice button" : "button";
    if (dynamic_cast<const juce::ComboBox*> (&c) != nullptr)
        return "menu";
    if (dynamic_cast<const juce::TextEditor*> (&c) != nullptr)
        return "text field";
    if (dynamic_cast<const juce::Label*> (&c) != nullptr)
        return "readout";
    return "meter";
}

/** One line per control of the editor (each child of its content with an accessible title that is
    shown): title, kind and bounds in design coordinates, tab-separated. */
juce::Result listControls()
{
    halvane::debuglog::setPath ("/dev/null");
    halvane::zoom::setSettingsFile (juce::File ("/dev/null"));

    HalvaneProcessor processor;
    std::unique_ptr<HalvaneEditor> editor (dynamic_cast<HalvaneEditor*> (processor.createEditorIfNeeded()));
    if (editor == nullptr)
        return juce::Result::fail ("the plug-in has no editor");
    editor->setSize (1440, 800);

    for (const auto* child : editor->getContent().getChildren())
        if (child->isVisible() && child->getTitle().isNotEmpty())
        {
            const auto b = child->getBounds();
            std::cout << child->getTitle() << "\t" << kindOf (*child) << "\t" << b.getX() << " " << b.getY() << " "
                      << b.getWidth() << " " << b.getHeight() << "\n";
        }

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    return juce::Result::ok();
}

juce::Result snapshot (const Options& options)
{
    if (options.output.isDirectory() || ! options.output.getParentDirectory().isDirectory())
        return juce::Result::fail ("cannot write to " + options.output.getFullPathName());
    if (juce::Font::findAllTypefaceNames().isEmpty())
        return juce::Result::fail ("no fonts found (install fontconfig-config and fonts-dejavu-core, or set JUCE_FONT_PATH)");

    // An editor drawn off screen is no plug-in window opening: it leaves the debug log and the
    // user's zoom choice alone (it is drawn at --size).
    halvane::debuglog::setPath ("/dev/null");
    halvane::zoom::setSettingsFile (juce::File ("/dev/null"));

    HalvaneProcessor processor;
    if (auto result = halvane::tools::applySettings (processor, options.settings); result.failed())
        return result;

    std::unique_ptr<HalvaneEditor> editor (dynamic_cast<HalvaneEditor*> (processor.createEditorIfNeeded()));
    if (editor == nullptr)
        return juce::Result::fail ("the plug-in has no editor");
    editor->setSize (options.width, options.height);
    // What the window shows after the editor's first timer tick: button states and dimming from
    // the parameters, the preset name, the meters.
    editor->timerCallback();
    if (options.playSeconds > 0.0)
        play (processor, *editor, options.playSeconds);

    if (options.showInfo)
        if (auto* info = dynamic_cast<juce::Button*> (editor->getContent().findChildWithID ("infoButton")); info != nullptr && info->onClick)
            info->onClick();

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    processor.editorBeingDeleted (editor.get());   // as a plug-in wrapper does before deleting it
    editor.reset();
    return writePng (image, options.output);
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    if (! halvane::tools::argumentsAsText (argc, argv, "halvane-snapshot", args))
        return 2;

    Options options;
    juce::String error;
    if (! parseArguments (args, options, error))
    {
        std::cerr << "halvane-snapshot: " << error << "\n";
        return 2;
    }
    if (options.showHelp)
    {
        std::cout << usage();
        return 0;
    }

    const auto result = options.listControls ? listControls() : snapshot (options);
    if (result.failed())
    {
        std::cerr << "halvane-snapshot: " << result.getErrorMessage() << "\n";
        return 1;
    }
    return 0;
}
