/*
 * Checks the TMX reader, LKTMXMapInfo, on maps read from bundle files and from XML strings. It
 * covers map and layer attributes, tilesets inline and in their own files, tile properties,
 * decoded layer tiles, object groups with their coordinates and points, and what the reader
 * refuses and logs. mapXml and readLayer wrap a body in an orthogonal map of 32-pixel tiles, and
 * text, layerAt and tilesOf unpack what the reader built. Logging tests reset LKLoadFailureLog,
 * capture stdout around a load and compare whole lines, since a failure is logged only on its
 * first load. TearDown clears the global cipher key and sign, which two tests set.
 */
#include "BundleSceneTest.h"
#include "EncodedData.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKString.h"
#include "base/LKXXTEAState.h"
#include "base/xxtea.h"
#include "nodes/LKTMXObjectGroup.h"
#include "nodes/LKTMXTiledMap.h"
#include "nodes/LKTMXXMLParser.h"
#include "platform/LKLoadFailureLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace lark;
using lark::testing::base64Of;
using lark::testing::deflated;
using lark::testing::littleEndian;

namespace {

// An orthogonal map of 32-pixel tiles with the given size and body.
std::string mapXml(const std::string& size, const std::string& body)
{
    // The size attributes go in as raw text, so a test can hand the reader widths and heights that
    // are negative, fractional or not numbers at all.
    return "<?xml version=\"1.0\"?><map orientation=\"orthogonal\" " + size
        + " tilewidth=\"32\" tileheight=\"32\">" + body + "</map>";
}

std::string text(LKObject* object)
{
    LKString* string = dynamic_cast<LKString*>(object);
    return string ? string->m_sString : "<none>";
}

LKTMXLayerInfo* layerAt(LKTMXMapInfo* info, unsigned int index)
{
    // The cast is unchecked, and the index must be below the layer count, which the tests assert
    // or know beforehand.
    return static_cast<LKTMXLayerInfo*>(info->getLayers()->objectAtIndex(index));
}

std::vector<unsigned int> tilesOf(LKTMXLayerInfo* layer)
{
    // A layer whose data was not read has no tile array, which the tests express as an empty
    // vector; otherwise cellCount entries are copied.
    if (!layer->m_pTiles)
        return {};
    return std::vector<unsigned int>(layer->m_pTiles, layer->m_pTiles + layer->cellCount());
}

class TMXMapInfoTest : public lark::testing::BundleSceneTest {
protected:
    void TearDown() override
    {
        // The key is cleared before the base teardown, so a key set by one test cannot decipher,
        // or refuse, files in the next.
        LKXXTEAState::cleanupKeyAndSign();
        BundleSceneTest::TearDown();
    }

    // The map read from the text, and the tiles of its only layer.
    LKTMXMapInfo* readLayer(const std::string& size, const std::string& layer)
    {
        // The resource path is empty, so string maps here name no tileset files that would need
        // finding.
        return LKTMXMapInfo::formatWithXML(mapXml(size, layer).c_str(), "");
    }
};

TEST_F(TMXMapInfoTest, ReadsMapLayersTilesetsPropertiesAndObjects)
{
    copyFixture("tilemaps", "ortho.tmx");
    LKTMXMapInfo* info = LKTMXMapInfo::formatWithTMXFile("ortho.tmx");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getOrientation(), LKTMXOrientationOrtho);
    EXPECT_TRUE(info->getMapSize().equals(LKSize(4, 3)));
    EXPECT_TRUE(info->getTileSize().equals(LKSize(32, 32)));
    EXPECT_EQ(text(info->getProperties()->objectForKey("title")), "fixture");
    // Together, the fixture's layers use every encoding and compression, so all the flags are set.
    EXPECT_EQ(info->getLayerAttribs(), TMXLayerAttribNone | TMXLayerAttribBase64 | TMXLayerAttribGzip | TMXLayerAttribZlib);
    // The file name is stored resolved to its full path under the bundle's res folder, and the
    // tileset image is resolved likewise.
    EXPECT_STREQ(info->getTMXFileName(), (bundle.path() + "/res/ortho.tmx").c_str());

