// Node-tree exports and their animations: the timeline cache from content and files, and the tree
// reader on the fixture export (sprites, a particle, a nested file, a button, every frame kind).

#include "SceneRenderer.h"
#include "TemporaryFolder.h"

#include "actions/LKActionManager.h"
#include "base/LKArray.h"
#include "base/LKFileUtils.h"
#include "nodes/LKParticleSystemQuad.h"
#include "render/LKSprite.h"
#include "render/LKSpriteFrameCache.h"
#include "studio/ActionTimeline.h"
#include "studio/ActionTimelineCache.h"
#include "studio/NodeReader.h"
#include "studio/Timeline.h"
#include "studio/TimelineActionData.h"
#include "studio/TimelineFrame.h"
#include "ui/Button.h"
#include "ui/GUIReader.h"
#include "ui/TouchGroup.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using namespace lark;
using namespace studio::timeline;

namespace {

// One 60 Hz step, passed to the action manager to advance running actions.
constexpr float kStep = 1.0f / 60.0f;

// Reads the action tag from the TimelineActionData kept as the node's user object, or gives -1
// when the node has none.
int actionTagOf(LKNode* node)
{
    auto* data = dynamic_cast<TimelineActionData*>(node->getUserObject());
    return data ? data->getActionTag() : -1;
}

LKNode* childByTag(LKNode* node, int tag) { return node->getChildByTag(tag); }

// Timelines are stored untyped, and each entry is taken as a Timeline.
Timeline* timelineAt(ActionTimeline* action, unsigned int i)
{
    return static_cast<Timeline*>(action->getTimelines()->objectAtIndex(i));
}

// dynamic_cast gives null when the frame is not an F, so a frame of the wrong kind shows up as a
// null pointer.
template <class F> F* frameAt(ActionTimeline* action, unsigned int timeline, unsigned int frame)
{
    return dynamic_cast<F*>(timelineAt(action, timeline)->getFrames()->objectAtIndex(frame));
}

// Adds the per-test temporary folder and the fixtures folder as search paths, each with a trailing
// slash, so tests can mix written files with the fixture export. TearDown destroys the reader
// singletons and caches, because actions and paths cached by name would otherwise carry over into
// the next test.
class NodeReaderTest : public lark::testing::SceneRendererTest {
protected:
    void SetUp() override
    {
        SceneRendererTest::SetUp();
        LKFileUtils::sharedFileUtils()->addSearchPath((folder.path() + "/").c_str());
        LKFileUtils::sharedFileUtils()->addSearchPath(
            (std::filesystem::absolute("fixtures").string() + "/").c_str());
    }
    void TearDown() override
    {
        NodeReader::destroyInstance();
        ActionTimelineCache::destroyInstance();
        extension::GUIReader::purge();
        LKSpriteFrameCache::purgeSharedSpriteFrameCache();
        LKFileUtils::purgeFileUtils();
        SceneRendererTest::TearDown();
    }
    ActionTimelineCache* cache() { return ActionTimelineCache::getInstance(); }

    TemporaryFolder folder;
};

// Eight timelines go in and six come out. The one typed AnchorFrame is read as an anchor-point
// timeline, while AnchorPointFrame and the untyped entry are dropped. Missing members read as
// zero, false or empty, tween is off unless given, and colour channels wrap to a byte: alpha 300
// gives 44 and red -1 gives 255. The EventFrame timeline without frames is still kept.
TEST_F(NodeReaderTest, ContentBecomesOneTimelinePerKnownFrameType)
{
    ActionTimeline* action = cache()->loadAnimationActionWithContent("tree", R"({"action": {
        "duration": 9,
        "timelines": [
          {"frameType": "AnchorFrame", "actionTag": 2, "frames": [{"frameIndex": 1, "x": 0.25}]},
          {"frameType": "AnchorPointFrame", "frames": [{}]},
          {"frames": [{}]},
          {"frameType": "ColorFrame", "frames": [{"alpha": 300, "red": -1}]},
          {"frameType": "VisibleFrame", "frames": [{}]},
          {"frameType": "ScaleFrame", "frames": [{"tween": true}]},
          {"frameType": "TextureFrame", "frames": [{}]},
          {"frameType": "EventFrame"}]}})");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getDuration(), 9);
    EXPECT_FLOAT_EQ(action->getTimeSpeed(), 1.0f);
    ASSERT_EQ(action->getTimelines()->count(), 6u);
    auto* anchor = frameAt<AnchorPointFrame>(action, 0, 0);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(timelineAt(action, 0)->getActionTag(), 2);
    EXPECT_EQ(anchor->getFrameIndex(), 1u);
    EXPECT_FALSE(anchor->isTween());
    EXPECT_FLOAT_EQ(anchor->getAnchorPoint().x, 0.25f);
    EXPECT_FLOAT_EQ(anchor->getAnchorPoint().y, 0.0f);
    auto* colour = frameAt<ColorFrame>(action, 1, 0);
    EXPECT_EQ(colour->getAlpha(), 44);
    EXPECT_EQ(colour->getColor().r, 255);
    EXPECT_EQ(colour->getColor().g, 0);
    EXPECT_FALSE(frameAt<VisibleFrame>(action, 2, 0)->isVisible());
    EXPECT_FLOAT_EQ(frameAt<ScaleFrame>(action, 3, 0)->getScaleX(), 0.0f);
    EXPECT_TRUE(frameAt<ScaleFrame>(action, 3, 0)->isTween());
    EXPECT_EQ(frameAt<TextureFrame>(action, 4, 0)->getTexture(), "");
    EXPECT_EQ(timelineAt(action, 5)->getFrames()->count(), 0u);
    // Cached under the name: new content is ignored.
    EXPECT_EQ(cache()->loadAnimationActionWithContent("tree", "{}"), action);
}

