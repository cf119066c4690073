/*
 * Unpacks a zip package into a storage folder. install copies the folder to a sibling, with files
 * hard-linked rather than duplicated, and unpacks over that copy. It then swaps the copy into
 * place, in one step where renameat2 can exchange the two names and otherwise in two renames.
 * Every file is opened relative to an already opened folder descriptor, with links refused, and
 * names that are absolute, contain "..", or carry a link mode are rejected before anything is
 * written. A process-wide set guarded by a mutex records which storage folders have an install
 * running, so a second install on the same folder is turned away and removeLeftovers leaves that
 * folder's siblings alone. An optional entry hook, copied at the start of each unpack, is called
 * after each entry and can stop the run.
 */
#include "net/PackageUnpacker.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <vector>

namespace lark::net {

namespace {

// Names at or above this length are refused; the zip reader's name buffer has this size too, so a
// longer name would arrive cut.
constexpr size_t kNameBuffer = 512;
constexpr size_t kCopyBuffer = 8192;
// The high byte of an entry's "version made by" field is 3 for entries made on Unix, the only case
// whose external attributes carry a Unix mode.
constexpr unsigned kMadeOnUnix = 3;
// Beside the storage folder: the copy being unpacked into, and the old folder while a swap without
// an atomic exchange is halfway.
const char* const kUnpackingSuffix = ".lark-update-unpacking";
const char* const kReplacedSuffix = ".lark-update-replaced";

using Result = PackageUnpacker::Result;

std::mutex& hookMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Empty by default; it is set through setEntryHook and read only under hookMutex.
PackageUnpacker::EntryHook& entryHook()
{
    static PackageUnpacker::EntryHook hook;
    return hook;
}

// Owns one file descriptor and closes it on reset or destruction; move assignment takes the
// other's descriptor and leaves it -1, so each descriptor is closed once.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            reset(other.m_fd);
            other.m_fd = -1;
        }
        return *this;
    }
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Closes an open entry and then the archive when it goes out of scope, so every early return in
// unpack releases the zip reader.
struct Archive {
    unzFile file = nullptr;
    bool entryOpen = false;
    ~Archive()
    {
        if (entryOpen)
            unzCloseCurrentFile(file);
        if (file)
            unzClose(file);
    }
};

