// halvane-snapshot: builds the processor and its editor without a display, applies settings and
// writes a PNG of the editor as a window of the given size would show it.
//
//   build/tools/halvane-snapshot editor.png
//   build/tools/halvane-snapshot small.png --size 720x400 --program "Vocal Clean" --set compType=VCA
//
// Text needs fonts: JUCE finds them through /etc/fonts/fonts.conf (Debian's fontconfig-config and
// fonts-dejavu-core, installed by scripts/install-deps.sh) or JUCE_FONT_PATH. With no font the
// editor would be drawn without any text, so the tool refuses instead.

#include "plugin/DebugLog.h"
#include "plugin/PluginProcessor.h"
#include "tools/CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
struct Options
{
    juce::File output;
    int width = 1440;
    int height = 800;
    halvane::tools::Settings settings;
    bool showHelp = false;
};

juce::String usage()
{
    return "usage: halvane-snapshot [options] OUTPUT.png\n"
           "\n"
           "Draws the Halvane editor without a display and writes it as a PNG file.\n"
           "\n"
           "options:\n"
           "      --size WxH         window size in pixels (default 1440x800; the editor is designed\n"
           "                         at 1440x800 and scaled down to fit, never up)\n"
           + halvane::tools::settingOptionsUsage() +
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
        else if (! halvane::tools::takePositional (arg, positional, error))
        {
            return false;
        }
    }

    if (options.showHelp)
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

juce::Result snapshot (const Options& options)
{
    if (options.output.isDirectory() || ! options.output.getParentDirectory().isDirectory())
        return juce::Result::fail ("cannot write to " + options.output.getFullPathName());
    if (juce::Font::findAllTypefaceNames().isEmpty())
        return juce::Result::fail ("no fonts found (install fontconfig-config and fonts-dejavu-core, or set JUCE_FONT_PATH)");

    // An editor drawn off screen is no plug-in window opening: it leaves the debug log alone.
    halvane::debuglog::setPath ("/dev/null");

    HalvaneProcessor processor;
    if (auto result = halvane::tools::applySettings (processor, options.settings); result.failed())
        return result;

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setSize (options.width, options.height);
    // What the window shows after the editor's first timer tick: button states and dimming from
    // the parameters, the preset name.
    if (auto* timer = dynamic_cast<juce::Timer*> (editor.get()))
        timer->timerCallback();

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

    const auto result = snapshot (options);
    if (result.failed())
    {
        std::cerr << "halvane-snapshot: " << result.getErrorMessage() << "\n";
        return 1;
    }
    return 0;
}
