// A validator for the built plug-ins: loads the LV2 and the VST3 binary through JUCE's plug-in
// hosting, in this process, and treats each as a demanding host would:
//
//   - every host rate from 22.05 to 192 kHz, with blocks of 1, 7, 64, 512 and 4096 samples and a
//     random size per block (zero-length blocks included), at each oversampling choice; mono too;
//   - repeated prepare/release cycles with changing rates, block sizes and layouts;
//   - every parameter at its minimum, maximum and a random value, one at a time and all together;
//   - hostile and truncated plug-in states restored between blocks;
//   - programs switched between blocks;
//   - the editor opened and closed while audio runs (on a display: CTest runs it under Xvfb).
//
// For every case: no output sample is non-finite, none exceeds the output bound of
// tests/support/OutputBound.h (the output transformer saturates before the output trim), the
// saved state restores to the same bytes, and, where the oversampling choice is known, the
// latency the host reports is the design's (0, 123 or 184 samples) and the delay of an impulse
// (exactly through the plain path; within a sample with the mid/side matrix's transformers in it).
//
// Every case runs only a short stretch of audio (tens of milliseconds), so the whole matrix stays
// within a couple of minutes.

#include "plugin/ParameterTable.h"
#include "tests/support/OutputBound.h"
#include "tests/support/PluginLoading.h"
#include "tests/support/TolerateXErrors.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <vector>


