// halvane-snapshot as a user runs it: a PNG of the editor at its design size with text (fonts were
// found) and the knob pictures, at half size, with settings applied; bad arguments and a machine
// without fonts fail without writing a file.

#include "../plugin/EditorTestSupport.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

using halvane::test::TempFolder;

namespace
{
halvane::test::ProgramRun run (const juce::StringArray& args, const juce::String& fontPath = {})
{
    juce::StringArray command;
    if (fontPath.isNotEmpty())
        command.addArray ({ "/usr/bin/env", "JUCE_FONT_PATH=" + fontPath });
    command.add (HALVANE_SNAPSHOT_EXE);
    command.addArray (args);
    return halvane::test::runProgram (command);
}

float brightness (juce::Colour c) { return (c.getFloatRed() + c.getFloatGreen() + c.getFloatBlue()) / 3.0f; }

/** Pixels in an area (design coordinates, scaled) brighter than a threshold. */
int brightPixels (const juce::Image& image, juce::Rectangle<int> designArea, float scale, float threshold)
{
    const auto area = designArea.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (brightness (image.getPixelAt (x, y)) > threshold)
                ++count;
    return count;
}

class SnapshotTool : public ::testing::Test
{
protected:
    juce::Image snapshot (const juce::StringArray& extraArgs)
    {
        const auto file = temp / "editor.png";
        file.deleteFile();
        juce::StringArray args { file.getFullPathName() };
        args.addArray (extraArgs);
        const auto result = run (args);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return juce::ImageFileFormat::loadFrom (file);
    }

    TempFolder temp;
};
} // namespace

TEST_F (SnapshotTool, DesignSizeImageShowsTextAndKnobs)
{
    const auto image = snapshot ({});
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1440);
    EXPECT_EQ (image.getHeight(), 800);

    // Text: labels and button captions have light glyph pixels; without fonts they would be blank.
    for (const auto& area : { juce::Rectangle<int> (1256, 138, 100, 16),   // "TEMPERATURE"
                              juce::Rectangle<int> (66, 94, 116, 22),      // "SAVE"
                              juce::Rectangle<int> (45, 357, 76, 16) })    // "IN TRIM"
        EXPECT_GT (brightPixels (image, area, 1.0f, 0.45f), 15) << area.toString();

    // The input trim knob at 0 dB: its light pointer straight up above the centre (drawn from a
    // copy averaged down to the knob's size, a light grey line about two pixels wide), its dark
    // cap around it, its shadow below.
    EXPECT_GT (brightPixels (image, { 51 + 29, 279 + 6, 6, 24 }, 1.0f, 0.5f), 20);
    EXPECT_EQ (brightPixels (image, { 51 + 29, 279 + 36, 6, 22 }, 1.0f, 0.6f), 0);
    EXPECT_LT (brightness (image.getPixelAt (51 + 12, 279 + 32)), 0.2f);
}

TEST_F (SnapshotTool, HalfSizeImageIsTheDesignScaledDown)
{
    const auto image = snapshot ({ "--size", "720x400" });
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 720);
    EXPECT_EQ (image.getHeight(), 400);
    EXPECT_GT (brightPixels (image, { 51 + 26, 279 + 4, 12, 26 }, 0.5f, 0.4f), 3);   // the pointer, at half size
    EXPECT_GT (brightPixels (image, { 66, 94, 116, 22 }, 0.5f, 0.45f), 4);            // "SAVE"
}

TEST_F (SnapshotTool, SettingsReachTheEditorBeforeItIsDrawn)
{
    // The compressor-type toggle's lamp is lit in VCA mode only.
    const auto lampRed = [] (const juce::Image& image) { return image.getPixelAt (196 + 8, 540 + 15).getFloatRed(); };
    const auto variMu = snapshot ({});
    const auto vca = snapshot ({ "--set", "compType=VCA" });
    ASSERT_TRUE (variMu.isValid() && vca.isValid());
    EXPECT_LT (lampRed (variMu), 0.4f);
    EXPECT_GT (lampRed (vca), 0.8f);
}

