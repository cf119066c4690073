/*
 * Drives tile maps and their records from Lua on the host engine. SetUp copies the tile-map
 * fixture files into the bundle. Scripts then build maps, layers, layer and map records, parallax
 * nodes and tile-map atlases, and the tests read the results back through eval. render draws
 * frames whose pixels are compared with the sheet's solid tile colours. expectError checks that a
 * chunk's error contains a given text.
 */
#include "LuaSceneFixture.h"

#include "AtlasLimits.h"

#include <fstream>
#include <sstream>
#include <string>

using namespace lark;
using namespace lark::testing;

namespace {

// Solid colours from the fixture sheet, with black where no tile draws, compared exactly with
// framebuffer pixels.
constexpr lark::testing::RGBA kMapGreen { 0, 255, 0, 255 };
constexpr lark::testing::RGBA kMapYellow { 255, 255, 0, 255 };
constexpr lark::testing::RGBA kMapMagenta { 255, 0, 255, 255 };
constexpr lark::testing::RGBA kMapBlack { 0, 0, 0, 255 };

// The tile-map fixtures of the node tests in the bundle: the sheet (tile 1 red, 2 green, 3 blue, 4
// yellow above magenta), ortho.tmx, flips.tmx (tile 4, then tile 4 turned by its flags), map.tga.
class TileMapBindingsTest : public LuaSceneTest {
protected:
    // Loads each fixture into the bundle as res/ plus its name, so scripts open them by bare file
    // name.
    void SetUp() override
    {
        LuaSceneTest::SetUp();
        // If the base fixture failed, nothing is written and the test body is skipped.
        if (HasFatalFailure())
            return;
        // The paths are relative to the working directory. An empty read means a missing file, and
        // it aborts SetUp with the name shown.
        for (const char* name : { "sheet.png", "ortho.tmx", "flips.tmx", "map.tga", "map32.tga" }) {
            std::ifstream in(std::string("../nodes/fixtures/tilemaps/") + name, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            ASSERT_FALSE(bytes.str().empty()) << name;
            bundle.write(std::string("res/") + name, bytes.str());
        }
    }

    // Passes when the text appears anywhere in run's result for the chunk, and prints both on
    // failure.
    void expectError(const std::string& script, const std::string& text)
    {
        const std::string error = run(script);
        EXPECT_NE(error.find(text), std::string::npos) << script << "\n" << error;
    }
};

// In flips.tmx, cell 0 shows tile 4 as it is, yellow over magenta, and cell 1 the same tile turned
// by its flags, with yellow at 60,16. Setting GID 2 at cell 0 makes it green, and removing cell 1
// leaves the black background and a GID of 0 with no tile sprite.
TEST_F(TileMapBindingsTest, AMapFromAScriptDrawsAndItsTilesChange)
{
    EXPECT_EQ("4 4 tiles",
        eval("local scene = LKScene:create() M = LKTMXTiledMap:create('flips.tmx') scene:addChild(M) "
             "LKDirector:sharedDirector():runWithScene(scene) drawFrame() L = M:layerNamed('tiles') "
             "return L:tileGIDAt(lkp(0, 0)), L:tileGIDAt(lkp(1, 0)), L:getLayerName()"));
    Framebuffer frame = render(nullptr);
    EXPECT_EQ(frame.at(16, 28), kMapYellow);
    EXPECT_EQ(frame.at(16, 4), kMapMagenta);
    EXPECT_EQ(frame.at(60, 16), kMapYellow);

    eval("L:setTileGID(2, lkp(0, 0)) L:removeTileAt(lkp(1, 0))");
    frame = render(nullptr);
    EXPECT_EQ(frame.at(16, 16), kMapGreen);
    EXPECT_EQ(frame.at(48, 16), kMapBlack);
    EXPECT_EQ("2 0 true", eval("return L:tileGIDAt(lkp(0, 0)), L:tileGIDAt(lkp(1, 0)), L:tileAt(lkp(1, 0)) == nil"));
}

// A 256 x 256 layer of 65536 cells. With wide indices off it loads as a map but the layer is built
// empty, with a logged limit of 16384. With them on, it reads back GID 2 at both corners and draws
// in one call.
TEST_F(TileMapBindingsTest, ABigLayerDrawsOnWideIndicesAndIsBuiltEmptyWithout)
{
    // 256 x 256 cells of tile 2, as base64 of little-endian GIDs.
    std::string cells;
    // Each 16-character block is base64 for three little-endian GIDs of 2, 12 bytes. The loop
    // makes far more than needed and the resize trims it.
    for (int i = 0; i < 256 * 256; ++i)
        cells += "AgAAAAIAAAACAAAA"; // three cells a block
    // 65536 / 3 = 21845 whole blocks give 65535 cells. The padded "AgAAAA==" below adds the last
    // one, for 65536.
    cells.resize(256 * 256 / 3 * 16);
    cells += "AgAAAA==";
    bundle.write("res/big.tmx",
        "<map orientation=\"orthogonal\" width=\"256\" height=\"256\" tilewidth=\"32\" tileheight=\"32\">"
        "<tileset firstgid=\"1\" tilewidth=\"32\" tileheight=\"32\"><image source=\"sheet.png\"/></tileset>"
        "<layer name=\"big\" width=\"256\" height=\"256\"><data encoding=\"base64\">"
            + cells + "</data></layer></map>");
    {
        // Wide indices stay off only inside this block, and stdout is captured around the load so
        // the log line can be matched.
        WideIndices narrow(false);
        ::testing::internal::CaptureStdout();
        const std::string result
            = eval("local m = LKTMXTiledMap:create('big.tmx') local l = m:layerNamed('big') "
                   "return lbind.type(m), l:tileAt(lkp(0, 0)) == nil, l:tileGIDAt(lkp(0, 0))");
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, "LKTMXTiledMap true 0");
        EXPECT_NE(log.find("big.tmx: layer 'big' has 65536 tiles, more than the 16384"), std::string::npos) << log;
    }
    // At a scale of 60 / 8192 the whole 8192-pixel map fits in 60 pixels, so both corner pixels
    // fall on tiles.
    WideIndices wide(true);
    EXPECT_EQ("2 2",
        eval("local scene = LKScene:create() local m = LKTMXTiledMap:create('big.tmx') "
             "m:setScale(60 / (256 * 32)) scene:addChild(m) LKDirector:sharedDirector():runWithScene(scene) "
             "local l = m:layerNamed('big') return l:tileGIDAt(lkp(0, 0)), l:tileGIDAt(lkp(255, 255))"));
    // The global draw counter must rise by exactly one across a frame of the full layer.
    const unsigned int draws = g_uNumberOfDraws;
    Framebuffer frame = render(nullptr);
    EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
    EXPECT_EQ(frame.at(1, 1), kMapGreen);
    EXPECT_EQ(frame.at(58, 58), kMapGreen);
}

// M is global and carried through later cases, which depend on this order. positionAt(1, 2) gives
// 32, 0: x = 1 * 32, and in a 3-row map y = (3 - 1 - 2) * 32. Lookups of unknown or nil names give
// nil. After releaseMap a layer reads GID 0 and no tile. A missing or nil file gives nil, and an
// isometric map made from XML has orientation 2 and no children.
TEST_F(TileMapBindingsTest, MapsLayersGroupsAndTheirRecords)
{
    const ScriptCase cases[] = {
        { "M = LKTMXTiledMap:create('ortho.tmx') local s, t = M:getMapSize(), M:getTileSize() "
          "return s.width, s.height, t.width, M:getMapOrientation() == LKTMXOrientationOrtho, "
          "M:getObjectGroups():count(), M:getProperties():count(), M:propertyNamed('title'):getCString()",
            "4 3 32 true 2 1 fixture" },
        { "return M:layerNamed('none'), M:layerNamed(nil), M:propertiesForGID(3), M:propertyNamed('none'), "
          "M:objectGroupNamed('none'), M:propertiesForGID(2):valueForKey('kind'):getCString()",
            "nil nil nil nil nil grass" },
        { "local l = M:layerNamed('plain') local p, s = l:positionAt(lkp(1, 2)), l:getLayerSize() "
          "return lbind.type(l), p.x, p.y, s.width, l:getMapTileSize().height, l:getLayerOrientation(), "
          "lbind.type(l:getTileSet()), l:getProperties():count(), l:propertyNamed('none')",
            "LKTMXLayer 32 0 4 32 0 LKTMXTilesetInfo 0 nil" },
        { "local g = M:objectGroupNamed('spawns') local hero = g:objectNamed('hero') g:setPositionOffset(lkp(3, 4)) "
          "return g:getGroupName(), g:propertyNamed('team'):getCString(), hero:valueForKey('type'):getCString(), "
          "g:objectNamed('nobody'), g:objectNamed(nil), g:getPositionOffset().y, g:getObjects():count(), "
          "g:getProperties():count()",
            "spawns red player nil nil 4 3 1" },
        { "local l = M:layerNamed('ground') l:releaseMap() return l:tileGIDAt(lkp(0, 0)), l:tileAt(lkp(0, 0))",
            "0 nil" },
        // The map's children are layers a script can walk.
        { "return M:getChildrenCount(), lbind.type(M:getChildren():objectAtIndex(0))", "4 LKTMXLayer" },
        { "return LKTMXTiledMap:create('missing.tmx'), LKTMXTiledMap:create(nil), "
          "LKTMXTiledMap:createWithXML(nil, nil)",
            "nil nil nil" },
        { "local m = LKTMXTiledMap:createWithXML('<map orientation=\"isometric\" width=\"1\" height=\"1\" "
          "tilewidth=\"64\" tileheight=\"32\"/>', '') return m:getMapOrientation(), m:getChildrenCount()",
            "2 0" },
    };
    // Cases run in order on one state, and the failing script is printed with its expected text.
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
}

// I, the record parsed from ortho.tmx, is global and used by later cases. Factories return nil on
// nil or missing input, and init and parse calls return false. GID 4 maps to 32,32 on the layer's
// tileset, consistent with a sheet two tiles wide. A record without a sheet size gives width 0,
// and a layer made by new reads as empty until an init with a layer record succeeds.
TEST_F(TileMapBindingsTest, InformationRecordsFromScripts)
{
    const ScriptCase cases[] = {
        { "I = LKTMXMapInfo:formatWithTMXFile('ortho.tmx') local s = I:getMapSize() "
          "return lbind.type(I), I:getOrientation(), s.width, I:getTileSize().height, I:getLayers():count(), "
          "I:getTilesets():count(), I:getObjectGroups():count(), I:getLayerAttribs(), I:getParentElement(), "
          "I:getParentGID(), I:getStoringCharacters(), I:getProperties():count(), I:getTileProperties():count()",
            "LKTMXMapInfo 0 4 32 5 1 2 15 0 2 false 1 1" },
        { "I:setCurrentString('abc') I:setTMXFileName('other.tmx') local a, b = I:getCurrentString(), I:getTMXFileName() "
          "I:setCurrentString(nil) I:setTileProperties(nil) return a, b, I:getCurrentString() == '', I:getTileProperties()",
            "abc other.tmx true nil" },
        { "return LKTMXMapInfo:formatWithTMXFile(nil), LKTMXMapInfo:formatWithTMXFile('missing.tmx'), "
          "LKTMXMapInfo:formatWithXML(nil, ''), lbind.type(LKTMXMapInfo:formatWithXML('<map/>', nil))",
            "nil nil nil LKTMXMapInfo" },
        { "local i = LKTMXMapInfo:new() local r = { i:initWithXML(nil, nil), i:parseXMLFile(nil), "
          "i:parseXMLString(nil), i:initWithTMXFile(nil), i:initWithTMXFile('ortho.tmx') } "
          "local n = i:getLayers():count() i:delete() "
          "return r[1], r[2], r[3], r[4], r[5], n",
            "false false false false true 5" },
        { "local i = LKTMXMapInfo:new_local() local ok = i:parseXMLString('<map width=\"2\" height=\"1\" "
          "tilewidth=\"8\" tileheight=\"8\"><layer name=\"a\" width=\"2\" height=\"1\"/></map>') "
          "return ok, lbind.type(LKTMXMapInfo()), i:getMapSize().width, i:getLayers():count()",
            "true LKTMXMapInfo 2 1" },
        // The layer gives its tileset the sheet's size; a record alone knows none.
        { "local t = LKTMXTiledMap:create('ortho.tmx'):layerNamed('ground'):getTileSet() local r = t:rectForGID(4) "
          "return lbind.type(t), r.origin.x, r.origin.y, r.size.width, lbind.type(LKTMXTilesetInfo:new_local()), "
          "LKTMXTilesetInfo():rectForGID(1).size.width, I:getTilesets():objectAtIndex(0):rectForGID(4).size.width",
            "LKTMXTilesetInfo 32 32 32 LKTMXTilesetInfo 0 0" },
        // A layer made from the records; made by new it answers as empty until an init succeeds.
        { "local li, t = I:getLayers():objectAtIndex(1), I:getTilesets():objectAtIndex(0) "
          "local l = LKTMXLayer:create(t, li, I) local bare = LKTMXLayer:new_local() "
          "return lbind.type(l), l:getLayerName(), bare:tileGIDAt(lkp(0, 0)), bare:tileAt(lkp(0, 0)), "
          "bare:initWithTilesetInfo(t, nil, I), LKTMXLayer:create(nil, nil, nil), "
          "bare:initWithTilesetInfo(t, I:getLayers():objectAtIndex(2), I)",
            "LKTMXLayer zlib 0 nil false nil true" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
}

TEST_F(TileMapBindingsTest, LayerInformationVariables)
{
    const ScriptCase cases[] = {
        { "I = LKTMXLayerInfo:new_local() I.m_tLayerSize.width = 10 local s = I.m_tLayerSize "
          "I.m_tLayerSize = LKSize(3, 4) return s.width, s.height, lbind.type(s)",
            "3 4 LKSize" },
        { "I.m_tOffset.x = 5 local o = I.m_tOffset I.m_tOffset = lkp(1, 2) return o.x, o.y, I.m_tOffset.x", "1 2 1" },
        { "I.m_cOpacity = 300 local a = I.m_cOpacity I.m_cOpacity = 255 return a, I.m_cOpacity", "44 255" },
        { "I.m_sName = 'ground' local a = I.m_sName I.m_sName = nil return a, I.m_sName == ''", "ground true" },
        { "I.m_bVisible = false I.m_bOwnTiles = true I.m_uMinGID = 3.7 I.m_uMaxGID = 4294967295 "
          "return I.m_bVisible, I.m_bOwnTiles, I.m_uMinGID, I.m_uMaxGID, lbind.type(I:getProperties())",
            "false true 3 4294967295 LKDictionary" },
        // A view keeps its record alive after the script let go of the record.
        { "local s = I.m_tLayerSize I = nil collectgarbage() collectgarbage() return s.width", "3" },
        // A new record: all empty.
        { "local i = LKTMXLayerInfo() return i.m_sName, i.m_tLayerSize.width, i.m_bVisible, i.m_cOpacity, "
          "i.m_uMinGID, i.m_tOffset.y",
            " 0 false 0 100000 0" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;

    // A boolean field refuses a number and a size field refuses a point, both with the assignment
    // error.
    expectError("local i = LKTMXLayerInfo:new_local() i.m_bVisible = 1", "invalid type in variable assignment.");
    // The size field takes only an LKSize, so a point is refused even though it also has two
    // numbers.
    expectError("local i = LKTMXLayerInfo:new_local() i.m_tLayerSize = lkp(1, 2)", "invalid type in variable assignment.");
    // Once the record is deleted, a view of it reads as gone.
    expectError("local i = LKTMXLayerInfo:new() local s = i.m_tLayerSize i:delete() return s.width",
        "invalid 'self' in accessing variable 'width'");
    // A deleted record reports its own fields as having an invalid self, just as its views do.
    expectError("local i = LKTMXLayerInfo:new() i:delete() return i.m_sName",
        "invalid 'self' in accessing variable 'm_sName'");
}

// A parallax child takes its z-order, and its position equals the offset given to addChild. Atlas
// tiles are colours read from map.tga and writable with setTile. A cell outside the map reads 0,
// and releaseMap zeroes reads. A 32-bit map or a nil sheet makes create return nil, and a bare
// atlas reads 0 until initWithTileFile succeeds.
TEST_F(TileMapBindingsTest, ParallaxAndTileMapAtlasFromScripts)
{
    const ScriptCase cases[] = {
        { "P = LKParallaxNode:create() local c = LKNode:create() P:addChild(c, 2, lkp(0.5, 0.5), lkp(10, 20)) "
          "local x, y = c:getPosition() return lbind.type(P), c:getZOrder(), x, y, P:getChildrenCount()",
            "LKParallaxNode 2 10 20 1" },
        { "A = LKTileMapAtlas:create('sheet.png', 'map.tga', 32, 32) local c = A:tileAt(lkp(0, 0)) "
          "A:setTile(lkc3(2, 5, 6), lkp(0, 0)) local d = A:tileAt(lkp(0, 0)) local e = A:tileAt(lkp(9, 9)) "
          "return lbind.type(A), c.r, c.g, c.b, d.r, d.g, d.b, e.r, A:getQuadsToDraw()",
            "LKTileMapAtlas 1 7 0 2 5 6 0 3" },
        { "A:releaseMap() return A:tileAt(lkp(0, 0)).r, LKTileMapAtlas:create('sheet.png', 'map32.tga', 32, 32), "
          "LKTileMapAtlas:create(nil, 'map.tga', 32, 32)",
            "0 nil nil" },
        { "local a = LKTileMapAtlas:new_local() local before = a:tileAt(lkp(0, 0)).r "
          "return before, a:initWithTileFile('sheet.png', 'map.tga', 32, 32), a:tileAt(lkp(2, 0)).r, "
          "lbind.type(LKTileMapAtlas())",
            "0 true 2 LKTileMapAtlas" },
    };
    // P and A are globals set by earlier cases, so the error checks after the loop need the cases
    // to have run.
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    // addChild on a parallax node needs both the ratio and the offset; with fewer arguments it
    // fails with the generic function error.
    expectError("P:addChild(LKNode:create(), 1)", "error in function 'addChild'.");
    expectError("P:addChild(LKNode:create())", "error in function 'addChild'.");
    // A nil colour for setTile is refused at index 2, with the message built without a position.
    expectError("A:setTile(nil, lkp(0, 0))", argumentError("setTile", 2, "nil", "value", ""));
}

} // namespace
