/*
 * Tests the engine-side layer of the skeleton library against a real scene and renderer. It covers
 * the factory that registers atlases and skeleton data from fixture files, building armatures
 * including nested ones, display bridges that map colour and draw order onto engine nodes, the
 * LKBoneKit node, and asynchronous loading and unloading. Each test runs under SceneRendererTest,
 * which supplies the director and render. The fixture's TearDown walks the running scene through
 * its exit calls and destroys the LKDBManager singleton before the base tear-down, so loaded data
 * does not carry over from one test to the next. The fixture files live under fixtures/hero, and
 * the tests expect their atlas to hold two quads.
 */
#include "SceneRenderer.h"
#include "StepUntil.h"

#include "base/LKArray.h"
#include "base/LKFileUtils.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "render/LKTextureCache.h"
#include "scene/LKScene.h"
#include "skeleton/Animation.h"
#include "skeleton/Armature.h"
#include "skeleton/LKBoneKit.h"
#include "skeleton/LKDBDisplay.h"
#include "skeleton/LKDBManager.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/XMLDataParser.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <stdexcept>

namespace boneKit {
namespace {

using lark::testing::Framebuffer;
using lark::testing::RGBA;

const char* const kSkeleton = "fixtures/hero/skeleton.xml";
const char* const kAtlas = "fixtures/hero/texture.xml";

// Counts the completions of asynchronous loads.
class Waiter : public lark::LKObject {
public:
    void done(lark::LKObject*) { ++calls; }
    int calls = 0;
};

class SkeletonNodeTest : public lark::testing::SceneRendererTest {
protected:
    void TearDown() override
    {
        // Scheduled armature nodes leave the scheduler (which each node holds) before the director goes.
        lark::LKScene* scene = director->getRunningScene();
        if (scene && scene->isRunning()) {
            scene->onExitTransitionDidStart();
            scene->onExit();
            scene->cleanup();
        }
        // Destroying the singleton here means each test starts with an empty factory and must load
        // the hero data again itself.
        LKDBManager::destroyInstance();
        SceneRendererTest::TearDown();
    }

    // Goes through getInstance on every call, so it always reaches the manager of the current test
    // rather than one destroyed in an earlier TearDown.
    static LKDBFactory* factory() { return LKDBManager::getInstance()->getFactory(); }

    static void loadHero() { LKDBManager::getInstance()->loadData(kSkeleton, kAtlas, "hero", "hero"); }

