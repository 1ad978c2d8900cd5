// halvane-demo-signal: writes a short stereo demo recording made from scratch (no download):
// a plucked bass line, a chord of decaying tones, kick- and snare-like bursts and a noise tail.
// Usage: halvane-demo-signal OUTPUT.wav [seconds] [sampleRate] [channels]

#include "tools/WavWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
constexpr double kTwoPi = 6.283185307179586;

// Returns a decaying tone: the fundamental plus its second harmonic at 0.3 strength, both scaled
// by exp(-t·decay), so the absolute value stays at or below 1.3.
float pluck (double t, double frequency, double decay)
{
    return static_cast<float> (std::exp (-t * decay) * (std::sin (kTwoPi * frequency * t) + 0.3 * std::sin (kTwoPi * 2.0 * frequency * t)));
}

void synthesise (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::Random random (20261212);   // fixed seed: the demo is the same on every machine
    const double beat = 0.5;          // 120 bpm
    const double bassNotes[] = { 55.0, 55.0, 65.41, 49.0 };
    const double chord[] = { 220.0, 277.18, 329.63 };

    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        // Example at 48000 Hz: n = 60000 gives t = 1.25 s, beatIndex 2, inBeat 0.25 s and inBar
        // 1.25 s, since a bar is four beats (2 s).
        const double t = n / sampleRate;
        const int beatIndex = static_cast<int> (t / beat);
        const double inBeat = t - beatIndex * beat;
        const double inBar = std::fmod (t, 4.0 * beat);

        // The bass note changes every two beats and cycles through four notes over eight beats; at
        // beatIndex 2 the index is (2/2)%4 = 1, giving 55 Hz, restarting its pluck each beat.
        const float bass = 0.35f * pluck (inBeat, bassNotes[(beatIndex / 2) % 4], 3.0);
        float pad = 0.0f;
        for (double f : chord)
            pad += 0.08f * pluck (inBar, f, 0.8);
        // Kicks fall on even beats; the pitch sweeps from 130 Hz at the beat start down toward 50
        // Hz.
        const float kick = (beatIndex % 2 == 0) ? 0.6f * static_cast<float> (std::exp (-inBeat * 25.0) * std::sin (kTwoPi * (50.0 + 80.0 * std::exp (-inBeat * 30.0)) * inBeat)) : 0.0f;
        // The snare draws from the seeded generator only on odd beats, so its noise sequence
        // depends on the sample count.
        const float snare = (beatIndex % 2 == 1) ? 0.25f * static_cast<float> (std::exp (-inBeat * 18.0)) * (random.nextFloat() * 2.0f - 1.0f) : 0.0f;

        const float left = bass + pad + kick + 0.8f * snare;
        // Left and right weight the pad and snare differently, giving a slight stereo spread.
        const float right = bass + 0.9f * pad + kick + snare;
        buffer.setSample (0, n, left);
        if (buffer.getNumChannels() > 1)
            buffer.setSample (1, n, right);
    }
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::cerr << "usage: halvane-demo-signal OUTPUT.wav [seconds] [sampleRate] [channels]\n";
        return 2;
    }

    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const double seconds = argc > 2 ? juce::String (argv[2]).getDoubleValue() : 8.0;
    const double sampleRate = argc > 3 ? juce::String (argv[3]).getDoubleValue() : 48000.0;
    const int channels = argc > 4 ? juce::String (argv[4]).getIntValue() : 2;
    // Written as a negation so a length that compares false against both bounds is also rejected.
    if (! (seconds > 0.0 && seconds <= 600.0) || sampleRate < 8000.0 || channels < 1 || channels > 8)
    {
        std::cerr << "halvane-demo-signal: bad length, rate or channel count\n";
        return 2;
    }

    // The sample count is truncated, e.g. 8 s at 48000 Hz gives 384000 samples.
    juce::AudioBuffer<float> buffer (channels, static_cast<int> (seconds * sampleRate));
    buffer.clear();
    synthesise (buffer, sampleRate);
    // Channels beyond the first two repeat left or right by parity: channel 2 gets left, channel 3
    // right.
    for (int c = 2; c < channels; ++c)
        buffer.copyFrom (c, 0, buffer, c % 2, 0, buffer.getNumSamples());

    output.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = output.createOutputStream();
    auto writer = stream != nullptr ? halvane::createWavWriter (stream, sampleRate, channels, 24) : nullptr;
    if (writer == nullptr)
    {
        std::cerr << "halvane-demo-signal: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return 0;
}
