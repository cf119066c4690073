/*
 * Tests the base action classes and the LKSpeed wrapper on their own, with no manager. The fixture
 * pushes an autorelease pool and makes two plain nodes; tests call startWithTarget, step and stop
 * by hand and read back target, tag, duration and retain counts. LKSpeed cases wrap a
 * LoggingAction and check that each step's time is multiplied by the speed before it reaches the
 * inner action, and that start, stop, isDone, copy and reverse are passed through to it.
 */
#include "ActionTestSupport.h"
#include "lark.h"

#include <gtest/gtest.h>

using namespace lark;
using lark::testing::Log;
using lark::testing::LoggingAction;

namespace {

class ActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        target = new LKNode();
        other = new LKNode();
    }

    void TearDown() override
    {
        // Purging first drains the autoreleased actions from create before the nodes are released.
        LKPoolManager::purgePoolManager();
        target->release();
        other->release();
    }

    Log log;
    LKNode* target = nullptr;
    LKNode* other = nullptr;
};

TEST_F(ActionTest, RootActionStartsStopsAndIsDoneAtOnce)
{
    LKAction* action = new LKAction();
    EXPECT_EQ(action->getTag(), kLKActionTagInvalid);
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getStartTarget(), nullptr);
    // A base action counts as done even before it starts.
    EXPECT_TRUE(action->isDone());

    action->startWithTarget(target);
    EXPECT_EQ(action->getTarget(), target);
    EXPECT_EQ(action->getStartTarget(), target);
    action->step(0.1f);
    action->update(0.5f);

    action->stop();
    EXPECT_EQ(action->getTarget(), nullptr);
    // stop clears the target but keeps the start target, which the next start replaces.
    EXPECT_EQ(action->getStartTarget(), target);

    action->startWithTarget(other);
    EXPECT_EQ(action->getStartTarget(), other);
    action->release();
}

TEST_F(ActionTest, CopyKeepsTheTagButNotTheTarget)
{
    LKAction* action = new LKAction();
    action->setTag(7);
    action->startWithTarget(target);
    // The copy is a new object with one reference and no autorelease, so the test releases it.
    LKAction* copy = static_cast<LKAction*>(action->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, action);
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(copy->getStartTarget(), nullptr);
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(copy->autoreleaseCount(), 0u);
    copy->release();
    action->release();
}

TEST_F(ActionTest, FiniteTimeActionHasADurationAndNoReverse)
{
    LKFiniteTimeAction* action = new LKFiniteTimeAction();
    EXPECT_EQ(action->getDuration(), 0.0f);
    action->setDuration(2.5f);
    EXPECT_EQ(action->getDuration(), 2.5f);
    EXPECT_EQ(action->reverse(), nullptr);
    action->release();
}

TEST_F(ActionTest, SpeedStepsItsInnerActionWithScaledTime)
{
    const struct {
        const char* name;
        float speed;
        float expected;
    } cases[] = {
        { "double", 2.0f, 0.5f },
        { "half", 0.5f, 0.125f },
        { "stopped", 0.0f, 0.0f },
    };
    // Traced: 0.25 times 2 is 0.5, times 0.5 is 0.125, times 0 is 0.
    for (const auto& c : cases) {
        LoggingAction* inner = LoggingAction::create("inner", &log);
        LKSpeed* speed = LKSpeed::create(inner, c.speed);
        ASSERT_NE(speed, nullptr);
        EXPECT_EQ(speed->getSpeed(), c.speed);
        speed->startWithTarget(target);
        EXPECT_EQ(speed->getTarget(), target);
        EXPECT_EQ(inner->getTarget(), target);
        speed->step(0.25f);
        EXPECT_EQ(inner->dts, std::vector<float> { c.expected }) << c.name;
    }
}

