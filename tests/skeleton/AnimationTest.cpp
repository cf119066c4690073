#include "SkeletonTestSupport.h"

#include <gtest/gtest.h>

namespace boneKit {
namespace {

using testing::EventLog;
using testing::PlainFactory;
using testing::RecordingBridge;
using testing::skeletonXml;

const float kStep = 0.05f;

// One bone with one slot, a one-second clip "clip" (loop and fade-in as given) of two frames.
std::string clipXml(const std::string& animationAttributes)
{
    return skeletonXml("<bone name=\"b\"/><skin><slot name=\"s\" parent=\"b\"><display name=\"i\"/>"
                       "<display name=\"j\"/></slot></skin>"
                       "<animation name=\"clip\" duration=\"10\" scale=\"1\" fadeInTime=\"0.3\" "
        + animationAttributes
        + "><timeline name=\"b\" scale=\"1\"><frame duration=\"5\"><transform x=\"0\" scX=\"1\" scY=\"1\"/></frame>"
          "<frame duration=\"5\"><transform x=\"10\" scX=\"1\" scY=\"1\"/></frame></timeline></animation>");
}

const std::initializer_list<const char*> kAnimationEvents
    = {"fadeIn", "fadeOut", "start", "complete", "loopComplete", "fadeInComplete", "fadeOutComplete"};

void run(Armature* armature, EventLog& log, float seconds)
{
    const int steps = static_cast<int>(seconds / kStep + 0.5f);
    for (int i = 0; i < steps; ++i) {
        log.now += kStep;
        armature->advanceTime(kStep);
    }
}

TEST(Animation, EventsOfALoopingClip)
{
    struct Case {
        const char* loop;
        bool pauseFadeIn;
        float duration;
        std::vector<std::pair<const char*, float>> times;
    } cases[] = {
        {"2", false, -1.f,
            {{"fadeIn", kStep}, {"start", kStep}, {"fadeInComplete", 0.3f}, {"loopComplete", 1.f}, {"complete", 2.f}}},
        {"2", true, -1.f,
            {{"fadeIn", kStep}, {"fadeInComplete", 0.3f}, {"start", 0.3f + kStep}, {"loopComplete", 1.3f},
                {"complete", 2.3f}}},
        {"-1", false, -1.f, {{"complete", 1.f}, {"fadeOut", 1.f + kStep}, {"fadeOutComplete", 1.3f}}},
        {"2", false, 2.f, {{"loopComplete", 2.f}, {"complete", 4.f}}},
    };
    for (const Case& c : cases) {
        PlainFactory factory;
        std::unique_ptr<Armature> armature(factory.build(clipXml(std::string("loop=\"") + c.loop + "\"")));
        ASSERT_TRUE(armature);
        EventLog log(armature.get(), kAnimationEvents);
        ASSERT_NE(armature->getAnimation()->gotoAndPlay("clip", -1.f, c.duration, NaN, 0, "",
                      Animation::SAME_LAYER_AND_GROUP, true, true, c.pauseFadeIn),
            nullptr);
        run(armature.get(), log, 5.f);
        for (const auto& expected : c.times)
            EXPECT_NEAR(log.timeOf(expected.first), expected.second, kStep * 1.01f)
                << "loop " << c.loop << " pause " << c.pauseFadeIn << " " << expected.first;
    }
}

TEST(Animation, UnknownNameGivesNullAndChangesNothing)
{
    PlainFactory factory;
    std::unique_ptr<Armature> armature(factory.build(clipXml("loop=\"0\"")));
    Animation* animation = armature->getAnimation();
    AnimationState* playing = animation->gotoAndPlay("clip");
    EXPECT_EQ(animation->gotoAndPlay("nothing"), nullptr);
    EXPECT_EQ(animation->getLastAnimationState(), playing);
    EXPECT_EQ(animation->getLastAnimationName(), "clip");
    EXPECT_EQ(animation->getState("clip", 7), playing);
}

TEST(Animation, ClipScaleZeroAndEmptyClipsPlayAsOneFrame)
{
    PlainFactory factory;
    std::unique_ptr<Armature> armature(factory.build(clipXml("loop=\"3\"")));
    AnimationData* clip = armature->getAnimation()->getAnimationData("clip");
    clip->scale = 0.f;
    AnimationState* state = armature->getAnimation()->gotoAndPlay("clip", 0.f);
    EXPECT_EQ(state->getTimeScale(), 1.f);
    EXPECT_EQ(state->getCurrentTime(), state->getTotalTime());
    armature->advanceTime(kStep);
    EXPECT_TRUE(state->getIsComplete());

    clip->scale = 1.f;
    clip->duration = 0.f;
    state = armature->getAnimation()->gotoAndPlay("clip", 0.f);
    armature->advanceTime(kStep);
    EXPECT_TRUE(state->getIsComplete());
}

TEST(Animation, EaseValues)
{
    struct Case {
        float easing;
        float value;
    } cases[] = {{0.f, 0.5f}, {1.f, 0.7071f}, {-1.f, 0.2929f}, {2.f, 0.5f}};
    for (const Case& c : cases)
        EXPECT_NEAR(TimelineState::getEaseValue(0.5f, c.easing), c.value, 1e-4f) << c.easing;
}

TEST(Animation, FramesCrossedInOneAdvanceRaiseTheirEventsInOrder)
{
    PlainFactory factory;
    std::unique_ptr<Armature> armature(factory.build(skeletonXml(
        "<bone name=\"b\"/><skin/><animation name=\"clip\" duration=\"10\" scale=\"1\"><timeline name=\"b\" scale=\"1\">"
        "<frame duration=\"1\" event=\"e0\"/><frame duration=\"1\" event=\"e1\"/><frame duration=\"1\" event=\"e2\"/>"
        "<frame duration=\"7\" event=\"e3\"/></timeline></animation>")));
    ASSERT_TRUE(armature);
    EventLog log(armature.get(), {"boneFrameEvent"});
    armature->getAnimation()->gotoAndPlay("clip", 0.f, -1.f, NaN, 0, "", "all", true, true, false);
    armature->advanceTime(0.35f);
    const std::vector<std::string> expected
        = {"boneFrameEvent:e0", "boneFrameEvent:e1", "boneFrameEvent:e2", "boneFrameEvent:e3"};
    EXPECT_EQ(log.texts(), expected);
}

TEST(Animation, HiddenFrameHidesTheSlotAndAddsNothing)
{
    PlainFactory factory;
    std::unique_ptr<Armature> armature(factory.build(skeletonXml(
        "<bone name=\"b\"/><skin><slot name=\"s\" parent=\"b\"><display name=\"i\"/></slot></skin>"
        "<animation name=\"clip\" duration=\"10\" scale=\"1\"><timeline name=\"b\" scale=\"1\">"
        "<frame duration=\"5\" displayIndex=\"-1\"><transform x=\"50\" scX=\"1\" scY=\"1\"/></frame>"
        "<frame duration=\"5\" displayIndex=\"-1\"><transform x=\"60\" scX=\"1\" scY=\"1\"/></frame>"
        "</timeline></animation>")));
    armature->getAnimation()->gotoAndPlay("clip", 0.f, -1.f, NaN, 0, "", "all", true, true, false);
    armature->advanceTime(0.1f);
    Bone* bone = armature->getBone("b");
    Slot* slot = armature->getSlot("s");
    EXPECT_TRUE(slot->isHideDisplay);
    EXPECT_FALSE(slot->isDisplayOnStage);
    EXPECT_EQ(bone->tween.x, 0.f);
}

TEST(Animation, TweensBetweenFramesAndBlendsByWeight)
{
    PlainFactory factory;
    std::unique_ptr<Armature> armature(factory.build(clipXml("loop=\"0\"")));
    armature->getAnimation()->gotoAndPlay("clip", 0.f, -1.f, NaN, 0, "", "all", true, true, false);
    armature->advanceTime(0.25f);
    Bone* bone = armature->getBone("b");
    EXPECT_NEAR(bone->tween.x, 5.f, 1e-3f);
    EXPECT_NEAR(bone->global.x, 5.f, 1e-3f);
}

TEST(Animation, StatesArePooled)
{
    PlainFactory factory;
    std::unique_ptr<Armature> armature(factory.build(clipXml("loop=\"0\"")));
    AnimationState* first = armature->getAnimation()->gotoAndPlay("clip", 0.f);
    armature->getAnimation()->gotoAndPlay("clip", 0.f); // fades the first out at once
    armature->advanceTime(kStep);
    armature->advanceTime(kStep);
    AnimationState* third = armature->getAnimation()->gotoAndPlay("clip", 0.f);
    EXPECT_EQ(third, first);
}

TEST(Animation, ActionsThatRestartThemselvesDoNotRecurseForEver)
{
    PlainFactory factory;
    std::unique_ptr<Armature> armature(factory.build(skeletonXml(
        "<bone name=\"b\"/><skin/><animation name=\"clip\" duration=\"10\" scale=\"1\"><frame duration=\"10\" "
        "action=\"clip\"/></animation>")));
    ASSERT_TRUE(armature);
    EXPECT_NE(armature->getAnimation()->gotoAndPlay("clip", 0.f, -1.f, NaN, 0, "", "all", true, true, false), nullptr);
    armature->advanceTime(kStep);
}

} // namespace
} // namespace boneKit
