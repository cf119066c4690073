/*
 * Opens a zip archive that lies in a caller's memory by giving minizip a table of callbacks that
 * parse a hexadecimal "address size" string as the file name and then read and write straight in
 * that buffer. LKZipFile wraps the handle this gives. On creation it walks the central directory
 * once to note entries whose compressed bytes overlap. Each later read goes through
 * readCurrentEntry, which refuses those entries and keeps the archive's running total of inflated
 * bytes under a limit shared by the whole process before readCurrentZipEntry does the work. The
 * current entry is shared state: the name walk, getFileData and getCurrentFileData all move it or
 * read it.
 */
#include "base/LKZipFile.h"

#include "base/TypeInfo.h"
#include "base/ZipEntry.h"
#include "base/ZipUtils.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <typeinfo>
#include <unzip.h>

namespace lark {

namespace {

// What the memory callbacks work on.
struct MemoryFile {
    // The caller's buffer, not owned; closing the stream frees only this record.
    unsigned char* base;
    uLong size;
    // End of valid data: the size when opened for reading, 0 when opened to create.
    uLong limit;
    // Read and write position; the seek check keeps it at or below size.
    uLong cur;
};

// Reverses unzOpenBuffer's name: strtoull stops at the space and strtoul skips it, so a buffer at
// 0x7f001000 of 4096 bytes arrives as "7f001000 1000". A zero address or size gives no stream,
// which minizip takes as a failed open.
voidpf ZCALLBACK fopen_mem_func(voidpf, const char* filename, int mode)
{
    if (!filename)
        return nullptr;
    char* end = nullptr;
    const unsigned long long address = std::strtoull(filename, &end, 16);
    const unsigned long size = std::strtoul(end, nullptr, 16);
    if (address == 0 || size == 0)
        return nullptr;

    MemoryFile* file = new (std::nothrow) MemoryFile;
    if (!file)
        return nullptr;
    file->base = reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(address));
    file->size = size;
    // With a limit of 0, a seek from the end of a new file starts where nothing has been written
    // yet.
    file->limit = (mode & ZLIB_FILEFUNC_MODE_CREATE) ? 0 : size;
    file->cur = 0;
    return file;
}

voidpf ZCALLBACK fopen_mem_func64_32(voidpf opaque, const void* filename, int mode)
{
    return fopen_mem_func(opaque, static_cast<const char*>(filename), mode);
}

uLong ZCALLBACK fread_mem_func(voidpf, voidpf stream, void* buf, uLong size)
{
    MemoryFile* file = static_cast<MemoryFile*>(stream);
    // Bounded by size, so a read stops at the buffer's end: with size 100, cur 90 and 20 asked, 10
    // bytes are copied and a further read returns 0.
    const uLong count = size < file->size - file->cur ? size : file->size - file->cur;
    if (count)
        std::memcpy(buf, file->base + file->cur, count);
    file->cur += count;
    return count;
}

uLong ZCALLBACK fwrite_mem_func(voidpf, voidpf stream, const void* buf, uLong size)
{
    MemoryFile* file = static_cast<MemoryFile*>(stream);
    const uLong count = size < file->size - file->cur ? size : file->size - file->cur;
    if (count)
        std::memcpy(file->base + file->cur, buf, count);
    file->cur += count;
    // Writing past the valid end extends it, so later seeks from the end see the new bytes.
    if (file->cur > file->limit)
        file->limit = file->cur;
    return count;
}

long ZCALLBACK ftell_mem_func(voidpf, voidpf stream)
{
    return static_cast<long>(static_cast<MemoryFile*>(stream)->cur);
}

long ZCALLBACK fseek_mem_func(voidpf, voidpf stream, uLong offset, int origin)
{
    MemoryFile* file = static_cast<MemoryFile*>(stream);
    uLong start;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        start = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        start = file->cur;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        start = file->limit;
        break;
    default:
        return -1;
    }
    // Written as a subtraction so that start + offset cannot wrap; start never exceeds size
    // because cur and limit never do. A target past the buffer returns 1 and leaves cur where it
    // was.
    if (offset > file->size - start)
        return 1;
    const uLong target = start + offset;
    // A seek past the valid data zero-fills the gap: with limit 10, a seek to 16 clears bytes 10
    // to 15 and makes 16 the new limit.
    if (target > file->limit) {
        std::memset(file->base + file->limit, 0, target - file->limit);
        file->limit = target;
    }
    file->cur = target;
    return 0;
}

int ZCALLBACK fclose_mem_func(voidpf, voidpf stream)
{
    delete static_cast<MemoryFile*>(stream);
    return 0;
}

int ZCALLBACK ferror_mem_func(voidpf, voidpf)
{
    return 0;
}