    ASSERT_EQ(info->getTilesets()->count(), 1u);
    LKTMXTilesetInfo* tileset = static_cast<LKTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0));
    EXPECT_EQ(tileset->m_sName, "sheet");
    EXPECT_EQ(tileset->m_uFirstGid, 1u);
    EXPECT_TRUE(tileset->m_tTileSize.equals(LKSize(32, 32)));
    EXPECT_EQ(tileset->m_sSourceImage, bundle.path() + "/res/sheet.png");
    // Tile properties are keyed by GID.
    LKDictionary* tile = dynamic_cast<LKDictionary*>(info->getTileProperties()->objectForKey(2));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(text(tile->objectForKey("kind")), "grass");

    ASSERT_EQ(info->getLayers()->count(), 5u);
    const struct {
        const char* name;
        std::vector<unsigned int> tiles;
        bool visible;
        unsigned char opacity;
        LKPoint offset;
    } layers[] = {
        { "ground", { 1, 2, 0, 3, 0, 4, 1, 0, 2, 0, 0, 1 }, true, 127, LKPointZero },
        { "zlib", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3 }, true, 255, LKPointZero },
        // Plain base64 after compressed layers: each data element goes by its own compression.
        { "plain", { 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, true, 255, LKPoint(1, 2) },
        // CSV is not read: no tiles.
        { "csv", {}, true, 255, LKPointZero },
        { "hidden", std::vector<unsigned int>(12, 1), false, 255, LKPointZero },
    };
    for (unsigned int i = 0; i < 5; ++i) {
        SCOPED_TRACE(layers[i].name);
        LKTMXLayerInfo* layer = layerAt(info, i);
        EXPECT_EQ(layer->m_sName, layers[i].name);
        EXPECT_TRUE(layer->m_tLayerSize.equals(LKSize(4, 3)));
        EXPECT_EQ(tilesOf(layer), layers[i].tiles);
        EXPECT_EQ(layer->m_bVisible, layers[i].visible);
        EXPECT_EQ(layer->m_cOpacity, layers[i].opacity);
        EXPECT_TRUE(layer->m_tOffset.equals(layers[i].offset));
        EXPECT_TRUE(layer->m_bOwnTiles);
        // Every layer here keeps min and max GID at 100000 and 0 rather than the range of its
        // tiles.
        EXPECT_EQ(layer->m_uMinGID, 100000u);
        EXPECT_EQ(layer->m_uMaxGID, 0u);
    }

    ASSERT_EQ(info->getObjectGroups()->count(), 2u);
    LKTMXObjectGroup* spawns = static_cast<LKTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
    EXPECT_STREQ(spawns->getGroupName(), "spawns");
    EXPECT_EQ(text(spawns->propertyNamed("team")), "red");
    ASSERT_EQ(spawns->getObjects()->count(), 3u);
    LKDictionary* hero = spawns->objectNamed("hero");
    ASSERT_NE(hero, nullptr);
    // The first of the two heroes; its bottom edge 3 x 32 - 32 - 16 up from the bottom of the map.
    const std::vector<std::pair<const char*, const char*>> expected = { { "name", "hero" }, { "type", "player" },
        { "x", "32" }, { "y", "48" }, { "width", "16" }, { "height", "16" }, { "gid", "" }, { "hp", "10" } };
    // An object without a gid has an empty string for it. Custom properties such as hp sit in the
    // same dictionary as the attributes.
    for (const auto& entry : expected)
        EXPECT_EQ(text(hero->objectForKey(entry.first)), entry.second) << entry.first;
    LKDictionary* path = spawns->objectNamed("path");
    ASSERT_NE(path, nullptr);
    LKArray* points = dynamic_cast<LKArray*>(path->objectForKey("points"));
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->count(), 3u);
    const char* xs[] = { "0", "32", "32" };
    // Polyline points are kept as written, relative to the object, with no flip of y.
    const char* ys[] = { "0", "0", "-32" };
    for (unsigned int i = 0; i < 3; ++i) {
        LKDictionary* point = static_cast<LKDictionary*>(points->objectAtIndex(i));
        EXPECT_EQ(text(point->objectForKey("x")), xs[i]);
        EXPECT_EQ(text(point->objectForKey("y")), ys[i]);
    }
    // The second group of that name has an offset of one tile to the right.
    LKTMXObjectGroup* second = static_cast<LKTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(1));
    EXPECT_TRUE(second->getPositionOffset().equals(LKPoint(32, 0)));
    // An unknown object name and a null property name both give null rather than failing.
    EXPECT_EQ(spawns->objectNamed("nobody"), nullptr);
    EXPECT_EQ(spawns->propertyNamed(nullptr), nullptr);
}

TEST_F(TMXMapInfoTest, ExternalTilesetsTakeTheMapsFirstGidAndNameNoFurtherFile)
{
    for (const char* name : { "external.tmx", "sheet.tsx" })
        copyFixture("tilemaps", name);
    LKTMXMapInfo* info = LKTMXMapInfo::formatWithTMXFile("external.tmx");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets()->count(), 1u);
    LKTMXTilesetInfo* tileset = static_cast<LKTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0));
    // The tileset takes its name and its first GID of 5 from the map's tileset element, and its
    // image path resolves beside the map in res.
    EXPECT_EQ(tileset->m_sName, "external");
    EXPECT_EQ(tileset->m_uFirstGid, 5u);
    EXPECT_EQ(tileset->m_sSourceImage, bundle.path() + "/res/sheet.png");
    // The tsx's tile properties are keyed from the map's first GID, so they land at 5.
    LKDictionary* tile = dynamic_cast<LKDictionary*>(info->getTileProperties()->objectForKey(5));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(text(tile->objectForKey("from")), "tsx");
    EXPECT_EQ(tilesOf(layerAt(info, 0)), std::vector<unsigned int>({ 5, 8 }));

    // A string document finds its tileset files under the resource path.
    const std::string xml = fixture("tilemaps/external.tmx");
    // Passing res as the resource path lets the string document find the tsx that the file load
    // found beside the map.
    LKTMXMapInfo* fromText = LKTMXMapInfo::formatWithXML(xml.c_str(), (bundle.path() + "/res").c_str());
    ASSERT_NE(fromText, nullptr);
    ASSERT_EQ(fromText->getTilesets()->count(), 1u);
    EXPECT_EQ(static_cast<LKTMXTilesetInfo*>(fromText->getTilesets()->objectAtIndex(0))->m_uFirstGid, 5u);
}

