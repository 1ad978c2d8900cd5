/*
 * Builds the text of the three Turtle files of the LV2 bundle. The manifest names the plug-in, its
 * X11 UI and each factory preset. The plug-in description lists every port with its range, unit
 * and properties. The presets file gets its port values by loading each preset into a processor
 * and reading them back. Every port is written by a PortWriter, which collects statements and
 * prints them from its destructor, so the separator after a port must be written once that writer
 * is gone. describeBundle maps each file name to its text.
 */
#include "plugin/lv2/Lv2Description.h"

#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"
#include "plugin/lv2/Lv2Ports.h"

#include <charconv>
#include <sstream>
#include <vector>

namespace halvane::lv2
{
namespace
{

namespace params = halvane::params;

// Written at the head of each of the three files, so each one parses on its own; the final blank
// line separates the prefixes from the first subject.
const char* const kPrefixes = "@prefix atom:   <http://lv2plug.in/ns/ext/atom#> .\n"
                              "@prefix bufsz:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                              "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
                              "@prefix ia:     <http://lv2plug.in/ns/ext/instance-access> .\n"
                              "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix opts:   <http://lv2plug.in/ns/ext/options#> .\n"
                              "@prefix owl:    <http://www.w3.org/2002/07/owl#> .\n"
                              "@prefix pg:     <http://lv2plug.in/ns/ext/port-groups#> .\n"
                              "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                              "@prefix pset:   <http://lv2plug.in/ns/ext/presets#> .\n"
                              "@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                              "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "@prefix state:  <http://lv2plug.in/ns/ext/state#> .\n"
                              "@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .\n"
                              "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n"
                              "@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .\n"
                              "@prefix xsd:    <http://www.w3.org/2001/XMLSchema#> .\n\n";

std::string uri (const std::string& u) { return "<" + u + ">"; }

std::string quoted (const std::string& text)
{
    // Only double quotes and backslashes get a backslash in front; every other character is copied
    // as it is, e.g. say "hi" becomes "say \"hi\"".
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Preset URIs count from 1, so preset index 0 is the prefix followed by "1". The manifest and
// presets.ttl both call this, so they name the same presets.
std::string presetUri (int index) { return uri (kPresetUriPrefix + std::to_string (index + 1)); }

/** The unit of a port that holds a float parameter in the panel's unit, or nullptr for a bare
    number (a 0..10 drive, a Q, a 0..1 bias). */
const char* unitOf (params::Index parameter)
{
    // Choice and switch ports get no unit; they are written as enumerations or toggles instead.
    if (params::info (parameter).kind != params::Kind::floating)
        return nullptr;

    switch (knoblaw::shownUnit (parameter))
    {
        case knoblaw::Unit::decibel: return "units:db";
        case knoblaw::Unit::hertz: return "units:hz";
        case knoblaw::Unit::milliseconds: return "units:ms";
        case knoblaw::Unit::percent: return "units:pc";
        // LV2's unit vocabulary has neither a ratio nor Celsius: these are described in place.
        case knoblaw::Unit::ratio:
            return "[ a units:Unit ; rdfs:label \"ratio\" ; units:symbol \":1\" ; units:render \"%.1f:1\" ]";
        case knoblaw::Unit::celsius:
            return "[ a units:Unit ; rdfs:label \"degree Celsius\" ; units:symbol \"°C\" ; units:render \"%.1f °C\" ]";
        // A scale knob falls through to nullptr, so its port is a bare number.
        case knoblaw::Unit::scale: break;
    }
    return nullptr;
}

/** One port's statements, each "predicate object", joined as one blank node. */
class PortWriter
{
public:
    // The four statements every port needs, in a fixed order; nothing reaches the stream until the
    // destructor runs.
    PortWriter (std::ostringstream& o, const char* types, std::uint32_t index, const char* symbol, const std::string& name)
        : out (o)
    {
        add ("a " + std::string (types));
        add ("lv2:index " + std::to_string (index));
        add ("lv2:symbol " + quoted (symbol));
        add ("lv2:name " + quoted (name));
    }

    PortWriter& add (const std::string& statement)
    {
        statements.push_back (statement);
        return *this;
    }

    PortWriter& range (float minimum, float maximum, float defaultValue)
    {
        // Written as default, minimum, maximum, each through turtleNumber; range (0, 1, 1) adds
        // "lv2:default 1.0", "lv2:minimum 0.0" and "lv2:maximum 1.0".
        return add ("lv2:default " + turtleNumber (defaultValue))
            .add ("lv2:minimum " + turtleNumber (minimum))
            .add ("lv2:maximum " + turtleNumber (maximum));
    }

    // Puts " ;" between statements and nothing after the last, and no separator after the closing
    // bracket. The caller writes the " ," or " ." that follows, after a temporary writer has
    // finished its full expression.
    ~PortWriter()
    {
        out << "    [\n";
        for (size_t i = 0; i < statements.size(); ++i)
            out << "        " << statements[i] << (i + 1 < statements.size() ? " ;\n" : "\n");
        out << "    ]";
    }

private:
    // Refers to the caller's stream, which must outlive the writer.
    std::ostringstream& out;
    std::vector<std::string> statements;
};

void describeParameterPort (std::ostringstream& out, int index)
{
    const auto parameter = static_cast<params::Index> (index);
    const auto& info = params::info (parameter);
    // The lv2:index comes from parameterPort, while the symbol and name come from the parameter
    // table.
    PortWriter port (out, "lv2:InputPort , lv2:ControlPort", parameterPort (index), info.id, info.name);

    switch (info.kind)
    {
        case params::Kind::floating:
        {
            // In the panel's unit, as the knob shows it (Lv2Ports.h).
            const auto range = knoblaw::hostRange (parameter);
            // hostRange gives the bounds and default in the unit the knob shows, not the plain
            // value.
            port.range (static_cast<float> (range.minimum), static_cast<float> (range.maximum), static_cast<float> (range.defaultValue));
            if (const char* unit = unitOf (parameter))
                port.add (std::string ("units:unit ") + unit);
            // Controls whose travel spans decades (frequencies, Q, times, ratios) move along a
            // logarithmic scale in hosts, near the knob's own law.
            const auto shown = knoblaw::shownUnit (parameter);
            // A skew other than 1 marks a knob with a curved travel; time and ratio controls are
            // marked logarithmic even when their skew is 1.
            if (info.skew != 1.0f || shown == knoblaw::Unit::milliseconds || shown == knoblaw::Unit::ratio)
                port.add ("lv2:portProperty pprops:logarithmic");
            // The make-up gain's lowest value is labelled "off", the same end that typing "off"
            // reaches through parseTypedValue.
            if (parameter == params::compOutput)
                port.add ("lv2:scalePoint [ rdfs:label \"off\" ; rdf:value " + turtleNumber (static_cast<float> (range.minimum)) + " ]");
            break;
        }

        case params::Kind::choice:
        {
            // A choice port spans its index range, and each choice becomes a scale point whose
            // value is its index; three choices give the values 0, 1 and 2, joined by " , ".
            port.range (info.minimum, info.maximum, info.defaultValue);
            port.add ("lv2:portProperty lv2:integer , lv2:enumeration");
            std::string points = "lv2:scalePoint ";
            for (int c = 0; c < info.numChoices; ++c)
                points += (c > 0 ? " , " : "") + std::string ("[ rdfs:label ") + quoted (info.choices[c])
                        + " ; rdf:value " + std::to_string (c) + " ]";
            port.add (points);
            break;
        }

        case params::Kind::boolean:
            // A switch is an integer toggle between its table minimum and maximum.
            port.range (info.minimum, info.maximum, info.defaultValue);
            port.add ("lv2:portProperty lv2:integer , lv2:toggled");
            break;
    }
}

std::string manifest (const std::string& binaryName)
{
    std::ostringstream out;
    out << kPrefixes;
    // Both the plug-in and its UI are declared with the same binary, and the full descriptions sit
    // in halvane.ttl, which each entry points to.
    out << uri (kPluginUri) << "\n    a lv2:Plugin ;\n    lv2:binary <" << binaryName << "> ;\n    rdfs:seeAlso <halvane.ttl> .\n\n";
    out << uri (kUiUri) << "\n    a ui:X11UI ;\n    ui:binary <" << binaryName << "> ;\n    rdfs:seeAlso <halvane.ttl> .\n";
    // Every factory preset gets an entry here, with URIs built by presetUri exactly as presets.ttl
    // builds them.
    for (int i = 0; i < kNumFactoryPresets; ++i)
        out << "\n" << presetUri (i) << "\n    a pset:Preset ;\n    lv2:appliesTo " << uri (kPluginUri)
            << " ;\n    rdfs:seeAlso <presets.ttl> .\n";
    return out.str();
}

std::string pluginDescription (const std::string& version)
{
    // The version is split at its first two dots, and each part is read as a leading integer; a
    // missing or unreadable part stays 0, so "1.4.2" gives minor 4 and micro 2, and "2.5" gives
    // micro 0.
    int major = 0, minor = 0, micro = 0;
    std::istringstream (version) >> major;
    if (const auto dot = version.find ('.'); dot != std::string::npos)
    {
        std::istringstream (version.substr (dot + 1)) >> minor;
        if (const auto second = version.find ('.', dot + 1); second != std::string::npos)
            std::istringstream (version.substr (second + 1)) >> micro;
    }

    std::ostringstream out;
    out << kPrefixes;
    out << uri (kPluginUri) << "\n"
        << "    a lv2:Plugin , lv2:DynamicsPlugin , doap:Project ;\n"
        << "    doap:name \"Halvane\" ;\n"
        << "    doap:license <" << kLicenseUri << "> ;\n"
        << "    doap:maintainer [ a foaf:Person ; foaf:name \"Halvane Audio\" ; foaf:homepage <https://halvane.audio> ] ;\n"
        << "    lv2:minorVersion " << minor << " ;\n"
        << "    lv2:microVersion " << micro << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufsz:boundedBlockLength ;\n"
        << "    opts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    ui:ui " << uri (kUiUri) << " ;\n"
        << "    pg:mainInput " << uri (kInputGroupUri) << " ;\n"
        << "    pg:mainOutput " << uri (kOutputGroupUri) << " ;\n"
        << "    lv2:port\n";

    // Stereo in and out as port groups, which hosts need to see a stereo bus (not two channels).
    const struct
    {
        Port port;
        const char* type;
        const char* symbol;
        const char* name;
        const char* group;
        const char* side;
    } audio[] = { { audioInLeft, "lv2:AudioPort , lv2:InputPort", "in_l", "In L", kInputGroupUri, "pg:left" },
                  { audioInRight, "lv2:AudioPort , lv2:InputPort", "in_r", "In R", kInputGroupUri, "pg:right" },
                  { audioOutLeft, "lv2:AudioPort , lv2:OutputPort", "out_l", "Out L", kOutputGroupUri, "pg:left" },
                  { audioOutRight, "lv2:AudioPort , lv2:OutputPort", "out_r", "Out R", kOutputGroupUri, "pg:right" } };
    for (const auto& a : audio)
    {
        // The temporary writer prints its node when this statement ends, before the " ," on the
        // next line; the parameter ports follow in the same lv2:port list.
        PortWriter (out, a.type, a.port, a.symbol, a.name).add ("pg:group " + uri (a.group)).add (std::string ("lv2:designation ") + a.side);
        out << " ,\n";
    }

    for (int i = 0; i < params::count; ++i)
    {
        describeParameterPort (out, i);
        out << " ,\n";
    }

    // The host's bypass control, defaulting to 1, meaning processing is on.
    PortWriter (out, "lv2:InputPort , lv2:ControlPort", enabled, "enabled", "Enabled")
        .range (0.0f, 1.0f, 1.0f)
        .add ("lv2:designation lv2:enabled")
        .add ("lv2:portProperty lv2:integer , lv2:toggled");
    out << " ,\n";

    // An output on which latency is reported in frames, declared with 0 to 8192 as its range and
    // kept off generic UIs by notOnGUI.
    PortWriter (out, "lv2:OutputPort , lv2:ControlPort", latency, "latency", "Latency")
        .range (0.0f, 8192.0f, 0.0f)
        .add ("lv2:designation lv2:latency")
        .add ("lv2:portProperty lv2:reportsLatency , lv2:integer , pprops:notOnGUI")
        .add ("units:unit units:frame");

    const struct
    {
        Port port;
        const char* symbol;
        const char* name;
        float minimum, maximum;
    } meters[] = { { inputLevel, "inputLevel", "Input Level", kLevelFloorDb, kLevelCeilingDb },
                   { outputLevel, "outputLevel", "Output Level", kLevelFloorDb, kLevelCeilingDb },
                   { compGainReduction, "compGainReduction", "Comp Gain Reduction", 0.0f, kMaxGainReductionDb },
                   { limiterGainReduction, "limiterGainReduction", "Limiter Gain Reduction", 0.0f, kMaxGainReductionDb } };
    // Here the separator comes before each meter, not after, so the last meter is followed
    // directly by the " ." that closes the plug-in's statement. Each meter's default is its
    // minimum: the level floor, or no gain reduction.
    for (const auto& m : meters)
    {
        out << " ,\n";
        PortWriter (out, "lv2:OutputPort , lv2:ControlPort", m.port, m.symbol, m.name)
            .range (m.minimum, m.maximum, m.minimum)
            .add ("units:unit units:db");
    }
    out << " .\n\n";

    // The output group names the input group as its source, which links the two stereo buses.
    out << uri (kInputGroupUri) << "\n    a pg:InputGroup , pg:StereoGroup ;\n    lv2:symbol \"in\" ;\n    lv2:name \"Input\" .\n\n";
    out << uri (kOutputGroupUri) << "\n    a pg:OutputGroup , pg:StereoGroup ;\n    lv2:symbol \"out\" ;\n    lv2:name \"Output\" ;\n"
        << "    pg:source " << uri (kInputGroupUri) << " .\n\n";

    // The state key a factory preset carries (its program index), declared for hosts and validators.
    out << uri (kProgramKey) << "\n"
        << "    a rdf:Property , owl:DatatypeProperty ;\n"
        << "    rdfs:label \"program\" ;\n"
        << "    rdfs:comment \"The index of the factory program a preset loads, so that the editor names it.\" ;\n"
        << "    rdfs:range xsd:int .\n\n";

    // The UI requires instance access and a parent window; resizing and touch are optional.
    out << uri (kUiUri) << "\n"
        << "    a ui:X11UI ;\n"
        << "    lv2:requiredFeature ia: , ui:parent ;\n"
        << "    lv2:optionalFeature ui:resize , ui:touch ;\n"
        << "    lv2:extensionData ui:idleInterface , ui:resize .\n";
    return out.str();
}

std::string presets()
{
    // Each preset's port values are the values loading it gives, read from a processor: the same
    // defaults-then-values rule and the same snapping to each parameter's interval.
    HalvaneProcessor processor;

    std::ostringstream out;
    out << kPrefixes;
    for (int p = 0; p < kNumFactoryPresets; ++p)
    {
        const auto& preset = kFactoryPresets[static_cast<size_t> (p)];
        // Each load replaces the processor's values, so they are read right after loading and
        // before the next preset.
        processor.loadFactoryPreset (p);

        out << presetUri (p) << "\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo " << uri (kPluginUri) << " ;\n"
            << "    rdfs:label " << quoted (preset.name) << " ;\n"
            << "    state:state [ " << uri (kProgramKey) << " \"" << p << "\"^^xsd:int ] ;\n"
            << "    lv2:port";

        bool first = true;
        for (int i = 0; i < params::count; ++i)
        {
            // When keepsOversampling holds for a preset, the oversample port is left out of that
            // preset's values.
            if (i == params::oversample && keepsOversampling (preset))
                continue;
            // first puts " ," only between entries, which still holds when the skipped port would
            // have come first.
            out << (first ? "" : " ,") << "\n        [ lv2:symbol " << quoted (params::kParameters[static_cast<size_t> (i)].id)
                << " ; pset:value " << turtleNumber (portValue (i, processor.getPlainValue (static_cast<params::Index> (i)))) << " ]";
            first = false;
        }
        out << " .\n\n";
    }
    return out.str();
}

} // namespace

std::string turtleNumber (float value)
{
    char text[64];
    // With no format given, to_chars writes the shortest text that reads back as the same float:
    // 0.5f gives "0.5", 1.0f gives "1" and 1e20f gives "1e+20".
    const auto result = std::to_chars (std::begin (text), std::end (text), value);
    std::string number (text, result.ptr);
    // A number with neither a point nor an exponent gets ".0", so "1" becomes "1.0" and Turtle
    // reads it as a decimal rather than an integer.
    if (number.find_first_of (".eE") == std::string::npos)
        number += ".0";
    return number;
}

std::map<std::string, std::string> describeBundle (const std::string& binaryName, const std::string& version)
{
    // The map keeps the files in name order. presets() constructs a processor, so the build step
    // starts the JUCE library before calling this.
    return { { "manifest.ttl", manifest (binaryName) },
             { "halvane.ttl", pluginDescription (version) },
             { "presets.ttl", presets() } };
}

} // namespace halvane::lv2
