/*
 * Tests the tiled grid actions against expected tile positions that the test computes on its own.
 * Each check asks prepareTiled for a fresh probe, which is the node's grid. It then starts an
 * action on the fixture's node and updates it at chosen times. Finally it compares each current
 * tile with a quad derived from the probe's original tile. The random effects are checked by
 * seeding srand with the action's seed and replaying the same rand() sequence. The last test
 * renders a scene to check what the faded tiles leave on screen.
 */
#include "GridEffectFixture.h"

#include "actions/LKActionTiledGrid.h"
#include "scene/LKLayer.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace lark;
using lark::testing::GridEffectTest;
using lark::testing::quadNear;
using lark::testing::RGBA;
using lark::testing::TiledGridProbe;

namespace {

// Pi as used in the phase of the expected wave and jump formulas; the 2e-3 tolerance absorbs its
// rounding.
constexpr double kTiledPi = 3.14159265358979;

class TiledGridActionTest : public GridEffectTest {
protected:
    // Turns integer tile coordinates into the LKPoint form the probe takes.
    static LKPoint cell(int i, int j) { return LKPoint(static_cast<float>(i), static_cast<float>(j)); }

    // q arrives by value, so the caller's tile is untouched; all four corners shift by the same
    // offset.
    static lkQuad3 moved(lkQuad3 q, float dx, float dy, float dz = 0)
    {
        for (lkVertex3F* v : { &q.bl, &q.br, &q.tl, &q.tr }) {
            v->x += dx;
            v->y += dy;
            v->z += dz;
        }
        return q;
    }

