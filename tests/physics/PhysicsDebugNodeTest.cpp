#include "SceneRenderer.h"
#include "lark.h"

#include <climits>

using namespace lark;
using namespace lark::testing;

namespace {

class PhysicsDebugNodeTest : public SceneRendererTest {
protected:
    void SetUp() override
    {
        SceneRendererTest::SetUp();
        scene = LKScene::create();
        scene->retain();
        world = LKPhysicsWorld::create();
        scene->addChild(world);
        scene->addChild(world->createDebugNode());
    }

    void TearDown() override
    {
        scene->release();
        SceneRendererTest::TearDown();
    }

    LKScene* scene = nullptr;
    LKPhysicsWorld* world = nullptr;
};

TEST_F(PhysicsDebugNodeTest, ShapesDrawWithTheirBodysColourAndMinimumSizes)
{
    // A dynamic circle of radius 0.5 draws a red dot of radius 1; a static segment of radius 0
    // draws grey, 2 points thick.
    LKPhysicsBody* ball = world->createCircleBody(1, 0.5f, 0, 0);
    ball->setPosition(20.5f, 20.5f);
    LKPhysicsBody* wall = LKPhysicsBody::createStaticBody(world);
    wall->addSegmentShape(LKPoint(5, 40), LKPoint(60, 40), 0);
    world->addBody(wall);
    const Framebuffer frame = render(scene);
    // Half-transparent red over black, twice where the line that shows the body's turn crosses
    // the dot.
    EXPECT_TRUE(rgbaNear(frame.at(20, 20), { 191, 0, 0, 255 }, 16)) << frame.at(20, 20);
    EXPECT_TRUE(rgbaNear(frame.at(22, 20), { 0, 0, 0, 255 }, 8)) << frame.at(22, 20);
    EXPECT_TRUE(rgbaNear(frame.at(30, 40), { 64, 64, 64, 255 }, 16)) << frame.at(30, 40);
    EXPECT_TRUE(rgbaNear(frame.at(30, 41), { 64, 64, 64, 255 }, 16)) << frame.at(30, 41);
    EXPECT_TRUE(rgbaNear(frame.at(30, 44), { 0, 0, 0, 255 }, 8)) << frame.at(30, 44);
}

TEST_F(PhysicsDebugNodeTest, AWokenBodyTurnsFromGreyToRedTheNextFrame)
{
    LKPhysicsBody* box = world->createBoxBody(1, 20, 20);
    box->setPosition(40, 40);
    box->sleep();
    Framebuffer frame = render(scene);
    EXPECT_TRUE(rgbaNear(frame.at(40, 40), { 64, 64, 64, 255 }, 16)) << frame.at(40, 40);
    box->activate();
    frame = render(nullptr);
    EXPECT_TRUE(rgbaNear(frame.at(40, 40), { 128, 0, 0, 255 }, 24)) << frame.at(40, 40);
}

TEST_F(PhysicsDebugNodeTest, TheWorldStepsOncePerFrameWhileRunningAndStarted)
{
    LKPhysicsBody* body = world->createCircleBody(1, 1, 0, 0);
    body->setVelocity(60, 0);
    render(scene, 2);
    EXPECT_EQ(0, body->getPositionX());
    world->start();
    render(nullptr, 3, kFrameTime * 5);
    EXPECT_NEAR(3 * world->getStepInterval() * 60, body->getPositionX(), 1e-3);
    // Taken out and put back, it waits for start.
    world->retain();
    world->removeFromParentAndCleanup(false);
    scene->addChild(world);
    world->release();
    const float x = body->getPositionX();
    render(nullptr, 2);
    EXPECT_EQ(x, body->getPositionX());
    world->start();
    render(nullptr, 1);
    EXPECT_GT(body->getPositionX(), x);
    // The scheduler holds what it updates; the scene is never left here, so nothing else stops it.
    world->stop();
}

TEST_F(PhysicsDebugNodeTest, ADebugNodeOfAWorldThatIsGoneDrawsNothing)
{
    LKPhysicsWorld* gone = LKPhysicsWorld::create();
    LKPhysicsBody* ball = gone->createCircleBody(1, 10, 0, 0);
    ball->setPosition(30, 30);
    scene->addChild(gone->createDebugNode());
    LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
    const Framebuffer frame = render(scene);
    EXPECT_TRUE(rgbaNear(frame.at(30, 30), { 0, 0, 0, 255 }, 8)) << frame.at(30, 30);
}

} // namespace
