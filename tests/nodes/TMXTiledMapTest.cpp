/*
 * Tests for loading TMX tile maps and their layers, run against a bundle-backed scene fixture and
 * checked by reading records, counting draw calls and sampling rendered pixels. SetUp copies the
 * tile sheet into the bundle, so maps read from fixture files or generated by mapXml can all refer
 * to sheet.png. mapOf loads XML with the bundle's res directory as the resource path, and show
 * puts a node into a fresh scene and renders it. Later render(nullptr) calls in a test draw that
 * same scene again after tiles are edited. The tests cover layer records, tile edits and tile
 * sprites, flip flags, tile positions by orientation, empty layers and cells outside the map, quad
 * limits, vertex z from properties, and how tile data passes from parsed map info to a layer.
 */
#include "BundleSceneTest.h"

#include "AtlasLimits.h"
#include "EncodedData.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKString.h"
#include "nodes/LKTMXLayer.h"
#include "nodes/LKTMXObjectGroup.h"
#include "nodes/LKTMXTiledMap.h"
#include "nodes/LKTMXXMLParser.h"
#include "render/LKSprite.h"
#include "render/LKTextureAtlas.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;
using lark::testing::WideIndices;
using lark::testing::base64Of;
using lark::testing::littleEndian;

namespace {

// Reference colours for pixel checks. The tests expect kBlack wherever no tile covers a pixel.
constexpr RGBA kRed { 255, 0, 0, 255 };
constexpr RGBA kGreen { 0, 255, 0, 255 };
constexpr RGBA kBlue { 0, 0, 255, 255 };
constexpr RGBA kYellow { 255, 255, 0, 255 };
constexpr RGBA kMagenta { 255, 0, 255, 255 };
constexpr RGBA kBlack { 0, 0, 0, 255 };

// The sheet of fixtures/tilemaps: tile 1 red, 2 green, 3 blue, 4 yellow above magenta.
class TMXTiledMapTest : public lark::testing::BundleSceneTest {
protected:
    void SetUp() override
    {
        // The base fixture must finish setting up first. On a fatal failure the fixture returns
        // early, so nothing is copied into a bundle that was never prepared.
        BundleSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        copyFixture("tilemaps", "sheet.png");
    }

    // A map of 32-pixel tiles over the sheet, one layer per entry of GIDs.
    static std::string mapXml(const char* orientation, unsigned int width, unsigned int height,
        const std::vector<std::vector<unsigned int>>& layers, const std::string& layerAttributes = "")
    {
        // The single tileset has firstgid 1, so GIDs 1 to 4 pick the sheet's four tiles and 0
        // leaves a cell empty. layerAttributes is spliced into every layer tag.
        std::string xml = "<map orientation=\"" + std::string(orientation) + "\" width=\"" + std::to_string(width)
            + "\" height=\"" + std::to_string(height) + "\" tilewidth=\"32\" tileheight=\"32\">"
            + "<tileset firstgid=\"1\" name=\"sheet\" tilewidth=\"32\" tileheight=\"32\"><image source=\"sheet.png\"/>"
              "</tileset>";
        for (size_t i = 0; i < layers.size(); ++i) {
            // Each layer is named layer0, layer1 and so on by index. Its GIDs are written as
            // little-endian words and then base64 encoded: {1,2,3,0} becomes 16 bytes before
            // encoding.
            xml += "<layer name=\"layer" + std::to_string(i) + "\" width=\"" + std::to_string(width) + "\" height=\""
                + std::to_string(height) + "\" " + layerAttributes + "><data encoding=\"base64\">"
                + base64Of(littleEndian(layers[i])) + "</data></layer>";
        }
        return xml + "</map>";
    }

    LKTMXTiledMap* mapOf(const std::string& xml)
    {
        // The res directory is the resource path, so relative image sources such as sheet.png
        // resolve against the copied fixtures.
        return LKTMXTiledMap::createWithXML(xml.c_str(), (bundle.path() + "/res").c_str());
    }

