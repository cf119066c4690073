/*
 * Tests grid effects: actions that give a node a 3D or tiled grid and move that grid's vertices
 * over normalised time. Each test prepares a probe grid on the node from the fixture or lets the
 * effect make one, starts and updates the effect, and compares vertices with a formula recomputed
 * here from the undeformed vertex. The tests cover which grid an effect creates, reuse or
 * replacement of a node's grid between effects, the stop and reuse actions, amplitude modifiers
 * that scale a wrapped effect, copies and reverses, each effect's vertex formula, and a rendered
 * check that an ended effect keeps drawing until its grid is stopped.
 */
#include "GridEffectFixture.h"

#include "actions/LKActionGrid.h"
#include "actions/LKActionGrid3D.h"
#include "actions/LKActionInterval.h"
#include "actions/LKActionTiledGrid.h"
#include "scene/LKLayer.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

using namespace lark;
using lark::testing::Grid3DProbe;
using lark::testing::GridEffectTest;
using lark::testing::RGBA;
using lark::testing::TiledGridProbe;
using lark::testing::vertexNear;

namespace {

// Used in double precision by the expected formulas below.
constexpr double kPi = 3.14159265358979;

// Four frames of a quarter second into a two-second effect: t = 0.375.
constexpr int kFrames = 4;
constexpr float kDt = 0.25f;
constexpr double kT = 0.375;

class GridActionTest : public GridEffectTest { };

// The expected size is the size the effect was made with, except that a flip always gets one cell
// and split rows or columns make n rows of one column or n columns of one row.
TEST_F(GridActionTest, EffectGivesTheNodeAnActiveGridOfItsKindAndSize)
{
    struct Case {
        std::string name;
        std::function<LKGridAction*()> make;
        bool tiled;
        LKSize size;
    } cases[] = {
        { "waves3D", [] { return LKWaves3D::create(1, LKSize(4, 3), 1, 5); }, false, LKSize(4, 3) },
        { "flipX", [] { return LKFlipX3D::create(1); }, false, LKSize(1, 1) },
        { "turnOff", [] { return LKTurnOffTiles::create(1, LKSize(5, 2)); }, true, LKSize(5, 2) },
        { "splitRows", [] { return LKSplitRows::create(1, 3); }, true, LKSize(1, 3) },
        { "splitCols", [] { return LKSplitCols::create(1, 3); }, true, LKSize(3, 1) },
        { "plain tiled", [] { return LKTiledGrid3DAction::create(1, LKSize(2, 2)); }, true, LKSize(2, 2) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh node for each case, so each effect creates a grid of its own.
        LKNode* target = LKNode::create();
        LKGridAction* action = c.make();
        ASSERT_NE(action, nullptr);
        action->startWithTarget(target);
        LKGridBase* grid = target->getGrid();
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(grid->isActive());
        EXPECT_TRUE(grid->getGridSize().equals(c.size));
        // Each case must produce exactly one of the two grid kinds.
        EXPECT_EQ(dynamic_cast<LKTiledGrid3D*>(grid) != nullptr, c.tiled);
        EXPECT_EQ(dynamic_cast<LKGrid3D*>(grid) != nullptr, !c.tiled);
    }
}

TEST_F(GridActionTest, SecondEffectWithoutReuseStartsFromTheUndeformedPicture)
{
    LKWaves3D* first = LKWaves3D::create(1, LKSize(2, 2), 1, 10);
    runTo(first, 2, 0.5f);
    auto* firstGrid = static_cast<LKGrid3D*>(node->getGrid());
    // Kept alive across the second start so its inactive state can still be checked.
    firstGrid->retain();

    LKWaves3D* second = LKWaves3D::create(1, LKSize(2, 2), 1, 10);
    second->startWithTarget(node);
    auto* secondGrid = static_cast<LKGrid3D*>(node->getGrid());
    EXPECT_NE(secondGrid, firstGrid);
    EXPECT_FALSE(firstGrid->isActive());
    EXPECT_TRUE(secondGrid->isActive());
    // The second grid's original vertex at (1, 1) is the flat (32, 32, 0), not a vertex moved by
    // the first effect.
    EXPECT_TRUE(vertexNear(secondGrid->originalVertex(LKPoint(1, 1)), 32, 32, 0));
    firstGrid->release();
}

TEST_F(GridActionTest, ReuseContinuesFromTheMeshThePreviousEffectLeft)
{
    Grid3DProbe* grid = prepare3D(LKSize(2, 2));
    ASSERT_NE(grid, nullptr);
    // Reuse count starts at zero; the ReuseGrid action below raises it to one.
    grid->setReuseGrid(0);
    LKWaves3D* first = LKWaves3D::create(1, LKSize(2, 2), 1, 10);
    first->startWithTarget(node);
    // At t = 0.25 the first effect lifts (32, 32) by sin(0.64 + pi / 2) * 10 = cos(0.64) * 10,
    // about 8.02.
    first->update(0.25f);
    const lkVertex3F left = static_cast<LKGrid3D*>(node->getGrid())->originalVertex(LKPoint(1, 1));
    LKGrid3D* firstGrid = static_cast<LKGrid3D*>(node->getGrid());
    LKReuseGrid::create(1)->startWithTarget(node);
    EXPECT_EQ(firstGrid->getReuseGrid(), 1);

    LKWaves3D* second = LKWaves3D::create(1, LKSize(2, 2), 1, 10);
    second->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), firstGrid);
    // Starting the second effect used up that single reuse.
    EXPECT_EQ(firstGrid->getReuseGrid(), 0);
    // The first effect's deformed vertex is the second one's starting point.
    const lkVertex3F start = firstGrid->originalVertex(LKPoint(1, 1));
    EXPECT_NE(start.z, left.z);
    EXPECT_NEAR(start.z, std::sin(64 * 0.01 + 0.25 * kPi * 2) * 10, 1e-3);
}