TEST_F(TMXMapInfoTest, LayerAttributesReadAsTheCLibraryReadsThem)
{
    // visible="false" leaves the layer visible, and only "0" hides it. Opacity is the value times
    // 255 held in a byte: 0.5 gives 127.5, kept as 127, and 2 gives 510, held as 510 - 256 = 254.
    // NaN gives 0 and 1e30 gives 255.
    const struct {
        const char* attributes;
        bool visible;
        unsigned char opacity;
    } cases[] = {
        { "", true, 255 },
        { "visible=\"false\"", true, 255 },
        { "visible=\"0\"", false, 255 },
        { "opacity=\"0.5\"", true, 127 },
        { "opacity=\"2\"", true, 254 },
        { "opacity=\"nan\"", true, 0 },
        { "opacity=\"1e30\"", true, 255 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        LKTMXMapInfo* info = readLayer("width=\"1\" height=\"1\"",
            std::string("<layer name=\"l\" width=\"1\" height=\"1\" ") + c.attributes + "/>");
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(layerAt(info, 0)->m_bVisible, c.visible);
        EXPECT_EQ(layerAt(info, 0)->m_cOpacity, c.opacity);
    }

    // An object at y 32 with height 16 in a 10 x 10 map of 32-pixel tiles.
    LKTMXMapInfo* info = readLayer("width=\"10\" height=\"10\"",
        "<objectgroup name=\"g\"><object y=\"32\" height=\"16\"/></objectgroup>"
        "<objectgroup name=\"far\" x=\"1e30\"><object x=\"5\"/></objectgroup>");
    ASSERT_NE(info, nullptr);
    LKDictionary* object = static_cast<LKDictionary*>(
        static_cast<LKTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0))->getObjects()->objectAtIndex(0));
    // The map is 10 x 32 = 320 pixels high, and y is flipped to the object's bottom edge: 320 - 32
    // - 16 = 272.
    EXPECT_EQ(text(object->objectForKey("y")), "272");
    // An offset past what an int holds stops at its largest value.
    LKDictionary* far = static_cast<LKDictionary*>(
        static_cast<LKTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(1))->getObjects()->objectAtIndex(0));
    // x 5 plus that held offset also stays at 2147483647.
    EXPECT_EQ(text(far->objectForKey("x")), "2147483647");
}