    Framebuffer show(LKNode* node, int frames = 1)
    {
        LKScene* scene = LKScene::create();
        scene->addChild(node);
        return render(scene, frames);
    }
};

TEST_F(TMXTiledMapTest, EveryVisibleLayerBecomesAChildAndTheRecordsStayWithTheMap)
{
    copyFixture("tilemaps", "ortho.tmx");
    LKTMXTiledMap* map = LKTMXTiledMap::create("ortho.tmx");
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->getMapSize().equals(LKSize(4, 3)));
    EXPECT_TRUE(map->getTileSize().equals(LKSize(32, 32)));
    EXPECT_EQ(map->getMapOrientation(), LKTMXOrientationOrtho);
    // ground, zlib, plain and the empty csv layer; the hidden one makes no node.
    ASSERT_EQ(map->getChildrenCount(), 4u);
    const char* names[] = { "ground", "zlib", "plain", "csv" };
    for (int i = 0; i < 4; ++i) {
        LKTMXLayer* layer = map->layerNamed(names[i]);
        ASSERT_NE(layer, nullptr) << names[i];
        // Tag and z order both equal the layer's index among the built layers.
        EXPECT_EQ(layer->getTag(), i);
        EXPECT_EQ(layer->getZOrder(), i);
    }
    EXPECT_EQ(map->layerNamed("hidden"), nullptr);
    EXPECT_EQ(map->layerNamed(nullptr), nullptr);
    // Content size is the map size times the tile size: 4 × 32 by 3 × 32.
    EXPECT_TRUE(map->getContentSize().equals(LKSize(128, 96)));
    EXPECT_TRUE(map->layerNamed("plain")->getPosition().equals(LKPoint(32, -64)));
    EXPECT_EQ(map->layerNamed("ground")->getTextureAtlas()->getTotalQuads(), 7u);

    EXPECT_EQ(static_cast<LKString*>(map->propertyNamed("title"))->m_sString, "fixture");
    EXPECT_EQ(map->propertyNamed("none"), nullptr);
    LKTMXObjectGroup* spawns = map->objectGroupNamed("spawns");
    ASSERT_NE(spawns, nullptr);
    // The first of the two groups of that name.
    EXPECT_TRUE(spawns->getPositionOffset().equals(LKPointZero));
    EXPECT_EQ(map->getObjectGroups()->count(), 2u);
    LKDictionary* tile = map->propertiesForGID(2);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(static_cast<LKString*>(tile->objectForKey("kind"))->m_sString, "grass");
    EXPECT_EQ(map->propertiesForGID(3), nullptr);
    EXPECT_EQ(map->layerNamed("ground")->propertyNamed("none"), nullptr);

    // Each failing load returns nullptr: a missing file, a null name, null XML, and a negative map
    // width.
    EXPECT_EQ(LKTMXTiledMap::create("missing.tmx"), nullptr);
    EXPECT_EQ(LKTMXTiledMap::create(nullptr), nullptr);
    EXPECT_EQ(LKTMXTiledMap::createWithXML(nullptr, nullptr), nullptr);
    EXPECT_EQ(mapOf("<map width=\"-2\" height=\"1\" tilewidth=\"32\" tileheight=\"32\"/>"), nullptr);
}

TEST_F(TMXTiledMapTest, LayersDrawInOneCallEachAndTileChangesShowAtOnce)
{
    // 2 x 2: red and green on the top row, blue below the red one.
    LKTMXTiledMap* map = mapOf(mapXml("orthogonal", 2, 2, { { 1, 2, 3, 0 } }));
    ASSERT_NE(map, nullptr);
    LKTMXLayer* layer = map->layerNamed("layer0");
    ASSERT_NE(layer, nullptr);
    unsigned int draws = g_uNumberOfDraws;
    Framebuffer frame = show(map);
    // The whole layer is one quad batch, so it costs exactly one draw.
    EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
    EXPECT_EQ(frame.at(16, 48), kRed);
    EXPECT_EQ(frame.at(48, 48), kGreen);
    EXPECT_EQ(frame.at(16, 16), kBlue);
    EXPECT_EQ(frame.at(48, 16), kBlack);

    // Insert into an empty cell, replace a tile, remove one.
    layer->setTileGID(1, LKPoint(1, 1));
    layer->setTileGID(3, LKPoint(1, 0));
    layer->removeTileAt(LKPoint(0, 0));
    EXPECT_EQ(layer->tileGIDAt(LKPoint(1, 1)), 1u);
    EXPECT_EQ(layer->tileGIDAt(LKPoint(0, 0)), 0u);
    draws = g_uNumberOfDraws;
    frame = render(nullptr);
    EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
    EXPECT_EQ(frame.at(16, 48), kBlack);
    EXPECT_EQ(frame.at(48, 48), kBlue);
    EXPECT_EQ(frame.at(48, 16), kRed);
    EXPECT_EQ(frame.at(16, 16), kBlue);

    // A tile sprite takes over its quad; tileAt twice gives the same one, and changes reach it.
    LKSprite* sprite = layer->tileAt(LKPoint(0, 1));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(layer->tileAt(LKPoint(0, 1)), sprite);
    EXPECT_TRUE(sprite->getPosition().equals(LKPoint(0, 0)));
    EXPECT_EQ(layer->tileAt(LKPoint(0, 0)), nullptr);
    // Setting a GID on the sprite's cell recolours the sprite, which (16,16) then shows as green.
    layer->setTileGID(2, LKPoint(0, 1));
    // A new tile before the sprite's cell moves the sprite's quad along.
    layer->setTileGID(1, LKPoint(0, 0));
    frame = render(nullptr);
    EXPECT_EQ(frame.at(16, 16), kGreen);
    EXPECT_EQ(frame.at(16, 48), kRed);
    // The four quads are one per occupied cell: (0,0), (1,0), (0,1) and (1,1).
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 4u);

    // Removing the sprite takes its cell with it.
    layer->removeChild(sprite, true);
    // Removing the sprite as a child clears the cell's GID as well as its drawing.
    EXPECT_EQ(layer->tileGIDAt(LKPoint(0, 1)), 0u);
    frame = render(nullptr);
    EXPECT_EQ(frame.at(16, 16), kBlack);
    EXPECT_EQ(frame.at(16, 48), kRed);

    // Drawing needs no GIDs: after releaseMap the layer still draws, and answers as empty.
    layer->releaseMap();
    frame = render(nullptr);
    EXPECT_EQ(frame.at(16, 48), kRed);
    EXPECT_EQ(layer->tileGIDAt(LKPoint(0, 0)), 0u);
    EXPECT_EQ(layer->tileAt(LKPoint(0, 0)), nullptr);
    // After releaseMap these edits change nothing. The atlas keeps the three quads left once the
    // sprite was removed.
    layer->setTileGID(2, LKPoint(1, 1));
    layer->removeTileAt(LKPoint(0, 0));
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 3u);
}