TEST_F(GridActionTest, ReuseTheGridCannotServeIsDroppedAndTheGridReplaced)
{
    struct Case {
        std::string name;
        bool tiledGrid;
        bool active;
        LKSize size;
    } cases[] = {
        { "switched off", false, false, LKSize(2, 2) },
        { "another size", false, true, LKSize(3, 2) },
        { "another kind", true, true, LKSize(2, 2) },
    };
    // In every case the old grid cannot serve the 2 x 2 Grid3D effect: it is switched off, has
    // another size, or is tiled. The effect then makes a new active Grid3D and switches the old
    // grid off.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LKGridBase* old = c.tiledGrid ? static_cast<LKGridBase*>(prepareTiled(c.size))
                                      : static_cast<LKGridBase*>(prepare3D(c.size));
        ASSERT_NE(old, nullptr);
        old->setActive(c.active);
        LKWaves3D* effect = LKWaves3D::create(1, LKSize(2, 2), 1, 10);
        effect->startWithTarget(node);
        effect->update(0.5f);
        ASSERT_NE(node->getGrid(), old);
        EXPECT_NE(dynamic_cast<LKGrid3D*>(node->getGrid()), nullptr);
        EXPECT_TRUE(node->getGrid()->isActive());
        EXPECT_FALSE(old->isActive());
    }
}

TEST_F(GridActionTest, EffectsWithoutAGridLeaveTheNodeAloneAndDoNotCrash)
{
    // A grid of no cells cannot be made; the effect then idles.
    LKWaves3D* empty = LKWaves3D::create(1, LKSize(0, 0), 1, 10);
    ASSERT_NE(empty, nullptr);
    runTo(empty, 3, 0.5f);
    EXPECT_EQ(node->getGrid(), nullptr);
    // A zero in either dimension also leaves the shuffle with no tiles.
    LKShuffleTiles* shuffle = LKShuffleTiles::create(1, LKSize(0, 3), 5);
    runTo(shuffle, 3, 0.5f);
    EXPECT_EQ(shuffle->getTilesCount(), 0u);

    // Direct vertex access without a grid of the action's kind reads zeros and writes nothing.
    LKWaves3D* waves = LKWaves3D::create(1, LKSize(2, 2), 1, 10);
    waves->startWithTarget(node);
    // The grid is swapped for a tiled one after start, so the Grid3D action finds no grid of its
    // own kind.
    node->setGrid(LKTiledGrid3D::create(LKSize(2, 2)));
    EXPECT_TRUE(vertexNear(waves->originalVertex(LKPoint(1, 1)), 0, 0, 0));
    waves->setVertex(LKPoint(1, 1), { 1, 2, 3 });
    // Updating over a grid of the wrong kind must not crash either.
    waves->update(0.5f);

    // A huge effect over a small grid the node kept stays inside that grid.
    LKNode* other = LKNode::create();
    LKGrid3D* small = LKGrid3D::create(LKSize(2, 2));
    other->setGrid(small);
    LKWaves3D* huge = LKWaves3D::create(1, LKSize(1e9f, 1e9f), 1, 10);
    huge->startWithTarget(other);
    EXPECT_EQ(other->getGrid(), small);
    huge->update(0.5f);
}

