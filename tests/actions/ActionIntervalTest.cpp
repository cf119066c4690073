/*
 * Checks interval actions and composites (sequence, spawn, repeat, repeat-forever, delay,
 * reverse-time and speed) by starting them on a node and stepping them directly. TracingInterval
 * and TracingInstant write each update time, start, stop, copy and reverse into a shared log that
 * the tests compare. run() drives a start, a list of steps and a stop, and returns isDone after
 * each step. starts() keeps only the ".start" entries, so a test can check the order of its
 * children without all their times. A derived fixture builds a repeat of a sequence of a spawn and
 * a reversed interval, and checks that stepping it under an action manager gives exact, repeatable
 * inner times.
 */
#include "ActionTestSupport.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>

using namespace lark;
using lark::testing::Log;
using lark::testing::LoggingAction;
using lark::testing::TracingInstant;
using lark::testing::TracingInterval;

namespace {

class ActionIntervalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Actions from create() stay alive for the whole test and are freed by the purge in
        // TearDown.
        LKPoolManager::sharedPoolManager()->push();
        target = new LKNode();
    }

    void TearDown() override
    {
        LKPoolManager::purgePoolManager();
        target->release();
    }

    // Both helpers return autoreleased tracing actions that log under the given name.
    TracingInterval* interval(const std::string& name, float duration)
    {
        return TracingInterval::create(name, &log, duration);
    }
    TracingInstant* instant(const std::string& name) { return TracingInstant::create(name, &log); }

    // Starts the action, steps it with each dt and stops it; returns whether it was done after
    // each step.
    std::vector<bool> run(LKAction* action, const std::vector<float>& dts)
    {
        std::vector<bool> done;
        // The action's first step only starts its clock: the inner time is 0 whatever dt is, as
        // the step cases below show.
        action->startWithTarget(target);
        for (float dt : dts) {
            action->step(dt);
            done.push_back(action->isDone());
        }
        // Stopping lets inner actions log their ".stop" and lets a later run() on the same action
        // start afresh.
        action->stop();
        return done;
    }

    std::vector<std::string> starts() const
    {
        std::vector<std::string> result;
        for (const std::string& entry : log) {
            // Requires more than six characters, so a bare ".start" is not counted; then compares
            // the last six.
            if (entry.size() > 6 && entry.compare(entry.size() - 6, 6, ".start") == 0)
                result.push_back(entry);
        }
        return result;
    }

    Log log;
    LKNode* target = nullptr;
};

using Builder = std::function<LKFiniteTimeAction*()>;

TEST_F(ActionIntervalTest, StepTurnsElapsedTimeIntoClampedNormalisedTime)
{
    const struct {
        const char* name;
        float duration;
        std::vector<float> dts;
        std::vector<float> times;
        std::vector<bool> done;
    } cases[] = {
        { "quarters", 1.0f, { 0.25f, 0.25f, 0.25f, 0.25f, 0.25f }, { 0, 0.25f, 0.5f, 0.75f, 1 },
            { false, false, false, false, true } },
        { "the first step only starts the clock", 1.0f, { 5.0f, 0.5f }, { 0, 0.5f }, { false, false } },
        { "zero duration takes two steps", 0.0f, { 0.1f, 0.1f }, { 0, 1 }, { false, true } },
        { "a large step stops at 1", 1.0f, { 0.1f, 10.0f }, { 0, 1 }, { false, true } },
        { "negative elapsed time gives 0", 1.0f, { 0.1f, -0.5f }, { 0, 0 }, { false, false } },
        { "not a number gives 1", 1.0f, { 0.1f, NAN }, { 0, 1 }, { false, false } },
    };
    for (const auto& c : cases) {
        TracingInterval* action = interval("a", c.duration);
        EXPECT_EQ(run(action, c.dts), c.done) << c.name;
        EXPECT_EQ(action->times, c.times) << c.name;
    }
}

// Each composite whose duration sums or multiplies to 0 must end up with FLT_EPSILON; for a repeat
// of 0, that is 1 s times 0.
TEST_F(ActionIntervalTest, ZeroDurationBecomesEpsilonEverywhere)
{
    const struct {
        const char* name;
        Builder build;
    } cases[] = {
        { "delay", [] { return LKDelayTime::create(0); } },
        { "sequence of instants",
            [this] { return LKSequence::createWithTwoActions(instant("i"), instant("j")); } },
        { "spawn of instants", [this] { return LKSpawn::createWithTwoActions(instant("i"), instant("j")); } },
        { "repeat of an instant", [this] { return LKRepeat::create(instant("i"), 3); } },
        { "repeat counted 0", [this] { return LKRepeat::create(interval("a", 1), 0); } },
        { "reverse time of an instant", [this] { return LKReverseTime::create(instant("i")); } },
    };
    for (const auto& c : cases) {
        LKFiniteTimeAction* action = c.build();
        ASSERT_NE(action, nullptr) << c.name;
        EXPECT_EQ(action->getDuration(), FLT_EPSILON) << c.name;
    }
}

