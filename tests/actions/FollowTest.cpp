/*
 * Tests a follow action that moves a layer so a followed node sits in the middle of a 480 x 320
 * window, clamped so the window stays inside a given world rectangle. The fixture fixes the
 * director's window size before each test and restores it after, because every expected layer
 * position is derived from half that size. Each test builds a fresh layer and hero, steps the
 * action by hand or through the action manager, and reads back the layer's position. Other tests
 * cover ending when the followed node leaves the scene, copying, the follow action's reference on
 * the followed node, and null input.
 */
#include "lark.h"

#include <gtest/gtest.h>

using namespace lark;

namespace {

class FollowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh autorelease pool for each test; TearDown purges the pool manager so the test's
        // autoreleased actions do not reach the next test.
        LKPoolManager::sharedPoolManager()->push();
        director = LKDirector::sharedDirector();
        savedWinSize = director->getWinSize();
        // Every expected position below is half of this size minus the hero's position, so the
        // size must be set before any follow action is created.
        director->setWinSize(LKSize(480, 320));
        manager = director->getActionManager();
        layer = new LKNode();
        hero = new LKNode();
    }

    void TearDown() override
    {
        manager->removeAllActions();
        // Only the test that calls onEnter leaves the hero running; onExit balances that call
        // before the hero is released.
        if (hero->isRunning())
            hero->onExit();
        layer->release();
        hero->release();
        LKPoolManager::purgePoolManager();
        // Restored last, so later tests see the director's window size as it was.
        director->setWinSize(savedWinSize);
    }

    // Steps the follow action once on the layer with the hero at the given place.
    LKPoint stepWithHeroAt(LKFollow* follow, const LKPoint& heroPosition, LKNode* target = nullptr)
    {
        hero->setPosition(heroPosition);
        follow->step(0.016f);
        return (target ? target : layer)->getPosition();
    }

    static void expectPoint(const LKPoint& actual, float x, float y, const std::string& what)
    {
        EXPECT_EQ(actual.x, x) << what;
        EXPECT_EQ(actual.y, y) << what;
    }

    LKDirector* director = nullptr;
    LKSize savedWinSize;
    LKActionManager* manager = nullptr;
    LKNode* layer = nullptr;
    LKNode* hero = nullptr;
};

TEST_F(FollowTest, KeepsTheFollowedNodeInTheMiddleWithinTheWorld)
{
    // Unbounded, the layer goes to half the window minus the hero: (240 - 100, 160 - 50) = (140,
    // 110). Bounded, x is clamped between 480 - world right and -world left, so the 960 x 640
    // world allows -480..0 and hero (100, 100) gives (140, 60), clamped to (0, 0). A world
    // narrower than the window pins that axis at half the gap: (480 - 240) / 2 = 120, and the low
    // world pins y at (320 - 160) / 2 = 80. The offset world caps x at -100 and y at -200.
    const struct {
        const char* name;
        LKRect world;
        LKPoint hero;
        LKPoint layer;
    } cases[] = {
        { "no world", LKRectZero, LKPoint(100, 50), LKPoint(140, 110) },
        { "no world has no limit", LKRectZero, LKPoint(-1000, 2000), LKPoint(1240, -1840) },
        { "wide world, inside", LKRect(0, 0, 960, 640), LKPoint(600, 400), LKPoint(-360, -240) },
        { "wide world, near the origin", LKRect(0, 0, 960, 640), LKPoint(100, 100), LKPoint(0, 0) },
        { "wide world, beyond the far corner", LKRect(0, 0, 960, 640), LKPoint(2000, 2000),
            LKPoint(-480, -320) },
        { "narrow world pins x at the centre", LKRect(0, 0, 240, 1000), LKPoint(0, 500), LKPoint(120, -340) },
        { "narrow world still bounds y", LKRect(0, 0, 240, 1000), LKPoint(900, 2000), LKPoint(120, -680) },
        { "narrow world, y at its top", LKRect(0, 0, 240, 1000), LKPoint(-50, 100), LKPoint(120, 0) },
        { "low world pins y at the centre", LKRect(0, 0, 960, 160), LKPoint(600, 0), LKPoint(-360, 80) },
        { "offset world", LKRect(100, 200, 960, 640), LKPoint(0, 0), LKPoint(-100, -200) },
    };
    for (const auto& c : cases) {
        LKFollow* follow = LKFollow::create(hero, c.world);
        ASSERT_NE(follow, nullptr) << c.name;
        // A zero world counts as no boundary.
        EXPECT_EQ(follow->isBoundarySet(), !c.world.equals(LKRectZero)) << c.name;
        follow->startWithTarget(layer);
        expectPoint(stepWithHeroAt(follow, c.hero), c.layer.x, c.layer.y, c.name);
        follow->stop();
        // stop clears the action's target, so the same layer is free for the next case's follow
        // action.
        EXPECT_EQ(follow->getTarget(), nullptr);
    }
}