namespace
{
using halvane::test::loadPlugin;
using halvane::test::LoadedPlugin;
namespace bound = halvane::test::outputbound;

constexpr std::array<double, 7> kRates { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

// Block patterns: a fixed size, or kRandomSizes for a random size (0 .. kRandomMaxBlock) per block.
constexpr int kRandomSizes = 0;
constexpr int kRandomMaxBlock = 1024;
constexpr std::array<int, 6> kBlockPatterns { 1, 7, 64, 512, 4096, kRandomSizes };

/** The oversampling choices, their factor and the delay the design gives them, in host samples. */
struct Oversampling
{
    int index;
    int factor;
    int latency;
    const char* name;
};
constexpr std::array<Oversampling, 3> kOversampling { { { 0, 1, 0, "OFF" }, { 1, 2, 123, "x2" }, { 2, 4, 184, "x4" } } };

/** Largest output magnitude met anywhere in this run (printed at the end, for the record). */
float largestOutputSeen = 0.0f;

//==============================================================================
/** Sizes of successive blocks: fixed, or random in 0 .. maxSize (a zero-length block now and then,
    as hosts send to flush parameter changes). Never more than the samples left. */
class BlockSizes
{
public:
    BlockSizes (int pattern, int maxSize, juce::int64 seed) : fixed (pattern), maximum (maxSize), random (seed) {}

    int next (int remaining)
    {
        int size = fixed;
        if (fixed == kRandomSizes)
            size = random.nextInt (32) == 0 ? 0 : 1 + random.nextInt (maximum);
        return std::min (size, remaining);
    }

private:
    int fixed, maximum;
    juce::Random random;
};

/** Audio for every channel, processed in place. */
struct Signal
{
    Signal (int numChannels, int length) : data (static_cast<size_t> (numChannels), std::vector<float> (static_cast<size_t> (length), 0.0f)) {}

    int length() const { return static_cast<int> (data[0].size()); }
    int numChannels() const { return static_cast<int> (data.size()); }
    float* channel (int c) { return data[static_cast<size_t> (c)].data(); }

    std::vector<std::vector<float>> data;
};

/** Material up to 0 dBFS chosen to be hard on the strip: full-scale noise, a square wave, a sine
    sweep, the alternating pattern at the Nyquist frequency, full-scale steps and lone impulses, in
    turns; the right channel differs from the left (it carries side signal). */
Signal loudMaterial (int numChannels, int length, double rate, juce::int64 seed)
{
    Signal signal (numChannels, length);
    juce::Random random (seed);
    constexpr int kKinds = 6;
    const int segment = std::max (64, length / kKinds);
    double phase = 0.0;
    for (int n = 0; n < length; ++n)
    {
        const int kind = (n / segment) % kKinds;
        const double t = n / rate;
        phase += 2.0 * juce::MathConstants<double>::pi * (40.0 + 0.45 * rate * (n % segment) / segment) / rate;
        for (int c = 0; c < numChannels; ++c)
        {
            float x = 0.0f;
            switch (kind)
            {
                case 0: x = 2.0f * random.nextFloat() - 1.0f; break;
                case 1: x = std::fmod (t * (100.0 + 50.0 * c), 1.0) < 0.5 ? 1.0f : -1.0f; break;
                case 2: x = static_cast<float> (std::sin (phase + c)); break;
                case 3: x = (n + c) % 2 == 0 ? 1.0f : -1.0f; break;
                case 4: x = (n / 97 + c) % 2 == 0 ? 1.0f : -1.0f; break;
                default: x = n % 211 == c ? 1.0f : 0.0f; break;
            }
            signal.channel (c)[n] = x;
        }
    }
    return signal;
}

/** The output of one case: how many samples were not finite, and the largest magnitude. */
struct OutputCheck
{
    void add (Signal& output)
    {
        for (auto& channel : output.data)
            for (float y : channel)
            {
                if (! std::isfinite (y))
                    ++nonFinite;
                else
                    peak = std::max (peak, std::abs (y));
            }
        largestOutputSeen = std::max (largestOutputSeen, peak);
    }

    void expectWithin (double limit) const
    {
        EXPECT_EQ (nonFinite, 0) << "non-finite output samples";
        EXPECT_LE (peak, limit) << "output above the bound";
    }

    int nonFinite = 0;
    float peak = 0.0f;
};

//==============================================================================
/** One hosted plug-in instance and the host's side of running it. */
class Session
{
public:
    explicit Session (const juce::String& formatNameIn) : formatName (formatNameIn), loaded (loadPlugin (formatNameIn)) {}

    bool isLoaded() const { return loaded.instance != nullptr; }
    juce::AudioPluginInstance& plugin() { return *loaded.instance; }

    /** Sets the layout (1 or 2 channels each way) and prepares; false if the plug-in refuses the
        layout. JUCE's LV2 host makes a new instance of the plug-in here, from its saved state, and
        loses a parameter change not yet handed to the old one in a block: callers set such a
        parameter again afterwards. */
    bool prepare (double sampleRate, int maxBlockSize, int numChannels)
    {
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        if (! plugin().setBusesLayout (layout))
            return false;
        plugin().setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
        plugin().prepareToPlay (sampleRate, maxBlockSize);
        rate = sampleRate;
        channels = numChannels;
        buffer.setSize (numChannels, maxBlockSize);
        return true;
    }

    void release() { plugin().releaseResources(); }

    /** Runs the signal through the plug-in in blocks of the given sizes; the output replaces it. */
    void process (Signal& signal, BlockSizes& sizes)
    {
        jassert (signal.numChannels() == channels);
        juce::MidiBuffer midi;
        for (int done = 0; done < signal.length();)
        {
            const int n = sizes.next (signal.length() - done);
            for (int c = 0; c < channels; ++c)
                std::copy (signal.channel (c) + done, signal.channel (c) + done + n, buffer.getWritePointer (c));
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, n);
            midi.clear();
            plugin().processBlock (block, midi);
            for (int c = 0; c < channels; ++c)
                std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n, signal.channel (c) + done);
            done += n;
        }
    }

