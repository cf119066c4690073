// Key frames, timelines and the action timeline driven frame by frame with a fixed frame time.

#include "base/LKArray.h"
#include "base/LKAutoreleasePool.h"
#include "scene/LKNode.h"
#include "studio/ActionTimeline.h"
#include "studio/Timeline.h"
#include "studio/TimelineActionData.h"
#include "studio/TimelineFrame.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace studio::timeline;
using lark::LKNode;
using lark::LKPoint;

namespace {

// One frame at 60 frames per second; at speed 1 a step of kFrame moves the action timeline forward
// one frame.
constexpr float kFrame = 1.0f / 60.0f;

// Counts how often each frame is entered and records frame events.
class Recorder : public lark::LKObject {
public:
    // Casts without checking, so only event frames may be routed here; each call appends the
    // frame's event text.
    void onFrame(Frame* frame) { events.push_back(static_cast<EventFrame*>(frame)->getEvent()); }
    std::vector<std::string> events;
};

// A position frame that counts its entries.
class CountingFrame : public PositionFrame {
public:
    // Autoreleased into the pool that SetUp pushes, so the frame is released when TearDown pops it
    // unless something else retains it.
    static CountingFrame* make(unsigned int index, float x, bool tween = true)
    {
        auto* frame = new CountingFrame();
        frame->autorelease();
        frame->setFrameIndex(index);
        frame->setX(x);
        frame->setTween(tween);
        return frame;
    }
    // Counts before delegating, so the position is still written; entered lets the tests tell a
    // new entry from a plain tween step.
    void onEnter(Frame* next) override
    {
        ++entered;
        PositionFrame::onEnter(next);
    }
    int entered = 0;
};

class TimelineTest : public ::testing::Test {
protected:
    // Pushes a pool so objects autoreleased during a test are released at TearDown. The node is
    // retained so the fixture holds it, and TearDown releases it before popping the pool.
    void SetUp() override
    {
        lark::LKPoolManager::sharedPoolManager()->push();
        node = LKNode::create();
        node->retain();
    }
    void TearDown() override
    {
        node->release();
        lark::LKPoolManager::sharedPoolManager()->pop();
    }

    // Key frames at the given indexes moving x to the given values.
    Timeline* positions(const std::vector<std::pair<unsigned int, float>>& keys)
    {
        // Frames are added in the order given, which the out-of-order test uses. The timeline is
        // then bound to the fixture node so that entering a frame writes to it.
        Timeline* timeline = Timeline::create();
        for (const auto& key : keys)
            timeline->addFrame(CountingFrame::make(key.first, key.second));
        timeline->setNode(node);
        return timeline;
    }
    CountingFrame* frameOf(Timeline* timeline, unsigned int i)
    {
        // The cast holds only for timelines filled by positions, whose frames are all
        // CountingFrame.
        return static_cast<CountingFrame*>(timeline->getFrames()->objectAtIndex(i));
    }

