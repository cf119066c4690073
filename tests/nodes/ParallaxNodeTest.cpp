#include "BundleSceneTest.h"

#include "base/ArrayStorage.h"
#include "nodes/LKParallaxNode.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lark;

namespace {

class ParallaxNodeTest : public lark::testing::BundleSceneTest {
protected:
    LKScene* scene = nullptr;

    void SetUp() override
    {
        BundleSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        scene = LKScene::create();
        render(scene);
    }
};

::testing::AssertionResult near(const LKPoint& actual, const LKPoint& expected)
{
    if (std::fabs(actual.x - expected.x) < 1e-3f && std::fabs(actual.y - expected.y) < 1e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ")";
}

TEST_F(ParallaxNodeTest, ChildrenMoveByTheirRatioOfTheAccumulatedPosition)
{
    LKNode* holder = LKNode::create();
    holder->setPosition(LKPoint(10, 0));
    scene->addChild(holder);
    LKParallaxNode* parallax = LKParallaxNode::create();
    holder->addChild(parallax);
    LKNode* far = LKNode::create();
    LKNode* near_ = LKNode::create();
    parallax->addChild(far, 1, LKPoint(0.5f, 0.25f), LKPoint(10, 20));
    parallax->addChild(near_, 2, LKPoint(1, 1), LKPoint(-5, 0));
    EXPECT_EQ(far->getZOrder(), 1);
    EXPECT_EQ(parallax->getParallaxArray()->num, 2u);

    parallax->setPosition(LKPoint(90, 50));
    render(nullptr);
    // The accumulated position is (100, 50): the far child shows at half of x and a quarter of y.
    EXPECT_TRUE(near(far->getPosition(), LKPoint(-40, -17.5f)));
    EXPECT_TRUE(near(parallax->convertToWorldSpace(far->getPosition()), LKPoint(60, 32.5f)));
    EXPECT_TRUE(near(near_->getPosition(), LKPoint(-5, 0)));

    // Children are placed only when the position changed: a move of the child alone stays.
    far->setPosition(LKPoint(1, 1));
    render(nullptr);
    EXPECT_TRUE(near(far->getPosition(), LKPoint(1, 1)));
    holder->setPosition(LKPoint(30, 0));
    render(nullptr);
    // Accumulated (120, 50).
    EXPECT_TRUE(near(far->getPosition(), LKPoint(-50, -17.5f)));
}

TEST_F(ParallaxNodeTest, OnlyChildrenWithARatioAreTakenAndRemovalForgetsThem)
{
    LKParallaxNode* parallax = LKParallaxNode::create();
    scene->addChild(parallax);
    // The unsigned form with a tag takes nothing; the node's own signed form adds a plain child that stays put.
    parallax->addChild(LKNode::create(), 0u, 7);
    LKNode* plain = LKNode::create();
    plain->setPosition(LKPoint(3, 4));
    parallax->addChild(plain, 0, 8);
    parallax->addChild(nullptr, 0, LKPoint(1, 1), LKPointZero);
    // One of its own ancestors is refused by the node tree, and leaves no record behind.
    LKParallaxNode* inner = LKParallaxNode::create();
    parallax->addChild(inner, 0, LKPoint(1, 1), LKPointZero);
    inner->addChild(scene, 0, LKPoint(1, 1), LKPointZero);
    EXPECT_EQ(parallax->getChildrenCount(), 2u);
    EXPECT_EQ(parallax->getParallaxArray()->num, 1u);
    EXPECT_EQ(inner->getParallaxArray()->num, 0u);
    parallax->setPosition(LKPoint(40, 40));
    render(nullptr);
    EXPECT_TRUE(near(plain->getPosition(), LKPoint(3, 4)));
    parallax->removeChild(plain, true);

    LKNode* a = LKNode::create();
    LKNode* b = LKNode::create();
    parallax->addChild(a, 0, LKPoint(1, 1), LKPointZero);
    parallax->addChild(b, 0, LKPoint(1, 1), LKPointZero);
    // A child that already has a parent is not taken twice.
    parallax->addChild(a, 0, LKPoint(2, 2), LKPointZero);
    EXPECT_EQ(parallax->getParallaxArray()->num, 3u);
    parallax->removeChild(a, true);
    EXPECT_EQ(parallax->getParallaxArray()->num, 2u);
    EXPECT_EQ(static_cast<LKPointObject*>(parallax->getParallaxArray()->arr[1])->getChild(), b);
    parallax->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(parallax->getParallaxArray()->num, 0u);
    EXPECT_EQ(parallax->getChildrenCount(), 0u);
    // Moving with no children left does nothing.
    parallax->setPosition(LKPoint(5, 5));
    render(nullptr);
}

} // namespace
