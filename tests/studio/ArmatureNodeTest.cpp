// Bones, displays, armatures and batch nodes: building, transforms, colours, hit tests and drawing.

#include "ArmatureFixture.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "scene/LKDirector.h"
#include "scene/LKScene.h"
#include "studio/LKBatchNode.h"
#include "studio/LKColliderDetector.h"
#include "studio/LKDisplayManager.h"
#include "studio/LKSkin.h"
#include "studio/LKTween.h"


namespace lark {
}

using namespace lark;
using namespace lark::testing;

namespace {

// "hero": bones "left", "middle", "right", each an 8 x 8 skin, 10 points apart; "middle" blends
// additively when asked. One movement "stand" holds the pose.
std::string threeSkins(const char* middleBlend = "")
{
    // The blend text goes inside the middle bone's key-frame tag just before "/>", so it must be
    // attribute text such as bd="8", or empty. The three bones sit at x 0, 10 and 20 with z 0, 1
    // and 2, so "right" is drawn last.
    return ArmatureFixture::document(
        "<armature name=\"hero\"><b name=\"left\"><d name=\"red.png\"/></b>"
        "<b name=\"middle\"><d name=\"red.png\"/></b><b name=\"right\"><d name=\"red.png\"/></b></armature>",
        std::string("<animation name=\"hero\"><mov name=\"stand\" dr=\"2\" lp=\"1\">"
                    "<b name=\"left\"><f x=\"0\" dr=\"2\"/></b><b name=\"middle\"><f x=\"10\" z=\"1\" dr=\"2\" ")
            + middleBlend
            + "/></b><b name=\"right\"><f x=\"20\" z=\"2\" dr=\"2\"/></b></mov></animation>");
}

} // namespace

class ArmatureNode : public ArmatureFixture { };

TEST_F(ArmatureNode, ChildBoneLandsAtItsParentsWorldPlusItsOwnPose)
{
    // The root's key frame is at x 100 and the tip's is at x 110; both frames last one frame.
    loadXml(document("<armature name=\"pair\"><b name=\"root\"/><b name=\"tip\" parent=\"root\"/></armature>",
                     "<animation name=\"pair\"><mov name=\"m\" dr=\"1\"><b name=\"root\"><f x=\"100\" dr=\"1\"/></b>"
                     "<b name=\"tip\"><f x=\"110\" dr=\"1\"/></b></mov></animation>"));
    LKArmature* armature = LKArmature::create("pair");
    ASSERT_NE(armature, nullptr);
    LKBone* tip = armature->getBone("tip");
    ASSERT_EQ(tip->getParentBone(), armature->getBone("root"));
    armature->getAnimation()->play("m");
    // The offset is applied after play(), so the movement's first pose and this position both
    // reach the update below.
    tip->setPosition(LKPoint(5, 5));
    // Flags the bone so that the next update rebuilds its world info with the new position.
    tip->setTransformDirty(true);
    // A zero step advances no time, so the pose stays on the movement's first key frame. The
    // assertions then expect world x 115 and y 5 for the tip.
    armature->update(0.0f);
    EXPECT_NEAR(tip->getWorldInfo()->x, 115.0f, 1e-3f);
    EXPECT_NEAR(tip->getWorldInfo()->y, 5.0f, 1e-3f);
}

