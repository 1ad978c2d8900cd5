// halvane-response: measures the strip's frequency response with every control at its default
// (Init / Flat), at the host rates 44.1, 48 and 96 kHz and each Oversample setting, and the -3 dB
// point of the HPF, from renders through the processor (a sine per frequency, let settle, its
// amplitude fitted at the output). Writes the table the manual includes, or checks that the
// committed one is what the plug-in measures now.
//
//   halvane-response --write [FILE]   writes FILE (default: tools/manual/response.md in the sources)
//   halvane-response --check [FILE]   exits 1 when FILE differs from a fresh measurement
//   halvane-response                  prints the table

#include "dsp/SineFit.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace params = halvane::params;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kLevel = 0.1;             // -20 dBFS: the tubes and transformers in their linear range
constexpr double kSettleSeconds = 0.4;     // past the latency, the DC blocker's and the HPF's transients
constexpr double kWindowSeconds = 0.4;
constexpr int kBlock = 512;
constexpr double kReferenceHz = 1000.0;

const double kRates[] = { 44100.0, 48000.0, 96000.0 };
const double kFrequencies[] = { 20.0, 50.0, 100.0, 5000.0, 10000.0, 16000.0, 20000.0 };

void setPlain (HalvaneProcessor& processor, params::Index index, float plain)
{
    auto* parameter = processor.getValueTreeState().getParameter (params::id (index));
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

/** The strip's gain at one frequency (output amplitude over input amplitude, left channel), from
    a fresh instance at its defaults with the given oversampling and high-pass. */
double gainAt (double frequency, double rate, int oversample, bool highPass)
{
    HalvaneProcessor processor;
    setPlain (processor, params::oversample, static_cast<float> (oversample));
    setPlain (processor, params::hpfEnabled, highPass ? 1.0f : 0.0f);
    processor.setPlayConfigDetails (2, 2, rate, kBlock);
    processor.prepareToPlay (rate, kBlock);

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    halvane::dsp::SineFit fit;
    const auto settle = static_cast<long> (kSettleSeconds * rate);
    const auto total = settle + static_cast<long> (kWindowSeconds * rate);
    for (long start = 0; start < total; start += kBlock)
    {
        const auto n = static_cast<int> (std::min<long> (kBlock, total - start));
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const auto x = static_cast<float> (kLevel * std::sin (kTwoPi * frequency * static_cast<double> (start + i) / rate));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        processor.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
            if (start + i >= settle)
                fit.add (kTwoPi * frequency * static_cast<double> (start + i) / rate, buffer.getSample (0, i));
    }
    processor.releaseResources();
    return fit.amplitude() / kLevel;
}

double relativeDb (double frequency, double rate, int oversample, bool highPass, double reference)
{
    return 20.0 * std::log10 (gainAt (frequency, rate, oversample, highPass) / reference);
}

std::string decibels (double db)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%+.1f", db);
    return std::string (text) == "-0.0" || std::string (text) == "+0.0" ? "0.0" : text;
}

std::string hertz (double frequency)
{
    char text[32];
    if (frequency >= 1000.0)
        std::snprintf (text, sizeof (text), "%g kHz", frequency / 1000.0);
    else
        std::snprintf (text, sizeof (text), "%g Hz", frequency);
    return text;
}

/** The HPF's -3 dB point at the default oversampling, 48 kHz: the frequency where the gain with
    the HPF on stands 3 dB under the gain at 1 kHz, by bisection. */
std::string highPassLine()
{
    const double rate = 48000.0;
    const int oversample = static_cast<int> (params::info (params::oversample).defaultValue);
    const double reference = gainAt (kReferenceHz, rate, oversample, true);
    double low = 20.0, high = 500.0;
    for (int i = 0; i < 16; ++i)
    {
        const double middle = std::sqrt (low * high);
        (relativeDb (middle, rate, oversample, true, reference) < -3.0 ? low : high) = middle;
    }
    char text[200];
    std::snprintf (text, sizeof (text),
                   "With **HPF** on (48 kHz, Oversample x2) the response is 3 dB down at %.0f Hz and %s dB at 63 Hz.\n",
                   std::sqrt (low * high), decibels (relativeDb (63.0, rate, oversample, true, reference)).c_str());
    return text;
}

std::string table()
{
    std::ostringstream out;
    out << "| Host rate | Oversample |";
    for (const auto f : kFrequencies)
        out << " " << hertz (f) << " |";
    out << "\n|---|---|";
    for (size_t i = 0; i < std::size (kFrequencies); ++i)
        out << "---|";
    out << "\n";

    for (const auto rate : kRates)
        for (int oversample = 0; oversample < params::info (params::oversample).numChoices; ++oversample)
        {
            const double reference = gainAt (kReferenceHz, rate, oversample, false);
            out << "| " << hertz (rate) << " | " << params::kOversampleChoices[oversample] << " |";
            for (const auto f : kFrequencies)
                out << " " << (f < rate / 2.0 ? decibels (relativeDb (f, rate, oversample, false, reference)) : "") << " |";
            out << "\n";
        }
    out << "\n" << highPassLine();
    return out.str();
}

/** The same table, within one unit of the last digit shown: the figures may differ in their last
    binary digits between machines (the DSP picks its vector instructions by machine), which can
    round a figure to the next tenth. */
bool sameMeasurement (const std::string& a, const std::string& b)
{
    std::istringstream x (a), y (b);
    std::string tx, ty;
    while (true)
    {
        const bool gx = static_cast<bool> (x >> tx), gy = static_cast<bool> (y >> ty);
        if (! gx || ! gy)
            return gx == gy;
        if (tx == ty)
            continue;
        char* endX = nullptr;
        char* endY = nullptr;
        const double vx = std::strtod (tx.c_str(), &endX), vy = std::strtod (ty.c_str(), &endY);
        if (*endX != '\0' || *endY != '\0' || endX == tx.c_str() || endY == ty.c_str() || std::abs (vx - vy) > 0.11)
            return false;
    }
}

std::string readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::string file = argc > 2 ? argv[2] : std::string (HALVANE_SOURCE_DIR) + "/tools/manual/response.md";
    if (! mode.empty() && mode != "--write" && mode != "--check")
    {
        std::cerr << "usage: halvane-response [--write | --check] [FILE]\n";
        return 2;
    }

    const auto measured = table();
    if (mode.empty())
    {
        std::cout << measured;
        return 0;
    }
    if (mode == "--write")
    {
        std::ofstream (file, std::ios::binary) << measured;
        std::cout << "wrote " << file << "\n";
        return 0;
    }
    if (! sameMeasurement (readFile (file), measured))
    {
        std::cerr << file << " is not what the plug-in measures now; run halvane-response --write, then halvane-manual --write\n"
                  << measured;
        return 1;
    }
    std::cout << file << " is up to date\n";
    return 0;
}
