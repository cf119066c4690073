// The animation of one widget: frames read from JSON and binary key frames, the tracks they make,
// posing at a time, and what a bad export or a destroyed widget leaves of them.

#include "UIActionFixture.h"

#include "actions/LKActionInterval.h"
#include "base/LKArray.h"
#include "ui/ActionFrame.h"
#include "ui/ActionNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace lark;
using lark::extension::ActionFadeFrame;
using lark::extension::ActionFrame;
using lark::extension::ActionMoveFrame;
using lark::extension::ActionNode;
using lark::extension::ActionObject;
using lark::extension::ActionRotationFrame;
using lark::extension::ActionScaleFrame;
using lark::extension::ActionTintFrame;
using lark::extension::kKeyframeFade;
using lark::extension::kKeyframeMove;
using lark::extension::kKeyframeRotate;
using lark::extension::kKeyframeScale;
using lark::extension::kKeyframeTint;

namespace {

// Each test builds nodes against the fixture's widget tree. In the tests shown, action tag 11
// binds mover, 12 binds spinner, 13 binds fader, and 99 binds nothing.
class ActionNodeTest : public lark::testing::UIActionFixture {
protected:
    // A node read from one JSON node record and bound under the fixture's root.
    ActionNode* nodeFromJson(const std::string& json, float unitTime = 0.1f)
    {
        auto* node = new ActionNode();
        node->autorelease();
        // The root passed here is where the node searches for the widget carrying its ActionTag.
        // The unit time is set after reading, and it is the length of one index step in every
        // track.
        node->initWithDictionary(parse(json), root);
        node->setUnitTime(unitTime);
        return kept(node);
    }

    // The nodes of the one animation of a binary export.
    LKArray* nodesFromBinary(const std::string& animation)
    {
        // The record is wrapped in the export's animation/actionlist shape, written as a binary
        // container and looked up under the animation name "a", so the caller's record must carry
        // "name": "a".
        loadBinary("nodes.json", "{\"animation\": {\"actionlist\": [" + animation + "]}}");
        ActionObject* object = action("nodes.json", "a");
        // Null when the lookup fails, so callers assert before indexing into the list.
        return object ? object->getActionNodeList() : nullptr;
    }

    // The cast is unchecked, so index must be below countOf for that kind.
    static ActionFrame* frameOf(ActionNode* node, int kind, unsigned int index)
    {
        return static_cast<ActionFrame*>(node->getFrameArray(kind)->objectAtIndex(index));
    }

    static unsigned int countOf(ActionNode* node, int kind) { return node->getFrameArray(kind)->count(); }

