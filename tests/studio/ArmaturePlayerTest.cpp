// The armature player and the bone tweens, stepped with the fixed frame time.

#include "ArmatureFixture.h"

#include "studio/LKTween.h"

using namespace lark;
using namespace lark::testing;

namespace {

// One bone "body" showing red, with a movement "walk" of the given attributes and key frames.
std::string oneBone(const std::string& movementAttributes, const std::string& frames,
                    const std::string& trackAttributes = std::string())
{
    // The second movement, "idle", lasts 10 frames without looping. It is movement index 1, which
    // the index and list tests rely on.
    return "<skeleton version=\"1.0\"><armatures><armature name=\"hero\"><b name=\"body\"><d name=\"red.png\"/></b>"
           "</armature></armatures><animations><animation name=\"hero\"><mov name=\"walk\" "
        + movementAttributes + "><b name=\"body\" " + trackAttributes + ">" + frames
        + "</b></mov><mov name=\"idle\" dr=\"10\" lp=\"0\"><b name=\"body\"><f dr=\"10\"/></b></mov>"
          "</animation></animations></skeleton>";
}

} // namespace

class ArmaturePlayer : public ArmatureFixture { };

TEST_F(ArmaturePlayer, LoopingMovementStartsAfterBlendInAndCompletesEachPass)
{
    // A blend-in of 6 frames comes first, then a 30-frame body that loops.
    loadXml(oneBone("dr=\"30\" to=\"6\" drTW=\"0\" lp=\"1\"", "<f dr=\"30\"/>"));
    LKArmature* armature = LKArmature::create("hero");
    ASSERT_NE(armature, nullptr);
    recorder->listenTo(armature->getAnimation());
    armature->getAnimation()->play("walk");
    // Looping with a blend-in reports the "to loop front" type rather than a plain loop.
    EXPECT_EQ(armature->getAnimation()->getLoopType(), ANIMATION_TO_LOOP_FRONT);
    step(armature, 6 + 30 + 30);
    // Event kinds are printed as numbers. START comes at update 6 when the blend-in ends, and each
    // pass completes 30 updates later, at 36 and 66.
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "0 walk@6", "2 walk@36", "2 walk@66" }));
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "walk");
}

TEST_F(ArmaturePlayer, MovementWithoutLoopCompletesAndForgetsItsName)
{
    loadXml(oneBone("dr=\"30\" to=\"6\" lp=\"0\"", "<f dr=\"30\"/>"));
    LKArmature* armature = LKArmature::create("hero");
    recorder->listenTo(armature->getAnimation());
    armature->getAnimation()->play("walk");
    step(armature, 40);
    // Without a loop, the pass ends with kind 1 at update 36 and nothing follows it in the
    // remaining four updates.
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "0 walk@6", "1 walk@36" }));
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "");
}

TEST_F(ArmaturePlayer, StalledFrameChangesNothing)
{
    loadXml(oneBone("dr=\"10\" to=\"0\" lp=\"1\"", "<f x=\"0\" dr=\"5\"/><f x=\"10\" dr=\"5\"/>"));
    LKArmature* armature = LKArmature::create("hero");
    LKArmatureAnimation* animation = armature->getAnimation();
    animation->play("walk");
    step(armature, 2);
    const float frame = animation->getCurrentFrame();
    const float x = armature->getBone("body")->getTweenData()->x;
    // A single 1.5-second step would cover 90 fixed frames. The frame and the pose are both
    // expected to stay exactly as they were.
    armature->update(1.5f);
    EXPECT_FLOAT_EQ(animation->getCurrentFrame(), frame);
    EXPECT_FLOAT_EQ(armature->getBone("body")->getTweenData()->x, x);
}

TEST_F(ArmaturePlayer, SpeedScaleTimesMovementScaleReachesTheTweens)
{
    loadXml(oneBone("dr=\"10\" lp=\"1\"", "<f dr=\"5\"/><f dr=\"5\"/>"));
    // The XML encoding has no movement scale: set it on the record.
    LKArmatureDataManager::sharedArmatureDataManager()->getAnimationData("hero")->getMovement("walk")->scale = 0.5f;
    LKArmature* armature = LKArmature::create("hero");
    armature->getAnimation()->play("walk");
    armature->getAnimation()->setSpeedScale(2.0f);
    EXPECT_FLOAT_EQ(armature->getAnimation()->getProcessScale(), 1.0f);
    EXPECT_FLOAT_EQ(armature->getBone("body")->getTween()->getProcessScale(), 1.0f);
}

