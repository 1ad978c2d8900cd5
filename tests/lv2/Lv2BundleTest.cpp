// The built LV2 bundle as an LV2 host reads it (lilv, the library hosts use): every port against
// the parameter table, the host-facing ports, the UI, and the forty factory presets with their
// port values, computed here from the table and the preset list as loading a preset applies them.
#include "tests/lv2/LilvWorld.h"

#include "plugin/FactoryPresets.h"
#include "plugin/ParameterTable.h"
#include "plugin/lv2/Lv2Ports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace
{
namespace params = halvane::params;
namespace lv2 = halvane::lv2;
using halvane::test::LilvHost;
using halvane::test::Nodes;
using halvane::test::Uis;
using halvane::test::Node;

/** What the port at an index declares. */
struct DescribedPort
{
    // Fields a port doesn't declare keep their empty or NAN values; NAN never passes EXPECT_NEAR,
    // so a missing bound fails the range checks instead of matching by accident.
    std::string symbol, name;
    float minimum = NAN, maximum = NAN, defaultValue = NAN;
    std::set<std::string> classes, properties;
    std::string designation, unit;
    // Keyed by value, so two points with the same value keep only the last label read.
    std::map<float, std::string> scalePoints;   // value -> label
};

// An index with no port returns the empty description, whose symbol and classes then fail the
// caller's checks.
DescribedPort describe (LilvHost& w, std::uint32_t index)
{
    DescribedPort d;
    const LilvPort* port = lilv_plugin_get_port_by_index (w.plugin(), index);
    if (port == nullptr)
        return d;

    // The symbol node belongs to the plug-in and is not freed here; the name is a new node, so
    // Node frees it once the text is copied.
    d.symbol = lilv_node_as_string (lilv_port_get_symbol (w.plugin(), port));
    d.name = w.text (Node (lilv_port_get_name (w.plugin(), port)).get());

    // lilv_port_get_range hands back new nodes for the bounds the port declares and leaves the
    // others null; the array below owns all three so they are freed when this returns.
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range (w.plugin(), port, &def, &min, &max);
    const Node nodes[] = { Node (def), Node (min), Node (max) };
    if (def != nullptr) d.defaultValue = lilv_node_as_float (def);
    if (min != nullptr) d.minimum = lilv_node_as_float (min);
    if (max != nullptr) d.maximum = lilv_node_as_float (max);

    // lilv_port_get_classes returns a collection the port keeps, so it is read in place and not
    // freed.
    LILV_FOREACH (nodes, i, lilv_port_get_classes (w.plugin(), port))
        d.classes.insert (lilv_node_as_uri (lilv_nodes_get (lilv_port_get_classes (w.plugin(), port), i)));

    // Properties come back as a new collection, which Nodes frees.
    const Nodes properties (lilv_port_get_properties (w.plugin(), port));
    LILV_FOREACH (nodes, i, properties.get())
        d.properties.insert (lilv_node_as_uri (lilv_nodes_get (properties.get(), i)));

    // The designation marks a port's role for hosts, such as the bypass or the latency; ports
    // without one keep the empty string.
    const Node designation (lilv_port_get (w.plugin(), port, w.uri (LV2_CORE__designation)));
    if (designation.get() != nullptr)
        d.designation = lilv_node_as_uri (designation.get());

    const Node unit (lilv_port_get (w.plugin(), port, w.uri ("http://lv2plug.in/ns/extensions/units#unit")));
    if (unit.get() != nullptr)
        d.unit = lilv_node_is_uri (unit.get()) ? lilv_node_as_uri (unit.get()) : "(described)";

    // Scale points are a new collection, freed after copying; lilv gives null when the port has
    // none, leaving the map empty.
    if (LilvScalePoints* points = lilv_port_get_scale_points (w.plugin(), port))
    {
        LILV_FOREACH (scale_points, i, points)
        {
            const LilvScalePoint* p = lilv_scale_points_get (points, i);
            d.scalePoints[lilv_node_as_float (lilv_scale_point_get_value (p))] = lilv_node_as_string (lilv_scale_point_get_label (p));
        }
        lilv_scale_points_free (points);
    }
    return d;
}

// Namespace prefixes, joined with a local name to form the full URIs lilv reports.
const std::string kLv2 = "http://lv2plug.in/ns/lv2core#";
const std::string kProps = "http://lv2plug.in/ns/ext/port-props#";
const std::string kUnits = "http://lv2plug.in/ns/extensions/units#";

/** A 0..1 knob's port in the unit its panel knob shows, from the knob's law: range, default (the
    law at the table's default), unit, and whether hosts move it on a logarithmic scale. */
struct ShownPort
{
    params::Index parameter;
    double minimum, maximum, defaultValue;
    std::string unit;
    bool logarithmic;
};

// Worked defaults: the attack's 0.1 + 79.9 × 0.09 is the law at v = 0.3, about 7.29 ms; the
// release's 50 + 1150 × 0.25 is v = 0.5, 337.5 ms; the limiter release's 10 × 50^0.05 is v = 0.05,
// about 12.2 ms. The input's top, 20 log10 16 or about 24.08 dB, is the gain 1 + 15 at v = 1.
const ShownPort kShownPorts[] = {
    { params::tubeDrive, 0.0, 10.0, 0.0, "", false },
    { params::tubeAge, 0.0, 10.0, 0.0, "", false },
    { params::tubeSatDrive, 0.0, 10.0, 0.0, "", false },
    { params::tubeSatAge, 0.0, 10.0, 0.0, "", false },
    { params::optLevelerAmount, 0.0, 100.0, 0.0, kUnits + "pc", false },
    { params::compMix, 0.0, 100.0, 100.0, kUnits + "pc", false },
    { params::compInput, 0.0, 20.0 * std::log10 (16.0), 0.0, kUnits + "db", false },     // 1 + 15 v^2
    { params::compThreshold, -40.0, 0.0, 0.0, kUnits + "db", false },                     // -40 + 40 v
    { params::compOutput, -60.0, 20.0 * std::log10 (4.0), 0.0, kUnits + "db", false },   // 4 v^2, "off" at -60
    { params::compRatio, 1.5, 50.0, 1.5 + 48.5 * 0.09, "(described)", true },           // 1.5 + 48.5 v^2
    { params::compAttack, 0.1, 80.0, 0.1 + 79.9 * 0.09, kUnits + "ms", true },          // 0.1 + 79.9 v^2
    { params::compRelease, 50.0, 1200.0, 50.0 + 1150.0 * 0.25, kUnits + "ms", true },   // 50 + 1150 v^2
    { params::limiterCeiling, -20.0, 0.0, 0.0, kUnits + "db", false },                    // -20 + 20 v
    { params::limiterRelease, 10.0, 500.0, 10.0 * std::pow (50.0, 0.05), kUnits + "ms", true },   // 10 * 50^v
};

// Linear search over the short table; a parameter not listed gets null and is checked against the
// table's own range and unit.
const ShownPort* shownPortOf (int parameter)
{
    for (const auto& s : kShownPorts)
        if (s.parameter == parameter)
            return &s;
    return nullptr;
}

} // namespace