    // Plays the node and runs frames until `seconds` have passed on the action's clock (its first
    // frame only starts the clock).
    void playFor(ActionNode* node, float seconds)
    {
        node->playAction();
        // This is one frame to start the clock plus one frame per 0.1 s: 0.5 s runs 6 frames.
        // Rounding instead of truncating keeps a quotient just under a whole number from losing a
        // frame.
        frames(1 + static_cast<int>(std::lround(seconds / 0.1f)));
    }
};

TEST_F(ActionNodeTest, JsonKeyFramesMakeOneFramePerKindSharingIndexAndEasing)
{
    // The first record makes a move frame and a fade frame. The second makes a scale, a rotation
    // and a tint frame. The third has no property, so it makes no frame at all.
    ActionNode* node = nodeFromJson(R"({"ActionTag": 11, "actionframelist": [
        {"frameid": 4, "tweenType": 6, "tweenParameter": [0.5, 1], "positionx": 3, "positiony": 7, "opacity": 300},
        {"frameid": 9, "tweenType": 2, "scalex": 2, "rotation": 45, "colorr": 258, "colorg": 7},
        {"frameid": 12, "tweenType": 1}]})");
    EXPECT_EQ(node->getActionTag(), 11);
    EXPECT_EQ(node->getActionNode(), mover);
    ASSERT_EQ(countOf(node, kKeyframeMove), 1u);
    ASSERT_EQ(countOf(node, kKeyframeFade), 1u);
    ASSERT_EQ(countOf(node, kKeyframeScale), 1u);
    ASSERT_EQ(countOf(node, kKeyframeRotate), 1u);
    ASSERT_EQ(countOf(node, kKeyframeTint), 1u);

    auto* move = static_cast<ActionMoveFrame*>(frameOf(node, kKeyframeMove, 0));
    auto* fade = static_cast<ActionFadeFrame*>(frameOf(node, kKeyframeFade, 0));
    EXPECT_FLOAT_EQ(move->getPosition().x, 3);
    EXPECT_FLOAT_EQ(move->getPosition().y, 7);
    // Opacity 300 keeps its low byte, 300 - 256 = 44. Colour 258 reads 2 below in the same way.
    EXPECT_EQ(fade->getOpacity(), 44);
    // Frames made from one record share its frameid, tweenType and tweenParameter.
    for (ActionFrame* frame : { static_cast<ActionFrame*>(move), static_cast<ActionFrame*>(fade) }) {
        EXPECT_EQ(frame->getFrameIndex(), 4);
        EXPECT_EQ(frame->getEasingType(), 6);
        EXPECT_EQ(frame->getEasingParameter(), (std::vector<float> { 0.5f, 1 }));
    }

    auto* scale = static_cast<ActionScaleFrame*>(frameOf(node, kKeyframeScale, 0));
    EXPECT_FLOAT_EQ(scale->getScaleX(), 2);
    EXPECT_FLOAT_EQ(scale->getScaleY(), 0) << "a missing scaley reads 0";
    EXPECT_FLOAT_EQ(static_cast<ActionRotationFrame*>(frameOf(node, kKeyframeRotate, 0))->getRotation(), 45);
    const lkColor3B color = static_cast<ActionTintFrame*>(frameOf(node, kKeyframeTint, 0))->getColor();
    EXPECT_EQ(color.r, 2);
    EXPECT_EQ(color.g, 7);
    EXPECT_EQ(color.b, 0) << "JSON reads a missing channel as 0";
    EXPECT_EQ(frameOf(node, kKeyframeScale, 0)->getFrameIndex(), 9);
    EXPECT_TRUE(frameOf(node, kKeyframeScale, 0)->getEasingParameter().empty());
    // The third record's frameid 12 counts for nothing because it made no frame, so the last index
    // is 9.
    EXPECT_EQ(node->getFirstFrameIndex(), 4);
    EXPECT_EQ(node->getLastFrameIndex(), 9);

    // A record without actionframelist gives indexes of 0 and counts as done without ever playing.
    ActionNode* empty = nodeFromJson(R"({"ActionTag": 11})");
    EXPECT_EQ(empty->getFirstFrameIndex(), 0);
    EXPECT_EQ(empty->getLastFrameIndex(), 0);
    EXPECT_EQ(empty->refreshActionProperty(), nullptr) << "no frames, no tracks";
    EXPECT_TRUE(empty->isActionDoneOnce());
}

