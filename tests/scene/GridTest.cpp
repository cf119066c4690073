/*
 * Tests for the two grid meshes, a shared-vertex grid and a tiled grid with one quad per cell. The
 * tests cover the grid's own texture size, which sizes are refused, mesh and index layout, bounds
 * on vertex and tile access, reuse counting, restoring the projection, node ownership and the
 * pixels drawn through a grid. Probe subclasses read the protected vertex, texture-coordinate and
 * index arrays, and makeProbe builds and initialises them like create does. Rendering goes through
 * the SceneRendererTest fixture's director and render, and later renders pass nullptr to draw
 * again after an earlier scene.
 */
#include "SceneRenderer.h"

#include "../render/SpriteTestSupport.h"

#include "base/mxmath/mxGLMatrix.h"
#include "render/LKSprite.h"
#include "render/LKSpriteBatchNode.h"
#include "render/LKTexture2D.h"
#include "scene/LKGrid.h"
#include "scene/LKLayer.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;
using lark::testing::TestTexture;

namespace {

// Reads the mesh arrays the grids keep to themselves.
struct Grid3DProbe : LKGrid3D {
    // Texture coordinates hold two floats per vertex, so texCoordAt returns the (u, v) pair of
    // vertex i, and reading past index 1 runs on into later vertices.
    const lkVertex3F& vertexAt(unsigned int i) const { return m_pVertices[i]; }
    const float* texCoordAt(unsigned int i) const { return &m_pTexCoordinates[2 * i]; }
    unsigned short indexAt(unsigned int i) const { return m_pIndices[i]; }
};

// In the tiled grid each tile owns four consecutive vertices, so tile n's vertices start at
// element 4 * n.
struct TiledGridProbe : LKTiledGrid3D {
    const lkVertex3F& vertexAt(unsigned int i) const { return m_pVertices[i]; }
    const float* texCoordAt(unsigned int i) const { return &m_pTexCoordinates[2 * i]; }
    unsigned short indexAt(unsigned int i) const { return m_pIndices[i]; }
};

// Probes are built with new rather than create, and this mirrors create: a failed init releases
// the only reference and returns null, and a success is autoreleased so tests never release it.
template <typename Probe>
Probe* makeProbe(const LKSize& size, LKTexture2D* texture = nullptr, bool flipped = false)
{
    Probe* grid = new Probe();
    // The init that takes a texture is chosen only when one is given; otherwise the grid makes its
    // own texture from the window.
    const bool ok = texture ? grid->initWithSize(size, texture, flipped) : grid->initWithSize(size);
    if (!ok) {
        grid->release();
        return nullptr;
    }
    grid->autorelease();
    return grid;
}

::testing::AssertionResult vertexIs(const lkVertex3F& v, float x, float y, float z = 0.0f)
{
    // Each component may differ by less than 1e-4; z defaults to 0 because an undeformed mesh is
    // flat.
    if (std::fabs(v.x - x) < 1e-4f && std::fabs(v.y - y) < 1e-4f && std::fabs(v.z - z) < 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "(" << v.x << ", " << v.y << ", " << v.z << ") is not (" << x << ", " << y << ", " << z << ")";
}

// A 64 x 64 texture whose content is a 60 x 40 pixel window.
LKTexture2D* windowTexture()
{
    // The pixels are all zero and only the geometry matters: the 60 x 40 content inside 64 x 64
    // pixels makes a texture coordinate the content position divided by 64, e.g. x 60 gives u 60 /
    // 64.
    std::vector<uint8_t> rgba(64 * 64 * 4, 0);
    return TestTexture::make(rgba, 64, 64, true, LKSize(60, 40));
}

class GridTest : public lark::testing::SceneRendererTest { };

TEST_F(GridTest, OwnTextureIsThePowerOfTwoAtOrAboveTheWindowInPixels)
{
    // Window size in points, with the texture pixel size it should yield, e.g. 1136 x 640 rounds
    // up to 2048 x 1024 and 65 x 33 to 128 x 64.
    struct Case {
        LKSize window;
        unsigned int wide, high;
    } cases[] = {
        { LKSize(64, 64), 64, 64 },
        { LKSize(960, 640), 1024, 1024 },
        { LKSize(1136, 640), 2048, 1024 },
        { LKSize(65, 33), 128, 64 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wide);
        director->setWinSize(c.window);
        LKGrid3D* grid = LKGrid3D::create(LKSize(18, 12));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->getTexture()->getPixelsWide(), c.wide);
        EXPECT_EQ(grid->getTexture()->getPixelsHigh(), c.high);
        EXPECT_TRUE(grid->getTexture()->getContentSizeInPixels().equals(c.window));
        // A fresh grid is inactive and has no reuse pending.
        EXPECT_FALSE(grid->isActive());
        EXPECT_EQ(grid->getReuseGrid(), 0);
        // The step is the window divided by the grid size, e.g. 960 / 18 = 53.333.
        EXPECT_NEAR(grid->getStep().x, c.window.width / 18, 1e-3);
        EXPECT_NEAR(grid->getStep().y, c.window.height / 12, 1e-3);
    }
    director->setWinSize(LKSize(960, 640));
    LKTiledGrid3D* tiled = LKTiledGrid3D::create(LKSize(18, 12));
    ASSERT_NE(tiled, nullptr);
    // 960 / 18 and 640 / 12 both give 53.333, so the tiled grid's step follows the same rule.
    EXPECT_NEAR(tiled->getStep().x, 53.333, 1e-3);
    EXPECT_NEAR(tiled->getStep().y, 53.333, 1e-3);
}

TEST_F(GridTest, StepIsInPointsAtAContentScaleFactor)
{
    // At scale 2 a 32-point window is 64 pixels, so the texture is 64 wide, while the step stays
    // in points: 32 / 4 = 8 and 32 / 2 = 16.
    director->setContentScaleFactor(2);
    director->setWinSize(LKSize(32, 32));
    LKGrid3D* grid = LKGrid3D::create(LKSize(4, 2));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 64u);
    EXPECT_FLOAT_EQ(grid->getStep().x, 8);
    EXPECT_FLOAT_EQ(grid->getStep().y, 16);
}