TEST_F(GridActionTest, StopGridSwitchesOffAndKeepsTheGrid)
{
    Grid3DProbe* grid = prepare3D(LKSize(2, 2));
    // A nonzero reuse count, to show that StopGrid leaves it unchanged.
    grid->setReuseGrid(3);
    LKStopGrid::create()->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), grid);
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(grid->getReuseGrid(), 3);
    // Inactive grids take no reuse; nodes without a grid are ignored.
    LKReuseGrid::create(2)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 3);
    LKNode* bare = LKNode::create();
    LKStopGrid::create()->startWithTarget(bare);
    LKReuseGrid::create(2)->startWithTarget(bare);
    EXPECT_EQ(bare->getGrid(), nullptr);
    // Counts from scripts saturate instead of overflowing.
    grid->setActive(true);
    // 3 + 2147483647 would pass the int maximum; the count stops at 2147483647.
    LKReuseGrid::create(2147483647)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 2147483647);
}

// Expected rates for exponent 1: accel-deccel rises linearly to 1 at t = 0.5 and falls back to 0
// at t = 1, accel equals t, and deccel equals 1 - t.
TEST_F(GridActionTest, AmplitudeModifiersScaleTheWrappedEffect)
{
    struct Case {
        std::string name;
        std::function<LKActionInterval*(LKAction*)> wrap;
        float t, rate;
    } cases[] = {
        { "accel-deccel 0", [](LKAction* a) { return LKAccelDeccelAmplitude::create(a, 1); }, 0, 0 },
        { "accel-deccel 0.25", [](LKAction* a) { return LKAccelDeccelAmplitude::create(a, 1); }, 0.25f,
            0.5f },
        { "accel-deccel 0.5", [](LKAction* a) { return LKAccelDeccelAmplitude::create(a, 1); }, 0.5f, 1 },
        { "accel-deccel 0.75", [](LKAction* a) { return LKAccelDeccelAmplitude::create(a, 1); }, 0.75f,
            0.5f },
        { "accel-deccel 1", [](LKAction* a) { return LKAccelDeccelAmplitude::create(a, 1); }, 1, 0 },
        { "accel 0", [](LKAction* a) { return LKAccelAmplitude::create(a, 1); }, 0, 0 },
        { "accel 0.5", [](LKAction* a) { return LKAccelAmplitude::create(a, 1); }, 0.5f, 0.5f },
        { "accel 1", [](LKAction* a) { return LKAccelAmplitude::create(a, 1); }, 1, 1 },
        { "deccel 0", [](LKAction* a) { return LKDeccelAmplitude::create(a, 1); }, 0, 1 },
        { "deccel 0.5", [](LKAction* a) { return LKDeccelAmplitude::create(a, 1); }, 0.5f, 0.5f },
        { "deccel 1", [](LKAction* a) { return LKDeccelAmplitude::create(a, 1); }, 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid3DProbe* grid = prepare3D(LKSize(2, 2));
        LKWaves3D* waves = LKWaves3D::create(1, LKSize(2, 2), 1, 10);
        LKActionInterval* modifier = c.wrap(waves);
        ASSERT_NE(modifier, nullptr);
        modifier->startWithTarget(node);
        EXPECT_EQ(node->getGrid(), grid) << "the wrapped effect starts on the same node";
        modifier->update(c.t);
        EXPECT_NEAR(waves->getAmplitudeRate(), c.rate, 1e-6);
        // The wrapped waves are updated at the same t, with their amplitude multiplied by the
        // rate.
        const double z = std::sin(64 * 0.01 + c.t * kPi * 2) * 10 * c.rate;
        EXPECT_TRUE(vertexNear(grid->vertexAt(LKPoint(1, 1)), 32, 32, z));
    }
    // The rate is the exponent.
    LKWaves3D* waves = LKWaves3D::create(1, LKSize(2, 2), 1, 10);
    LKAccelAmplitude* accel = LKAccelAmplitude::create(waves, 1);
    // With exponent 2, accel at t = 0.5 gives 0.5 * 0.5 = 0.25.
    accel->setRate(2);
    prepare3D(LKSize(2, 2));
    accel->startWithTarget(node);
    accel->update(0.5f);
    EXPECT_FLOAT_EQ(waves->getAmplitudeRate(), 0.25f);
    // Only effects with an amplitude take the rate; anything else is still updated.
    LKFlipX3D* flip = LKFlipX3D::create(1);
    LKDeccelAmplitude* onFlip = LKDeccelAmplitude::create(flip, 1);
    onFlip->startWithTarget(node);
    onFlip->update(0.5f);
    // A null inner action makes create fail.
    EXPECT_EQ(LKAccelAmplitude::create(nullptr, 1), nullptr);
}

TEST_F(GridActionTest, CopiesKeepTheSettingsWithAFreshAmplitudeRateAndReversesRunBackwards)
{
    LKRipple3D* ripple = LKRipple3D::create(2, LKSize(4, 4), LKPoint(10, 20), 30, 3, 7);
    ripple->setTag(42);
    // A rate other than 1 that the copy must not carry over.
    ripple->setAmplitudeRate(0.25f);
    auto* copy = static_cast<LKRipple3D*>(ripple->copy());
    copy->autorelease();
    EXPECT_FLOAT_EQ(copy->getDuration(), 2);
    EXPECT_TRUE(copy->getGridSize().equals(LKSize(4, 4)));
    EXPECT_TRUE(copy->getPosition().equals(LKPoint(10, 20)));
    EXPECT_FLOAT_EQ(copy->getAmplitude(), 7);
    EXPECT_FLOAT_EQ(copy->getAmplitudeRate(), 1);
    EXPECT_EQ(copy->getTag(), 42);

    // Copies of every class are of their own class.
    LKAction* actions[] = { LKFlipY3D::create(1), LKLens3D::create(1, LKSize(2, 2), LKPoint(1, 1), 5),
        LKTwirl::create(1, LKSize(2, 2), LKPoint(1, 1), 1, 1), LKPageTurn3D::create(1, LKSize(2, 2)),
        LKFadeOutDownTiles::create(1, LKSize(2, 2)), LKShuffleTiles::create(1, LKSize(2, 2), 3),
        LKSplitCols::create(1, 3), LKStopGrid::create(), LKReuseGrid::create(2),
        LKDeccelAmplitude::create(LKWaves3D::create(1, LKSize(2, 2), 1, 1), 3) };
    for (LKAction* action : actions) {
        LKObject* c = action->copy();
        // typeid of a dereferenced polymorphic object compares dynamic types, so a copy that came
        // back as a base class fails here.
        EXPECT_EQ(typeid(*c), typeid(*action));
        c->release();
    }

    // The reverse plays with time from 1 back to 0.
    Grid3DProbe* grid = prepare3D(LKSize(2, 2));
    LKWaves3D* waves = LKWaves3D::create(1, LKSize(2, 2), 1, 10);
    LKActionInterval* reversed = waves->reverse();
    ASSERT_NE(dynamic_cast<LKReverseTime*>(reversed), nullptr);
    reversed->startWithTarget(node);
    // Time 0.25 played backwards is 0.75, so z follows the waves formula at t = 0.75.
    reversed->update(0.25f);
    EXPECT_TRUE(vertexNear(grid->vertexAt(LKPoint(1, 1)), 32, 32, std::sin(0.64 + 0.75 * kPi * 2) * 10));
    LKActionInterval* modifierReverse
        = LKAccelAmplitude::create(LKWaves3D::create(1, LKSize(2, 2), 1, 1), 2)->reverse();
    ASSERT_NE(dynamic_cast<LKAccelAmplitude*>(modifierReverse), nullptr);
    // The reverse keeps the modifier class and its duration of 2.
    EXPECT_FLOAT_EQ(modifierReverse->getDuration(), 2);
}

// Expected vertex from the undeformed one at normalised time t.
using Expectation = std::function<lkVertex3F(lkVertex3F, int i, int j, double t)>;

TEST_F(GridActionTest, VertexEffectsMoveEveryVertexByTheirFormula)
{
    const LKSize grid(4, 4); // steps of 16 points over the 64 x 64 window
    // Each expectation takes the undeformed vertex and its grid indices i and j, and returns where
    // the effect should put that vertex at kT.
    struct Case {
        std::string name;
        std::function<LKGrid3DAction*()> make;
        Expectation expect;
    } cases[] = {
        { "waves3D", [&] { return LKWaves3D::create(2, grid, 2, 10); },
            [](lkVertex3F v, int, int, double t) {
                v.z += std::sin((v.x + v.y) * 0.01 + t * kPi * 2 * 2) * 10;
                return v;
            } },
        { "ripple3D", [&] { return LKRipple3D::create(2, grid, LKPoint(24, 30), 30, 2, 8); },
            [](lkVertex3F v, int, int, double t) {
                // Only vertices strictly inside radius 30 move, weighted by the square of their
                // distance from the rim divided by the radius.
                const double r = std::hypot(24 - v.x, 30 - v.y);
                if (r < 30) {
                    const double s = 30 - r;
                    v.z += (s / 30) * (s / 30) * std::sin(s * 0.1 + t * kPi * 2 * 2) * 8;
                }
                return v;
            } },
        { "liquid", [&] { return LKLiquid::create(2, grid, 3, 6); },
            [](lkVertex3F v, int i, int j, double t) {
                // On the 4 x 4 grid only the inner vertices, indices 1 to 3, move; the border
                // stays in place.
                if (i >= 1 && i <= 3 && j >= 1 && j <= 3) {
                    v.x += std::sin(v.x * 0.01 + t * kPi * 3 * 2) * 6;
                    v.y += std::sin(v.y * 0.01 + t * kPi * 3 * 2) * 6;
                }
                return v;
            } },
        { "waves both", [&] { return LKWaves::create(2, grid, 1, 5, true, true); },
            [](lkVertex3F v, int, int, double t) {
                v.x += std::sin(v.y * 0.01 + t * kPi * 2) * 5;
                v.y += std::sin(v.x * 0.01 + t * kPi * 2) * 5;
                return v;
            } },
        { "waves vertical", [&] { return LKWaves::create(2, grid, 1, 5, false, true); },
            [](lkVertex3F v, int, int, double t) {
                v.x += std::sin(v.y * 0.01 + t * kPi * 2) * 5;
                return v;
            } },
        { "waves horizontal", [&] { return LKWaves::create(2, grid, 1, 5, true, false); },
            [](lkVertex3F v, int, int, double t) {
                v.y += std::sin(v.x * 0.01 + t * kPi * 2) * 5;
                return v;
            } },
        { "waves neither", [&] { return LKWaves::create(2, grid, 1, 5, false, false); },
            [](lkVertex3F v, int, int, double) { return v; } },
        { "twirl", [&] { return LKTwirl::create(2, grid, LKPoint(20, 40), 1, 4); },
            [](lkVertex3F v, int i, int j, double t) {
                // Twirl measures its distance in grid cells from the grid centre (2, 2), while the
                // given position (20, 40) serves only as the centre of rotation.
                const double r = std::hypot(i - 2.0, j - 2.0);
                // The angle swings with cos(2 pi t + pi / 2), scaled by the amplitude 4 times 0.1.
                const double a = r * std::cos(t * kPi * 2 + kPi / 2) * (4 * 0.1);
                const double dx = v.x - 20, dy = v.y - 40;
                v.x = static_cast<float>(20 + (std::cos(a) * dx + std::sin(a) * dy));
                v.y = static_cast<float>(40 + (std::cos(a) * dy - std::sin(a) * dx));
                return v;
            } },
        { "lens", [&] { return LKLens3D::create(2, grid, LKPoint(30, 34), 25); },
            [](lkVertex3F v, int, int, double) {
                const double r = std::hypot(30 - v.x, 34 - v.y);
                // The exact centre is skipped; exp(log(x) * 0.7) is x to the power 0.7 for the
                // falloff x = (25 - r) / 25.
                if (r < 25 && r > 0)
                    v.z += std::exp(std::log((25 - r) / 25) * 0.7) * 25 * 0.7;
                return v;
            } },
        { "page turn", [&] { return LKPageTurn3D::create(2, grid); },
            [](lkVertex3F p, int, int, double t) {
                // tt stays 0 for the first quarter, so ay holds at -100 and then falls
                // quadratically.
                const double tt = std::max(0.0, t - 0.25);
                const double ay = -100 - 500 * tt * tt;
                // theta runs from pi / 2 at t = 0 down to 0 at t = 1.
                const double theta = kPi / 2 - kPi / 2 * std::sqrt(t);
                const double R = std::sqrt(p.x * p.x + (p.y - ay) * (p.y - ay));
                const double r = R * std::sin(theta);
                const double beta = std::asin(p.x / R) / std::sin(theta);
                p.x = static_cast<float>(beta <= kPi ? r * std::sin(beta) : 0);
                p.y = static_cast<float>(R + ay - r * (1 - std::cos(beta)) * std::sin(theta));
                // Depth never drops below 0.5.
                p.z = static_cast<float>(std::max(0.5, r * (1 - std::cos(beta)) * std::cos(theta) / 7));
                return p;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid3DProbe* probe = prepare3D(grid);
        ASSERT_NE(probe, nullptr);
        LKGrid3DAction* effect = c.make();
        ASSERT_NE(effect, nullptr);
        runTo(effect, kFrames, kDt);
        // A 4 x 4 grid has 5 x 5 vertices.
        for (int i = 0; i <= 4; ++i) {
            for (int j = 0; j <= 4; ++j) {
                SCOPED_TRACE(::testing::Message() << "vertex " << i << ", " << j);
                const LKPoint at(static_cast<float>(i), static_cast<float>(j));
                const lkVertex3F expected = c.expect(probe->originalVertex(at), i, j, kT);
                EXPECT_TRUE(vertexNear(probe->vertexAt(at), expected.x, expected.y, expected.z, 2e-3));
            }
        }
    }
}

TEST_F(GridActionTest, Waves3DIsNotFlatAtTheStart)
{
    Grid3DProbe* probe = prepare3D(LKSize(2, 2));
    runTo(LKWaves3D::create(1, LKSize(2, 2), 1, 10), 1, 0);
    // With dt 0, t stays 0; vertex (2, 2) sits at (64, 64), so the phase is (64 + 64) * 0.01 =
    // 1.28 and the surface is already lifted.
    EXPECT_NEAR(probe->vertexAt(LKPoint(2, 2)).z, std::sin(1.28) * 10, 1e-3);
    // A ripple's centre moves the full amount; at the radius nothing moves.
    Grid3DProbe* rippled = prepare3D(LKSize(2, 2));
    LKRipple3D* ripple = LKRipple3D::create(1, LKSize(2, 2), LKPoint(32, 32), 32, 1, 10);
    ripple->startWithTarget(node);
    ripple->update(0.125f);
    // At the centre the distance is 0, so s = 32, its weight (32 / 32)^2 is 1, and the phase is 32
    // * 0.1 = 3.2 plus 0.125 * 2 pi.
    EXPECT_NEAR(rippled->vertexAt(LKPoint(1, 1)).z, std::sin(3.2 + 0.125 * kPi * 2) * 10, 1e-3);
    // (32, 0) is exactly 32 from the centre, which is not strictly inside the radius.
    EXPECT_FLOAT_EQ(rippled->vertexAt(LKPoint(1, 0)).z, 0);
    // Liquid on a grid without inner vertices stays flat.
    Grid3DProbe* flat = prepare3D(LKSize(2, 1));
    // A 2 x 1 grid has only the vertex rows 0 and 1, so no vertex lies inside the border.
    LKLiquid* liquid = LKLiquid::create(1, LKSize(2, 1), 1, 10);
    liquid->startWithTarget(node);
    liquid->update(0.3f);
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 1; ++j) {
            const LKPoint at(static_cast<float>(i), static_cast<float>(j));
            const lkVertex3F o = flat->originalVertex(at);
            EXPECT_TRUE(vertexNear(flat->vertexAt(at), o.x, o.y, o.z));
        }
}

TEST_F(GridActionTest, FlipsTurnThePictureOverItsAxis)
{
    struct Case {
        bool flipY;
        float t;
        // Expected (x or y, z) of the vertices (0,0), (0,1), (1,0), (1,1).
        float along[4];
        float z[4];
    } cases[] = {
        { false, 0, { 0, 0, 64, 64 }, { 0, 0, 0, 0 } },
        // Half way: cos(pi/4) shrinks the width; floor(64 * 1 * 0.25) = 16 lifts the left edge.
        { false, 0.5f, { 64 - 64 * 0.70710678f, 64 - 64 * 0.70710678f, 64 * 0.70710678f, 64 * 0.70710678f },
            { 16, 16, -16, -16 } },
        // sin of the float pi is a hair below 0, which floor turns into a depth of 1.
        { false, 1, { 64, 64, 0, 0 }, { 1, 1, -1, -1 } },
        { true, 0, { 0, 64, 0, 64 }, { 0, 0, 0, 0 } },
        { true, 0.5f, { 64 - 64 * 0.70710678f, 64 * 0.70710678f, 64 - 64 * 0.70710678f, 64 * 0.70710678f },
            { 16, -16, 16, -16 } },
        { true, 1, { 64, 0, 64, 0 }, { 1, -1, 1, -1 } },
    };
    const LKPoint corners[4] = { LKPoint(0, 0), LKPoint(0, 1), LKPoint(1, 0), LKPoint(1, 1) };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.flipY ? "Y " : "X ") << c.t);
        Grid3DProbe* probe = prepare3D(LKSize(1, 1));
        LKFlipX3D* flip = c.flipY ? LKFlipY3D::create(1) : LKFlipX3D::create(1);
        flip->startWithTarget(node);
        flip->update(c.t);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            const lkVertex3F& v = probe->vertexAt(corners[k]);
            EXPECT_NEAR(c.flipY ? v.y : v.x, c.along[k], 1e-3);
            EXPECT_NEAR(v.z, c.z[k], 1e-3);
        }
    }
    // Flips accept only a grid of one cell.
    LKFlipX3D* refused = new LKFlipX3D();
    EXPECT_FALSE(refused->initWithSize(LKSize(2, 2), 1));
    EXPECT_TRUE(refused->initWithSize(LKSize(1, 1), 1));
    refused->release();
}

