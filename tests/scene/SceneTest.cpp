/*
 * Tests that a scene takes the director's window size as its content and numbers nodes in drawing
 * order on each visit. Each test pushes a pool and sets a 320 x 480 window; TearDown releases the
 * director and purges the pool.
 */
#include "lark.h"

#include <gtest/gtest.h>

using namespace lark;

namespace {

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        director = LKDirector::sharedDirector();
        director->setWinSize(LKSize(320, 480));
    }

    void TearDown() override
    {
        director->release();
        LKPoolManager::purgePoolManager();
    }

    LKDirector* director = nullptr;
};

TEST_F(SceneTest, IsAWindowSizedRootCentredOnItsAnchor)
{
    LKScene* scene = LKScene::create();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->getContentSize().equals(LKSize(320, 480)));
    EXPECT_TRUE(scene->getAnchorPoint().equals(LKPoint(0.5f, 0.5f)));
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    // Positioned by its corner: the window's origin.
    EXPECT_TRUE(scene->boundingBox().equals(LKRect(0, 0, 320, 480)));
    EXPECT_EQ(scene->getScene(), scene);
}

TEST_F(SceneTest, VisitNumbersTheTreeFromTheSceneOnEveryFrame)
{
    LKScene* scene = LKScene::create();
    LKNode* back = LKNode::create();
    LKNode* front = LKNode::create();
    scene->addChild(front, 1);
    scene->addChild(back, -1);
    // Two frames show that numbering restarts each visit rather than accumulating. The scene is 1,
    // back (z −1) is 2 and front (z 1) is 3, whatever order they were added in.
    for (int frame = 0; frame < 2; ++frame) {
        scene->visit();
        EXPECT_EQ(scene->getDrawOrder(), 1);
        EXPECT_EQ(back->getDrawOrder(), 2);
        EXPECT_EQ(front->getDrawOrder(), 3);
    }
}

} // namespace