TEST_F(GridTest, SizesThatCannotMakeAMeshAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For each size, whether the plain grid and the tiled grid should be created. The bounds match
    // how many vertices an unsigned short index can address: 255 x 255 shared vertices make 256 *
    // 256 = 65536, and 128 x 128 tiles make 128 * 128 * 4 = 65536, while one more column goes past
    // that in each case.
    struct Case {
        LKSize size;
        bool grid3D, tiled;
    } cases[] = {
        { LKSize(0, 1), false, false },
        { LKSize(1, 0), false, false },
        { LKSize(-2, 3), false, false },
        { LKSize(nan, 2), false, false },
        { LKSize(0.5f, 2), false, false },
        { LKSize(1e9f, 1e9f), false, false },
        { LKSize(255, 255), true, false },
        { LKSize(256, 255), false, false },
        { LKSize(128, 128), true, true },
        { LKSize(129, 128), true, false },
        { LKSize(2.7f, 3.2f), true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.width << " x " << c.size.height);
        EXPECT_EQ(LKGrid3D::create(c.size) != nullptr, c.grid3D);
        EXPECT_EQ(LKTiledGrid3D::create(c.size) != nullptr, c.tiled);
    }
    // Fractional sizes are truncated, so 2.7 x 3.2 becomes 2 x 3, while 0.5 truncates to zero and
    // is refused.
    LKGrid3D* fraction = LKGrid3D::create(LKSize(2.7f, 3.2f));
    ASSERT_NE(fraction, nullptr);
    EXPECT_TRUE(fraction->getGridSize().equals(LKSize(2, 3)));

    // A null texture is refused by the texture-taking create instead of falling back to a texture
    // of the grid's own.
    EXPECT_EQ(LKGrid3D::create(LKSize(2, 2), nullptr, false), nullptr);
    EXPECT_EQ(LKTiledGrid3D::create(LKSize(2, 2), nullptr, false), nullptr);
    // Windows with no pixels or more than a texture can hold.
    for (const LKSize& window : { LKSizeZero, LKSize(64, 0), LKSize(1e6f, 64), LKSize(64, 1e12f) }) {
        director->setWinSize(window);
        EXPECT_EQ(LKGrid3D::create(LKSize(2, 2)), nullptr);
    }
}