TEST (Lv2Bundle, EveryParameterIsAnInputControlPortDescribedByTheTable)
{
    LilvHost w;
    // The total must match exactly, so an extra or missing port fails before any per-parameter
    // check.
    ASSERT_EQ (lilv_plugin_get_num_ports (w.plugin()), static_cast<std::uint32_t> (lv2::numPorts));

    for (int i = 0; i < params::count; ++i)
    {
        const auto& info = params::kParameters[static_cast<size_t> (i)];
        const auto port = describe (w, lv2::parameterPort (i));
        SCOPED_TRACE (info.id);

        EXPECT_EQ (port.symbol, info.id);
        EXPECT_EQ (port.name, info.name);
        // Classes are compared as a whole set, so an extra class on a parameter port fails too.
        EXPECT_EQ (port.classes, (std::set<std::string> { kLv2 + "InputPort", kLv2 + "ControlPort" }));

        // A knob with a law of its own in the unit the panel shows; anything else in its plain unit.
        const auto* shown = shownPortOf (i);
        // A listed knob is checked against its law's range and default; any other parameter
        // against the table's.
        EXPECT_NEAR (port.minimum, shown != nullptr ? shown->minimum : info.minimum, 1e-4);
        EXPECT_NEAR (port.maximum, shown != nullptr ? shown->maximum : info.maximum, 1e-4);
        EXPECT_NEAR (port.defaultValue, shown != nullptr ? shown->defaultValue : info.defaultValue, 1e-4);

        std::set<std::string> expectedProperties;
        std::map<float, std::string> expectedPoints;
        std::string expectedUnit;
        switch (info.kind)
        {
            case params::Kind::floating:
                // A table skew other than 1, or a shown law marked logarithmic, requires the
                // logarithmic property; with neither, the expected set stays empty and the port
                // must declare no properties at all.
                if (info.skew != 1.0f || (shown != nullptr && shown->logarithmic))
                    expectedProperties.insert (kProps + "logarithmic");
                // The shown law's unit wins over the table's; Celsius is expected as an inline
                // unit, and any table unit other than dB, Hz or Celsius as no unit.
                expectedUnit = shown != nullptr                   ? shown->unit
                             : info.unit == params::Unit::decibel ? kUnits + "db"
                             : info.unit == params::Unit::hertz   ? kUnits + "hz"
                             : info.unit == params::Unit::celsius ? "(described)"
                                                                  : "";
                // The output's law reads -60 as "off": the only float port expected to carry a
                // scale point.
                if (i == params::compOutput)
                    expectedPoints[-60.0f] = "off";
                break;
            // Choices must be integer enumerations with one point per choice at 0, 1, 2 and so on,
            // labelled from the table; three choices expect points 0, 1 and 2.
            case params::Kind::choice:
                expectedProperties = { kLv2 + "integer", kLv2 + "enumeration" };
                for (int c = 0; c < info.numChoices; ++c)
                    expectedPoints[static_cast<float> (c)] = info.choices[c];
                break;
            // Booleans expect integer and toggled and, since expectedPoints stays empty, no scale
            // points.
            case params::Kind::boolean:
                expectedProperties = { kLv2 + "integer", kLv2 + "toggled" };
                break;
        }
        // Choice and boolean ports leave expectedUnit empty, so they must declare no unit.
        EXPECT_EQ (port.properties, expectedProperties);
        EXPECT_EQ (port.scalePoints, expectedPoints);
        EXPECT_EQ (port.unit, expectedUnit);
    }
}