TEST_F(ArmatureNode, BonesListedBeforeTheirParentsAreBuiltParentFirstAndCyclesBecomeRoots)
{
    // Bones are listed child before parent: "c" names "b", and "b" names "a", which comes last.
    // "x" and "y" name each other, and "self" names itself. The empty animation text leaves the
    // animations element with no entries.
    loadXml(document("<armature name=\"odd\"><b name=\"c\" parent=\"b\"/><b name=\"b\" parent=\"a\"/><b name=\"a\"/>"
                     "<b name=\"x\" parent=\"y\"/><b name=\"y\" parent=\"x\"/><b name=\"self\" parent=\"self\"/>"
                     "</armature>",
                     ""));
    LKArmature* armature = LKArmature::create("odd");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getBone("c")->getParentBone(), armature->getBone("b"));
    EXPECT_EQ(armature->getBone("b")->getParentBone(), armature->getBone("a"));
    // A bone whose parent is itself is expected to end up with no parent at all.
    EXPECT_EQ(armature->getBone("self")->getParentBone(), nullptr);
    // One of the pair hangs below the other; the update must still end.
    LKBone* x = armature->getBone("x");
    LKBone* y = armature->getBone("y");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    // The loop x → y → x must be broken somewhere. Which of the two bones becomes the root is not
    // fixed, only that at least one of them does.
    EXPECT_TRUE(x->getParentBone() == nullptr || y->getParentBone() == nullptr);
    // This update has to walk a bone tree that was built from a cycle, and it must still
    // terminate.
    armature->update(kFrame);
}

TEST_F(ArmatureNode, EmptyNameBuildsNewArmatureAndUnknownNameBuildsNothing)
{
    // With no name, create() builds an armature called "new_armature" that has no bones. It also
    // registers empty armature and animation records under that name.
    LKArmature* armature = LKArmature::create();
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getName(), "new_armature");
    EXPECT_EQ(armature->getBoneDic()->count(), 0u);
    LKArmatureDataManager* manager = LKArmatureDataManager::sharedArmatureDataManager();
    EXPECT_NE(manager->getArmatureData("new_armature"), nullptr);
    EXPECT_NE(manager->getAnimationData("new_armature"), nullptr);
    EXPECT_EQ(armature->getOffsetPoint().x, 0.0f);
    // A name with no registered record yields nullptr rather than an empty armature.
    EXPECT_EQ(LKArmature::create("nobody"), nullptr);
}

TEST_F(ArmatureNode, AnimationWithoutMovementsSkipsTheFirstPose)
{
    loadXml(document("<armature name=\"still\"><b name=\"b\"><d name=\"red.png\"/></b></armature>",
                     "<animation name=\"still\"/>"));
    LKArmature* armature = LKArmature::create("still");
    ASSERT_NE(armature, nullptr);
    // With no movements there is no first pose to apply, so the bone never picks a display and its
    // index stays -1.
    EXPECT_EQ(armature->getBone("b")->getDisplayManager()->getCurrentDisplayIndex(), -1);
    // Playing a name that does not exist and then stepping must not fail, even though no movement
    // is active.
    armature->getAnimation()->play("none");
    armature->update(kFrame);
}

TEST_F(ArmatureNode, ArmatureDisplayNamingItselfStaysEmpty)
{
    // The bone's only display is an armature named "loop", which is the armature being built.
    loadXml(document("<armature name=\"loop\"><b name=\"b\"><d name=\"loop\" isArmature=\"1\"/></b></armature>",
                     "<animation name=\"loop\"><mov name=\"m\" dr=\"1\"><b name=\"b\"><f dr=\"1\"/></b></mov>"
                     "</animation>"));
    LKArmature* armature = LKArmature::create("loop");
    ASSERT_NE(armature, nullptr);
    LKDecorativeDisplay* entry = armature->getBone("b")->getDisplayManager()->getDecorativeDisplayByIndex(0);
    ASSERT_NE(entry, nullptr);
    // The display entry exists but holds no node, so building "loop" does not recurse into itself.
    EXPECT_EQ(entry->getDisplay(), nullptr);
}