TEST_F(ArmaturePlayer, TwoKeyFramesPutTheBoneHalfWayAfterFiveFrames)
{
    loadXml(oneBone("dr=\"10\" to=\"0\" lp=\"1\"", "<f x=\"0\" dr=\"10\"/><f x=\"10\" dr=\"1\"/>"));
    LKArmature* armature = LKArmature::create("hero");
    armature->getAnimation()->play("walk", 0, 10, 1);
    step(armature, 5);
    // Time 5 of a track whose frames start at 0 and 10, over 10 - 1 = 9 played frames per body.
    EXPECT_NEAR(armature->getBone("body")->getTweenData()->x, 10.0f * (5.0f * 9.0f / 10.0f) / 10.0f, 1e-3f);
}

struct HoldCase {
    const char* label;
    const char* firstFrame;
};

TEST_F(ArmaturePlayer, UntweenedFrameAndHoldEasingKeepThePose)
{
    // Both cases keep the bone at x 0 after 5 of 10 frames. One turns off tweening on the frame,
    // and the other uses the hold easing value.
    const HoldCase cases[] = {
        { "tweened false", "<f x=\"0\" dr=\"10\" tweenFrame=\"false\"/>" },
        { "easing 10000", "<f x=\"0\" dr=\"10\" twE=\"10000\"/>" },
    };
    for (const HoldCase& c : cases) {
        // Purging lets each case register "hero" again with its own first frame.
        LKArmatureDataManager::purge();
        loadXml(oneBone("dr=\"11\" to=\"0\" lp=\"1\"", std::string(c.firstFrame) + "<f x=\"10\" dr=\"1\"/>"));
        LKArmature* armature = LKArmature::create("hero");
        armature->getAnimation()->play("walk", 0);
        step(armature, 5);
        EXPECT_FLOAT_EQ(armature->getBone("body")->getTweenData()->x, 0.0f) << c.label;
    }
}

TEST_F(ArmaturePlayer, DelayedTrackStartsItsBodyAtThreeQuarters)
{
    // dl="1.25" is stored lowered by one: a delay of 0.25.
    loadXml(oneBone("dr=\"11\" to=\"4\" lp=\"1\"", "<f x=\"0\" dr=\"10\"/><f x=\"10\" dr=\"1\"/>", "dl=\"1.25\""));
    LKArmature* armature = LKArmature::create("hero");
    LKBone* bone = armature->getBone("body");
    armature->getAnimation()->play("walk");
    LKTween* tween = bone->getTween();
    ASSERT_FLOAT_EQ(tween->getMovementBoneData()->delay, 0.25f);
    // Four steps use up the blend-in of to="4".
    step(armature, 4);
    // The blend-in ends at the pose of 0.75 of the track and the body starts there.
    EXPECT_EQ(tween->getLoopType(), ANIMATION_LOOP_FRONT);
    EXPECT_NEAR(tween->getCurrentPercent(), 0.75f, 1e-5f);
    // Three quarters of the track's move from x 0 to x 10 is 7.5.
    EXPECT_NEAR(bone->getTweenData()->x, 7.5f, 1e-3f);
}

TEST_F(ArmaturePlayer, FrameListenerThatJumpsGetsNoNestedEvents)
{
    // The events "a", "b" and "c" sit on the key frames that start at frames 0, 3 and 6.
    loadXml(oneBone("dr=\"10\" to=\"0\" lp=\"1\"",
                    "<f x=\"0\" dr=\"3\" evt=\"a\"/><f x=\"3\" dr=\"3\" evt=\"b\"/><f x=\"6\" dr=\"4\" evt=\"c\"/>"));
    LKArmature* armature = LKArmature::create("hero");
    // onFrameCall is a plain function pointer, so only a captureless lambda fits it. That lambda
    // can reach the armature only through a static.
    static LKArmature* jumping;
    jumping = armature;
    // Every frame event makes the listener jump the animation to frame 7 while the event is still
    // being delivered.
    recorder->onFrameCall = [](LKBone*) { jumping->getAnimation()->gotoAndPlay(7); };
    recorder->listenTo(armature->getAnimation());
    armature->getAnimation()->play("walk", 0);
    step(armature, 2);
    std::vector<std::string> frames;
    for (const std::string& e : recorder->events) {
        if (e.rfind("frame", 0) == 0)
            frames.push_back(e);
    }
    // The jump to 7 passes "b" and "c" without raising them; the clock then stays short of a key frame.
    ASSERT_EQ(frames.size(), 1u) << frames.back();
    // The one event raised is "a", from key frame 0, before the jump.
    EXPECT_EQ(frames[0].rfind("frame body a 0", 0), 0u) << frames[0];
    // After the jump the bone sits near the x 6 to x 10 stretch of the track, so a loose tolerance
    // of 1 is used.
    EXPECT_NEAR(armature->getBone("body")->getTweenData()->x, 7.0f, 1.0f);
}