TEST_F(ActionTest, SpeedChangeTakesEffectAtTheNextStep)
{
    LoggingAction* inner = LoggingAction::create("inner", &log);
    LKSpeed* speed = LKSpeed::create(inner, 2.0f);
    speed->startWithTarget(target);
    speed->step(0.5f);
    // First step passes 0.5 times 2, which is 1.0; after the change it passes 0.5 times 3, which
    // is 1.5.
    speed->setSpeed(3.0f);
    speed->step(0.5f);
    EXPECT_EQ(inner->dts, (std::vector<float> { 1.0f, 1.5f }));
}

TEST_F(ActionTest, SpeedIsDoneWithItsInnerActionAndStopsIt)
{
    LoggingAction* inner = LoggingAction::create("inner", &log, 2);
    LKSpeed* speed = LKSpeed::create(inner, 1.0f);
    speed->startWithTarget(target);
    speed->step(0.1f);
    EXPECT_FALSE(speed->isDone());
    // inner finishes on its second step, so the wrapper reports done.
    speed->step(0.1f);
    EXPECT_TRUE(speed->isDone());
    speed->stop();
    EXPECT_EQ(speed->getTarget(), nullptr);
    EXPECT_EQ(inner->getTarget(), nullptr);
    EXPECT_EQ(log, (Log { "inner.start", "inner", "inner", "inner.stop" }));
}

TEST_F(ActionTest, SpeedRetainsItsInnerActionForItsWholeLife)
{
    LoggingAction* inner = new LoggingAction("inner", &log);
    LKSpeed* speed = new LKSpeed();
    ASSERT_TRUE(speed->initWithAction(inner, 1.0f));
    // After the test drops its reference, the wrapper's reference keeps inner alive, and releasing
    // the wrapper destroys it.
    inner->release();
    EXPECT_EQ(inner->retainCount(), 1u);
    speed->release();
    EXPECT_EQ(log, Log { "inner.destroyed" });
}

TEST_F(ActionTest, SpeedReverseWrapsTheReversedInnerActionWithTheSameSpeed)
{
    LoggingAction* inner = LoggingAction::create("inner", &log);
    LKSpeed* speed = LKSpeed::create(inner, 4.0f);
    // The reversed inner logs with a reversed suffix, and the new wrapper is autoreleased.
    LKSpeed* reversed = speed->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->getSpeed(), 4.0f);
    EXPECT_EQ(reversed->autoreleaseCount(), 1u);
    reversed->startWithTarget(target);
    EXPECT_EQ(log.back(), "inner.reversed.start");

    // When inner cannot reverse, the wrapper's reverse gives null too.
    inner->reversible = false;
    EXPECT_EQ(speed->reverse(), nullptr);
}

TEST_F(ActionTest, SpeedCopyWrapsACopyOfTheInnerActionAndRunsIndependently)
{
    LoggingAction* inner = LoggingAction::create("inner", &log);
    LKSpeed* speed = LKSpeed::create(inner, 2.0f);
    speed->setTag(3);
    speed->startWithTarget(target);

    // The copy wraps a copy of inner, so inner keeps its two references from create and the
    // wrapper.
    LKSpeed* copy = static_cast<LKSpeed*>(speed->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTag(), 3);
    EXPECT_EQ(copy->getSpeed(), 2.0f);
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(inner->retainCount(), 2u) << "the original inner action is not shared";

    copy->startWithTarget(other);
    copy->step(0.25f);
    EXPECT_EQ(log, (Log { "inner.start", "inner.copy.start", "inner.copy" }));
    EXPECT_TRUE(inner->dts.empty());
    EXPECT_EQ(inner->getTarget(), target);
    copy->release();
}

TEST_F(ActionTest, SpeedAroundANullActionIsRefused)
{
    EXPECT_EQ(LKSpeed::create(nullptr, 1.0f), nullptr);
    LKSpeed* speed = new LKSpeed();
    // A null inner action fails init, and the wrapper is then inert.
    EXPECT_FALSE(speed->initWithAction(nullptr, 1.0f));
    // Without an inner action it does nothing and counts as done.
    speed->startWithTarget(target);
    speed->step(0.1f);
    EXPECT_TRUE(speed->isDone());
    speed->stop();
    EXPECT_EQ(speed->reverse(), nullptr);
    speed->release();
}

} // namespace
