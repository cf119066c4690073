/*
 * Turns sound file bytes into a sample buffer with a size, a format constant and a rate for
 * OpenAL. WAVE data is checked by walking its chunks and copied as raw PCM; other files go to the
 * IMA4 CAF decoder or through LSSndfileReader and come out as 16-bit samples. Files and memory
 * blocks both pass through LSAudioBytes, and the name's extension alone chooses the path. Every
 * size is held to LSAudioConfig::maxDecodedBytes, and the buffer returned comes from malloc or
 * calloc for the caller to free.
 */
#include "audio/LSAudioData.h"

#include "audio/LSAudioBytes.h"
#include "audio/LSAudioConfig.h"
#include "audio/LSIma4Caf.h"
#include "audio/LSSndfileReader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lark {

namespace {

uint16_t littleEndian16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t littleEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr uint16_t kWaveFormatPCM = 1;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

struct WaveLayout {
    bool hasFormat = false;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    // Stays -1 until a data chunk is found; readWaveLayout fails if it is still -1 at the end.
    int64_t dataOffset = -1;
    int64_t dataBytes = 0;
};

// Walks the chunks of a RIFF WAVE file. A data chunk that claims more than the file holds gives
// what is there; any other chunk must fit.
bool readWaveLayout(LSAudioBytes& bytes, WaveLayout& layout)
{
    unsigned char header[12];
    if (!bytes.readExactly(0, header, sizeof header) || std::memcmp(header, "RIFF", 4) != 0
        || std::memcmp(header + 8, "WAVE", 4) != 0)
        return false;
    const int64_t fileSize = bytes.size();
    int64_t offset = sizeof header;
    // A chunk is read only while its 8-byte header fits; trailing bytes shorter than that are
    // ignored.
    while (offset + 8 <= fileSize) {
        unsigned char chunk[8];
        if (!bytes.readExactly(offset, chunk, sizeof chunk))
            return false;
        const int64_t body = offset + 8;
        const int64_t available = fileSize - body;
        int64_t size = littleEndian32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            // Only the first data chunk counts, its size cut to what the file holds, e.g. a claim
            // of 5000 bytes with 4000 left gives 4000.
            if (layout.dataOffset < 0) {
                layout.dataOffset = body;
                layout.dataBytes = size < available ? size : available;
            }
            // Nothing can follow a data chunk that runs past the end, so the walk stops with what
            // it has.
            if (size > available)
                break;
        } else if (size > available) {
            return false;
        } else if (std::memcmp(chunk, "fmt ", 4) == 0 && !layout.hasFormat) {
            unsigned char format[26];
            // Format tag at 0, channels at 2, rate at 4 and bits per sample at 14 of the chunk
            // body; only the first fmt chunk is used.
            if (size < 16 || !bytes.readExactly(body, format, 16))
                return false;
            layout.formatTag = littleEndian16(format);
            layout.channels = littleEndian16(format + 2);
            layout.sampleRate = littleEndian32(format + 4);
            layout.bitsPerSample = littleEndian16(format + 14);
            if (layout.formatTag == kWaveFormatExtensible) {
                // The sub-format's first two bytes carry the real format tag.
                if (size < 26 || !bytes.readExactly(body + 24, format + 24, 2))
                    return false;
                layout.formatTag = littleEndian16(format + 24);
            }
            layout.hasFormat = true;
        }
        // Chunks are padded to an even size.
        offset = body + size + (size & 1);
    }
    return layout.hasFormat && layout.dataOffset >= 0;
}

bool hasWaveExtension(const char* name)
{
    // A null name, or one without an extension after its last slash, counts as WAVE: "dir.v/file"
    // and "a.WAV" do, "a.caf" does not.
    if (!name)
        return true;
    const char* base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    const char* dot = std::strrchr(base, '.');
    if (!dot || !dot[1])
        return true;
    std::string extension(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "wav";
}

void* decodeWithSndfile(LSAudioBytes& bytes, int64_t maxBytes, int* outSize, int* outChannels, int* outRate)
{
    std::unique_ptr<LSSndfileReader> reader = LSSndfileReader::open(bytes);
    if (!reader)
        return nullptr;
    const int64_t channels = reader->channels();
    if (channels < 1 || channels > 2 || reader->sampleRate() < 1 || reader->frames() <= 0)
        return nullptr;
    // Sizes in 64 bits: a header's frame count must not wrap into a small buffer.
    const int64_t bytesPerFrame = 2 * channels;
    // Dividing keeps the check from overflowing: with maxBytes 1000 and stereo at 4 bytes a frame,
    // at most 250 frames pass.
    if (reader->frames() > maxBytes / bytesPerFrame)
        return nullptr;
    const int64_t size = reader->frames() * bytesPerFrame;
    // calloc zeroes the buffer, so any frames a short read leaves untouched stay silent.
    auto* samples = static_cast<int16_t*>(std::calloc(static_cast<size_t>(size), 1));
    if (!samples)
        return nullptr;
    if (reader->readFrames(samples, reader->frames()) < 0) {
        std::free(samples);
        return nullptr;
    }
    *outSize = static_cast<int>(size);
    *outChannels = static_cast<int>(channels);
    *outRate = reader->sampleRate();
    return samples;
}

} // namespace

