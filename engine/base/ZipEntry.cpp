#include "base/ZipEntry.h"

#include "base/ZipUtils.h"

#include <new>
#include <unzip.h>

namespace lark {

unsigned char* readCurrentZipEntry(void* zipFile, unsigned long archiveLength, unsigned long* size)
{
    if (size)
        *size = 0;
    if (!zipFile)
        return nullptr;

    unz_file_info info;
    if (unzGetCurrentFileInfo(zipFile, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return nullptr;
    // The recorded sizes are the archive's claims: checked against the cap and the bytes there are
    // before anything is allocated.
    if (info.uncompressed_size > ZipUtils::kMaxUncompressedLength || info.compressed_size > archiveLength)
        return nullptr;
    const bool stored = info.compression_method == 0;
    if (stored ? info.uncompressed_size != info.compressed_size
               : info.uncompressed_size > ZipUtils::inflatedLengthBound(info.compressed_size))
        return nullptr;
    if (unzOpenCurrentFile(zipFile) != UNZ_OK)
        return nullptr;

    const unsigned int length = static_cast<unsigned int>(info.uncompressed_size);
    unsigned char* buffer = new (std::nothrow) unsigned char[length];
    const int read = buffer ? unzReadCurrentFile(zipFile, buffer, length) : -1;
    // Closing after a whole read checks the CRC; a short or corrupted entry is no entry.
    const int closed = unzCloseCurrentFile(zipFile);
    if (read < 0 || static_cast<unsigned int>(read) != length || closed != UNZ_OK) {
        delete[] buffer;
        return nullptr;
    }
    if (size)
        *size = length;
    return buffer;
}

} // namespace lark