    // Allows a difference of up to 2 in each of r, g and b; alpha is not checked.
    static bool near(const RGBA& pixel, int r, int g, int b)
    {
        return std::abs(pixel.r - r) <= 2 && std::abs(pixel.g - g) <= 2 && std::abs(pixel.b - b) <= 2;
    }
};

// The atlas is registered under "hero", the name taken from the file, and not under the name
// passed in. The image path is resolved beside the atlas file. An unknown region gets quad index
// 0, the same as the first region, so only the zero width of its region shows that it is unknown.
TEST_F(SkeletonNodeTest, AtlasIsRegisteredUnderItsFilesNameWithItsImageBesideIt)
{
    factory()->loadTextureAtlasFile(kAtlas, "given");
    EXPECT_FALSE(factory()->existTextureDataInDic("given"));
    auto* atlas = dynamic_cast<LKDBTextureAtlas*>(factory()->getTextureAtlas("hero"));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getImagePath()->imagePath, "fixtures/hero/texture.png");
    ASSERT_NE(atlas->getTextureAtlas(), nullptr);
    EXPECT_EQ(atlas->getTextureAtlas()->getTotalQuads(), 2u);
    EXPECT_EQ(atlas->getQuadIndex("hand"), 1u);
    EXPECT_EQ(atlas->getQuadIndex("unknown"), 0u);
    EXPECT_EQ(atlas->getRegion("unknown").width, 0);
    // Loading again under a name that is still free reads the file again.
    factory()->loadTextureAtlasFile(kAtlas, "given");
    EXPECT_TRUE(factory()->existTextureDataInDic("hero"));
}

// Loading the same name twice keeps the first SkeletonData object. A nonexistent file registers
// nothing and does not throw. A file with another format version throws std::invalid_argument and
// also leaves nothing registered.
TEST_F(SkeletonNodeTest, SkeletonLoadsOnceAndRefusesOtherVersionsWithNothingRegistered)
{
    factory()->loadSkeletonFile(kSkeleton, "hero");
    SkeletonData* first = factory()->getSkeletonData("hero");
    ASSERT_NE(first, nullptr);
    factory()->loadSkeletonFile(kSkeleton, "hero");
    EXPECT_EQ(factory()->getSkeletonData("hero"), first);
    factory()->loadSkeletonFile("fixtures/missing.xml", "missing");
    EXPECT_FALSE(factory()->existSkeletonDataInDic("missing"));
    EXPECT_THROW(factory()->loadSkeletonFile("fixtures/old_version.xml", "old"), std::invalid_argument);
    EXPECT_FALSE(factory()->existSkeletonDataInDic("old"));
}

// An unknown skin name gives null, and so does the one-argument call. The "alt" skin has a single
// slot. In the default skin, body's third display is a nested armature, and body starts at display
// 0.
TEST_F(SkeletonNodeTest, BuildsSkinsNestedArmaturesAndRefusesUnknownSkins)
{
    loadHero();
    EXPECT_EQ(factory()->buildArmature("hero", "", "hero", "", "nobody"), nullptr);
    EXPECT_EQ(factory()->buildArmature("hero"), nullptr);
    std::unique_ptr<Armature> alt(factory()->buildArmature("hero", "", "hero", "", "alt"));
    ASSERT_TRUE(alt);
    EXPECT_EQ(alt->getSlots().size(), 1u);
    std::unique_ptr<Armature> hero(factory()->buildArmature("hero", "", "hero"));
    ASSERT_TRUE(hero);
    Slot* body = hero->getSlot("body");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->displayList.size(), 3u);
    EXPECT_NE(dynamic_cast<Armature*>(body->displayList[2]), nullptr);
    EXPECT_EQ(body->displayIndex, 0);
}

// Armatures a and c each list the other as a display. Building a must give a nested c whose own
// slot display for a is null, so the cycle stops after one level.
TEST_F(SkeletonNodeTest, AnArmatureAmongItsOwnDisplaysStaysEmpty)
{
    const std::string xml = "<boneKit version=\"2.3\" name=\"loop\" frameRate=\"10\">"
                            "<armature name=\"a\"><bone name=\"b\"/><skin><slot name=\"s\" parent=\"b\">"
                            "<display name=\"c\" type=\"armature\"/></slot></skin></armature>"
                            "<armature name=\"c\"><bone name=\"b\"/><skin><slot name=\"s\" parent=\"b\">"
                            "<display name=\"a\" type=\"armature\"/></slot></skin></armature></boneKit>";
    factory()->addSkeletonData(XMLDataParser::parseSkeletonBuffer(xml.data(), xml.size()), "loop");
    std::unique_ptr<Armature> armature(factory()->buildArmature("a", "", "loop"));
    ASSERT_TRUE(armature);
    auto* nested = dynamic_cast<Armature*>(armature->getSlot("s")->displayList[0]);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->getSlot("s")->displayList[0], nullptr);
}

// The anchor is the pivot divided by the region size, with y flipped. For the 64 × 32 region,
// pivot (32, 16) gives (32/64, 1 − 16/32) = (0.5, 0.5), and pivot (0, 0) gives (0, 1). An empty or
// unknown region name gives null.
TEST_F(SkeletonNodeTest, PivotBecomesTheAnchorFromTheBottomLeft)
{
    auto* data = new TextureAtlasData();
    data->name = "wide";
    data->imagePath = "fixtures/hero/texture.png";
    data->rects["wide"] = Rectangle {0, 0, 64, 32};
    factory()->addTextureAtlas(new LKDBTextureAtlas(data));
    struct Case {
        float pivotX, pivotY, anchorX, anchorY;
    } cases[] = {{0.f, 0.f, 0.f, 1.f}, {32.f, 16.f, 0.5f, 0.5f}, {64.f, 32.f, 1.f, 0.f}};
    for (const Case& c : cases) {
        std::unique_ptr<Object> display(factory()->getTextureDisplay("wide", "wide", c.pivotX, c.pivotY));
        auto* wrapper = dynamic_cast<LKDBNode*>(display.get());
        ASSERT_NE(wrapper, nullptr);
        EXPECT_FLOAT_EQ(wrapper->getNode()->getAnchorPoint().x, c.anchorX);
        EXPECT_FLOAT_EQ(wrapper->getNode()->getAnchorPoint().y, c.anchorY);
        EXPECT_FLOAT_EQ(wrapper->getNode()->getContentSize().width, 64.f);
    }
    EXPECT_EQ(factory()->getTextureDisplay("wide", "", 0.f, 0.f), nullptr);
    EXPECT_EQ(factory()->getTextureDisplay("wide", "unknown", 0.f, 0.f), nullptr);
}