TEST_F(ArmatureNode, NestedArmatureFollowsItsOuterBone)
{
    // "inner" moves its bone to x 3, and "outer" moves its bone to x 40.
    loadXml(document("<armature name=\"inner\"><b name=\"ib\"><d name=\"green.png\"/></b></armature>"
                     "<armature name=\"outer\"><b name=\"ob\"><d name=\"inner\" isArmature=\"1\"/></b></armature>",
                     "<animation name=\"inner\"><mov name=\"m\" dr=\"1\"><b name=\"ib\"><f x=\"3\" dr=\"1\"/></b></mov>"
                     "</animation><animation name=\"outer\"><mov name=\"m\" dr=\"1\"><b name=\"ob\">"
                     "<f x=\"40\" dr=\"1\"/></b></mov></animation>"));
    LKArmature* outer = LKArmature::create("outer");
    ASSERT_NE(outer, nullptr);
    LKBone* ob = outer->getBone("ob");
    auto* inner = dynamic_cast<LKArmature*>(ob->getDisplayRenderNode());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(ob->getChildArmature(), inner);
    EXPECT_EQ(inner->getParentBone(), ob);
    outer->getAnimation()->play("m");
    outer->update(kFrame);
    // The nested bone's transform in armature space adds the two offsets: 40 + 3 = 43.
    EXPECT_NEAR(inner->getBone("ib")->nodeToArmatureTransform().tx, 43.0f, 1e-3f);
    // Switching the outer bone away from the nested armature lets it go.
    ob->changeDisplayWithIndex(-1, true);
    EXPECT_EQ(ob->getChildArmature(), nullptr);
}

TEST_F(ArmatureNode, ColourOfTheBoneTimesTheTweenColourReachesTheSkin)
{
    loadXml(threeSkins());
    LKArmature* armature = LKArmature::create("hero");
    LKBone* bone = armature->getBone("left");
    armature->getAnimation()->play("stand");
    // The tween's alpha is set to 128 before the bone colour is applied, so both reach the skin in
    // one step.
    bone->getTweenData()->a = 128;
    bone->setColor(lkc3(255, 128, 0));
    LKNode* skin = bone->getDisplayRenderNode();
    ASSERT_NE(skin, nullptr);
    // The skin is expected to show the bone's RGB unchanged and the tween's alpha as its opacity
    // of 128.
    EXPECT_EQ(skin->getColor().r, 255);
    EXPECT_EQ(skin->getColor().g, 128);
    EXPECT_EQ(skin->getColor().b, 0);
    EXPECT_EQ(skin->getOpacity(), 128);
}