TEST_F(TMXMapInfoTest, LayerDataIsReadOnlyWhenItHoldsEveryCell)
{
    // Four GIDs in little-endian order, the last with its top bit set; that bit must survive
    // decoding unchanged.
    const std::string four = littleEndian({ 1, 2, 3, 0x80000004u });
    const std::string data = "<data encoding=\"base64\"";
    // Only data that decodes to at least width x height GIDs, 4 here, gives tiles. Plain data,
    // gzip with blanks around its base64, and longer data cut to its first four are read. The zlib
    // case deflates 64 MiB of 0x01 bytes as the gzip case does, and only the first 16 bytes become
    // tiles, each 0x01010101. 12 bytes, a gzip claim over raw bytes, bad base64, csv and XML give
    // no tiles.
    const struct {
        const char* what;
        std::string layer;
        std::vector<unsigned int> tiles;
    } cases[] = {
        { "plain", data + ">" + base64Of(four) + "</data>", { 1, 2, 3, 0x80000004u } },
        { "gzip", data + " compression=\"gzip\">\n  " + base64Of(deflated(four, 31)) + "\n</data>", { 1, 2, 3, 0x80000004u } },
        // Longer data: the first width x height GIDs, also from a stream that would inflate to 64 MiB.
        { "longer", data + ">" + base64Of(four + littleEndian({ 9, 9 })) + "</data>", { 1, 2, 3, 0x80000004u } },
        { "long stream", data + " compression=\"zlib\">" + base64Of(deflated(std::string(64u << 20, '\1'), 31)) + "</data>",
            { 0x01010101u, 0x01010101u, 0x01010101u, 0x01010101u } },
        { "shorter", data + ">" + base64Of(four.substr(0, 12)) + "</data>", {} },
        { "not compressed", data + " compression=\"gzip\">" + base64Of(four) + "</data>", {} },
        { "not base64", data + ">!!!!</data>", {} },
        { "csv", "<data encoding=\"csv\">1,2,3,4</data>", {} },
        { "xml", "<data><tile gid=\"1\"/><tile gid=\"2\"/><tile gid=\"3\"/><tile gid=\"4\"/></data>", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LKTMXMapInfo* info
            = readLayer("width=\"2\" height=\"2\"", "<layer name=\"l\" width=\"2\" height=\"2\">" + c.layer + "</layer>");
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(tilesOf(layerAt(info, 0)), c.tiles);
    }
}

// A layer's cells in XML form are tile elements too; they are no tileset's tiles.
TEST_F(TMXMapInfoTest, LayerDataTilesLeaveTheTilesetsTilePropertiesAlone)
{
    // One tileset whose tile 0 carries kind=wall; with a first GID of 1, those are GID 1's
    // properties.
    const std::string tileset
        = "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" tileheight=\"32\">"
          "<tile id=\"0\"><properties><property name=\"kind\" value=\"wall\"/></properties>"
          "</tile></tileset>";
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        { "xml", "<data><tile gid=\"1\"/><tile gid=\"2\"/><tile/><tile gid=\"1\"/></data>" },
        { "xml with a property after",
            "<data><tile gid=\"1\"/></data><property name=\"kind\" value=\"floor\"/>" },
        { "base64 holding tile elements", "<data encoding=\"base64\"><tile gid=\"1\"/>AQAAAA==</data>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LKTMXMapInfo* info = readLayer("width=\"2\" height=\"2\"",
            tileset + "<layer name=\"l\" width=\"2\" height=\"2\">" + c.data + "</layer>");
        ASSERT_NE(info, nullptr);
        // In each case, the layer's tile elements and a property after the data must leave exactly
        // that one entry, still wall.
        EXPECT_EQ(info->getTileProperties()->count(), 1u);
        LKDictionary* first = dynamic_cast<LKDictionary*>(info->getTileProperties()->objectForKey(1));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(text(first->objectForKey("kind")), "wall");
    }
}

// What the reader does not read is left out plainly, each with one log line that names it.
TEST_F(TMXMapInfoTest, WhatIsNotReadIsLoggedOnceAndLeftOut)
{
    // Four GIDs as base64, valid data for a 2 x 2 layer, so a case that still gets no tiles shows
    // the refusal comes from its encoding or compression.
    const std::string four = base64Of(littleEndian({ 1, 2, 3, 4 }));
    const std::string layer = "<layer name=\"ground\" width=\"2\" height=\"2\">";
    const std::string only = "; only base64, optionally gzip or zlib, is read";
    const struct {
        const char* what;
        std::string orientation;
        std::string body;
        std::string line;
        bool tiles;
    } cases[] = {
        { "csv", "orthogonal", layer + "<data encoding=\"csv\">1,2,3,4</data></layer>",
            "layer 'ground' is in csv encoding" + only, false },
        { "xml", "orthogonal", layer + "<data><tile gid=\"1\"/><tile gid=\"2\"/></data></layer>",
            "layer 'ground' is in XML encoding" + only, false },
        // Not taken for uncompressed data, which these bytes would make.
        { "zstd", "orthogonal",
            layer + "<data encoding=\"base64\" compression=\"zstd\">" + four + "</data></layer>",
            "layer 'ground' is compressed with zstd" + only, false },
        { "lzma", "orthogonal", layer + "<data encoding=\"base64\" compression=\"lzma\">AQAA</data></layer>",
            "layer 'ground' is compressed with lzma" + only, false },
        { "chunks", "orthogonal",
            layer + "<data encoding=\"base64\"><chunk x=\"0\" y=\"0\">" + four
                + "</chunk><chunk x=\"2\" y=\"0\">" + four + "</chunk></data></layer>",
            "layer 'ground' is in chunks of an infinite map, which are not read as such", true },
        { "staggered", "staggered", layer + "<data encoding=\"base64\">" + four + "</data></layer>",
            "the orientation 'staggered' is not read; only orthogonal, isometric and hexagonal are", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStdout();
        // The XML string has no file name, which is why the expected log prefix holds an empty
        // name between two colons.
        LKTMXMapInfo* info = LKTMXMapInfo::formatWithXML(("<map orientation=\"" + c.orientation
                                                             + "\" width=\"2\" height=\"2\" tilewidth=\"8\" "
                                                               "tileheight=\"8\">"
                                                             + c.body + "</map>")
                                                             .c_str(),
            "");
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_NE(info, nullptr);
        // Whatever the orientation attribute says, staggered included, the reported orientation is
        // orthogonal.
        EXPECT_EQ(info->getOrientation(), LKTMXOrientationOrtho);
        // Chunked and staggered layers still get tiles; the unsupported encodings and compressions
        // get none.
        EXPECT_EQ(layerAt(info, 0)->m_pTiles != nullptr, c.tiles);
        EXPECT_EQ(log, "Lark: LKTMXMapInfo: : " + c.line + "\n");
    }
}

TEST_F(TMXMapInfoTest, SizesThatCannotBeHeldRefuseTheMap)
{
    const struct {
        const char* size;
        // Sizes up to 4096 x 4096 load, and a zero width is allowed. One more column, negatives,
        // fractions, NaN, infinity and 16777218 refuse the map.
        bool loads;
    } sizes[] = {
        { "width=\"4096\" height=\"4096\"", true },
        { "width=\"0\" height=\"7\"", true },
        { "width=\"4097\" height=\"4096\"", false },
        { "width=\"-1\" height=\"2\"", false },
        { "width=\"2.5\" height=\"2\"", false },
        { "width=\"nan\" height=\"2\"", false },
        { "width=\"inf\" height=\"0\"", false },
        { "width=\"16777218\" height=\"0\"", false },
    };
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.size);
        // Each size is tried on the map element and again on a layer inside a 1 x 1 map, and both
        // must agree.
        EXPECT_EQ(LKTMXMapInfo::formatWithXML(mapXml(s.size, "").c_str(), "") != nullptr, s.loads);
        // With data, whose size check logs the size as read.
        const std::string layer = std::string("<layer name=\"l\" ") + s.size
            + "><data encoding=\"base64\">AQAAAA==</data></layer>";
        EXPECT_EQ(readLayer("width=\"1\" height=\"1\"", layer) != nullptr, s.loads);
    }
    // Empty or null text and a missing or null file name give null.
    EXPECT_EQ(LKTMXMapInfo::formatWithXML("", ""), nullptr);
    EXPECT_EQ(LKTMXMapInfo::formatWithXML(nullptr, ""), nullptr);
    EXPECT_EQ(LKTMXMapInfo::formatWithTMXFile("missing.tmx"), nullptr);
    EXPECT_EQ(LKTMXMapInfo::formatWithTMXFile(nullptr), nullptr);
}

