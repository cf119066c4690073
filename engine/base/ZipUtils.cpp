#include "base/ZipUtils.h"

#include "base/CZHelperFunc.h"
#include "base/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <unistd.h>
#include <zlib.h>

namespace lark {

namespace {

// Lengths are reported as int, so no buffer may grow past this.
constexpr unsigned long kMaxIntLength = INT_MAX;
// Where growth starts when the caller's hint was 0.
constexpr size_t kMinGrowth = 1024;
constexpr unsigned int kGZipFirstRead = 512 * 1024;
constexpr unsigned int kGZipBuffer = 128 * 1024;
constexpr unsigned long kLKZHeaderLength = 16;
// An LKZ buffer starts at this or four times the compressed length (or the declared length when
// smaller) and doubles up to the declared length.
constexpr size_t kLKZFirstBuffer = 64 * 1024;
// Window bits of a zlib stream; adding 32 also accepts a gzip header.
constexpr int kZlibWindowBits = 15;

unsigned int readBigEndian16(const unsigned char* p)
{
    return (unsigned int)p[0] << 8 | p[1];
}

unsigned long readBigEndian32(const unsigned char* p)
{
    return (unsigned long)p[0] << 24 | (unsigned long)p[1] << 16 | (unsigned long)p[2] << 8 | p[3];
}

// A bigger buffer holding the first `used` bytes of the old one, which is released; null on failure
// (the old buffer is then kept).
unsigned char* growBuffer(unsigned char* buffer, size_t used, size_t newSize)
{
    unsigned char* grown = new (std::nothrow) unsigned char[newSize];
    if (!grown)
        return nullptr;
    if (used)
        std::memcpy(grown, buffer, used);
    delete[] buffer;
    return grown;
}

// Inflates into a buffer that starts at firstSize and doubles as output arrives, never past cap;
// a stream that would go past it gives Z_MEM_ERROR. Returns a zlib code; on success *out holds
// *outLength bytes.
int inflateGrowing(const unsigned char* in, size_t inLength, int windowBits, size_t firstSize, size_t cap,
    unsigned char** out, size_t* outLength)
{
    *out = nullptr;
    *outLength = 0;
    if (inLength > UINT_MAX || cap > UINT_MAX)
        return Z_MEM_ERROR;
    size_t bufferSize = std::min(firstSize, cap);
    unsigned char* buffer = new (std::nothrow) unsigned char[bufferSize];
    if (!buffer)
        return Z_MEM_ERROR;

    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = in ? static_cast<uInt>(inLength) : 0;
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(bufferSize);
    int err = inflateInit2(&stream, windowBits);
    if (err != Z_OK) {
        delete[] buffer;
        return err;
    }

    // Once the buffer is full at the cap, one spare byte tells a stream that only has its end left
    // from one that has more to give.
    unsigned char spare;
    bool atCap = false;
    for (;;) {
        if (stream.avail_out == 0 && !atCap) {
            if (bufferSize >= cap) {
                atCap = true;
                stream.next_out = &spare;
                stream.avail_out = 1;
            } else {
                const size_t newSize = std::min(std::max(bufferSize * 2, kMinGrowth), cap);
                unsigned char* grown = growBuffer(buffer, bufferSize, newSize);
                if (!grown) {
                    err = Z_MEM_ERROR;
                    break;
                }
                buffer = grown;
                stream.next_out = buffer + bufferSize;
                stream.avail_out = static_cast<uInt>(newSize - bufferSize);
                bufferSize = newSize;
            }
        }
        err = inflate(&stream, Z_NO_FLUSH);
        if (atCap && stream.avail_out == 0)
            err = Z_MEM_ERROR;
        if (err == Z_STREAM_END)
            break;
        if (err == Z_NEED_DICT)
            err = Z_DATA_ERROR;
        // Data or memory error, or Z_BUF_ERROR: the input ended before the stream did.
        if (err != Z_OK)
            break;
    }
    if (err != Z_STREAM_END) {
        inflateEnd(&stream);
        delete[] buffer;
        return err;
    }
    *outLength = atCap ? bufferSize : bufferSize - stream.avail_out;
    *out = buffer;
    return inflateEnd(&stream);
}

} // namespace

size_t ZipUtils::inflatedLengthBound(size_t compressedLength)
{
    // Deflate gives at most 258 bytes for two bits; headers and block ends only lower that.
    constexpr size_t kRatio = 1032;
    constexpr size_t kSlack = 64;
    if (compressedLength > (SIZE_MAX - kSlack) / kRatio)
        return SIZE_MAX;
    return compressedLength * kRatio + kSlack;
}

int ZipUtils::lkInflateMemoryWithHint(const unsigned char* in, unsigned int inLength, unsigned char** out,
    unsigned int* outLength, unsigned int outLengthHint)
{
    if (!out || !outLength)
        return Z_STREAM_ERROR;
    *out = nullptr;
    *outLength = 0;
    // The hint is only a caller's guess: the first buffer is no larger than the input can fill.
    const size_t inputLength = in ? inLength : 0;
    const size_t first = std::min<size_t>(outLengthHint, inflatedLengthBound(inputLength));
    size_t length = 0;
    const int err
        = inflateGrowing(in, inputLength, kZlibWindowBits + 32, first, kMaxUncompressedLength, out, &length);
    if (err == Z_OK)
        *outLength = static_cast<unsigned int>(length);
    return err;
}

int ZipUtils::lkInflateMemoryWithLimit(const unsigned char* in, unsigned int inLength, unsigned char** out,
    unsigned int* outLength, unsigned int outLengthHint, unsigned int maxLength)
{
    if (!out || !outLength)
        return Z_STREAM_ERROR;
    *out = nullptr;
    *outLength = 0;
    maxLength = static_cast<unsigned int>(std::min<unsigned long>(maxLength, kMaxIntLength));
    // The hint is only a caller's guess: the first buffer is no larger than the input can fill.
    outLengthHint = static_cast<unsigned int>(
        std::min<size_t>(std::min(outLengthHint, maxLength), inflatedLengthBound(in ? inLength : 0)));

    size_t bufferSize = outLengthHint;
    unsigned char* buffer = new (std::nothrow) unsigned char[bufferSize];
    if (!buffer)
        return Z_MEM_ERROR;

    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = in ? inLength : 0;
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(bufferSize);

    // 15 + 32: a zlib or a gzip header, told apart by zlib.
    int err = inflateInit2(&stream, 15 + 32);
    if (err != Z_OK) {
        delete[] buffer;
        return err;
    }

    for (;;) {
        err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END)
            break;
        if (err == Z_NEED_DICT)
            err = Z_DATA_ERROR;
        if (err != Z_OK) {
            // Data or memory error, or Z_BUF_ERROR: the input ended before the stream did.
            inflateEnd(&stream);
            delete[] buffer;
            return err;
        }
        if (stream.avail_out == 0) {
            if (bufferSize >= maxLength) {
                if (maxLength < kMaxIntLength)
                    break;
                inflateEnd(&stream);
                delete[] buffer;
                return Z_MEM_ERROR;
            }
            const size_t newSize = std::min<size_t>(bufferSize ? bufferSize * 2 : kMinGrowth, maxLength);
            unsigned char* grown = growBuffer(buffer, bufferSize, newSize);
            if (!grown) {
                inflateEnd(&stream);
                delete[] buffer;
                return Z_MEM_ERROR;
            }
            buffer = grown;
            stream.next_out = buffer + bufferSize;
            stream.avail_out = static_cast<uInt>(newSize - bufferSize);
            bufferSize = newSize;
        }
    }

