#pragma once
// Turns resource names into paths along ordered search paths and reads whole files into memory.

#include "base/TypeInfo.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace lark {

class LKArray;
class LKDictionary;

class LKFileUtils : public TypeInfo {
public:
    // Created on first use as the platform's variant.
    static LKFileUtils* sharedFileUtils();
    static void purgeFileUtils();

    unsigned int getClassTypeInfo() override;
    virtual ~LKFileUtils();

    virtual void purgeCachedEntries();

    // The whole file in a new buffer (release with delete[]) and its length in *size; null and 0 on
    // failure. Only regular files are read, and only with a read mode.
    virtual unsigned char* getFileData(const char* fileName, const char* mode, unsigned long* size);
    // One entry of a zip archive on disk, by exact name; the archive path is used as given.
    virtual unsigned char* getFileDataFromZip(
        const char* zipFilePath, const char* fileName, unsigned long* size);

    // The full path, or the name unchanged when no search path holds it.
    virtual std::string fullPathForFilename(const char* fileName);
    std::string fullPathForFilename(const std::string& fileName)
    {
        return fullPathForFilename(fileName.c_str());
    }

    virtual void loadFilenameLookupDictionaryFromFile(const char* fileName);
    virtual void setFilenameLookupDictionary(LKDictionary* filenameLookupDict);
    // The directory part of relativeFile followed by the looked-up name; owned by an autoreleased string.
    virtual const char* fullPathFromRelativeFile(const char* fileName, const char* relativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const char* order);
    virtual std::vector<std::string> getSearchResolutionsOrder();
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual std::vector<std::string> getSearchPaths();

    virtual std::string getWritablePath() = 0;
    virtual std::string getCachePath();
    // Kept, but the platform getters answer the platform folders.
    virtual void setWritablePath(const char* writablePath);
    virtual void setCachePath(const char* cachePath);

    virtual bool isFileExist(const std::string& filePath) = 0;
    virtual bool isDirectoryExist(const std::string& dirPath) = 0;
    virtual bool isAbsolutePath(const std::string& path);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify();

    virtual bool init();
    virtual std::string getNewFilename(const char* fileName);
    virtual std::string getPathForFilename(
        const std::string& fileName, const std::string& resolutionDirectory, const std::string& searchPath);
    virtual std::string getFullPathForDirectoryAndFilename(
        const std::string& directory, const std::string& fileName);
    // The path getFullPathForDirectoryAndFilename looks at, whether or not it exists.
    virtual std::string getPathInDirectory(const std::string& directory, const std::string& fileName);
    // The paths fullPathForFilename looks at for the name, in its order, whether or not they exist
    // (an absolute name alone): what a message of a file not found lists.
    std::vector<std::string> getSearchedPathsForFilename(const std::string& fileName);

    // Property lists; the platform variant reads and writes them.
    virtual LKDictionary* createLKDictionaryWithContentsOfFile(const std::string& fileName);
    virtual bool writeToFile(LKDictionary* dict, const std::string& fullPath);
    virtual LKArray* createLKArrayWithContentsOfFile(const std::string& fileName);

    void setSearchRootPath(const char* path);
    void addSearchPath(const char* path);

    LKFileUtils(const LKFileUtils&) = delete;
    LKFileUtils& operator=(const LKFileUtils&) = delete;

protected:
    LKFileUtils();

    // Rebuilds the list actually searched from the search paths and the root path.
    void updateSearchPathArrayCheck();

    LKDictionary* m_pFilenameLookupDict;
    std::vector<std::string> m_searchResolutionsOrderArray;
    std::vector<std::string> m_searchPathArray;
    std::vector<std::string> m_searchPathArrayCheck;
    std::string m_strDefaultResRootPath;
    std::unordered_map<std::string, std::string> m_fullPathCache;
    std::string m_strWritablePath;
    std::string m_strCachePath;

    // Loader threads resolve names too: one lock over the lists and the cache, held for a whole lookup.
    std::recursive_mutex m_mutex;
};

} // namespace lark