    /** Processes silence, then lets the message thread deliver what the plug-in announced (the
        VST3 host hears of a latency change through a posted message, the LV2 host reads its
        latency port after the next block), and returns the latency the host reports: once it
        is the expected one, or after two seconds (a loaded machine may take its time). */
    int settleAndReadLatency (BlockSizes& sizes, int expected)
    {
        Signal silence (channels, static_cast<int> (0.03 * rate));
        process (silence, sizes);
        dispatch (30);   // longer than the plug-in's announcement timer
        for (int waited = 0; plugin().getLatencySamples() != expected && waited < 2000; waited += 20)
        {
            Signal more (channels, 64);
            process (more, sizes);
            dispatch (20);
        }
        return plugin().getLatencySamples();
    }

    /** Sends an impulse and returns how many samples later its peak leaves the plug-in, with the
        mid/side matrix on (the default) or off. */
    int measureImpulseDelay (BlockSizes& sizes, int expectedLatency, bool midSide)
    {
        parameter ("M/S")->setValueNotifyingHost (midSide ? 1.0f : 0.0f);
        Signal settle (channels, 256);   // the switch reaches the plug-in with the next block
        process (settle, sizes);

        Signal impulse (channels, expectedLatency + 512);
        for (int c = 0; c < channels; ++c)
            impulse.channel (c)[0] = 0.25f;
        process (impulse, sizes);
        const float* out = impulse.channel (0);
        return static_cast<int> (std::max_element (out, out + impulse.length(),
                                                   [] (float a, float b) { return std::abs (a) < std::abs (b); })
                                 - out);
    }

    /** The latency the host reports matches the design's and the delay of an impulse: exactly
        through the strip's plain path, and within a sample with the mid/side matrix's two "Iron"
        transformers in the path (with the input and output transformers, four one-pole core lags
        in a row, whose response peaks a sample late at the host rate). */
    void expectLatencyMatchesImpulse (BlockSizes& sizes, int expectedLatency)
    {
        const int reported = settleAndReadLatency (sizes, expectedLatency);
        EXPECT_EQ (reported, expectedLatency) << "reported latency";
        EXPECT_EQ (measureImpulseDelay (sizes, expectedLatency, false), reported) << "impulse delay, M/S off";
        EXPECT_NEAR (measureImpulseDelay (sizes, expectedLatency, true), reported, 1) << "impulse delay, M/S on";
    }

    /** Runs loud material and checks it against the bound. */
    OutputCheck runMaterial (int length, BlockSizes& sizes, juce::int64 seed)
    {
        auto signal = loudMaterial (channels, length, rate, seed);
        process (signal, sizes);
        OutputCheck check;
        check.add (signal);
        return check;
    }

