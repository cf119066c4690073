/*
 * Reads IMA4-coded audio from CAF files into 16-bit PCM. readCafLayout walks the file's chunks
 * once, collecting the format description, the packet table and where the audio data lies;
 * LSIsIma4Caf needs only that walk. LSDecodeIma4Caf then checks the format, works out which frames
 * to keep and decodes packet by packet, passing each channel's packet through decodeChannelPacket
 * and interleaving the channels into one buffer. Every multi-byte field is big-endian.
 */
#include "audio/LSIma4Caf.h"

#include "audio/LSAudioBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lark {

namespace {

constexpr int kFramesPerPacket = 64;
constexpr int kChannelPacketBytes = 34;
// The file header is a type code followed by a 16-bit version; each chunk header is a type code
// followed by a 64-bit size.
constexpr int64_t kFileHeaderBytes = 8;
constexpr int64_t kChunkHeaderBytes = 12;

uint32_t bigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

int64_t bigEndian64(const unsigned char* p)
{
    // A size field of all one bits comes out as -1, which the data chunk uses to mean "to the
    // end".
    return static_cast<int64_t>((uint64_t(bigEndian32(p)) << 32) | bigEndian32(p + 4));
}

constexpr uint32_t fourCC(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16)
        | (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

struct CafLayout {
    double sampleRate = 0;
    uint32_t formatId = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t channels = 0;
    bool hasDescription = false;
    bool hasPacketTable = false;
    int64_t validFrames = 0;
    int64_t primingFrames = 0;
    int64_t dataOffset = -1;
    int64_t dataBytes = 0;
};

// Walks the chunks of a CAF file; false when it is not one or a chunk runs outside the file. Only
// the audio data chunk may claim more than is there (or -1, "to the end"): its size is what the
// file holds.
bool readCafLayout(LSAudioBytes& bytes, CafLayout& layout)
{
    unsigned char header[kFileHeaderBytes];
    // Besides the type code, the version must be 1.
    if (!bytes.readExactly(0, header, sizeof header) || bigEndian32(header) != fourCC("caff")
        || header[4] != 0 || header[5] != 1)
        return false;
    const int64_t fileSize = bytes.size();
    int64_t offset = kFileHeaderBytes;
    // The walk stops when fewer bytes than a chunk header remain, and any trailing bytes are
    // ignored.
    while (offset + kChunkHeaderBytes <= fileSize) {
        unsigned char chunk[kChunkHeaderBytes];
        if (!bytes.readExactly(offset, chunk, sizeof chunk))
            return false;
        const uint32_t type = bigEndian32(chunk);
        int64_t size = bigEndian64(chunk + 4);
        const int64_t body = offset + kChunkHeaderBytes;
        const int64_t available = fileSize - body;
        if (type == fourCC("data")) {
            if (size == -1 || size > available)
                size = available;
        }
        if (size < 0 || size > available)
            return false;
        if (type == fourCC("desc")) {
            unsigned char desc[32];
            if (size < 32 || !bytes.readExactly(body, desc, sizeof desc))
                return false;
            // The sample rate is stored as the bit pattern of a big-endian 64-bit float, so it is
            // assembled as an integer and copied, not converted. The format flags at offset 12 are
            // skipped.
            uint64_t rateBits = (uint64_t(bigEndian32(desc)) << 32) | bigEndian32(desc + 4);
            std::memcpy(&layout.sampleRate, &rateBits, sizeof layout.sampleRate);
            layout.formatId = bigEndian32(desc + 8);
            layout.bytesPerPacket = bigEndian32(desc + 16);
            layout.framesPerPacket = bigEndian32(desc + 20);
            layout.channels = bigEndian32(desc + 24);
            layout.hasDescription = true;
        } else if (type == fourCC("pakt")) {
            unsigned char table[24];
            if (size < 24 || !bytes.readExactly(body, table, sizeof table))
                return false;
            layout.validFrames = bigEndian64(table + 8);
            // Priming frames are a signed 32-bit field, sign-extended here; the decoder clamps
            // negative values to zero.
            layout.primingFrames = static_cast<int32_t>(bigEndian32(table + 16));
            layout.hasPacketTable = true;
        } else if (type == fourCC("data")) {
            // The edit count comes first.
            if (size < 4)
                return false;
            layout.dataOffset = body + 4;
            layout.dataBytes = size - 4;
        }
        // Chunks of any other type are skipped by their size.
        offset = body + size;
    }
    return layout.hasDescription && layout.dataOffset >= 0;
}

const int kStepTable[89] = { 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50,
    55, 60, 66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449,
    494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749,
    3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899,
    15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767 };
const int kIndexTable[16] = { -1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8 };

// One channel's packet into 64 samples.
void decodeChannelPacket(const unsigned char* packet, int16_t* samples)
{
    const int header = (packet[0] << 8) | packet[1];
    // The top nine bits of the header are the starting predictor, kept in place as the high bits
    // of a 16-bit sample and sign-extended by the cast. The low seven bits are the step index,
    // capped at the table's last entry.
    int predictor = static_cast<int16_t>(header & 0xFF80);
    int index = std::min(header & 0x7F, 88);
    for (int i = 0; i < kFramesPerPacket; ++i) {
        const unsigned char byte = packet[2 + i / 2];
        // The low nibble comes first: sample 0 uses the low four bits of byte 2, and sample 1 uses
        // its high four bits.
        const int code = (i & 1) ? byte >> 4 : byte & 0x0F;
        const int step = kStepTable[index];
        // Example with a step of 16 and code 5: 16>>3 = 2, plus 16>>2 = 4 for bit 1, plus 16 for
        // bit 4, gives 22. Bit 8 would make it -22.
        int difference = step >> 3;
        if (code & 1)
            difference += step >> 2;
        if (code & 2)
            difference += step >> 1;
        if (code & 4)
            difference += step;
        if (code & 8)
            difference = -difference;
        // Both the running sample and the index are clamped at every step, so even a corrupt
        // packet yields in-range samples and table lookups.
        predictor = std::clamp(predictor + difference, -32768, 32767);
        index = std::clamp(index + kIndexTable[code], 0, 88);
        samples[i] = static_cast<int16_t>(predictor);
    }
}

bool isIma4Layout(const CafLayout& layout)
{
    return layout.formatId == fourCC("ima4");
}

} // namespace

bool LSIsIma4Caf(LSAudioBytes& bytes)
{
    CafLayout layout;
    return readCafLayout(bytes, layout) && isIma4Layout(layout);
}

void* LSDecodeIma4Caf(LSAudioBytes& bytes, int64_t maxBytes, int* outSize, int* outChannels, int* outRate)
{
    CafLayout layout;
    if (!readCafLayout(bytes, layout) || !isIma4Layout(layout))
        return nullptr;
    const int64_t channels = layout.channels;
    if (channels < 1 || channels > 2 || layout.framesPerPacket != kFramesPerPacket
        || layout.bytesPerPacket != kChannelPacketBytes * channels)
        return nullptr;
    // The test is negated so that a NaN rate also fails. The upper bound keeps the later
    // conversion to int in range.
    if (!(layout.sampleRate >= 1.0 && layout.sampleRate <= INT32_MAX))
        return nullptr;

    // A partial packet at the end of the data is dropped.
    const int64_t packets = layout.dataBytes / layout.bytesPerPacket;
    const int64_t packetFrames = packets * kFramesPerPacket;
    int64_t first = 0;
    int64_t frames = packetFrames;
    if (layout.hasPacketTable) {
        // Example: 20 packets hold 1280 frames. With priming 100 and valid 1000, first is 100 and
        // frames is 1000, keeping frames 100 to 1099. A valid count larger than what follows the
        // priming is cut down to it.
        first = std::clamp<int64_t>(layout.primingFrames, 0, packetFrames);
        frames = std::clamp<int64_t>(layout.validFrames, 0, packetFrames - first);
    }
    // Two bytes per sample per channel, so 1000 stereo frames take 4000 bytes.
    const int64_t size = frames * channels * 2;
    if (frames == 0 || size > maxBytes || size > INT32_MAX)
        return nullptr;

    auto* out = static_cast<int16_t*>(std::malloc(static_cast<size_t>(size)));
    if (!out)
        return nullptr;
    unsigned char packet[2 * kChannelPacketBytes];
    int16_t decoded[2][kFramesPerPacket];
    const int64_t end = first + frames;
    // The loop starts at the packet holding the first kept frame and stops after the packet
    // holding the last one; in the example that is packets 1 to 17.
    for (int64_t p = first / kFramesPerPacket; p * kFramesPerPacket < end; ++p) {
        if (!bytes.readExactly(layout.dataOffset + p * layout.bytesPerPacket, packet, layout.bytesPerPacket)) {
            std::free(out);
            return nullptr;
        }
        for (int64_t c = 0; c < channels; ++c)
            decodeChannelPacket(packet + c * kChannelPacketBytes, decoded[c]);
        const int64_t packetStart = p * kFramesPerPacket;
        const int64_t from = std::max(first, packetStart);
        // Only this packet's frames inside [first, end) are copied. In packet 1 of the example,
        // frames 100 to 127 land at output frames 0 to 27.
        const int64_t to = std::min(end, packetStart + kFramesPerPacket);
        for (int64_t frame = from; frame < to; ++frame) {
            for (int64_t c = 0; c < channels; ++c)
                out[(frame - first) * channels + c] = decoded[c][frame - packetStart];
        }
    }
    *outSize = static_cast<int>(size);
    *outChannels = static_cast<int>(channels);
    *outRate = static_cast<int>(layout.sampleRate);
    return out;
}

} // namespace lark
