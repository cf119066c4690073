// The starter sample's tile-map module, run on the host's engine: its meadow draws and scrolls.

#include "LuaSceneFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class StarterTileMapTest : public lark::testing::LuaSceneTest { };

TEST_F(StarterTileMapTest, TheMeadowDrawsAndScrollsUnderItsParallaxNode)
{
    for (const char* name : { "meadow.tmx", "meadow.png" }) {
        std::ifstream in(std::string("../../samples/starter/res/") + name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        ASSERT_FALSE(bytes.str().empty()) << name;
        bundle.write(std::string("res/") + name, bytes.str());
    }
    ASSERT_EQ(luaL_loadfile(L, "../../samples/starter/src/tilemap.lua"), 0) << lua_tostring(L, -1);
    lua_setglobal(L, "loadTileMap");
    ASSERT_EQ(run("S = loadTileMap().scene() LKDirector:sharedDirector():runWithScene(S) "
                  "P = S:getChildren():objectAtIndex(1)"),
        "");
    EXPECT_EQ(eval("return lbind.type(P), P:getChildrenCount()"), "LKParallaxNode 2");
    lark::testing::Framebuffer frame = render(nullptr);
    // The bottom row is earth or stone, opaque and not the sky behind.
    const lark::testing::RGBA ground = frame.at(4, 4);
    EXPECT_GT(ground.r, 100) << ground;
    EXPECT_LT(ground.b, 170) << ground;
    EXPECT_FALSE(ground == (lark::testing::RGBA { 60, 110, 190, 255 }));

    // A second later the map has moved left, the clouds by less.
    render(nullptr, 60);
    EXPECT_EQ(eval("local x = P:getPosition() local map = P:getChildren():objectAtIndex(1) "
                   "local clouds = P:getChildren():objectAtIndex(0) "
                   "return x < -100, lbind.type(map), P:convertToWorldSpace(lkp(clouds:getPosition())).x > x"),
        "true LKTMXTiledMap true");
    // The scroll runs for ever: the action manager would keep the map.
    run("P:stopAllActions() S, P = nil, nil");
}

} // namespace
