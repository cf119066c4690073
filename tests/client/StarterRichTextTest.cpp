// The starter sample's rich text module, run on the host's engine: its box shows coloured runs.

#include "../bindings/LuaSceneFixture.h"

#include "client/ClientLuaModules.h"

#include <gtest/gtest.h>

namespace {

class StarterRichTextTest : public lark::testing::LuaSceneTest { };

TEST_F(StarterRichTextTest, TheSecondScenesBoxShowsColouredRuns)
{
    luaopen_RichBox(L);
    lua_settop(L, 0);
    ASSERT_EQ(luaL_loadfile(L, "../../samples/starter/src/richtext.lua"), 0) << lua_tostring(L, -1);
    lua_setglobal(L, "loadRichText");
    // Placed so that the top rows fall inside the 64 x 64 view.
    ASSERT_EQ(run("local scene = LKScene:create()\n"
                  "box = loadRichText().addTo(scene, 0, -20)\n"
                  "LKDirector:sharedDirector():runWithScene(scene)"),
        "");
    EXPECT_EQ(eval("local c = box:getRbContent() return c.lockWidth, c.lockHeight, c.IsLockHeight, "
                   "box:calculateRealHeight() > c.lockHeight"),
        "240 72 true true");
    lark::testing::Framebuffer frame = render(nullptr);
    int yellow = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const lark::testing::RGBA p = frame.at(x, y);
            yellow += p.r > 180 && p.g > 150 && p.b < 100;
        }
    }
    EXPECT_GT(yellow, 10) << "the first run, in yellow";
    // Nothing below the box's bottom edge (y -20) or above its top edge (y 52) is drawn by it.
    for (int x = 0; x < frame.width; ++x)
        EXPECT_EQ(frame.at(x, 60), (lark::testing::RGBA { 0, 0, 0, 255 })) << x;
    run("box = nil");
}

} // namespace