TEST_F(ActionIntervalTest, StartingAgainRestartsTheClock)
{
    TracingInterval* action = interval("a", 1);
    action->startWithTarget(target);
    action->step(0);
    action->step(0.75f);
    // Starting again sets the elapsed time back to 0, so the next step again only starts the
    // clock. That gives 0, 0.75, then 0, 0.5.
    action->startWithTarget(target);
    EXPECT_EQ(action->getElapsed(), 0.0f);
    action->step(0.5f);
    action->step(0.5f);
    EXPECT_EQ(action->times, (std::vector<float> { 0, 0.75f, 0, 0.5f }));
}

TEST_F(ActionIntervalTest, CopyHasTheParametersButFreshTiming)
{
    TracingInterval* action = interval("a", 2);
    action->setTag(9);
    action->startWithTarget(target);
    action->step(0);
    action->step(1);

    // The copy keeps the duration and tag, has no target and no progress, and is owned by the
    // caller only: one retain and no pending autorelease.
    auto* copy = static_cast<TracingInterval*>(action->copy());
    EXPECT_EQ(copy->getDuration(), 2.0f);
    EXPECT_EQ(copy->getTag(), 9);
    EXPECT_EQ(copy->getElapsed(), 0.0f);
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(copy->autoreleaseCount(), 0u);
    copy->startWithTarget(target);
    // The copy's own first step only starts its clock, so it records 0, not 0.5.
    copy->step(0.5f);
    EXPECT_EQ(copy->times, std::vector<float> { 0 });
    copy->release();
}

TEST_F(ActionIntervalTest, SequenceSplitsTimeBetweenItsActions)
{
    const struct {
        const char* name;
        Builder build;
        std::vector<float> dts;
        Log expected;
    } cases[] = {
        { "two halves",
            [this] { return LKSequence::createWithTwoActions(interval("a", 1), interval("b", 1)); },
            { 0, 0.5f, 0.5f, 0.5f, 0.5f },
            { "a.start", "a 0", "a 0.5", "a 1", "a.stop", "b.start", "b 0", "b 0.5", "b 1", "b.stop" } },
        { "instant first runs in the very first step",
            [this] { return LKSequence::createWithTwoActions(instant("i"), interval("b", 1)); },
            { 0, 0.5f, 0.5f }, { "i", "b.start", "b 0", "b 0.5", "b 1", "b.stop" } },
        { "instant second runs when the end is reached",
            [this] { return LKSequence::createWithTwoActions(interval("a", 1), instant("i")); },
            { 0, 0.5f, 0.5f }, { "a.start", "a 0", "a 0.5", "a 1", "a.stop", "i" } },
        { "straight to the end finishes the first action",
            [this] { return LKSequence::createWithTwoActions(interval("a", 1), interval("b", 1)); },
            { 0, 10 }, { "a.start", "a 0", "a 1", "a.stop", "b.start", "b 1", "b.stop" } },
        { "two instants run once each",
            [this] { return LKSequence::createWithTwoActions(instant("i"), instant("j")); },
            { 0, 0.1f, 0.1f }, { "i", "j" } },
    };
    for (const auto& c : cases) {
        log.clear();
        LKFiniteTimeAction* action = c.build();
        std::vector<bool> done = run(action, c.dts);
        EXPECT_EQ(log, c.expected) << c.name;
        EXPECT_TRUE(done.back()) << c.name;
    }
}

TEST_F(ActionIntervalTest, SequenceUpdatedDirectlyCatchesUpAndGoesBack)
{
    LKSequence* sequence = LKSequence::createWithTwoActions(interval("a", 1), interval("b", 1));
    sequence->startWithTarget(target);
    // One direct update to 0.75 catches up: a is finished at 1, and b starts and gets (0.75 - 0.5)
    // / 0.5 = 0.5.
    sequence->update(0.75f);
    EXPECT_EQ(log, (Log { "a.start", "a 1", "a.stop", "b.start", "b 0.5" }));

    log.clear();
    // Going back below the split resets b to 0 and stops it, then restarts a at 0.25 / 0.5 = 0.5.
    sequence->update(0.25f);
    EXPECT_EQ(log, (Log { "b 0", "b.stop", "a.start", "a 0.5" }));

    log.clear();
    // Stop reaches only the action now running, which is a.
    sequence->stop();
    EXPECT_EQ(log, Log { "a.stop" });
}

