#pragma once

// Creating a WAV writer on every JUCE version we build with: JUCE 8.0.9 replaced the writer factory
// taking loose arguments (now deprecated) with one taking an options record.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace halvane
{

/** A WAV writer for the stream (ownership passes to the writer when it is created; on failure the
    stream is left with the caller). bits: 16 or 24 (integer) or 32 (float). */
inline std::unique_ptr<juce::AudioFormatWriter> createWavWriter (std::unique_ptr<juce::OutputStream>& stream,
                                                                 double sampleRate, int numChannels, int bits)
{
    juce::WavAudioFormat wav;
   #if JUCE_MAJOR_VERSION > 8 || (JUCE_MAJOR_VERSION == 8 && (JUCE_MINOR_VERSION > 0 || JUCE_BUILDNUMBER >= 9))
    const auto options = juce::AudioFormatWriterOptions {}
                             .withSampleRate (sampleRate)
                             .withNumChannels (numChannels)
                             .withBitsPerSample (bits)
                             .withSampleFormat (bits == 32 ? juce::AudioFormatWriterOptions::SampleFormat::floatingPoint
                                                           : juce::AudioFormatWriterOptions::SampleFormat::integral);
    return wav.createWriterFor (stream, options);
   #else
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), bits, {}, 0));
    if (writer != nullptr)
        stream.release();   // owned by the writer now
    return writer;
   #endif
}

} // namespace halvane
