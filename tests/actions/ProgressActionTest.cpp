/*
 * Checks the progress-to and progress-from-to actions on a progress timer. Direct steps test the
 * percentage reached at set fractions of the duration, including clamping, a reverse and copies,
 * and test that a plain node as target is left alone. A frame-by-frame run through the scene
 * renderer checks that the timer reaches its target and is drawn to match. Every timer wraps a
 * sprite of one solid red texture, so a read-back pixel shows whether the timer drew at that spot.
 */
#include "SceneRenderer.h"

#include "../render/SpriteTestSupport.h"

#include "actions/LKActionProgressTimer.h"
#include "render/LKProgressTimer.h"
#include "render/LKSprite.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;
using lark::testing::TestTexture;

namespace {

class ProgressActionTest : public lark::testing::SceneRendererTest {
protected:
    LKProgressTimer* timerAt(float percentage)
    {
        LKProgressTimer* timer = LKProgressTimer::create(
            LKSprite::createWithTexture(TestTexture::solid(32, 32, 255, 0, 0, 255)));
        timer->setPercentage(percentage);
        return timer;
    }

    // Starts the action on the timer and steps it to each fraction of its duration in turn; returns the
    // percentage after each step.
    static std::vector<float> run(
        LKActionInterval* action, LKProgressTimer* timer, const std::vector<float>& at)
    {
        // Steps are the differences between successive fractions times the duration. With at = {0,
        // 0.25, 0.5, 1} and a 2 s action they are 0, 0.5, 0.5 and 1 s, and the first step of 0
        // only applies t = 0.
        std::vector<float> seen;
        action->startWithTarget(timer);
        float previous = 0.0f;
        for (float fraction : at) {
            action->step((fraction - previous) * action->getDuration());
            previous = fraction;
            seen.push_back(timer->getPercentage());
        }
        action->stop();
        return seen;
    }
};

TEST_F(ProgressActionTest, PercentageFollowsTheActionsTime)
{
    // For the clamping row the raw values are -100 + 300 t, that is -100, -25, 50 and 200. Each is
    // held within 0 to 100, giving 0, 0, 50 and 100. For "to 50 from 80" the quarter value is 80 -
    // 30 · 0.25 = 72.5.
    struct Case {
        const char* name;
        float start;
        LKActionInterval* action;
        std::vector<float> expected;
    } cases[] = {
        { "to 100 from 100 starts again from empty", 100, LKProgressTo::create(2, 100), { 0, 25, 50, 100 } },
        { "to 50 from 80 goes down", 80, LKProgressTo::create(2, 50), { 80, 72.5f, 65, 50 } },
        { "to from 0 up", 0, LKProgressTo::create(2, 40), { 0, 10, 20, 40 } },
        { "from-to ignores the start", 70, LKProgressFromTo::create(2, 0, 100), { 0, 25, 50, 100 } },
        { "from-to reversed", 0, LKProgressFromTo::create(2, 0, 100)->reverse(), { 100, 75, 50, 0 } },
        { "beyond the range clamps every frame", 50, LKProgressFromTo::create(2, -100, 200),
            { 0, 0, 50, 100 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.action, nullptr);
        EXPECT_FLOAT_EQ(c.action->getDuration(), 2);
        // Each case gets a new timer at its own start percentage, so no row inherits the
        // percentage the previous one left.
        const std::vector<float> seen = run(c.action, timerAt(c.start), { 0, 0.25f, 0.5f, 1 });
        ASSERT_EQ(seen.size(), c.expected.size());
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_FLOAT_EQ(seen[i], c.expected[i]) << i;
    }
}

TEST_F(ProgressActionTest, ProgressToHasNoReverse)
{
    EXPECT_EQ(LKProgressTo::create(1, 50)->reverse(), nullptr);
}

TEST_F(ProgressActionTest, CopiesKeepDurationPercentagesAndTag)
{
    LKProgressTo* to = LKProgressTo::create(3, 60);
    to->setTag(7);
    LKProgressFromTo* fromTo = LKProgressFromTo::create(3, 20, 60);
    fromTo->setTag(8);
    for (LKActionInterval* original :
        { static_cast<LKActionInterval*>(to), static_cast<LKActionInterval*>(fromTo) }) {
        // The test releases each copy itself at the end of the loop body, while the created
        // originals are never released here.
        LKActionInterval* copy = static_cast<LKActionInterval*>(original->copy());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(typeid(*copy), typeid(*original));
        EXPECT_FLOAT_EQ(copy->getDuration(), 3);
        EXPECT_EQ(copy->getTag(), original->getTag());
        // From a timer at 20 both kinds head for 60: the to-action starts from the timer's 20 and
        // the from-to from its own 20. Half-way is therefore 40 for either.
        const std::vector<float> seen = run(copy, timerAt(20), { 0, 0.5f, 1 });
        EXPECT_FLOAT_EQ(seen[1], 40);
        EXPECT_FLOAT_EQ(seen[2], 60);
        copy->release();
    }
}

TEST_F(ProgressActionTest, OtherTargetsAreLeftAlone)
{
    // A plain node is not a progress timer, yet both actions must still run to done on it.
    LKNode* node = LKNode::create();
    LKProgressTo* to = LKProgressTo::create(1, 50);
    to->startWithTarget(node);
    to->step(0);
    to->step(1);
    EXPECT_TRUE(to->isDone());
    LKProgressFromTo* fromTo = LKProgressFromTo::create(1, 0, 50);
    fromTo->startWithTarget(node);
    fromTo->step(1);
    fromTo->step(1);
    EXPECT_TRUE(fromTo->isDone());
}

TEST_F(ProgressActionTest, RunOverFramesTheTimerReachesItsTargetAndDrawsIt)
{
    LKScene* scene = LKScene::create();
    LKProgressTimer* timer = timerAt(0);
    timer->setPosition(LKPoint(32, 32));
    scene->addChild(timer);
    // Later frames pass nullptr and still advance this timer's action, so the scene given here
    // stays the one being drawn.
    render(scene);
    // Ten frames of 1/60 s cover a duration of 0.1 s after the first frame starts the clock.
    timer->runAction(LKProgressTo::create(0.1f, 50));
    std::vector<float> seen;
    for (int frame = 0; frame < 12; ++frame) {
        render(nullptr);
        seen.push_back(timer->getPercentage());
    }
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i], seen[i - 1]) << i;
    // The third frame is still part-way through the 0.1 s run, so its percentage must be below the
    // target.
    EXPECT_LT(seen[2], 50);
    EXPECT_FLOAT_EQ(seen.back(), 50);
    EXPECT_EQ(timer->numberOfRunningActions(), 0u);

    const Framebuffer frame = render(nullptr);
    // At 50 % a pixel right of the timer's centre at (32, 32) is drawn red, and one at the same
    // height to its left is not.
    EXPECT_EQ(frame.at(40, 24), RGBA({ 255, 0, 0, 255 }));
    EXPECT_EQ(frame.at(24, 24).r, 0);

    // The from-to ignores the timer's current 50 and starts from its own 100, running down to 75.
    timer->runAction(LKProgressFromTo::create(0.1f, 100, 75));
    for (int i = 0; i < 12; ++i)
        render(nullptr);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 75);
}

} // namespace