// After resetting the counter to 0, each addDisplay with order -1 takes the counter's current
// value and then lowers it by one. The three nodes get 0, -1 and -2, and the next value is -3.
TEST_F(SkeletonNodeTest, BridgeColoursClampAndOrdersFallFromTheCounter)
{
    lark::LKNode* container = lark::LKNode::create();
    Object* containerDisplay = new LKDBNode(container);
    LKDBDisplayBridge::resetDisplayOrder(0);
    LKDBDisplayBridge bridges[3];
    std::unique_ptr<LKDBNode> nodes[3];
    for (int i = 0; i < 3; ++i) {
        nodes[i].reset(new LKDBNode(lark::LKNode::create()));
        bridges[i].setDisplay(nodes[i].get());
        bridges[i].addDisplay(containerDisplay, -1);
        EXPECT_EQ(nodes[i]->getNode()->getZOrder(), -i);
    }
    EXPECT_EQ(LKDBDisplayBridge::nextDisplayOrder(), -3);

    struct Case {
        float multiplier;
        unsigned char byte;
    } cases[] = {{0.5f, 127}, {1.f, 255}, {1.01f, 255}, {-0.5f, 0}, {NaN, 0}};
    // The fifth and sixth arguments drive opacity and red, while green is fixed at 1 and blue at
    // 0. A multiplier of 0.5 gives 127, because 255 × 0.5 = 127.5 is truncated. Values above 1
    // clamp to 255, and negative or NaN values give 0.
    for (const Case& c : cases) {
        bridges[0].updateColor(0, 0, 0, 0, c.multiplier, c.multiplier, 1.f, 0.f);
        EXPECT_EQ(nodes[0]->getNode()->getOpacity(), c.byte) << c.multiplier;
        EXPECT_EQ(nodes[0]->getNode()->getColor().r, c.byte) << c.multiplier;
        EXPECT_EQ(nodes[0]->getNode()->getColor().g, 255);
        EXPECT_EQ(nodes[0]->getNode()->getColor().b, 0);
    }

    // Before the counter would overflow it starts again from 0.
    LKDBDisplayBridge::resetDisplayOrder(INT_MIN);
    bridges[1].addDisplay(containerDisplay, -1);
    EXPECT_EQ(nodes[1]->getNode()->getZOrder(), INT_MIN);
    EXPECT_EQ(LKDBDisplayBridge::nextDisplayOrder(), 0);
    // Removing the display detaches the node from the container.
    bridges[2].removeDisplay();
    EXPECT_EQ(nodes[2]->getNode()->getParent(), nullptr);
    // The nodes are declared after the bridges, so they are destroyed first. Clearing each
    // bridge's display beforehand keeps the bridges from pointing at deleted nodes when they are
    // destroyed.
    for (auto& bridge : bridges)
        bridge.setDisplay(nullptr);
    delete containerDisplay;
}

