/*
 * Writes a zip archive in memory, all fields little-endian. Each entry gets a local header and its
 * stored bytes, then a central directory record pointing back at that header. An end record closes
 * the archive with the directory's size and offset. Entries can override the recorded size and
 * checksum, or reuse an earlier entry's data, so tests can build archives whose headers disagree
 * with their contents.
 */
#pragma once
// Builds zip archives byte by byte, so tests can also make archives that lie about themselves.

#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

struct ZipEntrySpec {
    std::string name;
    std::string data;
    // Selects method 8 with raw deflate data instead of method 0, which stores the bytes as given.
    bool deflate = false;
    // When set, written in place of the real values.
    int64_t declaredSize = -1;
    int64_t declaredCrc = -1;
    // When set, the directory entry points at that earlier entry's data instead of data of its own
    // (minizip wants the two names to be as long).
    int dataOf = -1;
};

inline void putLE16(std::string& out, uint32_t v)
{
    // Only the low 16 bits are written, low byte first.
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

inline void putLE32(std::string& out, uint32_t v)
{
    putLE16(out, v & 0xFFFF);
    putLE16(out, v >> 16);
}

// Raw deflate data (no zlib header), as zip entries hold it.
inline std::string rawDeflate(const std::string& data)
{
    z_stream stream {};
    // A window of −15 asks zlib for raw deflate with no header or trailer; the return codes go
    // unchecked.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is the worst case, so one Z_FINISH call finishes the stream and the output is
    // trimmed to total_out.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline std::string buildZip(const std::vector<ZipEntrySpec>& entries)
{
    std::string archive;
    std::string central;
    std::vector<uint32_t> offsets;
    for (const ZipEntrySpec& given : entries) {
        const bool shared = given.dataOf >= 0 && static_cast<size_t>(given.dataOf) < offsets.size();
        // A shared entry copies the earlier spec whole (data, method and overrides), so its
        // recorded checksum and sizes match the bytes its offset points at; only the name is its
        // own.
        ZipEntrySpec entry = shared ? entries[given.dataOf] : given;
        entry.name = given.name;
        const uint32_t crc = entry.declaredCrc >= 0
            ? static_cast<uint32_t>(entry.declaredCrc)
            : static_cast<uint32_t>(crc32(
                0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
        const std::string stored = entry.deflate ? rawDeflate(entry.data) : entry.data;
        const uint32_t size = entry.declaredSize >= 0 ? static_cast<uint32_t>(entry.declaredSize)
                                                      : static_cast<uint32_t>(entry.data.size());
        // Every entry, shared or not, pushes an offset, so later dataOf values line up with entry
        // indices.
        const uint32_t offset = shared ? offsets[given.dataOf] : static_cast<uint32_t>(archive.size());
        offsets.push_back(offset);
        const uint32_t method = entry.deflate ? 8 : 0;

        if (!shared) {
            // The local header is 30 fixed bytes: signature, version 20, flags, method, zero time
            // and date, CRC, compressed and uncompressed sizes, name length and extra length. The
            // name and data follow.
            putLE32(archive, 0x04034b50);
            putLE16(archive, 20);
            putLE16(archive, 0);
            putLE16(archive, method);
            putLE32(archive, 0);
            putLE32(archive, crc);
            putLE32(archive, static_cast<uint32_t>(stored.size()));
            putLE32(archive, size);
            putLE16(archive, static_cast<uint32_t>(entry.name.size()));
            putLE16(archive, 0);
            archive += entry.name;
            archive += stored;
        }

        // The directory record is 46 fixed bytes. After the fields it shares with the local header
        // come the comment length, disk number and attributes, all zero, and the local header's
        // offset.
        putLE32(central, 0x02014b50);
        putLE16(central, 20);
        putLE16(central, 20);
        putLE16(central, 0);
        putLE16(central, method);
        putLE32(central, 0);
        putLE32(central, crc);
        putLE32(central, static_cast<uint32_t>(stored.size()));
        putLE32(central, size);
        putLE16(central, static_cast<uint32_t>(entry.name.size()));
        putLE16(central, 0);
        putLE16(central, 0);
        putLE16(central, 0);
        putLE16(central, 0);
        putLE32(central, 0);
        putLE32(central, offset);
        central += entry.name;
    }
    const uint32_t centralOffset = static_cast<uint32_t>(archive.size());
    archive += central;
    // The end record is 22 bytes: zero disk numbers, the entry count twice, then the directory's
    // size and offset, and no comment.
    putLE32(archive, 0x06054b50);
    putLE16(archive, 0);
    putLE16(archive, 0);
    putLE16(archive, static_cast<uint32_t>(entries.size()));
    putLE16(archive, static_cast<uint32_t>(entries.size()));
    putLE32(archive, static_cast<uint32_t>(central.size()));
    putLE32(archive, centralOffset);
    putLE16(archive, 0);
    return archive;
}