    // A tile counts as off only when every corner coordinate is exactly zero, which is the
    // all-zero quad fade() returns for a removed tile.
    static bool isOff(const lkQuad3& q)
    {
        const lkQuad3 zero {};
        return quadNear(q, zero, 0);
    }
};

// Expected tile from the undeformed one.
using TileExpectation = std::function<lkQuad3(lkQuad3, int i, int j, double t)>;

// Shrinks a quad toward its centre by a and b on each side.
lkQuad3 shrunk(lkQuad3 q, double a, double b)
{
    // Each side moves inward, so the width shrinks by 2a and the height by 2b.
    q.bl.x += a, q.bl.y += b;
    q.br.x -= a, q.br.y += b;
    q.tl.x += a, q.tl.y -= b;
    q.tr.x -= a, q.tr.y -= b;
    return q;
}

// d is a sweep's test value. At 0 the tile is removed, at 1 or more it stays whole, and in between
// each side moves in by (1 - d) * 8 points; for example, d = 0.5 shrinks each side by 4.
// heightOnly leaves the width alone, as the up and down sweeps do.
lkQuad3 fade(lkQuad3 q, double d, bool heightOnly)
{
    if (d == 0)
        return lkQuad3 {};
    if (d >= 1)
        return q;
    return shrunk(q, heightOnly ? 0 : (1 - d) * 16 * 0.5, (1 - d) * 16 * 0.5);
}

TEST_F(TiledGridActionTest, TileEffectsMoveEveryTileByTheirFormula)
{
    const LKSize grid(4, 4); // tiles of 16 x 16 points
    struct Case {
        std::string name;
        std::function<LKTiledGrid3DAction*()> make;
        double t;
        TileExpectation expect;
    } cases[] = {
        { "fade TR at 0", [&] { return LKFadeOutTRTiles::create(1, grid); }, 0,
            [](lkQuad3 q, int, int, double) { return q; } },
        { "fade TR", [&] { return LKFadeOutTRTiles::create(1, grid); }, 0.5,
            [](lkQuad3 q, int i, int j, double t) {
                // TR's test value is ((i + j) / 8t)^6. At t = 0.5, tile (1, 1) gives (2/4)^6 =
                // 1/64, so each side moves in about 7.9 points. Tile (0, 0) gives 0 and vanishes,
                // and tiles with i + j >= 4 stay whole.
                return fade(q, std::pow((i + j) / (t * 4 + t * 4), 6), false);
            } },
        { "fade BL", [&] { return LKFadeOutBLTiles::create(1, grid); }, 0.5,
            [](lkQuad3 q, int i, int j, double t) {
                // BL mirrors TR with 1 - t, and tile (0, 0) is kept whole rather than dividing by
                // zero. At t = 0.5, tile (2, 2) gives (4/4)^6 = 1 and stays whole, while (3, 3)
                // gives (4/6)^6 ≈ 0.088.
                return fade(q, i + j == 0 ? 1 : std::pow(((1 - t) * 4 + (1 - t) * 4) / (i + j), 6), false);
            } },
        { "fade BL late", [&] { return LKFadeOutBLTiles::create(1, grid); }, 0.875,
            [](lkQuad3 q, int i, int j, double t) {
                return fade(q, i + j == 0 ? 1 : std::pow(((1 - t) * 4 + (1 - t) * 4) / (i + j), 6), false);
            } },
        { "fade up", [&] { return LKFadeOutUpTiles::create(1, grid); }, 0.75,
            [](lkQuad3 q, int, int j, double t) { return fade(q, std::pow(j / (t * 4), 6), true); } },
        { "fade down", [&] { return LKFadeOutDownTiles::create(1, grid); }, 0.5,
            [](lkQuad3 q, int, int j, double t) {
                // The bottom row is kept whole, and other rows get ((1 - t) * 4 / j)^6. At t =
                // 0.5, row 1 gives 64, row 2 gives exactly 1 and row 3 ≈ 0.088, so only row 3
                // shrinks.
                return fade(q, j == 0 ? 1 : std::pow((1 - t) * 4 / j, 6), true);
            } },
        { "fade down at the end", [&] { return LKFadeOutDownTiles::create(1, grid); }, 1,
            [](lkQuad3 q, int, int j, double) { return j == 0 ? q : lkQuad3 {}; } },
        { "waves tiles", [&] { return LKWavesTiles3D::create(1, grid, 2, 9); }, 0.3,
            [](lkQuad3 q, int, int, double t) {
                // Each tile is lifted flat to 9 * sin(0.01 * (x + y) of its bottom-left corner +
                // 4πt), since two waves take 2 * 2π over the run.
                const float z = static_cast<float>(std::sin((q.bl.x + q.bl.y) * 0.01 + t * kTiledPi * 2 * 2) * 9);
                q.bl.z = q.br.z = q.tl.z = q.tr.z = z;
                return q;
            } },
        { "jump tiles", [&] { return LKJumpTiles3D::create(1, grid, 1, 7); }, 0.25,
            [](lkQuad3 q, int i, int j, double) { return moved(q, 0, 0, (i + j) % 2 == 0 ? 7.0f : -7.0f); } },
        { "jump tiles later", [&] { return LKJumpTiles3D::create(1, grid, 2, 7); }, 0.3,
            [](lkQuad3 q, int i, int j, double t) {
                // The tiles form a checkerboard, and odd tiles run half a period behind even ones.
                // With one jump at t = 0.25, sin(π/2) = 1 lifts even tiles by 7, and sin(3π/2) =
                // -1 drops odd tiles by 7, as the case before this one expects.
                const double z
                    = (i + j) % 2 == 0 ? std::sin(t * kTiledPi * 2 * 2) * 7 : std::sin((t * 2 * 2 + 1) * kTiledPi) * 7;
                return moved(q, 0, 0, static_cast<float>(z));
            } },
        { "plain", [&] { return LKTiledGrid3DAction::create(1, grid); }, 0.5,
            [](lkQuad3 q, int, int, double) { return q; } },
    };
    // Every case prepares a new grid, so an earlier effect's deformation cannot carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiledGridProbe* probe = prepareTiled(grid);
        ASSERT_NE(probe, nullptr);
        LKTiledGrid3DAction* effect = c.make();
        ASSERT_NE(effect, nullptr);
        effect->startWithTarget(node);
        effect->update(static_cast<float>(c.t));
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                SCOPED_TRACE(::testing::Message() << "tile " << i << ", " << j);
                const lkQuad3 expected = c.expect(probe->originalTile(cell(i, j)), i, j, c.t);
                // The loose tolerance covers float tiles compared with double-precision
                // expectations.
                EXPECT_TRUE(quadNear(probe->tileAt(cell(i, j)), expected, 2e-3));
            }
        }
    }
}

