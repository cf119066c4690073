/*
 * Turns a relative file name into a full path: getNewFilename may rename it through a lookup
 * dictionary, then fullPathForFilename tries each search path (joined to the root by
 * updateSearchPathArrayCheck) with each resolution directory and caches the first path that
 * exists. One recursive mutex guards the paths, lists, cache and lookup dictionary, so locked
 * methods can call one another; setters that could change a found answer clear the cache. It also
 * reads whole files by descriptor and single entries from zip archives through minizip.
 */
#include "base/LKFileUtils.h"

#include "base/LKDictionary.h"
#include "base/LKString.h"
#include "base/RegularFile.h"
#include "base/ZipEntry.h"

#include <cerrno>
#include <new>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>
#include <unzip.h>

namespace lark {

namespace {

// Shared by every instance and read and written without the mutex.
bool s_popupNotify = true;

} // namespace

LKFileUtils::LKFileUtils()
    : m_pFilenameLookupDict(nullptr)
{
}

LKFileUtils::~LKFileUtils()
{
    if (m_pFilenameLookupDict)
        m_pFilenameLookupDict->release();
}

unsigned int LKFileUtils::getClassTypeInfo()
{
    // Computed on the first call only; later calls return the stored value.
    static const unsigned int id = getHashCodeByString(typeid(LKFileUtils).name());
    return id;
}

bool LKFileUtils::init()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Adds the root as it stands now as the first search path, and the empty resolution as the
    // default one.
    m_searchPathArray.push_back(m_strDefaultResRootPath);
    m_searchResolutionsOrderArray.push_back("");
    updateSearchPathArrayCheck();
    return true;
}

void LKFileUtils::purgeCachedEntries()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_fullPathCache.clear();
}

unsigned char* LKFileUtils::getFileData(const char* fileName, const char* mode, unsigned long* size)
{
    // size is cleared first, so every failing return reports 0.
    if (size)
        *size = 0;
    // A write mode would create or truncate the file this is meant to read.
    if (!fileName || !mode || mode[0] != 'r')
        return nullptr;

    const std::string fullPath = fullPathForFilename(fileName);
    size_t length = 0;
    const int fd = openRegularFile(fullPath.c_str(), &length);
    if (fd < 0)
        return nullptr;
    // A zero-length file yields a non-null empty buffer and size 0; the caller owns the buffer and
    // frees it with delete[].
    unsigned char* buffer = new (std::nothrow) unsigned char[length];
    if (!buffer) {
        close(fd);
        return nullptr;
    }
    size_t total = 0;
    while (total < length) {
        const ssize_t got = read(fd, buffer + total, length - total);
        if (got < 0 && errno == EINTR)
            continue;
        // Stops at end of file or on an error; size then reports only the bytes read, which can be
        // fewer than length.
        if (got <= 0)
            break;
        total += static_cast<size_t>(got);
    }
    close(fd);
    if (size)
        *size = total;
    return buffer;
}