TEST_F(ActionIntervalTest, SequenceDoesNotRunAFinishedInstantAgain)
{
    LKSequence* sequence = LKSequence::createWithTwoActions(interval("a", 1), instant("i"));
    sequence->startWithTarget(target);
    // A second update at the end must not run the instant a second time.
    sequence->update(1);
    sequence->update(1);
    EXPECT_EQ(log, (Log { "a.start", "a 1", "a.stop", "i" }));
}

TEST_F(ActionIntervalTest, SequenceCreationPairsFromTheLeft)
{
    LKSequence* single = LKSequence::create(interval("a", 1.5f), nullptr);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getDuration(), 1.5f);
    run(single, { 0, 1.5f });
    EXPECT_EQ(log, (Log { "a.start", "a 0", "a 1", "a.stop" }));

    log.clear();
    // Three actions are paired from the left as ((a, b), c), 1 + 1 + 2 = 4 s. Steps of 1 s pass 1,
    // 2 and 4, so a, b and c start in that order.
    LKSequence* three = LKSequence::create(interval("a", 1), interval("b", 1), interval("c", 2), nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->getDuration(), 4.0f);
    run(three, { 0, 1, 1, 1, 1 });
    EXPECT_EQ(starts(), (std::vector<std::string> { "a.start", "b.start", "c.start" }));

    log.clear();
    LKArray* actions = LKArray::create();
    actions->addObject(interval("a", 1));
    actions->addObject(interval("b", 1));
    actions->addObject(interval("c", 2));
    LKSequence* fromArray = LKSequence::create(actions);
    ASSERT_NE(fromArray, nullptr);
    EXPECT_EQ(fromArray->getDuration(), 4.0f);
    run(fromArray, { 0, 1, 1, 1, 1 });
    EXPECT_EQ(starts(), (std::vector<std::string> { "a.start", "b.start", "c.start" }));

    LKArray* one = LKArray::create();
    one->addObject(interval("a", 0.5f));
    ASSERT_NE(LKSequence::create(one), nullptr);
    // An array of one action gives a sequence with that action's duration.
    EXPECT_EQ(LKSequence::create(one)->getDuration(), 0.5f);
}

