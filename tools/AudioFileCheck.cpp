#include "tools/AudioFileCheck.h"

#include <FLAC/stream_decoder.h>

namespace halvane::tools
{
namespace
{
struct DataLayout
{
    juce::int64 dataStart = -1;   // file offset of the first sample byte; -1 when not found
    juce::int64 frameBytes = 0;   // bytes per frame (all channels)
};

juce::uint32 read32 (juce::InputStream& in, bool bigEndian)
{
    return static_cast<juce::uint32> (bigEndian ? in.readIntBigEndian() : in.readInt());
}

juce::uint16 read16 (juce::InputStream& in, bool bigEndian)
{
    return static_cast<juce::uint16> (bigEndian ? in.readShortBigEndian() : in.readShort());
}

/** Walks the chunks after a RIFF or IFF file's 12-byte header (an id and a 32-bit size each, padded
    to even length), calling visit (id, payload position, size) with the stream at the payload,
    until visit returns true or the file ends. */
template <typename Visitor>
void walkChunks (juce::InputStream& in, bool bigEndian, Visitor&& visit)
{
    for (juce::int64 position = 12; position + 8 <= in.getTotalLength() && in.setPosition (position);)
    {
        char id[4] = {};
        in.read (id, 4);
        const auto size = static_cast<juce::int64> (read32 (in, bigEndian));
        if (visit (juce::String (id, 4), position + 8, size))
            return;
        position += 8 + size + (size & 1);
    }
}

/** RIFF/RIFX/RF64 WAVE: "fmt " gives the block alignment, "data" the start. (RF64 writes 0xFFFFFFFF
    as the size of chunks whose size lives in "ds64": only "data" can be so, and it ends the walk.) */
DataLayout wavLayout (juce::InputStream& in, bool bigEndian)
{
    DataLayout layout;
    walkChunks (in, bigEndian, [&] (const juce::String& chunk, juce::int64 payload, juce::int64 size)
    {
        if (chunk == "fmt " && size >= 16)
        {
            in.skipNextBytes (12);   // format tag, channels, rate, bytes per second
            layout.frameBytes = read16 (in, bigEndian);
        }
        else if (chunk == "data")
            layout.dataStart = payload;
        return layout.dataStart >= 0;
    });
    return layout;
}

/** FORM AIFF/AIFC: "COMM" gives the channels and sample size, "SSND" the start (after its offset). */
DataLayout aiffLayout (juce::InputStream& in)
{
    DataLayout layout;
    walkChunks (in, true, [&] (const juce::String& chunk, juce::int64 payload, juce::int64 size)
    {
        if (chunk == "COMM" && size >= 18)
        {
            const auto channels = read16 (in, true);
            in.skipNextBytes (4);   // frames
            const auto bits = read16 (in, true);
            layout.frameBytes = static_cast<juce::int64> (channels) * ((bits + 7) / 8);
        }
        else if (chunk == "SSND" && size >= 8)
            layout.dataStart = payload + 8 + static_cast<juce::int64> (read32 (in, true));
        return layout.dataStart >= 0 && layout.frameBytes > 0;
    });
    return layout;
}

/** What decoding a whole FLAC stream found. */
struct FlacDecoding
{
    juce::int64 frames = 0;       // decoded
    bool errors = false;          // the decoder lost sync or found a bad frame
    bool checksumMatches = true;  // the MD5 of the decoded audio is the one in STREAMINFO (when set)
};

/** Decodes the whole file with libFLAC, checking each frame's CRC and the stream's MD5: a FLAC
    file cut short or damaged decodes to fewer frames, or to audio whose checksum differs. */
std::optional<FlacDecoding> decodeFlac (const juce::File& file)
{
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return std::nullopt;

    FlacDecoding decoding;
    FLAC__stream_decoder_set_md5_checking (decoder, true);
    const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* user)
    {
        static_cast<FlacDecoding*> (user)->frames += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* user)
    {
        static_cast<FlacDecoding*> (user)->errors = true;
    };

    std::optional<FlacDecoding> result;
    if (FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), write, nullptr, error, &decoding)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        const bool decoded = FLAC__stream_decoder_process_until_end_of_stream (decoder);
        decoding.checksumMatches = FLAC__stream_decoder_finish (decoder);   // false when the MD5 differs
        decoding.errors = decoding.errors || ! decoded;
        result = decoding;
    }
    FLAC__stream_decoder_delete (decoder);
    return result;
}
} // namespace

std::optional<juce::String> missingAudio (const juce::File& file, juce::int64 framesPromised, double sampleRate)
{
    juce::FileInputStream in (file);
    if (in.failedToOpen() || in.getTotalLength() < 12)
        return std::nullopt;

    char header[12] = {};
    in.read (header, 12);
    const juce::String container (header, 4), form (header + 8, 4);
    const auto frames = [sampleRate] (juce::int64 count)
    {
        return juce::String (count) + " frames (" + juce::String (static_cast<double> (count) / sampleRate, 2) + " s)";
    };

    if (container == "fLaC")
    {
        const auto decoding = decodeFlac (file);
        if (! decoding.has_value())
            return std::nullopt;
        if (decoding->frames < framesPromised)
            return "input is truncated: its header promises " + frames (framesPromised) + " of audio, the file holds "
                   + frames (decoding->frames) + ": " + file.getFullPathName();
        if (decoding->errors || ! decoding->checksumMatches)
            return "input is damaged: its audio does not decode to what its header's checksum says: " + file.getFullPathName();
        return std::nullopt;
    }

    DataLayout layout;
    if ((container == "RIFF" || container == "RF64" || container == "BW64") && form == "WAVE")
        layout = wavLayout (in, false);
    else if (container == "RIFX" && form == "WAVE")
        layout = wavLayout (in, true);
    else if (container == "FORM" && (form == "AIFF" || form == "AIFC"))
        layout = aiffLayout (in);
    else
        return std::nullopt;

    if (layout.dataStart < 0 || layout.frameBytes <= 0)
        return "input is damaged: no sample data found in its header: " + file.getFullPathName();

    const auto framesPresent = std::max<juce::int64> (0, in.getTotalLength() - layout.dataStart) / layout.frameBytes;
    if (framesPresent >= framesPromised)
        return std::nullopt;

    return "input is truncated: its header promises " + frames (framesPromised) + " of audio, the file holds "
           + frames (framesPresent) + ": " + file.getFullPathName();
}

} // namespace halvane::tools