unsigned char* LKFileUtils::getFileDataFromZip(
    const char* zipFilePath, const char* fileName, unsigned long* size)
{
    if (size)
        *size = 0;
    struct stat info;
    // The archive must exist as a regular file; its size from stat is passed on to
    // readCurrentZipEntry.
    if (!zipFilePath || !fileName || !*zipFilePath || stat(zipFilePath, &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;

    unzFile zip = unzOpen(zipFilePath);
    if (!zip)
        return nullptr;
    unsigned char* buffer = nullptr;
    // The flag 1 makes minizip match the entry name case-sensitively.
    if (unzLocateFile(zip, fileName, 1) == UNZ_OK)
        buffer = readCurrentZipEntry(zip, static_cast<unsigned long>(info.st_size), size);
    unzClose(zip);
    return buffer;
}

std::string LKFileUtils::fullPathForFilename(const char* fileName)
{
    if (!fileName)
        return std::string();
    std::string name(fileName);
    // Absolute names skip the lookup dictionary, the search and the cache.
    if (isAbsolutePath(name))
        return name;

    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The cache is keyed by the name as given, before any renaming.
    const auto cached = m_fullPathCache.find(name);
    if (cached != m_fullPathCache.end())
        return cached->second;

    const std::string newFileName = getNewFilename(fileName);
    // Search paths are the outer loop, so an earlier search path wins over a better resolution in
    // a later one; e.g. paths ["/d/a/", "/d/"] and resolutions ["hd/", ""] try /d/a/img/hd/x.png,
    // /d/a/img/x.png, /d/img/hd/x.png, then /d/img/x.png for "img/x.png".
    for (const std::string& searchPath : m_searchPathArrayCheck) {
        for (const std::string& resolution : m_searchResolutionsOrderArray) {
            std::string fullPath = getPathForFilename(newFileName, resolution, searchPath);
            if (!fullPath.empty()) {
                m_fullPathCache.emplace(std::move(name), fullPath);
                return fullPath;
            }
        }
    }
    // Misses are not remembered: the file may appear later, e.g. after an update.
    return name;
}

void LKFileUtils::loadFilenameLookupDictionaryFromFile(const char* fileName)
{
    if (!fileName)
        return;
    const std::string fullPath = fullPathForFilename(fileName);
    if (fullPath.empty())
        return;
    // The loaded dictionary is this method's to release, which happens below after the setter has
    // retained the filenames dictionary.
    LKDictionary* dict = createLKDictionaryWithContentsOfFile(fullPath);
    if (!dict)
        return;
    auto* metadata = dynamic_cast<LKDictionary*>(dict->objectForKey("metadata"));
    auto* version = metadata ? dynamic_cast<LKString*>(metadata->objectForKey("version")) : nullptr;
    // Only a metadata version string reading 1 is accepted; a missing or non-dictionary filenames
    // entry then clears the lookup.
    if (version && version->intValue() == 1)
        setFilenameLookupDictionary(dynamic_cast<LKDictionary*>(dict->objectForKey("filenames")));
    dict->release();
}

void LKFileUtils::setFilenameLookupDictionary(LKDictionary* filenameLookupDict)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Renaming changes which path a name resolves to, so every cached answer is dropped.
    m_fullPathCache.clear();
    // Retaining before releasing keeps the dictionary alive when the same one is set again.
    if (filenameLookupDict)
        filenameLookupDict->retain();
    if (m_pFilenameLookupDict)
        m_pFilenameLookupDict->release();
    m_pFilenameLookupDict = filenameLookupDict;
}

const char* LKFileUtils::fullPathFromRelativeFile(const char* fileName, const char* relativeFile)
{
    const std::string relative = relativeFile ? relativeFile : "";
    // npos + 1 wraps to 0: no "/" keeps no directory part.
    std::string path = relative.substr(0, relative.rfind('/') + 1);
    path += getNewFilename(fileName);
    // The result lives in an autoreleased string; e.g. "a.png" relative to "ui/menu.plist" gives
    // "ui/a.png".
    return LKString::create(path)->getCString();
}

void LKFileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_fullPathCache.clear();
    m_searchResolutionsOrderArray.clear();
    bool hasDefault = false;
    // Each non-empty entry gets a trailing slash, e.g. ["hd", "sd/"] becomes ["hd/", "sd/", ""];
    // the empty default is appended last only when absent.
    for (const std::string& entry : searchResolutionsOrder) {
        if (entry.empty()) {
            hasDefault = true;
            m_searchResolutionsOrderArray.push_back(entry);
        } else if (entry.back() != '/') {
            m_searchResolutionsOrderArray.push_back(entry + "/");
        } else {
            m_searchResolutionsOrderArray.push_back(entry);
        }
    }
    if (!hasDefault)
        m_searchResolutionsOrderArray.push_back("");
}

void LKFileUtils::addSearchResolutionsOrder(const char* order)
{
    if (!order)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Stored as given, after the entries already present, with no slash added and the cache kept.
    m_searchResolutionsOrderArray.push_back(order);
}

std::vector<std::string> LKFileUtils::getSearchResolutionsOrder()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_searchResolutionsOrderArray;
}

void LKFileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_fullPathCache.clear();
    m_searchPathArray = searchPaths;
    updateSearchPathArrayCheck();
}

std::vector<std::string> LKFileUtils::getSearchPaths()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_searchPathArray;
}

void LKFileUtils::setSearchRootPath(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_fullPathCache.clear();
    m_strDefaultResRootPath = path ? path : "";
    updateSearchPathArrayCheck();
}

void LKFileUtils::addSearchPath(const char* path)
{
    if (!path || !*path)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // An appended path cannot change an answer already found, so the cache stays.
    m_searchPathArray.push_back(path);
    updateSearchPathArrayCheck();
}

