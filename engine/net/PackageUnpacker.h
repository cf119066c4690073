#pragma once
// Unpacks an update package (a zip archive) into the storage folder, refusing whatever could write
// outside it: entry names that are empty or absolute, hold a ".." segment or overflow the 512-byte
// name buffer, symbolic-link entries, and folders on the way that are links. Files are opened
// without following links; folders are made 0700 under the process's mask. A file entry needs
// its folders listed before it. Each entry and the whole are capped.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace lark::net {

struct UnpackLimits {
    uint64_t maxEntryBytes;
    uint64_t maxTotalBytes;
};

class PackageUnpacker {
public:
    enum class Result {
        kDone,
        // The package is at fault (not a zip, damaged, an unsafe or too large entry, a file before
        // its folder): it would fail again.
        kRefused,
        // Writing failed, or the unpack was stopped: the same package may unpack on a later try.
        kFailed,
    };

    // Unpacks into the folder, which must exist (its path may end with "/"), in archive order;
    // entries written stay written when a later one fails. A file entry replaces the file of its
    // name rather than writing into it, so other links to that file keep their bytes. The reason
    // of a fault goes to *error; *stop becoming true stops between pieces.
    static Result unpack(const std::string& packagePath, const std::string& folderPath,
        const UnpackLimits& limits, std::string* error = nullptr, const std::atomic<bool>* stop = nullptr);

    // All or nothing: unpacks over a copy of the storage folder made beside it (its files linked,
    // not copied) and swaps the copy into the folder's place only once every entry is written, so
    // the folder holds either its old files or the old ones with the package's over them, also
    // when the process dies midway (nothing is synced to the disk: a power loss is not covered).
    // A copy that does not get in is removed. One install of a folder at a time in a process: a
    // second fails while the first runs.
    static Result install(const std::string& packagePath, const std::string& storagePath,
        const UnpackLimits& limits, std::string* error = nullptr, const std::atomic<bool>* stop = nullptr);

    // Clears what an install that died midway left beside the storage folder; a folder it had
    // moved aside without putting the new one in its place comes back. Nothing is touched while an
    // install of that folder runs in this process.
    static void removeLeftovers(const std::string& storagePath);

    // The name rules above, for a name of that many bytes.
    static bool isSafeEntryName(const char* name, size_t length);

    // A seam for tests: called on the unpacking thread after each entry is written; false stops the
    // unpack there, as a stop request does. None by default.
    using EntryHook = std::function<bool(const std::string& entry)>;
    static void setEntryHook(EntryHook hook);
};

} // namespace lark::net