TEST (Lv2Bundle, AudioBypassLatencyAndMeterPorts)
{
    LilvHost w;

    const struct
    {
        lv2::Port index;
        const char* symbol;
        std::set<std::string> classes;
    } audio[] = { { lv2::audioInLeft, "in_l", { kLv2 + "AudioPort", kLv2 + "InputPort" } },
                  { lv2::audioInRight, "in_r", { kLv2 + "AudioPort", kLv2 + "InputPort" } },
                  { lv2::audioOutLeft, "out_l", { kLv2 + "AudioPort", kLv2 + "OutputPort" } },
                  { lv2::audioOutRight, "out_r", { kLv2 + "AudioPort", kLv2 + "OutputPort" } } };
    // Audio ports are checked only by symbol and classes; they carry no range.
    for (const auto& a : audio)
    {
        const auto port = describe (w, a.index);
        EXPECT_EQ (port.symbol, a.symbol);
        EXPECT_EQ (port.classes, a.classes) << a.symbol;
    }

    // The host's bypass: on by default, a switch.
    const auto enabled = describe (w, lv2::enabled);
    EXPECT_EQ (enabled.designation, kLv2 + "enabled");
    EXPECT_EQ (enabled.classes, (std::set<std::string> { kLv2 + "InputPort", kLv2 + "ControlPort" }));
    // A default of 1 leaves the plug-in enabled when a host first loads it.
    EXPECT_FLOAT_EQ (enabled.defaultValue, 1.0f);
    EXPECT_TRUE (enabled.properties.count (kLv2 + "toggled"));

    // The latency, as hosts look for it.
    const auto latency = describe (w, lv2::latency);
    EXPECT_EQ (latency.designation, kLv2 + "latency");
    EXPECT_TRUE (latency.properties.count (kLv2 + "reportsLatency"));
    // lilv finds the latency port by its own search; this checks that the search lands on
    // lv2::latency.
    EXPECT_EQ (lilv_plugin_get_latency_port_index (w.plugin()), static_cast<std::uint32_t> (lv2::latency));

    // The meters, each with its own range: levels from -60 to +12 dBFS resting at the bottom,
    // reductions from 0 to 24 dB resting at 0.
    const struct { lv2::Port index; const char* symbol; float minimum, maximum; } meters[] = {
        { lv2::inputLevel, "inputLevel", -60.0f, 12.0f },
        { lv2::outputLevel, "outputLevel", -60.0f, 12.0f },
        { lv2::compGainReduction, "compGainReduction", 0.0f, 24.0f },
        { lv2::limiterGainReduction, "limiterGainReduction", 0.0f, 24.0f },
    };
    for (const auto& m : meters)
    {
        const auto meter = describe (w, m.index);
        EXPECT_EQ (meter.symbol, m.symbol);
        EXPECT_EQ (meter.classes, (std::set<std::string> { kLv2 + "OutputPort", kLv2 + "ControlPort" })) << meter.symbol;
        EXPECT_EQ (meter.unit, kUnits + "db") << meter.symbol;
        EXPECT_FLOAT_EQ (meter.minimum, m.minimum) << meter.symbol;
        EXPECT_FLOAT_EQ (meter.maximum, m.maximum) << meter.symbol;
        // A meter's default equals its minimum: -60 dB for the levels, 0 dB for the reductions.
        EXPECT_FLOAT_EQ (meter.defaultValue, m.minimum) << meter.symbol;
    }
}