// Tiles of the map or of a tileset (inline or in its own file) that are no finite size, negative or
// too large refuse the map with one line; a layer refused for its size has only that line.
TEST_F(TMXMapInfoTest, TileSizesThatCannotBeHeldRefuseTheMapWithOneLine)
{
    // The failure log is reset so that each case's line is its first.
    LKLoadFailureLog::reset();
    const std::string bad = "<layer name=\"l\" ";
    const std::string data = "><data encoding=\"base64\">AQAAAA==</data></layer>";
    // A zero or fractional tile size and a height of 16777216 load with no line. Infinity, NaN,
    // plus or minus 1e38 and 16777218 refuse the map. Numbers in the lines are printed with six
    // significant digits, so 16777218 shows as 1.67772e+07 and 1e38 as 1e+38.
    const struct {
        const char* what;
        std::string tiles;
        std::string body;
        std::string tsx;
        std::string line;
    } cases[] = {
        { "whole", "tilewidth=\"32\" tileheight=\"16777216\"", "", "", "" },
        { "none", "tilewidth=\"0\" tileheight=\"2.5\"", "", "", "" },
        { "inf x nan", "tilewidth=\"inf\" tileheight=\"nan\"", "", "",
            "tiles of inf x nan pixels are refused" },
        { "1e38", "tilewidth=\"1e38\" tileheight=\"32\"", "", "", "tiles of 1e+38 x 32 pixels are refused" },
        { "-1e38", "tilewidth=\"32\" tileheight=\"-1e38\"", "", "",
            "tiles of 32 x -1e+38 pixels are refused" },
        { "too wide", "tilewidth=\"16777218\" tileheight=\"32\"", "", "",
            "tiles of 1.67772e+07 x 32 pixels are refused" },
        { "tileset", "tilewidth=\"32\" tileheight=\"32\"",
            "<tileset name=\"t\" firstgid=\"1\" tilewidth=\"-inf\" tileheight=\"32\"/>", "",
            "tileset 't' with tiles of -inf x 32 pixels is refused" },
        { "tileset file", "tilewidth=\"32\" tileheight=\"32\"",
            "<tileset firstgid=\"1\" source=\"bad.tsx\"/>",
            "<tileset name=\"f\" tilewidth=\"32\" tileheight=\"1e38\"/>",
            "tileset 'f' with tiles of 32 x 1e+38 pixels is refused" },
        { "negative layer", "tilewidth=\"32\" tileheight=\"32\"", bad + "width=\"-1\" height=\"2\"" + data,
            "", "layer 'l' of -1 x 2 tiles is refused" },
        { "part layer", "tilewidth=\"32\" tileheight=\"32\"", bad + "width=\"2.5\" height=\"2\"" + data, "",
            "layer 'l' of 2.5 x 2 tiles is refused" },
        { "nan layer", "tilewidth=\"32\" tileheight=\"32\"", bad + "width=\"nan\" height=\"2\"" + data, "",
            "layer 'l' of nan x 2 tiles is refused" },
        { "huge layer", "tilewidth=\"32\" tileheight=\"32\"", bad + "width=\"4097\" height=\"4096\"" + data,
            "", "layer 'l' of 4097 x 4096 tiles is refused" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // bad.tsx is written in every case, empty where the map names no tileset file, and
        // tiles.tmx is rewritten at the same path each time.
        bundle.write("res/bad.tsx", c.tsx);
        const std::string path = bundle.write("res/tiles.tmx",
            "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" " + c.tiles + ">" + c.body + "</map>");
        ::testing::internal::CaptureStdout();
        LKTMXMapInfo* info = LKTMXMapInfo::formatWithTMXFile("tiles.tmx");
        const std::string log = ::testing::internal::GetCapturedStdout();
        // A map loads exactly when the case expects no line, and then nothing at all is logged; a
        // logged line names the map's full path.
        EXPECT_EQ(info != nullptr, c.line.empty());
        EXPECT_EQ(log, c.line.empty() ? "" : "Lark: LKTMXMapInfo: " + path + ": " + c.line + "\n");
    }
}

// Object coordinates are numbers as written ("1e+06" too); beyond int's range they stop at its ends
// rather than wrap, as offsets do.
TEST_F(TMXMapInfoTest, ObjectCoordinatesAreReadAsNumbersAndHeldWithinInt)
{
    // Coordinates are truncated: x 10.5 gives 10, and y 32.9 with height 16 gives 320 - 32 - 16 =
    // 272; y -1e+06 flips to 320 + 1000000 = 1000320. y 5e9 is held at INT_MAX, so 320 -
    // 2147483647 = -2147483327. -5e9 is held at INT_MIN, and 320 minus that is held at INT_MAX. A
    // height of 4294967296 is held like y, NaN becomes 0, and infinity is held like a large value.
    const struct {
        const char* attributes;
        const char* x;
        const char* y;
    } objects[] = {
        { "x=\"10.5\" y=\"32.9\" height=\"16\"", "10", "272" },
        { "x=\"1e+06\" y=\"-1e+06\"", "1000000", "1000320" },
        // 320 - 2147483647: the coordinate stops at int's end before the map's height is taken off.
        { "x=\"3000000000\" y=\"5000000000\"", "2147483647", "-2147483327" },
        { "x=\"-3000000000\" y=\"-5000000000\"", "-2147483648", "2147483647" },
        { "height=\"4294967296\"", "0", "-2147483327" },
        { "x=\"nan\" y=\"inf\"", "0", "-2147483327" },
    };
    for (const auto& c : objects) {
        SCOPED_TRACE(c.attributes);
        LKTMXMapInfo* info = readLayer("width=\"10\" height=\"10\"",
            std::string("<objectgroup name=\"g\"><object name=\"o\" ") + c.attributes + "/></objectgroup>");
        ASSERT_NE(info, nullptr);
        LKDictionary* object
            = static_cast<LKTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0))->objectNamed("o");
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(text(object->objectForKey("x")), c.x);
        EXPECT_EQ(text(object->objectForKey("y")), c.y);
    }

    LKTMXMapInfo* info = readLayer("width=\"10\" height=\"10\"",
        "<objectgroup name=\"g\"><object name=\"o\"><polygon points=\"3000000000,-3000000000 1e+06,2.5\"/>"
        "</object></objectgroup>");
    ASSERT_NE(info, nullptr);
    LKArray* points
        = dynamic_cast<LKArray*>(static_cast<LKTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0))
                                     ->objectNamed("o")
                                     ->objectForKey("points"));
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->count(), 2u);
    // Polygon points are held the same way, at INT_MAX and INT_MIN, and 2.5 truncates to 2; their
    // y is not flipped.
    const char* expected[][2] = { { "2147483647", "-2147483648" }, { "1000000", "2" } };
    for (unsigned int i = 0; i < 2; ++i) {
        LKDictionary* point = static_cast<LKDictionary*>(points->objectAtIndex(i));
        EXPECT_EQ(text(point->objectForKey("x")), expected[i][0]);
        EXPECT_EQ(text(point->objectForKey("y")), expected[i][1]);
    }
}