TEST_F(GridTest, Grid3DSharesCornersAndIndexesEachCellAsTwoTriangles)
{
    // With no texture, a 1 x 1 grid spans the fixture's 64 x 64 window. The cell is split along
    // the diagonal from vertex 2 to vertex 1, into (0, 2, 1) and (2, 3, 1).
    Grid3DProbe* one = makeProbe<Grid3DProbe>(LKSize(1, 1));
    ASSERT_NE(one, nullptr);
    const unsigned short expected[6] = { 0, 2, 1, 2, 3, 1 };
    for (unsigned int i = 0; i < 6; ++i)
        EXPECT_EQ(one->indexAt(i), expected[i]) << i;
    EXPECT_TRUE(vertexIs(one->vertexAt(0), 0, 0));
    EXPECT_TRUE(vertexIs(one->vertexAt(1), 0, 64));
    EXPECT_TRUE(vertexIs(one->vertexAt(2), 64, 0));
    EXPECT_TRUE(vertexIs(one->vertexAt(3), 64, 64));

    // 3 x 2 cells over a 60 x 40 content: steps of 20; point (i, j) is element i * 3 + j.
    LKTexture2D* texture = windowTexture();
    // Flipping maps v to (content height - y) / 64, e.g. y 0 gives 40 / 64. Positions are
    // unchanged, and point (1, 1) keeps v 20 / 64 because 40 - 20 = 20.
    struct Case {
        bool flipped;
        LKPoint point;
        float x, y, u, v;
    } cases[] = {
        { false, LKPoint(0, 0), 0, 0, 0, 0 },
        { false, LKPoint(1, 1), 20, 20, 20.0f / 64, 20.0f / 64 },
        { false, LKPoint(3, 2), 60, 40, 60.0f / 64, 40.0f / 64 },
        { true, LKPoint(0, 0), 0, 0, 0, 40.0f / 64 },
        { true, LKPoint(1, 1), 20, 20, 20.0f / 64, 20.0f / 64 },
        { true, LKPoint(3, 2), 60, 40, 60.0f / 64, 0 },
        { true, LKPoint(2, 0), 40, 0, 40.0f / 64, 40.0f / 64 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.flipped << " " << c.point.x << ", " << c.point.y);
        Grid3DProbe* grid = makeProbe<Grid3DProbe>(LKSize(3, 2), texture, c.flipped);
        ASSERT_NE(grid, nullptr);
        // Vertices go column by column: point (x, y) is element x * (height + 1) + y, e.g. (3, 2)
        // is 11.
        const unsigned int element = static_cast<unsigned int>(c.point.x * 3 + c.point.y);
        EXPECT_TRUE(vertexIs(grid->originalVertex(c.point), c.x, c.y));
        EXPECT_TRUE(vertexIs(grid->vertexAt(element), c.x, c.y));
        EXPECT_FLOAT_EQ(grid->texCoordAt(element)[0], c.u);
        EXPECT_FLOAT_EQ(grid->texCoordAt(element)[1], c.v);
    }
    // Cell (x 1, y 1) starts at index position 6 * (1 * 3 + 1).
    Grid3DProbe* grid = makeProbe<Grid3DProbe>(LKSize(3, 2), texture, false);
    // Cells are numbered the other way, x + y * 3, giving cell 4. Its corners are vertices 4 (1,
    // 1), 7 (2, 1), 5 (1, 2) and 8 (2, 2), in the same pattern as the 1 x 1 grid.
    const unsigned short cell[6] = { 4, 7, 5, 7, 8, 5 };
    for (unsigned int i = 0; i < 6; ++i)
        EXPECT_EQ(grid->indexAt(24 + i), cell[i]) << i;
}