TEST_F(TiledGridActionTest, FadeSweepsStartWhereTheyShould)
{
    // TR removes the bottom-left tile at once; BL never removes it; down keeps the bottom row whole.
    TiledGridProbe* probe = prepareTiled(LKSize(4, 4));
    // At t = 0.01, tile (0, 0) gets test value 0 and is off at once. Tile (3, 3) gets (6 /
    // 0.08)^6, far above 1, and stays whole.
    LKFadeOutTRTiles* tr = LKFadeOutTRTiles::create(1, LKSize(4, 4));
    tr->startWithTarget(node);
    tr->update(0.01f);
    EXPECT_TRUE(isOff(probe->tileAt(cell(0, 0))));
    EXPECT_TRUE(quadNear(probe->tileAt(cell(3, 3)), probe->originalTile(cell(3, 3))));

    probe = prepareTiled(LKSize(4, 4));
    LKFadeOutBLTiles* bl = LKFadeOutBLTiles::create(1, LKSize(4, 4));
    bl->startWithTarget(node);
    // At t = 1 every BL test value except the special-cased (0, 0) is 0^6 = 0, so (3, 3) is off.
    bl->update(1);
    EXPECT_TRUE(quadNear(probe->tileAt(cell(0, 0)), probe->originalTile(cell(0, 0))));
    EXPECT_TRUE(isOff(probe->tileAt(cell(3, 3))));
}

// Rows (or columns) of a three-line grid slide 64 points times t, even ones toward negative and
// odd ones toward positive.
TEST_F(TiledGridActionTest, SplitsSlideAlternateRowsOrColumnsOneWindowAway)
{
    struct Case {
        bool rows;
        float t;
    } cases[] = { { true, 1 }, { true, 0.5f }, { false, 1 }, { false, 0.25f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.rows ? "rows " : "cols ") << c.t);
        TiledGridProbe* probe = c.rows ? prepareTiled(LKSize(1, 3)) : prepareTiled(LKSize(3, 1));
        LKTiledGrid3DAction* split = c.rows ? static_cast<LKTiledGrid3DAction*>(LKSplitRows::create(1, 3))
                                            : static_cast<LKTiledGrid3DAction*>(LKSplitCols::create(1, 3));
        split->startWithTarget(node);
        // The split must start on the grid prepared here rather than replace it, or the probe
        // would see nothing.
        EXPECT_EQ(node->getGrid(), probe);
        split->update(c.t);
        for (int k = 0; k < 3; ++k) {
            const LKPoint at = c.rows ? cell(0, k) : cell(k, 0);
            const float away = (k % 2 == 0 ? -64.0f : 64.0f) * c.t;
            const lkQuad3 expected
                = c.rows ? moved(probe->originalTile(at), away, 0) : moved(probe->originalTile(at), 0, away);
            EXPECT_TRUE(quadNear(probe->tileAt(at), expected)) << k;
        }
    }
}

// The shuffle's own algorithm replayed: order 0..n-1, swapped from the last entry down.
std::vector<unsigned int> replayedOrder(unsigned int seed, unsigned int n)
{
    // Each call of rand() in the loop below must match the action's own shuffle, including the k =
    // 0 swap with itself. That swap still consumes a value, so n entries use n calls.
    srand(seed);
    std::vector<unsigned int> order(n);
    for (unsigned int i = 0; i < n; ++i)
        order[i] = i;
    for (int k = static_cast<int>(n) - 1; k >= 0; --k)
        std::swap(order[k], order[rand() % (k + 1)]);
    return order;
}