void LKFileUtils::updateSearchPathArrayCheck()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::string& root = m_strDefaultResRootPath;
    if (!root.empty() && root.back() != '/' && root.back() != '\\')
        root += '/';
    m_searchPathArrayCheck.clear();
    m_searchPathArrayCheck.reserve(m_searchPathArray.size() + 1);
    for (const std::string& path : m_searchPathArray)
        m_searchPathArrayCheck.push_back(isAbsolutePath(path) ? path : root + path);
    if (!root.empty())
        m_searchPathArrayCheck.push_back(root);
}

std::string LKFileUtils::getCachePath()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // An unset cache path falls back to the writable path.
    return m_strCachePath.empty() ? getWritablePath() : m_strCachePath;
}

void LKFileUtils::setWritablePath(const char* writablePath)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_strWritablePath = writablePath ? writablePath : "";
}

void LKFileUtils::setCachePath(const char* cachePath)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_strCachePath = cachePath ? cachePath : "";
}

bool LKFileUtils::isAbsolutePath(const std::string& path)
{
    // Only a leading slash counts, so a path with a drive letter or backslash is treated as
    // relative.
    return !path.empty() && path[0] == '/';
}

void LKFileUtils::setPopupNotify(bool notify)
{
    s_popupNotify = notify;
}

bool LKFileUtils::isPopupNotify()
{
    return s_popupNotify;
}

std::string LKFileUtils::getNewFilename(const char* fileName)
{
    if (!fileName)
        return std::string();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_pFilenameLookupDict) {
        auto* replacement = dynamic_cast<LKString*>(m_pFilenameLookupDict->objectForKey(fileName));
        // An empty replacement is ignored and the name stays as given; the lock keeps the lookup
        // dictionary from being swapped while it is read.
        if (replacement && replacement->length() > 0)
            return replacement->m_sString;
    }
    return fileName;
}

std::string LKFileUtils::getPathForFilename(
    const std::string& fileName, const std::string& resolutionDirectory, const std::string& searchPath)
{
    const size_t slash = fileName.find_last_of('/');
    std::string directory = searchPath;
    // E.g. "img/x.png", "hd/" and "/d/" give directory "/d/img/hd/" and file "x.png": the
    // resolution goes between the name's own directory and its file.
    if (slash != std::string::npos)
        directory.append(fileName, 0, slash + 1);
    directory += resolutionDirectory;
    const std::string file = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    return getFullPathForDirectoryAndFilename(directory, file);
}

std::string LKFileUtils::getFullPathForDirectoryAndFilename(
    const std::string& directory, const std::string& fileName)
{
    std::string path = getPathInDirectory(directory, fileName);
    // A path that does not exist comes back empty, which the search loop reads as a miss.
    if (!isFileExist(path))
        path.clear();
    return path;
}

std::string LKFileUtils::getPathInDirectory(const std::string& directory, const std::string& fileName)
{
    return directory + fileName;
}

std::vector<std::string> LKFileUtils::getSearchedPathsForFilename(const std::string& fileName)
{
    // Lists every candidate in the same order as the search, without checking whether any exists.
    if (isAbsolutePath(fileName))
        return { fileName };
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // As fullPathForFilename and getPathForFilename compose them.
    const std::string newFileName = getNewFilename(fileName.c_str());
    const size_t slash = newFileName.find_last_of('/');
    const std::string file = slash == std::string::npos ? newFileName : newFileName.substr(slash + 1);
    std::vector<std::string> paths;
    for (const std::string& searchPath : m_searchPathArrayCheck) {
        for (const std::string& resolution : m_searchResolutionsOrderArray) {
            std::string directory = searchPath;
            if (slash != std::string::npos)
                directory.append(newFileName, 0, slash + 1);
            paths.push_back(getPathInDirectory(directory + resolution, file));
        }
    }
    return paths;
}

LKDictionary* LKFileUtils::createLKDictionaryWithContentsOfFile(const std::string&)
{
    // This implementation yields no dictionary.
    return nullptr;
}

bool LKFileUtils::writeToFile(LKDictionary*, const std::string&)
{
    // Writes nothing and reports failure.
    return false;
}

LKArray* LKFileUtils::createLKArrayWithContentsOfFile(const std::string&)
{
    // Yields no array.
    return nullptr;
}

} // namespace lark
