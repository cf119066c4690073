#pragma once
// Reading one entry of an open minizip archive, shared by the file and memory archive readers.

namespace lark {

// The current entry of the archive (a minizip unzFile of archiveLength bytes) read whole into a new
// buffer (release with delete[]) with its length in *size; null and 0 when it cannot be read, is
// larger than ZipUtils::kMaxUncompressedLength or than its compressed bytes can give, or does not
// match its recorded size and checksum. On failure *why, when given, says which in a few words.
unsigned char* readCurrentZipEntry(
    void* zipFile, unsigned long archiveLength, unsigned long* size, const char** why = nullptr);

} // namespace lark