TEST_F(TiledGridActionTest, ShuffleMovesEveryTileToItsSeededDestination)
{
    const std::vector<unsigned int> order = replayedOrder(1234, 12);
    for (float t : { 0.0f, 0.5f, 1.0f }) {
        SCOPED_TRACE(t);
        TiledGridProbe* probe = prepareTiled(LKSize(4, 3));
        LKShuffleTiles* shuffle = LKShuffleTiles::create(1, LKSize(4, 3), 1234);
        // If the start did not reseed with 1234, the destinations would follow seed 1 and differ
        // from the replayed order.
        srand(1); // the start reseeds
        shuffle->startWithTarget(node);
        EXPECT_EQ(shuffle->getTilesCount(), 12u);
        shuffle->update(t);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 3; ++j) {
                // Tile (i, j) has index i * 3 + j, and its destination index decodes back to
                // column target / 3 and row target % 3. The delta is the difference in tiles.
                const unsigned int target = order[i * 3 + j];
                const float dx = static_cast<float>(static_cast<int>(target / 3) - i);
                const float dy = static_cast<float>(static_cast<int>(target % 3) - j);
                const LKSize delta = shuffle->getDelta(LKSize(static_cast<float>(i), static_cast<float>(j)));
                EXPECT_FLOAT_EQ(delta.width, dx);
                EXPECT_FLOAT_EQ(delta.height, dy);
                // Steps of 16 x 64/3 points; offsets truncated to whole points.
                const lkQuad3 expected = moved(probe->originalTile(cell(i, j)), std::trunc(dx * t * 16),
                    std::trunc(dy * t * (64.0f / 3)));
                EXPECT_TRUE(quadNear(probe->tileAt(cell(i, j)), expected)) << i << ", " << j;
            }
        }
    }
    // Out of the grid there is no delta.
    LKShuffleTiles* shuffle = LKShuffleTiles::create(1, LKSize(2, 2), 5);
    prepareTiled(LKSize(2, 2));
    shuffle->startWithTarget(node);
    // Coordinates past the width and negative coordinates both give a zero delta.
    EXPECT_TRUE(shuffle->getDelta(LKSize(2, 0)).equals(LKSize(0, 0)));
    EXPECT_TRUE(shuffle->getDelta(LKSize(-1, 0)).equals(LKSize(0, 0)));

    // All bits set leaves the generator alone.
    prepareTiled(LKSize(2, 2));
    // A seed of all ones shuffles without reseeding. The start then consumes exactly four values
    // from the sequence begun by srand(77), one per tile of the 2 x 2 grid, so the next rand() is
    // the fifth.
    srand(77);
    const int expectedNext = [] {
        srand(77);
        for (int k = 0; k < 4; ++k)
            rand();
        return rand();
    }();
    srand(77);
    LKShuffleTiles::create(1, LKSize(2, 2), ~0u)->startWithTarget(node);
    EXPECT_EQ(rand(), expectedNext);
}

TEST_F(TiledGridActionTest, TurnOffTilesVanishOneByOneInSeededOrder)
{
    struct Case {
        float t;
        unsigned int off;
    } cases[] = { { 0, 0 }, { 0.25f, 4 }, { 0.5f, 8 }, { 0.99f, 15 }, { 1, 16 } };
    const std::vector<unsigned int> order = replayedOrder(0, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        TiledGridProbe* probe = prepareTiled(LKSize(4, 4));
        LKTurnOffTiles* turnOff = LKTurnOffTiles::create(1, LKSize(4, 4)); // seed 0
        turnOff->startWithTarget(node);
        turnOff->update(c.t);
        unsigned int off = 0;
        for (unsigned int k = 0; k < 16; ++k) {
            // The k-th tile to go off is the one at replayed index order[k], decoded as column
            // order[k] / 4 and row order[k] % 4.
            const LKPoint at = cell(static_cast<int>(order[k] / 4), static_cast<int>(order[k] % 4));
            const bool expectOff = k < c.off;
            // Counting every off tile also catches tiles removed beyond the expected ones.
            off += isOff(probe->tileAt(at));
            if (expectOff)
                EXPECT_TRUE(isOff(probe->tileAt(at))) << k;
            else
                EXPECT_TRUE(quadNear(probe->tileAt(at), probe->originalTile(at))) << k;
        }
        EXPECT_EQ(off, c.off);
    }
}