    juce::AudioProcessorParameter* parameter (const juce::String& name)
    {
        for (auto* p : plugin().getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    void setOversampling (const Oversampling& choice)
    {
        parameter ("Oversample")->setValueNotifyingHost (static_cast<float> (choice.index) / 2.0f);
    }

    /** The host's own state blob (what a DAW stores in its session). */
    juce::MemoryBlock hostState()
    {
        juce::MemoryBlock state;
        plugin().getStateInformation (state);
        return state;
    }

    static void dispatch (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    const juce::String formatName;
    double rate = 48000.0;
    int channels = 2;

private:
    LoadedPlugin loaded;
    juce::AudioBuffer<float> buffer;
};

/** Saved state, restored into the same instance, saves the same bytes again. */
void expectStateRoundTrip (Session& session)
{
    const auto saved = session.hostState();
    session.plugin().setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    const auto again = session.hostState();
    EXPECT_EQ (again, saved) << "state restored into the plug-in saves different bytes";
}

/** The parameters of our own table (the wrappers add bypass and program parameters). */
bool isOwnParameter (juce::AudioProcessorParameter& parameter)
{
    const auto name = parameter.getName (100);
    return std::any_of (halvane::params::kParameters.begin(), halvane::params::kParameters.end(),
                        [&] (const auto& info) { return name == info.name; });
}

//==============================================================================
// Plug-in state inside a host's state. A DAW stores the host's blob; the plug-in sees only its own
// bytes inside it (VST3: the IComponent stream of JUCE's host XML, followed by the wrapper's
// private data; LV2: the state property the plug-in stores, a chunk that lilv writes as base64 in
// the Turtle text). To hand the plug-in hostile bytes, they replace its own bytes in a real host
// state.

constexpr const char* kLv2StateProperty = "<https://halvane.audio/plugins/halvane#state>";

/** Where the base64 text of the plug-in's chunk lies in an LV2 host state: [open, close). */
juce::Range<int> lv2ChunkText (const juce::String& text)
{
    const int key = text.indexOf (kLv2StateProperty);
    const int open = key >= 0 ? text.indexOf (key, "\"\"\"") : -1;
    const int close = open >= 0 ? text.indexOf (open + 3, "\"\"\"") : -1;
    return close > open ? juce::Range<int> (open + 3, close) : juce::Range<int>();
}

/** The plug-in's own state bytes (8-byte header, XML text, zero byte) inside a host state. */
juce::MemoryBlock pluginStateIn (const juce::String& formatName, const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock bytes;
    if (formatName == "VST3")
    {
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
            if (auto* component = xml->getChildByName ("IComponent"))
                bytes.fromBase64Encoding (component->getAllSubText());
    }
    else
    {
        const auto text = hostState.toString();
        if (const auto chunk = lv2ChunkText (text); ! chunk.isEmpty())
        {
            juce::MemoryOutputStream decoded (bytes, false);
            juce::Base64::convertFromBase64 (decoded, text.substring (chunk.getStart(), chunk.getEnd()).removeCharacters (" \t\r\n"));
        }
    }

    // Our own bytes end with the zero byte after the XML; anything after it is the wrapper's.
    if (bytes.getSize() > 8)
    {
        const auto xmlLength = static_cast<size_t> (juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + 4));
        bytes.setSize (std::min (bytes.getSize(), 8 + xmlLength + 1));
    }
    return bytes;
}

/** A host state like the given one that carries other plug-in bytes. */
juce::MemoryBlock hostStateCarrying (const juce::String& formatName, const juce::MemoryBlock& hostState,
                                     const juce::MemoryBlock& pluginBytes)
{
    juce::MemoryBlock result;
    if (formatName == "VST3")
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
        if (xml == nullptr)
            return result;
        if (auto* component = xml->getChildByName ("IComponent"))
        {
            component->deleteAllTextElements();
            component->addTextElement (pluginBytes.toBase64Encoding());
        }
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
    }
    else
    {
        const auto text = hostState.toString();
        const auto chunk = lv2ChunkText (text);
        if (chunk.isEmpty())
            return result;
        const auto replaced = text.substring (0, chunk.getStart()) + juce::Base64::toBase64 (pluginBytes.getData(), pluginBytes.getSize())
                            + text.substring (chunk.getEnd());
        result.append (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
    }
    return result;
}

/** A state header: the magic number and a length. */
juce::MemoryBlock stateHeader (juce::uint32 length)
{
    juce::MemoryBlock block;
    const juce::uint32 words[] = { juce::ByteOrder::swapIfBigEndian (0x21324356u), juce::ByteOrder::swapIfBigEndian (length) };
    block.append (words, sizeof (words));
    return block;
}

/** Plug-in state bytes holding the given XML text. */
juce::MemoryBlock pluginStateWithXml (const juce::String& xml)
{
    auto block = stateHeader (static_cast<juce::uint32> (xml.getNumBytesAsUTF8()));
    block.append (xml.toRawUTF8(), xml.getNumBytesAsUTF8() + 1);
    return block;
}

/** Plug-in states a corrupted session, a hand-edited preset or another product could hold. */
std::vector<juce::MemoryBlock> hostilePluginStates (const juce::MemoryBlock& real, juce::Random& random)
{
    std::vector<juce::MemoryBlock> states;

    // Random bytes, with and without a valid header, of every kind of length.
    for (int i = 0; i < 40; ++i)
    {
        juce::MemoryBlock block;
        if (i % 2 == 1)
            block = stateHeader (static_cast<juce::uint32> (random.nextInt()));
        const int length = random.nextInt (i < 20 ? 16 : 3000);
        for (int n = 0; n < length; ++n)
        {
            const auto byte = static_cast<char> (random.nextInt (256));
            block.append (&byte, 1);
        }
        states.push_back (block);
    }

    // The real state with a few bytes of its XML text changed (a damaged session).
    for (int i = 0; i < 40; ++i)
    {
        auto block = real;
        auto* bytes = static_cast<char*> (block.getData());
        const int changes = 1 + random.nextInt (8);
        for (int k = 0; k < changes && block.getSize() > 9; ++k)
            bytes[8 + random.nextInt (static_cast<int> (block.getSize()) - 9)] = static_cast<char> (random.nextInt (256));
        states.push_back (block);
    }

    // Values no host or editor would write: out of range, huge, not numbers, negative choices.
    for (const char* value : { "nan", "inf", "-inf", "1e39", "-1e39", "1e30", "-1e30", "2147483648", "-5", "99", "0x7f", "" })
    {
        juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS programIndex=\"");
        xml << value << "\" presetName=\"" << value << "\">";
        for (const auto& info : halvane::params::kParameters)
            xml << "<PARAM id=\"" << info.id << "\" value=\"" << value << "\"/>";
        xml << "</PARAMETERS>";
        states.push_back (pluginStateWithXml (xml));
    }

    // Lengths that disagree with the data.
    for (juce::uint32 length : { 0u, 1u, 0x7fffffffu, 0x80000000u, 0xffffffffu })
    {
        auto block = real;   // the magic stays
        const auto swapped = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (static_cast<char*> (block.getData()) + 4, &swapped, 4);
        states.push_back (block);
    }
    return states;
}

//==============================================================================
class RateMatrix : public ::testing::TestWithParam<std::tuple<const char*, double>>
{
};

/** At one host rate: every block pattern at every oversampling choice in stereo, and random
    blocks at every choice in mono. */
TEST_P (RateMatrix, LatencyBoundAndStateAtEveryBlockSizeAndFactor)
{
    const juce::String formatName = std::get<0> (GetParam());
    const double rate = std::get<1> (GetParam());
    Session session (formatName);
    ASSERT_TRUE (session.isLoaded());

    for (int channels : { 2, 1 })
        for (const auto& oversampling : kOversampling)
            for (int pattern : kBlockPatterns)
            {
                if (channels == 1 && pattern != kRandomSizes)
                    continue;
                SCOPED_TRACE (juce::String (channels) + " channel(s), " + oversampling.name + ", blocks "
                              + (pattern == kRandomSizes ? juce::String ("random") : juce::String (pattern)));

                const int maxBlock = pattern == kRandomSizes ? kRandomMaxBlock : pattern;
                session.setOversampling (oversampling);
                if (! session.prepare (rate, maxBlock, channels))
                {
                    // The LV2 plug-in has stereo ports only; every other host must get mono.
                    EXPECT_TRUE (channels == 1 && formatName == "LV2") << "layout refused";
                    continue;
                }
                session.setOversampling (oversampling);   // see Session::prepare

                BlockSizes sizes (pattern, maxBlock, static_cast<juce::int64> (rate) + pattern);
                session.expectLatencyMatchesImpulse (sizes, oversampling.latency);

                const int length = std::max (static_cast<int> (0.04 * rate), 2 * maxBlock);
                session.runMaterial (length, sizes, pattern).expectWithin (bound::outputBound (rate, oversampling.factor));
                expectStateRoundTrip (session);
                session.release();
            }
}

INSTANTIATE_TEST_SUITE_P (Formats, RateMatrix,
                          ::testing::Combine (::testing::Values ("VST3", "LV2"), ::testing::ValuesIn (kRates)),
                          [] (const auto& test) {
                              return std::string (std::get<0> (test.param)) + "_"
                                   + std::to_string (static_cast<int> (std::get<1> (test.param)));
                          });

//==============================================================================
class Validator : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        session = std::make_unique<Session> (GetParam());
        ASSERT_TRUE (session->isLoaded()) << GetParam() << " plug-in did not load";
    }

    void TearDown() override { session.reset(); }

    /** Prepared at 48 kHz for blocks of up to 512, stereo. */
    void prepareDefault()
    {
        ASSERT_TRUE (session->prepare (48000.0, 512, 2));
    }

    std::unique_ptr<Session> session;
};