TEST_F(ActionNodeTest, BinaryKeyFramesTakeTheirValuesInStoredOrder)
{
    // Tag 13 binds fader. The first key frame carries every kind but rotation, and the second
    // every kind but fade. The third has only a positionx and a frameid that is not a number.
    LKArray* nodes = nodesFromBinary(R"({"name": "a", "actionnodelist": [
        {"ActionTag": 13, "actionframelist": [
          {"frameid": 5, "tweenType": 4, "tweenParameter": [1, 2, 3, 4], "colorr": 300, "positionx": 8,
           "positiony": 9, "scalex": 2, "scaley": 3, "opacity": "128"},
          {"colorb": 10, "colorg": 20, "colorr": 30, "rotation": 15, "positiony": 1, "scaley": 4},
          {"frameid": "7abc", "positionx": 2}]}]})");
    ASSERT_NE(nodes, nullptr);
    ASSERT_EQ(nodes->count(), 1u);
    auto* node = static_cast<ActionNode*>(nodes->objectAtIndex(0));
    EXPECT_EQ(node->getActionTag(), 13);
    EXPECT_EQ(node->getActionNode(), fader);

    ASSERT_EQ(countOf(node, kKeyframeTint), 2u);
    const lkColor3B first = static_cast<ActionTintFrame*>(frameOf(node, kKeyframeTint, 0))->getColor();
    // colorr 300 wraps to its low byte, 44, as it does in JSON.
    EXPECT_EQ(first.r, 44);
    EXPECT_EQ(first.g, 255) << "a colorr without colorg and colorb tints with green and blue 255";
    EXPECT_EQ(first.b, 255);
    const lkColor3B second = static_cast<ActionTintFrame*>(frameOf(node, kKeyframeTint, 1))->getColor();
    EXPECT_EQ(second.r, 30);
    EXPECT_EQ(second.g, 20);
    EXPECT_EQ(second.b, 10);
    EXPECT_EQ(frameOf(node, kKeyframeTint, 0)->getFrameIndex(), 5);
    EXPECT_EQ(frameOf(node, kKeyframeTint, 0)->getEasingType(), 4);
    EXPECT_EQ(frameOf(node, kKeyframeTint, 0)->getEasingParameter(), (std::vector<float> { 1, 2, 3, 4 }));
    // The second key frame states no index, easing or parameters: 0 and none, not the first's.
    EXPECT_EQ(frameOf(node, kKeyframeTint, 1)->getFrameIndex(), 0);
    EXPECT_EQ(frameOf(node, kKeyframeTint, 1)->getEasingType(), 0);
    EXPECT_TRUE(frameOf(node, kKeyframeTint, 1)->getEasingParameter().empty());

    ASSERT_EQ(countOf(node, kKeyframeMove), 2u) << "a positionx without positiony makes no frame";
    auto* move = static_cast<ActionMoveFrame*>(frameOf(node, kKeyframeMove, 0));
    EXPECT_FLOAT_EQ(move->getPosition().x, 8);
    EXPECT_FLOAT_EQ(move->getPosition().y, 9);
    EXPECT_FLOAT_EQ(static_cast<ActionMoveFrame*>(frameOf(node, kKeyframeMove, 1))->getPosition().x, 0)
        << "a key frame without positionx takes 0, not the previous key frame's x";
    ASSERT_EQ(countOf(node, kKeyframeScale), 2u);
    EXPECT_FLOAT_EQ(static_cast<ActionScaleFrame*>(frameOf(node, kKeyframeScale, 0))->getScaleX(), 2);
    EXPECT_FLOAT_EQ(static_cast<ActionScaleFrame*>(frameOf(node, kKeyframeScale, 0))->getScaleY(), 3);
    // A scaley alone still makes a scale frame, with x 0, as a positiony alone did above.
    EXPECT_FLOAT_EQ(static_cast<ActionScaleFrame*>(frameOf(node, kKeyframeScale, 1))->getScaleX(), 0);
    ASSERT_EQ(countOf(node, kKeyframeFade), 1u);
    // The binary reader takes the string "128" as a number.
    EXPECT_EQ(static_cast<ActionFadeFrame*>(frameOf(node, kKeyframeFade, 0))->getOpacity(), 128);
    // Only the second key frame carries a rotation.
    ASSERT_EQ(countOf(node, kKeyframeRotate), 1u);
}

TEST_F(ActionNodeTest, TracksJumpToTheirFirstFrameAndThenMoveFrameByFrame)
{
    // With a unit time of 0.1, indexes 0, 10 and 30 give a 1.0 s move and then a 2.0 s move after
    // the jump to the first frame.
    ActionNode* node = nodeFromJson(R"({"ActionTag": 11, "actionframelist": [
        {"frameid": 0, "positionx": 10, "positiony": 0},
        {"frameid": 10, "positionx": 110, "positiony": 0},
        {"frameid": 30, "positionx": 110, "positiony": 200}]})");
    LKSpawn* spawn = node->refreshActionProperty();
    ASSERT_NE(spawn, nullptr);
    EXPECT_NEAR(spawn->getDuration(), 3.0f, 1e-5f) << "a jump, a 1.0 s move and a 2.0 s move";

    const struct {
        float seconds;
        float x, y;
    } samples[] = { { 0.1f, 20, 0 }, { 0.5f, 60, 0 }, { 1.0f, 110, 0 }, { 2.0f, 110, 100 }, { 3.0f, 110, 200 } };
    for (const auto& s : samples) {
        // The widget is thrown off before each sample, so only the jump and the tracks can set its
        // position.
        mover->setPosition(LKPoint(-50, -50));
        playFor(node, s.seconds);
        EXPECT_NEAR(mover->getPositionX(), s.x, 1e-3f) << s.seconds << " s";
        EXPECT_NEAR(mover->getPositionY(), s.y, 1e-3f) << s.seconds << " s";
        // Stopping between samples makes each playFor start again from time 0.
        node->stopAction();
    }
    // None of the stopped samples counts as done, not even the full 3.0 s one. Running to 3.1 s
    // does.
    EXPECT_FALSE(node->isActionDoneOnce());
    playFor(node, 3.1f);
    EXPECT_TRUE(node->isActionDoneOnce());

    // A track starts with the action, whatever its first index: a turn over frames 20 to 30 starts
    // at once, and it turns by the difference (through 270 degrees, not the short way back).
    ActionNode* turn = nodeFromJson(R"({"ActionTag": 12, "actionframelist": [
        {"frameid": 20, "rotation": 0}, {"frameid": 30, "rotation": 270}]})");
    // The jump to the first frame overwrites this 45 with rotation 0. Halfway through the 1.0 s
    // turn the rotation is then 270 × 0.5 = 135.
    spinner->setRotation(45);
    playFor(turn, 0.5f);
    EXPECT_NEAR(spinner->getRotation(), 135, 1e-3f);
    // Playing again restarts from the jump, and after 1.0 s the turn ends at 270.
    playFor(turn, 1.0f);
    EXPECT_NEAR(spinner->getRotation(), 270, 1e-3f);

    // setUnitTime halves every step.
    node->setUnitTime(0.05f);
    // That is 30 index steps × 0.05 s = 1.5 s.
    EXPECT_NEAR(node->refreshActionProperty()->getDuration(), 1.5f, 1e-5f);
}