TEST_F(ArmaturePlayer, UnknownMovementAndBadIndexPlayNothing)
{
    loadXml(oneBone("dr=\"10\" lp=\"1\"", "<f dr=\"10\"/>"));
    LKArmature* armature = LKArmature::create("hero");
    LKArmatureAnimation* animation = armature->getAnimation();
    animation->play("walk");
    step(armature, 3);
    const float frame = animation->getCurrentFrame();
    // An unknown name leaves the current movement and its frame untouched.
    animation->play("nothing");
    EXPECT_EQ(animation->getCurrentMovementID(), "walk");
    EXPECT_FLOAT_EQ(animation->getCurrentFrame(), frame);
    // Valid indexes run from 0 to the movement count minus one, so both the count itself and -1
    // are refused with false.
    EXPECT_FALSE(animation->playWithIndex(animation->getMovementCount()));
    EXPECT_FALSE(animation->playWithIndex(-1));
    EXPECT_EQ(animation->getCurrentMovementID(), "walk");
    // Index 1 selects "idle", the second movement in the export.
    EXPECT_TRUE(animation->playWithIndex(1));
    EXPECT_EQ(animation->getCurrentMovementID(), "idle");
    // Jumps outside the movement are ignored.
    animation->gotoAndPlay(10);
    animation->gotoAndPlay(-1);
    EXPECT_EQ(animation->getCurrentMovementID(), "idle");
}

TEST_F(ArmaturePlayer, ListPlaysEachEntryAfterTheLastCompletes)
{
    loadXml(oneBone("dr=\"5\" lp=\"1\"", "<f dr=\"5\"/>"));
    LKArmature* armature = LKArmature::create("hero");
    recorder->listenTo(armature->getAnimation());
    // The list plays "walk" and then "idle". With the last argument false, the list runs through
    // once.
    armature->getAnimation()->playWithNames({ "walk", "idle" }, 0, false);
    step(armature, 30);
    // Even though "walk" has lp="1", inside a list each entry is expected to report COMPLETE
    // rather than a loop completion.
    EXPECT_EQ(recorder->movementCalls, (std::vector<int> { START, COMPLETE, START, COMPLETE }));
    EXPECT_EQ(recorder->events.back().rfind("1 idle", 0), 0u);

    recorder->events.clear();
    // With the last argument true, the list starts over after "idle", so "walk" starts again as
    // the fifth event.
    armature->getAnimation()->playWithNames({ "walk", "idle" }, 0, true);
    step(armature, 30);
    ASSERT_GE(recorder->events.size(), 5u);
    const char* expected[] = { "0 walk", "1 walk", "0 idle", "1 idle", "0 walk" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(recorder->events[i].rfind(expected[i], 0), 0u) << recorder->events[i];
}

TEST_F(ArmaturePlayer, FrameEventsRepeatOnEveryLoop)
{
    // The "step" event sits on the first key frame of a 10-frame looping body.
    loadXml(oneBone("dr=\"10\" to=\"0\" lp=\"1\"", "<f dr=\"5\" evt=\"step\"/><f dr=\"5\"/>"));
    LKArmature* armature = LKArmature::create("hero");
    recorder->listenTo(armature->getAnimation());
    armature->getAnimation()->play("walk");
    step(armature, 25);
    int steps = 0;
    for (const std::string& e : recorder->events)
        steps += e.rfind("frame body step", 0) == 0;
    // With no blend-in, 25 steps reach the first key frame at least twice, at the start and again
    // after one pass.
    EXPECT_GE(steps, 2);
}