TEST_F(TMXTiledMapTest, FlippedTilesDrawTurned)
{
    copyFixture("tilemaps", "flips.tmx");
    LKTMXTiledMap* map = LKTMXTiledMap::create("flips.tmx");
    ASSERT_NE(map, nullptr);
    LKTMXLayer* layer = map->layerNamed("tiles");
    ASSERT_NE(layer, nullptr);
    // tileGIDAt reports GID 4 for this cell with the flip flags stripped from the value.
    EXPECT_EQ(layer->tileGIDAt(LKPoint(1, 0)), 4u);
    Framebuffer frame = show(map);
    // As stored: yellow above magenta.
    EXPECT_EQ(frame.at(16, 28), kYellow);
    EXPECT_EQ(frame.at(16, 4), kMagenta);
    // Diagonal and horizontal flags: turned a quarter clockwise about its centre, yellow on the right.
    EXPECT_EQ(frame.at(60, 16), kYellow);
    EXPECT_EQ(frame.at(36, 16), kMagenta);

    // A sprite asked for keeps the turn.
    LKSprite* sprite = layer->tileAt(LKPoint(1, 0));
    ASSERT_NE(sprite, nullptr);
    // The diagonal plus horizontal flags appear on the sprite as a 90-degree rotation.
    EXPECT_EQ(sprite->getRotation(), 90);
    frame = render(nullptr);
    EXPECT_EQ(frame.at(60, 16), kYellow);
    EXPECT_EQ(frame.at(36, 16), kMagenta);

    // Flags given to setTileGID: vertical alone flips the tile upside down.
    layer->setTileGID(4, LKPoint(0, 0), kLKTMXTileVerticalFlag);
    frame = render(nullptr);
    EXPECT_EQ(frame.at(16, 28), kMagenta);
    EXPECT_EQ(frame.at(16, 4), kYellow);
}

TEST_F(TMXTiledMapTest, PositionsOfTilesByOrientation)
{
    // The maps have ten rows of 32-pixel tiles, so the top orthogonal row sits at y = 9 × 32 =
    // 288. For hexagonal maps the expected x steps by 24, three quarters of a tile. Column 1 sits
    // 16 pixels, half a tile, below column 2.
    const struct {
        const char* orientation;
        unsigned int tileWidth;
        LKPoint cell, position;
    } cases[] = {
        { "orthogonal", 32, LKPoint(0, 0), LKPoint(0, 288) },
        { "orthogonal", 32, LKPoint(9, 9), LKPoint(288, 0) },
        { "isometric", 64, LKPoint(0, 0), LKPoint(288, 288) },
        { "hexagonal", 32, LKPoint(1, 0), LKPoint(24, 272) },
        { "hexagonal", 32, LKPoint(2, 0), LKPoint(48, 288) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.orientation) + " " + std::to_string(c.cell.x));
        const std::string xml = "<map orientation=\"" + std::string(c.orientation)
            + "\" width=\"10\" height=\"10\" tilewidth=\"" + std::to_string(c.tileWidth)
            + "\" tileheight=\"32\"><layer name=\"l\" width=\"10\" height=\"10\"/></map>";
        LKTMXTiledMap* map = mapOf(xml);
        ASSERT_NE(map, nullptr);
        LKTMXLayer* layer = map->layerNamed("l");
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(layer->positionAt(c.cell).equals(c.position)) << layer->positionAt(c.cell).x << ", "
                                                                 << layer->positionAt(c.cell).y;
    }
}