TEST_F(ArmatureNode, DisplayIndexPastTheEndIsRefused)
{
    loadXml(threeSkins());
    LKArmature* armature = LKArmature::create("hero");
    armature->getAnimation()->play("stand");
    LKDisplayManager* manager = armature->getBone("left")->getDisplayManager();
    ASSERT_EQ(manager->getCurrentDisplayIndex(), 0);
    LKNode* shown = manager->getDisplayRenderNode();
    // The bone has a single display, so index 5 is out of range. The index and the shown node must
    // both stay as they were.
    manager->changeDisplayWithIndex(5, false);
    EXPECT_EQ(manager->getCurrentDisplayIndex(), 0);
    EXPECT_EQ(manager->getDisplayRenderNode(), shown);
    // A request with force set is expected to leave the force flag set on the manager.
    manager->changeDisplayWithIndex(0, true);
    EXPECT_TRUE(manager->getForceChangeDisplay());
    // Index -1 removes the shown node. The display type then reads LK_DISPLAY_MAX, which means
    // none.
    manager->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(manager->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(manager->getDisplayRenderNodeType(), LK_DISPLAY_MAX);
}

TEST_F(ArmatureNode, UnmadeDisplayManagerHasNoGeometry)
{
    // The manager is made with new and never set up with a bone or displays. The test holds its
    // only reference and gives it back with release() at the end.
    LKDisplayManager* manager = new LKDisplayManager();
    EXPECT_EQ(manager->getCurrentDisplayIndex(), -1);
    EXPECT_EQ(manager->getContentSize().width, 0.0f);
    EXPECT_EQ(manager->getBoundingBox().size.height, 0.0f);
    EXPECT_EQ(manager->getAnchorPoint().x, 0.0f);
    EXPECT_FALSE(manager->containPoint(0.0f, 0.0f));
    manager->release();
}

TEST_F(ArmatureNode, AddingANodeAtTheCurrentIndexShowsItAtOnce)
{
    loadXml(threeSkins());
    LKArmature* armature = LKArmature::create("hero");
    armature->getAnimation()->play("stand");
    LKBone* bone = armature->getBone("left");
    // The skin is built from the "blue.png" cell that the fixture registered.
    LKSkin* skin = LKSkin::createWithSpriteFrameName("blue.png");
    ASSERT_NE(skin, nullptr);
    // Index 0 is the display already showing, so the new skin replaces it at once rather than
    // waiting for a display change.
    bone->addDisplay(skin, 0);
    EXPECT_EQ(bone->getDisplayRenderNode(), skin);
    EXPECT_EQ(bone->getDisplayRenderNodeType(), LK_DISPLAY_SPRITE);
}

TEST_F(ArmatureNode, ColliderVerticesFollowTheTransformOnlyWhileActive)
{
    // The first contour holds the single vertex (1, 2). The second contour, added below, holds no
    // vertices.
    LKContourData* contour = LKContourData::create();
    LKPoint vertex(1, 2);
    contour->addVertex(&vertex);
    // The detector is made with no bone, so transforms reach it only through the updateTransform()
    // calls below.
    LKColliderDetector* detector = LKColliderDetector::create(nullptr);
    detector->addContourData(contour);
    detector->addContourData(LKContourData::create());
    LKAffineTransform moved = LKAffineTransformMake(1, 0, 0, 1, 10, 20);
    // While the detector is inactive this transform is not applied, so the calculated vertex is
    // expected to stay at 0.
    detector->updateTransform(moved);
    auto* body = static_cast<ColliderBody*>(detector->getColliderBodyList()->objectAtIndex(0));
    auto* calculated = static_cast<LKContourVertex2*>(body->getCalculatedVertexList()->objectAtIndex(0));
    EXPECT_EQ(calculated->x, 0.0f);
    detector->setActive(true);
    // Once active, the identity transform translated by (10, 20) takes the vertex (1, 2) to (11,
    // 22).
    detector->updateTransform(moved);
    EXPECT_FLOAT_EQ(calculated->x, 11.0f);
    EXPECT_FLOAT_EQ(calculated->y, 22.0f);
    auto* empty = static_cast<ColliderBody*>(detector->getColliderBodyList()->objectAtIndex(1));
    // An empty contour produces a body with an empty calculated list, not a missing body.
    EXPECT_EQ(empty->getCalculatedVertexList()->count(), 0u);
}

TEST_F(ArmatureNode, BoneAtPointIsTheOneDrawnLast)
{
    loadXml(threeSkins());
    LKArmature* armature = LKArmature::create("hero");
    armature->getAnimation()->play("stand");
    LKScene* scene = LKScene::create();
    // The armature is placed at (20, 20), and hit points are measured from its world origin below.
    armature->setPosition(LKPoint(20, 20));
    scene->addChild(armature);
    render(scene);
    // The skins are 8 wide and 10 apart, anchored at their centres: "middle" alone covers x 10.
    LKPoint origin = armature->convertToWorldSpace(LKPointZero);
    // Worked: the skins span x -4..4, 6..14 and 16..24, so x 10 lands only inside "middle".
    LKBone* hit = armature->getBoneAtPoint(origin.x + 10.0f, origin.y);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->getName(), "middle");
    EXPECT_EQ(armature->getBoneAtPoint(origin.x + 500.0f, origin.y), nullptr);
    // Overlapping skins: the later (higher z) bone wins.
    armature->getBone("right")->setPosition(LKPoint(-10, 0));
    armature->getBone("right")->setTransformDirty(true);
    // A second render is needed so the dirty transform is applied before the hit test.
    render(scene);
    hit = armature->getBoneAtPoint(origin.x + 10.0f, origin.y);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->getName(), "right");
}

