/*
 * Checks how skeleton animation clips play, using armatures built from inline XML by a
 * PlainFactory. The tests cover event timing for looping and fading clips, lookups of unknown
 * names, zero scale and zero duration, easing, frame events, hidden frames, tweening, pooling of
 * states and self-restarting actions. The replacement operator new and delete forms at the top
 * route the program's heap traffic through malloc and free. They count allocations only while
 * s_countNew is set, and the allocation test sets that flag just around its measured frames. Most
 * tests follow the same pattern: build an armature, call gotoAndPlay, step time with advanceTime,
 * then inspect states, bones, slots or an EventLog.
 */
#include "SkeletonTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Operator new of this test program counts its calls while asked to, so a test can show that
// steady frames allocate nothing.
std::atomic<bool> s_countNew { false };
std::atomic<long> s_newCalls { 0 };

// Used by every operator new form so each one is counted. A zero size is raised to 1 because
// malloc(0) may return null, which the throwing form would turn into a spurious std::bad_alloc.
void* countedNew(std::size_t size) noexcept
{
    if (s_countNew.load(std::memory_order_relaxed))
        s_newCalls.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

} // namespace

// The throwing form must never return null, so a failed malloc becomes std::bad_alloc. The array
// form forwards here, so one array allocation counts as one call.
void* operator new(std::size_t size)
{
    if (void* p = countedNew(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
// The nothrow forms return null on failure instead of throwing, and they go through countedNew so
// they are counted as well.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return countedNew(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return countedNew(size);
}
// Every delete form frees with std::free, to match the malloc in countedNew. Letting any form fall
// back to the library default would free malloc memory through a different allocator.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace boneKit {
namespace {

using testing::EventLog;
using testing::PlainFactory;
using testing::RecordingBridge;
using testing::skeletonXml;

// Length of one simulated frame in seconds. The timing checks allow about one step of error
// because events are only seen at step boundaries.
const float kStep = 0.05f;

// One bone with one slot, a one-second clip "clip" (loop and fade-in as given) of two frames.
std::string clipXml(const std::string& animationAttributes)
{
    // The given attributes are spliced into the animation tag just before its closing bracket, so
    // they must be complete XML attributes such as loop="2". The bone's x runs from 0 in the first
    // frame to 10 in the second.
    return skeletonXml("<bone name=\"b\"/><skin><slot name=\"s\" parent=\"b\"><display name=\"i\"/>"
                       "<display name=\"j\"/></slot></skin>"
                       "<animation name=\"clip\" duration=\"10\" scale=\"1\" fadeInTime=\"0.3\" "
        + animationAttributes
        + "><timeline name=\"b\" scale=\"1\"><frame duration=\"5\"><transform x=\"0\" scX=\"1\" scY=\"1\"/></frame>"
          "<frame duration=\"5\"><transform x=\"10\" scX=\"1\" scY=\"1\"/></frame></timeline></animation>");
}

// The animation event types the EventLog records in the timing test.
const std::initializer_list<const char*> kAnimationEvents
    = {"fadeIn", "fadeOut", "start", "complete", "loopComplete", "fadeInComplete", "fadeOutComplete"};

// Rounds seconds / kStep to the nearest whole step so float error cannot drop the last one: 5 /
// 0.05 comes out near 100.0, and adding 0.5 before truncation gives 100. log.now moves before each
// advance, so an event raised in the first step reads back as kStep.
void run(Armature* armature, EventLog& log, float seconds)
{
    const int steps = static_cast<int>(seconds / kStep + 0.5f);
    for (int i = 0; i < steps; ++i) {
        log.now += kStep;
        armature->advanceTime(kStep);
    }
}

// The clip has a fadeInTime of 0.3, which the expected fadeInComplete times show is used when -1
// is passed as the fade time. Reading the expected times: with pauseFadeIn, start, loopComplete
// and complete all shift later by the 0.3 fade. With loop -1, the clip completes after one pass
// and then fades out over 0.3 s. Passing a duration of 2 stretches each loop to 2 s.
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
    // A fresh factory, armature and log are made for each case, so no event or state leaks from
    // one case into the next.
    for (const Case& c : cases) {
        PlainFactory factory;
        std::unique_ptr<Armature> armature(factory.build(clipXml(std::string("loop=\"") + c.loop + "\"")));
        ASSERT_TRUE(armature);
        EventLog log(armature.get(), kAnimationEvents);
        ASSERT_NE(armature->getAnimation()->gotoAndPlay("clip", -1.f, c.duration, NaN, 0, "",
                      Animation::SAME_LAYER_AND_GROUP, true, true, c.pauseFadeIn),
            nullptr);
        run(armature.get(), log, 5.f);
        // The tolerance is one step plus 1%, so float drift in the summed kStep values cannot push
        // an event that lands on its boundary step just outside the range.
        for (const auto& expected : c.times)
            EXPECT_NEAR(log.timeOf(expected.first), expected.second, kStep * 1.01f)
                << "loop " << c.loop << " pause " << c.pauseFadeIn << " " << expected.first;
    }
}

// A failed gotoAndPlay must leave the last state, the last name and the lookup by name exactly as
// the earlier successful call set them.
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

// clip points at the armature's own AnimationData, so the edits to scale and duration take effect
// on the next gotoAndPlay. With scale 0, the test expects the time scale to stay 1 and the current
// time to jump straight to the total, so a single step completes the clip. Duration 0 also
// completes within one step.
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

// All checks are at t = 0.5. Easing 0 and easing 2 both give the linear midpoint 0.5. Easings 1
// and -1 give mirror values: 0.2929 is 1 − 0.7071.
TEST(Animation, EaseValues)
{
    struct Case {
        float easing;
        float value;
    } cases[] = {{0.f, 0.5f}, {1.f, 0.7071f}, {-1.f, 0.2929f}, {2.f, 0.5f}};
    for (const Case& c : cases)
        EXPECT_NEAR(TimelineState::getEaseValue(0.5f, c.easing), c.value, 1e-4f) << c.easing;
}

// The frames last 1, 1, 1 and 7. At the ten frames per second implied by clipXml's one-second,
// ten-frame clip, they start at 0, 0.1, 0.2 and 0.3 s. A single 0.35 s advance therefore crosses
// all four, and each event must still be raised once, in frame order.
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

// Both frames carry displayIndex -1 and x values of 50 and 60. The slot must be hidden and taken
// off stage, and the bone's tween x must stay 0, so a hidden frame contributes no transform.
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

// After 0.25 s the clip is halfway through its first 0.5 s frame, so x is midway between 0 and 10,
// giving 5. With one state at full weight and no parent bone, the global x equals the tween.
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

// The second play with fade 0 drops the first state, and two advances let it go back to the pool.
// The next play must then hand out the same object, which the pointer comparison checks.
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

// Returning an object twice must pool it only once. Otherwise the next two borrows would both get
// the same object and two users would share it. The objects are returned at the end so the pools
// are left as they were found.
TEST(Animation, StatesReturnedTwiceArePooledOnce)
{
    AnimationState* state = AnimationState::borrowObject();
    AnimationState::returnObject(state);
    AnimationState::returnObject(state);
    AnimationState* first = AnimationState::borrowObject();
    AnimationState* second = AnimationState::borrowObject();
    EXPECT_EQ(first, state);
    EXPECT_NE(second, state);
    AnimationState::returnObject(first);
    AnimationState::returnObject(second);

    TimelineState* timeline = TimelineState::borrowObject();
    TimelineState::returnObject(timeline);
    TimelineState::returnObject(timeline);
    TimelineState* again = TimelineState::borrowObject();
    TimelineState* other = TimelineState::borrowObject();
    EXPECT_EQ(again, timeline);
    EXPECT_NE(other, timeline);
    TimelineState::returnObject(again);
    TimelineState::returnObject(other);
}

TEST(Animation, SteadyFramesAllocateNothing)
{
    // Three bones whose slots swap their z order on every frame of two clips that take turns:
    // states fade in and out, go back to their pools and the slots are sorted again.
    std::string bones;
    std::string slots;
    std::string timelines[2];
    // The three bones each get one slot, with initial z equal to the bone's index, and each clip
    // gets one four-frame timeline per bone.
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        bones += "<bone name=\"b" + n + "\"/>";
        slots
            += "<slot name=\"s" + n + "\" parent=\"b" + n + "\" z=\"" + n + "\"><display name=\"i\"/></slot>";
        for (int clip = 0; clip < 2; ++clip) {
            timelines[clip] += "<timeline name=\"b" + n + "\" scale=\"1\">";
            for (int f = 0; f < 4; ++f)
                timelines[clip] += "<frame duration=\"1\" z=\"" + std::to_string((f + clip) % 2 ? 2 - i : i)
                    + "\"><transform x=\"" + std::to_string(f) + "\" scX=\"1\" scY=\"1\"/></frame>";
            timelines[clip] += "</timeline>";
        }
    }
    PlainFactory factory;
    std::unique_ptr<Armature> armature(factory.build(skeletonXml(bones + "<skin>" + slots + "</skin>"
        + "<animation name=\"one\" duration=\"4\" scale=\"1\">" + timelines[0] + "</animation>"
        + "<animation name=\"two\" duration=\"4\" scale=\"1\">" + timelines[1] + "</animation>")));
    ASSERT_TRUE(armature);
    Animation* animation = armature->getAnimation();
    // Every 8 steps a new clip starts with a 0.1 s fade. i % 16 is zero at steps 0, 16, 32 and 48,
    // which start "two"; steps 8, 24, 40 and 56 start "one". States therefore keep fading in,
    // fading out and returning to their pools.
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            if (i % 8 == 0)
                animation->gotoAndPlay(
                    i % 16 ? "one" : "two", 0.1f, -1.f, NaN, 0, "", "all", true, true, false);
            armature->advanceTime(kStep);
        }
    };
    // 64 warm-up steps, covering eight clip switches, let the pools and containers grow to their
    // steady size before counting begins.
    frames(64);
    Slot* bottom[16] = {};
    // The counter is reset before the flag is raised, so only the 16 measured steps are counted.
    s_newCalls = 0;
    s_countNew = true;
    for (Slot*& slot : bottom) {
        armature->advanceTime(kStep);
        slot = armature->getSlots().front();
    }
    s_countNew = false;
    EXPECT_EQ(s_newCalls.load(), 0);
    // Both s0 and s2 must appear at the front of the slot list at some point during the measured
    // steps. This shows the slots really were re-sorted while nothing was being allocated.
    EXPECT_NE(std::find(bottom, bottom + 16, armature->getSlot("s0")), bottom + 16);
    EXPECT_NE(std::find(bottom, bottom + 16, armature->getSlot("s2")), bottom + 16);
}

// The clip's only frame, placed directly under the animation, triggers an action that plays "clip"
// again. The test passes if advanceTime returns at all.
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
