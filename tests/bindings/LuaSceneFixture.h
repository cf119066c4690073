#pragma once
// The core module over a headless view: scripts build scenes, draw frames with drawFrame(n) and
// read the pixels back through the test. A bundle folder holds the images the scripts load.

#include "LuaBindingFixture.h"
#include "SceneRenderer.h"
#include "TemporaryFolder.h"

#include "../platform/ImageFixtures.h"
#include "base/LKFileUtils.h"
#include "platform/LKFileUtilsLinux.h"
#include "render/LKAnimationCache.h"
#include "render/LKSpriteFrameCache.h"
#include "scene/LKScheduler.h"

#include <string>
#include <vector>

namespace lark::testing {

class LuaSceneTest : public LuaBindingTestOn<SceneRendererTest> {
protected:
    void SetUp() override
    {
        LuaBindingTestOn<SceneRendererTest>::SetUp();
        LKFileUtilsLinux::setBundlePath(bundle.path());
        LKFileUtils::sharedFileUtils()->setSearchPaths({ "res/" });
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, &LuaSceneTest::drawFrames, 1);
        lua_setglobal(L, "drawFrame");
        // Handler errors land here instead of the log.
        run("trackback = {} function __G__TRACKBACK__(message) trackback[#trackback + 1] = tostring(message) "
            "end");
    }

    void TearDown() override
    {
        // Scenes, textures and the loader go while the context is current.
        director->getScheduler()->unscheduleAll();
        LKSpriteFrameCache::purgeSharedSpriteFrameCache();
        LKAnimationCache::purgeSharedAnimationCache();
        LuaBindingTestOn<SceneRendererTest>::TearDown();
        LKFileUtils::purgeFileUtils();
        LKFileUtilsLinux::setBundlePath("");
    }

    // A width x height image of one colour under res/.
    void writeImage(const std::string& name, unsigned width, unsigned height, std::vector<unsigned char> rgba)
    {
        std::vector<unsigned char> pixels;
        for (unsigned i = 0; i < width * height; ++i)
            pixels.insert(pixels.end(), rgba.begin(), rgba.end());
        bundle.write("res/" + name, fixtures::makeRgbaPng(width, height, pixels));
    }

    // drawFrame([n = 1]): n frames of the running scene, one frame time apart.
    static int drawFrames(lua_State* L)
    {
        auto* self = static_cast<LuaSceneTest*>(lua_touserdata(L, lua_upvalueindex(1)));
        int frames = lua_isnumber(L, 1) ? static_cast<int>(lua_tonumber(L, 1)) : 1;
        self->render(nullptr, frames);
        return 0;
    }

    TemporaryFolder bundle;
};

} // namespace lark::testing