    LKNode* node = nullptr;
};

TEST_F(TimelineTest, FramesStartWithTheirClassValues)
{
    EXPECT_FLOAT_EQ(ScaleFrame::create()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(ScaleFrame::create()->getScaleY(), 1.0f);
    EXPECT_FLOAT_EQ(AnchorPointFrame::create()->getAnchorPoint().x, 0.5f);
    EXPECT_FLOAT_EQ(AnchorPointFrame::create()->getAnchorPoint().y, 0.5f);
    ColorFrame* colour = ColorFrame::create();
    EXPECT_EQ(colour->getAlpha(), 255);
    EXPECT_EQ(colour->getColor().r, 255);
    EXPECT_EQ(colour->getColor().b, 255);
    EXPECT_TRUE(VisibleFrame::create()->isVisible());
    EXPECT_TRUE(RotationFrame::create()->isTween());
}

TEST_F(TimelineTest, EnteringWritesEachKindAndTweensTowardsTheNext)
{
    // Each case makes two frames of one kind, enters the first with the second as next, applies
    // the percent and checks the node. Rotation 10 to 90 at 0.5 gives 10 + 80 * 0.5 = 50; skew 0
    // to 20 and 0 to -20 at 0.25 gives 5 and -5; scale 1 to 3 at 0.5 gives 2.
    struct Case {
        const char* name;
        Frame* (*make)(bool second);
        float percent;
        bool (*check)(LKNode* node);
    };
    const Case cases[] = {
        { "rotation",
            [](bool second) -> Frame* {
                auto* f = RotationFrame::create();
                f->setRotation(second ? 90.0f : 10.0f);
                return f;
            },
            0.5f, [](LKNode* n) { return n->getRotation() == 50.0f; } },
        { "skew",
            [](bool second) -> Frame* {
                auto* f = SkewFrame::create();
                f->setSkewX(second ? 20.0f : 0.0f);
                f->setSkewY(second ? -20.0f : 0.0f);
                return f;
            },
            0.25f, [](LKNode* n) { return n->getSkewX() == 5.0f && n->getSkewY() == -5.0f; } },
        { "rotation skew",
            [](bool second) -> Frame* {
                // A rotation-skew frame's skew values land in the node's rotation X and Y: 40 and
                // 80 at 0.5 give 20 and 40.
                auto* f = RotationSkewFrame::create();
                f->setSkewX(second ? 40.0f : 0.0f);
                f->setSkewY(second ? 80.0f : 0.0f);
                return f;
            },
            0.5f, [](LKNode* n) { return n->getRotationX() == 20.0f && n->getRotationY() == 40.0f; } },
        { "scale",
            [](bool second) -> Frame* {
                auto* f = ScaleFrame::create();
                f->setScale(second ? 3.0f : 1.0f);
                return f;
            },
            0.5f, [](LKNode* n) { return n->getScaleX() == 2.0f && n->getScaleY() == 2.0f; } },
        { "colour 255 to 0 writes 127 at a half",
            [](bool second) -> Frame* {
                auto* f = ColorFrame::create();
                f->setAlpha(second ? 0 : 255);
                f->setColor(second ? lark::lkc3(0, 100, 255) : lark::lkc3(255, 0, 255));
                return f;
            },
            0.5f,
            [](LKNode* n) {
                // Alpha and red go 255 + (0 - 255) * 0.5 = 127.5, written as 127. Green goes 0 +
                // 100 * 0.5 = 50. Blue has no difference and stays 255.
                return n->getOpacity() == 127 && n->getColor().r == 127 && n->getColor().g == 50
                    && n->getColor().b == 255;
            } },
        // Values past int's range are clamped before their low byte is taken.
        { "colour at a percent far out of range",
            [](bool second) -> Frame* {
                auto* f = ColorFrame::create();
                f->setAlpha(second ? 0 : 255);
                f->setColor(second ? lark::lkc3(0, 100, 255) : lark::lkc3(255, 0, 255));
                return f;
            },
            1e10f,
            [](LKNode* n) {
                // At 1e10, alpha and red reach about -2.55e12, clamp to INT_MIN and keep low byte
                // 0. Green reaches 1e12, clamps to INT_MAX 0x7fffffff and keeps 255. Blue has no
                // difference and keeps 255.
                return n->getOpacity() == 0 && n->getColor().r == 0 && n->getColor().g == 255
                    && n->getColor().b == 255;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame* first = c.make(false);
        Frame* second = c.make(true);
        // The node must be set before onEnter, because entering is what writes the frame's values
        // to it.
        first->setNode(node);
        first->onEnter(second);
        first->apply(c.percent);
        EXPECT_TRUE(c.check(node));
    }
}

TEST_F(TimelineTest, FramesWithoutTweenOrDifferenceWriteOnlyOnEntering)
{
    PositionFrame* a = PositionFrame::create();
    PositionFrame* b = PositionFrame::create();
    b->setX(100);
    a->setTween(false);
    a->setNode(node);
    a->onEnter(b);
    node->setPositionX(7);
    a->apply(0.5f);
    // With tween off, the frame writes only in onEnter, so the later apply leaves the hand-set 7.
    EXPECT_FLOAT_EQ(node->getPositionX(), 7.0f);
    // The last key frame is entered with itself: all deltas 0, apply leaves the node alone.
    b->setNode(node);
    b->onEnter(b);
    node->setPositionX(3);
    b->apply(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 3.0f);
    // No node: nothing written, nothing crashes.
    PositionFrame::create()->onEnter(b);
}

TEST_F(TimelineTest, OtherKindsWriteTheirValues)
{
    // Each frame is entered with itself as next, the way the last key frame is entered, so only
    // its own value is written.
    VisibleFrame* visible = VisibleFrame::create();
    visible->setVisible(false);
    visible->setNode(node);
    visible->onEnter(visible);
    EXPECT_FALSE(node->isVisible());
    AnchorPointFrame* anchor = AnchorPointFrame::create();
    anchor->setAnchorPoint(LKPoint(0.25f, 1.0f));
    anchor->setNode(node);
    anchor->onEnter(anchor);
    EXPECT_FLOAT_EQ(node->getAnchorPoint().x, 0.25f);
    ZOrderFrame* z = ZOrderFrame::create();
    z->setZOrder(9);
    z->setNode(node);
    z->onEnter(z);
    EXPECT_EQ(node->getZOrder(), 9);
    // A texture frame on a plain node does nothing.
    TextureFrame* texture = TextureFrame::create();
    texture->setTexture("missing.png");
    texture->setNode(node);
    texture->onEnter(texture);
}

TEST_F(TimelineTest, ClonesCarryValuesButNotNodeTimelineOrDeltas)
{
    EventFrame* event = EventFrame::create();
    event->setEvent("boom");
    event->setFrameIndex(12);
    event->setTween(false);
    event->setNode(node);
    // clone copies the event text, frame index and tween flag into a new frame but leaves it
    // without a node. Changing the copy's event does not touch the original.
    auto* copy = static_cast<EventFrame*>(event->clone());
    EXPECT_EQ(copy->getEvent(), "boom");
    EXPECT_EQ(copy->getFrameIndex(), 12u);
    EXPECT_FALSE(copy->isTween());
    EXPECT_EQ(copy->getNode(), nullptr);
    copy->setEvent("other");
    EXPECT_EQ(event->getEvent(), "boom");

    InnerActionFrame* inner = InnerActionFrame::create();
    inner->setInnerActionType(2);
    inner->setStartFrameIndex(7);
    // InnerActionFrame carries its own fields into the clone, and a RotationSkewFrame clone keeps
    // its dynamic type.
    auto* innerCopy = static_cast<InnerActionFrame*>(inner->clone());
    EXPECT_EQ(innerCopy->getInnerActionType(), 2);
    EXPECT_EQ(innerCopy->getStartFrameIndex(), 7);
    auto* rs = RotationSkewFrame::create();
    rs->setSkewX(4);
    EXPECT_NE(dynamic_cast<RotationSkewFrame*>(rs->clone()), nullptr);
}

TEST_F(TimelineTest, StepEntersOnceBetweenKeyFramesAndTweens)
{
    // Keys sit at 0, 10 and 20 with x 0, 100 and 100. Frame 5 enters key 0 and tweens 5 / 10 of
    // the way to 100, giving 50. Frame 9 gives 90 without entering again.
    Timeline* timeline = positions({ { 0, 0.0f }, { 10, 100.0f }, { 20, 100.0f } });
    timeline->stepToFrame(5);
    EXPECT_EQ(frameOf(timeline, 0)->entered, 1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50.0f);
    for (int f = 6; f < 10; ++f)
        timeline->stepToFrame(f);
    EXPECT_EQ(frameOf(timeline, 0)->entered, 1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 90.0f);
    timeline->stepToFrame(10);
    EXPECT_EQ(frameOf(timeline, 1)->entered, 1);
    // At the last key frame every step enters it again.
    timeline->stepToFrame(20);
    timeline->stepToFrame(21);
    timeline->stepToFrame(22);
    // Each of the three steps at or past key 20 enters it, and the between duration reads 0 there.
    EXPECT_EQ(frameOf(timeline, 2)->entered, 3);
    EXPECT_EQ(timeline->getBetweenDuration(), 0);
}

TEST_F(TimelineTest, BeforeTheFirstKeyFrameItIsEnteredFromFrameZeroOnly)
{
    Timeline* timeline = positions({ { 5, 30.0f }, { 15, 40.0f } });
    // Frame 0 lies before the first key at 5, yet that key is entered and writes its own x of 30.
    // The between duration is 5, the distance from frame 0 to that key.
    timeline->stepToFrame(0);
    EXPECT_EQ(frameOf(timeline, 0)->entered, 1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 30.0f);
    EXPECT_EQ(timeline->getBetweenDuration(), 5);
    // Frames 1 to 4 are still before the key and do not enter it again.
    for (int f = 1; f <= 4; ++f)
        timeline->stepToFrame(f);
    EXPECT_EQ(frameOf(timeline, 0)->entered, 1);
}

TEST_F(TimelineTest, SkippingKeyFramesEntersOnlyTheLast)
{
    Timeline* timeline = positions({ { 0, 0.0f }, { 2, 10.0f }, { 4, 20.0f }, { 6, 30.0f }, { 20, 40.0f } });
    timeline->stepToFrame(0);
    // Jumping from frame 0 to 7 passes keys 2 and 4 without entering them. Only key 6, the key
    // that frame 7 falls under, is entered.
    timeline->stepToFrame(7);
    EXPECT_EQ(frameOf(timeline, 1)->entered, 0);
    EXPECT_EQ(frameOf(timeline, 2)->entered, 0);
    EXPECT_EQ(frameOf(timeline, 3)->entered, 1);
}

TEST_F(TimelineTest, JumpsEnterOnlyWhenTheKeyFrameChanges)
{
    Timeline* timeline = positions({ { 0, 0.0f } });
    // With a single key at 0, going to 3 and back keeps the same current key, so it is entered
    // once. The two steps then re-enter it because it is the last key, which brings the count to
    // 3.
    timeline->gotoFrame(0);
    timeline->gotoFrame(3);
    timeline->gotoFrame(0);
    EXPECT_EQ(frameOf(timeline, 0)->entered, 1);
    timeline->stepToFrame(1);
    timeline->stepToFrame(2);
    EXPECT_EQ(frameOf(timeline, 0)->entered, 3);

    Timeline* many = positions({ { 0, 0.0f }, { 10, 10.0f }, { 20, 20.0f }, { 30, 30.0f }, { 40, 40.0f } });
    const struct {
        int frame;
        unsigned int entered;
        float x;
    } jumps[] = { { 35, 3, 35.0f }, { 12, 1, 12.0f }, { 45, 4, 40.0f }, { 0, 0, 0.0f }, { 29, 2, 29.0f } };
    for (const auto& jump : jumps) {
        SCOPED_TRACE(jump.frame);
        const int before = frameOf(many, jump.entered)->entered;
        many->gotoFrame(jump.frame);
        EXPECT_EQ(frameOf(many, jump.entered)->entered, before + 1);
        EXPECT_EQ(many->getCurrentKeyFrame(), frameOf(many, jump.entered));
        EXPECT_FLOAT_EQ(node->getPositionX(), jump.x);
    }
}

TEST_F(TimelineTest, FramesOutOfOrderNeverReadOutsideTheArray)
{
    // Keys are added out of index order. The loop steps forward from -3 while jumping backward
    // from 52, which covers negative frames and frames past the last key, and it only requires a
    // current key frame at the end and no read outside the frames array.
    Timeline* timeline = positions({ { 30, 0.0f }, { 10, 1.0f }, { 20, 2.0f }, { 5, 3.0f }, { 40, 4.0f } });
    for (int f = -3; f < 50; ++f) {
        timeline->stepToFrame(f);
        timeline->gotoFrame(49 - f);
    }
    EXPECT_NE(timeline->getCurrentKeyFrame(), nullptr);
    // An empty timeline accepts jumps and steps and keeps a null current key frame.
    Timeline* empty = Timeline::create();
    empty->gotoFrame(3);
    empty->stepToFrame(3);
    EXPECT_EQ(empty->getCurrentKeyFrame(), nullptr);
}

TEST_F(TimelineTest, FramesKnowTheirTimelineWhileHeld)
{
    Timeline* timeline = Timeline::create();
    PositionFrame* a = PositionFrame::create();
    PositionFrame* b = PositionFrame::create();
    timeline->addFrame(a);
    // insertFrame at 0 puts b first. Adding or inserting sets the frame's timeline, and removing
    // clears it.
    timeline->insertFrame(b, 0);
    EXPECT_EQ(timeline->getFrames()->objectAtIndex(0), b);
    EXPECT_EQ(a->getTimeline(), timeline);
    timeline->removeFrame(b);
    EXPECT_EQ(b->getTimeline(), nullptr);
    EXPECT_EQ(timeline->getFrames()->count(), 1u);
    // An index past the end appends: with one frame held, b lands at index 1.
    timeline->insertFrame(b, 99);
    EXPECT_EQ(timeline->getFrames()->objectAtIndex(1), b);
    timeline->setActionTag(4);
    // The clone keeps the action tag and holds copies of both frames, not the originals.
    Timeline* copy = timeline->clone();
    EXPECT_EQ(copy->getActionTag(), 4);
    EXPECT_EQ(copy->getFrames()->count(), 2u);
    EXPECT_NE(copy->getFrames()->objectAtIndex(0), a);
}

class ActionTimelineTest : public TimelineTest {
protected:
    // An action of one position timeline under tag 1 on `node`, which carries that tag.
    ActionTimeline* action(int duration, const std::vector<std::pair<unsigned int, float>>& keys)
    {
        // The node is given tag 1 before startWithTarget, so the timeline with tag 1 binds to it
        // and entering frames writes its position.
        ActionTimeline* result = ActionTimeline::create();
        result->setDuration(duration);
        Timeline* timeline = Timeline::create();
        timeline->setActionTag(1);
        for (const auto& key : keys)
            timeline->addFrame(CountingFrame::make(key.first, key.second));
        result->addTimeline(timeline);
        node->setUserObject(TimelineActionData::create(1));
        result->startWithTarget(node);
        return result;
    }
};

TEST_F(ActionTimelineTest, LoopingReturnsToExactlyTheStartAndOnceStopsAtTheEnd)
{
    // Loops over frames 0 to 30 until the time reads exactly 0 again. 1/60 is not exact in binary,
    // so the wrap may come one step late, which is why 30 or 31 steps are allowed.
    ActionTimeline* looping = action(30, { { 0, 0.0f }, { 30, 30.0f } });
    looping->gotoFrameAndPlay(0, 30, true);
    int steps = 0;
    for (looping->step(kFrame), ++steps; looping->getTime() != 0.0 && steps < 40; ++steps)
        looping->step(kFrame);
    EXPECT_GE(steps, 30);
    EXPECT_LE(steps, 31);
    EXPECT_TRUE(looping->isPlaying());

    ActionTimeline* once = action(30, { { 0, 0.0f }, { 30, 30.0f } });
    // Without looping, 40 steps run past the end. Playing stops with the time held at 30 frames,
    // computed as 30.0f * kFrame in float before widening, and x sits at the last key's 30. isDone
    // stays false even after playing stops, and reverse gives nullptr.
    once->gotoFrameAndPlay(0, 30, false);
    for (int i = 0; i < 40; ++i)
        once->step(kFrame);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_EQ(once->getTime(), static_cast<double>(30.0f * kFrame));
    EXPECT_FLOAT_EQ(node->getPositionX(), 30.0f);
    EXPECT_FALSE(once->isDone());
    EXPECT_EQ(once->reverse(), nullptr);
}

TEST_F(ActionTimelineTest, PlayFormsSetTheRange)
{
    ActionTimeline* timeline = action(60, { { 0, 0.0f }, { 60, 60.0f } });
    // Forms without an end use the duration, 60, as the end. gotoFrameAndPause keeps the end of 9
    // set by the case before it, and it stops playing. Because x runs from 0 to 60 over frames 0
    // to 60, x equals the current frame.
    const struct {
        void (*play)(ActionTimeline*);
        int start, end, current;
        bool playing;
    } cases[] = {
        { [](ActionTimeline* a) { a->gotoFrameAndPlay(5); }, 5, 60, 5, true },
        { [](ActionTimeline* a) { a->gotoFrameAndPlay(3, false); }, 3, 60, 3, true },
        { [](ActionTimeline* a) { a->gotoFrameAndPlay(2, 9, true); }, 2, 9, 2, true },
        { [](ActionTimeline* a) { a->gotoFrameAndPlay(2, 9, 4, true); }, 2, 9, 4, true },
        { [](ActionTimeline* a) { a->gotoFrameAndPause(7); }, 7, 9, 7, false },
    };
    for (const auto& c : cases) {
        c.play(timeline);
        EXPECT_EQ(timeline->getStartFrame(), c.start);
        EXPECT_EQ(timeline->getEndFrame(), c.end);
        EXPECT_EQ(timeline->getCurrentFrame(), c.current);
        EXPECT_EQ(timeline->isPlaying(), c.playing);
        EXPECT_FLOAT_EQ(node->getPositionX(), static_cast<float>(c.current));
    }
    // Looping from 5: after the end the play head comes back to frame 5.
    timeline->gotoFrameAndPlay(5);
    // From frame 5 the loop runs 55 frames to 60 and then wraps to 5, hence 55 or 56 steps before
    // the time equals 5 * kFrame exactly.
    const double start = static_cast<double>(5.0f * kFrame);
    int steps = 1;
    for (timeline->step(kFrame); timeline->getTime() != start && steps < 70; ++steps)
        timeline->step(kFrame);
    EXPECT_GE(steps, 55);
    EXPECT_LE(steps, 56);
    EXPECT_TRUE(timeline->isPlaying());
}

TEST_F(ActionTimelineTest, SetCurrentFrameOnlyWithinTheRangeAndEntersNothing)
{
    ActionTimeline* timeline = action(60, { { 0, 0.0f }, { 60, 60.0f } });
    timeline->gotoFrameAndPlay(10, 60, false);
    timeline->pause();
    const float x = node->getPositionX();
    // After a pause, setCurrentFrame moves the play head within 10..60 but enters no frame, so x
    // keeps its earlier value.
    timeline->setCurrentFrame(20);
    EXPECT_EQ(timeline->getCurrentFrame(), 20);
    EXPECT_FLOAT_EQ(node->getPositionX(), x);
    // The end frame is 0 here (never set): 20 is outside 10..0.
    ActionTimeline* fresh = action(60, { { 0, 0.0f } });
    fresh->setCurrentFrame(20);
    EXPECT_EQ(fresh->getCurrentFrame(), 0);
    timeline->gotoFrameAndPlay(0, 30, false);
    // The end frame itself, 30, is accepted; 31 is outside the range, so the frame stays at 30.
    timeline->setCurrentFrame(30);
    EXPECT_EQ(timeline->getCurrentFrame(), 30);
    timeline->setCurrentFrame(31);
    EXPECT_EQ(timeline->getCurrentFrame(), 30);
}

TEST_F(ActionTimelineTest, NothingAdvancesWithoutDurationTimelinesOrPlay)
{
    // A zero duration, an action with no timelines, and an action never played each keep the time
    // at 0.
    ActionTimeline* noDuration = action(0, { { 0, 0.0f } });
    noDuration->gotoFrameAndPlay(0, 10, true);
    noDuration->step(kFrame);
    EXPECT_EQ(noDuration->getTime(), 0.0);
    ActionTimeline* empty = ActionTimeline::create();
    empty->setDuration(10);
    empty->gotoFrameAndPlay(0);
    empty->step(kFrame);
    EXPECT_EQ(empty->getTime(), 0.0);
    ActionTimeline* paused = action(10, { { 0, 0.0f } });
    paused->step(kFrame);
    EXPECT_EQ(paused->getTime(), 0.0);
    // At speed 2, one kFrame step advances two frames.
    paused->setTimeSpeed(2.0f);
    paused->gotoFrameAndPlay(0, 10, true);
    paused->step(kFrame);
    EXPECT_EQ(paused->getCurrentFrame(), 2);
}

TEST_F(ActionTimelineTest, SpeedsThatAreNotNumbersOrInfiniteAreRefused)
{
    const float refused[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity() };
    for (float speed : refused) {
        SCOPED_TRACE(speed);
        // NaN and both infinities are ignored and the earlier speed of 2 remains, so one kFrame
        // step still advances two frames and x reads 2.
        ActionTimeline* timeline = action(60, { { 0, 0.0f }, { 60, 60.0f } });
        timeline->setTimeSpeed(2.0f);
        timeline->setTimeSpeed(speed);
        EXPECT_EQ(timeline->getTimeSpeed(), 2.0f);
        timeline->gotoFrameAndPlay(0, 60, true);
        timeline->step(kFrame);
        EXPECT_EQ(timeline->getCurrentFrame(), 2);
        EXPECT_FLOAT_EQ(node->getPositionX(), 2.0f);
    }
}

// A step that is no finite number, given or made by the speed, leaves the play head where it was,
// and later steps play on from there.
TEST_F(ActionTimelineTest, StepsThatAreNotFiniteAreRefused)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float most = std::numeric_limits<float>::max();
    const struct {
        float delta;
        float speed;
    } refused[] = { { std::numeric_limits<float>::quiet_NaN(), 1.0f }, { inf, 1.0f }, { -inf, 1.0f },
        { most, 2.0f }, { -most, 2.0f } };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::to_string(c.delta) + " at speed " + std::to_string(c.speed));
        // Each case first steps one frame (kFrame / speed). It then steps by NaN, by an infinity,
        // or by a value whose product with speed 2 overflows float, as max * 2 does. Time and
        // frame must stay put and playing must go on, and the next step reaches frame 2.
        ActionTimeline* timeline = action(60, { { 0, 0.0f }, { 60, 60.0f } });
        timeline->setTimeSpeed(c.speed);
        timeline->gotoFrameAndPlay(0, 60, true);
        timeline->step(kFrame / c.speed);
        const double time = timeline->getTime();
        timeline->step(c.delta);
        EXPECT_EQ(timeline->getTime(), time);
        EXPECT_EQ(timeline->getCurrentFrame(), 1);
        EXPECT_TRUE(timeline->isPlaying());
        timeline->step(kFrame / c.speed);
        EXPECT_EQ(timeline->getCurrentFrame(), 2);
        EXPECT_FLOAT_EQ(node->getPositionX(), 2.0f);
    }
}

TEST_F(ActionTimelineTest, ClonesListTimelinesByAscendingTag)
{
    ActionTimeline* source = ActionTimeline::create();
    source->setDuration(12);
    source->setTimeSpeed(0.5f);
    // Tags are added as 7, 3, 7. Adding the first timeline a second time is ignored, so three
    // remain.
    for (int tag : { 7, 3, 7 }) {
        Timeline* timeline = Timeline::create();
        timeline->setActionTag(tag);
        source->addTimeline(timeline);
    }
    source->addTimeline(static_cast<Timeline*>(source->getTimelines()->objectAtIndex(0)));
    EXPECT_EQ(source->getTimelines()->count(), 3u);
    // The clone orders its timelines by ascending tag, 3, 7, 7, and each copied timeline points
    // back to the clone.
    ActionTimeline* copy = source->clone();
    EXPECT_EQ(copy->getDuration(), 12);
    EXPECT_FLOAT_EQ(copy->getTimeSpeed(), 0.5f);
    ASSERT_EQ(copy->getTimelines()->count(), 3u);
    const int tags[] = { 3, 7, 7 };
    for (unsigned int i = 0; i < 3; ++i) {
        auto* timeline = static_cast<Timeline*>(copy->getTimelines()->objectAtIndex(i));
        EXPECT_EQ(timeline->getActionTag(), tags[i]);
        EXPECT_EQ(timeline->getActionTimeline(), copy);
    }
    Timeline* first = static_cast<Timeline*>(source->getTimelines()->objectAtIndex(0));
    // Removing a timeline clears its action timeline; removing it again changes nothing.
    source->removeTimeline(first);
    EXPECT_EQ(first->getActionTimeline(), nullptr);
    EXPECT_EQ(source->getTimelines()->count(), 2u);
    source->removeTimeline(first);
    EXPECT_EQ(source->getTimelines()->count(), 2u);
}

TEST_F(ActionTimelineTest, BindsTimelinesToTaggedNodesDepthFirst)
{
    ActionTimeline* timeline = ActionTimeline::create();
    Timeline* tagged = Timeline::create();
    tagged->setActionTag(5);
    timeline->addTimeline(tagged);
    LKNode* plain = LKNode::create();
    LKNode* first = LKNode::create();
    LKNode* second = LKNode::create();
    first->setUserObject(TimelineActionData::create(5));
    second->setUserObject(TimelineActionData::create(5));
    node->addChild(plain);
    plain->addChild(first);
    node->addChild(second);
    // Depth-first order visits first, under the untagged plain, before second, so both tagged
    // nodes are met in that order.
    timeline->startWithTarget(node);
    // The last node of the tag in depth-first order wins.
    EXPECT_EQ(tagged->getNode(), second);
}

TEST_F(ActionTimelineTest, EventFramesReachTheListenerOnlyWhenSetAndHeld)
{
    Recorder recorder;
    ActionTimeline* timeline = ActionTimeline::create();
    timeline->setDuration(10);
    Timeline* events = Timeline::create();
    EventFrame* bang = EventFrame::create();
    bang->setEvent("bang");
    bang->setFrameIndex(2);
    events->addFrame(bang);
    // Not in an action yet: emits nothing.
    bang->emitEvent();
    timeline->addTimeline(events);
    timeline->gotoFrameAndPlay(0, 10, false);
    // Stepping two frames reaches the event key at 2 while no listener is set, so nothing is
    // recorded.
    timeline->step(2 * kFrame);
    EXPECT_TRUE(recorder.events.empty());
    timeline->setFrameEventCallFunc(&recorder, timelineFrameEvent_selector(Recorder::onFrame));
    // Frames 3 and 4 are past the last key, which is entered again on each step, so each of the
    // two steps emits "bang".
    timeline->step(kFrame);
    timeline->step(kFrame);
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "bang", "bang" }));
    // Once the callback is cleared, further entries reach no listener.
    timeline->clearFrameEventCallFunc();
    timeline->step(kFrame);
    EXPECT_EQ(recorder.events.size(), 2u);
}

} // namespace