TEST_F(ActionIntervalTest, CompositeCreationRefusesMissingActions)
{
    // Null lists, empty arrays, arrays holding a non-action and a missing half of a pair all make
    // the factories return null.
    LKArray* empty = LKArray::create();
    LKArray* notActions = LKArray::create();
    notActions->addObject(interval("a", 1));
    notActions->addObject(LKString::create("not an action"));

    EXPECT_EQ(LKSequence::create(static_cast<LKFiniteTimeAction*>(nullptr), nullptr), nullptr);
    EXPECT_EQ(LKSequence::create(static_cast<LKArray*>(nullptr)), nullptr);
    EXPECT_EQ(LKSequence::create(empty), nullptr);
    EXPECT_EQ(LKSequence::create(notActions), nullptr);
    EXPECT_EQ(LKSequence::createWithTwoActions(interval("a", 1), nullptr), nullptr);
    EXPECT_EQ(LKSequence::createWithTwoActions(nullptr, interval("a", 1)), nullptr);

    EXPECT_EQ(LKSpawn::create(static_cast<LKFiniteTimeAction*>(nullptr), nullptr), nullptr);
    EXPECT_EQ(LKSpawn::create(static_cast<LKArray*>(nullptr)), nullptr);
    EXPECT_EQ(LKSpawn::create(empty), nullptr);
    EXPECT_EQ(LKSpawn::create(notActions), nullptr);
    EXPECT_EQ(LKSpawn::createWithTwoActions(nullptr, interval("a", 1)), nullptr);

    EXPECT_EQ(LKRepeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(LKRepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(LKReverseTime::create(nullptr), nullptr);
    EXPECT_EQ(LKSpeed::create(nullptr, 1), nullptr);
}

TEST_F(ActionIntervalTest, SequenceReverseIsTheReversedSecondThenTheReversedFirst)
{
    TracingInterval* a = interval("a", 1);
    LKSequence* sequence = LKSequence::createWithTwoActions(a, interval("b", 2));
    // The reverse runs b reversed and then a reversed; the total stays 1 + 2 = 3.
    LKSequence* reversed = sequence->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->getDuration(), 3.0f);
    log.clear();
    run(reversed, { 0, 1, 1, 1 });
    EXPECT_EQ(starts(), (std::vector<std::string> { "b.reversed.start", "a.reversed.start" }));

    // If either inner action cannot be reversed, the whole reverse is null.
    a->reversible = false;
    EXPECT_EQ(sequence->reverse(), nullptr);
}

TEST_F(ActionIntervalTest, SequenceCopyRunsCopiesOfItsActions)
{
    LKSequence* sequence = LKSequence::createWithTwoActions(interval("a", 1), interval("b", 1));
    sequence->setTag(5);
    // The copy carries the tag and runs copies of its inner actions, which log as "a.copy" and
    // "b.copy"; the originals log nothing.
    auto* copy = static_cast<LKSequence*>(sequence->copy());
    EXPECT_EQ(copy->getTag(), 5);
    EXPECT_EQ(copy->getDuration(), 2.0f);
    run(copy, { 0, 1, 1 });
    EXPECT_EQ(log,
        (Log { "a.copy.start", "a.copy 0", "a.copy 1", "a.copy.stop", "b.copy.start", "b.copy 0", "b.copy 1",
            "b.copy.stop" }));
    copy->release();
}

TEST_F(ActionIntervalTest, SpawnRunsBothAndPadsTheShorterWithADelay)
{
    const struct {
        const char* name;
        float first;
        float second;
        Log expected;
    } cases[] = {
        { "shorter first", 1, 2,
            { "b.start", "a.start", "a 0", "b 0", "a 0.5", "b 0.25", "a 1", "a.stop", "b 0.5", "b 0.75",
                "b 1", "b.stop" } },
        { "shorter second", 2, 1,
            { "a.start", "a 0", "b.start", "b 0", "a 0.25", "b 0.5", "a 0.5", "b 1", "b.stop", "a 0.75",
                "a 1", "a.stop" } },
        { "equal", 1, 1,
            { "a.start", "b.start", "a 0", "b 0", "a 0.5", "b 0.5", "a 1", "b 1", "a.stop", "b.stop" } },
    };
    for (const auto& c : cases) {
        log.clear();
        LKSpawn* spawn = LKSpawn::createWithTwoActions(interval("a", c.first), interval("b", c.second));
        EXPECT_EQ(spawn->getDuration(), std::max(c.first, c.second)) << c.name;
        // Steps of 0.5 s: five cover 2 s and three cover 1 s, counting the first step that only
        // starts the clock.
        std::vector<float> dts(c.first == c.second ? 3 : 5, 0.5f);
        std::vector<bool> done = run(spawn, dts);
        EXPECT_EQ(log, c.expected) << c.name;
        EXPECT_TRUE(done.back()) << c.name;
        // Done must turn true only on the last step, not one step early.
        EXPECT_FALSE(done[done.size() - 2]) << c.name;
    }

    EXPECT_EQ(LKSpawn::createWithTwoActions(interval("a", 1), interval("b", 3))->getDuration(), 3.0f);
}

TEST_F(ActionIntervalTest, SpawnCreationPairsFromTheLeft)
{
    LKSpawn* single = LKSpawn::create(interval("a", 1.5f), nullptr);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getDuration(), 1.5f);

    // Paired as ((a, b), c), with 3 s in all. b starts first because a is padded; a and c, both
    // padded, start at the first update.
    LKSpawn* three = LKSpawn::create(interval("a", 1), interval("b", 3), interval("c", 2), nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->getDuration(), 3.0f);
    log.clear();
    run(three, { 0, 3 });
    EXPECT_EQ(starts(), (std::vector<std::string> { "b.start", "a.start", "c.start" }));

    LKArray* actions = LKArray::create();
    actions->addObject(interval("a", 1));
    actions->addObject(interval("b", 3));
    LKSpawn* fromArray = LKSpawn::create(actions);
    ASSERT_NE(fromArray, nullptr);
    EXPECT_EQ(fromArray->getDuration(), 3.0f);
}

TEST_F(ActionIntervalTest, SpawnReversePutsTheAddedDelayFirst)
{
    LKSpawn* spawn = LKSpawn::createWithTwoActions(interval("a", 1), interval("b", 2));
    // In the reverse the padding delay comes before a reversed, so a reversed starts at the 1 s
    // point of 2 and ends together with b.
    LKSpawn* reversed = spawn->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->getDuration(), 2.0f);
    log.clear();
    run(reversed, { 0, 0.5f, 0.5f, 0.5f, 0.5f });
    EXPECT_EQ(log,
        (Log { "b.reversed.start", "b.reversed 0", "b.reversed 0.25", "a.reversed.start", "a.reversed 0",
            "b.reversed 0.5", "a.reversed 0.5", "b.reversed 0.75", "a.reversed 1", "b.reversed 1",
            "a.reversed.stop", "b.reversed.stop" }));

    TracingInterval* a = interval("a", 1);
    EXPECT_NE(LKSpawn::createWithTwoActions(a, interval("b", 1))->reverse(), nullptr);
    a->reversible = false;
    EXPECT_EQ(LKSpawn::createWithTwoActions(a, interval("b", 1))->reverse(), nullptr);
}

