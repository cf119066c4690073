#pragma once
// Inflating zlib and gzip data in memory or in files, and reading LKZ texture containers.

#include <cstddef>

namespace lark {

// Every buffer handed out here belongs to the caller, who releases it with delete[].
class ZipUtils {
public:
    // Largest uncompressed length an LKZ header or a zip entry may declare, and the most that
    // inflating memory gives.
    static constexpr unsigned long kMaxUncompressedLength = 256UL * 1024 * 1024;

    // The most bytes that deflate data of that length can inflate to; a length claimed beyond it is
    // a lie.
    static size_t inflatedLengthBound(size_t compressedLength);

    // Inflates zlib or gzip data into a new buffer that starts at the hint's size (or what the input
    // can fill, when less) and doubles as output arrives, up to kMaxUncompressedLength. Returns 0, or
    // a zlib code (-3 data error, -4 memory error or too long, -5 truncated input) with *out null and
    // *outLength 0.
    static int lkInflateMemoryWithHint(const unsigned char* in, unsigned int inLength, unsigned char** out,
        unsigned int* outLength, unsigned int outLengthHint);
    // As above, but keeps at most maxLength bytes: output past them is left out and the stream is not
    // read further, so *outLength above a limit below the real length says the data was longer.
    static int lkInflateMemoryWithLimit(const unsigned char* in, unsigned int inLength, unsigned char** out,
        unsigned int* outLength, unsigned int outLengthHint, unsigned int maxLength);
    // The inflated length, or 0 with *out null on any failure.
    static int lkInflateMemoryWithHint(
        const unsigned char* in, unsigned int inLength, unsigned char** out, unsigned int outLengthHint);
    static int lkInflateMemory(const unsigned char* in, unsigned int inLength, unsigned char** out);

    // A gzip file read as stored (no lookup, no deciphering); the inflated length or -1.
    static int lkInflateGZipFile(const char* path, unsigned char** out);
    // An "LKZ!" or "LKZp" container, read through the deciphering reader; the length or -1.
    static int lkInflateLKZFile(const char* path, unsigned char** out);
};

} // namespace lark