// createAction reads the file once and hands out clones with their own timelines and frames.
// Rewriting the file therefore changes nothing until removeAction drops the cached entry.
// loadAnimationActionWithFile returns the cached action itself, and after purge empties the cache,
// files load again.
TEST_F(NodeReaderTest, FilesAreReadOnceAndHandedOutAsClones)
{
    folder.write("anim.json", R"({"action": {"duration": 4, "speed": 2,
        "timelines": [{"frameType": "PositionFrame", "frames": [{"x": 1}]}]}})");
    ActionTimeline* first = cache()->createAction("anim.json");
    folder.write("anim.json", R"({"action": {"duration": 99}})");
    ActionTimeline* second = cache()->createAction("anim.json");
    ASSERT_NE(first, second);
    EXPECT_EQ(second->getDuration(), 4);
    EXPECT_FLOAT_EQ(second->getTimeSpeed(), 2.0f);
    EXPECT_NE(timelineAt(first, 0), timelineAt(second, 0));
    EXPECT_NE(frameAt<PositionFrame>(first, 0, 0), frameAt<PositionFrame>(second, 0, 0));
    EXPECT_EQ(cache()->loadAnimationActionWithFile("anim.json"), cache()->loadAnimationActionWithFile("anim.json"));
    cache()->removeAction("anim.json");
    EXPECT_EQ(cache()->createAction("anim.json")->getDuration(), 99);
    // A valid file without "action" gives an empty action, cached.
    folder.write("plain.json", "[1, 2]");
    ActionTimeline* plain = cache()->loadAnimationActionWithFile("plain.json");
    EXPECT_EQ(plain->getDuration(), 0);
    EXPECT_EQ(cache()->loadAnimationActionWithFile("plain.json"), plain);
    cache()->purge();
    EXPECT_NE(cache()->loadAnimationActionWithFile("anim.json"), nullptr);
}

// A missing, broken or empty file still gives a non-null action of duration 0. It is not cached,
// so once the file is fixed the same name loads its new content.
TEST_F(NodeReaderTest, UnreadableFilesGiveEmptyActionsThatAreNotCached)
{
    const struct {
        const char* name;
        const char* content;
    } cases[] = { { "missing.json", nullptr }, { "broken.json", "{\"action\": {" }, { "empty.json", "" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.content)
            folder.write(c.name, c.content);
        ActionTimeline* empty = cache()->loadAnimationActionWithFile(c.name);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->getDuration(), 0);
        EXPECT_NE(cache()->createAction(c.name), nullptr);
        // Fixed on disk, the file loads.
        folder.write(c.name, R"({"action": {"duration": 7}})");
        EXPECT_EQ(cache()->loadAnimationActionWithFile(c.name)->getDuration(), 7);
    }
}

