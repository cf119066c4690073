/*
 * Reads the current entry of an open minizip archive into a new buffer. It first tests the sizes
 * the directory claims against a 256 MiB cap, the archive's length and each other, and only then
 * allocates and inflates. Every refusal returns null together with a short reason.
 */
#include "base/ZipEntry.h"

#include "base/ZipUtils.h"

#include <new>
#include <unzip.h>

namespace lark {

// Ties the message text below to the constant's value.
static_assert(ZipUtils::kMaxUncompressedLength == 256UL * 1024 * 1024, "the refusal below names the cap");

unsigned char* readCurrentZipEntry(
    void* zipFile, unsigned long archiveLength, unsigned long* size, const char** why)
{
    if (size)
        *size = 0;
    // Sets the reason, when the caller asked for one, and returns null.
    auto refuse = [why](const char* reason) -> unsigned char* {
        if (why)
            *why = reason;
        return nullptr;
    };
    if (!zipFile)
        return refuse("no archive is open");

    unz_file_info info;
    if (unzGetCurrentFileInfo(zipFile, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return refuse("its directory record cannot be read");
    // The recorded sizes are the archive's claims: checked against the cap and the bytes there are
    // before anything is allocated.
    if (info.uncompressed_size > ZipUtils::kMaxUncompressedLength)
        return refuse("it claims more than 256 MiB");
    if (info.compressed_size > archiveLength)
        return refuse("it claims more compressed bytes than the archive holds");
    const bool stored = info.compression_method == 0;
    // A stored entry must be exactly as long as its compressed bytes; a compressed one may not
    // claim more than its compressed size can inflate to.
    if (stored ? info.uncompressed_size != info.compressed_size
               : info.uncompressed_size > ZipUtils::inflatedLengthBound(info.compressed_size))
        return refuse("its recorded sizes contradict each other");
    if (unzOpenCurrentFile(zipFile) != UNZ_OK)
        return refuse("its local header is damaged or its compression method is not supported");

    // Fits in unsigned int because it was checked against the 256 MiB cap. An empty entry gives a
    // zero-length buffer, not null.
    const unsigned int length = static_cast<unsigned int>(info.uncompressed_size);
    unsigned char* buffer = new (std::nothrow) unsigned char[length];
    const int read = buffer ? unzReadCurrentFile(zipFile, buffer, length) : -1;
    // Closing after a whole read checks the CRC; a short or corrupted entry is no entry.
    const int closed = unzCloseCurrentFile(zipFile);
    if (read < 0 || static_cast<unsigned int>(read) != length || closed != UNZ_OK) {
        delete[] buffer;
        // Checked in this order because a missing buffer also makes read -1.
        if (!buffer)
            return refuse("there is no memory for its bytes");
        if (read < 0)
            return refuse("its data are damaged");
        if (static_cast<unsigned int>(read) != length)
            return refuse("its data are shorter than recorded");
        return refuse("its data do not match their checksum");
    }
    if (size)
        *size = length;
    return buffer;
}

} // namespace lark
