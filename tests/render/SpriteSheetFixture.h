/*
 * Provides a gtest fixture and string helpers for sprite-sheet and animation tests. SetUp pushes
 * an autorelease pool and points the bundle at a temporary folder. releaseObjects undoes this: it
 * purges the animation and sprite frame caches before the pool, then the texture cache and the
 * file utilities, and sets the content scale back to 1. Each free helper returns one piece of
 * property-list markup, a key followed by its value element. A test concatenates these pieces into
 * a body and passes it to writePlist.
 */
#pragma once
// Sprite-sheet and animation tests: a temporary bundle with search path "res/", a headless GL view for
// the textures, and helpers that write small property lists and images into the bundle.

#include "base/LKAutoreleasePool.h"
#include "base/LKFileUtils.h"
#include "platform/LKFileUtilsLinux.h"
#include "render/LKAnimationCache.h"
#include "render/LKSpriteFrameCache.h"
#include "render/LKTextureCache.h"
#include "scene/LKDirector.h"

#include "../platform/ImageFixtures.h"
#include "TemporaryFolder.h"
#include "TextureTestSupport.h"

#include <string>

namespace lark::testing {

class SpriteSheetTest : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // Skips this fixture's own setup when the base setup has already failed fatally.
        if (HasFatalFailure())
            return;
        LKPoolManager::sharedPoolManager()->push();
        LKFileUtilsLinux::setBundlePath(bundle.path());
        // Files are looked up under res/, which is why both writers put that folder in front of
        // the name.
        LKFileUtils::sharedFileUtils()->setSearchPaths({ "res/" });
    }

    void releaseObjects() override
    {
        LKAnimationCache::purgeSharedAnimationCache();
        LKSpriteFrameCache::purgeSharedSpriteFrameCache();
        LKPoolManager::purgePoolManager();
        LKDirector::sharedDirector()->setContentScaleFactor(1);
        LKTextureCache::purgeSharedTextureCache();
        LKFileUtils::purgeFileUtils();
        LKFileUtilsLinux::setBundlePath("");
    }

    // A 4x4 image under res/.
    std::string writeImage(const std::string& relative)
    {
        // The 64 bytes of 0x7f fill all four channels of all 16 pixels.
        return bundle.write(
            "res/" + relative, fixtures::makeRgbaPng(4, 4, std::vector<unsigned char>(64, 0x7f)));
    }

    // An XML property list under res/ whose root dictionary holds the given body.
    std::string writePlist(const std::string& relative, const std::string& body)
    {
        return bundle.write("res/" + relative,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body
                + "</dict></plist>\n");
    }

    TemporaryFolder bundle;
};

// Property-list text pieces.
inline std::string key(const std::string& name)
{
    return "<key>" + name + "</key>";
}
inline std::string str(const std::string& name, const std::string& value)
{
    return key(name) + "<string>" + value + "</string>";
}
inline std::string integer(const std::string& name, long value)
{
    return key(name) + "<integer>" + std::to_string(value) + "</integer>";
}
inline std::string real(const std::string& name, double value)
{
    // std::to_string prints six decimals, so 0.5 becomes 0.500000.
    return key(name) + "<real>" + std::to_string(value) + "</real>";
}
inline std::string flag(const std::string& name, bool value)
{
    return key(name) + (value ? "<true/>" : "<false/>");
}
inline std::string dict(const std::string& name, const std::string& body)
{
    return key(name) + "<dict>" + body + "</dict>";
}
inline std::string array(const std::string& name, const std::string& items)
{
    return key(name) + "<array>" + items + "</array>";
}
inline std::string item(const std::string& value)
{
    return "<string>" + value + "</string>";
}

} // namespace lark::testing