void* LSloadWaveAudioData(LSAudioBytes& bytes, int* outSize, int* outFormat, int* outFrequency)
{
    WaveLayout layout;
    if (!readWaveLayout(bytes, layout))
        return nullptr;
    // Only plain PCM of 8 or 16 bits in one or two channels passes, and the rate must fit the int
    // it is handed out as.
    if (layout.formatTag != kWaveFormatPCM || layout.channels < 1 || layout.channels > 2
        || (layout.bitsPerSample != 8 && layout.bitsPerSample != 16) || layout.sampleRate < 1
        || layout.sampleRate > INT32_MAX)
        return nullptr;
    const int64_t bytesPerFrame = layout.channels * layout.bitsPerSample / 8;
    // Whole frames only: 16-bit stereo has 4 bytes a frame, so 1003 data bytes give 1000.
    const int64_t size = layout.dataBytes - layout.dataBytes % bytesPerFrame;
    if (size <= 0 || size > LSAudioConfig::maxDecodedBytes())
        return nullptr;
    void* samples = std::malloc(static_cast<size_t>(size));
    if (!samples)
        return nullptr;
    // The format set after this read counts up from kLSFormatMono8, 2 more for two channels and 1
    // more for 16 bits, so 16-bit stereo is kLSFormatMono8 + 3.
    if (!bytes.readExactly(layout.dataOffset, samples, static_cast<size_t>(size))) {
        std::free(samples);
        return nullptr;
    }
    *outSize = static_cast<int>(size);
    *outFormat = kLSFormatMono8 + (layout.channels > 1 ? 2 : 0) + (layout.bitsPerSample == 16 ? 1 : 0);
    *outFrequency = static_cast<int>(layout.sampleRate);
    return samples;
}

void* LSloadCafAudioData(LSAudioBytes& bytes, int* outSize, int* outFormat, int* outFrequency)
{
    const int64_t maxBytes = LSAudioConfig::maxDecodedBytes();
    int size = 0;
    int channels = 0;
    int rate = 0;
    // Both decoders give 16-bit samples, so only the channel count picks the format below.
    void* samples = LSIsIma4Caf(bytes) ? LSDecodeIma4Caf(bytes, maxBytes, &size, &channels, &rate)
                                       : decodeWithSndfile(bytes, maxBytes, &size, &channels, &rate);
    if (!samples)
        return nullptr;
    *outSize = size;
    *outFormat = channels == 2 ? kLSFormatStereo16 : kLSFormatMono16;
    *outFrequency = rate;
    return samples;
}

void* LSloadWaveAudioData(const char* path, int* outSize, int* outFormat, int* outFrequency)
{
    std::unique_ptr<LSAudioBytes> bytes = LSAudioBytes::openFile(path);
    // The file closes when bytes goes out of scope; the samples returned live in their own buffer.
    return bytes ? LSloadWaveAudioData(*bytes, outSize, outFormat, outFrequency) : nullptr;
}

void* LSloadCafAudioData(const char* path, int* outSize, int* outFormat, int* outFrequency)
{
    std::unique_ptr<LSAudioBytes> bytes = LSAudioBytes::openFile(path);
    return bytes ? LSloadCafAudioData(*bytes, outSize, outFormat, outFrequency) : nullptr;
}

void* LSGetOpenALAudioData(const char* path, int* outSize, int* outFormat, int* outFrequency)
{
    return hasWaveExtension(path) ? LSloadWaveAudioData(path, outSize, outFormat, outFrequency)
                                  : LSloadCafAudioData(path, outSize, outFormat, outFrequency);
}

void* LSGetOpenALAudioDataFromMemory(
    const void* bytes, size_t length, const char* name, int* outSize, int* outFormat, int* outFrequency)
{
    std::unique_ptr<LSAudioBytes> memory = LSAudioBytes::fromMemory(bytes, length);
    // Fails only for a null block with a nonzero length; name serves just to pick the decoder by
    // its extension.
    if (!memory)
        return nullptr;
    return hasWaveExtension(name) ? LSloadWaveAudioData(*memory, outSize, outFormat, outFrequency)
                                  : LSloadCafAudioData(*memory, outSize, outFormat, outFrequency);
}

} // namespace lark
