/*
 * Replaces a file by writing the bytes to a temporary beside it, syncing it and renaming it over
 * the path, and clears away temporaries whose writers are gone. Each temporary is named as the
 * path, then ".tmp.", then "<pid>.<count>". The sweep relies on that name both to find the
 * temporaries and to learn which process wrote each one. A process-wide atomic counter keeps the
 * names of different calls and threads in one process apart.
 */
#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace lark {

namespace {

bool writeAll(int fd, const char* bytes, size_t size)
{
    // write may take fewer bytes than asked, so the loop advances by what was written until
    // nothing is left; a signal interruption (EINTR) is retried and any other error returns false;
    // size 0 returns true at once.
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// The writer and the sweep both build names from this mark, so they must agree on it.
const char kTemporaryMark[] = ".tmp.";

std::string temporaryPrefix(const std::string& path)
{
    return path + kTemporaryMark;
}

bool isDigits(const char* text, size_t length)
{
    if (length == 0)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// The writer's process id of a temporary named "<pid>.<count>" after the prefix; 0 for other names.
pid_t writerOf(const char* suffix)
{
    const char* dot = std::strchr(suffix, '.');
    // Both parts must be non-empty runs of digits: "4242.7" yields 4242, while "4242.x", "4242."
    // or "abc" yield 0 and are left alone.
    if (!dot || !isDigits(suffix, static_cast<size_t>(dot - suffix))
        || !isDigits(dot + 1, std::strlen(dot + 1)))
        return 0;
    errno = 0;
    // strtol sets ERANGE on overflow, so errno is cleared first and any non-zero errno afterwards
    // rejects the name, as does a value above INT_MAX.
    const long pid = std::strtol(suffix, nullptr, 10);
    return errno == 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// Signal 0 sends nothing; it only checks whether the process exists.
bool isRunning(pid_t pid)
{
    // EPERM: the process is there, only owned by someone else.
    return kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

bool writeFileAtomically(const std::string& path, const char* bytes, size_t size)
{
    // Null bytes are accepted only when there is nothing to write.
    if (path.empty() || (size > 0 && !bytes))
        return false;
    static std::atomic<unsigned> counter { 0 };
    std::string temporary;
    int fd = -1;
    // The name is unique to this process and call; a leftover of a crashed run is not reused.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = temporaryPrefix(path) + std::to_string(getpid()) + "." + std::to_string(counter++);
        // O_EXCL fails with EEXIST on a name already taken, and the loop then tries the next
        // count, at most 16 times; any other open error gives up.
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // The data is synced before the rename, so the path never names a file whose contents have not
    // reached the disk.
    bool ok = writeAll(fd, bytes, size) && fsync(fd) == 0;
    // close runs even after a failed write so the descriptor is not leaked, and a failed close
    // also counts as failure.
    ok = close(fd) == 0 && ok;
    if (ok && rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    // On any failure the temporary is removed and the path keeps its old contents.
    unlink(temporary.c_str());
    return false;
}

void removeStaleTemporaries(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // "save.dat" gives folder "." and "/save.dat" gives "/"; "data/save.dat" gives "data", with
    // the prefix built from "save.dat" alone.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string prefix = temporaryPrefix(slash == std::string::npos ? path : path.substr(slash + 1));
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    const pid_t self = getpid();
    while (const dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        const pid_t writer = writerOf(entry->d_name + prefix.size());
        if (writer > 0 && (writer == self || !isRunning(writer)))
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

} // namespace lark
