/*
 * Tests a node that builds a tile layer from a tile-sheet image and a 24-bit TGA map, in which
 * each pixel's red value selects a tile and red 0 leaves the cell empty. The node turns each
 * non-empty cell into one quad of a single texture atlas, so the layer draws in one call. It keeps
 * the decoded map so cells can be read and changed later. It refuses maps it cannot read and maps
 * that need more quads than the atlas can index. plainTga writes map files on the fly, and the
 * fixture copies the fixed images into the bundle before each test.
 */
#include "BundleSceneTest.h"

#include "AtlasLimits.h"

#include "nodes/LKTileMapAtlas.h"
#include "render/LKTextureAtlas.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;
using lark::testing::WideIndices;

namespace {

constexpr RGBA kAtlasGreen { 0, 255, 0, 255 };
constexpr RGBA kAtlasBlue { 0, 0, 255, 255 };
constexpr RGBA kAtlasYellow { 255, 255, 0, 255 };
constexpr RGBA kAtlasMagenta { 255, 0, 255, 255 };
constexpr RGBA kAtlasBlack { 0, 0, 0, 255 };

// Compares whole lkColor3B values from tileAt, so the green and blue channels must match as well
// as red.
bool sameAtlasColour(const lkColor3B& a, const lkColor3B& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// An uncompressed 24-bit TGA of width x height cells whose red value is red.
std::string plainTga(unsigned int width, unsigned int height, unsigned char red)
{
    // The standard 18-byte TGA header: byte 2 = 2 selects uncompressed true colour, and bytes 12
    // to 15 hold width and height little-endian, so width 129 gives 0x81, 0x00. Byte 16 = 24 sets
    // the bits per pixel. No image ID or colour map follows.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = char(width & 0xff);
    bytes[13] = char(width >> 8);
    bytes[14] = char(height & 0xff);
    bytes[15] = char(height >> 8);
    bytes[16] = 24;
    for (unsigned int i = 0; i < width * height; ++i)
        bytes += { '\0', '\0', char(red) };
    return bytes;
}

// The sheet of fixtures/tilemaps: tile 0 red, 1 green, 2 blue, 3 yellow above magenta. The maps hold
// red values [[1, 0, 2], [0, 3, 0]], the row y = 0 first.
class TileMapAtlasTest : public lark::testing::BundleSceneTest {
protected:
    // Returns early on a fatal failure in the base setup, so no fixture copy is attempted.
    void SetUp() override
    {
        BundleSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* name : { "sheet.png", "map.tga", "map-rle.tga", "map32.tga", "grey.tga" })
            copyFixture("tilemaps", name);
    }

    // Renders node as the only child of a new scene and returns that frame.
    Framebuffer show(LKNode* node)
    {
        LKScene* scene = LKScene::create();
        scene->addChild(node);
        return render(scene);
    }
};

TEST_F(TileMapAtlasTest, NonEmptyCellsDrawInOneCall)
{
    for (const char* map : { "map.tga", "map-rle.tga" }) {
        SCOPED_TRACE(map);
        LKTileMapAtlas* atlas = LKTileMapAtlas::create("sheet.png", map, 32, 32);
        ASSERT_NE(atlas, nullptr);
        // Three of the six cells have a non-zero red value, hence three quads; the content size is
        // 3 × 32 by 2 × 32.
        EXPECT_EQ(atlas->getTextureAtlas()->getTotalQuads(), 3u);
        EXPECT_TRUE(atlas->getContentSize().equals(LKSize(96, 64)));
        // Half size, so that the 3 x 2 cells fit the window with 16 pixels a cell.
        atlas->setScale(0.5f);
        // g_uNumberOfDraws is a global counter, so its difference across one render counts that
        // frame's draw calls.
        const unsigned int draws = g_uNumberOfDraws;
        Framebuffer frame = show(atlas);
        EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
        // At scale 0.5 each cell covers 16 pixels. Pixel (8, 8) is the centre of cell (0, 0),
        // which holds tile 1, and (24, 8) lies in the empty cell (1, 0).
        EXPECT_EQ(frame.at(8, 8), kAtlasGreen);
        EXPECT_EQ(frame.at(24, 8), kAtlasBlack);
        EXPECT_EQ(frame.at(40, 8), kAtlasBlue);
        EXPECT_EQ(frame.at(24, 28), kAtlasYellow);
        EXPECT_EQ(frame.at(24, 20), kAtlasMagenta);
        EXPECT_EQ(frame.at(8, 24), kAtlasBlack);
    }
}

TEST_F(TileMapAtlasTest, CellsAreReadAndChangedWhileTheMapIsKept)
{
    LKTileMapAtlas* atlas = LKTileMapAtlas::create("sheet.png", "map.tga", 32, 32);
    ASSERT_NE(atlas, nullptr);
    atlas->setScale(0.5f);
    EXPECT_TRUE(sameAtlasColour(atlas->tileAt(LKPoint(0, 0)), lkColor3B { 1, 7, 0 }));
    EXPECT_TRUE(sameAtlasColour(atlas->tileAt(LKPoint(1, 1)), lkColor3B { 3, 7, 0 }));
    EXPECT_TRUE(sameAtlasColour(atlas->tileAt(LKPoint(1, 0)), lkColor3B { 0, 7, 0 }));
    // Points past either edge, negative, NaN or very large must all be rejected before the map is
    // indexed. setTile on them must change nothing, which the quad count below confirms.
    const LKPoint outside[] = { LKPoint(3, 0), LKPoint(0, 2), LKPoint(-1, 0), LKPoint(NAN, 0), LKPoint(0, 1e30f) };
    for (const LKPoint& p : outside) {
        SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y);
        EXPECT_TRUE(sameAtlasColour(atlas->tileAt(p), lkBLACK));
        atlas->setTile(lkColor3B { 2, 0, 0 }, p);
    }