TEST (Lv2Bundle, TheUiIsTheEmbeddedEditorInTheSameBinary)
{
    LilvHost w;
    const Uis uis (lilv_plugin_get_uis (w.plugin()));
    // Exactly one UI is allowed, so the first item from lilv_uis_begin is the only one.
    ASSERT_EQ (lilv_uis_size (uis.get()), 1u);
    const LilvUI* ui = lilv_uis_get (uis.get(), lilv_uis_begin (uis.get()));

    EXPECT_STREQ (lilv_node_as_uri (lilv_ui_get_uri (ui)), lv2::kUiUri);
    EXPECT_TRUE (lilv_ui_is_a (ui, w.uri (LV2_UI__X11UI)));
    // The UI's binary URI must equal the plug-in library's.
    EXPECT_TRUE (lilv_node_equals (lilv_ui_get_binary_uri (ui), lilv_plugin_get_library_uri (w.plugin())));

    // It needs the plug-in instance and the host's window; resizing and touch are welcome.
    std::set<std::string> required, optional, extensions;
    // A copy of the UI's URI that the Node owns, used as the subject of the world queries below.
    const Node uiNode (lilv_node_duplicate (lilv_ui_get_uri (ui)));
    for (const auto& [predicate, set] : { std::pair<const char*, std::set<std::string>*> { LV2_CORE__requiredFeature, &required },
                                          { LV2_CORE__optionalFeature, &optional },
                                          { LV2_CORE__extensionData, &extensions } })
    {
        // With the subject fixed and the object null, lilv returns every object of that predicate
        // for the UI, as a new collection freed by Nodes.
        const Nodes values (lilv_world_find_nodes (w.world(), uiNode.get(), w.uri (predicate), nullptr));
        LILV_FOREACH (nodes, i, values.get())
            set->insert (lilv_node_as_uri (lilv_nodes_get (values.get(), i)));
    }
    // Each set is compared whole, so any feature or extension beyond these fails.
    EXPECT_EQ (required, (std::set<std::string> { "http://lv2plug.in/ns/ext/instance-access", LV2_UI__parent }));
    EXPECT_EQ (optional, (std::set<std::string> { LV2_UI__resize, LV2_UI__touch }));
    EXPECT_EQ (extensions, (std::set<std::string> { LV2_UI__idleInterface, LV2_UI__resize }));

    // The plug-in itself runs wherever a host runs it: nothing required.
    const Nodes requiredByPlugin (lilv_plugin_get_required_features (w.plugin()));
    // lilv_plugin_get_required_features returns a new collection, which Nodes frees.
    EXPECT_EQ (lilv_nodes_size (requiredByPlugin.get()), 0u);
}