TEST_F(GridTest, Grid3DVertexAccessStaysInsideTheMesh)
{
    Grid3DProbe* grid = makeProbe<Grid3DProbe>(LKSize(2, 2));
    ASSERT_NE(grid, nullptr);
    // Point (1, 2) is element 1 * 3 + 2 = 5. Points (2, 3) and (-1, 0) lie outside the 3 x 3
    // vertex range and must be ignored.
    grid->setVertex(LKPoint(1, 2), { 1, 2, 3 });
    grid->setVertex(LKPoint(2, 3), { 9, 9, 9 });
    grid->setVertex(LKPoint(-1, 0), { 9, 9, 9 });
    EXPECT_TRUE(vertexIs(grid->vertexAt(5), 1, 2, 3));
    // setVertex changes only the current mesh; the original still holds (32, 64) for step 32.
    EXPECT_TRUE(vertexIs(grid->originalVertex(LKPoint(1, 2)), 32, 64));
    // Out-of-range reads of the original return an all-zero vertex.
    EXPECT_TRUE(vertexIs(grid->originalVertex(LKPoint(2, 3)), 0, 0));
    EXPECT_TRUE(vertexIs(grid->originalVertex(LKPoint(-1, 0)), 0, 0));
}

TEST_F(GridTest, TiledGridKeepsEveryCellAsItsOwnQuad)
{
    LKTexture2D* texture = windowTexture();
    for (bool flipped : { false, true }) {
        SCOPED_TRACE(flipped);
        // 2 x 3 tiles over 60 x 40: steps of (30, 13.333); tile (1, 2) is tile 5.
        TiledGridProbe* grid = makeProbe<TiledGridProbe>(LKSize(2, 3), texture, flipped);
        ASSERT_NE(grid, nullptr);
        // Tile (1, 2) spans y from 2 * 40 / 3 to 40, and its geometry is the same whether flipped
        // or not.
        const float y1 = 2 * 40.0f / 3;
        const lkQuad3 quad = grid->originalTile(LKPoint(1, 2));
        EXPECT_TRUE(vertexIs(quad.bl, 30, y1));
        EXPECT_TRUE(vertexIs(quad.br, 60, y1));
        EXPECT_TRUE(vertexIs(quad.tl, 30, 40));
        EXPECT_TRUE(vertexIs(quad.tr, 60, 40));
        // The flipped t is (40 - y) / 64, so the top edge at y 40 maps to 0.
        const float t1 = flipped ? (40 - y1) / 64 : y1 / 64;
        const float t2 = flipped ? 0.0f : 40.0f / 64;
        // Coordinates run bl, br, tl, tr for the four vertices starting at element 20.
        const float coords[8] = { 30.0f / 64, t1, 60.0f / 64, t1, 30.0f / 64, t2, 60.0f / 64, t2 };
        for (unsigned int i = 0; i < 8; ++i)
            EXPECT_NEAR(grid->texCoordAt(20)[i], coords[i], 1e-6) << i;
        // Tile 5's indices start at 5 * 6 = 30 and form the triangles (bl, br, tl) and (br, tl,
        // tr).
        const unsigned short indices[6] = { 20, 21, 22, 21, 22, 23 };
        for (unsigned int i = 0; i < 6; ++i)
            EXPECT_EQ(grid->indexAt(30 + i), indices[i]) << i;
    }

    LKTiledGrid3D* one = LKTiledGrid3D::create(LKSize(1, 1));
    ASSERT_NE(one, nullptr);
    const lkQuad3 whole = one->originalTile(LKPoint(0, 0));
    EXPECT_TRUE(vertexIs(whole.tr, 64, 64));

    TiledGridProbe* grid = makeProbe<TiledGridProbe>(LKSize(2, 3));
    const lkQuad3 moved = { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 }, { 10, 11, 12 } };
    // Tiles are numbered x * height + y, so tile (1, 0) is 1 * 3 + 0 = 3, with vertices 12 to 15
    // from bl to tr. Tiles (2, 0) and (0, -1) are out of range and ignored.
    grid->setTile(LKPoint(1, 0), moved);
    grid->setTile(LKPoint(2, 0), moved);
    grid->setTile(LKPoint(0, -1), moved);
    EXPECT_TRUE(vertexIs(grid->vertexAt(12), 1, 2, 3));
    EXPECT_TRUE(vertexIs(grid->vertexAt(15), 10, 11, 12));
    // setTile leaves the original untouched: 32 is the step of 64 / 2, and an out-of-range
    // original is all zero.
    EXPECT_TRUE(vertexIs(grid->originalTile(LKPoint(1, 0)).bl, 32, 0));
    EXPECT_TRUE(vertexIs(grid->originalTile(LKPoint(2, 0)).tr, 0, 0));
}

