#include "net/PackageUnpacker.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <vector>

namespace lark::net {

namespace {

constexpr size_t kNameBuffer = 512;
constexpr size_t kCopyBuffer = 8192;
constexpr unsigned kMadeOnUnix = 3;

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
    std::vector<std::string> parts;
    for (std::string& part : splitAtSlashes(name)) {
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
    }
    return parts;
}

bool fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

// Opens the folder below the parent without following a link.
int openFolder(int parent, const std::string& name)
{
    return openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// An archive of no entries: only its end record, which the zip reader refuses to open.
bool isEmptyArchive(const std::string& path)
{
    constexpr size_t kEndRecord = 22;
    Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info;
    if (file.get() < 0 || fstat(file.get(), &info) != 0 || info.st_size < static_cast<off_t>(kEndRecord)
        || info.st_size > static_cast<off_t>(kEndRecord + 0xFFFF))
        return false;
    std::vector<unsigned char> bytes(static_cast<size_t>(info.st_size));
    if (pread(file.get(), bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        return false;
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

} // namespace

bool PackageUnpacker::isSafeEntryName(const char* name, size_t length)
{
    if (!name || length == 0 || length >= kNameBuffer || std::memchr(name, '\0', length))
        return false;
    const std::string text(name, length);
    if (text[0] == '/')
        return false;
    for (const std::string& part : splitAtSlashes(text)) {
        if (part == "..")
            return false;
    }
    return true;
}

bool PackageUnpacker::unpack(const std::string& packagePath, const std::string& storagePath,
    const UnpackLimits& limits, std::string* error, const std::atomic<bool>* stop)
{
    Descriptor root(open(storagePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0)
        return fail(error, "the storage folder cannot be opened");
    Archive archive;
    archive.file = unzOpen64(packagePath.c_str());
    if (!archive.file && isEmptyArchive(packagePath))
        return true;
    unz_global_info64 global;
    if (!archive.file || unzGetGlobalInfo64(archive.file, &global) != UNZ_OK)
        return fail(error, "not a zip archive");
    if (global.number_entry == 0)
        return true;

    std::vector<char> buffer(kCopyBuffer);
    uint64_t total = 0;
    for (int status = unzGoToFirstFile(archive.file); status != UNZ_END_OF_LIST_OF_FILE;
         status = unzGoToNextFile(archive.file)) {
        if (status != UNZ_OK)
            return fail(error, "the archive's directory is damaged");
        if (stop && stop->load())
            return fail(error, "stopped");
        unz_file_info64 info;
        char name[kNameBuffer];
        if (unzGetCurrentFileInfo64(archive.file, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail(error, "an entry cannot be read");
        if (info.size_filename >= kNameBuffer || !isSafeEntryName(name, info.size_filename))
            return fail(error, "unsafe entry name");
        if (isSymbolicLink(info))
            return fail(error, std::string("symbolic link entry ") + name);
        const std::string entry(name, info.size_filename);
        const std::vector<std::string> parts = segments(entry);

        if (entry.back() == '/') {
            // A folder entry makes every folder of its path; only a link on the way is refused.
            Descriptor folder(dup(root.get()));
            for (const std::string& part : parts) {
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
            continue;
        }

        if (info.uncompressed_size > limits.maxEntryBytes)
            return fail(error, entry + " is larger than an entry may be");
        Descriptor folder(dup(root.get()));
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            Descriptor next(openFolder(folder.get(), parts[i]));
            if (next.get() < 0)
                return fail(error, "the folder of " + entry + " is missing or a link");
            folder = std::move(next);
        }
        if (parts.empty())
            return fail(error, "unsafe entry name");
        if (unzOpenCurrentFile(archive.file) != UNZ_OK)
            return fail(error, entry + " cannot be opened");
        archive.entryOpen = true;
        Descriptor target(openat(folder.get(), parts.back().c_str(),
            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (target.get() < 0)
            return fail(error, entry + " cannot be written");
        uint64_t written = 0;
        for (;;) {
            const int got = unzReadCurrentFile(archive.file, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (got < 0)
                return fail(error, entry + " is damaged");
            if (got == 0)
                break;
            written += static_cast<uint64_t>(got);
            total += static_cast<uint64_t>(got);
            if (written > limits.maxEntryBytes)
                return fail(error, entry + " is larger than an entry may be");
            if (total > limits.maxTotalBytes)
                return fail(error, "the package is larger than it may be");
            if (stop && stop->load())
                return fail(error, "stopped");
            for (int done = 0; done < got;) {
                const ssize_t put = write(target.get(), buffer.data() + done, static_cast<size_t>(got - done));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                    return fail(error, entry + " cannot be written");
                done += static_cast<int>(put);
            }
        }
        archive.entryOpen = false;
        // A damaged entry shows only here, as a checksum that does not match.
        if (unzCloseCurrentFile(archive.file) != UNZ_OK)
            return fail(error, entry + " is damaged");
    }
    return true;
}

} // namespace lark::net