TEST_F(TiledGridActionTest, ShakyTilesTearEveryFrameAndShatteredOnlyOnce)
{
    for (bool shattered : { false, true }) {
        SCOPED_TRACE(shattered);
        TiledGridProbe* probe = prepareTiled(LKSize(2, 2));
        LKTiledGrid3DAction* effect = shattered
            ? static_cast<LKTiledGrid3DAction*>(LKShatteredTiles3D::create(1, LKSize(2, 2), 2, true))
            : static_cast<LKTiledGrid3DAction*>(LKShakyTiles3D::create(1, LKSize(2, 2), 2, true));
        effect->startWithTarget(node);
        // Both effects draw their offsets from rand() during update, so reseeding with 5 before
        // the update and again before the replay lines up the two sequences.
        srand(5);
        effect->update(0.1f);
        srand(5);
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                lkQuad3 expected = probe->originalTile(cell(i, j));
                // Offsets are applied per tile, i before j, first to all x, then all y, then all
                // z, in the order bl, br, tl, tr. That is 12 rand() calls per tile.
                float* order[12] = { &expected.bl.x, &expected.br.x, &expected.tl.x, &expected.tr.x,
                    &expected.bl.y, &expected.br.y, &expected.tl.y, &expected.tr.y, &expected.bl.z,
                    &expected.br.z, &expected.tl.z, &expected.tr.z };
                for (float* f : order) {
                    // With range 2, rand() % 4 - 2 spans -2 to 1, never +2.
                    const int offset = rand() % 4 - 2;
                    EXPECT_GE(offset, -2);
                    EXPECT_LE(offset, 1);
                    *f += static_cast<float>(offset);
                }
                EXPECT_TRUE(quadNear(probe->tileAt(cell(i, j)), expected));
            }
        }
        const lkQuad3 before = probe->tileAt(cell(1, 1));
        srand(6);
        effect->update(0.2f);
        // After reseeding with 6, a shaky tile changes again, while a shattered tile keeps its
        // first tear exactly.
        EXPECT_EQ(quadNear(probe->tileAt(cell(1, 1)), before, 0) == ::testing::AssertionSuccess(), shattered);
    }
    // No range, no tearing.
    TiledGridProbe* probe = prepareTiled(LKSize(2, 2));
    // With range 0 no corner moves, so the tile must equal the original exactly.
    LKShakyTiles3D* still = LKShakyTiles3D::create(1, LKSize(2, 2), 0, true);
    still->startWithTarget(node);
    still->update(0.5f);
    EXPECT_TRUE(quadNear(probe->tileAt(cell(1, 0)), probe->originalTile(cell(1, 0)), 0));
}

TEST_F(TiledGridActionTest, FadedTilesShowTheBackgroundOnScreen)
{
    // A blue 64 x 64 layer under a holder node is rendered once before the fade runs on the
    // holder.
    LKScene* scene = LKScene::create();
    LKNode* holder = LKNode::create();
    holder->addChild(LKLayerColor::create({ 0, 0, 255, 255 }, 64, 64));
    scene->addChild(holder);
    render(scene);
    holder->runAction(LKFadeOutUpTiles::create(0.05f, LKSize(4, 4)));
    lark::testing::Framebuffer frame = render(nullptr, 8);
    // Up ends with every row above the bottom one gone; the bottom row's test is 0 at t = 1 too.
    EXPECT_EQ(frame.at(32, 40).b, 0);
    // Both sample points lose all blue, one in the bottom row and one above it. The later render
    // is taken as having run the 0.05 s fade to t = 1.
    EXPECT_EQ(frame.at(32, 8).b, 0);
    // Stopping the grid must bring the layer back to plain blue.
    holder->runAction(LKStopGrid::create());
    frame = render(nullptr, 1);
    EXPECT_EQ(frame.at(32, 40), RGBA({ 0, 0, 255, 255 }));
}

} // namespace