// The copy's log has the same shape as the original's: a is started lazily once, and the duration
// stays 2.
TEST_F(ActionIntervalTest, SpawnCopyAddsNoSecondDelay)
{
    LKSpawn* spawn = LKSpawn::createWithTwoActions(interval("a", 1), interval("b", 2));
    auto* copy = static_cast<LKSpawn*>(spawn->copy());
    EXPECT_EQ(copy->getDuration(), 2.0f);
    run(copy, { 0, 0.5f, 0.5f, 0.5f, 0.5f });
    EXPECT_EQ(log,
        (Log { "b.copy.start", "a.copy.start", "a.copy 0", "b.copy 0", "a.copy 0.5", "b.copy 0.25",
            "a.copy 1", "a.copy.stop", "b.copy 0.5", "b.copy 0.75", "b.copy 1", "b.copy.stop" }));
    copy->release();
}

// Zero-length members would otherwise run at both of the spawn's updates.
TEST_F(ActionIntervalTest, SpawnOfInstantsRunsEachOncePerStart)
{
    // A second run() on the same spawn starts it again, so each instant runs once more and no
    // more.
    LKSpawn* spawn = LKSpawn::createWithTwoActions(instant("i"), instant("j"));
    run(spawn, { 0, 0.1f, 0.1f });
    EXPECT_EQ(log, (Log { "i", "j" }));
    run(spawn, { 0, 0.1f });
    EXPECT_EQ(log, (Log { "i", "j", "i", "j" }));

    log.clear();
    LKSpawn* single = LKSpawn::create(instant("k"), nullptr);
    std::vector<bool> done = run(single, { 0, 0.1f });
    EXPECT_EQ(log, Log { "k" });
    // A one-instant spawn has duration FLT_EPSILON, so it is done at its second step.
    EXPECT_EQ(done, (std::vector<bool> { false, true }));
}

TEST_F(ActionIntervalTest, RepeatRunsItsActionCountedTimes)
{
    LKRepeat* repeat = LKRepeat::create(interval("a", 1), 2);
    EXPECT_EQ(repeat->getDuration(), 2.0f);
    std::vector<bool> done = run(repeat, { 0, 0.5f, 0.5f, 0.5f, 0.5f });
    // Repeat of 1 s, twice: steps of 0.5 give repeat times 0, 0.25, 0.5, 0.75 and 1. At 1.5 s the
    // first run is closed with "a 1" and a.stop, and the second run starts and gets 0.5. The log
    // expects two a.stop entries at the end.
    EXPECT_EQ(log,
        (Log { "a.start", "a 0", "a 0.5", "a 1", "a 1", "a.stop", "a.start", "a 0.5", "a 1", "a.stop",
            "a.stop" }));
    EXPECT_EQ(done, (std::vector<bool> { false, false, false, false, true }));
}

// The frame that crosses into the next run hands the inner action its own progress in that run,
// not the repeat's time since the run began.
TEST_F(ActionIntervalTest, RepeatProgressIsContinuousAcrossRuns)
{
    TracingInterval* inner = interval("a", 1);
    LKRepeat* repeat = LKRepeat::create(inner, 3);
    // Steps of 0.4 give 0, 0.4, 0.8, then 1 as the run ends at 1.2 s, then 0.2 and 0.6 in the
    // second run: six times in all.
    run(repeat, { 0, 0.4f, 0.4f, 0.4f, 0.4f });
    ASSERT_EQ(inner->times.size(), 6u);
    EXPECT_EQ(inner->times[3], 1.0f) << "the first run ends";
    EXPECT_NEAR(inner->times[4], 0.2f, 1e-5f) << "1.2 s in: 0.2 s into the second run";
    EXPECT_NEAR(inner->times[5], 0.6f, 1e-5f);
}

TEST_F(ActionIntervalTest, RepeatOfAnInstantRunsOneTimeLessAllInItsSecondStep)
{
    const struct {
        unsigned int count;
        size_t runs;
        std::vector<bool> done;
    } cases[] = {
        { 0, 0, { true } },
        { 1, 0, { true } },
        { 2, 1, { false, true } },
        { 3, 2, { false, true } },
    };
    for (const auto& c : cases) {
        log.clear();
        LKRepeat* repeat = LKRepeat::create(instant("i"), c.count);
        repeat->startWithTarget(target);
        std::vector<bool> done;
        for (int step = 0; step < 4; ++step) {
            repeat->step(0.1f);
            done.push_back(repeat->isDone());
            if (step == 0) {
                EXPECT_TRUE(log.empty()) << "the first step runs nothing, count " << c.count;
            }
            if (done.back())
                break;
        }
        repeat->stop();
        EXPECT_EQ(log.size(), c.runs) << "count " << c.count;
        EXPECT_EQ(done, c.done) << "count " << c.count;

        // Copies and reverses keep the count given at creation.
        auto* copy = static_cast<LKFiniteTimeAction*>(repeat->copy()->autorelease());
        for (LKFiniteTimeAction* other : { copy, static_cast<LKFiniteTimeAction*>(repeat->reverse()) }) {
            ASSERT_NE(other, nullptr);
            log.clear();
            run(other, { 0.1f, 0.1f, 0.1f });
            EXPECT_EQ(log.size(), c.runs) << "count " << c.count;
        }
    }
}