    *outLength = static_cast<unsigned int>(bufferSize - stream.avail_out);
    *out = buffer;
    inflateEnd(&stream);
    return Z_OK;
}

int ZipUtils::lkInflateMemoryWithHint(
    const unsigned char* in, unsigned int inLength, unsigned char** out, unsigned int outLengthHint)
{
    if (!out)
        return 0;
    unsigned int outLength = 0;
    const int err = lkInflateMemoryWithHint(in, inLength, out, &outLength, outLengthHint);
    if (err != Z_OK) {
        delete[] * out;
        *out = nullptr;
        return 0;
    }
    return static_cast<int>(outLength);
}

int ZipUtils::lkInflateMemory(const unsigned char* in, unsigned int inLength, unsigned char** out)
{
    return lkInflateMemoryWithHint(in, inLength, out, 256 * 1024);
}

int ZipUtils::lkInflateGZipFile(const char* path, unsigned char** out)
{
    if (!path || !out)
        return -1;
    // Only regular files: gzopen would open a directory and block on a FIFO.
    size_t fileLength = 0;
    const int fd = openRegularFile(path, &fileLength);
    if (fd < 0)
        return -1;
    gzFile file = gzdopen(fd, "rb");
    if (!file) {
        close(fd);
        return -1;
    }
    // Larger reads than zlib's 8 KB default, but no larger than the file; set before the first read,
    // as zlib requires.
    gzbuffer(file, static_cast<unsigned int>(std::min<size_t>(kGZipBuffer, std::max<size_t>(fileLength, 64))));

    // No first buffer larger than the file can inflate to: a small file costs a small buffer.
    size_t request = std::min<size_t>(kGZipFirstRead, std::max<size_t>(inflatedLengthBound(fileLength), 1));
    size_t total = 0;
    unsigned char* buffer = new (std::nothrow) unsigned char[request];
    bool failed = buffer == nullptr;
    while (!failed) {
        const int read = gzread(file, buffer + total, static_cast<unsigned int>(request));
        if (read < 0) {
            failed = true;
            break;
        }
        total += static_cast<size_t>(read);
        if (static_cast<size_t>(read) < request)
            break;
        request *= 2;
        if (total + request > kMaxIntLength) {
            failed = true;
            break;
        }
        unsigned char* grown = growBuffer(buffer, total, total + request);
        if (!grown) {
            failed = true;
            break;
        }
        buffer = grown;
    }
    // A short read also ends a truncated or corrupted stream; zlib keeps that as its error state.
    if (!failed) {
        int errorCode = Z_OK;
        gzerror(file, &errorCode);
        failed = errorCode != Z_OK;
    }
    gzclose(file);
    if (failed) {
        delete[] buffer;
        if (buffer)
            *out = nullptr;
        return -1;
    }
    *out = buffer;
    return static_cast<int>(total);
}

