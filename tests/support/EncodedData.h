#pragma once
// Encoders for the data that particle descriptions and tile maps embed: standard base64, zlib and gzip
// streams, and tile GIDs as little-endian bytes. Shared by the tests, the benchmarks and the fuzz targets.

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace lark::testing {

// Standard base64 of the bytes, with padding.
inline std::string base64Of(const std::string& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            n |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

// zlib data (window bits 15) or gzip data (31) of the bytes.
inline std::string deflated(const std::string& bytes, int windowBits)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Tile GIDs as a TMX layer stores them, four little-endian bytes each.
inline std::string littleEndian(const std::vector<unsigned int>& gids)
{
    std::string bytes;
    bytes.reserve(gids.size() * 4);
    for (unsigned int g : gids)
        bytes += { char(g), char(g >> 8), char(g >> 16), char(g >> 24) };
    return bytes;
}

} // namespace lark::testing
