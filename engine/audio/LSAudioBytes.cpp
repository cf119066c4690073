/*
 * Two readers sit behind LSAudioBytes: one over an open file that it owns and closes, one over a
 * caller's memory block that it neither copies nor frees. Each readAt clamps the request to the
 * bytes left, so a read that starts in range but runs past the end returns the shorter count.
 */
#include "audio/LSAudioBytes.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace lark {

namespace {

class FileBytes : public LSAudioBytes {
public:
    FileBytes(FILE* file, int64_t size) : m_file(file), m_size(size) {}
    ~FileBytes() override { std::fclose(m_file); }

    int64_t size() const override { return m_size; }

    size_t readAt(int64_t offset, void* out, size_t count) override
    {
        if (offset < 0 || offset >= m_size || count == 0)
            return 0;
        // Compared as unsigned 64-bit so a size_t count and the signed remainder meet safely in
        // type; offset 90 of 100 with count 20 reads 10.
        if (static_cast<uint64_t>(count) > static_cast<uint64_t>(m_size - offset))
            count = static_cast<size_t>(m_size - offset);
        if (fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0)
            return 0;
        return std::fread(out, 1, count, m_file);
    }

private:
    FILE* m_file;
    // Taken from fstat when the file was opened and not checked again on later reads.
    int64_t m_size;
};

class MemoryBytes : public LSAudioBytes {
public:
    MemoryBytes(const void* bytes, size_t length) : m_bytes(static_cast<const unsigned char*>(bytes)), m_length(length) {}

    int64_t size() const override { return static_cast<int64_t>(m_length); }

    size_t readAt(int64_t offset, void* out, size_t count) override
    {
        if (offset < 0 || static_cast<uint64_t>(offset) >= m_length || count == 0)
            return 0;
        const size_t left = m_length - static_cast<size_t>(offset);
        if (count > left)
            count = left;
        std::memcpy(out, m_bytes + offset, count);
        return count;
    }

private:
    const unsigned char* m_bytes;
    size_t m_length;
};

} // namespace

std::unique_ptr<LSAudioBytes> LSAudioBytes::openFile(const char* path)
{
    if (!path || !path[0])
        return nullptr;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return nullptr;
    struct stat info;
    // A directory or device that opens for reading is turned away here, so a size only ever comes
    // from a regular file.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return std::make_unique<FileBytes>(file, static_cast<int64_t>(info.st_size));
}

std::unique_ptr<LSAudioBytes> LSAudioBytes::fromMemory(const void* bytes, size_t length)
{
    // A null block of length 0 is accepted; its reader has size 0 and every read returns 0.
    if (!bytes && length > 0)
        return nullptr;
    return std::make_unique<MemoryBytes>(bytes, length);
}

} // namespace lark