TEST_P (Validator, SurvivesRepeatedPrepareAndReleaseCycles)
{
    // A host re-preparing the plug-in as the user changes the audio device, the buffer size and
    // the track's channel count, with audio in between.
    juce::Random random (7);
    for (int cycle = 0; cycle < 16; ++cycle)
    {
        const double rate = kRates[static_cast<size_t> (random.nextInt (static_cast<int> (kRates.size())))];
        const int maxBlock = 1 + random.nextInt (2048);
        const int channels = cycle % 3 == 2 ? 1 : 2;
        const auto& oversampling = kOversampling[static_cast<size_t> (cycle % 3)];
        SCOPED_TRACE ("cycle " + juce::String (cycle) + ": " + juce::String (rate) + " Hz, blocks up to "
                      + juce::String (maxBlock) + ", " + juce::String (channels) + " channel(s), " + oversampling.name);

        session->setOversampling (oversampling);
        if (! session->prepare (rate, maxBlock, channels))
        {
            ASSERT_TRUE (session->prepare (rate, maxBlock, 2));   // LV2: stereo ports only
        }
        session->setOversampling (oversampling);   // see Session::prepare

        BlockSizes sizes (kRandomSizes, maxBlock, cycle);
        session->expectLatencyMatchesImpulse (sizes, oversampling.latency);
        const auto check = session->runMaterial (static_cast<int> (0.05 * rate), sizes, cycle);
        check.expectWithin (bound::outputBound (rate, oversampling.factor));
        EXPECT_GT (check.peak, 0.01f) << "the plug-in still passes audio";

        // Released twice in a row now and then: hosts do that too.
        session->release();
        if (cycle % 4 == 0)
            session->release();
    }
}