TEST_F(ActionIntervalTest, RepeatCountedZeroEnds)
{
    LKRepeat* repeat = LKRepeat::create(interval("a", 1), 0);
    // A count of 0 makes a run of duration FLT_EPSILON, done after its first step.
    EXPECT_EQ(run(repeat, { 0.1f }), std::vector<bool> { true });
}

TEST_F(ActionIntervalTest, RepeatReverseAndCopyKeepTheCount)
{
    TracingInterval* inner = interval("a", 1);
    LKRepeat* repeat = LKRepeat::create(inner, 2);
    LKRepeat* reversed = repeat->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->getDuration(), 2.0f);
    log.clear();
    run(reversed, { 0, 1, 1 });
    // Each of the two runs starts a reversed copy once, and the same holds for the copies below.
    EXPECT_EQ(starts(), (std::vector<std::string> { "a.reversed.start", "a.reversed.start" }));

    log.clear();
    auto* copy = static_cast<LKRepeat*>(repeat->copy());
    EXPECT_EQ(copy->getDuration(), 2.0f);
    run(copy, { 0, 1, 1 });
    EXPECT_EQ(starts(), (std::vector<std::string> { "a.copy.start", "a.copy.start" }));
    copy->release();

    inner->reversible = false;
    EXPECT_EQ(repeat->reverse(), nullptr);
}

TEST_F(ActionIntervalTest, RepeatForeverCarriesTheOvershootIntoTheNextCycle)
{
    TracingInterval* inner = interval("a", 1);
    LKRepeatForever* forever = LKRepeatForever::create(inner);
    EXPECT_EQ(forever->getDuration(), 0.0f);
    forever->startWithTarget(target);
    float elapsed = 0;
    // The first step only starts the clock, giving a 0. The next three add 0.4 each: 0.4, 0.8,
    // then 1.2, which ends the run at 1 and restarts at 0 with 0.2 left over.
    forever->step(0.4f);
    for (int i = 0; i < 3; ++i) {
        forever->step(0.4f);
        elapsed += 0.4f;
        EXPECT_FALSE(forever->isDone());
    }
    // The expected value is the float sum minus 1, so the rounding of 3 × 0.4f is taken into
    // account.
    EXPECT_EQ(inner->getElapsed(), elapsed - 1.0f);
    EXPECT_NEAR(inner->getElapsed(), 0.2f, 1e-6f);
    EXPECT_EQ(log, (Log { "a.start", "a 0", "a 0.4", "a 0.8", "a 1", "a.start", "a 0", "a 0.2" }));

    log.clear();
    // A direct update is ignored; only step moves a repeat-forever.
    forever->update(0.5f);
    EXPECT_TRUE(log.empty()) << "works only where it is stepped";
}

// Runs made only of instant actions take no time: however long the step, they run once a step, and a
// sequence of such sequences (a few stand-ins for zero summed) is no different.
TEST_F(ActionIntervalTest, RepeatForeverOfInstantsRunsThemOnceAStep)
{
    const struct {
        const char* name;
        std::function<LKActionInterval*()> build;
    } cases[] = {
        { "a sequence of two",
            [this] { return LKSequence::createWithTwoActions(instant("i"), instant("j")); } },
        { "a sequence of two sequences",
            [this] {
                return LKSequence::createWithTwoActions(
                    LKSequence::createWithTwoActions(instant("i"), instant("j")),
                    LKSequence::createWithTwoActions(instant("k"), instant("l")));
            } },
    };
    for (const auto& c : cases) {
        LKRepeatForever* forever = LKRepeatForever::create(c.build());
        forever->startWithTarget(target);
        // Two warm-up steps first, so the count per step is measured after the first cycle has
        // begun.
        forever->step(1.0f / 60);
        forever->step(1.0f / 60);
        log.clear();
        forever->step(1.0f / 60);
        const size_t perStep = log.size();
        EXPECT_GE(perStep, 2u) << c.name;
        // From tiny to an hour, each step must run the instants the same number of times.
        for (float dt : { 1.0f / 60, 0.5f, 3600.0f }) {
            log.clear();
            forever->step(dt);
            EXPECT_EQ(log.size(), perStep) << c.name << ", a step of " << dt << " s";
        }
    }
}

