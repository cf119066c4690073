#pragma once
// Unpacks an update package (a zip archive) into the storage folder, refusing whatever could write
// outside it: entry names that are empty or absolute, hold a ".." segment or overflow the 512-byte
// name buffer, symbolic-link entries, and folders on the way that are links. Files are opened
// without following links; folders are made 0700 under the process's mask. A file entry needs
// its folders listed before it. Each entry and the whole are capped.

#include <atomic>
#include <cstdint>
#include <string>

namespace lark::net {

struct UnpackLimits {
    uint64_t maxEntryBytes;
    uint64_t maxTotalBytes;
};

class PackageUnpacker {
public:
    // The storage folder must exist; its path may end with "/". Entries are written in archive
    // order and stay written when a later one fails. False on the first fault, with the reason in
    // *error; also when *stop becomes true.
    static bool unpack(const std::string& packagePath, const std::string& storagePath, const UnpackLimits& limits,
        std::string* error = nullptr, const std::atomic<bool>* stop = nullptr);

    // The name rules above, for a name of that many bytes.
    static bool isSafeEntryName(const char* name, size_t length);
};

} // namespace lark::net
