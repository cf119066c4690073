/*
 * Tests LKAnimate and LKTargetedAction. RecordingSprite turns each displayed frame into the digit
 * of its rect's x origin, or "-" for none, so a run reads as a string such as "017". The fixture
 * builds animations from per-frame delay units and plays them one frame at a time, collecting what
 * each frame showed. The running count checks that each run has ended.
 */
#include "FrameRunner.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

using namespace lark;

namespace {

// A sprite that only records the frames it is given: frame i is the one whose rect starts at x = i.
class RecordingSprite : public LKSprite {
public:
    ~RecordingSprite() override
    {
        if (current)
            current->release();
    }

    void setDisplayFrame(LKSpriteFrame* frame) override
    {
        // The new frame is retained before the old one is released, so setting the frame already
        // shown does not free it first.
        if (frame)
            frame->retain();
        if (current)
            current->release();
        current = frame;
        // Only ids 0 to 9 read back as one digit each.
        shown += frame ? std::to_string(static_cast<int>(frame->getRect().origin.x)) : "-";
    }
    LKSpriteFrame* displayFrame() override { return current; }

    // Takes what was shown since the last call.
    std::string take()
    {
        std::string result;
        result.swap(shown);
        return result;
    }

    LKSpriteFrame* current = nullptr;
    std::string shown;
};

class AnimateTest : public lark::testing::FrameRunnerTest {
protected:
    void SetUp() override
    {
        FrameRunnerTest::SetUp();
        sprite = new RecordingSprite();
        other = new RecordingSprite();
    }
    void TearDown() override
    {
        sprite->release();
        other->release();
        FrameRunnerTest::TearDown();
    }

    static LKSpriteFrame* spriteFrame(int id)
    {
        // No texture is needed, because RecordingSprite only reads the rect's x origin.
        return LKSpriteFrame::createWithTexture(nullptr, LKRect(id, 0, 1, 1));
    }

    // Frames 0, 1, ... with the given delay units.
    static LKAnimation* animation(const std::vector<float>& units, float delayPerUnit, unsigned int loops = 1)
    {
        LKArray* frames = LKArray::create();
        for (size_t i = 0; i < units.size(); ++i) {
            auto* frame = new LKAnimationFrame();
            frame->initWithSpriteFrame(spriteFrame(static_cast<int>(i)), units[i], nullptr);
            frames->addObject(frame);
            // The local reference is dropped once the array holds the frame.
            frame->release();
        }
        return LKAnimation::create(frames, delayPerUnit, loops);
    }

    // What each frame of the run showed.
    std::vector<std::string> play(LKAction* action, RecordingSprite* target, int count, float dt)
    {
        std::vector<std::string> seen;
        run(action, target);
        // Drops whatever run itself showed before the first frame.
        target->take();
        for (int i = 0; i < count; ++i) {
            frame(dt);
            seen.push_back(target->take());
        }
        return seen;
    }

    using Shown = std::vector<std::string>;