// A map that cannot be read logs one line naming the file and why, however often it is asked for;
// a refused size has its own line and no second one.
TEST_F(TMXMapInfoTest, MapsThatCannotBeReadAreLoggedOnceWithTheirReason)
{
    LKLoadFailureLog::reset();
    // Four kinds of unreadable file: an empty one, a folder with a map's name, a map too large,
    // and one enciphered under a different key.
    const std::string empty = bundle.write("res/empty.tmx", "");
    const std::string folder = bundle.makeFolder("res/folder.tmx");
    const std::string huge = bundle.write("res/huge.tmx", mapXml("width=\"5000\" height=\"5000\"", ""));
    xxtea_long length = 0;
    // The map is enciphered under a key other than the one set below and written after the
    // two-byte sign. The reader therefore sees the sign but cannot decipher the rest.
    unsigned char* cipher = xxtea_encrypt(reinterpret_cast<const unsigned char*>("<map/>"), 6,
        reinterpret_cast<const unsigned char*>("other-key"), 9, &length);
    ASSERT_NE(cipher, nullptr);
    const std::string secret
        = bundle.write("res/secret.tmx", "XT" + std::string(reinterpret_cast<char*>(cipher), length));
    delete[] cipher;
    // The key and sign are set only after the files are written; TearDown clears them.
    LKXXTEAState::setKeyAndSign("tile-key", 8, "XT", 2);

    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        { "missing.tmx", "Lark: LKTMXMapInfo: cannot load the map 'missing.tmx': no such file\n" },
        { "empty.tmx", "Lark: LKTMXMapInfo: cannot load the map '" + empty + "': an empty file\n" },
        { "folder.tmx", "Lark: LKTMXMapInfo: cannot load the map '" + folder + "': not a readable file\n" },
        { "secret.tmx",
            "Lark: LKTMXMapInfo: cannot load the map '" + secret
                + "': it does not decipher under the script key\n" },
        { "huge.tmx", "Lark: LKTMXMapInfo: " + huge + ": a map of 5000 x 5000 tiles is refused\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(LKTMXTiledMap::create(c.name), nullptr);
        const std::string first = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(first, c.line);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(LKTMXTiledMap::create(c.name), nullptr);
        const std::string again = ::testing::internal::GetCapturedStdout();
        // A second create logs no "cannot load" line. Every case but the huge map logs nothing at
        // all, while the huge map's size line may come again.
        EXPECT_EQ(again.find("cannot load"), std::string::npos) << again;
        if (std::string(c.name) != "huge.tmx") {
            EXPECT_EQ(again, "");
        }
    }
}

