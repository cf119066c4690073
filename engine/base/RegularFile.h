#pragma once
// Opening a file to read it, for regular files only: fopen would open a folder and block on a FIFO.

#include <cstddef>

namespace lark {

// A descriptor open for reading (the caller closes it), or -1 when the path cannot be opened or is
// no regular file. When size is given it receives the file's length.
int openRegularFile(const char* path, size_t* size = nullptr);

} // namespace lark