    RecordingSprite* sprite = nullptr;
    RecordingSprite* other = nullptr;
};

TEST_F(AnimateTest, FramesShowForTheirShareOfTheTime)
{
    // In the first case, units 1, 2, 1 at 0.25 s make frames of 0.25, 0.5 and 0.25 s over 1 s. At
    // 0.125 s per frame, the first frame (t = 0) shows frame 0, the third (t = 0.25) shows frame 1
    // and the seventh (t = 0.75) shows frame 2.
    const struct {
        const char* name;
        std::vector<float> units;
        float delayPerUnit;
        unsigned int loops;
        float dt;
        int frames;
        Shown expected;
    } cases[] = {
        { "delay units 1, 2, 1 split at 0, 0.25 and 0.75", { 1, 2, 1 }, 0.25f, 1, 0.125f, 9,
            { "0", "", "1", "", "", "", "2", "", "" } },
        { "two loops show every frame twice", { 1, 1, 1, 1 }, 0.25f, 2, 0.25f, 9,
            { "0", "1", "2", "3", "0", "1", "2", "3", "" } },
        { "a long frame time shows several frames and ends on the latest", { 1, 1, 1, 1 }, 0.25f, 1, 1, 2,
            { "0", "123" } },
        { "frames shorter than the frame time are skipped to", { 1, 1, 1, 1 }, 0.25f, 1, 0.5f, 3,
            { "0", "12", "3" } },
        { "no time at all shows everything at the final update", { 1, 1, 1 }, 0, 1, 0.25f, 2, { "", "012" } },
    };
    for (const auto& c : cases) {
        LKAnimate* animate = LKAnimate::create(animation(c.units, c.delayPerUnit, c.loops));
        ASSERT_NE(animate, nullptr) << c.name;
        EXPECT_EQ(play(animate, sprite, c.frames, c.dt), c.expected) << c.name;
        EXPECT_EQ(running(sprite), 0u) << c.name;
    }
}

TEST_F(AnimateTest, RestoreFlagPutsBackTheOriginalFrame)
{
    for (bool restore : { true, false }) {
        // The sprite starts on frame 9, so with restore on the run ends by showing 9 again, and
        // with restore off frame 1 stays.
        sprite->setDisplayFrame(spriteFrame(9));
        LKAnimation* clip = animation({ 1, 1 }, 0.5f);
        clip->setRestoreOriginalFrame(restore);
        play(LKAnimate::create(clip), sprite, 3, 0.5f);
        EXPECT_EQ(sprite->current->getRect().origin.x, restore ? 9 : 1) << restore;
    }

    // Under a repeat, each run ends on the original frame and the next saves it again.
    sprite->setDisplayFrame(spriteFrame(7));
    LKAnimation* clip = animation({ 1, 1 }, 0.5f);
    clip->setRestoreOriginalFrame(true);
    // Two 1 s runs: each shows 0 at its start, 1 at 0.5 s and the saved 7 at its end, and ten
    // frames of 0.25 s cover the 2 s.
    run(LKRepeat::create(LKAnimate::create(clip), 2), sprite);
    sprite->take();
    frames(10, 0.25f);
    EXPECT_EQ(sprite->take(), "017017");
    EXPECT_EQ(running(sprite), 0u);
}

TEST_F(AnimateTest, ReverseShowsTheFramesLastToFirstWithTheSameDelays)
{
    LKAnimation* clip = animation({ 1, 1, 2 }, 0.25f, 3);
    clip->setRestoreOriginalFrame(true);
    auto* reverse = static_cast<LKAnimate*>(LKAnimate::create(clip)->reverse());
    ASSERT_NE(reverse, nullptr);
    EXPECT_EQ(typeid(*reverse), typeid(LKAnimate));
    EXPECT_NE(reverse->getAnimation(), clip);
    EXPECT_EQ(reverse->getAnimation()->getLoops(), 3u);
    EXPECT_TRUE(reverse->getAnimation()->getRestoreOriginalFrame());
    // Units 1, 1, 2 at 0.25 s make one loop last 1 s, so three loops last 3 s.
    EXPECT_FLOAT_EQ(reverse->getDuration(), 3.0f);

    reverse->getAnimation()->setLoops(1);
    auto* once = LKAnimate::create(reverse->getAnimation());
    // This is changed after once was created and still takes effect, since once plays the same
    // animation object. Reversed units 2, 1, 1 show frame 2 for 0.5 s, then frames 1 and 0, and
    // nothing is restored at the end.
    reverse->getAnimation()->setRestoreOriginalFrame(false);
    EXPECT_EQ(play(once, sprite, 5, 0.25f), (Shown { "2", "", "1", "0", "" }));
}

TEST_F(AnimateTest, CopyPlaysTheSameFramesOnAnotherSprite)
{
    LKAnimate* animate = LKAnimate::create(animation({ 1, 2, 1 }, 0.25f));
    animate->setTag(4);
    auto* copy = static_cast<LKAnimate*>(animate->copy());
    EXPECT_EQ(copy->getTag(), 4);
    EXPECT_NE(copy->getAnimation(), animate->getAnimation());
    const Shown first = play(animate, sprite, 5, 0.25f);
    run(copy, other);
    // Released right after run, so only the run keeps the copy alive.
    copy->release();
    other->take();
    Shown second;
    for (int i = 0; i < 5; ++i) {
        frame();
        second.push_back(other->take());
    }
    EXPECT_EQ(second, first);
}

TEST_F(AnimateTest, OddInputIsHarmless)
{
    EXPECT_EQ(LKAnimate::create(nullptr), nullptr);

    // A node that is not a sprite is left alone.
    LKAnimation* clip = animation({ 1, 1 }, 0.5f);
    clip->setRestoreOriginalFrame(true);
    // Retained so the clip stays usable for the second create after the first run.
    clip->retain();
    // With no target given, this runs on the runner's default target, which is not a sprite.
    run(LKAnimate::create(clip));
    frames(3, 0.5f);
    EXPECT_EQ(running(), 0u);

    // A null animation is refused and the old one kept.
    LKAnimate* animate = LKAnimate::create(clip);
    animate->setAnimation(nullptr);
    EXPECT_EQ(animate->getAnimation(), clip);
    clip->release();

    // Frames added to the animation after creation have no time and are never shown.
    LKAnimation* growing = animation({ 1 }, 0.5f);
    LKAnimate* early = LKAnimate::create(growing);
    // The duration was fixed by the single 0.5 s frame at create, so frame 5 never gets any time
    // and 0 is all that shows.
    growing->addSpriteFrame(spriteFrame(5));
    EXPECT_EQ(play(early, sprite, 3, 0.25f), (Shown { "0", "", "" }));
}

TEST_F(AnimateTest, TargetedActionsMoveTheirOwnNodesInTurn)
{
    LKNode* b = LKNode::create();
    LKNode* c = LKNode::create();
    // Retained so the nodes outlive the frames below.
    b->retain();
    c->retain();
    LKTargetedAction* first = LKTargetedAction::create(b, LKMoveBy::create(1, LKPoint(10, 0)));
    LKTargetedAction* second = LKTargetedAction::create(c, LKMoveBy::create(1, LKPoint(0, 10)));
    EXPECT_FLOAT_EQ(first->getDuration(), 1.0f);
    EXPECT_EQ(first->reverse(), nullptr);
    node->setPosition(LKPoint(1, 1));
    run(LKSequence::createWithTwoActions(first, second));
    // Five frames of 0.25 s reach t = 1: b has moved its full 10 while c has not begun, and the
    // sequence's own target never moves.
    frames(5, 0.25f);
    EXPECT_EQ(b->getPosition().x, 10);
    EXPECT_EQ(c->getPosition().y, 0);
    frames(4, 0.25f);
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(c->getPosition().y, 10);
    EXPECT_EQ(node->getPosition().x, 1);
    EXPECT_EQ(node->getPosition().y, 1);
    b->release();
    c->release();
}

TEST_F(AnimateTest, TargetedActionKeepsItsNodeAndCopiesShareIt)
{
    LKNode* b = new LKNode();
    LKTargetedAction* targeted = LKTargetedAction::create(nullptr, LKMoveBy::create(1, LKPoint(10, 0)));
    EXPECT_EQ(targeted->getForcedTarget(), nullptr);

    // Without a forced target the run changes nothing and ends.
    targeted->retain();
    run(targeted);
    frames(5);
    EXPECT_EQ(running(), 0u);

    targeted->setForcedTarget(b);
    // The count is 1 from new plus 1 for the forced target; the copy adds one more, and releasing
    // the original takes one away.
    EXPECT_EQ(b->retainCount(), 2u);
    auto* copy = static_cast<LKTargetedAction*>(targeted->copy());
    EXPECT_EQ(copy->getForcedTarget(), b);
    EXPECT_EQ(b->retainCount(), 3u);
    targeted->release();
    EXPECT_EQ(b->retainCount(), 2u);

    // Stopping stops the inner action only; the targeted action's own target stays.
    copy->startWithTarget(node);
    copy->step(0);
    // step(0) starts the timing; half of the 1 s duration then moves b half of its 10.
    copy->step(0.5f);
    EXPECT_EQ(b->getPosition().x, 5);
    copy->stop();
    EXPECT_EQ(copy->getTarget(), node);
    copy->release();
    // Releasing the copy drops b back to its own reference from new.
    EXPECT_EQ(b->retainCount(), 1u);
    b->release();

    // A null inner action is refused.
    EXPECT_EQ(LKTargetedAction::create(node, nullptr), nullptr);
}

} // namespace