TEST_F(ActionIntervalTest, RepeatForeverReverseAndCopy)
{
    TracingInterval* inner = interval("a", 1);
    LKRepeatForever* forever = LKRepeatForever::create(inner);
    forever->setTag(4);
    LKRepeatForever* reversed = forever->reverse();
    ASSERT_NE(reversed, nullptr);
    log.clear();
    reversed->startWithTarget(target);
    // Starting the reverse starts the reversed inner action at once.
    EXPECT_EQ(log, Log { "a.reversed.start" });

    auto* copy = static_cast<LKRepeatForever*>(forever->copy());
    EXPECT_EQ(copy->getTag(), 4);
    EXPECT_EQ(copy->getDuration(), 0.0f);
    EXPECT_FALSE(copy->isDone());
    log.clear();
    copy->startWithTarget(target);
    copy->step(0);
    EXPECT_EQ(log, (Log { "a.copy.start", "a.copy 0" }));
    // The copy drives its own inner copy; the original inner action records nothing.
    EXPECT_TRUE(inner->times.empty());
    copy->release();

    inner->reversible = false;
    EXPECT_EQ(forever->reverse(), nullptr);
}

TEST_F(ActionIntervalTest, DelayWaitsAndReversesToItself)
{
    LKDelayTime* delay = LKDelayTime::create(0.5f);
    // A 0.5 s delay with steps of 0, 0.25 and 0.25 is done only at the third.
    EXPECT_EQ(run(delay, { 0, 0.25f, 0.25f }), (std::vector<bool> { false, false, true }));
    LKDelayTime* reversed = delay->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->getDuration(), 0.5f);
    auto* copy = static_cast<LKDelayTime*>(delay->copy());
    EXPECT_EQ(copy->getDuration(), 0.5f);
    copy->release();
}

TEST_F(ActionIntervalTest, ReverseTimePlaysItsActionBackwards)
{
    LKReverseTime* reverse = LKReverseTime::create(interval("a", 1));
    EXPECT_EQ(reverse->getDuration(), 1.0f);
    // The inner time is 1 minus the outer time: 1, 0.75, 0.5, 0.25 and 0.
    run(reverse, { 0, 0.25f, 0.25f, 0.25f, 0.25f });
    EXPECT_EQ(log, (Log { "a.start", "a 1", "a 0.75", "a 0.5", "a 0.25", "a 0", "a.stop" }));

    log.clear();
    auto* copy = static_cast<LKReverseTime*>(reverse->copy());
    run(copy, { 0 });
    EXPECT_EQ(log, (Log { "a.copy.start", "a.copy 1", "a.copy.stop" }));
    copy->release();
}

TEST_F(ActionIntervalTest, ReverseOfReverseTimePlaysACopyForwards)
{
    LKReverseTime* reverse = LKReverseTime::create(interval("a", 1));
    // The reverse of a reverse-time plays a copy of the inner action forwards, handed back
    // autoreleased.
    LKActionInterval* forwards = reverse->reverse();
    ASSERT_NE(forwards, nullptr);
    EXPECT_EQ(forwards->autoreleaseCount(), 1u);
    log.clear();
    run(forwards, { 0, 1 });
    EXPECT_EQ(log, (Log { "a.copy.start", "a.copy 0", "a.copy 1", "a.copy.stop" }));

    // An instant action is no interval action: it still runs, once.
    log.clear();
    // With an instant inside, the copy still runs exactly once over three steps.
    LKActionInterval* instantForwards = LKReverseTime::create(instant("i"))->reverse();
    ASSERT_NE(instantForwards, nullptr);
    run(instantForwards, { 0, 0.1f, 0.1f });
    EXPECT_EQ(log, Log { "i.copy" });
}

TEST_F(ActionIntervalTest, ReinitialisingReleasesThePreviousInnerAction)
{
    TracingInterval* first = interval("a", 1);
    TracingInterval* second = interval("b", 2);
    LKReverseTime* reverse = LKReverseTime::create(first);
    // One reference comes from creation and one from the reverse-time.
    EXPECT_EQ(first->retainCount(), 2u);
    // Initialising again releases the old action, takes the new one and its 2 s duration. Passing
    // the same action again must not retain it twice.
    ASSERT_TRUE(reverse->initWithAction(second));
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_EQ(second->retainCount(), 2u);
    EXPECT_EQ(reverse->getDuration(), 2.0f);
    ASSERT_TRUE(reverse->initWithAction(second));
    EXPECT_EQ(second->retainCount(), 2u);
}

