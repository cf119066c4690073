#include "base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lark {

int openRegularFile(const char* path, size_t* size)
{
    if (size)
        *size = 0;
    if (!path)
        return -1;
    // Non-blocking, so that a FIFO does not wait for a writer before fstat turns it away.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        close(fd);
        return -1;
    }
    if (size)
        *size = static_cast<size_t>(info.st_size);
    return fd;
}

} // namespace lark