TEST (Lv2Bundle, FactoryPresetsCarryThePortValuesLoadingThemGives)
{
    LilvHost w;
    // The resources the world relates to the plug-in as presets; their count must equal the
    // factory list's.
    const Nodes presets (lilv_plugin_get_related (w.plugin(), w.uri (LV2_PRESETS__Preset)));
    ASSERT_EQ (lilv_nodes_size (presets.get()), static_cast<unsigned> (halvane::kNumFactoryPresets));

    for (int p = 0; p < halvane::kNumFactoryPresets; ++p)
    {
        const auto& preset = halvane::kFactoryPresets[static_cast<size_t> (p)];
        SCOPED_TRACE (preset.name);
        // Preset URIs count from 1 while the list counts from 0: entry 0 is preset1, entry 12 is
        // preset13.
        const std::string uri = lv2::kPresetUriPrefix + std::to_string (p + 1);
        const Node presetNode (lilv_new_uri (w.world(), uri.c_str()));
        ASSERT_TRUE (lilv_nodes_contains (presets.get(), presetNode.get())) << uri;

        lilv_world_load_resource (w.world(), presetNode.get());   // as hosts do before reading a preset
        // The URID map is needed to read the preset's stored properties; a preset that doesn't
        // parse gives null and stops the test.
        LilvState* state = lilv_state_new_from_world (w.world(), w.map(), presetNode.get());
        ASSERT_NE (state, nullptr);
        EXPECT_STREQ (lilv_state_get_label (state), preset.name);

        // Defaults, then the preset's own values, each snapped to its parameter's step, on the ports
        // in the panel's units; the oversampling choice is left alone except by the preset that
        // resets everything.
        std::map<std::string, float> expected;
        for (const auto& info : params::kParameters)
            expected[info.id] = info.defaultValue;
        for (int v = 0; v < preset.numValues; ++v)
        {
            // Preset values name parameters by id; indexOf turns the id back into the table index.
            const auto& info = params::kParameters[static_cast<size_t> (params::indexOf (preset.values[v].paramId))];
            // Clamped before snapping, so an out-of-range value lands on the nearest bound.
            const float value = std::clamp (preset.values[v].value, info.minimum, info.maximum);
            // Snapping example: minimum 0, interval 0.5 and value 1.3 give round(2.6) = 3 steps,
            // so 1.5; choices and booleans round to the nearest index.
            expected[info.id] = info.kind == params::Kind::floating
                                    ? info.minimum + info.interval * std::round ((value - info.minimum) / info.interval)
                                    : std::round (value);
        }
        // With the oversampling entry removed, such a preset must store no value for that port,
        // which the size check below enforces.
        if (halvane::keepsOversampling (preset))
            expected.erase (params::id (params::oversample));
        // lv2::portValue converts each table value into what the port holds, so a 0..1 knob is
        // compared in its panel unit.
        for (auto& [symbol, value] : expected)
            value = lv2::portValue (params::indexOf (symbol.c_str()), value);

        std::map<std::string, float> described;
        w.forEachPortValue (state, [&] (const char* symbol, float value) { described[symbol] = value; });
        // Equal sizes together with every expected symbol being read mean the preset holds exactly
        // the expected ports.
        ASSERT_EQ (described.size(), expected.size());
        for (const auto& [symbol, value] : expected)
            EXPECT_NEAR (described[symbol], value, 1e-4f * std::max (1.0f, std::abs (value))) << symbol;

        // lilv_state_new_from_world gives the state to the caller, so each preset's state is freed
        // in the loop.
        lilv_state_free (state);
    }
}