TEST_F(ArmatureNode, AdditiveBoneDrawsAloneWhileNeighboursShareOneDraw)
{
    LKScene* scene = LKScene::create();
    // The empty scene is rendered once first, so any setup drawing does not fall inside the draw
    // counts measured below.
    render(scene);
    // Without an additive bone, all three skins share one draw call. An additive middle bone
    // splits the run into left, middle and right draws, which makes 3.
    const struct {
        const char* label;
        const char* blend;
        unsigned int draws;
    } cases[] = {
        { "all normal", "", 1 },
        { "middle additive", "bd=\"8\"", 3 },
    };
    for (const auto& c : cases) {
        // Purging first lets the next load register "hero" again with the current case's blend.
        LKArmatureDataManager::purge();
        loadXml(threeSkins(c.blend));
        LKArmature* armature = LKArmature::create("hero");
        armature->getAnimation()->play("stand");
        armature->setPosition(LKPoint(20, 20));
        scene->removeAllChildren();
        scene->addChild(armature);
        render(scene);
        // The count is taken around one visit of the armature alone, so only its own draws are
        // measured.
        const unsigned int before = lark::g_uNumberOfDraws;
        armature->visit();
        EXPECT_EQ(lark::g_uNumberOfDraws - before, c.draws) << c.label;
    }
}

TEST_F(ArmatureNode, SkinShowsWhereItsBoneMoved)
{
    // The bone holds x 0 for 10 frames, then moves to x 40. With to="0" there is no blend-in, and
    // lp="0" means the movement plays once.
    loadXml(document("<armature name=\"mover\"><b name=\"b\"><d name=\"green.png\"/></b></armature>",
                     "<animation name=\"mover\"><mov name=\"go\" dr=\"11\" to=\"0\" lp=\"0\"><b name=\"b\">"
                     "<f x=\"0\" dr=\"10\"/><f x=\"40\" dr=\"1\"/></b></mov></animation>"));
    LKArmature* armature = LKArmature::create("mover");
    armature->setPosition(LKPoint(10, 32));
    LKScene* scene = LKScene::create();
    scene->addChild(armature);
    armature->getAnimation()->play("go");
    Framebuffer start = render(scene, 1);
    const RGBA green = cellColour(1, 0);
    // Right after play() the green skin sits at the armature's origin (10, 32).
    EXPECT_TRUE(rgbaNear(start.at(10, 32), green, 2));
    EXPECT_FALSE(rgbaNear(start.at(50, 32), green, 2));
    Framebuffer end = render(scene, 20);
    // After the last key frame the skin is at 10 + 40 = 50 and has left its starting spot.
    EXPECT_TRUE(rgbaNear(end.at(50, 32), green, 2));
    EXPECT_FALSE(rgbaNear(end.at(10, 32), green, 2));
}

TEST_F(ArmatureNode, BatchNodeDrawsItsArmaturesTogether)
{
    loadXml(threeSkins());
    LKScene* scene = LKScene::create();
    LKBatchNode* batch = LKBatchNode::create();
    scene->addChild(batch);
    for (int i = 0; i < 3; ++i) {
        LKArmature* armature = LKArmature::create("hero");
        armature->getAnimation()->play("stand");
        // The three armatures are placed at heights 10, 25 and 40, so each middle skin sits at x
        // 20.
        armature->setPosition(LKPoint(10, 10.0f + 15 * i));
        batch->addChild(armature);
        EXPECT_EQ(armature->getBatchNode(), batch);
    }
    Framebuffer frame = render(scene);
    const unsigned int before = lark::g_uNumberOfDraws;
    batch->visit();
    // Nine skins across three armatures are expected to cost one draw call when drawn through the
    // batch.
    EXPECT_EQ(lark::g_uNumberOfDraws - before, 1u);
    // The second armature's middle skin sits at (20, 25) inside the batch.
    EXPECT_TRUE(rgbaNear(frame.at(20, 25), cellColour(0, 0), 2));

    auto* first = static_cast<LKArmature*>(batch->getChildren()->objectAtIndex(0));
    // The extra retain keeps the armature alive through removeChild() so its batch node can still
    // be checked. The release afterwards hands that reference back.
    first->retain();
    batch->removeChild(first, true);
    EXPECT_EQ(first->getBatchNode(), nullptr);
    first->release();
}
