/*
 * Builds version-2 and version-3 PVR images as byte vectors, with chosen header fields and a
 * recognisable fill for the level data, and writes them to disk as they are, inside an LKZ
 * container or gzip-compressed. makePVRv2 and makePVRv3 lay out their fields through putLE32.
 * wrapLKZ accepts any finished byte vector. writeFile and writeGzipFile put a result in a file and
 * report any failed write or close, so a test can build, optionally wrap, and then write.
 */
#pragma once
// Builds PVR containers in memory, and LKZ and gzip wrappings of them on disk.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include <zlib.h>

namespace lark::testing {

// Writes value little-endian into four bytes that must already exist from offset on, since
// indexing does not grow the vector; 0x8012 becomes 12 80 00 00.
inline void putLE32(std::vector<unsigned char>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

// The defaults describe a 4 x 4 image with no level data and no mipmaps.
struct PVRv2Header {
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t pixelType = 0x12;
    // Written into the header as given, even when makePVRv2 is told to append another number of
    // bytes, so a test can claim more or less data than the file holds.
    uint32_t dataLength = 0;
    uint32_t alphaMask = 0xFF;
    uint32_t mipmapCount = 0;
};

// The header followed by `present` bytes of level data (the header's data length unless given).
inline std::vector<unsigned char> makePVRv2(const PVRv2Header& header, long present = -1)
{
    // A negative present falls back to the header's length; any other value, zero included, is
    // used as it is.
    const size_t levelBytes = present < 0 ? header.dataLength : static_cast<size_t>(present);
    std::vector<unsigned char> bytes(52 + levelBytes, 0);
    putLE32(bytes, 0, 52);
    putLE32(bytes, 4, header.height);
    putLE32(bytes, 8, header.width);
    putLE32(bytes, 12, header.mipmapCount);
    // The pixel type is stored with bit 0x8000 added, so the default 0x12 is written as 0x8012.
    putLE32(bytes, 16, header.pixelType | 0x8000);
    putLE32(bytes, 20, header.dataLength);
    putLE32(bytes, 24, 32);
    putLE32(bytes, 40, header.alphaMask);
    bytes[44] = 'P';
    bytes[45] = 'V';
    bytes[46] = 'R';
    bytes[47] = '!';
    putLE32(bytes, 48, 1);
    // Fills the level data with the low byte of seven times each byte's offset in the whole
    // vector, so byte 52 holds 108 (364 mod 256); a reader starting at the wrong offset sees other
    // values.
    for (size_t i = 52; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    return bytes;
}

struct PVRv3Header {
    uint32_t flags = 0;
    // Bytes 8 to 15: channel letters and bits, or the compressed format number.
    unsigned char pixelFormat[8] = { 'r', 'g', 'b', 'a', 8, 8, 8, 8 };
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t mipmapCount = 1;
    uint32_t metadataLength = 0;
};

inline std::vector<unsigned char> makePVRv3(const PVRv3Header& header, size_t levelBytes)
{
    // The header takes 52 bytes, the metadata block follows it and stays zero, and the level data
    // comes last.
    std::vector<unsigned char> bytes(52 + header.metadataLength + levelBytes, 0);
    bytes[0] = 0x50;
    bytes[1] = 0x56;
    bytes[2] = 0x52;
    bytes[3] = 0x03;
    putLE32(bytes, 4, header.flags);
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = header.pixelFormat[i];
    putLE32(bytes, 24, header.height);
    putLE32(bytes, 28, header.width);
    // Offsets 32, 36 and 40 get 1 each; offsets 16 to 23 stay zero.
    putLE32(bytes, 32, 1);
    putLE32(bytes, 36, 1);
    putLE32(bytes, 40, 1);
    putLE32(bytes, 44, header.mipmapCount);
    putLE32(bytes, 48, header.metadataLength);
    // The fill starts after the metadata and uses five times the offset, so with 8 bytes of
    // metadata byte 60 holds 44 (300 mod 256).
    for (size_t i = 52 + header.metadataLength; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 5);
    return bytes;
}

inline bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // An empty vector skips fwrite and counts as written; otherwise every byte must be written.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed in every case, and false is returned when either the write or the close
    // failed.
    return std::fclose(file) == 0 && written;
}

// A plain "LKZ!" container: big-endian header, then one zlib stream.
inline std::vector<unsigned char> wrapLKZ(const std::vector<unsigned char>& plain)
{
    uLongf compressedLength = compressBound(plain.size());
    std::vector<unsigned char> compressed(compressedLength);
    // compress lowers compressedLength to the bytes it produced, which compressBound's worst case
    // always covers, and only that many are copied below.
    compress(compressed.data(), &compressedLength, plain.data(), plain.size());
    std::vector<unsigned char> bytes(16 + compressedLength, 0);
    bytes[0] = 'L';
    bytes[1] = 'K';
    bytes[2] = 'Z';
    bytes[3] = '!';
    // Byte 7 is 2; the rest of bytes 4 to 11 stay zero.
    bytes[7] = 2;
    const auto length = static_cast<uint32_t>(plain.size());
    // The uncompressed size goes into bytes 12 to 15, most significant byte first: 300 becomes 00
    // 00 01 2C.
    for (int i = 0; i < 4; ++i)
        bytes[12 + i] = static_cast<unsigned char>(length >> (24 - 8 * i));
    std::copy(compressed.begin(), compressed.begin() + compressedLength, bytes.begin() + 16);
    return bytes;
}

inline bool writeGzipFile(const std::string& path, const std::vector<unsigned char>& plain)
{
    gzFile file = gzopen(path.c_str(), "wb");
    if (!file)
        return false;
    // gzwrite returns the count of bytes it accepted, so anything short of the whole vector is a
    // failure; an empty vector writes 0 and succeeds.
    const bool written
        = gzwrite(file, plain.data(), static_cast<unsigned>(plain.size())) == static_cast<int>(plain.size());
    return gzclose(file) == Z_OK && written;
}

} // namespace lark::testing