int ZipUtils::lkInflateLKZFile(const char* path, unsigned char** out)
{
    if (!path || !out)
        return -1;
    unsigned long fileLength = 0;
    unsigned char* data = CZHelperFunc::getFileData(path, "rb", &fileLength);
    if (!data || fileLength < kLKZHeaderLength) {
        delete[] data;
        return -1;
    }

    const unsigned int compressionType = readBigEndian16(data + 4);
    const unsigned int version = readBigEndian16(data + 6);
    bool accepted = false;
    if (std::memcmp(data, "LKZ!", 4) == 0)
        accepted = version <= 2 && compressionType == 0;
    else if (std::memcmp(data, "LKZp", 4) == 0)
        // No masking key is ever set, so a masked payload is taken as stored.
        accepted = version == 0 && compressionType == 0;
    const unsigned long declaredLength = readBigEndian32(data + 12);
    if (!accepted || declaredLength > kMaxUncompressedLength) {
        delete[] data;
        return -1;
    }

    // The header's length is only a claim: no more than the stream can inflate to is allocated, and
    // the buffer grows as output arrives.
    const size_t compressedLength = fileLength - kLKZHeaderLength;
    if (declaredLength > inflatedLengthBound(compressedLength)) {
        delete[] data;
        return -1;
    }
    unsigned char* buffer = nullptr;
    size_t inflatedLength = 0;
    const int err = inflateGrowing(data + kLKZHeaderLength, compressedLength, kZlibWindowBits,
        std::min<size_t>(declaredLength, std::max(kLKZFirstBuffer, compressedLength * 4)), declaredLength,
        &buffer, &inflatedLength);
    delete[] data;
    // A stream shorter than the header says would leave the tail of the buffer unwritten.
    if (err != Z_OK || inflatedLength != declaredLength) {
        delete[] buffer;
        *out = nullptr;
        return -1;
    }
    *out = buffer;
    return static_cast<int>(declaredLength);
}

} // namespace lark