// Atomic because the limit is process-wide, so setting it and reading it on different threads do
// not race.
std::atomic<unsigned long> s_maxInflatedLength { ZipUtils::kMaxUncompressedLength };

} // namespace

void fill_memory_filefunc64_32(zlib_filefunc64_32_def* fileFunctions)
{
    fileFunctions->zopen32_file = fopen_mem_func;
    fileFunctions->zfile_func64.zopen64_file = fopen_mem_func64_32;
    fileFunctions->zfile_func64.zread_file = fread_mem_func;
    fileFunctions->zfile_func64.zwrite_file = fwrite_mem_func;
    fileFunctions->zfile_func64.ztell64_file = nullptr;
    fileFunctions->zfile_func64.zseek64_file = nullptr;
    fileFunctions->zfile_func64.zclose_file = fclose_mem_func;
    fileFunctions->zfile_func64.zerror_file = ferror_mem_func;
    // The callbacks keep their state in the MemoryFile record, so they need no opaque pointer.
    fileFunctions->zfile_func64.opaque = nullptr;
    fileFunctions->ztell32_file = ftell_mem_func;
    fileFunctions->zseek32_file = fseek_mem_func;
}

void* unzOpenBuffer(const void* buffer, unsigned long size)
{
    if (!buffer || size == 0)
        return nullptr;
    // Two 64-bit values in hexadecimal, a space and the terminator take at most 34 bytes.
    char name[48];
    std::snprintf(name, sizeof(name), "%llx %lx",
        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(buffer)), size);

    zlib_filefunc64_32_def memoryFunctions;
    fill_memory_filefunc64_32(&memoryFunctions);
    // minizip's public opener takes the 32-bit table, which is the same callbacks.
    zlib_filefunc_def functions;
    functions.zopen_file = memoryFunctions.zopen32_file;
    functions.zread_file = memoryFunctions.zfile_func64.zread_file;
    functions.zwrite_file = memoryFunctions.zfile_func64.zwrite_file;
    functions.ztell_file = memoryFunctions.ztell32_file;
    functions.zseek_file = memoryFunctions.zseek32_file;
    functions.zclose_file = memoryFunctions.zfile_func64.zclose_file;
    functions.zerror_file = memoryFunctions.zfile_func64.zerror_file;
    functions.opaque = memoryFunctions.zfile_func64.opaque;
    return unzOpen2(name, &functions);
}

LKZipFile::LKZipFile()
    : m_zipFile(nullptr)
    , m_size(0)
    , m_inflatedLength(0)
{
}

LKZipFile::~LKZipFile()
{
    if (m_zipFile)
        unzClose(m_zipFile);
}

LKZipFile* LKZipFile::createWithBuffer(const void* buffer, unsigned long size)
{
    if (!buffer || size == 0)
        return nullptr;
    // A failed init deletes the object directly; only one that opened is returned autoreleased.
    LKZipFile* zip = new LKZipFile();
    if (!zip->initWithBuffer(buffer, size)) {
        delete zip;
        return nullptr;
    }
    zip->autorelease();
    return zip;
}

bool LKZipFile::initWithBuffer(const void* buffer, unsigned long size)
{
    m_zipFile = unzOpenBuffer(buffer, size);
    if (!m_zipFile)
        return false;
    // Must be set before findOverlappingEntries, which clamps spans to it.
    m_size = size;
    findOverlappingEntries();
    return true;
}

