#pragma once
// A zip archive read straight out of a caller's memory buffer, and the memory-backed file callbacks
// that let minizip read it.

#include "base/LKObject.h"

#include <string>
#include <vector>

struct unz_file_info_s;
struct zlib_filefunc64_32_def_s;

namespace lark {

class LKZipFile : public LKObject {
public:
    // The buffer is not copied: it must stay alive and unchanged while entries are read. Null for a
    // null or empty buffer, or bytes that are no zip archive.
    static LKZipFile* createWithBuffer(const void* buffer, unsigned long size);

    ~LKZipFile() override;

    virtual unsigned int getClassTypeInfo();

    // Move to the first or next entry and return its name; empty at the end or on an error.
    std::string getFirstFilename();
    std::string getNextFilename();

    // The entry of that exact name (which becomes the current one) in a new buffer (release with
    // delete[]) and its size; null and 0 when it cannot be read. Entries whose data overlap another
    // entry's are never read, nor any entry once the archive has given getMaxInflatedLength() bytes.
    unsigned char* getFileData(const std::string& fileName, unsigned long* size);
    // The same for the current entry, so a walk reads every entry, repeated names included.
    unsigned char* getCurrentFileData(unsigned long* size);

    // Why the last read of an entry gave nothing, in a few words; empty after a read that gave its
    // bytes.
    const std::string& getReadError() const { return m_readError; }

    // minizip's result code; the name is empty on failure. Either output may be null.
    int getCurrentFileInfo(std::string* fileName, unz_file_info_s* info);

    // The most bytes that the entries of one archive give in all (256 MiB unless set); a setting
    // of the whole process, read when an entry is read.
    static void setMaxInflatedLength(unsigned long length);
    static unsigned long getMaxInflatedLength();

private:
    LKZipFile();
    bool initWithBuffer(const void* buffer, unsigned long size);
    // Notes the entries whose compressed data share bytes with another entry's.
    void findOverlappingEntries();
    unsigned char* readCurrentEntry(unsigned long* size);

    void* m_zipFile;
    unsigned long m_size;
    unsigned long m_inflatedLength;
    // Central-directory positions of the overlapping entries, sorted.
    std::vector<unsigned long> m_overlapping;
    std::string m_readError;
};

// A minizip archive handle (unzFile) over a memory buffer, or null.
void* unzOpenBuffer(const void* buffer, unsigned long size);

// Fills minizip's callback table with the memory callbacks. The archive's "name" is the buffer's
// address and size in hexadecimal; the 64-bit seek and the opaque pointer stay empty.
void fill_memory_filefunc64_32(zlib_filefunc64_32_def_s* fileFunctions);

} // namespace lark
