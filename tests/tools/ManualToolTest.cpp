// The manual, docs/manual.md, and its signal-flow picture are made by halvane-manual from the
// plug-in's tables: every parameter has its row with its help sentence, the committed files are
// what the tool writes now, a stale file is named and only --write repairs it, and the picture
// shows the stages in the order the chain runs them.

#include "dsp/ChainOrder.h"
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterHelp.h"
#include "plugin/ParameterTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace halvane;

namespace
{
// Root of the source tree from the HALVANE_SOURCE_DIR macro; the tests read the committed manual
// and picture under it.
const fs::path kSourceDir = HALVANE_SOURCE_DIR;

std::string readText (const fs::path& path)
{
    // A file that cannot be opened yields an empty string, which the first test reports as a
    // missing manual.
    std::ifstream in (path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText (const fs::path& path, const std::string& text)
{
    fs::create_directories (path.parent_path());
    // Missing parent folders are created first and an existing file is truncated, so the file
    // holds exactly text.
    std::ofstream (path, std::ios::binary | std::ios::trunc) << text;
}

struct Run
{
    int exitCode = -1;
    std::string output;   // stdout and stderr
};

Run runManualTool (const std::string& arguments)
{
    Run run;
    // The tool's path is wrapped in single quotes for the shell, and 2>&1 sends its error messages
    // into the same pipe, so output holds both.
    const std::string command = std::string ("'") + HALVANE_MANUAL_EXE + "' " + arguments + " 2>&1";
    FILE* pipe = popen (command.c_str(), "r");
    // If the shell cannot be started, exitCode stays -1 and output stays empty.
    if (pipe == nullptr)
        return run;
    std::array<char, 512> buffer {};
    // Reads in 512-byte pieces; a longer line arrives in several pieces that append back together.
    while (std::fgets (buffer.data(), static_cast<int> (buffer.size()), pipe) != nullptr)
        run.output += buffer.data();
    const int status = pclose (pipe);
    // A normal exit gives the tool's own exit code; death by a signal reads as -1.
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return run;
}

std::vector<std::string> linesOf (const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in (text);
    // getline drops each newline, and a final line without one is still kept.
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return lines;
}

/** A copy of the manual's sources and outputs in a folder of its own, removed afterwards. */
struct ManualCopy
{
    // The process id in the folder name keeps test processes that run at the same time apart.
    fs::path root = fs::temp_directory_path() / ("halvane-manual-test-" + std::to_string (::getpid()));

    ManualCopy()
    {
        // Clears anything left under the same name, then copies the two templates and the two
        // generated files.
        fs::remove_all (root);
        for (const auto* relative : { "tools/manual/template.md", "tools/manual/response.md", "docs/manual.md",
                                      "docs/images/signal-flow.svg" })
            writeText (root / relative, readText (kSourceDir / relative));
    }
    // Removes the whole folder when the copy goes out of scope, including any file the tool wrote.
    ~ManualCopy() { fs::remove_all (root); }
};
} // namespace

TEST (Manual, EveryParameterHasItsRowWithItsHelpSentence)
{
    const auto lines = linesOf (readText (kSourceDir / "docs/manual.md"));
    ASSERT_FALSE (lines.empty()) << "docs/manual.md is missing";

    for (int i = 0; i < params::Index::count; ++i)
    {
        const auto index = static_cast<params::Index> (i);
        const std::string sentence = params::helpFor (index);
        EXPECT_FALSE (sentence.empty()) << params::id (index) << " has no help sentence";

        // rfind from position 0 matches only at the line's start, so this finds rows whose first
        // two cells are the parameter's name and its id in backticks.
        const std::string rowStart = std::string ("| ") + params::info (index).name + " | `" + params::id (index) + "` |";
        int rows = 0;
        for (const auto& line : lines)
            if (line.rfind (rowStart, 0) == 0)
            {
                ++rows;
                // The help sentence must fill a whole cell, bounded by "| " and " |".
                EXPECT_NE (line.find ("| " + sentence + " |"), std::string::npos) << params::id (index) << "'s row lacks its help";
            }
        EXPECT_EQ (rows, 1) << params::id (index) << " needs exactly one row in docs/manual.md";
    }

    for (std::size_t i = 0; i < kFactoryPresets.size(); ++i)
    {
        // Preset rows start with the preset's position in kFactoryPresets and its name.
        const std::string rowStart = "| " + std::to_string (i) + " | " + kFactoryPresets[i].name + " |";
        EXPECT_EQ (std::count_if (lines.begin(), lines.end(), [&] (const std::string& l) { return l.rfind (rowStart, 0) == 0; }), 1)
            << kFactoryPresets[i].name;
    }

    for (const auto& button : params::kPanelButtonHelp)
    {
        const std::string sentence (button.sentence);
        // The row is keyed by the sentence's text up to its first colon; with no colon, find gives
        // npos and substr keeps the whole sentence.
        const std::string rowStart = "| " + sentence.substr (0, sentence.find (':')) + " | ";
        EXPECT_EQ (std::count_if (lines.begin(), lines.end(), [&] (const std::string& l) { return l.rfind (rowStart, 0) == 0; }), 1)
            << button.componentId;
    }
}

TEST (Manual, CommittedManualAndPictureAreWhatTheToolWritesNow)
{
    const auto run = runManualTool ("--root '" + kSourceDir.string() + "'");
    // Without --write the tool only compares, so exit code 0 means the committed files match what
    // it would write.
    EXPECT_EQ (run.exitCode, 0) << run.output << "(after changing a table or tools/manual/template.md, run "
                                                 "build/tools/halvane-manual --write and commit the result)";
}

TEST (Manual, StaleFileIsNamedAndOnlyWriteRepairsIt)
{
    struct Case
    {
        const char* file;
        std::function<std::string (std::string)> spoil;
    };
    // Each case spoils one file in a fresh copy and leaves the other good, so the tool must name
    // only the spoilt one.
    const Case cases[] = {
        { "docs/manual.md", [] (std::string text) { // drop one parameter's row
             const auto at = text.find ("| Comp Threshold |");
             // Erases from the row's start through its newline, so exactly one line goes.
             return text.erase (at, text.find ('\n', at) + 1 - at); } },
        { "docs/manual.md", [] (std::string text) { return text + "hand-written addition\n"; } },
        { "docs/images/signal-flow.svg", [] (std::string text) { // two stages swapped by hand
             const auto limiter = text.find ("data-stage=\"limiter\""), output = text.find ("data-stage=\"output\"");
             // 19 and 20 are the lengths of the output and limiter attributes; the output one is
             // replaced first so that, when it lies after the limiter one, the limiter offset
             // found earlier still points at it.
             text.replace (output, 19, "data-stage=\"limiter\"");
             return text.replace (limiter, 20, "data-stage=\"output\""); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        // A fresh copy per case, so one case's spoiling or repair never reaches the next.
        const ManualCopy copy;
        const auto good = readText (copy.root / c.file);
        writeText (copy.root / c.file, c.spoil (good));
        const auto other = std::string (c.file) == "docs/manual.md" ? "docs/images/signal-flow.svg" : "docs/manual.md";

        const auto check = runManualTool ("--root '" + copy.root.string() + "'");
        // A plain check of a stale file must exit with 1.
        EXPECT_EQ (check.exitCode, 1);
        EXPECT_NE (check.output.find (std::string (c.file) + " is out of date"), std::string::npos) << check.output;
        EXPECT_EQ (check.output.find (std::string (other) + " is out of date"), std::string::npos) << check.output;
        EXPECT_NE (readText (copy.root / c.file), good) << "a check must never regenerate";

        // --write must restore the file byte for byte, after which a plain check passes again.
        EXPECT_EQ (runManualTool ("--write --root '" + copy.root.string() + "'").exitCode, 0);
        EXPECT_EQ (readText (copy.root / c.file), good);
        EXPECT_EQ (runManualTool ("--root '" + copy.root.string() + "'").exitCode, 0);
    }
}

TEST (Manual, TemplateWithoutASectionIsRefused)
{
    const ManualCopy copy;
    auto text = readText (copy.root / "tools/manual/template.md");
    const std::string marker = "<!-- generated: controls -->\n";
    ASSERT_NE (text.find (marker), std::string::npos);
    // Deletes the controls marker from the template copy; --write must then fail, name the section
    // and leave the manual as it was.
    writeText (copy.root / "tools/manual/template.md", text.replace (text.find (marker), marker.size(), ""));
    const auto before = readText (copy.root / "docs/manual.md");

    const auto run = runManualTool ("--write --root '" + copy.root.string() + "'");
    EXPECT_NE (run.exitCode, 0);
    EXPECT_NE (run.output.find ("controls"), std::string::npos) << run.output;
    EXPECT_EQ (readText (copy.root / "docs/manual.md"), before);
}

TEST (Manual, PictureShowsTheStagesInTheOrderTheChainRunsThem)
{
    // The picture's name of each stage, in the enumeration's order.
    const std::array<const char*, chain::kNumStages> names { "tube-input", "opt-leveler", "equaliser", "compressor", "tube-sat",
                                                             "dc-blocker", "ms-matrix", "limiter", "output" };
    const auto svg = readText (kSourceDir / "docs/images/signal-flow.svg");

    for (const bool eqFirst : { true, false })
    {
        // Each chain order has its own group in the picture, marked eq-first or comp-first.
        const std::string group = std::string ("data-order=\"") + (eqFirst ? "eq-first" : "comp-first") + "\"";
        const auto begin = svg.find (group);
        ASSERT_NE (begin, std::string::npos) << group;
        // The group ends at the first line holding only an indented closing tag; if none is found,
        // end is npos and the scan runs to the file's end.
        const auto end = svg.find ("\n  </g>\n", begin);   // the order's group closes

        std::vector<std::string> shown;
        for (auto at = svg.find ("data-stage=\"", begin); at < end; at = svg.find ("data-stage=\"", at + 1))
        {
            // 12 is the length of data-stage=" so start points at the stage name, which runs to
            // the next quote.
            const auto start = at + 12;
            shown.push_back (svg.substr (start, svg.find ('"', start) - start));
        }
        std::vector<std::string> expected;
        // stageOrder gives the stages in the order the chain runs them for this setting; casting
        // each to an index picks its picture name, so names must follow the enumeration's order.
        for (const auto stage : chain::stageOrder (eqFirst))
            expected.push_back (names[static_cast<std::size_t> (stage)]);
        EXPECT_EQ (shown, expected) << group;
    }
}