// With opacity applied to the RGB values, the base node colour is 100 × 128 / 255, which truncates
// to 50. The getColor override still reports the 100 that was set. A null atlas makes create
// return null.
TEST_F(SkeletonNodeTest, PremultipliedAtlasNodeScalesItsColourByOpacity)
{
    loadHero();
    auto* atlas = dynamic_cast<LKDBTextureAtlas*>(factory()->getTextureAtlas("hero"));
    ASSERT_NE(atlas, nullptr);
    lark::LKDBAtlasNode* node = lark::LKDBAtlasNode::create(atlas->getTextureAtlas(), 0, lark::LKRect(0, 0, 32, 32));
    ASSERT_NE(node, nullptr);
    node->setOpacityModifyRGB(true);
    node->setOpacity(128);
    node->setColor(lark::lkc3(100, 100, 100));
    EXPECT_EQ(node->LKNode::getColor().r, 50);
    EXPECT_EQ(node->getColor().r, 100);
    EXPECT_EQ(lark::LKDBAtlasNode::create(nullptr, 0, lark::LKRect()), nullptr);
}

// The node sits at (20, 32). Sampling at x = 30, where body and hand overlap, shows green, so the
// higher z is drawn last. The points at x = 60 and y = 60 fall outside both images and must be
// black.
TEST_F(SkeletonNodeTest, PosedArmatureDrawsItsSlotsInZOrder)
{
    loadHero();
    LKBoneKit* node = LKBoneKit::createByName("hero", "", "hero");
    ASSERT_NE(node, nullptr);
    node->setPosition(20, 32);
    lark::LKScene* scene = lark::LKScene::create();
    scene->addChild(node);
    Framebuffer frame = render(scene, 2);
    // Body (red) spans x 4..36 around the root; the hand (green, higher z) x 24..56 around the arm.
    EXPECT_TRUE(near(frame.at(10, 32), 255, 0, 0));
    EXPECT_TRUE(near(frame.at(30, 32), 0, 255, 0));
    EXPECT_TRUE(near(frame.at(50, 32), 0, 255, 0));
    EXPECT_TRUE(near(frame.at(60, 32), 0, 0, 0));
    EXPECT_TRUE(near(frame.at(10, 60), 0, 0, 0));
}

// Backslashes become slashes, a trailing slash is dropped, and an empty folder gives
// "/skeleton.xml". The texture path is the skeleton path with its final 12 characters
// ("skeleton.xml") replaced by "texture.xml".
TEST_F(SkeletonNodeTest, FolderPathsAndNodeCreators)
{
    struct Case {
        const char* dir;
        const char* skeleton;
    } cases[] = {{"anim\\hero", "anim/hero/skeleton.xml"}, {"anim/hero/", "anim/hero/skeleton.xml"},
        {"", "/skeleton.xml"}};
    for (const Case& c : cases) {
        std::string skeleton, texture;
        LKDBManager::parseXMLByDir(c.dir, skeleton, texture);
        EXPECT_EQ(skeleton, c.skeleton);
        EXPECT_EQ(texture, std::string(c.skeleton).replace(skeleton.size() - 12, 12, "texture.xml"));
    }
    // A bare armature name finds no data, so the node is null. A file of another version yields a
    // null node instead of the exception loadSkeletonFile throws for it. The hero data is expected
    // to hold two animation names.
    EXPECT_EQ(LKBoneKit::createByName("hero"), nullptr);
    EXPECT_NE(LKBoneKit::createByDir("fixtures\\hero", "hero", "", "hero"), nullptr);
    EXPECT_EQ(LKBoneKit::createByFiles("fixtures/old_version.xml", kAtlas, "hero", "", "old"), nullptr);
    EXPECT_EQ(LKBoneKit::create(nullptr), nullptr);
    LKBoneKit* node = LKBoneKit::createByName("hero", "", "hero");
    ASSERT_NE(node, nullptr);
    lark::LKArray* names = node->getAnimationList();
    EXPECT_EQ(names->count(), 2u);
}

// Registering a second handler for the same type replaces the first. After unregistering, the
// lookup returns 0.
TEST_F(SkeletonNodeTest, HandlersReplaceEachOtherPerType)
{
    loadHero();
    LKBoneKit* node = LKBoneKit::createByName("hero", "", "hero");
    ASSERT_NE(node, nullptr);
    node->registerScriptHandler(7, "complete");
    node->registerScriptHandler(8, "complete");
    EXPECT_TRUE(node->hasScriptHandler("complete"));
    EXPECT_EQ(node->getScriptHandler("complete"), 8);
    node->unregisterScriptHandler("complete");
    EXPECT_FALSE(node->hasScriptHandler("complete"));
    EXPECT_EQ(node->getScriptHandler("complete"), 0);
}