TEST_F(GridTest, ReuseTakesTheDeformedMeshOncePerPendingReuse)
{
    LKGrid3D* grid = LKGrid3D::create(LKSize(2, 2));
    LKTiledGrid3D* tiled = LKTiledGrid3D::create(LKSize(2, 2));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(tiled, nullptr);
    const LKPoint at(1, 1);

    grid->setVertex(at, { 1, 1, 1 });
    // With no reuse pending, reuse does not copy the deformed mesh, so the original keeps (32,
    // 32).
    grid->reuse();
    EXPECT_TRUE(vertexIs(grid->originalVertex(at), 32, 32));

    grid->setReuseGrid(2);
    tiled->setReuseGrid(2);
    // Each pending reuse copies the current mesh into the original and counts down: rounds 1 and 2
    // store 1 and 2 and leave 1 and then 0 pending.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const float value = static_cast<float>(round);
        grid->setVertex(at, { value, value, value });
        tiled->setTile(at, { { value, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 } });
        grid->reuse();
        tiled->reuse();
        // The third round finds no reuse left and keeps the second round's mesh.
        const float kept = round <= 2 ? value : 2.0f;
        EXPECT_TRUE(vertexIs(grid->originalVertex(at), kept, kept, kept));
        EXPECT_TRUE(vertexIs(tiled->originalTile(at).bl, kept, 0, 0));
        EXPECT_EQ(grid->getReuseGrid(), round <= 2 ? 2 - round : 0);
        EXPECT_EQ(tiled->getReuseGrid(), grid->getReuseGrid());
    }
}

TEST_F(GridTest, SwitchingOffRestoresTheDirectorsProjectionEvenWhenNeverDrawn)
{
    mxMat4 expected, actual;
    // Captured before any grid exists, so it is the projection the director set up.
    mxGLGetMatrix(GL_PROJECTION, &expected);
    LKGrid3D* grid = LKGrid3D::create(LKSize(2, 2));
    ASSERT_NE(grid, nullptr);
    grid->set2DProjection();
    mxGLGetMatrix(GL_PROJECTION, &actual);
    // Window pixels with a depth of 1 differ from the director's 2D depth of 1024.
    EXPECT_NE(actual.mat[10], expected.mat[10]);

    grid->setActive(true);
    EXPECT_TRUE(grid->isActive());
    // No draw happened after set2DProjection, yet switching off must still put the director's
    // projection back, as the loop checks element by element.
    grid->setActive(false);
    EXPECT_FALSE(grid->isActive());
    mxGLGetMatrix(GL_PROJECTION, &actual);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(actual.mat[i], expected.mat[i]) << i;
}

