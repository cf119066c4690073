#pragma once
// A file in memory with a path, so the file readers can be fed without touching the disk.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

class FuzzFile {
public:
    FuzzFile()
        : m_fd(memfd_create("lark-fuzz", 0))
        , m_path("/proc/self/fd/" + std::to_string(m_fd))
    {
    }

    // Replaces the file's contents; returns its path.
    const std::string& hold(const uint8_t* data, size_t size)
    {
        if (ftruncate(m_fd, 0) == 0 && size > 0 && pwrite(m_fd, data, size, 0) != static_cast<ssize_t>(size))
            __builtin_trap();
        return m_path;
    }

private:
    int m_fd;
    std::string m_path;
};
