#pragma once
// The bytes of a sound file, read at any offset: a file on disk or a block in memory. Decoders
// read through it, so the same checks serve files and fuzzed bytes.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace lark {

class LSAudioBytes {
public:
    virtual ~LSAudioBytes() = default;

    // Null when the file cannot be opened for reading or is not a regular file.
    static std::unique_ptr<LSAudioBytes> openFile(const char* path);
    // The block is not copied: it must outlive the reader.
    static std::unique_ptr<LSAudioBytes> fromMemory(const void* bytes, size_t length);

    virtual int64_t size() const = 0;
    // Copies up to count bytes from the offset; returns how many it copied (0 past the end).
    virtual size_t readAt(int64_t offset, void* out, size_t count) = 0;

    // A whole field of fixed size at the offset, or false.
    bool readExactly(int64_t offset, void* out, size_t count) { return readAt(offset, out, count) == count; }
};

} // namespace lark