TEST_P (Validator, EveryParameterAtMinimumMaximumAndRandomOneAtATime)
{
    prepareDefault();
    const auto defaults = session->hostState();
    juce::Random random (11);
    const double limit = bound::outputBoundAnyFactor (48000.0);

    for (auto* parameter : session->plugin().getParameters())
        for (float value : { 0.0f, 1.0f, random.nextFloat() })
        {
            SCOPED_TRACE (parameter->getName (100) + " = " + juce::String (value));
            const float before = parameter->getValue();
            parameter->setValueNotifyingHost (value);

            BlockSizes sizes (kRandomSizes, 512, parameter->getParameterIndex());
            session->runMaterial (3072, sizes, parameter->getParameterIndex()).expectWithin (limit);
            expectStateRoundTrip (*session);

            parameter->setValueNotifyingHost (before);
            session->plugin().setStateInformation (defaults.getData(), static_cast<int> (defaults.getSize()));
        }
}

TEST_P (Validator, AllParametersTogetherAtMinimumMaximumAndRandom)
{
    prepareDefault();
    juce::Random random (13);
    const double limit = bound::outputBoundAnyFactor (48000.0);

    // Our own fifty (bypass and program changes have their own tests).
    std::vector<juce::AudioProcessorParameter*> own;
    for (auto* parameter : session->plugin().getParameters())
        if (isOwnParameter (*parameter))
            own.push_back (parameter);
    ASSERT_EQ (own.size(), static_cast<size_t> (halvane::params::count));

    for (int setting = 0; setting < 32; ++setting)
    {
        SCOPED_TRACE (setting == 0 ? juce::String ("all at minimum") : setting == 1 ? juce::String ("all at maximum")
                                                                                     : "random setting " + juce::String (setting));
        for (auto* parameter : own)
            parameter->setValueNotifyingHost (setting == 0 ? 0.0f : setting == 1 ? 1.0f : random.nextFloat());

        BlockSizes sizes (kRandomSizes, 512, setting);
        session->runMaterial (4096, sizes, setting).expectWithin (limit);
        expectStateRoundTrip (*session);
    }
}