TEST_F (SnapshotTool, PlayingMovesTheNeedlesAndInfoOpensTheAboutBox)
{
    // The needle's gold tip: at rest it lies at the left stop, low in the face; with audio playing
    // it rises towards the middle of the meter.
    const juce::Rectangle<int> upperMiddleOfInputMeter (368 + 50, 40 + 35, 60, 40);
    const auto goldPixels = [&] (const juce::Image& image)
    {
        int count = 0;
        for (int y = upperMiddleOfInputMeter.getY(); y < upperMiddleOfInputMeter.getBottom(); ++y)
            for (int x = upperMiddleOfInputMeter.getX(); x < upperMiddleOfInputMeter.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getRed() > 150 && c.getGreen() > 110 && c.getBlue() < 110)
                    ++count;
        return count;
    };
    const auto resting = snapshot ({});
    const auto playing = snapshot ({ "--play", "1.5" });
    ASSERT_TRUE (resting.isValid() && playing.isValid());
    EXPECT_EQ (goldPixels (resting), 0);
    EXPECT_GT (goldPixels (playing), 10);

    // The about box covers the window in the panel's dark plate colour.
    const auto about = snapshot ({ "--info" });
    ASSERT_TRUE (about.isValid());
    EXPECT_EQ (about.getPixelAt (700, 600), juce::Colour (0xff181c22));
}

TEST_F (SnapshotTool, BadArgumentsOrNoFontsFailWithoutWritingAFile)
{
    const auto file = temp / "out.png";
    const auto emptyFontFolder = temp / "fonts";
    ASSERT_TRUE (emptyFontFolder.createDirectory().wasOk());

    const struct { juce::StringArray args; juce::String fontPath; int exitCode; } cases[] = {
        { { file.getFullPathName(), "--size", "720" }, {}, 2 },
        { { file.getFullPathName(), "--size", "0x400" }, {}, 2 },
        { { file.getFullPathName(), "--set", "noSuchParameter=1" }, {}, 1 },
        { { file.getFullPathName(), "--program", "No Such Program" }, {}, 1 },
        { { file.getFullPathName(), "--frobnicate" }, {}, 2 },
        { { file.getFullPathName(), "--play", "0" }, {}, 2 },
        { { file.getFullPathName(), "--play", "ten" }, {}, 2 },
        { {}, {}, 2 },
        { { (temp / "missing").getChildFile ("out.png").getFullPathName() }, {}, 1 },
        { { file.getFullPathName() }, emptyFontFolder.getFullPathName(), 1 },
    };
    for (const auto& c : cases)
    {
        const auto result = run (c.args, c.fontPath);
        EXPECT_EQ (result.exitCode, c.exitCode) << c.args.joinIntoString (" ") << ": " << result.output;
        EXPECT_TRUE (result.output.startsWith ("halvane-snapshot: ")) << result.output;
        EXPECT_FALSE (file.exists()) << c.args.joinIntoString (" ");
    }
}

TEST_F (SnapshotTool, ListControlsPrintsEveryControlWithItsTitleKindAndBounds)
{
    const auto result = run ({ "--list-controls" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::StringArray lines;
    lines.addLines (result.output.trimEnd());
    // At least the 29 knobs, 11 switches, 17 choice buttons, the preset box, SAVE, INIT and INFO,
    // the three zoom buttons, MATCH and its readout and the two preset arrows.
    EXPECT_GE (lines.size(), 29 + 11 + 17 + 1 + 3 + 3 + 2 + 2);

    const auto lineOf = [&lines] (const juce::String& title)
    {
        for (const auto& line : lines)
            if (line.upToFirstOccurrenceOf ("\t", false, false) == title)
                return line;
        return juce::String();
    };
    EXPECT_EQ (lineOf ("Output Trim"), "Output Trim\tknob\t1280 548 64 64");
    EXPECT_EQ (lineOf ("Preset"), "Preset\tmenu\t66 62 240 22");
    EXPECT_EQ (lineOf ("Match loudness"), "Match loudness\tbutton\t66 154 64 22");
    EXPECT_EQ (lineOf ("Loudness match gain"), "Loudness match gain\treadout\t134 154 48 22");
    EXPECT_EQ (lineOf ("Next preset"), "Next preset\tbutton\t310 62 22 22");
    EXPECT_EQ (lineOf ("EQ"), "EQ\tswitch\t469 252 80 36");

    // Every line has its three fields, and the bounds lie on the 1440 x 800 panel.
    for (const auto& line : lines)
    {
        juce::StringArray fields;
        fields.addTokens (line, "\t", {});
        ASSERT_EQ (fields.size(), 3) << line;
        juce::StringArray numbers;
        numbers.addTokens (fields[2], " ", {});
        ASSERT_EQ (numbers.size(), 4) << line;
        EXPECT_TRUE (juce::Rectangle<int> (1440, 800).contains (juce::Rectangle<int> (numbers[0].getIntValue(), numbers[1].getIntValue(),
                                                                                      numbers[2].getIntValue(), numbers[3].getIntValue())))
            << line;
    }
}