void LKZipFile::findOverlappingEntries()
{
    // Many directory entries over the same compressed bytes would inflate them again and again.
    struct Span {
        unsigned long begin;
        unsigned long end;
        unsigned long entry;
    };
    std::vector<Span> spans;
    // Opening each entry is what makes minizip read its local header, so the stream position is
    // where its compressed data start. Entries that cannot be opened get no span and are never
    // marked.
    for (int found = unzGoToFirstFile(m_zipFile); found == UNZ_OK; found = unzGoToNextFile(m_zipFile)) {
        unz_file_info info;
        if (unzGetCurrentFileInfo(m_zipFile, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
            || unzOpenCurrentFile(m_zipFile) != UNZ_OK)
            continue;
        const unsigned long begin = static_cast<unsigned long>(unzGetCurrentFileZStreamPos64(m_zipFile));
        unzCloseCurrentFile(m_zipFile);
        // Clamped to the archive's end without overflow: with m_size 1000, begin 900 and 200
        // compressed bytes claimed, 200 > 100, so the span ends at 1000.
        const unsigned long end
            = info.compressed_size > m_size - std::min(begin, m_size) ? m_size : begin + info.compressed_size;
        if (end > begin)
            spans.push_back({ begin, end, unzGetOffset(m_zipFile) });
    }
    // The walk leaves the archive past its last entry, so the first entry is made current again.
    unzGoToFirstFile(m_zipFile);

    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    // A span that starts before the furthest end so far overlaps the span that reaches it.
    const Span* furthest = nullptr;
    // Spans [10,50) A, [30,40) B and [45,60) C: B starts before 50 and marks B and A; C starts
    // before 50 and marks C and A, then becomes the furthest. The result is A, B and C.
    for (const Span& span : spans) {
        if (furthest && span.begin < furthest->end) {
            m_overlapping.push_back(span.entry);
            m_overlapping.push_back(furthest->entry);
        }
        if (!furthest || span.end > furthest->end)
            furthest = &span;
    }
    // Sorted and without duplicates so that readCurrentEntry can use binary_search.
    std::sort(m_overlapping.begin(), m_overlapping.end());
    m_overlapping.erase(std::unique(m_overlapping.begin(), m_overlapping.end()), m_overlapping.end());
}

unsigned char* LKZipFile::readCurrentEntry(unsigned long* size)
{
    if (size)
        *size = 0;
    m_readError.clear();
    // Checked before any inflating, so an overlapping entry costs no work.
    if (std::binary_search(m_overlapping.begin(), m_overlapping.end(), unzGetOffset(m_zipFile))) {
        m_readError = "its data overlap another entry's";
        return nullptr;
    }
    unz_file_info info;
    if (unzGetCurrentFileInfo(m_zipFile, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        m_readError = "its directory record cannot be read";
        return nullptr;
    }
    const unsigned long limit = getMaxInflatedLength();
    // The first test keeps limit - m_inflatedLength from wrapping when the limit has been lowered
    // below what was already given. With a limit of 256 MiB and 200 MiB given, an entry that
    // claims 60 MiB is refused because 60 > 56.
    if (m_inflatedLength > limit || info.uncompressed_size > limit - m_inflatedLength) {
        m_readError = "the archive's entries would inflate to more than " + std::to_string(limit) + " bytes";
        return nullptr;
    }
    unsigned long length = 0;
    const char* why = nullptr;
    unsigned char* data = readCurrentZipEntry(m_zipFile, m_size, &length, &why);
    // Only bytes that were actually delivered count toward the budget; refused reads cost nothing.
    if (data)
        m_inflatedLength += length;
    else
        m_readError = why ? why : "it cannot be read";
    if (size)
        *size = length;
    return data;
}

void LKZipFile::setMaxInflatedLength(unsigned long length)
{
    s_maxInflatedLength = length;
}

unsigned long LKZipFile::getMaxInflatedLength()
{
    return s_maxInflatedLength;
}

unsigned int LKZipFile::getClassTypeInfo()
{
    // Computed once, from the hash of the run-time type name.
    static const unsigned int id = getHashCodeByString(typeid(LKZipFile).name());
    return id;
}

std::string LKZipFile::getFirstFilename()
{
    if (!m_zipFile || unzGoToFirstFile(m_zipFile) != UNZ_OK)
        return std::string();
    std::string name;
    getCurrentFileInfo(&name, nullptr);
    return name;
}

std::string LKZipFile::getNextFilename()
{
    if (!m_zipFile || unzGoToNextFile(m_zipFile) != UNZ_OK)
        return std::string();
    std::string name;
    getCurrentFileInfo(&name, nullptr);
    return name;
}

unsigned char* LKZipFile::getFileData(const std::string& fileName, unsigned long* size)
{
    if (size)
        *size = 0;
    // The 1 asks minizip for a case-sensitive name match.
    if (!m_zipFile || fileName.empty() || unzLocateFile(m_zipFile, fileName.c_str(), 1) != UNZ_OK) {
        m_readError = "the archive has no entry of that name";
        return nullptr;
    }
    return readCurrentEntry(size);
}

unsigned char* LKZipFile::getCurrentFileData(unsigned long* size)
{
    if (size)
        *size = 0;
    if (!m_zipFile) {
        m_readError = "no archive is open";
        return nullptr;
    }
    return readCurrentEntry(size);
}

int LKZipFile::getCurrentFileInfo(std::string* fileName, unz_file_info* info)
{
    if (fileName)
        fileName->clear();
    if (!m_zipFile)
        return UNZ_PARAMERROR;
    // Names up to 1024 bytes; minizip leaves a name that fills the buffer unterminated.
    char name[1025] = {};
    unz_file_info localInfo;
    const int result = unzGetCurrentFileInfo(
        m_zipFile, info ? info : &localInfo, name, sizeof(name) - 1, nullptr, 0, nullptr, 0);
    if (result == UNZ_OK && fileName)
        fileName->assign(name);
    return result;
}

} // namespace lark