TEST_F(GridActionTest, LensIsComputedOnlyWhenItMoves)
{
    Grid3DProbe* probe = prepare3D(LKSize(4, 4));
    LKLens3D* lens = LKLens3D::create(1, LKSize(4, 4), LKPoint(32, 32), 20);
    lens->startWithTarget(node);
    lens->update(0);
    const float lifted = probe->vertexAt(LKPoint(2, 1)).z; // 16 points below the centre
    // (20 - 16) / 20 = 4 / 20, raised to 0.7 and multiplied by radius 20 and by 0.7.
    EXPECT_NEAR(lifted, std::exp(std::log(4.0 / 20) * 0.7) * 20 * 0.7, 1e-3);
    // Left in place, later frames leave whatever the mesh holds.
    probe->setVertex(LKPoint(2, 1), { 1, 2, 3 });
    lens->update(0.5f);
    // The lens did not move, so the update leaves the value that was set by hand.
    EXPECT_TRUE(vertexNear(probe->vertexAt(LKPoint(2, 1)), 1, 2, 3));
    // The same position again is no move; a new one recomputes, concave pushes in.
    lens->setPosition(LKPoint(32, 32));
    lens->update(0.6f);
    EXPECT_TRUE(vertexNear(probe->vertexAt(LKPoint(2, 1)), 1, 2, 3));
    lens->setConcave(true);
    lens->setPosition(LKPoint(32, 30));
    lens->update(0.7f);
    // From (32, 30) the vertex is 14 away, giving (20 - 14) / 20 = 6 / 20; the result is negated
    // because the lens is concave.
    EXPECT_NEAR(probe->vertexAt(LKPoint(2, 1)).z, -std::exp(std::log(6.0 / 20) * 0.7) * 20 * 0.7, 1e-3);
    // The centre itself (distance 0) is not moved.
    lens->setPosition(LKPoint(32, 32));
    lens->update(0.8f);
    EXPECT_FLOAT_EQ(probe->vertexAt(LKPoint(2, 2)).z, 0);
}