TEST_F(TMXTiledMapTest, EmptyLayersAndPositionsOutsideAnswerAsEmpty)
{
    // A layer without tiles, one whose cells are all empty, and one over a sheet that is missing.
    const std::string missingSheet = "<map orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"32\" "
                                     "tileheight=\"32\"><tileset firstgid=\"1\" tilewidth=\"32\" tileheight=\"32\">"
                                     "<image source=\"nowhere.png\"/></tileset><layer name=\"layer0\" width=\"2\" "
                                     "height=\"1\"><data encoding=\"base64\">"
        + base64Of(littleEndian({ 1, 1 })) + "</data></layer></map>";
    const std::string layers[] = {
        "<map orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"32\" tileheight=\"32\"><layer "
        "name=\"layer0\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,1</data></layer></map>",
        mapXml("orthogonal", 2, 1, { { 0, 0 } }),
        missingSheet,
    };
    for (const std::string& xml : layers) {
        // The trace keeps only the first 160 characters of the XML.
        SCOPED_TRACE(xml.substr(0, 160));
        LKTMXTiledMap* map = mapOf(xml);
        ASSERT_NE(map, nullptr);
        LKTMXLayer* layer = map->layerNamed("layer0");
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getTileSet(), nullptr);
        EXPECT_EQ(layer->tileGIDAt(LKPoint(0, 0)), 0u);
        EXPECT_EQ(layer->tileAt(LKPoint(0, 0)), nullptr);
        // Edits to such a layer are ignored. The layer draws nothing, and no draw call is counted.
        layer->setTileGID(1, LKPoint(0, 0));
        layer->removeTileAt(LKPoint(1, 0));
        const unsigned int draws = g_uNumberOfDraws;
        Framebuffer frame = show(map);
        EXPECT_EQ(g_uNumberOfDraws, draws);
        EXPECT_EQ(frame.at(16, 16), kBlack);
    }

    LKTMXTiledMap* map = mapOf(mapXml("orthogonal", 2, 2, { { 1, 2, 3, 4 } }));
    ASSERT_NE(map, nullptr);
    LKTMXLayer* layer = map->layerNamed("layer0");
    // Negative cells, cells past the width or height, a fraction below zero, NaN and a huge value
    // are all treated as outside. Reads answer empty, and writes leave the four quads untouched.
    const LKPoint outside[] = { LKPoint(-1, 0), LKPoint(2, 0), LKPoint(0, 2), LKPoint(0, -0.5f),
        LKPoint(NAN, 0), LKPoint(1e30f, 0) };
    for (const LKPoint& p : outside) {
        SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y);
        EXPECT_EQ(layer->tileGIDAt(p), 0u);
        EXPECT_EQ(layer->tileAt(p), nullptr);
        layer->setTileGID(1, p);
        layer->removeTileAt(p);
    }
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 4u);
    // Children come only from tileAt.
    layer->addChild(LKSprite::create());
    EXPECT_EQ(layer->getChildrenCount(), 0u);
}