TEST_F(TMXMapInfoTest, TilesetFilesThatCannotBeReadAreLoggedOnceWithTheirReason)
{
    LKLoadFailureLog::reset();
    bundle.write("res/empty.tsx", "");
    const struct {
        const char* source;
        const char* reason;
    } cases[] = {
        { "gone.tsx", "no such file" },
        { "empty.tsx", "an empty file" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string map = bundle.write(std::string("res/with_") + c.source + ".tmx",
            mapXml("width=\"1\" height=\"1\"", std::string("<tileset firstgid=\"1\" source=\"") + c.source + "\"/>"));
        // The line names the tileset path resolved beside the map: the map's folder, up to its
        // last slash, followed by the source.
        const std::string line = "Lark: LKTMXMapInfo: cannot load the tileset '" + map.substr(0, map.rfind('/') + 1)
            + c.source + "': " + c.reason + "\n";
        for (int load = 0; load < 2; ++load) {
            ::testing::internal::CaptureStdout();
            LKTMXMapInfo* info = LKTMXMapInfo::formatWithTMXFile(map.c_str());
            const std::string log = ::testing::internal::GetCapturedStdout();
            // The map itself still loads, without that tileset.
            ASSERT_NE(info, nullptr);
            // Only the first of the two loads logs the line.
            EXPECT_EQ(log, load == 0 ? line : "");
        }
    }
}

TEST_F(TMXMapInfoTest, ElementsOutOfPlaceAreIgnored)
{
    // A tile and an image before any tileset, an object and a polygon before any group, and data
    // outside a layer.
    const char* xml = "<map width=\"2\" height=\"2\" tilewidth=\"8\" tileheight=\"8\">"
                      "<tile id=\"3\"/><image source=\"x.png\"/><object name=\"o\"/><polygon points=\"1,2\"/>"
                      "<data encoding=\"base64\">AQAAAA==</data>"
                      "<objectgroup name=\"g\"><property name=\"p\" value=\"v\"/>"
                      "<object name=\"o\"><polygon points=\" 1,2,3  4, 5\"/></object></objectgroup>"
                      "<layer name=\"l\" width=\"1\" height=\"1\"/></map>";
    // Elements outside their parents add nothing: a tile or image before any tileset, an object or
    // polygon before any group, and data outside a layer. The group's own property and object are
    // still read.
    LKTMXMapInfo* info = LKTMXMapInfo::formatWithXML(xml, "");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getTilesets()->count(), 0u);
    EXPECT_EQ(info->getTileProperties()->count(), 0u);
    ASSERT_EQ(info->getObjectGroups()->count(), 1u);
    LKTMXObjectGroup* group = static_cast<LKTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
    EXPECT_EQ(text(group->propertyNamed("p")), "v");
    LKArray* points = dynamic_cast<LKArray*>(group->objectNamed("o")->objectForKey("points"));
    ASSERT_NE(points, nullptr);
    // Pieces split at every blank: "", "1,2,3", "", "4,", "5".
    ASSERT_EQ(points->count(), 5u);
    LKDictionary* second = static_cast<LKDictionary*>(points->objectAtIndex(1));
    EXPECT_EQ(text(second->objectForKey("x")), "1");
    EXPECT_EQ(text(second->objectForKey("y")), "2");
    // The empty first piece gives a point with no keys, and "4," gives an x but no y.
    EXPECT_EQ(static_cast<LKDictionary*>(points->objectAtIndex(0))->count(), 0u);
    EXPECT_EQ(static_cast<LKDictionary*>(points->objectAtIndex(3))->objectForKey("y"), nullptr);
    EXPECT_EQ(info->getLayers()->count(), 1u);

    // Malformed XML is no error: the reader hears what the XML library made of it.
    LKTMXMapInfo* cut = LKTMXMapInfo::formatWithXML("<map width=\"2\" height=\"2\"><layer name=\"l\"", "");
    ASSERT_NE(cut, nullptr);
    // The cut document still gives a map record, with no layer for the unclosed layer element.
    EXPECT_EQ(cut->getLayers()->count(), 0u);
}