TEST_F(GridActionTest, ShakyOffsetsComeFromRandInOrder)
{
    struct Case {
        int range;
        bool shakeZ;
    } cases[] = { { 3, true }, { 3, false }, { 1, true }, { 0, true }, { -4, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.range << " " << c.shakeZ);
        Grid3DProbe* probe = prepare3D(LKSize(3, 2));
        LKShaky3D* shaky = LKShaky3D::create(1, LKSize(3, 2), c.range, c.shakeZ);
        shaky->startWithTarget(node);
        // The same seed before the effect and before the expected values, so both draw the same
        // rand sequence: x, y, then z when shaken, vertex by vertex with j as the inner loop.
        srand(99);
        shaky->update(0.5f);
        srand(99);
        for (int i = 0; i <= 3; ++i) {
            for (int j = 0; j <= 2; ++j) {
                const LKPoint at(static_cast<float>(i), static_cast<float>(j));
                const lkVertex3F o = probe->originalVertex(at);
                const lkVertex3F& v = probe->vertexAt(at);
                float expected[3] = { o.x, o.y, o.z };
                for (int k = 0; k < (c.shakeZ ? 3 : 2); ++k) {
                    // With range 3, rand() % 6 - 3 lies in -3..2, the bounds checked below; a
                    // range of 0 or less adds nothing.
                    if (c.range > 0)
                        expected[k] += static_cast<float>(rand() % (2 * c.range) - c.range);
                }
                EXPECT_TRUE(vertexNear(v, expected[0], expected[1], expected[2]));
                if (c.range > 0) {
                    EXPECT_GE(v.x - o.x, -c.range);
                    EXPECT_LE(v.x - o.x, c.range - 1);
                }
            }
        }
    }
}