TEST_F(ActionIntervalTest, CompositesReleaseTheirInnerActions)
{
    // Made with new so that the reference counts are exact. Once the test's own references are
    // released, only the repeat chain keeps a and b alive.
    LoggingAction* a = new LoggingAction("a", &log);
    LoggingAction* b = new LoggingAction("b", &log);
    LKSequence* sequence = new LKSequence();
    ASSERT_TRUE(sequence->initWithTwoActions(a, b));
    LKRepeat* repeat = new LKRepeat();
    ASSERT_TRUE(repeat->initWithAction(sequence, 2));
    sequence->release();
    a->release();
    b->release();
    EXPECT_TRUE(log.empty());
    repeat->release();
    EXPECT_EQ(log, (Log { "a.destroyed", "b.destroyed" }));
}

TEST_F(ActionIntervalTest, SpeedDoublesTheRateOfAnIntervalAction)
{
    TracingInterval* inner = interval("a", 1);
    LKSpeed* speed = LKSpeed::create(inner, 2);
    // At speed 2 a 0.25 s step moves 0.5 s: the times are 0, 0.5 and 1. The first 0.1 step only
    // starts the clock.
    EXPECT_EQ(run(speed, { 0.1f, 0.25f, 0.25f }), (std::vector<bool> { false, false, true }));
    EXPECT_EQ(inner->times, (std::vector<float> { 0, 0.5f, 1 }));

    TracingInterval* still = interval("b", 1);
    // At speed 0 time never moves, so the inner time stays 0 and the action is never done.
    EXPECT_EQ(run(LKSpeed::create(still, 0), { 0.1f, 0.5f, 5 }), (std::vector<bool> { false, false, false }));
    EXPECT_EQ(still->times, (std::vector<float> { 0, 0, 0 }));
}

// A tree of composites stepped by the action manager with a fixed frame time gives exactly the
// same inner times every run; with power-of-two durations and frames they are exact.
class CompositeDeterminismTest : public ActionIntervalTest {
protected:
    struct Tree {
        TracingInterval* a;
        TracingInterval* b;
        TracingInterval* c;
        LKRepeat* root;
    };

    // Sequence of spawn(a 1 s, b 2 s), then c 2 s reversed: 2 + 2 = 4 s, repeated twice, so 8 s.
    Tree build(const std::string& prefix)
    {
        Tree tree;
        tree.a = interval(prefix + "a", 1);
        tree.b = interval(prefix + "b", 2);
        tree.c = interval(prefix + "c", 2);
        LKSpawn* spawn = LKSpawn::createWithTwoActions(tree.a, tree.b);
        LKSequence* sequence = LKSequence::create(spawn, LKReverseTime::create(tree.c), nullptr);
        tree.root = LKRepeat::create(sequence, 2);
        return tree;
    }
};

TEST_F(CompositeDeterminismTest, FixedFramesGiveExactTimes)
{
    LKActionManager* manager = new LKActionManager();
    Tree tree = build("");
    EXPECT_EQ(tree.root->getDuration(), 8.0f);
    manager->addAction(tree.root, target, false);
    int frames = 0;
    while (manager->numberOfRunningActionsInTarget(target) > 0 && frames < 100) {
        manager->update(0.5f);
        ++frames;
    }
    // 17 frames: one that only starts the clock, plus 8 s / 0.5 s = 16.
    EXPECT_EQ(frames, 17);
    EXPECT_EQ(tree.a->times, (std::vector<float> { 0, 0.5f, 1, 0.5f, 1 }));
    EXPECT_EQ(tree.b->times, (std::vector<float> { 0, 0.25f, 0.5f, 0.75f, 1, 0.25f, 0.5f, 0.75f, 1 }));
    // c plays reversed, from 1 to 0 in each run. The extra 0 and 1 come from the change between
    // runs.
    EXPECT_EQ(tree.c->times, (std::vector<float> { 1, 0.75f, 0.5f, 0.25f, 0, 0, 1, 0.75f, 0.5f, 0.25f, 0 }));
    manager->release();
}

TEST_F(CompositeDeterminismTest, TwoTreesStepTogetherAlikeBitForBit)
{
    LKActionManager* manager = new LKActionManager();
    LKNode* other = new LKNode();
    Tree first = build("");
    Tree second = build("second.");
    manager->addAction(first.root, target, false);
    manager->addAction(second.root, other, false);
    // 600 frames of 1/60 s give about 10 s, more than the 8 s needed, so both trees finish. Their
    // times must then match exactly.
    for (int frame = 0; frame < 600; ++frame)
        manager->update(1.0f / 60.0f);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(target), 0u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(other), 0u);
    EXPECT_FALSE(first.a->times.empty());
    EXPECT_EQ(first.a->times, second.a->times);
    EXPECT_EQ(first.b->times, second.b->times);
    EXPECT_EQ(first.c->times, second.c->times);
    EXPECT_EQ(first.c->times.back(), 0.0f);
    EXPECT_EQ(first.b->times.back(), 1.0f);
    manager->release();
    other->release();
}

} // namespace
