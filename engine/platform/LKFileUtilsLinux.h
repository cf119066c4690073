#pragma once
// File lookup on Linux: the bundle is a resource folder, and the documents and caches areas are
// writable folders of the user, created on first use.

#include "base/LKFileUtils.h"

namespace lark {

class LKFileUtilsLinux : public LKFileUtils {
public:
    ~LKFileUtilsLinux() override;

    // The folders below are process-wide and set before any loader thread starts. A relative path
    // is taken from the current directory; an empty one restores the default.
    // Bundle default: the current directory when first used.
    static void setBundlePath(const std::string& path);
    // Default: $XDG_DATA_HOME/lark/<app name>/, else $HOME/.local/share/lark/<app name>/.
    static void setDocumentsPath(const std::string& path);
    // Default: $XDG_CACHE_HOME/lark/<app name>/, else $HOME/.cache/lark/<app name>/.
    static void setCachesPath(const std::string& path);
    // Names the default folders; "lark" unless set.
    static void setAppName(const std::string& name);

    // Each ends in "/".
    std::string getWritablePath() override;
    std::string getCachePath() override;

    bool isFileExist(const std::string& filePath) override;
    bool isDirectoryExist(const std::string& dirPath) override;
    std::string getFullPathForDirectoryAndFilename(
        const std::string& directory, const std::string& fileName) override;
    // A relative directory lies in the bundle.
    std::string getPathInDirectory(const std::string& directory, const std::string& fileName) override;

    LKDictionary* createLKDictionaryWithContentsOfFile(const std::string& fileName) override;
    bool writeToFile(LKDictionary* dict, const std::string& fullPath) override;
    LKArray* createLKArrayWithContentsOfFile(const std::string& fileName) override;

protected:
    LKFileUtilsLinux();

    friend class LKFileUtils;
};

} // namespace lark