// Every segment between slashes, empty ones included.
std::vector<std::string> splitAtSlashes(const std::string& name)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Because the loop uses <=, it runs once past the last slash, so "a/" gives "a" and "", and ""
    // gives one empty segment.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos)
            slash = name.size();
        parts.push_back(name.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// The segments that name folders and files: not empty, not ".".
std::vector<std::string> segments(const std::string& name)
{
    // For example, "./a//b/" gives "a" and "b"; ".." is kept, so unpack relies on isSafeEntryName
    // having refused it.
    std::vector<std::string> parts;
    for (std::string& part : splitAtSlashes(name)) {
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
    }
    return parts;
}

// Stores the reason only when the caller passed somewhere to keep it, and returns the given
// result, kRefused unless told otherwise.
Result fail(std::string* error, const std::string& why, Result result = Result::kRefused)
{
    if (error)
        *error = why;
    return result;
}

Result failWriting(std::string* error, const std::string& why)
{
    return fail(error, why, Result::kFailed);
}

// Opens the folder below the parent without following a link.
int openFolder(int parent, const std::string& name)
{
    // O_NOFOLLOW with O_DIRECTORY makes a link in the last segment fail instead of leading
    // elsewhere, which both copyTree and unpack rely on.
    return openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// An archive of no entries: only its end record, which the zip reader refuses to open.
bool isEmptyArchive(const std::string& path)
{
    // The end record is 22 bytes and may be followed by a comment of up to 0xFFFF bytes, which
    // bounds the file sizes worth reading.
    constexpr size_t kEndRecord = 22;
    Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info;
    if (file.get() < 0 || fstat(file.get(), &info) != 0 || info.st_size < static_cast<off_t>(kEndRecord)
        || info.st_size > static_cast<off_t>(kEndRecord + 0xFFFF))
        return false;
    std::vector<unsigned char> bytes(static_cast<size_t>(info.st_size));
    if (pread(file.get(), bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        return false;
    // Scans backwards from the last place a full record fits and takes the first signature whose
    // comment length ends exactly at the file's end. The archive counts as empty only if that
    // record starts the file and both of its entry counts are zero.
    for (size_t at = bytes.size() - kEndRecord + 1; at-- > 0;) {
        const unsigned char* record = bytes.data() + at;
        const size_t comment = record[20] | (record[21] << 8);
        if (record[0] == 'P' && record[1] == 'K' && record[2] == 5 && record[3] == 6
            && at + kEndRecord + comment == bytes.size())
            return at == 0 && record[8] == 0 && record[9] == 0 && record[10] == 0 && record[11] == 0;
    }
    return false;
}

bool isSymbolicLink(const unz_file_info64& info)
{
    return (info.version >> 8) == kMadeOnUnix && ((info.external_fa >> 16) & S_IFMT) == S_IFLNK;
}

// Makes a copy of a file in `to`, for file systems that cannot link it.
bool copyFile(int from, int to, const char* name, mode_t mode)
{
    // O_EXCL refuses a name already present in the target, so nothing that exists is written into.
    Descriptor source(openat(from, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    Descriptor target(openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777));
    if (source.get() < 0 || target.get() < 0)
        return false;
    std::vector<char> buffer(kCopyBuffer);
    for (;;) {
        const ssize_t got = read(source.get(), buffer.data(), buffer.size());
        // An interrupted read is retried; end of file gives true, and any other error gives false.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(target.get(), buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

// Makes in `to` what `from` holds: its folders anew, its files as links to the same bytes (copies
// where that cannot be), its links as links; anything else stays out.
bool copyTree(int from, int to)
{
    // Reads through a duplicate because closedir closes the descriptor it was given, while `from`
    // must stay open for the fstatat and openat calls below.
    const int listing = dup(from);
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            close(listing);
        return false;
    }
    bool copied = true;
    // The loop stops at the first entry that fails; a null from readdir with errno still 0 is the
    // normal end, otherwise it is an error.
    while (copied) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            copied = errno == 0;
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info;
        if (fstatat(from, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            copied = false;
        } else if (S_ISDIR(info.st_mode)) {
            // mkdirat fails on a name that is already present, so the copy never merges into an
            // existing folder.
            copied = mkdirat(to, name, 0700) == 0;
            Descriptor source(copied ? openFolder(from, name) : -1);
            Descriptor target(copied ? openFolder(to, name) : -1);
            // The folder's own mode last, so that a folder without write permission still fills.
            copied = source.get() >= 0 && target.get() >= 0 && copyTree(source.get(), target.get())
                && fchmod(target.get(), info.st_mode & 07777) == 0;
        } else if (S_ISREG(info.st_mode)) {
            // A hard link shares the bytes without copying them; where linking fails, the file is
            // copied with its permission bits instead.
            copied = linkat(from, name, to, name, 0) == 0 || copyFile(from, to, name, info.st_mode);
        } else if (S_ISLNK(info.st_mode)) {
            // A link's st_size is the length of its target; the extra byte lets a target that grew
            // meanwhile show as truncation and give false.
            std::vector<char> target(static_cast<size_t>(info.st_size) + 1);
            const ssize_t length = readlinkat(from, name, target.data(), target.size());
            copied = length >= 0 && static_cast<size_t>(length) < target.size();
            if (copied) {
                target[static_cast<size_t>(length)] = '\0';
                copied = symlinkat(target.data(), to, name) == 0;
            }
        }
    }
    closedir(dir);
    return copied;
}

// The storage folder (links on its path resolved, no trailing "/") and the two names beside it;
// all empty for a folder without a parent.
struct Beside {
    std::string folder;
    std::string unpacking;
    std::string replaced;
};

Beside besideFolder(const std::string& storagePath)
{
    // Trailing slashes are dropped but a lone "/" is kept; realpath then resolves links, and if it
    // fails the trimmed text is used as it is.
    std::string folder = storagePath;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (char* real = realpath(folder.c_str(), nullptr)) {
        folder = real;
        std::free(real);
    }
    Beside beside;
    // No sibling names can be made for the root or an empty path, so callers treat an empty folder
    // as a failure.
    if (folder.empty() || folder == "/")
        return beside;
    beside.folder = folder;
    beside.unpacking = folder + kUnpackingSuffix;
    beside.replaced = folder + kReplacedSuffix;
    return beside;
}

void removeTree(const std::string& path)
{
    std::error_code ignored;
    // Errors are ignored: a missing path, or one only partly removed, stays as it is.
    std::filesystem::remove_all(path, ignored);
}

// The storage folders (as besideFolder names them) whose install runs in this process: what lies
// beside them is in use, not left over. The mutex is held while leftovers go, so that no install
// makes its copy meanwhile.
std::mutex& installsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& installsRunning()
{
    static std::set<std::string> folders;
    return folders;
}

void clearBeside(const Beside& beside)
{
    struct stat info;
    // If the storage folder is gone but an aside folder exists, a two-step swap stopped between
    // its renames, so the old folder is moved back before the siblings are removed.
    if (lstat(beside.folder.c_str(), &info) != 0 && errno == ENOENT
        && lstat(beside.replaced.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        std::rename(beside.replaced.c_str(), beside.folder.c_str());
    removeTree(beside.unpacking);
    removeTree(beside.replaced);
}

// Exchanges the unpacked copy and the storage folder in one step where the file system can.
bool swapIntoPlace(const Beside& beside)
{
    // RENAME_EXCHANGE swaps both names in one step, so a folder always exists under the storage
    // name; afterwards the old contents sit under the unpacking name.
    if (renameat2(AT_FDCWD, beside.unpacking.c_str(), AT_FDCWD, beside.folder.c_str(), RENAME_EXCHANGE) == 0)
        return true;
    // Only errors meaning the file system or kernel lacks the exchange fall back to two renames;
    // any other error fails the swap.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // Two steps: the old folder goes aside first; removeLeftovers brings it back when the process
    // dies before the new one is in.
    if (std::rename(beside.folder.c_str(), beside.replaced.c_str()) != 0)
        return false;
    if (std::rename(beside.unpacking.c_str(), beside.folder.c_str()) == 0)
        return true;
    // The second rename failed: the old folder is moved back, best effort, and the swap reports
    // failure.
    std::rename(beside.replaced.c_str(), beside.folder.c_str());
    return false;
}

} // namespace

bool PackageUnpacker::isSafeEntryName(const char* name, size_t length)
{
    // The name must contain no zero byte, since it is later used as a C string, and must fit the
    // name buffer.
    if (!name || length == 0 || length >= kNameBuffer || std::memchr(name, '\0', length))
        return false;
    const std::string text(name, length);
    if (text[0] == '/')
        return false;
    // Any ".." segment is refused wherever it stands, so "a/../b" fails even though it would stay
    // inside.
    for (const std::string& part : splitAtSlashes(text)) {
        if (part == "..")
            return false;
    }
    return true;
}

PackageUnpacker::Result PackageUnpacker::unpack(const std::string& packagePath, const std::string& folderPath,
    const UnpackLimits& limits, std::string* error, const std::atomic<bool>* stop)
{
    // The hook is copied under its lock so that setEntryHook may run at the same time; this unpack
    // keeps the copy it took.
    EntryHook hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        hook = entryHook();
    }
    Descriptor root(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0)
        return failWriting(error, "the storage folder cannot be opened");
    Archive archive;
    archive.file = unzOpen64(packagePath.c_str());
    // The zip reader cannot open an archive with no entries, so such a file is checked by hand and
    // counts as done.
    if (!archive.file && isEmptyArchive(packagePath))
        return Result::kDone;
    unz_global_info64 global;
    if (!archive.file || unzGetGlobalInfo64(archive.file, &global) != UNZ_OK)
        return fail(error, "not a zip archive");
    if (global.number_entry == 0)
        return Result::kDone;

    std::vector<char> buffer(kCopyBuffer);
    uint64_t total = 0;
    for (int status = unzGoToFirstFile(archive.file); status != UNZ_END_OF_LIST_OF_FILE;
         status = unzGoToNextFile(archive.file)) {
        if (status != UNZ_OK)
            return fail(error, "the archive's directory is damaged");
        // A stop is checked once per entry and again after each chunk is read, and it counts as a
        // write failure rather than a refusal.
        if (stop && stop->load())
            return failWriting(error, "stopped");
        unz_file_info64 info;
        char name[kNameBuffer];
        if (unzGetCurrentFileInfo64(archive.file, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail(error, "an entry cannot be read");
        // A name as long as the buffer may have been cut by the reader, so it is refused rather
        // than used.
        if (info.size_filename >= kNameBuffer || !isSafeEntryName(name, info.size_filename))
            return fail(error, "unsafe entry name");
        if (isSymbolicLink(info))
            return fail(error, std::string("symbolic link entry ") + name);
        const std::string entry(name, info.size_filename);
        const std::vector<std::string> parts = segments(entry);

        // A trailing slash marks a folder entry; the entry is never empty here, since
        // isSafeEntryName refuses a length of zero.
        if (entry.back() == '/') {
            // A folder entry makes every folder of its path; only a link on the way is refused.
            Descriptor folder(dup(root.get()));
            for (const std::string& part : parts) {
                // An existing folder is reused. Any other mkdir failure, or a name that exists but
                // is not a folder, ends this entry's folders without failing the run.
                if (mkdirat(folder.get(), part.c_str(), 0700) != 0 && errno != EEXIST)
                    break;
                Descriptor next(openFolder(folder.get(), part));
                if (next.get() < 0) {
                    struct stat info;
                    if (fstatat(folder.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
                        return fail(error, "a folder of " + entry + " is a link");
                    break;
                }
                folder = std::move(next);
            }
            if (hook && !hook(entry))
                return failWriting(error, "stopped");
            continue;
        }

        // The declared size is checked first; the bytes actually read are counted and checked
        // again below, since the declared size may be wrong.
        if (info.uncompressed_size > limits.maxEntryBytes)
            return fail(error, entry + " is larger than an entry may be");
        Descriptor folder(dup(root.get()));
        // Every folder on the path must already exist, made by an earlier folder entry, and none
        // may be a link.
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            Descriptor next(openFolder(folder.get(), parts[i]));
            if (next.get() < 0)
                return fail(error, "the folder of " + entry + " is missing or a link");
            folder = std::move(next);
        }
        // A name such as "." has no segments and so no file to write.
        if (parts.empty())
            return fail(error, "unsafe entry name");
        if (unzOpenCurrentFile(archive.file) != UNZ_OK)
            return fail(error, entry + " cannot be opened");
        archive.entryOpen = true;
        // The file is replaced, not written into: it may be linked from the folder being updated.
        const char* leaf = parts.back().c_str();
        struct stat existing;
        // An existing regular file is unlinked so that a fresh file is created; any other kind of
        // entry at that name, or an unlink that fails, stops the run.
        if (fstatat(folder.get(), leaf, &existing, AT_SYMLINK_NOFOLLOW) == 0
            && (!S_ISREG(existing.st_mode) || unlinkat(folder.get(), leaf, 0) != 0))
            return failWriting(error, entry + " cannot be written");
        Descriptor target(
            openat(folder.get(), leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (target.get() < 0)
            return failWriting(error, entry + " cannot be written");
        uint64_t written = 0;
        for (;;) {
            const int got = unzReadCurrentFile(archive.file, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (got < 0)
                return fail(error, entry + " is damaged");
            if (got == 0)
                break;
            written += static_cast<uint64_t>(got);
            total += static_cast<uint64_t>(got);
            // For example, with maxEntryBytes of 100, the first 8192-byte chunk of an entry that
            // declared 50 bytes already stops the run.
            if (written > limits.maxEntryBytes)
                return fail(error, entry + " is larger than an entry may be");
            if (total > limits.maxTotalBytes)
                return fail(error, "the package is larger than it may be");
            if (stop && stop->load())
                return failWriting(error, "stopped");
            // Short writes continue from where they stopped, and interrupted writes are retried.
            for (int done = 0; done < got;) {
                const ssize_t put = write(target.get(), buffer.data() + done, static_cast<size_t>(got - done));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                    return failWriting(error, entry + " cannot be written");
                done += static_cast<int>(put);
            }
        }
        // Cleared before the close so that the Archive destructor does not close the entry a
        // second time.
        archive.entryOpen = false;
        // A damaged entry shows only here, as a checksum that does not match.
        if (unzCloseCurrentFile(archive.file) != UNZ_OK)
            return fail(error, entry + " is damaged");
        if (hook && !hook(entry))
            return failWriting(error, "stopped");
    }
    return Result::kDone;
}

PackageUnpacker::Result PackageUnpacker::install(const std::string& packagePath,
    const std::string& storagePath, const UnpackLimits& limits, std::string* error,
    const std::atomic<bool>* stop)
{
    Beside beside;
    {
        std::lock_guard<std::mutex> lock(installsMutex());
        // The lookup, the removal of leftovers and the registration all happen under one lock, so
        // no other install or removeLeftovers can interleave.
        beside = besideFolder(storagePath);
        if (beside.folder.empty())
            return failWriting(error, "the storage folder cannot be opened");
        // Both would work in the same copy.
        if (installsRunning().count(beside.folder))
            return failWriting(error, "another update is unpacking into the storage folder");
        clearBeside(beside);
        // A folder that came back from aside may resolve to another name.
        beside = besideFolder(storagePath);
        // The second lookup is checked too, since the folder resolved after clearBeside may
        // already be registered.
        if (beside.folder.empty() || !installsRunning().insert(beside.folder).second)
            return failWriting(error, "another update is unpacking into the storage folder");
    }
    // Removes the folder from the running set, under the same lock, on every return below.
    struct Running {
        std::string folder;
        ~Running()
        {
            std::lock_guard<std::mutex> lock(installsMutex());
            installsRunning().erase(folder);
        }
    } running { beside.folder };
    Descriptor from(open(beside.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info;
    // mkdir fails if the unpacking name already exists; clearBeside has just removed any leftover
    // of it.
    if (from.get() < 0 || fstat(from.get(), &info) != 0 || mkdir(beside.unpacking.c_str(), 0700) != 0)
        return failWriting(error, "no folder can be made beside the storage folder");
    Result result;
    {
        Descriptor to(open(beside.unpacking.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // The copy gets the storage folder's own mode last, as copyTree does for subfolders.
        if (to.get() < 0 || !copyTree(from.get(), to.get()) || fchmod(to.get(), info.st_mode & 07777) != 0)
            result = failWriting(error, "the storage folder cannot be copied");
        else
            result = unpack(packagePath, beside.unpacking, limits, error, stop);
    }
    // The swap is tried only when unpacking succeeded; a refused or failed unpack leaves the
    // storage folder untouched.
    if (result == Result::kDone && !swapIntoPlace(beside))
        result = failWriting(error, "the unpacked folder cannot be put in place");
    // After a swap this is the old folder; otherwise what did not get in.
    removeTree(beside.unpacking);
    // Holds the old folder only after a two-step swap; otherwise nothing is there.
    removeTree(beside.replaced);
    return result;
}

void PackageUnpacker::removeLeftovers(const std::string& storagePath)
{
    // Does nothing for the root, for an empty path, or for a folder whose install is running in
    // this process.
    std::lock_guard<std::mutex> lock(installsMutex());
    const Beside beside = besideFolder(storagePath);
    if (!beside.folder.empty() && !installsRunning().count(beside.folder))
        clearBeside(beside);
}

void PackageUnpacker::setEntryHook(EntryHook hook)
{
    std::lock_guard<std::mutex> lock(hookMutex());
    // Takes effect for unpacks started afterwards; a running unpack keeps the hook it copied.
    entryHook() = std::move(hook);
}

} // namespace lark::net
