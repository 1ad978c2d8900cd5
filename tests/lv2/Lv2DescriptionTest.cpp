// The built LV2 bundle's description: what an LV2 host reads before it loads the binary.
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace params = halvane::params;

// Reads a whole bundle file as bytes; a file that can't be opened gives an empty string, which the
// callers' counts then reject.
std::string readBundleFile (const char* name)
{
    std::ifstream in (std::string (HALVANE_LV2_BUNDLE) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ScalePoint
{
    std::string label;
    std::string value;
};

struct Lv2Parameter
{
    std::string minimum, maximum, defaultValue;
    std::vector<ScalePoint> scalePoints;
};

/** The "plug:<id>" statements of dsp.ttl, by parameter id. */
std::map<std::string, Lv2Parameter> readParameters()
{
    const auto ttl = readBundleFile ("dsp.ttl");
    std::map<std::string, Lv2Parameter> result;

    // Relies on the exact layout written: the id after "plug:" ending its line, a tab, "a
    // lv2:Parameter ;", and a body ending in " .", matched lazily so each statement stops at its
    // own end.
    const std::regex statement (R"re(plug:(\w+)\n\ta lv2:Parameter ;([\s\S]*?) \.\n)re");
    // Applied per line: for "\tlv2:default 3 ;" it captures "default" and "3" and leaves out the
    // trailing semicolon.
    const std::regex number (R"re(lv2:(minimum|maximum|default) (\S+?)\s*;?\s*$)re");
    // A point matches only when its label comes before its value.
    const std::regex point (R"re(rdfs:label "([^"]*)" ;\s*rdf:value (\S+) ;)re");

    for (std::sregex_iterator it (ttl.begin(), ttl.end(), statement), end; it != end; ++it)
    {
        // operator[] creates the entry, so a repeated id would merge two statements into one and
        // shrink the count checked by the test.
        auto& parameter = result[(*it)[1]];
        const std::string body = (*it)[2];

        std::istringstream lines (body);
        for (std::string line; std::getline (lines, line);)
        {
            std::smatch m;
            if (std::regex_search (line, m, number))
                (m[1] == "minimum" ? parameter.minimum : m[1] == "maximum" ? parameter.maximum : parameter.defaultValue) = m[2];
        }

        for (std::sregex_iterator p (body.begin(), body.end(), point); p != end; ++p)
            parameter.scalePoints.push_back ({ (*p)[1], (*p)[2] });
    }

    return result;
}

} // namespace

TEST (Lv2Description, DiscreteParametersCarryTheirIndicesAsScalePointValues)
{
    const auto described = readParameters();
    ASSERT_EQ (described.size(), params::kParameters.size()) << "dsp.ttl in " << HALVANE_LV2_BUNDLE;

    for (const auto& info : params::kParameters)
    {
        const auto found = described.find (info.id);
        ASSERT_NE (found, described.end()) << info.id;
        const auto& parameter = found->second;

        if (info.kind == params::Kind::floating)
        {
            EXPECT_TRUE (parameter.scalePoints.empty()) << info.id;
            continue;
        }

        // A boolean has two points, 0 and 1, labelled Off and On below.
        const auto numValues = info.kind == params::Kind::choice ? info.numChoices : 2;
        // Values are compared as text, so a bound or default written as "1.0" instead of "1"
        // fails.
        EXPECT_EQ (parameter.minimum, "0") << info.id;
        EXPECT_EQ (parameter.maximum, std::to_string (numValues - 1)) << info.id;
        EXPECT_EQ (parameter.defaultValue, std::to_string (static_cast<int> (info.defaultValue))) << info.id;

        ASSERT_EQ (parameter.scalePoints.size(), static_cast<size_t> (numValues)) << info.id;
        for (int i = 0; i < numValues; ++i)
        {
            const auto& sp = parameter.scalePoints[static_cast<size_t> (i)];
            EXPECT_EQ (sp.value, std::to_string (i)) << info.id << " point " << i;
            EXPECT_EQ (sp.label, info.kind == params::Kind::choice ? info.choices[i] : (i == 0 ? "Off" : "On"))
                << info.id << " point " << i;
        }
    }
}

TEST (Lv2Description, FactoryProgramsArePresetsInProgramOrder)
{
    const auto manifest = readBundleFile ("manifest.ttl");
    // Matches each manifest preset only in this exact layout, capturing its URI number, its label
    // and the stored program number.
    const std::regex preset (R"re(:preset(\d+)>\n\ta pset:Preset ;\n\tlv2:appliesTo <[^>]+> ;\n\trdfs:label "([^"]*)" ;\n\tstate:state \[ <[^>]+:Program> "(\d+)"\^\^xsd:int ; \] \.)re");

    int count = 0;
    for (std::sregex_iterator it (manifest.begin(), manifest.end(), preset), end; it != end; ++it, ++count)
    {
        // Bounds the index into kFactoryPresets before it is read below.
        ASSERT_LT (count, halvane::kNumFactoryPresets);
        // For match n, counted from 0, the URI number must be n + 1, the label the list's entry n,
        // and the program n, so the presets appear in program order.
        EXPECT_EQ (std::stoi ((*it)[1]), count + 1);
        EXPECT_EQ ((*it)[2], halvane::kFactoryPresets[static_cast<size_t> (count)].name);
        EXPECT_EQ (std::stoi ((*it)[3]), count);
    }
    EXPECT_EQ (count, halvane::kNumFactoryPresets);
}

TEST (Lv2Description, MaintainerHasANameAndNoEmptyEmail)
{
    const auto ttl = readBundleFile ("dsp.ttl");
    // The maintainer's name must appear in exactly this form.
    EXPECT_NE (ttl.find ("foaf:name \"Halvane Audio\""), std::string::npos);
    // An empty "foaf:mbox <>" shows in hosts as the author's e-mail address.
    EXPECT_EQ (ttl.find ("foaf:mbox <>"), std::string::npos);
}