TEST_F(GridTest, NodeRetainsItsGrid)
{
    LKNode* node = LKNode::create();
    LKGrid3D* first = LKGrid3D::create(LKSize(1, 1));
    LKGrid3D* second = LKGrid3D::create(LKSize(1, 1));
    const unsigned int count = first->retainCount();
    node->setGrid(first);
    EXPECT_EQ(first->retainCount(), count + 1);
    EXPECT_EQ(node->getGrid(), first);
    // Setting the same grid again must not retain it a second time.
    node->setGrid(first);
    EXPECT_EQ(first->retainCount(), count + 1);
    // Replacing a grid releases the old one and retains the new one.
    node->setGrid(second);
    EXPECT_EQ(first->retainCount(), count);
    EXPECT_EQ(second->retainCount(), count + 1);
    node->retain();
    node->release();
    LKNode* owner = new LKNode();
    owner->setGrid(second);
    // Freeing a node releases its grid, so second drops from two extra references back to one.
    owner->release();
    EXPECT_EQ(second->retainCount(), count + 1);
    // Clearing the grid releases it.
    node->setGrid(nullptr);
    EXPECT_EQ(second->retainCount(), count);
}

// A red square at (8, 8) and a green one at (40, 24), both 16 points wide, in one container.
LKNode* twoSquares()
{
    LKNode* container = LKNode::create();
    LKLayerColor* red = LKLayerColor::create({ 255, 0, 0, 255 }, 16, 16);
    // The squares cover x 8 to 24 and 40 to 56, so samples at (12, 12) and (44, 30) fall inside
    // them.
    red->setPosition(LKPoint(8, 8));
    LKLayerColor* green = LKLayerColor::create({ 0, 255, 0, 255 }, 16, 16);
    green->setPosition(LKPoint(40, 24));
    container->addChild(red);
    container->addChild(green);
    return container;
}