TEST_F(TMXTiledMapTest, ALayerBeyondTheAtlasIsBuiltEmptyAndTheMapStillLoads)
{
    // 256 × 256 = 65536 tiles. The first layer fills every cell with GID 2, and the second holds a
    // single GID 1.
    const std::vector<unsigned int> full(256 * 256, 2);
    std::vector<unsigned int> one(256 * 256, 0);
    one[0] = 1;
    const std::string xml = mapXml("orthogonal", 256, 256, { full, one });
    {
        // The block confines WideIndices(false) to the first load. The second load runs under
        // WideIndices(true).
        WideIndices narrow(false);
        ::testing::internal::CaptureStdout();
        LKTMXTiledMap* map = mapOf(xml);
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_NE(map, nullptr);
        // In this setting the limit is 16384 quads, as the log reports. layer0 is built with no
        // atlas and reads as empty.
        EXPECT_NE(log.find("layer 'layer0' has 65536 tiles, more than the 16384"), std::string::npos) << log;
        LKTMXLayer* big = map->layerNamed("layer0");
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(big->getTextureAtlas(), nullptr);
        EXPECT_EQ(big->tileGIDAt(LKPoint(0, 0)), 0u);
        // The other layer is whole.
        EXPECT_EQ(map->layerNamed("layer1")->tileGIDAt(LKPoint(0, 0)), 1u);
    }
    WideIndices wide(true);
    LKTMXTiledMap* map = mapOf(xml);
    ASSERT_NE(map, nullptr);
    LKTMXLayer* big = map->layerNamed("layer0");
    ASSERT_NE(big->getTextureAtlas(), nullptr);
    EXPECT_EQ(big->getTextureAtlas()->getTotalQuads(), 65536u);
    // Scaled so that the whole map fits the window, pixel centres off the tiles' edges: all green, one
    // draw a layer.
    map->setScale(60.0f / (256 * 32));
    // Hiding layer1 makes the single counted draw belong to layer0 and all 65536 of its quads.
    map->layerNamed("layer1")->setVisible(false);
    const unsigned int draws = g_uNumberOfDraws;
    Framebuffer frame = show(map);
    EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
    EXPECT_EQ(frame.at(1, 1), kGreen);
    EXPECT_EQ(frame.at(58, 58), kGreen);
    EXPECT_EQ(frame.at(62, 62), kBlack);
}

TEST_F(TMXTiledMapTest, VertexZFromTheLayersProperties)
{
    // With one column, quad index equals row. A number sets the same z on every row. "automatic"
    // gives -3, -2, -1 from the top row down.
    const struct {
        const char* value;
        std::vector<float> rows;
    } cases[] = {
        { "-3", { -3, -3, -3 } },
        { "automatic", { -3, -2, -1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string xml = "<map orientation=\"orthogonal\" width=\"1\" height=\"3\" tilewidth=\"32\" "
                                "tileheight=\"32\"><tileset firstgid=\"1\" tilewidth=\"32\" tileheight=\"32\">"
                                "<image source=\"sheet.png\"/></tileset><layer name=\"l\" width=\"1\" height=\"3\">"
                                "<properties><property name=\"lk_vertexz\" value=\""
            + std::string(c.value)
            + "\"/><property name=\"lk_alpha_func\" value=\"0.5\"/></properties><data encoding=\"base64\">"
            + base64Of(littleEndian({ 1, 1, 1 })) + "</data></layer></map>";
        LKTMXTiledMap* map = mapOf(xml);
        ASSERT_NE(map, nullptr);
        LKTMXLayer* layer = map->layerNamed("l");
        const lkV3F_C4B_T2F_Quad* quads = layer->getTextureAtlas()->getQuads();
        for (unsigned int row = 0; row < 3; ++row)
            EXPECT_EQ(quads[row].bl.vertices.z, c.rows[row]) << row;
        // The property keeps the exact string it was given.
        EXPECT_EQ(static_cast<LKString*>(layer->propertyNamed("lk_vertexz"))->m_sString, c.value);
    }
}

TEST_F(TMXTiledMapTest, ALayerTakesItsTilesOverFromTheInformation)
{
    // The layer is built directly from the parsed map info rather than through a tiled map.
    LKTMXMapInfo* info = LKTMXMapInfo::formatWithXML(mapXml("orthogonal", 2, 1, { { 1, 2 } }).c_str(),
        (bundle.path() + "/res").c_str());
    ASSERT_NE(info, nullptr);
    LKTMXLayerInfo* layerInfo = static_cast<LKTMXLayerInfo*>(info->getLayers()->objectAtIndex(0));
    LKTMXTilesetInfo* tileset = static_cast<LKTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0));
    LKTMXLayer* first = LKTMXLayer::create(tileset, layerInfo, info);
    ASSERT_NE(first, nullptr);
    first->setupTiles();
    // After create and setupTiles the layer holds the tiles, and the record has neither ownership
    // nor a pointer to them.
    EXPECT_FALSE(layerInfo->m_bOwnTiles);
    EXPECT_EQ(layerInfo->m_pTiles, nullptr);
    EXPECT_EQ(first->tileGIDAt(LKPoint(1, 0)), 2u);
    // A second layer from the same record finds no tiles left to share.
    LKTMXLayer* second = LKTMXLayer::create(tileset, layerInfo, info);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->tileGIDAt(LKPoint(1, 0)), 0u);

    // Without layer info or map info, create returns nullptr.
    EXPECT_EQ(LKTMXLayer::create(tileset, nullptr, info), nullptr);
    EXPECT_EQ(LKTMXLayer::create(tileset, layerInfo, nullptr), nullptr);
}

} // namespace