TEST_F(ActionNodeTest, PosingAtATimeWithoutPlaying)
{
    ActionNode* node = nodeFromJson(R"({"ActionTag": 11, "actionframelist": [
        {"frameid": 0, "positionx": 0, "positiony": 0},
        {"frameid": 10, "tweenType": 4, "positionx": 100, "positiony": 40}]})");
    // late starts at index 10. turn binds fader through tag 13.
    ActionNode* late = nodeFromJson(R"({"ActionTag": 12, "actionframelist": [
        {"frameid": 10, "rotation": 30}, {"frameid": 20, "rotation": 60}]})");
    ActionNode* turn = nodeFromJson(R"({"ActionTag": 13, "actionframelist": [
        {"frameid": 0, "rotation": 10}, {"frameid": 10, "rotation": 100}]})");

    const struct {
        ActionNode* node;
        float time;
        // found is what updateActionToTimeLine is expected to return. In these cases it is true
        // only when the time lands from the first to the last frame index.
        bool found;
        // check runs after the call and reads what the call posed.
        std::function<void()> check;
    } cases[] = {
        { node, 0.5f, true,
            [this] {
                // Half the time through a quadratic ease-in is a quarter of the way.
                EXPECT_NEAR(mover->getPositionX(), 25, 1e-3f);
                EXPECT_NEAR(mover->getPositionY(), 10, 1e-3f);
            } },
        { node, 1.0f, true,
            [this] {
                // At exactly the last frame the call still reports a find and poses that frame's
                // values.
                EXPECT_FLOAT_EQ(mover->getPositionX(), 100);
                EXPECT_FLOAT_EQ(mover->getPositionY(), 40);
            } },
        { node, 0, true, [this] { EXPECT_FLOAT_EQ(mover->getPositionX(), 0); } },
        { late, 0.5f, false,
            [this] { EXPECT_FLOAT_EQ(spinner->getRotation(), 30) << "before the first frame"; } },
        { late, 1.5f, true, [this] { EXPECT_NEAR(spinner->getRotation(), 45, 1e-3f); } },
        { turn, 0.5f, true, [this] { EXPECT_NEAR(fader->getRotation(), 55, 1e-3f); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        // Every widget is thrown off before each case, so a check cannot pass on a value left by
        // an earlier case.
        mover->setPosition(LKPoint(-7, -7));
        spinner->setRotation(-1);
        fader->setRotation(-1);
        // Time divided by unit time gives a frame index. For late, 0.5 s is index 5, before its
        // first frame 10, so it reports no find yet poses frame 10's 30. 1.5 s is index 15,
        // halfway to 60, so the rotation is 45.
        EXPECT_EQ(c.node->updateActionToTimeLine(c.time), c.found);
        c.check();
    }

    // After the last frame the widget keeps what it has.
    mover->setPosition(LKPoint(-7, -7));
    // Time 5 is index 50, past node's last frame 10.
    EXPECT_FALSE(node->updateActionToTimeLine(5));
    EXPECT_FLOAT_EQ(mover->getPositionX(), -7);
}

TEST_F(ActionNodeTest, BadTimingNeverGivesNegativeOrEndlessSteps)
{
    // In each case a step length would come out negative, infinite or not a number. The node must
    // treat it as zero, so a single frame of play reaches the last key frame.
    const struct {
        const char* name;
        const char* frames;
        float unitTime;
    } cases[] = {
        { "indexes out of order", R"([{"frameid": 30, "positionx": 0}, {"frameid": 10, "positionx": 100}])",
            0.1f },
        { "a negative unit time", R"([{"frameid": 0, "positionx": 0}, {"frameid": 10, "positionx": 100}])",
            -0.1f },
        { "an infinite unit time", R"([{"frameid": 0, "positionx": 0}, {"frameid": 10, "positionx": 100}])",
            INFINITY },
        { "a unit time that is not a number",
            R"([{"frameid": 0, "positionx": 0}, {"frameid": 10, "positionx": 100}])", NAN },
        { "indexes at the ends of the range",
            R"([{"frameid": -2147483648, "positionx": 0}, {"frameid": 2147483647, "positionx": 100}])",
            1e30f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActionNode* node = nodeFromJson(
            std::string(R"({"ActionTag": 11, "actionframelist": )") + c.frames + "}", c.unitTime);
        LKSpawn* spawn = node->refreshActionProperty();
        ASSERT_NE(spawn, nullptr);
        EXPECT_TRUE(std::isfinite(spawn->getDuration()));
        EXPECT_GE(spawn->getDuration(), 0);
        mover->setPosition(LKPoint(-7, -7));
        playFor(node, 0.1f);
        EXPECT_FLOAT_EQ(mover->getPositionX(), 100) << "every step takes no time: the last frame holds";
        EXPECT_TRUE(node->isActionDoneOnce());
        // Posing at any time, even one far past every frame, must leave a finite x.
        for (float time : { 0.0f, 0.5f, 1.0f, 1e30f }) {
            node->updateActionToTimeLine(time);
            EXPECT_TRUE(std::isfinite(mover->getPositionX())) << time;
        }
    }

    // Frames a huge step apart: posing between them poses the later one instead of dividing by
    // an infinite span.
    ActionNode* far = nodeFromJson(R"({"ActionTag": 11, "actionframelist": [
        {"frameid": 0, "positionx": 0}, {"frameid": 10, "positionx": 100}]})",
        1e38f);
    // 10 × 1e38 overflows float, and that overflow is where the infinite span comes from.
    EXPECT_TRUE(far->updateActionToTimeLine(1e38f));
    EXPECT_FLOAT_EQ(mover->getPositionX(), 100);
}

