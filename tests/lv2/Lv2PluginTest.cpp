// The built LV2 plug-in run by lilv as a host runs it: control ports reach the processor, the
// output ports report what the processor measures, the host's bypass delays the dry signal by the
// reported latency, states round-trip (also the format earlier builds wrote), factory presets
// apply, and run() neither allocates nor waits on a lock.
#include "tests/lv2/LilvWorld.h"

#include "plugin/FactoryPresets.h"
#include "plugin/ParameterTable.h"
#include "plugin/lv2/Lv2Ports.h"

#if HALVANE_COUNTS_ALLOCATIONS
 #include "tests/plugin/AllocationCounter.h"
#endif

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace
{
namespace params = halvane::params;
namespace lv2 = halvane::lv2;
using halvane::test::LilvHost;
using halvane::test::Nodes;
using halvane::test::Uis;
using halvane::test::Node;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

/** One plug-in instance with host-owned port buffers, as a host keeps them. */
class Host
{
public:
    explicit Host (LilvHost& w) : world (w)
    {
        maxBlock = kBlock;
        options[0] = { LV2_OPTIONS_INSTANCE, 0, w.mapUri (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t),
                       w.mapUri (LV2_ATOM__Int), &maxBlock };
        options[1] = {};
        mapFeature = { LV2_URID__map, w.map() };
        unmapFeature = { LV2_URID__unmap, w.unmap() };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        features = { &mapFeature, &unmapFeature, &optionsFeature, nullptr };

        instance = lilv_plugin_instantiate (w.plugin(), kRate, features.data());
        if (instance == nullptr)
            throw std::runtime_error ("the plug-in did not instantiate");

        // Every control input at its default, as a host starts it.
        for (std::uint32_t p = 0; p < lv2::numPorts; ++p)
        {
            LilvNode* def = nullptr;
            lilv_port_get_range (w.plugin(), lilv_plugin_get_port_by_index (w.plugin(), p), &def, nullptr, nullptr);
            controls[p] = def != nullptr ? lilv_node_as_float (def) : 0.0f;
            lilv_node_free (def);
        }
        for (std::uint32_t p = 0; p < lv2::numPorts; ++p)
            lilv_instance_connect_port (instance, p, &controls[p]);
        for (int c = 0; c < 2; ++c)
        {
            in[static_cast<size_t> (c)].assign (kBlock, 0.0f);
            out[static_cast<size_t> (c)].assign (kBlock, 0.0f);
            lilv_instance_connect_port (instance, lv2::audioInLeft + static_cast<std::uint32_t> (c), in[static_cast<size_t> (c)].data());
            lilv_instance_connect_port (instance, lv2::audioOutLeft + static_cast<std::uint32_t> (c), out[static_cast<size_t> (c)].data());
        }
        lilv_instance_activate (instance);
    }

    ~Host()
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    Host (const Host&) = delete;
    Host& operator= (const Host&) = delete;

    float& control (lv2::Port p) { return controls[p]; }
    float& parameter (params::Index i) { return controls[lv2::parameterPort (i)]; }

    /** One block of a sine (amplitude, frequency) on both inputs, starting at sample position. */
    void runSine (float amplitude, double frequency) { runSine (amplitude, amplitude, frequency); }

    /** The same with an amplitude per channel. */
    void runSine (float leftAmplitude, float rightAmplitude, double frequency)
    {
        for (int n = 0; n < kBlock; ++n, ++position)
        {
            const auto s = static_cast<float> (std::sin (2.0 * M_PI * frequency * static_cast<double> (position) / kRate));
            in[0][static_cast<size_t> (n)] = leftAmplitude * s;
            in[1][static_cast<size_t> (n)] = rightAmplitude * s;
        }
        lilv_instance_run (instance, kBlock);
    }

    void runSilence()
    {
        for (auto& channel : in)
            std::fill (channel.begin(), channel.end(), 0.0f);
        lilv_instance_run (instance, kBlock);
    }

    LilvState* saveState()
    {
        return lilv_state_new_from_instance (
            world.plugin(), instance, world.map(), nullptr, nullptr, nullptr, nullptr,
            [] (const char* symbol, void* user, uint32_t* size, uint32_t* type) -> const void*
            {
                auto& self = *static_cast<Host*> (user);
                for (std::uint32_t p = 0; p < lv2::numPorts; ++p)
                    if (std::strcmp (lilv_node_as_string (lilv_port_get_symbol (self.world.plugin(), lilv_plugin_get_port_by_index (self.world.plugin(), p))), symbol) == 0)
                    {
                        *size = sizeof (float);
                        *type = self.world.mapUri (LV2_ATOM__Float);
                        return &self.controls[p];
                    }
                return nullptr;
            },
            this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    }

    /** Restores a state or preset as hosts do: the plug-in's properties, then its port values
        (unless setPorts is false: a host that leaves the ports as they are). */
    void restore (const LilvState* state, bool setPorts = true)
    {
        lilv_state_restore (
            state, instance,
            setPorts ? [] (const char* symbol, void* user, const void* value, uint32_t size, uint32_t)
            {
                auto& self = *static_cast<Host*> (user);
                const int index = params::indexOf (symbol);
                if (index >= 0 && size == sizeof (float))
                    std::memcpy (&self.controls[lv2::parameterPort (index)], value, sizeof (float));
            } : LilvSetPortValueFunc (nullptr),
            this, 0, features.data());
    }

    /** The plug-in's own state bytes, as its state interface hands them to a host. */
    std::string pluginState()
    {
        const auto* iface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        std::string bytes;
        struct Store
        {
            std::string* bytes;
            LilvHost* world;
        } store { &bytes, &world };
        iface->save (
            lilv_instance_get_handle (instance),
            [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) -> LV2_State_Status
            {
                auto& s = *static_cast<Store*> (h);
                if (key == s.world->mapUri (lv2::kStateKey))
                    s.bytes->assign (static_cast<const char*> (value), size);
                return LV2_STATE_SUCCESS;
            },
            &store, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
        return bytes;
    }

    std::array<std::vector<float>, 2> in, out;

private:
    LilvHost& world;
    LilvInstance* instance = nullptr;
    std::array<float, lv2::numPorts> controls {};
    std::int32_t maxBlock = 0;
    std::array<LV2_Options_Option, 2> options {};
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {};
    std::array<const LV2_Feature*, 4> features {};
    long position = 0;
};

float peakDb (float amplitude) { return 20.0f * std::log10 (amplitude); }

/** A parameter's plain value as the plug-in's own state (the XML inside its state bytes) holds it. */
float stateValue (const std::string& stateBytes, const char* id)
{
    const auto key = std::string ("PARAM id=\"") + id + "\" value=\"";
    const auto at = stateBytes.find (key);
    return at == std::string::npos ? NAN : std::stof (stateBytes.substr (at + key.size()));
}

} // namespace

TEST (Lv2Plugin, KnobPortsHoldThePanelsUnitsAndLandOnTheKnobsValue)
{
    // A host writes a knob's port in the unit the knob shows; the knob's plain value (what the
    // plug-in's state stores) is the knob's law read backwards, on the parameter's 0.001 grid.
    const struct { params::Index parameter; float port; double plain; } cases[] = {
        { params::compThreshold, -20.0f, 0.5 },                          // -40 + 40 v
        { params::limiterCeiling, -3.0f, 0.85 },                         // -20 + 20 v
        { params::compRatio, 4.0f, std::sqrt (2.5 / 48.5) },             // 1.5 + 48.5 v^2
        { params::compAttack, 30.0f, std::sqrt (29.9 / 79.9) },          // 0.1 + 79.9 v^2
        { params::compRelease, 1200.0f, 1.0 },                           // 50 + 1150 v^2
        { params::limiterRelease, 100.0f, std::log (10.0) / std::log (50.0) },   // 10 * 50^v
        { params::compInput, 12.0f, std::sqrt ((std::pow (10.0, 0.6) - 1.0) / 15.0) },   // 1 + 15 v^2
        { params::compOutput, 6.0f, std::sqrt (std::pow (10.0, 0.3) / 4.0) },            // 4 v^2
        { params::compMix, 70.0f, 0.7 },
        { params::optLevelerAmount, 55.0f, 0.55 },
        { params::tubeDrive, 4.8f, 0.48 },
        { params::tubeSatAge, 10.0f, 1.0 },
        { params::outputTrim, -1.5f, -1.5 },                             // a unit of its own: as it is
    };

    LilvHost w;
    Host host (w);
    for (const auto& c : cases)
        host.parameter (c.parameter) = c.port;
    host.runSilence();
    const auto state = host.pluginState();
    for (const auto& c : cases)
        EXPECT_NEAR (stateValue (state, params::id (c.parameter)), c.plain, 0.0005) << params::id (c.parameter) << " = " << c.port;

    // The make-up gain's floor is "off"; beyond a port's range a knob stops at its end.
    host.parameter (params::compOutput) = -60.0f;
    host.parameter (params::compThreshold) = 10.0f;
    host.parameter (params::compAttack) = 0.0f;
    host.runSilence();
    EXPECT_EQ (stateValue (host.pluginState(), "compOutput"), 0.0f);
    EXPECT_EQ (stateValue (host.pluginState(), "compThreshold"), 1.0f);
    EXPECT_EQ (stateValue (host.pluginState(), "compAttack"), 0.0f);
}

TEST (Lv2Plugin, ControlPortsReachTheProcessorAndTheMetersReportIt)
{
    LilvHost w;
    // The input meter reads the input after the input trim: fed the same sine, instances whose trim
    // ports differ read exactly that much apart.
    float atZero = 0.0f;
    for (const float trim : { 0.0f, -6.0f, 4.5f })
    {
        Host host (w);
        host.parameter (params::inputTrim) = trim;
        for (int b = 0; b < 40; ++b)
            host.runSine (0.5f, 997.0);
        if (trim == 0.0f)
        {
            atZero = host.control (lv2::inputLevel);
            EXPECT_NEAR (atZero, peakDb (0.5f), 0.2f);   // the 1 ms peak follower's ripple
        }
        else
            EXPECT_NEAR (host.control (lv2::inputLevel) - atZero, trim, 0.01f) << "trim " << trim;
        EXPECT_LE (host.control (lv2::compGainReduction), 24.0f);
        EXPECT_GE (host.control (lv2::limiterGainReduction), 0.0f);
    }

    // At rest the reduction meters read 0, not -0 (which hosts print as "-0.000").
    Host resting (w);
    for (int b = 0; b < 4; ++b)
        resting.runSilence();
    for (const auto port : { lv2::compGainReduction, lv2::limiterGainReduction })
    {
        EXPECT_EQ (resting.control (port), 0.0f);
        EXPECT_FALSE (std::signbit (resting.control (port))) << port;
    }
}

TEST (Lv2Plugin, EveryMeterPortReadsTheLouderChannelWhicheverItIs)
{
    // Channels 34 dB apart: every meter port reads the channel that reads more (the same as with
    // both channels that loud), whichever channel that is. The level ports are read with the strip's
    // stages that join or level the channels off (M/S, compressor, limiter); the reduction ports with an unlinked VCA compressor and
    // the limiter working, so that each channel has reductions of its own.
    LilvHost w;
    const auto metersFor = [&] (bool reducing, float leftAmplitude, float rightAmplitude)
    {
        Host host (w);
        if (reducing)
        {
            host.parameter (params::compType) = 1.0f;            // VCA
            host.parameter (params::compThreshold) = -30.0f;     // dB
            host.parameter (params::compStereoLink) = 0.0f;
            host.parameter (params::compOutput) = 12.0f;         // dB of make-up: the limiter acts too
            host.parameter (params::limiterCeiling) = -12.0f;    // dB
        }
        else
            for (const auto stage : { params::limiterEnabled, params::msEnabled, params::compEnabled })
                host.parameter (stage) = 0.0f;   // each channel on its own, nothing levelling them
        for (int b = 0; b < 80; ++b)
            host.runSine (leftAmplitude, rightAmplitude, 997.0);
        std::map<lv2::Port, float> read;
        for (const auto port : { lv2::inputLevel, lv2::outputLevel, lv2::compGainReduction, lv2::limiterGainReduction })
            read[port] = host.control (port);
        return read;
    };

    for (const bool reducing : { false, true })
    {
        const auto leftLouder = metersFor (reducing, 1.0f, 0.02f), rightLouder = metersFor (reducing, 0.02f, 1.0f);
        const auto bothLoud = metersFor (reducing, 1.0f, 1.0f), bothQuiet = metersFor (reducing, 0.02f, 0.02f);
        const auto ports = reducing ? std::vector<lv2::Port> { lv2::compGainReduction, lv2::limiterGainReduction }
                                    : std::vector<lv2::Port> { lv2::inputLevel, lv2::outputLevel };
        if (! reducing)
        {
            EXPECT_NEAR (leftLouder.at (lv2::inputLevel), peakDb (1.0f), 0.2f);   // the 1 ms peak follower's ripple
        }
        for (const auto port : ports)
        {
            SCOPED_TRACE ("port " + std::to_string (static_cast<int> (port)));
            ASSERT_GT (std::abs (bothLoud.at (port) - bothQuiet.at (port)), 1.0f) << "the fixture shows nothing";
            EXPECT_NEAR (leftLouder.at (port), rightLouder.at (port), 0.25f) << "swapping the channels changes the reading";
            EXPECT_NEAR (leftLouder.at (port), bothLoud.at (port), 0.25f) << "not the louder channel's";
        }
    }
}

TEST (Lv2Plugin, LatencyPortFollowsTheOversamplingAndTheBypassIsDelayedAlike)
{
    LilvHost w;
    const int expectedLatency[] = { 0, 123, 184 };
    for (int choice = 0; choice < 3; ++choice)
    {
        Host host (w);
        host.parameter (params::oversample) = static_cast<float> (choice);
        host.runSilence();
        EXPECT_EQ (host.control (lv2::latency), static_cast<float> (expectedLatency[choice])) << "oversample " << choice;

        // Bypassed by the host: once the 5 ms fade is over, the output is the input, delayed by
        // exactly the reported latency.
        host.control (lv2::enabled) = 0.0f;
        std::vector<float> input, output;
        for (int b = 0; b < 8; ++b)
        {
            host.runSine (0.25f, 440.0);
            input.insert (input.end(), host.in[0].begin(), host.in[0].end());
            output.insert (output.end(), host.out[0].begin(), host.out[0].end());
        }
        const auto latency = static_cast<size_t> (expectedLatency[choice]);
        for (size_t n = 4 * kBlock; n < output.size(); ++n)
            ASSERT_EQ (output[n], input[n - latency]) << "sample " << n << ", oversample " << choice;
    }
}

TEST (Lv2Plugin, StateRoundTripsThroughTheHostAndEarlierBuildsStatesRestore)
{
    LilvHost w;
    std::string saved;
    {
        Host host (w);
        host.parameter (params::inputTrim) = -6.0f;
        host.parameter (params::compType) = 1.0f;
        host.parameter (params::eqLmFreq) = 1234.5f;
        for (int b = 0; b < 40; ++b)
            host.runSine (0.5f, 997.0);

        LilvState* state = host.saveState();
        ASSERT_NE (state, nullptr);
        saved = host.pluginState();
        ASSERT_FALSE (saved.empty());

        // A fresh instance restored from it saves the same bytes, and its meters show the trim.
        Host restored (w);
        restored.restore (state);
        EXPECT_EQ (restored.parameter (params::inputTrim), -6.0f);
        for (int b = 0; b < 40; ++b)
            restored.runSine (0.5f, 997.0);
        EXPECT_NEAR (restored.control (lv2::inputLevel), host.control (lv2::inputLevel), 0.01f);
        EXPECT_EQ (restored.pluginState(), saved);
        lilv_state_free (state);
    }

    // Earlier builds stored the same bytes as text under another key; the ports of such a session
    // stay at their defaults here, so only the plug-in's own state carries the trim.
    {
        Host source (w);
        source.parameter (params::inputTrim) = -6.0f;
        for (int b = 0; b < 40; ++b)
            source.runSine (0.5f, 997.0);
        const auto bytes = source.pluginState();
        // The framework's own text encoding of the bytes, as the earlier wrapper stored them.
        const auto base64 = juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding().toStdString();
        const std::string legacy = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                   "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                   "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                   "<urn:legacy> a pset:Preset ; lv2:appliesTo <"
                                   + std::string (lv2::kPluginUri) + "> ;\n state:state [ <" + lv2::kLegacyStateKey + "> \""
                                   + base64 + "\" ] .\n";
        LilvState* old = lilv_state_new_from_string (w.world(), w.map(), legacy.c_str());
        ASSERT_NE (old, nullptr);
        ASSERT_EQ (lilv_state_get_num_properties (old), 1u);

        Host host (w);
        host.restore (old);
        host.runSilence();   // the ports are untouched: the plug-in keeps what the state said
        for (int b = 0; b < 40; ++b)
            host.runSine (0.5f, 997.0);
        EXPECT_EQ (host.parameter (params::inputTrim), 0.0f);
        EXPECT_NEAR (host.control (lv2::inputLevel), source.control (lv2::inputLevel), 0.01f);
        lilv_state_free (old);
    }
}

TEST (Lv2Plugin, EveryRestorePathWinsOverPortValuesTheHostSetBefore)
{
    // The host had moved two ports (automation) before it restores a state or a preset that holds
    // the values those parameters had before: each path (the state chunk, a preset's program key,
    // and the keys earlier builds wrote) must bring the restored values in, not keep the ports'.
    LilvHost w;
    std::string defaults;
    {
        Host fresh (w);
        fresh.runSilence();
        defaults = fresh.pluginState();
    }
    const auto base64 = juce::MemoryBlock (defaults.data(), defaults.size()).toBase64Encoding().toStdString();
    const auto turtle = [] (const std::string& property)
    {
        return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
               "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
               "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
               "<urn:restored> a pset:Preset ; lv2:appliesTo <" + std::string (lv2::kPluginUri) + "> ;\n state:state [ "
               + property + " ] .\n";
    };
    const struct { const char* path; std::string text; } paths[] = {
        { "program key", turtle ("<" + std::string (lv2::kProgramKey) + "> \"0\"^^xsd:int") },
        { "earlier program key", turtle ("<" + std::string (lv2::kLegacyProgramKey) + "> \"0\"^^xsd:int") },
        { "earlier state key", turtle ("<" + std::string (lv2::kLegacyStateKey) + "> \"" + base64 + "\"") },
    };

    const auto check = [&] (const char* path, const LilvState* state)
    {
        SCOPED_TRACE (path);
        Host host (w);
        host.parameter (params::inputTrim) = 5.0f;
        host.parameter (params::compThreshold) = -20.0f;
        host.runSilence();   // the ports' values reach the parameters (nothing else looks at them yet)

        host.restore (state, false);   // the host leaves its ports as they are
        host.runSilence();
        const auto restored = host.pluginState();
        EXPECT_EQ (stateValue (restored, "inputTrim"), 0.0f);
        EXPECT_EQ (stateValue (restored, "compThreshold"), 1.0f);
    };

    // The state chunk, as a host saved it.
    {
        Host source (w);
        source.runSilence();
        LilvState* saved = source.saveState();
        ASSERT_NE (saved, nullptr);
        check ("state chunk", saved);
        lilv_state_free (saved);
    }
    for (const auto& p : paths)
    {
        LilvState* state = lilv_state_new_from_string (w.world(), w.map(), p.text.c_str());
        ASSERT_NE (state, nullptr) << p.path;
        check (p.path, state);
        lilv_state_free (state);
    }
}

TEST (Lv2Plugin, AFactoryPresetSetsItsPortsAndNamesItself)
{
    LilvHost w;
    Host host (w);
    host.parameter (params::oversample) = 2.0f;   // a preset keeps the oversampling choice
    host.runSilence();

    const int index = 1;   // "Vocal Clean"
    const std::string uri = lv2::kPresetUriPrefix + std::to_string (index + 1);
    const Node presetNode (lilv_new_uri (w.world(), uri.c_str()));
    lilv_world_load_resource (w.world(), presetNode.get());
    LilvState* preset = lilv_state_new_from_world (w.world(), w.map(), presetNode.get());
    ASSERT_NE (preset, nullptr);
    host.restore (preset);
    lilv_state_free (preset);
    host.runSilence();

    EXPECT_EQ (host.parameter (params::compType), 1.0f);
    EXPECT_FLOAT_EQ (host.parameter (params::eqHmFreq), 5000.0f);
    EXPECT_EQ (host.parameter (params::oversample), 2.0f);
    EXPECT_EQ (host.control (lv2::latency), 184.0f);

    // The plug-in's own state names the preset (what its editor shows).
    const auto state = host.pluginState();
    EXPECT_NE (state.find ("Vocal Clean"), std::string::npos);
}

#if HALVANE_COUNTS_ALLOCATIONS
TEST (Lv2Plugin, RunNeitherAllocatesNorWaitsWhileTheHostAutomatesEverything)
{
    LilvHost w;
    Host host (w);
    for (int b = 0; b < 4; ++b)
        host.runSine (0.3f, 220.0);

    halvane::test::AllocationGuard guard;
    for (int b = 0; b < 200; ++b)
    {
        // Every parameter moves within its port's range (in the panel's units: the knobs' laws
        // run on the audio thread), the oversampling switches and the bypass toggles.
        for (int i = 0; i < params::count; ++i)
        {
            const auto& info = params::kParameters[static_cast<size_t> (i)];
            const float phase = static_cast<float> ((b * 7 + i * 3) % 11) / 10.0f;
            const float low = lv2::portValue (i, info.minimum), high = lv2::portValue (i, info.maximum);
            host.parameter (static_cast<params::Index> (i)) = low + phase * (high - low);
        }
        host.control (lv2::enabled) = (b / 10) % 2 == 0 ? 1.0f : 0.0f;
        host.runSine (0.3f, 220.0);
    }
    EXPECT_EQ (guard.count(), 0u) << "allocations in run()";
    EXPECT_EQ (guard.locks(), 0u) << "locks that may wait in run()";
}
#endif