TEST_F(TMXMapInfoTest, TileRectanglesInTheSheet)
{
    // Each tileset has 32-pixel tiles over a 64-pixel-high image. At 64 wide, gid 4 from first GID
    // 1 sits at column 1, row 1, so (32, 32); the flip flag is removed from gid 1, giving (0, 0).
    // With a margin of 1 and spacing of 2 a step is 34, so gid 3 is at (1, 1 + 34) and gid 11 from
    // first GID 10 at (1 + 34, 1). An image 16 wide, or 64 wide with a 40-pixel margin, holds no
    // whole tile in a row.
    const struct {
        float imageWidth;
        unsigned int margin, spacing, firstGid, gid;
        LKRect rect;
    } cases[] = {
        { 64, 0, 0, 1, 4, LKRect(32, 32, 32, 32) },
        { 64, 0, 0, 1, 1 | kLKTMXTileHorizontalFlag, LKRect(0, 0, 32, 32) },
        { 70, 1, 2, 1, 3, LKRect(1, 35, 32, 32) },
        { 70, 1, 2, 10, 11, LKRect(35, 1, 32, 32) },
        // No whole tile in a row: nothing to cut.
        { 16, 0, 0, 1, 4, LKRectZero },
        { 64, 40, 0, 1, 4, LKRectZero },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gid);
        LKTMXTilesetInfo* tileset = new LKTMXTilesetInfo();
        tileset->m_tTileSize = LKSize(32, 32);
        tileset->m_tImageSize = LKSize(c.imageWidth, 64);
        tileset->m_uMargin = c.margin;
        tileset->m_uSpacing = c.spacing;
        tileset->m_uFirstGid = c.firstGid;
        EXPECT_TRUE(tileset->rectForGID(c.gid).equals(c.rect));
        tileset->release();
    }
    LKTMXTilesetInfo* zero = new LKTMXTilesetInfo();
    zero->m_tImageSize = LKSize(64, 64);
    // A tileset with no tile size set cuts a zero rectangle for any GID.
    EXPECT_TRUE(zero->rectForGID(1).equals(LKRectZero));
    zero->release();
}

TEST_F(TMXMapInfoTest, EncipheredFilesAndRecordsMadeByNew)
{
    const std::string xml = fixture("tilemaps/ortho.tmx");
    const std::string key = "tile-key";
    xxtea_long length = 0;
    // The fixture is enciphered with the key and written after the two-byte sign, which the reader
    // deciphers once setKeyAndSign names the same key and sign.
    unsigned char* cipher = xxtea_encrypt(reinterpret_cast<const unsigned char*>(xml.data()),
        static_cast<xxtea_long>(xml.size()), reinterpret_cast<const unsigned char*>(key.data()),
        static_cast<xxtea_long>(key.size()), &length);
    ASSERT_NE(cipher, nullptr);
    bundle.write("res/signed.tmx", "XT" + std::string(reinterpret_cast<char*>(cipher), length));
    delete[] cipher;
    LKXXTEAState::setKeyAndSign(key.data(), static_cast<int>(key.size()), "XT", 2);
    LKTMXMapInfo* info = LKTMXMapInfo::formatWithTMXFile("signed.tmx");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getLayers()->count(), 5u);

    // A record made by new parses too, also once its containers were taken away.
    LKTMXMapInfo* fresh = new LKTMXMapInfo();
    // Taking away the tile property container before parsing must not stop the parse.
    fresh->setTileProperties(nullptr);
    EXPECT_TRUE(fresh->parseXMLString(mapXml("width=\"1\" height=\"1\"", "<layer name=\"l\"/>").c_str()));
    EXPECT_EQ(fresh->getLayers()->count(), 1u);
    // Empty or null text, a null file name and a null XML in initWithXML all return false, even on
    // a record that has already parsed once.
    EXPECT_FALSE(fresh->parseXMLString(""));
    EXPECT_FALSE(fresh->parseXMLString(nullptr));
    EXPECT_FALSE(fresh->parseXMLFile(nullptr));
    EXPECT_FALSE(fresh->initWithXML(nullptr, nullptr));
    fresh->release();
}

} // namespace