TEST_F(ActionNodeTest, WithoutItsWidgetANodePlaysAndPosesNothing)
{
    const char* json = R"({"ActionTag": 11, "actionframelist": [
        {"frameid": 0, "positionx": 0}, {"frameid": 10, "positionx": 100}]})";
    auto* unbound = kept(new ActionNode());
    unbound->release();
    // A null root leaves the node with no widget, yet its frames are still read.
    unbound->initWithDictionary(parse(json), nullptr);
    unbound->setUnitTime(0.1f);
    EXPECT_EQ(unbound->getActionNode(), nullptr);
    // Without a widget no tracks are built, so playing finishes at once.
    EXPECT_EQ(unbound->refreshActionProperty(), nullptr);
    unbound->playAction();
    EXPECT_TRUE(unbound->isActionDoneOnce());
    EXPECT_TRUE(unbound->updateActionToTimeLine(0.5f)) << "the list still finds its frames, posing nothing";

    // Tag 99 matches no widget in the fixture's tree.
    ActionNode* missingTag
        = nodeFromJson(R"({"ActionTag": 99, "actionframelist": [{"frameid": 0, "positionx": 5}]})");
    EXPECT_EQ(missingTag->getActionNode(), nullptr);

    // A node under a plain node root binds nothing either.
    auto* plainRoot = LKNode::create();
    auto* plain = kept(new ActionNode());
    plain->release();
    plain->initWithDictionary(parse(json), plainRoot);
    EXPECT_EQ(plain->getActionNode(), nullptr);

    // The widget goes while the node plays: the node forgets it and touches nothing.
    ActionNode* node = nodeFromJson(json);
    ASSERT_EQ(node->getActionNode(), mover);
    playFor(node, 0.5f);
    // The fixture's pointer is cleared too, so nothing later in the test can reach the removed
    // widget.
    mover->removeFromParent();
    mover = nullptr;
    frames(3);
    // A few frames later the node has dropped its widget.
    EXPECT_EQ(node->getActionNode(), nullptr);
    // From here each call leaves the widget alone, and building tracks yields null as it does for
    // an unbound node.
    node->playAction();
    node->stopAction();
    node->updateActionToTimeLine(0.5f);
    EXPECT_EQ(node->refreshActionProperty(), nullptr);
}

} // namespace