// Before the first load, JSON path recording is on and the path is empty. createNode records the
// folder of the file it read, timeline/, and GUIReader is given the same path.
TEST_F(NodeReaderTest, FixtureTreeBuildsEveryNodeKind)
{
    NodeReader* reader = NodeReader::getInstance();
    EXPECT_TRUE(reader->isRecordJsonPath());
    EXPECT_EQ(reader->getJsonPath(), "");
    LKNode* root = offStage.keep(reader->createNode("timeline/tree.json"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(reader->getJsonPath(), "timeline/");
    EXPECT_EQ(extension::GUIReader::shareReader()->getFilePath(), "timeline/");
    EXPECT_EQ(root->getTag(), 1);
    EXPECT_EQ(actionTagOf(root), 1);

    // A loaded sheet's frame wins over the file of that name next to the export.
    auto* framed = dynamic_cast<LKSprite*>(childByTag(root, 2));
    ASSERT_NE(framed, nullptr);
    EXPECT_TRUE(framed->getContentSize().equals(LKSize(8, 8)));
    EXPECT_TRUE(framed->isVisible());
    EXPECT_TRUE(framed->getPosition().equals(LKPoint(10, 20)));
    EXPECT_FLOAT_EQ(framed->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(framed->getScaleY(), 1.0f);
    EXPECT_FLOAT_EQ(framed->getRotationX(), 15.0f);
    EXPECT_FLOAT_EQ(framed->getRotationY(), 25.0f);
    EXPECT_EQ(framed->getZOrder(), 3);
    EXPECT_TRUE(framed->isFlipX());
    EXPECT_EQ(actionTagOf(framed), 2);

    // Without "visible" a sprite is hidden; "colorR" 0 alone gives (0, 255, 255).
    LKNode* hidden = childByTag(root, 3);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(hidden->getColor().r, 0);
    EXPECT_EQ(hidden->getColor().g, 255);
    EXPECT_EQ(hidden->getColor().b, 255);
    EXPECT_EQ(hidden->getOpacity(), 255);
    EXPECT_TRUE(hidden->getContentSize().equals(LKSize(16, 8)));

    EXPECT_NE(dynamic_cast<LKParticleSystemQuad*>(childByTag(root, 4)), nullptr);

    // The nested file: its root carries the outer options, its sprite resolved against its folder.
    LKNode* nested = childByTag(root, 5);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(actionTagOf(nested), 5);
    EXPECT_NE(dynamic_cast<LKSprite*>(childByTag(nested, 51)), nullptr);
    // A later sibling still resolves against the outer file's folder.
    EXPECT_NE(dynamic_cast<LKSprite*>(childByTag(root, 6)), nullptr);
    // Content for a name already cached is ignored. A non-zero duration therefore shows the nested
    // file's animation was cached under timeline/inner.json while the tree was read.
    EXPECT_NE(cache()->loadAnimationActionWithContent("timeline/inner.json", "{}")->getDuration(), 0);

    // The button sits in a touch group, a child of the node; the group is not added twice.
    ui::TouchGroup* group = nullptr;
    // Keeps the last touch group among the root's children; the child count check below shows
    // there is only one.
    for (unsigned int i = 0; i < root->getChildren()->count(); ++i) {
        if (auto* found = dynamic_cast<ui::TouchGroup*>(root->getChildren()->objectAtIndex(i)))
            group = found;
    }
    ASSERT_NE(group, nullptr);
    auto* button = dynamic_cast<ui::Button*>(group->getWidgetByTag(7));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(actionTagOf(button), 7);
    // "Text" and unknown classes are dropped.
    EXPECT_EQ(childByTag(root, 8), nullptr);
    EXPECT_EQ(childByTag(root, 9), nullptr);
    // The six children are the nodes tagged 2 to 6 plus the touch group.
    EXPECT_EQ(root->getChildren()->count(), 6u);
}

// The tree is put in a scene and rendered once. The action is then run from frame 0 without
// looping, and five steps of kStep advance it to the expected position, rotation, skew, z order,
// texture, anchor and visibility.
TEST_F(NodeReaderTest, TheFixtureAnimationMovesTheTree)
{
    LKNode* root = offStage.keep(NodeReader::getInstance()->createNode("timeline/tree.json"));
    ASSERT_NE(root, nullptr);
    ActionTimeline* action = cache()->createAction("timeline/tree.json");
    ASSERT_NE(action, nullptr);
    // "AnchorPointFrame" and the timeline without a type are skipped.
    EXPECT_EQ(action->getTimelines()->count(), 12u);
    LKScene* scene = LKScene::create();
    scene->addChild(root);
    render(scene);
    root->runAction(action);
    action->gotoFrameAndPlay(0, false);
    LKNode* sprite = childByTag(root, 2);
    for (int i = 0; i < 5; ++i)
        director->getActionManager()->update(kStep);
    EXPECT_NEAR(sprite->getPositionX(), 50.0f, 0.01f);
    EXPECT_NEAR(sprite->getPositionY(), 25.0f, 0.01f);
    EXPECT_FLOAT_EQ(sprite->getRotation(), 45.0f);
    EXPECT_FLOAT_EQ(sprite->getSkewX(), 5.0f);
    LKNode* coloured = childByTag(root, 6);
    EXPECT_EQ(coloured->getZOrder(), 4);
    // Frame 4 swapped its texture for the sheet's frame.
    EXPECT_TRUE(static_cast<LKSprite*>(coloured)->getContentSize().equals(LKSize(8, 8)));
    LKNode* anchored = childByTag(root, 3);
    EXPECT_FLOAT_EQ(anchored->getAnchorPoint().x, 0.25f);
    EXPECT_TRUE(anchored->isVisible()) << "the visible frame at 5 shows it";
}

// With recording off, createNode leaves the path at "", not elsewhere/ or flat/. The sprite's
// fileName timeline/cells.png is looked up as written rather than under flat/, and a tree's root
// comes back without a parent.
TEST_F(NodeReaderTest, RecordingOffLooksNamesUpAsGiven)
{
    NodeReader* reader = NodeReader::getInstance();
    reader->setJsonPath("elsewhere/");
    reader->setRecordJsonPath(false);
    folder.write("flat/tree.json", R"({"nodeTree": {"classname": "Sprite",
        "options": {"fileName": "timeline/cells.png", "visible": true}}})");
    LKNode* sprite = reader->createNode("flat/tree.json");
    EXPECT_EQ(reader->getJsonPath(), "");
    ASSERT_NE(dynamic_cast<LKSprite*>(sprite), nullptr);
    EXPECT_EQ(sprite->getParent(), nullptr);
    // A root button comes back itself, without a touch group.
    folder.write("button.json", R"({"nodeTree": {"classname": "Button", "options": {"name": "b"}, "tag": 4}})");
    LKNode* button = reader->createNode("button.json");
    ASSERT_NE(dynamic_cast<ui::Button*>(button), nullptr);
    EXPECT_EQ(button->getParent(), nullptr);
    EXPECT_EQ(button->getTag(), 4);
}

// self.json names itself from a child, so that child is left out while the root is still built.
// a.json and b.json name each other, and that cycle gives no node at all.
TEST_F(NodeReaderTest, NestedFilesThatLoopOrNestTooDeepGiveNoNode)
{
    folder.write("self.json", R"({"nodeTree": {"classname": "Node", "options": {"tag": 1},
        "children": [{"classname": "Node", "options": {"fileName": "self.json", "tag": 2}}]}})");
    folder.write("a.json", R"({"nodeTree": {"classname": "Node", "options": {"fileName": "b.json"}}})");
    folder.write("b.json", R"({"nodeTree": {"classname": "Node", "options": {"fileName": "a.json"}}})");
    LKNode* self = NodeReader::getInstance()->createNode("self.json");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->getChildByTag(2), nullptr);
    EXPECT_EQ(NodeReader::getInstance()->createNode("a.json"), nullptr);
    // A chain of distinct files stops at the limit.
    for (int i = 0; i < 20; ++i)
        folder.write("chain" + std::to_string(i) + ".json",
                     R"({"nodeTree": {"classname": "Node", "options": {"fileName": "chain)" + std::to_string(i + 1)
                         + R"(.json"}}})");
    folder.write("chain20.json", R"({"nodeTree": {"classname": "Node", "options": {}}})");
    // chain0 to chain19 each name the next file, so with chain20 plain the chain is twenty-one
    // files deep and returns null.
    EXPECT_EQ(NodeReader::getInstance()->createNode("chain0.json"), nullptr);
    folder.write("chain5.json", R"({"nodeTree": {"classname": "Node", "options": {}}})");
    // Once chain5 ends the chain at six files, chain0 loads, so the depth limit lies between six
    // and twenty-one files.
    EXPECT_NE(NodeReader::getInstance()->createNode("chain0.json"), nullptr);
    // Missing and broken files give null.
    EXPECT_EQ(NodeReader::getInstance()->createNode("nothing.json"), nullptr);
    EXPECT_EQ(NodeReader::getInstance()->loadNodeWithContent("{\"nodeTree\": "), nullptr);
}

} // namespace