// Red fills x 0..31 of the 64-wide picture. Once the 0.05 second flip has ended within the
// rendered frames, the red shows at x = 48 and the left half is no longer red, while the grid
// stays active.
TEST_F(GridActionTest, EndedEffectKeepsDrawingUntilStopGrid)
{
    // A red left half; a flip at its end shows it on the right.
    LKScene* scene = LKScene::create();
    LKNode* holder = LKNode::create();
    holder->addChild(LKLayerColor::create({ 255, 0, 0, 255 }, 32, 64));
    scene->addChild(holder);
    render(scene);
    holder->runAction(LKFlipX3D::create(0.05f));
    lark::testing::Framebuffer frame = render(nullptr, 8);
    EXPECT_EQ(frame.at(48, 32), RGBA({ 255, 0, 0, 255 }));
    EXPECT_EQ(frame.at(16, 32).r, 0);
    ASSERT_NE(holder->getGrid(), nullptr);
    EXPECT_TRUE(holder->getGrid()->isActive());

    holder->runAction(LKStopGrid::create());
    // After StopGrid has run, the picture is drawn unflipped again.
    frame = render(nullptr, 2);
    EXPECT_EQ(frame.at(16, 32), RGBA({ 255, 0, 0, 255 }));
    EXPECT_EQ(frame.at(48, 32).r, 0);
}

} // namespace