TEST_F(GridTest, UndeformedGridsDrawTheSamePixelsAsNoGrid)
{
    LKScene* plainScene = LKScene::create();
    plainScene->addChild(twoSquares());
    const Framebuffer plain = render(plainScene);
    ASSERT_EQ(plain.at(12, 12), RGBA({ 255, 0, 0, 255 }));
    ASSERT_EQ(plain.at(44, 30), RGBA({ 0, 255, 0, 255 }));

    for (bool tiled : { false, true }) {
        SCOPED_TRACE(tiled);
        LKScene* scene = LKScene::create();
        LKNode* node = twoSquares();
        // Both kinds are held as LKGridBase so the same activation and drawing path is exercised.
        LKGridBase* grid = tiled ? static_cast<LKGridBase*>(LKTiledGrid3D::create(LKSize(4, 3)))
                                 : static_cast<LKGridBase*>(LKGrid3D::create(LKSize(4, 3)));
        ASSERT_NE(grid, nullptr);
        node->setGrid(grid);
        grid->setActive(true);
        scene->addChild(node);
        const unsigned int draws = g_uNumberOfDraws;
        const Framebuffer frame = render(scene);
        // Two squares into the texture, one blit of the mesh.
        EXPECT_EQ(g_uNumberOfDraws - draws, 3u);
        ASSERT_EQ(frame.rgba.size(), plain.rgba.size());
        int differing = 0;
        for (size_t i = 0; i < frame.rgba.size(); ++i)
            differing += std::abs(frame.rgba[i] - plain.rgba[i]) > 1;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(GridTest, MovedVerticesMoveThePicture)
{
    // The whole left half red.
    LKScene* scene = LKScene::create();
    LKNode* node = LKNode::create();
    LKLayerColor* red = LKLayerColor::create({ 255, 0, 0, 255 }, 32, 64);
    node->addChild(red);
    scene->addChild(node);

    LKGrid3D* grid = LKGrid3D::create(LKSize(1, 1));
    ASSERT_NE(grid, nullptr);
    node->setGrid(grid);
    grid->setActive(true);
    // Squeezing the right edge to x 32 halves the picture's width.
    grid->setVertex(LKPoint(1, 0), { 32, 0, 0 });
    grid->setVertex(LKPoint(1, 1), { 32, 64, 0 });
    Framebuffer frame = render(scene);
    EXPECT_EQ(frame.at(8, 32).r, 255);
    EXPECT_EQ(frame.at(20, 32).r, 0);
    EXPECT_EQ(frame.at(40, 32).r, 0);

    // Tiles: the right half's red tile slides over the left half.
    LKScene* tiledScene = LKScene::create();
    LKNode* tiledNode = LKNode::create();
    LKLayerColor* right = LKLayerColor::create({ 255, 0, 0, 255 }, 32, 64);
    right->setPosition(LKPoint(32, 0));
    tiledNode->addChild(right);
    tiledScene->addChild(tiledNode);
    // Two tiles each 32 wide. Tile (1, 0) holds the red right half, and shifting all four corners
    // by -32 draws it over x 0 to 32.
    LKTiledGrid3D* tiles = LKTiledGrid3D::create(LKSize(2, 1));
    ASSERT_NE(tiles, nullptr);
    tiledNode->setGrid(tiles);
    tiles->setActive(true);
    lkQuad3 quad = tiles->originalTile(LKPoint(1, 0));
    for (lkVertex3F* v : { &quad.bl, &quad.br, &quad.tl, &quad.tr })
        v->x -= 32;
    tiles->setTile(LKPoint(1, 0), quad);
    frame = render(tiledScene);
    EXPECT_EQ(frame.at(16, 32).r, 255);
    EXPECT_EQ(frame.at(48, 32).r, 0);

    // Switched off, the node draws directly again.
    tiles->setActive(false);
    frame = render(nullptr);
    EXPECT_EQ(frame.at(16, 32).r, 0);
    EXPECT_EQ(frame.at(48, 32).r, 255);
}

TEST_F(GridTest, BatchNodeDrawsThroughItsGrid)
{
    // The parent's 8 plus the sprite's 16 place the sprite around x 24 in the plain render.
    LKTexture2D* texture = TestTexture::solid(8, 8, 255, 0, 0, 255);
    LKScene* scene = LKScene::create();
    LKSpriteBatchNode* batch = LKSpriteBatchNode::createWithTexture(texture, 0);
    LKSprite* sprite = LKSprite::createWithTexture(texture);
    sprite->setPosition(LKPoint(16, 32));
    batch->addChild(sprite);
    // The batch's parent moves it; the grabbed picture keeps that move.
    LKNode* parent = LKNode::create();
    parent->setPosition(LKPoint(8, 0));
    parent->addChild(batch);
    scene->addChild(parent);
    const Framebuffer plain = render(scene);
    ASSERT_EQ(plain.at(24, 32), RGBA({ 255, 0, 0, 255 }));

    LKGrid3D* grid = LKGrid3D::create(LKSize(1, 1));
    ASSERT_NE(grid, nullptr);
    batch->setGrid(grid);
    grid->setActive(true);
    unsigned int draws = g_uNumberOfDraws;
    Framebuffer frame = render(nullptr);
    // One draw for the batch into the grid's texture and one for the mesh.
    EXPECT_EQ(g_uNumberOfDraws - draws, 2u);
    EXPECT_EQ(frame.at(24, 32), RGBA({ 255, 0, 0, 255 }));
    EXPECT_EQ(frame.at(40, 32), plain.at(40, 32));

    // Squeezing the right edge to 32 halves x, so the sprite around 24 lands around 12.
    grid->setVertex(LKPoint(1, 0), { 32, 0, 0 });
    grid->setVertex(LKPoint(1, 1), { 32, 64, 0 });
    frame = render(nullptr);
    EXPECT_EQ(frame.at(12, 32), RGBA({ 255, 0, 0, 255 }));
    EXPECT_EQ(frame.at(24, 32).r, 0);
}

} // namespace