TEST_P (Validator, TruncatedStatesRestoredBetweenBlocks)
{
    prepareDefault();
    session->plugin().setCurrentProgram (12);
    session->parameter ("Input Trim")->setValueNotifyingHost (0.8f);
    BlockSizes sizes (kRandomSizes, 512, 1);
    session->runMaterial (2048, sizes, 1);
    const auto hostState = session->hostState();
    const auto real = pluginStateIn (session->formatName, hostState);
    ASSERT_GT (real.getSize(), 100u);
    const double limit = bound::outputBoundAnyFactor (48000.0);

    // Every length up to 64 bytes, then a spread over the rest, then the last bytes one by one.
    std::vector<size_t> lengths;
    for (size_t length = 0; length < real.getSize(); ++length)
        if (length < 64 || length % 29 == 0 || length + 24 > real.getSize())
            lengths.push_back (length);

    for (auto length : lengths)
    {
        SCOPED_TRACE ("first " + juce::String (static_cast<int> (length)) + " bytes of " + juce::String (static_cast<int> (real.getSize())));
        const juce::MemoryBlock truncated (real.getData(), length);
        const auto carried = hostStateCarrying (session->formatName, hostState, truncated);
        ASSERT_GT (carried.getSize(), 0u);
        session->plugin().setStateInformation (carried.getData(), static_cast<int> (carried.getSize()));
        session->runMaterial (64, sizes, static_cast<juce::int64> (length)).expectWithin (limit);
        if (length % 8 == 0)
            expectStateRoundTrip (*session);
    }

    // The whole state still restores, to the same bytes.
    session->plugin().setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
    session->runMaterial (512, sizes, 2).expectWithin (limit);
    EXPECT_EQ (pluginStateIn (session->formatName, session->hostState()), real);
}

TEST_P (Validator, HostileStatesRestoredBetweenBlocks)
{
    prepareDefault();
    const auto hostState = session->hostState();
    const auto real = pluginStateIn (session->formatName, hostState);
    ASSERT_GT (real.getSize(), 100u);
    const double limit = bound::outputBoundAnyFactor (48000.0);
    juce::Random random (17);
    BlockSizes sizes (kRandomSizes, 512, 3);

    // The carrier does reach the plug-in: a valid state of other settings is the plug-in's afterwards.
    const auto other = pluginStateWithXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS programIndex=\"7\">"
                                           "<PARAM id=\"inputTrim\" value=\"3.0\"/></PARAMETERS>");
    const auto carriedOther = hostStateCarrying (session->formatName, hostState, other);
    session->plugin().setStateInformation (carriedOther.getData(), static_cast<int> (carriedOther.getSize()));
    const auto reachedBytes = pluginStateIn (session->formatName, session->hostState());
    ASSERT_GT (reachedBytes.getSize(), 9u);
    const auto reached = juce::String::fromUTF8 (static_cast<const char*> (reachedBytes.getData()) + 8,
                                                 static_cast<int> (reachedBytes.getSize()) - 9);
    EXPECT_TRUE (reached.contains ("programIndex=\"7\"") && reached.contains ("id=\"inputTrim\" value=\"3.0")) << reached;

    int i = 0;
    for (const auto& hostile : hostilePluginStates (real, random))
    {
        SCOPED_TRACE ("hostile state " + juce::String (i++) + " of " + juce::String (static_cast<int> (hostile.getSize())) + " bytes");
        const auto carried = hostStateCarrying (session->formatName, hostState, hostile);
        session->plugin().setStateInformation (carried.getData(), static_cast<int> (carried.getSize()));
        session->runMaterial (256, sizes, i).expectWithin (limit);
        expectStateRoundTrip (*session);
    }

    // A state that only a host could have damaged: the host's own blob cut short.
    for (size_t length : { size_t { 0 }, size_t { 1 }, hostState.getSize() / 2, hostState.getSize() - 1 })
    {
        const juce::MemoryBlock cut (hostState.getData(), length);
        if (length > 0)
            session->plugin().setStateInformation (cut.getData(), static_cast<int> (cut.getSize()));
        session->runMaterial (256, sizes, static_cast<juce::int64> (length)).expectWithin (limit);
    }
}