// Two requests for the same data made before either finishes become one pending load, and both
// callbacks run once the image arrives. A request made after the data is loaded completes at once,
// raising the count to 3. The retain count back at 1 shows the manager has released the waiter.
TEST_F(SkeletonNodeTest, AsyncLoadsCompleteAtOnceOrWhenTheImageArrives)
{
    LKDBManager* manager = LKDBManager::getInstance();
    Waiter* waiter = new Waiter();
    manager->loadDataAsyncImpl(kSkeleton, kAtlas, "hero", "hero", waiter, callfuncO_selector(Waiter::done), 0);
    manager->loadDataAsyncImpl(kSkeleton, kAtlas, "hero", "hero", waiter, callfuncO_selector(Waiter::done), 0);
    EXPECT_EQ(waiter->calls, 0);
    EXPECT_EQ(manager->pendingLoads(), 1u);
    lark::LKScene* scene = lark::LKScene::create();
    // The image is read on another thread: frames until it arrives, bounded by time, not by frames.
    EXPECT_TRUE(lark::testing::stepUntil([&] { return waiter->calls >= 2; }, [&] { render(scene); }));
    EXPECT_EQ(waiter->calls, 2);
    EXPECT_TRUE(manager->getFactory()->existTextureDataInDic("hero"));
    manager->loadDataAsyncImpl(kSkeleton, kAtlas, "hero", "hero", waiter, callfuncO_selector(Waiter::done), 0);
    EXPECT_EQ(waiter->calls, 3);
    EXPECT_EQ(waiter->retainCount(), 1u);
    waiter->release();
}

// Unloading removes the skeleton data, the atlas and the cached image. The node built earlier must
// still advance its animation over the next three frames.
TEST_F(SkeletonNodeTest, UnloadDropsTheImageAndLeavesLiveArmaturesWorking)
{
    loadHero();
    const std::string image = lark::LKFileUtils::sharedFileUtils()->fullPathForFilename("fixtures/hero/texture.png");
    EXPECT_NE(lark::LKTextureCache::sharedTextureCache()->textureForKey(image.c_str()), nullptr);
    LKBoneKit* node = LKBoneKit::createByName("hero", "", "hero");
    ASSERT_NE(node, nullptr);
    node->gotoAndPlay("walk");
    LKDBManager::getInstance()->unloadData("hero");
    EXPECT_FALSE(factory()->existSkeletonDataInDic("hero"));
    EXPECT_FALSE(factory()->existTextureDataInDic("hero"));
    EXPECT_EQ(lark::LKTextureCache::sharedTextureCache()->textureForKey(image.c_str()), nullptr);
    lark::LKScene* scene = lark::LKScene::create();
    scene->addChild(node);
    render(scene, 3);
    EXPECT_GT(node->getAnimation()->getLastAnimationState()->getCurrentTime(), 0.f);
}

// The node is retained so it survives removeFromParent. After it is added back it does not
// advance, and its time stays exactly the same until scheduleUpdate is called again.
TEST_F(SkeletonNodeTest, ANodeThatLeavesTheSceneStopsAdvancing)
{
    loadHero();
    LKBoneKit* node = LKBoneKit::createByName("hero", "", "hero");
    ASSERT_NE(node, nullptr);
    AnimationState* state = node->gotoAndPlay("idle", 0.f, -1.f, NaN, 0, "", "all", true, true, false);
    lark::LKScene* scene = lark::LKScene::create();
    scene->addChild(node);
    render(scene, 3);
    const float running = state->getCurrentTime();
    EXPECT_GT(running, 0.f);
    node->retain();
    node->removeFromParent();
    scene->addChild(node);
    node->release();
    render(scene, 3);
    EXPECT_EQ(state->getCurrentTime(), running);
    node->scheduleUpdate();
    render(scene, 2);
    EXPECT_GT(state->getCurrentTime(), running);
}

} // namespace
} // namespace boneKit