// The world covers the window exactly, so the lower and upper clamps coincide; the test asserts
// that the layer keeps its own (7, 9) wherever the hero goes.
TEST_F(FollowTest, WorldOfTheScreensSizeNeverMovesTheTarget)
{
    LKFollow* follow = LKFollow::create(hero, LKRect(0, 0, 480, 320));
    layer->setPosition(LKPoint(7, 9));
    follow->startWithTarget(layer);
    for (const LKPoint& place : { LKPoint(0, 0), LKPoint(300, -20), LKPoint(5000, 5000) })
        expectPoint(stepWithHeroAt(follow, place), 7, 9, "fully covered");
}

TEST_F(FollowTest, SettingTheBoundaryLaterBoundsByTheZeroBoundaries)
{
    LKFollow* follow = LKFollow::create(hero);
    EXPECT_FALSE(follow->isBoundarySet());
    // Turning the boundary on after create leaves every limit at zero, so the layer is clamped to
    // (0, 0) whatever the hero's place.
    follow->setBoudarySet(true);
    EXPECT_TRUE(follow->isBoundarySet());
    follow->startWithTarget(layer);
    expectPoint(stepWithHeroAt(follow, LKPoint(100, 50)), 0, 0, "bounded to nothing");
}

TEST_F(FollowTest, EndsInTheFirstFrameAfterTheFollowedNodeLeftTheScene)
{
    LKFollow* follow = LKFollow::create(hero);
    EXPECT_TRUE(follow->isDone()) << "the followed node is not running yet";

    hero->onEnter();
    manager->addAction(follow, layer, false);
    hero->setPosition(LKPoint(40, 60));
    // (240 - 40, 160 - 60) = (200, 100), the position checked below.
    manager->update(0.016f);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(layer), 1u);
    expectPoint(layer->getPosition(), 200, 100, "followed");

    hero->onExit();
    // The first update after the hero's onExit finds the action done and removes it from the
    // layer.
    manager->update(0.016f);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(layer), 0u);
}

TEST_F(FollowTest, CopyFollowsTheSameNodeWithinTheSameWorld)
{
    LKFollow* follow = LKFollow::create(hero, LKRect(0, 0, 240, 1000));
    follow->setTag(8);
    // Baseline taken before the copy, to show that the copy takes exactly one more reference on
    // the hero.
    const unsigned int heroReferences = hero->retainCount();

    // The window size changes after creation; the copy keeps the sizes of the original.
    director->setWinSize(LKSize(1024, 768));
    auto* copy = static_cast<LKFollow*>(follow->copy());
    EXPECT_EQ(copy->getTag(), 8);
    EXPECT_TRUE(copy->isBoundarySet());
    EXPECT_EQ(hero->retainCount(), heroReferences + 1);

    auto* otherLayer = new LKNode();
    follow->startWithTarget(layer);
    copy->startWithTarget(otherLayer);
    // Both places lie outside the world, so the comparison exercises the clamps the original
    // worked out for the 480 x 320 window.
    for (const LKPoint& place : { LKPoint(0, 500), LKPoint(900, 2000) }) {
        const LKPoint expected = stepWithHeroAt(follow, place);
        const LKPoint copied = stepWithHeroAt(copy, place, otherLayer);
        expectPoint(copied, expected.x, expected.y, "copy");
    }
    copy->release();
    // Releasing the copy gives its reference on the hero back.
    EXPECT_EQ(hero->retainCount(), heroReferences);
    otherLayer->release();
}

TEST_F(FollowTest, HoldsTheFollowedNodeForItsWholeLife)
{
    auto* follow = new LKFollow();
    ASSERT_TRUE(follow->initWithTarget(hero));
    EXPECT_EQ(hero->retainCount(), 2u);
    // A second init with the same node must not take a second reference.
    ASSERT_TRUE(follow->initWithTarget(hero));
    EXPECT_EQ(hero->retainCount(), 2u);
    follow->release();
    EXPECT_EQ(hero->retainCount(), 1u);
}

TEST_F(FollowTest, RefusesANullNodeAndIgnoresAMissingTarget)
{
    EXPECT_EQ(LKFollow::create(nullptr), nullptr);
    auto* follow = new LKFollow();
    EXPECT_FALSE(follow->initWithTarget(nullptr));
    EXPECT_TRUE(follow->isDone());
    // Stepping an action that has no followed node and no target must not crash.
    follow->step(0.1f);
    follow->release();

    // Stepped once stopped, the follow action has no node to move.
    LKFollow* bound = LKFollow::create(hero);
    bound->startWithTarget(layer);
    bound->stop();
    layer->setPosition(LKPoint(7, 9));
    expectPoint(stepWithHeroAt(bound, LKPoint(100, 50)), 7, 9, "stopped");
}

} // namespace
