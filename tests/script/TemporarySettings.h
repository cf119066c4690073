#pragma once
// Settings kept in a folder of their own for the life of the object, so tests never touch the
// user's settings file.

#include "TemporaryFolder.h"
#include "platform/LKFileUtilsLinux.h"
#include "platform/LKUserDefault.h"

namespace luatest {

class TemporarySettings {
public:
    TemporarySettings()
    {
        lark::LKUserDefault::purgeSharedUserDefault();
        lark::LKFileUtilsLinux::setDocumentsPath(m_folder.makeFolder("documents"));
        lark::LKFileUtilsLinux::setCachesPath(m_folder.makeFolder("caches"));
    }
    ~TemporarySettings()
    {
        lark::LKUserDefault::purgeSharedUserDefault();
        lark::LKFileUtilsLinux::setDocumentsPath("");
        lark::LKFileUtilsLinux::setCachesPath("");
    }
    TemporarySettings(const TemporarySettings&) = delete;
    TemporarySettings& operator=(const TemporarySettings&) = delete;

    lark::LKUserDefault* settings() { return lark::LKUserDefault::sharedUserDefault(); }

private:
    TemporaryFolder m_folder;
};

} // namespace luatest