TEST_P (Validator, ProgramsSwitchedWhileProcessing)
{
    prepareDefault();
    auto& plugin = session->plugin();
    ASSERT_EQ (plugin.getNumPrograms(), 40);
    const double limit = bound::outputBoundAnyFactor (48000.0);
    juce::Random random (19);
    BlockSizes sizes (kRandomSizes, 512, 5);

    // Every program in turn, then at random, a few blocks each.
    for (int step = 0; step < 100; ++step)
    {
        const int program = step < 40 ? step : random.nextInt (40);
        SCOPED_TRACE ("program " + juce::String (program) + " (" + plugin.getProgramName (program) + ")");
        plugin.setCurrentProgram (program);
        session->runMaterial (256 + random.nextInt (1024), sizes, step).expectWithin (limit);
        EXPECT_EQ (plugin.getCurrentProgram(), program);
        if (step % 10 == 0)
            expectStateRoundTrip (*session);
    }
}

TEST_P (Validator, EditorOpensAndClosesWhileAudioRuns)
{
    // On a display (CTest runs this test under Xvfb) the editor goes on the desktop, so the host
    // attaches the plug-in's own view to a window (VST3) or embeds its LV2 UI. Without a display
    // the VST3 editor is still built and destroyed; JUCE's LV2 host cannot embed a UI without X.
    const bool display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    if (! display && session->formatName == "LV2")
        GTEST_SKIP() << "the LV2 UI is embedded in an X window: run under a display (CTest uses Xvfb)";

    prepareDefault();
    auto& plugin = session->plugin();
    ASSERT_TRUE (plugin.hasEditor());
    BlockSizes sizes (kRandomSizes, 512, 9);
    const double limit = bound::outputBoundAnyFactor (48000.0);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        if (display)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        for (int i = 0; i < 5; ++i)
        {
            // Parameters move while the editor shows them; its timers run between blocks.
            session->parameter ("Output Trim")->setValueNotifyingHost (0.1f * static_cast<float> (i + round));
            session->runMaterial (512, sizes, i).expectWithin (limit);
            Session::dispatch (40);
        }
        EXPECT_GT (editor->getWidth(), 10);
        EXPECT_GT (editor->getHeight(), 10);
        editor.reset();
        Session::dispatch (20);
    }
    session->runMaterial (512, sizes, 99).expectWithin (limit);
}

INSTANTIATE_TEST_SUITE_P (Formats, Validator, ::testing::Values ("VST3", "LV2"), [] (const auto& test) { return std::string (test.param); });

/** Prints the largest output met, beside the bound, for the record. */
class LargestOutputReport : public ::testing::Environment
{
public:
    void TearDown() override
    {
        std::printf ("Largest output magnitude met: %.4f (bound %.4f at 1x, %.4f with oversampling); X errors ignored: %d\n",
                     static_cast<double> (largestOutputSeen), bound::outputBound (48000.0, 1),
                     bound::outputBoundAnyFactor (48000.0), halvane::test::xErrorCount());
    }
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new LargestOutputReport);
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::Desktop::getInstance();   // connects to the display, if there is one
    halvane::test::tolerateXErrors();
    return RUN_ALL_TESTS();
}
