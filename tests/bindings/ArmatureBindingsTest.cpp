// The armature classes from Lua: loading an export, building and playing an armature, and the
// errors of the functions whose overloads or arguments are particular.

#include "LuaBindingFixture.h"
#include "SceneRenderer.h"

#include "render/LKSpriteFrameCache.h"
#include "studio/LKArmatureDataManager.h"

#include <filesystem>

using namespace lark;
using namespace lark::testing;

namespace {

class ArmatureBindingsTest : public LuaBindingTestOn<SceneRendererTest> {
protected:
    void SetUp() override
    {
        LuaBindingTestOn<SceneRendererTest>::SetUp();
        // The tests run in their source folder; the armature fixtures sit beside it.
        const std::string fixtures = std::filesystem::absolute("../studio/fixtures").string();
        lua_pushstring(L, fixtures.c_str());
        lua_setglobal(L, "FIXTURES");
    }

    void TearDown() override
    {
        drainPool();
        extension::LKArmatureDataManager::purge();
        LKSpriteFrameCache::purgeSharedSpriteFrameCache();
        LuaBindingTestOn<SceneRendererTest>::TearDown();
    }
};

const char* const kLoadHero = "local m = LKArmatureDataManager:sharedArmatureDataManager() "
                              "m:addArmatureFileInfo(FIXTURES .. '/hero.png', FIXTURES .. '/hero.plist', "
                              "FIXTURES .. '/hero.xml') ";

} // namespace

TEST_F(ArmatureBindingsTest, CreatePlayAndReadBack)
{
    EXPECT_EQ(eval(std::string(kLoadHero) + "local a = LKArmature:create('hero') "
                                           "local anim = a:getAnimation() anim:play('walk') a:update(1/60) "
                                           "return a:getName(), anim:getCurrentMovementID(), anim:getMovementCount(), "
                                           "type(a:getBone('arm'):getDisplayRenderNodeType()), a:getBone('nobody')"),
              "hero walk 2 userdata nil");
}

TEST_F(ArmatureBindingsTest, ParticularFunctionsRaiseTheirErrors)
{
    const ScriptCase cases[] = {
        { "local a = LKArmature:create('hero') a:getAnimation():play('walk', 1, 'x')", "error in function 'play'." },
        { "local a = LKArmature:create('hero') a:getAnimation():playWithIndex(2)", "playWithIndex" },
        { "local n = LKNode:create() LKBatchNode:create():removeChild(n)", "error in function 'removeChild'." },
        { "LKBaseData:create()", "error in function 'create'." },
    };
    for (const ScriptCase& c : cases) {
        const std::string error = run(std::string(kLoadHero) + c.script);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.script << " raised: " << error;
    }
}

TEST_F(ArmatureBindingsTest, UnmadeDisplayManagerAndNewArmature)
{
    EXPECT_EQ(eval("local d = LKDisplayManager:new() local s = d:getContentSize() "
                   "return d:getCurrentDisplayIndex(), s.width, d:containPoint(0, 0), "
                   "LKArmature:create():getName(), LKArmature:create('nobody')"),
              "-1 0 false new_armature nil");
}
