// The legacy settings file: whatever it holds, looking keys up must not crash, and keys found in it
// move into the settings. Tokens for -dict are in settings_xml.dict.

#include "platform/LKFileUtilsLinux.h"
#include "platform/LKUserDefault.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace lark;

namespace {

// The settings and the legacy file live in a folder of their own for the whole run; the legacy
// path is computed once per process.
struct Folder {
    Folder()
    {
        // In memory where there is such a folder: every migrated key syncs the settings file.
        char shared[] = "/dev/shm/lark-fuzz-settings-XXXXXX";
        char temporary[] = "/tmp/lark-fuzz-settings-XXXXXX";
        const char* pattern = mkdtemp(shared);
        if (!pattern)
            pattern = mkdtemp(temporary);
        if (!pattern)
            __builtin_trap();
        path = pattern;
        LKFileUtilsLinux::setDocumentsPath(path);
        LKFileUtilsLinux::setCachesPath(path);
        settings = path + "/UserDefault.plist";
        legacy = path + "/UserDefault.xml";
    }

    ~Folder()
    {
        unlink(settings.c_str());
        unlink(legacy.c_str());
        rmdir(path.c_str());
    }

    static Folder& instance()
    {
        static Folder folder;
        return folder;
    }

    std::string path;
    std::string settings;
    std::string legacy;
};

const char* const kKeys[] = { "flag", "count", "ratio", "name", "level", "a" };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Folder& folder = Folder::instance();
    unlink(folder.settings.c_str());
    FILE* file = std::fopen(folder.legacy.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        __builtin_trap();

    LKUserDefault* settings = LKUserDefault::sharedUserDefault();
    for (const char* key : kKeys) {
        settings->getBoolForKey(key);
        settings->getIntegerForKey(key, 7);
        settings->getFloatForKey(key);
        settings->getDoubleForKey(key);
        settings->getStringForKey(key, "default");
    }
    // A value written wins over every copy the legacy file may hold.
    settings->setIntegerForKey("level", 3);
    settings->setStringForKey("name", "new");
    if (settings->getIntegerForKey("level") != 3 || settings->getStringForKey("name") != "new")
        __builtin_trap();
    LKUserDefault::purgeSharedUserDefault();
    return 0;
}
