/*
 * Tests atlas nodes: how a texture's size and the tile size give tiles per row and column, which
 * tile sizes, textures and capacities are refused, how colour and opacity combine on premultiplied
 * and straight textures, and what a subclass's quads render to. A small subclass lays a row of
 * square tiles along the x axis. Rendering goes through the scene-renderer fixture, which returns
 * a framebuffer to read pixels from, and draws are counted by a global counter read before and
 * after.
 */
#include "AtlasLimits.h"
#include "SceneRenderer.h"
#include "SpriteTestSupport.h"

#include "render/LKAtlasNode.h"
#include "render/LKTextureAtlas.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;
using lark::testing::TestTexture;
using lark::testing::WideIndices;

namespace {

// Writes one quad per tile in a row, each tile as a square of the given size from the origin up.
class RowOfTiles : public LKAtlasNode {
public:
    // The size is set before updateAtlasValues runs, since it reads it; a refused init deletes the
    // node and returns null.
    static RowOfTiles* create(LKTexture2D* texture, unsigned int tiles, float size)
    {
        RowOfTiles* node = new RowOfTiles();
        node->m_fSize = size;
        // Tiles are 2 by 2 in the texture, and tiles is the atlas capacity.
        if (!node->initWithTexture(texture, 2, 2, tiles)) {
            delete node;
            return nullptr;
        }
        node->updateAtlasValues();
        node->autorelease();
        return node;
    }

    // Fills every slot up to the capacity: tile i spans x from i * size to (i + 1) * size, so size
    // 16 gives 0 to 16, 16 to 32 and 32 to 48, and each quad maps the whole texture with v = 1 on
    // the bottom edge.
    void updateAtlasValues() override
    {
        LKTextureAtlas* atlas = getTextureAtlas();
        for (unsigned int i = 0; i < atlas->getCapacity(); ++i) {
            lkV3F_C4B_T2F_Quad quad;
            // Zeroing leaves every vertex colour at zero, so the green seen in the render comes
            // from the node colour, not the quads.
            std::memset(&quad, 0, sizeof(quad));
            float x1 = i * m_fSize, x2 = x1 + m_fSize;
            quad.bl.vertices = { x1, 0, 0 };
            quad.br.vertices = { x2, 0, 0 };
            quad.tl.vertices = { x1, m_fSize, 0 };
            quad.tr.vertices = { x2, m_fSize, 0 };
            quad.bl.texCoords = { 0, 1 };
            quad.br.texCoords = { 1, 1 };
            quad.tl.texCoords = { 0, 0 };
            quad.tr.texCoords = { 1, 0 };
            atlas->updateQuad(&quad, i);
        }
    }

private:
    float m_fSize = 0;
};

class AtlasNodeTest : public lark::testing::SceneRendererTest { };

TEST_F(AtlasNodeTest, CountsTheTilesThatFitTheTexture)
{
    LKAtlasNode* node = new LKAtlasNode();
    // 256 / 16 = 16 tiles per row and 64 / 32 = 2 per column; the atlas capacity is the item
    // count, 5.
    ASSERT_TRUE(node->initWithTexture(TestTexture::solid(256, 64, 255, 255, 255, 255), 16, 32, 5));
    node->autorelease();
    EXPECT_EQ(node->getItemsPerRow(), 16u);
    EXPECT_EQ(node->getItemsPerColumn(), 2u);
    EXPECT_EQ(node->getQuadsToDraw(), 5u);
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 5u);
}

