/*
 * Resolves file paths on Linux against a process-wide set of folders: a bundle folder for
 * resources and per-user documents and caches folders. The static setters and the two folder
 * getters work on one Folders record behind a mutex. Relative lookups join a subdirectory and a
 * name onto the bundle folder and test the result with stat. The folder getters fall back to XDG
 * or home-based defaults and create the folder whenever the chosen path changes. Property-list
 * files are read whole and parsed into a dictionary or an array.
 */
#include "platform/LKFileUtilsLinux.h"

#include "base/CZHelperFunc.h"
#include "base/LKArray.h"
#include "platform/LKPropertyList.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lark {

namespace {

// This holds the single instance, made by sharedFileUtils and released by purgeFileUtils.
LKFileUtils* s_sharedFileUtils = nullptr;

std::string currentDirectory()
{
    std::vector<char> buffer(256);
    // getcwd fails with ERANGE while the buffer is short, so the buffer doubles from 256 to 512 to
    // 1024 and on until the path fits. Any other error gives "/".
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// Absolute, ending in "/"; empty stays empty.
std::string folderPath(const std::string& path)
{
    if (path.empty())
        return path;
    // For example, "assets" with a current directory of "/home/u/game" becomes
    // "/home/u/game/assets/".
    std::string folder = path[0] == '/' ? path : currentDirectory() + "/" + path;
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

std::string homeDirectory()
{
    // HOME counts only when it is absolute. Otherwise the password entry's home is used, and
    // "/tmp" when neither is absolute.
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir
        && found->pw_dir[0] == '/')
        return found->pw_dir;
    return "/tmp";
}

// Relative XDG values are to be ignored, as the XDG base directory rules say.
std::string userFolder(const char* variable, const char* homeRelative, const std::string& appName)
{
    const char* xdg = std::getenv(variable);
    // For example, with XDG_DATA_HOME unset, HOME "/home/u" and app "demo", the result is
    // "/home/u/.local/share/lark/demo/".
    std::string base = xdg && xdg[0] == '/' ? std::string(xdg) : homeDirectory() + "/" + homeRelative;
    if (base.back() != '/')
        base += '/';
    return base + "lark/" + appName + "/";
}

struct Folders {
    std::mutex mutex;
    // The default bundle is the current directory at the moment folders() first runs.
    std::string bundle = folderPath(currentDirectory());
    std::string appName = "lark";
    std::string documents;
    std::string caches;
    // The folder last created for each, so a changed folder is created again.
    std::string documentsMade;
    std::string cachesMade;
};

Folders& folders()
{
    // This is built on the first call; C++ initialises a function-local static only once, even
    // across threads.
    static Folders f;
    return f;
}

bool pathExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Where the bundle's resource of that name in that subdirectory (the root when empty) would be.
std::string bundleResourcePath(const std::string& subdirectory, const std::string& name)
{
    std::string path = folders().bundle;
    // For example, "img/ui" and "a.png" give the bundle path plus "img/ui/a.png"; a subdirectory
    // that already ends in "/" gets no second slash.
    if (!subdirectory.empty()) {
        path += subdirectory;
        if (path.back() != '/')
            path += '/';
    }
    return path + name;
}

// The bundle's resource of that name in that subdirectory (the root when empty), file or folder.
std::string bundlePathForResource(const std::string& subdirectory, const std::string& name)
{
    if (name.empty())
        return std::string();
    std::string path = bundleResourcePath(subdirectory, name);
    // The path is tested with stat, so a directory counts as found; an empty result means absent.
    return pathExists(path) ? path : std::string();
}

// The configured folder or the default, created the first time it is asked for.
std::string userFolderPath(
    const std::string& configured, std::string& made, const char* variable, const char* homeRelative)
{
    Folders& f = folders();
    // Callers hold the mutex. An empty configured path, left by a setter given an empty string,
    // selects the default.
    std::string path = configured.empty() ? userFolder(variable, homeRelative, f.appName) : configured;
    // After a new app name or folder, the path differs from the one last made, so it is created
    // again.
    if (made != path) {
        std::error_code error;
        std::filesystem::create_directories(path, error);
        // The error_code overload reports failure instead of throwing. On failure made is
        // unchanged, so the next call tries again, and the path is still returned.
        if (!error)
            made = path;
    }
    return path;
}

} // namespace

LKFileUtils* LKFileUtils::sharedFileUtils()
{
    if (!s_sharedFileUtils) {
        s_sharedFileUtils = new LKFileUtilsLinux();
        // init runs once, on the newly made instance.
        s_sharedFileUtils->init();
    }
    return s_sharedFileUtils;
}

void LKFileUtils::purgeFileUtils()
{
    // Clearing the pointer lets the next sharedFileUtils build a fresh instance.
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

LKFileUtilsLinux::LKFileUtilsLinux() = default;

LKFileUtilsLinux::~LKFileUtilsLinux() = default;

void LKFileUtilsLinux::setBundlePath(const std::string& path)
{
    Folders& f = folders();
    std::lock_guard<std::mutex> lock(f.mutex);
    // An empty path restores the current directory as it is at this call.
    f.bundle = folderPath(path.empty() ? currentDirectory() : path);
}

void LKFileUtilsLinux::setDocumentsPath(const std::string& path)
{
    Folders& f = folders();
    std::lock_guard<std::mutex> lock(f.mutex);
    // An empty path stays empty through folderPath, which sends getWritablePath back to the
    // default.
    f.documents = folderPath(path);
}

void LKFileUtilsLinux::setCachesPath(const std::string& path)
{
    Folders& f = folders();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.caches = folderPath(path);
}

void LKFileUtilsLinux::setAppName(const std::string& name)
{
    Folders& f = folders();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.appName = name.empty() ? "lark" : name;
}

std::string LKFileUtilsLinux::getWritablePath()
{
    Folders& f = folders();
    std::lock_guard<std::mutex> lock(f.mutex);
    // The lock stays held while userFolderPath reads appName and updates documentsMade.
    return userFolderPath(f.documents, f.documentsMade, "XDG_DATA_HOME", ".local/share");
}

std::string LKFileUtilsLinux::getCachePath()
{
    Folders& f = folders();
    std::lock_guard<std::mutex> lock(f.mutex);
    return userFolderPath(f.caches, f.cachesMade, "XDG_CACHE_HOME", ".cache");
}

bool LKFileUtilsLinux::isFileExist(const std::string& filePath)
{
    if (filePath.empty())
        return false;
    if (filePath[0] == '/')
        return pathExists(filePath);
    // The path is split at the last slash: "img/ui/a.png" gives subdirectory "img/ui" and name
    // "a.png". Without a slash, the bundle root is searched.
    const size_t slash = filePath.find_last_of('/');
    if (slash == std::string::npos)
        return !bundlePathForResource(std::string(), filePath).empty();
    return !bundlePathForResource(filePath.substr(0, slash), filePath.substr(slash + 1)).empty();
}

bool LKFileUtilsLinux::isDirectoryExist(const std::string& dirPath)
{
    // Relative directories are not looked up in the bundle; they give false.
    if (dirPath.empty() || dirPath[0] != '/')
        return false;
    struct stat info;
    return stat(dirPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string LKFileUtilsLinux::getFullPathForDirectoryAndFilename(
    const std::string& directory, const std::string& fileName)
{
    // No slash is inserted, so an absolute directory must end in "/": "/data/" plus "a.png" gives
    // "/data/a.png".
    if (!directory.empty() && directory[0] == '/') {
        std::string path = directory + fileName;
        return pathExists(path) ? path : std::string();
    }
    return bundlePathForResource(directory, fileName);
}

std::string LKFileUtilsLinux::getPathInDirectory(const std::string& directory, const std::string& fileName)
{
    // The path is joined the same way as the lookup above, but without any existence check.
    if (!directory.empty() && directory[0] == '/')
        return directory + fileName;
    return bundleResourcePath(directory, fileName);
}

LKDictionary* LKFileUtilsLinux::createLKDictionaryWithContentsOfFile(const std::string& fileName)
{
    const std::string fullPath = fullPathForFilename(fileName);
    unsigned long size = 0;
    unsigned char* data = CZHelperFunc::getFileData(fullPath.c_str(), "rb", &size);
    // An unreadable file gives null.
    if (!data)
        return nullptr;
    LKDictionary* dict = lkCreateDictionaryFromPlistData(data, size);
    // The read buffer is freed once it has been parsed; the dictionary goes to the caller.
    delete[] data;
    return dict;
}

bool LKFileUtilsLinux::writeToFile(LKDictionary* dict, const std::string& fullPath)
{
    // Callers learn whether the file was written; a failure is never reported as success.
    return dict && lkWriteDictionaryToPlistFile(dict, fullPath);
}

LKArray* LKFileUtilsLinux::createLKArrayWithContentsOfFile(const std::string& fileName)
{
    // Array property lists are read as stored, never deciphered.
    const std::string fullPath = fullPathForFilename(fileName);
    unsigned long size = 0;
    unsigned char* data = LKFileUtils::getFileData(fullPath.c_str(), "rb", &size);
    // Unlike the dictionary reader, an unreadable file gives a new empty array, never null.
    if (!data)
        return new LKArray();
    LKArray* array = lkCreateArrayFromPlistData(data, size);
    delete[] data;
    return array;
}

} // namespace lark