    // A filled cell changes its quad; an empty cell has none and stays empty.
    atlas->setTile(lkColor3B { 2, 0, 0 }, LKPoint(0, 0));
    // Cell (1, 0) has red 0 and no quad, so this write is ignored and tileAt still reads the old
    // value.
    atlas->setTile(lkColor3B { 1, 0, 0 }, LKPoint(1, 0));
    EXPECT_TRUE(sameAtlasColour(atlas->tileAt(LKPoint(0, 0)), lkColor3B { 2, 0, 0 }));
    EXPECT_TRUE(sameAtlasColour(atlas->tileAt(LKPoint(1, 0)), lkColor3B { 0, 7, 0 }));
    Framebuffer frame = show(atlas);
    EXPECT_EQ(frame.at(8, 8), kAtlasBlue);
    EXPECT_EQ(frame.at(24, 8), kAtlasBlack);
    // Neither the outside writes nor the ignored empty-cell write added a quad.
    EXPECT_EQ(atlas->getTextureAtlas()->getTotalQuads(), 3u);

    // Without the map the atlas still draws, and reads and changes nothing.
    atlas->releaseMap();
    EXPECT_EQ(atlas->getTGAInfo(), nullptr);
    EXPECT_TRUE(sameAtlasColour(atlas->tileAt(LKPoint(0, 0)), lkBLACK));
    atlas->setTile(lkColor3B { 1, 0, 0 }, LKPoint(0, 0));
    // Both blue pixels show the quads kept from before releaseMap; the setTile after it changed
    // nothing.
    frame = render(nullptr);
    EXPECT_EQ(frame.at(8, 8), kAtlasBlue);
    EXPECT_EQ(frame.at(40, 8), kAtlasBlue);
}

TEST_F(TileMapAtlasTest, MapsThatAreNotReadable24BitImagesFail)
{
    // 30 bytes are the 18-byte header plus four of the six pixels the header announces, so the
    // file ends early.
    bundle.write("res/short.tga", plainTga(3, 2, 1).substr(0, 30));
    // Covers a 32-bit map, a grey map, a truncated file, missing files, tile sizes of 0 and -1,
    // and null names; create must return null for each.
    const struct {
        const char* tile;
        const char* map;
        int width, height;
    } cases[] = {
        { "sheet.png", "map32.tga", 32, 32 },
        { "sheet.png", "grey.tga", 32, 32 },
        { "sheet.png", "short.tga", 32, 32 },
        { "sheet.png", "missing.tga", 32, 32 },
        { "missing.png", "map.tga", 32, 32 },
        { "sheet.png", "map.tga", 0, 32 },
        { "sheet.png", "map.tga", 32, -1 },
        { nullptr, "map.tga", 32, 32 },
        { "sheet.png", nullptr, 32, 32 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.tile ? c.tile : "null") << " " << (c.map ? c.map : "null") << " "
                                          << c.width << " x " << c.height);
        EXPECT_EQ(LKTileMapAtlas::create(c.tile, c.map, c.width, c.height), nullptr);
    }
    // A node made without init draws nothing and answers as empty.
    LKTileMapAtlas* bare = new LKTileMapAtlas();
    EXPECT_TRUE(sameAtlasColour(bare->tileAt(LKPoint(0, 0)), lkBLACK));
    bare->setTile(lkColor3B { 1, 0, 0 }, LKPoint(0, 0));
    bare->updateAtlasValues();
    bare->release();
}

TEST_F(TileMapAtlasTest, MoreCellsThanTheAtlasHoldsFailWithALogLine)
{
    // 129 x 128 filled cells: 16,512 quads.
    bundle.write("res/big.tga", plainTga(129, 128, 1));
    {
        // While narrow indices are in force, create fails and prints one line to stdout, which is
        // captured here and searched.
        WideIndices narrow(false);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(LKTileMapAtlas::create("sheet.png", "big.tga", 32, 32), nullptr);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("big.tga: 16512 tiles are more than the 16384 an atlas holds"), std::string::npos) << log;
    }
    // With wide indices the same map loads into one atlas of 16,512 quads.
    WideIndices wide(true);
    LKTileMapAtlas* atlas = LKTileMapAtlas::create("sheet.png", "big.tga", 32, 32);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getTextureAtlas()->getTotalQuads(), 16512u);
    // 129 × 32 = 4,128 pixels of width shrink to 60, so both sampled points land on tile 1, green.
    atlas->setScale(60.0f / (129 * 32));
    const unsigned int draws = g_uNumberOfDraws;
    Framebuffer frame = show(atlas);
    EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
    EXPECT_EQ(frame.at(1, 1), kAtlasGreen);
    EXPECT_EQ(frame.at(58, 58), kAtlasGreen);
}

} // namespace