TEST_F(AtlasNodeTest, RefusesBadTilesAndCapacities)
{
    LKTexture2D* texture = TestTexture::solid(4, 4, 255, 255, 255, 255);
    // Each row gives the arguments of one init that must be refused, with the wide setting it runs
    // under.
    const struct {
        const char* name;
        LKTexture2D* texture;
        unsigned int width, height, items;
        bool wide;
    } cases[] = {
        { "zero width", texture, 0, 2, 1, false },
        { "zero height", texture, 2, 0, 1, false },
        { "null texture", nullptr, 2, 2, 1, false },
        { "beyond 16-bit indices", texture, 2, 2, LKTextureAtlas::kMaxQuads + 1, false },
        { "beyond the quad cap", texture, 2, 2, LKTextureAtlas::getQuadCap() + 1, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs with its own wide setting, so the 16-bit limit is checked without it and
        // the quad cap with it.
        WideIndices driver(c.wide);
        LKAtlasNode* node = new LKAtlasNode();
        EXPECT_FALSE(node->initWithTexture(c.texture, c.width, c.height, c.items));
        node->release();
    }
    // An image file that cannot be loaded makes create return null.
    EXPECT_EQ(LKAtlasNode::create("no/such/image.png", 2, 2, 1), nullptr);

    WideIndices wide(true);
    LKAtlasNode* big = new LKAtlasNode();
    // With the wide setting the 16-bit limit no longer applies, so one quad beyond it is accepted.
    EXPECT_TRUE(big->initWithTexture(texture, 2, 2, LKTextureAtlas::kMaxQuads + 1));
    big->release();
}

TEST_F(AtlasNodeTest, PremultipliedColourKeepsTheRequestedColour)
{
    LKAtlasNode* node = new LKAtlasNode();
    ASSERT_TRUE(node->initWithTexture(TestTexture::solid(4, 4, 255, 255, 255, 255, true), 2, 2, 1));
    node->autorelease();
    // A premultiplied texture turns on opacity-modifies-RGB.
    EXPECT_TRUE(node->isOpacityModifyRGB());
    node->setColor({ 200, 100, 50 });
    node->setOpacity(128);
    lkColor3B displayed = node->getDisplayedColor();
    // With it on, the displayed colour is scaled by opacity: 200 * 128 / 255 comes to 100, 100 to
    // 50 and 50 to 25, while getColor keeps the requested values.
    EXPECT_EQ(RGBA({ displayed.r, displayed.g, displayed.b, 0 }), RGBA({ 100, 50, 25, 0 }));
    lkColor3B requested = node->getColor();
    EXPECT_EQ(RGBA({ requested.r, requested.g, requested.b, 0 }), RGBA({ 200, 100, 50, 0 }));

    // Turning it off shows the requested colour unscaled.
    node->setOpacityModifyRGB(false);
    displayed = node->getDisplayedColor();
    EXPECT_EQ(RGBA({ displayed.r, displayed.g, displayed.b, 0 }), RGBA({ 200, 100, 50, 0 }));

    LKAtlasNode* straight = new LKAtlasNode();
    ASSERT_TRUE(straight->initWithTexture(TestTexture::solid(4, 4, 255, 255, 255, 255, false), 2, 2, 1));
    straight->autorelease();
    EXPECT_FALSE(straight->isOpacityModifyRGB());
    EXPECT_EQ(straight->getBlendFunc().src, 0x302u);
}

TEST_F(AtlasNodeTest, DrawsTheSubclassQuadsColouredThroughTheUniform)
{
    LKScene* scene = LKScene::create();
    // Three 16-pixel tiles cover x from 0 to 48 and y from 0 to 16, tinted green by the node
    // colour.
    RowOfTiles* row = RowOfTiles::create(TestTexture::solid(2, 2, 255, 255, 255, 255), 3, 16);
    ASSERT_NE(row, nullptr);
    row->setColor({ 0, 255, 0 });
    scene->addChild(row);

    unsigned int draws = g_uNumberOfDraws;
    Framebuffer frame = render(scene);
    // All three quads go out in a single draw call.
    EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
    // Pixels at x 8, 24 and 40 fall in tiles one to three; x 56 lies past the row and y 24 above
    // it.
    for (int x : { 8, 24, 40 })
        EXPECT_EQ(frame.at(x, 8), RGBA({ 0, 255, 0, 255 }));
    EXPECT_EQ(frame.at(56, 8), RGBA({ 0, 0, 0, 255 }));
    EXPECT_EQ(frame.at(8, 24), RGBA({ 0, 0, 0, 255 }));

    // Only the first quads-to-draw quads are drawn; 0 draws nothing at all.
    row->setQuadsToDraw(1);
    frame = render(nullptr);
    // With one quad to draw only the first tile shows, and the second stays black.
    EXPECT_EQ(frame.at(8, 8), RGBA({ 0, 255, 0, 255 }));
    EXPECT_EQ(frame.at(24, 8), RGBA({ 0, 0, 0, 255 }));
    row->setQuadsToDraw(0);
    draws = g_uNumberOfDraws;
    frame = render(nullptr);
    EXPECT_EQ(g_uNumberOfDraws, draws);
    EXPECT_EQ(frame.at(8, 8), RGBA({ 0, 0, 0, 255 }));
}

} // namespace
