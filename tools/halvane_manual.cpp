// halvane-manual: writes the user manual (docs/manual.md) and its signal-flow picture
// (docs/images/signal-flow.svg) from the manual's template (tools/manual/template.md) and the
// plug-in's own tables: the chain's stage order (dsp/ChainOrder.h), the parameter table, the help
// table and the factory presets. By default it only checks that the committed files are what it
// would write now and says which are not; --write regenerates them.
//
//   halvane-manual [--write] [--root SOURCE_DIR]

#include "dsp/ChainOrder.h"
#include "plugin/FactoryPresets.h"
#include "plugin/KnobLaws.h"
#include "plugin/ParameterHelp.h"
#include "plugin/ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace halvane;

namespace
{
// All four paths are relative to the source root, which main takes from HALVANE_SOURCE_DIR or
// --root.
constexpr const char* kTemplatePath = "tools/manual/template.md";
constexpr const char* kResponsePath = "tools/manual/response.md";   // written by halvane-response
constexpr const char* kManualPath = "docs/manual.md";
constexpr const char* kSignalFlowPath = "docs/images/signal-flow.svg";

// ---------------------------------------------------------------------------------------------
// What the manual calls each stage and which parameters belong to it.

struct StageText
{
    // Used as a stage's control-table heading, as a name in the signal-flow list, and as the bold
    // label in the picture's box.
    const char* title;
    const char* detail;   // one or two short lines (split at '\n') under the title in the picture
    const char* anchor;   // the stage's name in the picture's markup (data-stage)
};

// Each stage's wording. The empty fallback after the switch is reached only for a value that
// matches no listed stage.
StageText textOf (chain::Stage stage)
{
    switch (stage)
    {
        case chain::Stage::tubeInput:   return { "Tube input", "transformer, sag, triode\ntrim, 60 Hz HPF", "tube-input" };
        case chain::Stage::optLeveler:  return { "Opt leveler", "optical cell\nslow, programme-led", "opt-leveler" };
        case chain::Stage::equaliser:   return { "EQ", "four bands", "equaliser" };
        case chain::Stage::compressor:  return { "Compressor", "Vari-Mu or VCA", "compressor" };
        case chain::Stage::tubeSat:     return { "Tube sat", "saturation tube", "tube-sat" };
        case chain::Stage::dcBlocker:   return { "DC blocker", "20 Hz high-pass", "dc-blocker" };
        case chain::Stage::msMatrix:    return { "M/S matrix", "Iron or Precision\nstereo only", "ms-matrix" };
        case chain::Stage::limiter:     return { "Limiter", "brickwall", "limiter" };
        case chain::Stage::outputStage: return { "Output", "transformer\ntrim", "output" };
    }
    return { "", "", "" };
}

/** The stage a parameter acts in; nothing for the settings of the whole strip. */
std::optional<chain::Stage> stageOf (params::Index parameter)
{
    using S = chain::Stage;
    // Decides which control table each parameter lands in. eqCompOrder, oversample, temperature
    // and count break out, return nothing and go to "The whole strip".
    switch (parameter)
    {
        case params::inputTrim: case params::tubeDrive: case params::tubeBias: case params::tubeAge:
        case params::tubeVoltage: case params::tubeType: case params::sagDepth: case params::supplyRipple:
        case params::hpfEnabled:
            return S::tubeInput;
        case params::optLevelerEnabled: case params::optLevelerAmount:
            return S::optLeveler;
        case params::eqEnabled: case params::eqLowFreq: case params::eqLowGain: case params::eqLmFreq:
        case params::eqLmGain: case params::eqLmQ: case params::eqHmFreq: case params::eqHmGain: case params::eqHmQ:
        case params::eqHighFreq: case params::eqHighGain:
            return S::equaliser;
        case params::compEnabled: case params::compType: case params::compInput: case params::compThreshold:
        case params::compOutput: case params::compTimeConst: case params::compMix: case params::compRatio:
        case params::compAttack: case params::compRelease: case params::compScHpf: case params::compStereoLink:
            return S::compressor;
        case params::tubeSatEnabled: case params::tubeSatDrive: case params::tubeSatBias: case params::tubeSatAge:
            return S::tubeSat;
        case params::msEnabled: case params::msMode: case params::msMidGain: case params::msSideGain:
            return S::msMatrix;
        case params::limiterEnabled: case params::limiterCeiling: case params::limiterRelease:
            return S::limiter;
        case params::outputTrim: case params::outTransformer:
            return S::outputStage;
        case params::eqCompOrder: case params::oversample: case params::temperature: case params::count:
            break;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Values as the panel shows them.

std::string number (double v, bool withSign = false)
{
    // Larger magnitudes get fewer decimals. 12.34 gets one ("12.3"), 0.5 gets two ("0.50", trimmed
    // below to "0.5"), and 150 gets none.
    const int decimals = std::abs (v) >= 100.0 ? 0 : std::abs (v) >= 10.0 ? 1 : 2;
    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, v);
    std::string s (text);
    if (s.find ('.') != std::string::npos)
    {
        // Trailing zeros are trimmed only after a decimal point, so "100" keeps its zeros while
        // "3.00" becomes "3".
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    // A small negative such as -0.001 prints as "-0.00", trims to "-0" and is shown as "0".
    if (s == "-0")
        s = "0";
    // The plus sign goes only on values that still read non-zero, so 0.001 with a sign shows as
    // "0", not "+0".
    if (withSign && v > 0.0 && s != "0")
        s = "+" + s;
    return s;
}

std::string hertz (double hz)
{
    // 1200 Hz reads "1.2 kHz"; 999 Hz stays "999 Hz".
    return hz >= 1000.0 ? number (hz / 1000.0) + " kHz" : number (hz) + " Hz";
}

/** A shown value with its unit ("-12 dB", "4:1", "330 ms", "1.2 kHz"). */
std::string withUnit (knoblaw::Unit unit, double shown)
{
    switch (unit)
    {
        // A decibel value that is not finite, such as a law's minus infinity, reads "off". Finite
        // ones carry a sign when positive, e.g. "+3 dB".
        case knoblaw::Unit::decibel:      return std::isfinite (shown) ? number (shown, true) + " dB" : "off";
        case knoblaw::Unit::hertz:        return hertz (shown);
        case knoblaw::Unit::milliseconds: return number (shown) + " ms";
        case knoblaw::Unit::ratio:        return number (shown) + ":1";
        case knoblaw::Unit::percent:      return number (shown) + " %";
        case knoblaw::Unit::celsius:      return number (shown) + " °C";
        case knoblaw::Unit::scale:        return number (shown);
    }
    return number (shown);
}

const char* unitName (knoblaw::Unit unit)
{
    switch (unit)
    {
        case knoblaw::Unit::decibel:      return "dB";
        case knoblaw::Unit::hertz:        return "Hz";
        case knoblaw::Unit::milliseconds: return "ms";
        case knoblaw::Unit::ratio:        return "ratio";
        case knoblaw::Unit::percent:      return "%";
        case knoblaw::Unit::celsius:      return "°C";
        case knoblaw::Unit::scale:        return "";
    }
    return "";
}

/** A plain value (as hosts and presets store it) as the panel shows it. */
std::string shownValue (params::Index index, double plain)
{
    const auto& p = params::info (index);
    // Booleans switch at 0.5, and a choice's plain value is truncated to its index. A floating
    // value goes through its knob law when it has one; otherwise the plain value is shown as-is in
    // its shown unit.
    switch (p.kind)
    {
        case params::Kind::boolean: return plain >= 0.5 ? "on" : "off";
        case params::Kind::choice:  return p.choices[static_cast<int> (plain)];
        case params::Kind::floating: break;
    }
    if (const auto law = knoblaw::lawFor (index))
        return withUnit (law->unit, law->toShown (plain));
    return withUnit (knoblaw::shownUnit (index), plain);
}

struct ControlRow
{
    // Range, unit and default as strings, ready for one row of a control table.
    std::string range, unit, defaultValue;
};

ControlRow rowOf (params::Index index)
{
    const auto& p = params::info (index);
    ControlRow row;
    // For a floating parameter with a knob law, range and default give the shown values followed
    // by the stored ones in brackets, and the function returns early. The other kinds fall through
    // to the shared default below.
    switch (p.kind)
    {
        case params::Kind::boolean:
            row.range = "off, on";
            row.unit = "switch";
            break;
        case params::Kind::choice:
            for (int c = 0; c < p.numChoices; ++c)
                row.range += std::string (c > 0 ? ", " : "") + p.choices[c];
            row.unit = "choice";
            break;
        case params::Kind::floating:
            if (const auto law = knoblaw::lawFor (index))
            {
                const auto shown = [&] (double v)
                {
                    const double s = law->toShown (v);
                    if (law->unit == knoblaw::Unit::decibel)
                        return std::isfinite (s) ? number (s, true) : std::string ("off");
                    return number (s);
                };
                row.range = shown (p.minimum) + " to " + shown (p.maximum) + " (stored " + number (p.minimum) + " to "
                            + number (p.maximum) + ")";
                row.unit = unitName (law->unit);
                row.defaultValue = shownValue (index, p.defaultValue) + " (stored " + number (p.defaultValue) + ")";
                return row;
            }
            {
                // Without a law only decibel ranges get signs. A unitless parameter whose maximum
                // exceeds 1 is labelled Q.
                const bool signedUnit = p.unit == params::Unit::decibel;
                row.range = number (p.minimum, signedUnit) + " to " + number (p.maximum, signedUnit);
                row.unit = unitName (knoblaw::shownUnit (index));
                if (p.unit == params::Unit::none && p.maximum > 1.0f)
                    row.unit = "Q";
            }
            break;
    }
    // Booleans, choices and floats without a law show their default as the panel does, without the
    // stored value.
    row.defaultValue = shownValue (index, p.defaultValue);
    return row;
}

// ---------------------------------------------------------------------------------------------
// The generated sections.

std::string markdownCell (std::string text)
{
    // Escapes '|' so a cell's text cannot end the cell early and shift the table's columns.
    std::string out;
    for (const char c : text)
        out += c == '|' ? std::string ("\\|") : std::string (1, c);
    return out;
}

std::string capitalised (std::string text)
{
    // Handles ASCII only: a first character outside a to z is left as it is.
    if (! text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char> (text[0] - 'a' + 'A');
    return text;
}

void controlTable (std::ostream& out, const std::vector<params::Index>& parameters)
{
    // One row per parameter, in the order given. Name and id come from the parameter table and the
    // last column from the help table.
    out << "| Control | Id | Range | Unit | Default | What it does |\n";
    out << "|---|---|---|---|---|---|\n";
    for (const auto index : parameters)
    {
        const auto row = rowOf (index);
        out << "| " << params::info (index).name << " | `" << params::id (index) << "` | " << markdownCell (row.range)
            << " | " << row.unit << " | " << markdownCell (row.defaultValue) << " | "
            << markdownCell (params::helpFor (index)) << " |\n";
    }
}

std::string controlsSection()
{
    std::ostringstream out;
    bool first = true;
    // Stages follow the EQ-first order. Within a stage, parameters keep their index order because
    // the inner loop walks indices from 0.
    for (const auto stage : chain::kEqFirstOrder)
    {
        std::vector<params::Index> parameters;
        for (int i = 0; i < params::Index::count; ++i)
            if (stageOf (static_cast<params::Index> (i)) == stage)
                parameters.push_back (static_cast<params::Index> (i));
        // A stage with no parameters gets no heading; stageOf never returns the DC blocker, so it
        // has no table.
        if (parameters.empty())
            continue;
        // A blank line separates the tables; none goes before the first heading.
        out << (first ? "" : "\n") << "### " << textOf (stage).title << "\n\n";
        controlTable (out, parameters);
        first = false;
    }

    // Indices that stageOf assigns to no stage land in one final table.
    std::vector<params::Index> whole;
    for (int i = 0; i < params::Index::count; ++i)
        if (! stageOf (static_cast<params::Index> (i)).has_value())
            whole.push_back (static_cast<params::Index> (i));
    out << "\n### The whole strip\n\n";
    controlTable (out, whole);
    return out.str();
}

std::string panelSection()
{
    std::ostringstream out;
    out << "| Button or lamp | What it does |\n|---|---|\n";
    // Each help sentence reads "Name: text". The part before the first ": " fills the first
    // column, and the rest, capitalised and escaped, fills the second.
    for (const auto& row : params::kPanelButtonHelp)
    {
        const std::string sentence (row.sentence);
        const auto colon = sentence.find (": ");
        out << "| " << sentence.substr (0, colon) << " | " << markdownCell (capitalised (sentence.substr (colon + 2))) << " |\n";
    }
    // The tube glow and limiter lamp sentences follow the buttons in the same two-column form.
    for (const auto* sentence : { params::kTubeGlowHelp, params::kLimiterLampHelp })
    {
        const std::string text (sentence);
        const auto colon = text.find (": ");
        out << "| " << text.substr (0, colon) << " | " << markdownCell (capitalised (text.substr (colon + 2))) << " |\n";
    }
    return out.str();
}

std::string presetsSection()
{
    std::ostringstream out;
    out << "| # | Preset | Category | What it sets (everything else at its default) |\n|---|---|---|---|\n";
    // Rows are numbered from 0 by their position in kFactoryPresets.
    for (std::size_t i = 0; i < kFactoryPresets.size(); ++i)
    {
        const auto& preset = kFactoryPresets[i];
        std::string settings;
        // A preset without values gets this fixed sentence and, below, an empty category cell.
        if (preset.values == nullptr)
            settings = "Every control at its default, Oversample included.";
        for (int v = 0; v < preset.numValues; ++v)
        {
            // Ids the parameter table does not know are skipped; the rest read as "Name value" in
            // panel units.
            const int index = params::indexOf (preset.values[v].paramId);
            if (index < 0)
                continue;
            const auto parameter = static_cast<params::Index> (index);
            settings += std::string (v > 0 ? ", " : "") + params::info (parameter).name + " "
                        + shownValue (parameter, preset.values[v].value);
        }
        const bool categorised = preset.values != nullptr;
        out << "| " << i << " | " << markdownCell (preset.name) << " | "
            << (categorised ? kPresetCategories[preset.category] : "") << " | " << markdownCell (settings) << " |\n";
    }
    return out.str();
}

std::string signalFlowSection()
{
    std::ostringstream out;
    // The image path is relative to docs/, where the manual is written.
    out << "![The signal flow, with EQ-Comp Order on and off](images/signal-flow.svg)\n\n";
    // Two bullets, the default order first, each listing the stage titles joined by arrows.
    for (const bool eqFirst : { true, false })
    {
        out << "- EQ-Comp Order **" << (eqFirst ? "on" : "off") << "**" << (eqFirst ? " (default)" : "") << ": ";
        bool first = true;
        for (const auto stage : chain::stageOrder (eqFirst))
        {
            out << (first ? "" : " → ") << textOf (stage).title;
            first = false;
        }
        out << "\n";
    }
    return out.str();
}

// ---------------------------------------------------------------------------------------------
// The picture.

std::string xmlEscaped (const std::string& text)
{
    // Escapes the characters that would break SVG text or a double-quoted attribute.
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c; break;
        }
    }
    return out;
}

std::string signalFlowSvg()
{
    // Layout in pixels: each stage takes a box plus a gap, 146 wide. With the nine stages textOf
    // lists, width would be 84 + 9 × 146 + 60 = 1458. Height is 34 + 2 × 140 − 10 = 304.
    constexpr int boxWidth = 124, boxHeight = 62, gap = 22, left = 84, rowHeight = 140, top = 34;
    constexpr int width = left + static_cast<int> (chain::kNumStages) * (boxWidth + gap) + 60;
    constexpr int height = top + 2 * rowHeight - 10;

    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n";
    svg << "  <rect width=\"" << width << "\" height=\"" << height << "\" fill=\"#1d1e21\"/>\n";
    svg << "  <defs><marker id=\"arrow\" viewBox=\"0 0 8 8\" refX=\"8\" refY=\"4\" markerWidth=\"8\" markerHeight=\"8\" "
           "orient=\"auto\"><path d=\"M0,0 L8,4 L0,8 z\" fill=\"#c8c4bb\"/></marker></defs>\n";
    svg << "  <text x=\"16\" y=\"22\" font-size=\"14\" fill=\"#e8e4da\">Halvane signal flow: every stage runs at "
           "the host rate, or 2x or 4x oversampled (Oversample)</text>\n";

    // Row 0 draws the EQ-first order and row 1 the compressor-first order. Row tops fall at 34 and
    // 174, boxes start 46 below, and arrows run at each box's vertical middle.
    for (int row = 0; row < 2; ++row)
    {
        const bool eqFirst = row == 0;
        const int y0 = top + row * rowHeight;
        const int boxTop = y0 + 46;
        const int midY = boxTop + boxHeight / 2;
        svg << "  <g data-order=\"" << (eqFirst ? "eq-first" : "comp-first") << "\">\n";
        svg << "    <text x=\"16\" y=\"" << y0 + 24 << "\" font-size=\"13\" fill=\"#e8b04a\">EQ-Comp Order "
            << (eqFirst ? "on (default): the EQ feeds the compressor" : "off: the compressor feeds the EQ") << "</text>\n";
        // The oversampled region.
        svg << "    <rect x=\"" << left - 12 << "\" y=\"" << boxTop - 12 << "\" width=\""
            << static_cast<int> (chain::kNumStages) * (boxWidth + gap) - gap + 24 << "\" height=\"" << boxHeight + 24
            << "\" rx=\"6\" fill=\"none\" stroke=\"#6b6860\" stroke-dasharray=\"4 3\"/>\n";
        svg << "    <text x=\"16\" y=\"" << midY + 5 << "\" font-size=\"13\" fill=\"#e8e4da\">In</text>\n";
        // The input arrow runs from just right of the "In" label to the first box's left edge.
        svg << "    <line x1=\"40\" y1=\"" << midY << "\" x2=\"" << left << "\" y2=\"" << midY
            << "\" stroke=\"#c8c4bb\" stroke-width=\"1.5\" marker-end=\"url(#arrow)\"/>\n";

        int x = left;
        for (const auto stage : chain::stageOrder (eqFirst))
        {
            const auto text = textOf (stage);
            // The EQ and the compressor are the stages whose places swap between the rows, so they
            // are drawn in amber.
            const bool swaps = stage == chain::Stage::equaliser || stage == chain::Stage::compressor;
            svg << "    <g data-stage=\"" << text.anchor << "\">\n";
            svg << "      <rect x=\"" << x << "\" y=\"" << boxTop << "\" width=\"" << boxWidth << "\" height=\"" << boxHeight
                << "\" rx=\"5\" fill=\"" << (swaps ? "#3a2f1c" : "#2c2d31") << "\" stroke=\""
                << (swaps ? "#e8b04a" : "#8a867c") << "\" stroke-width=\"1.5\"/>\n";
            svg << "      <text x=\"" << x + boxWidth / 2 << "\" y=\"" << boxTop + 22
                << "\" font-size=\"13\" font-weight=\"bold\" text-anchor=\"middle\" fill=\"#f2eee4\">"
                << xmlEscaped (text.title) << "</text>\n";
            std::istringstream details (text.detail);
            std::string detail;
            for (int line = 0; std::getline (details, detail); ++line)
                svg << "      <text x=\"" << x + boxWidth / 2 << "\" y=\"" << boxTop + 39 + 12 * line
                    << "\" font-size=\"10\" text-anchor=\"middle\" fill=\"#b8b4aa\">" << xmlEscaped (detail) << "</text>\n";
            svg << "    </g>\n";
            const int next = x + boxWidth + gap;
            // Between boxes the arrow ends at the next box's left edge. After the last box, next
            // equals the end of the box area, so the arrow runs 8 px further toward the "Out"
            // label drawn at next + 10.
            const int arrowEnd = next < left + static_cast<int> (chain::kNumStages) * (boxWidth + gap) ? next : next + 8;
            svg << "    <line x1=\"" << x + boxWidth << "\" y1=\"" << midY << "\" x2=\"" << arrowEnd << "\" y2=\"" << midY
                << "\" stroke=\"#c8c4bb\" stroke-width=\"1.5\" marker-end=\"url(#arrow)\"/>\n";
            x = next;
        }
        svg << "    <text x=\"" << x + 10 << "\" y=\"" << midY + 5 << "\" font-size=\"13\" fill=\"#e8e4da\">Out</text>\n";
        svg << "  </g>\n";
    }
    svg << "</svg>\n";
    return svg.str();
}

// ---------------------------------------------------------------------------------------------

std::optional<std::string> readText (const fs::path& path)
{
    // Read in binary so main's comparison sees the exact bytes; a file that cannot be opened gives
    // nothing.
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/** The template with each marker line ("<!-- generated: NAME -->") replaced by its section; the
    frequency-response table is measured by halvane-response, which writes it beside the template. */
std::optional<std::string> manualFrom (const std::string& templateText, const std::string& responseTable, std::string& error)
{
    // Every section is built up front, whether or not the template uses it. The keys are the names
    // the markers must carry.
    const std::vector<std::pair<std::string, std::string>> sections {
        { "signal-flow", signalFlowSection() },
        { "panel-buttons", panelSection() },
        { "controls", controlsSection() },
        { "presets", presetsSection() },
        { "response", responseTable },
    };

    std::ostringstream out;
    out << "<!-- Generated by build/tools/halvane-manual from tools/manual/template.md and the plug-in's tables;\n"
           "     edit those and run halvane-manual --write, never this file. -->\n\n";
    std::istringstream in (templateText);
    std::string line;
    std::vector<std::string> used;
    while (std::getline (in, line))
    {
        const std::string prefix = "<!-- generated: ", suffix = " -->";
        // A marker must fill the whole line: it starts with the prefix, ends with the suffix and
        // has a non-empty name between them. A marker followed by trailing spaces or a carriage
        // return fails the suffix test and is copied as ordinary text.
        if (line.rfind (prefix, 0) == 0 && line.size() > prefix.size() + suffix.size()
            && line.compare (line.size() - suffix.size(), suffix.size(), suffix) == 0)
        {
            const auto name = line.substr (prefix.size(), line.size() - prefix.size() - suffix.size());
            bool found = false;
            // A section named by two markers is inserted twice; a marker naming no known section
            // stops the build.
            for (const auto& [key, text] : sections)
                if (key == name)
                {
                    out << text;
                    used.push_back (key);
                    found = true;
                }
            if (! found)
            {
                error = "unknown section \"" + name + "\" in the template";
                return std::nullopt;
            }
            continue;
        }
        // getline drops the newline, so one is added to each copied line. The output therefore
        // ends with a newline even when the template does not.
        out << line << "\n";
    }
    // Each section must be used at least once, so a marker dropped from the template is caught.
    for (const auto& [key, text] : sections)
        if (std::find (used.begin(), used.end(), key) == used.end())
        {
            error = "the template lacks the section \"" + key + "\"";
            return std::nullopt;
        }
    return out.str();
}

/** Every parameter needs its sentence, and the help table its rows in host order. */
bool helpIsComplete (std::string& error)
{
    for (int i = 0; i < params::Index::count; ++i)
    {
        const auto index = static_cast<params::Index> (i);
        // kHelp must be in host order, entry i describing parameter i, and each sentence must be
        // non-empty. An order mismatch is reported with the same message as a missing sentence.
        if (params::kHelp[static_cast<std::size_t> (i)].parameter != index || std::string (params::helpFor (index)).empty())
        {
            error = std::string ("no help sentence for the parameter ") + params::id (index);
            return false;
        }
    }
    return true;
}

int firstDifferentLine (const std::string& a, const std::string& b)
{
    std::istringstream x (a), y (b);
    std::string lx, ly;
    // Lines are counted from 1. When one text runs out first, its missing line is the answer. When
    // both end together, the count just past the last line is returned, so "a\n" against "a" gives
    // 2.
    for (int line = 1;; ++line)
    {
        const bool gx = static_cast<bool> (std::getline (x, lx)), gy = static_cast<bool> (std::getline (y, ly));
        if (! gx && ! gy)
            return line;
        if (gx != gy || lx != ly)
            return line;
    }
}
} // namespace

int main (int argc, char* argv[])
{
    bool write = false;
    // HALVANE_SOURCE_DIR comes from the build; --root replaces it. A --root given last, with no
    // folder after it, falls through to the usage message.
    fs::path root = HALVANE_SOURCE_DIR;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        if (arg == "--write")
            write = true;
        else if (arg == "--root" && i + 1 < argc)
            root = argv[++i];
        else
        {
            std::cerr << (arg == "--help" || arg == "-h" ? "" : "halvane-manual: unknown option " + arg + "\n")
                      << "usage: halvane-manual [--write] [--root SOURCE_DIR]\n"
                         "  checks that docs/manual.md and docs/images/signal-flow.svg are what the template and the\n"
                         "  plug-in's tables give now (exit 1 if not); --write regenerates them.\n";
            // Exit codes are 0 after --help, 2 for an unknown option or a file that cannot be read
            // or written, and 1 for incomplete help, a bad template or stale output.
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    std::string error;
    const auto templateText = readText (root / kTemplatePath);
    if (! templateText.has_value())
    {
        std::cerr << "halvane-manual: cannot read " << (root / kTemplatePath).string() << "\n";
        return 2;
    }
    // The response table is needed in both modes because the manual embeds it.
    const auto responseTable = readText (root / kResponsePath);
    if (! responseTable.has_value())
    {
        std::cerr << "halvane-manual: cannot read " << (root / kResponsePath).string() << " (halvane-response --write makes it)\n";
        return 2;
    }
    // Checked before the manual is built, so incomplete help stops the run with exit code 1 before
    // anything is compared or written.
    if (! helpIsComplete (error))
    {
        std::cerr << "halvane-manual: " << error << "\n";
        return 1;
    }
    const auto manual = manualFrom (*templateText, *responseTable, error);
    if (! manual.has_value())
    {
        std::cerr << "halvane-manual: " << error << "\n";
        return 1;
    }

    // The SVG is generated from the stage tables alone, without the template.
    const std::pair<const char*, std::string> outputs[] = { { kManualPath, *manual }, { kSignalFlowPath, signalFlowSvg() } };
    int stale = 0;
    for (const auto& [relative, text] : outputs)
    {
        const auto path = root / relative;
        if (write)
        {
            // Write mode rewrites each file whether or not it changed and stops at the first
            // failure. That can leave the manual written and the picture not.
            std::ofstream out (path, std::ios::binary | std::ios::trunc);
            out << text;
            if (! out.flush())
            {
                std::cerr << "halvane-manual: cannot write " << path.string() << "\n";
                return 2;
            }
            std::cout << "wrote " << relative << "\n";
            continue;
        }
        // Check mode compares every output before exiting, so both stale files are reported in one
        // run. A missing file counts as stale without a line number.
        const auto committed = readText (path);
        if (! committed.has_value() || *committed != text)
        {
            std::cerr << relative << " is out of date"
                      << (committed.has_value() ? " from line " + std::to_string (firstDifferentLine (*committed, text)) : "")
                      << "; regenerate it with: halvane-manual --write\n";
            ++stale;
        }
    }
    return stale == 0 ? 0 : 1;
}
