/*
 * Tests LKScheduler through a Probe object and a HookedEngine. Each Probe writes its update and
 * timer calls into the fixture's shared log and keeps the times it was given. HookedEngine records
 * script calls and can run a hook from inside a script timer. A test makes probes with probe(),
 * schedules updates, selector timers or script entries, and drives them with update(dt) or
 * frames(). It then compares the log, the recorded elapsed times, the retain counts and the
 * engine's calls. SetUp installs the engine before it creates the scheduler, and TearDown releases
 * the scheduler before the probes so that its records let go of them first.
 */
#include "RecordingScriptEngine.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace lark;
using lark::testing::RecordingScriptEngine;

namespace {

// Records its updates and timer calls into a shared log, and runs a hook from each.
class Probe : public LKObject {
public:
    // Keeps a pointer to the fixture's log without owning it. As the tests show, a probe starts
    // with one retain, which belongs to the fixture.
    Probe(std::string name, std::vector<std::string>* log)
        : name(std::move(name))
        , log(log)
    {
    }

    // Logs the bare name, so the log can tell update calls apart from timer calls, which are
    // logged as "name.tick" and "name.tock". The hook runs after logging, so anything it changes
    // in the scheduler comes after this call in the log.
    void update(float dt) override
    {
        log->push_back(name);
        updateDts.push_back(dt);
        if (onUpdate)
            onUpdate();
    }
    // Timer callback reached through kTick. It stores the elapsed time the scheduler passes in,
    // which is the time since the last fire or since the clock started.
    void tick(float elapsed)
    {
        log->push_back(name + ".tick");
        tickElapsed.push_back(elapsed);
        if (onTick)
            onTick();
    }
    // Second timer callback, reached through kTock, so that one target can hold two separate
    // timers.
    void tock(float elapsed)
    {
        log->push_back(name + ".tock");
        tockElapsed.push_back(elapsed);
        if (onTock)
            onTock();
    }

    std::string name;
    std::vector<std::string>* log;
    std::vector<float> updateDts;
    std::vector<float> tickElapsed;
    std::vector<float> tockElapsed;
    // These hooks run inside the scheduler's own pass, which lets tests schedule or unschedule
    // while the pass is walking its lists.
    std::function<void()> onUpdate;
    std::function<void()> onTick;
    std::function<void()> onTock;
};

// Two distinct selectors on the same class, so a timer record can hold more than one timer.
const SEL_SCHEDULE kTick = schedule_selector(Probe::tick);
const SEL_SCHEDULE kTock = schedule_selector(Probe::tock);

// Lets a test act from inside a script timer.
class HookedEngine : public RecordingScriptEngine {
public:
    // The base call records the call before the hook runs, so a hook that changes the scheduler
    // never hides the call that triggered it.
    int executeSchedule(int handler, float dt, LKNode* node) override
    {
        int result = RecordingScriptEngine::executeSchedule(handler, dt, node);
        if (onSchedule)
            onSchedule(handler);
        return result;
    }
    std::function<void(int)> onSchedule;
};

class SchedulerTest : public ::testing::Test {
protected:
    // The pool is pushed first so that anything the scheduler autoreleases has a pool. The engine
    // is installed before the scheduler so that script entries reach it.
    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        engine = new HookedEngine();
        LKScriptEngineManager::sharedManager()->setScriptEngine(engine);
        scheduler = new LKScheduler();
    }

    // The scheduler is released first so its records drop their retains on the probes. Tests that
    // destroy the scheduler themselves set it to null to skip this step.
    void TearDown() override
    {
        if (scheduler)
            scheduler->release();
        for (Probe* p : probes)
            p->release();
        LKPoolManager::purgePoolManager();
        LKScriptEngineManager::purgeSharedManager();
    }

    // The fixture owns one reference to each probe and releases it in TearDown, so a retain count
    // of 1 means no scheduler record holds the probe.
    Probe* probe(const std::string& name)
    {
        probes.push_back(new Probe(name, &log));
        return probes.back();
    }

    // Each frame ends with a drain of the autorelease pool, as the director's loop does.
    void frames(int count, float dt)
    {
        for (int i = 0; i < count; ++i) {
            scheduler->update(dt);
            LKPoolManager::sharedPoolManager()->pop();
        }
    }

    // Keeps only executeSchedule calls, in call order, and returns their handler ids (field a).
    std::vector<int> scheduleCalls() const
    {
        std::vector<int> handlers;
        for (const auto& call : engine->calls) {
            if (call.name == "executeSchedule")
                handlers.push_back(call.a);
        }
        return handlers;
    }

    HookedEngine* engine = nullptr;
    LKScheduler* scheduler = nullptr;
    std::vector<Probe*> probes;
    std::vector<std::string> log;
};

// Expected order: the system priority first, then ascending priority. The two -3 updates run in
// the order they were scheduled.
TEST_F(SchedulerTest, UpdatesRunByPriorityThenInSchedulingOrder)
{
    Probe* p5 = probe("p5");
    Probe* m3a = probe("m3a");
    Probe* z = probe("z");
    Probe* m3b = probe("m3b");
    Probe* system = probe("system");
    Probe* p1 = probe("p1");
    scheduler->scheduleUpdateForTarget(p5, 5, false);
    scheduler->scheduleUpdateForTarget(m3a, -3, false);
    scheduler->scheduleUpdateForTarget(z, 0, false);
    scheduler->scheduleUpdateForTarget(m3b, -3, false);
    scheduler->scheduleUpdateForTarget(system, kLKPrioritySystem, false);
    scheduler->scheduleUpdateForTarget(p1, 1, false);

    scheduler->update(0.5f);
    EXPECT_EQ(log, (std::vector<std::string> { "system", "m3a", "m3b", "z", "p1", "p5" }));
    EXPECT_EQ(p5->updateDts, std::vector<float> { 0.5f });
}

// Scheduling a again with priority 10 does not move it: a still runs before b (5). Scheduling it
// again with paused=true does set paused. A retain count of 2 shows that neither call added a
// retain.
TEST_F(SchedulerTest, SchedulingAnUpdateAgainKeepsItsPriorityAndTakesThePausedFlag)
{
    Probe* a = probe("a");
    Probe* b = probe("b");
    scheduler->scheduleUpdateForTarget(a, 0, false);
    scheduler->scheduleUpdateForTarget(b, 5, false);
    scheduler->scheduleUpdateForTarget(a, 10, false);
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string> { "a", "b" }));

    scheduler->scheduleUpdateForTarget(a, 0, true);
    EXPECT_TRUE(scheduler->isTargetPaused(a));
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string> { "b" });
    EXPECT_EQ(a->retainCount(), 2u);
}

// Each record retains its target once. Here that is one update entry plus one timer record, for a
// count of 3. The timer record gives its retain back only when its last timer goes.
TEST_F(SchedulerTest, SchedulingRetainsTargetsAndUnschedulingReleasesThem)
{
    Probe* a = probe("a");
    scheduler->scheduleUpdateForTarget(a, 0, false);
    scheduler->scheduleSelector(kTick, a, 0.0f, false);
    scheduler->scheduleSelector(kTock, a, 0.0f, false);
    EXPECT_EQ(a->retainCount(), 3u);

    scheduler->unscheduleSelector(kTick, a);
    EXPECT_EQ(a->retainCount(), 3u);
    scheduler->unscheduleSelector(kTock, a);
    EXPECT_EQ(a->retainCount(), 2u);
    scheduler->unscheduleUpdateForTarget(a);
    EXPECT_EQ(a->retainCount(), 1u);
}

// Fire times are measured from the timer's first frame, which only starts its clock.
TEST_F(SchedulerTest, TimersFireByIntervalRepeatAndDelay)
{
    const struct {
        const char* name;
        float interval;
        unsigned int repeat;
        float delay;
        std::vector<float> fireTimes;
        std::vector<float> elapsed;
    } cases[] = {
        { "interval 1, repeat 2, delay 0.5", 1.0f, 2, 0.5f, { 0.5f, 1.5f, 2.5f }, { 0.5f, 1.0f, 1.0f } },
        { "interval 0.5 forever", 0.5f, kLKRepeatForever, 0.0f, { 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f },
            { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { "once after a delay", 0.0f, 0, 1.0f, { 1.0f }, { 1.0f } },
        { "repeat 0 without delay", 0.5f, 0, 0.0f, { 0.5f }, { 0.5f } },
        { "forever after a delay", 1.0f, kLKRepeatForever, 0.25f, { 0.25f, 1.25f, 2.25f },
            { 0.25f, 1.0f, 1.0f } },
        { "repeat 1, interval 0.75", 0.75f, 1, 0.0f, { 0.75f, 1.5f }, { 0.75f, 0.75f } },
    };
    // Each case uses a fresh probe. The first update(0.25) only starts the clock, and the 12
    // frames after it run up to now = 3.0. Example, case one: the delay fires at 0.5, then every
    // 1.0 at 1.5 and 2.5, which is repeat + 1 = 3 calls.
    for (const auto& c : cases) {
        Probe* p = probe(c.name);
        std::vector<float> fireTimes;
        float now = 0.0f;
        // Captures now by reference, so each fire records the time of the frame that triggered it.
        p->onTick = [&] { fireTimes.push_back(now); };
        // Arguments are interval, repeat count, delay and paused.
        scheduler->scheduleSelector(kTick, p, c.interval, c.repeat, c.delay, false);
        scheduler->update(0.25f);
        for (int frame = 1; frame <= 12; ++frame) {
            now = frame * 0.25f;
            scheduler->update(0.25f);
        }
        EXPECT_EQ(fireTimes, c.fireTimes) << c.name;
        EXPECT_EQ(p->tickElapsed, c.elapsed) << c.name;
        // Removes the record so the count is back to 1 before the next case.
        scheduler->unscheduleAllForTarget(p);
        EXPECT_EQ(p->retainCount(), 1u) << c.name;
    }
}

// The first frame starts the clock. With interval 0 the next two frames each fire, which makes
// repeat 1 give two calls.
TEST_F(SchedulerTest, TimerWhoseRepeatsAreSpentLeavesItsScheduler)
{
    Probe* p = probe("p");
    scheduler->scheduleSelector(kTick, p, 0.0f, 1, 0.0f, false);
    frames(3, 0.1f);
    EXPECT_EQ(p->tickElapsed.size(), 2u);
    // The record went with its last timer and gave the target back.
    EXPECT_EQ(p->retainCount(), 1u);
    frames(3, 0.1f);
    EXPECT_EQ(p->tickElapsed.size(), 2u);
}

// At 0.25 per frame: frame 1 starts the clock and the elapsed time reaches 0.5 on frame 3, which
// fires once. Frames 4 and 5 find the timer gone.
TEST_F(SchedulerTest, SchedulingASelectorAgainOnlyChangesItsInterval)
{
    Probe* p = probe("p");
    scheduler->scheduleSelector(kTick, p, 0.0f, 0, 0.0f, false);
    scheduler->scheduleSelector(kTick, p, 0.5f, kLKRepeatForever, 0.0f, false);
    frames(1 + 4, 0.25f);
    // Still repeat 0: one call after 0.5 s, then gone.
    EXPECT_EQ(p->tickElapsed, std::vector<float> { 0.5f });
    EXPECT_EQ(p->retainCount(), 1u);
}

// Frame 1 starts both clocks. On frame 2 tick removes itself and tock still fires. Frame 3 runs
// only tock. The count of 2 shows the record stays while tock remains.
TEST_F(SchedulerTest, TimerThatUnschedulesItselfFinishesAndTheNextTimerStillRuns)
{
    Probe* p = probe("p");
    p->onTick = [&] {
        scheduler->unscheduleSelector(kTick, p);
        // Still alive and callable after its own removal.
        log.push_back("after");
    };
    scheduler->scheduleSelector(kTick, p, 0.0f, false);
    scheduler->scheduleSelector(kTock, p, 0.0f, false);
    frames(3, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string> { "p.tick", "after", "p.tock", "p.tock" }));
    EXPECT_EQ(p->retainCount(), 2u);
}

// Frame 2 runs p.tick, which removes every timer of p. tock is then skipped in the same pass, and
// q keeps firing. The count of 2 inside the hook shows that the record still holds p until its
// pass is over.
TEST_F(SchedulerTest, UnschedulingAllOfATargetFromItsOwnTimerRemovesTheRecordAfterItsPass)
{
    Probe* p = probe("p");
    Probe* q = probe("q");
    p->onTick = [&] {
        scheduler->unscheduleAllForTarget(p);
        EXPECT_EQ(p->retainCount(), 2u);
    };
    scheduler->scheduleSelector(kTick, p, 0.0f, false);
    scheduler->scheduleSelector(kTock, p, 0.0f, false);
    scheduler->scheduleSelector(kTick, q, 0.0f, false);
    frames(3, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string> { "p.tick", "q.tick", "q.tick" }));
    EXPECT_EQ(p->retainCount(), 1u);
}

// Frames 1 and 2 start tick's clock and fire it. The new tock then starts its clock on frame 3 and
// fires on frame 4.
TEST_F(SchedulerTest, RecordEmptiedAndRefilledDuringItsPassSurvives)
{
    Probe* p = probe("p");
    bool first = true;
    p->onTick = [&] {
        if (!first)
            return;
        first = false;
        scheduler->unscheduleAllForTarget(p);
        scheduler->scheduleSelector(kTock, p, 0.0f, false);
    };
    scheduler->scheduleSelector(kTick, p, 0.0f, false);
    frames(2, 0.1f);
    EXPECT_EQ(log, std::vector<std::string> { "p.tick" });
    // The record stayed: the new timer starts its clock, then fires.
    frames(2, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string> { "p.tick", "p.tock" }));
    EXPECT_EQ(p->retainCount(), 2u);
}

// Frame 2 fires tick, which adds tock. tock starts its clock in that same pass, so frame 3 already
// fires it.
TEST_F(SchedulerTest, TimerAddedToTheCurrentTargetRunsInTheSamePass)
{
    Probe* p = probe("p");
    int calls = 0;
    p->onTick = [&] {
        if (calls++ == 0)
            scheduler->scheduleSelector(kTock, p, 0.0f, false);
    };
    scheduler->scheduleSelector(kTick, p, 0.0f, false);
    frames(3, 0.1f);
    // Had the new timer waited for the next frame, that frame would only have started its clock.
    EXPECT_EQ(log, (std::vector<std::string> { "p.tick", "p.tick", "p.tock" }));
}

// a runs first (-1) and removes b (0). b is skipped, c (1) still runs, and b's entry goes once the
// pass ends.
TEST_F(SchedulerTest, UpdateUnscheduledDuringThePassIsNotCalledAndGoesAtItsEnd)
{
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* c = probe("c");
    a->onUpdate = [&] {
        scheduler->unscheduleUpdateForTarget(b);
        // Only marked while the pass runs: the record still holds b.
        EXPECT_EQ(b->retainCount(), 2u);
    };
    scheduler->scheduleUpdateForTarget(a, -1, false);
    scheduler->scheduleUpdateForTarget(b, 0, false);
    scheduler->scheduleUpdateForTarget(c, 1, false);
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string> { "a", "c" }));
    EXPECT_EQ(b->retainCount(), 1u);
}

// a removes itself on frame 1. b keeps running on both frames, and a's retain goes back after the
// pass.
TEST_F(SchedulerTest, UpdateThatUnschedulesItselfIsRemovedAfterThePass)
{
    Probe* a = probe("a");
    Probe* b = probe("b");
    a->onUpdate = [&] { scheduler->unscheduleUpdateForTarget(a); };
    scheduler->scheduleUpdateForTarget(a, 0, false);
    scheduler->scheduleUpdateForTarget(b, 0, false);
    frames(2, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string> { "a", "b", "b" }));
    EXPECT_EQ(a->retainCount(), 1u);
}

// Removing and adding a again in one pass leaves a in its -1 slot, so on frame 2 it still runs
// first and the new priority 10 is not used.
TEST_F(SchedulerTest, UpdateUnscheduledAndScheduledAgainInOnePassStaysWithItsOldPriority)
{
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* c = probe("c");
    b->onUpdate = [&] {
        scheduler->unscheduleUpdateForTarget(a);
        scheduler->scheduleUpdateForTarget(a, 10, false);
    };
    scheduler->scheduleUpdateForTarget(a, -1, false);
    scheduler->scheduleUpdateForTarget(b, 0, false);
    scheduler->scheduleUpdateForTarget(c, 5, false);
    frames(2, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string> { "a", "b", "c", "a", "b", "c" }));
}

// early (-5) is placed before the running entry, so the pass has already gone past it. late (5)
// lies ahead and runs this frame.
TEST_F(SchedulerTest, TargetScheduledDuringThePassRunsThisFrameOnlyWhenItComesLater)
{
    Probe* a = probe("a");
    Probe* early = probe("early");
    Probe* late = probe("late");
    bool once = true;
    a->onUpdate = [&] {
        if (!once)
            return;
        once = false;
        scheduler->scheduleUpdateForTarget(early, -5, false);
        scheduler->scheduleUpdateForTarget(late, 5, false);
    };
    scheduler->scheduleUpdateForTarget(a, 0, false);
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string> { "a", "late" }));
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string> { "early", "a", "late" }));
}

// Entry ids rise by one. The first frame only starts the clocks. The second frame calls the newest
// entry first (12 then 11), and the paused entry 13 is never called.
TEST_F(SchedulerTest, ScriptEntriesRunNewestFirstThroughTheEngine)
{
    unsigned int first = scheduler->scheduleScriptFunc(11, 0.0f, false);
    unsigned int second = scheduler->scheduleScriptFunc(12, 0.0f, false);
    unsigned int paused = scheduler->scheduleScriptFunc(13, 0.0f, true);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(paused, second + 1);

    frames(1, 0.1f);
    EXPECT_TRUE(scheduleCalls().empty());
    frames(1, 0.1f);
    EXPECT_EQ(scheduleCalls(), (std::vector<int> { 12, 11 }));
    const auto& call = engine->calls.back();
    EXPECT_EQ(call.subject, nullptr);
    EXPECT_FLOAT_EQ(call.f, 0.1f);
}

// Frames of 0.25: the clock starts on frame 1, then the entry fires on frames 3 and 5. Each call
// is passed the 0.5 s that built up, not the frame's dt.
TEST_F(SchedulerTest, ScriptEntryTimerWaitsForItsInterval)
{
    scheduler->scheduleScriptFunc(21, 0.5f, false);
    frames(1 + 4, 0.25f);
    EXPECT_EQ(scheduleCalls(), (std::vector<int> { 21, 21 }));
    for (const auto& call : engine->calls)
        EXPECT_FLOAT_EQ(call.f, 0.5f);
}

// Unscheduling only marks the entry, and an unknown id is ignored. The handler goes back to the
// engine during the next pass, in which 32 keeps running.
TEST_F(SchedulerTest, UnscheduledScriptEntryIsRemovedAtThePassAndGivesItsHandlerBack)
{
    unsigned int id = scheduler->scheduleScriptFunc(31, 0.0f, false);
    scheduler->scheduleScriptFunc(32, 0.0f, false);
    frames(1, 0.1f);
    scheduler->unscheduleScriptEntry(id);
    scheduler->unscheduleScriptEntry(id + 1000);
    EXPECT_TRUE(engine->removedHandlers.empty());

    frames(2, 0.1f);
    EXPECT_EQ(scheduleCalls(), (std::vector<int> { 32, 32 }));
    EXPECT_EQ(engine->removedHandlers, std::vector<int> { 31 });
}

// Frame A calls 42, and its hook marks 41 and adds 43. Frame B calls 42 while 43 starts its clock.
// Frame C calls 43 and then 42, newest first.
TEST_F(SchedulerTest, ScriptEntryChangesDuringThePass)
{
    unsigned int older = scheduler->scheduleScriptFunc(41, 0.0f, false);
    scheduler->scheduleScriptFunc(42, 0.0f, false);
    frames(1, 0.1f);

    bool once = true;
    engine->onSchedule = [&](int handler) {
        if (handler != 42 || !once)
            return;
        once = false;
        // The older entry is marked and skipped; the new one waits for the next frame.
        scheduler->unscheduleScriptEntry(older);
        scheduler->scheduleScriptFunc(43, 0.0f, false);
    };
    frames(1, 0.1f);
    EXPECT_EQ(scheduleCalls(), std::vector<int> { 42 });
    EXPECT_EQ(engine->removedHandlers, std::vector<int> { 41 });
    frames(2, 0.1f);
    EXPECT_EQ(scheduleCalls(), (std::vector<int> { 42, 42, 43, 42 }));
}

// 53 is the newest, so it runs first. Its unscheduleAll stops 52 and 51 in that pass, and all
// three handlers go back in an order the test sorts away.
TEST_F(SchedulerTest, UnschedulingAllFromAScriptEntryCallsNoRemovedEntry)
{
    scheduler->scheduleScriptFunc(51, 0.0f, false);
    scheduler->scheduleScriptFunc(52, 0.0f, false);
    scheduler->scheduleScriptFunc(53, 0.0f, false);
    frames(1, 0.1f);
    engine->onSchedule = [&](int handler) {
        if (handler == 53)
            scheduler->unscheduleAll();
    };
    frames(2, 0.1f);
    EXPECT_EQ(scheduleCalls(), std::vector<int> { 53 });
    std::vector<int> removed = engine->removedHandlers;
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<int> { 51, 52, 53 }));
}

// After resume, p's update runs and then its timer. This shows that updates come before timers
// within a frame.
TEST_F(SchedulerTest, PausingATargetStopsItsTimersAndUpdateUntilResumed)
{
    Probe* p = probe("p");
    Probe* other = probe("other");
    scheduler->scheduleUpdateForTarget(p, 0, false);
    scheduler->scheduleSelector(kTick, p, 0.0f, false);
    scheduler->scheduleUpdateForTarget(other, 0, false);
    frames(1, 0.1f);
    log.clear();

    scheduler->pauseTarget(p);
    EXPECT_TRUE(scheduler->isTargetPaused(p));
    EXPECT_FALSE(scheduler->isTargetPaused(other));
    frames(2, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string> { "other", "other" }));

    scheduler->resumeTarget(p);
    EXPECT_FALSE(scheduler->isTargetPaused(p));
    log.clear();
    frames(1, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string> { "p", "other", "p.tick" }));
}

// An unknown target and null both report not paused. pauseTarget on a target with no record
// creates none.
TEST_F(SchedulerTest, PausedStateOfTargetsWithOnlyTimersOrOnlyAnUpdate)
{
    Probe* never = probe("never");
    Probe* timerOnly = probe("timerOnly");
    Probe* updateOnly = probe("updateOnly");
    Probe* both = probe("both");
    EXPECT_FALSE(scheduler->isTargetPaused(never));
    EXPECT_FALSE(scheduler->isTargetPaused(nullptr));

    scheduler->scheduleSelector(kTick, timerOnly, 0.0f, true);
    scheduler->scheduleUpdateForTarget(updateOnly, 0, true);
    EXPECT_TRUE(scheduler->isTargetPaused(timerOnly));
    EXPECT_TRUE(scheduler->isTargetPaused(updateOnly));

    // The timer record answers first.
    scheduler->scheduleSelector(kTick, both, 0.0f, false);
    scheduler->scheduleUpdateForTarget(both, 0, true);
    EXPECT_FALSE(scheduler->isTargetPaused(both));

    // An existing timer record keeps its paused state.
    scheduler->scheduleSelector(kTock, timerOnly, 0.0f, false);
    EXPECT_TRUE(scheduler->isTargetPaused(timerOnly));

    scheduler->pauseTarget(never);
    EXPECT_FALSE(scheduler->isTargetPaused(never));
}

// 0.2 × 0.5 = 0.1 reaches updates. The timer and the script entry start their clocks on frame 1
// and fire on frame 2 with 0.1.
TEST_F(SchedulerTest, TimeScaleReachesUpdatesTimersAndScriptEntries)
{
    Probe* p = probe("p");
    scheduler->scheduleUpdateForTarget(p, 0, false);
    scheduler->scheduleSelector(kTick, p, 0.0f, false);
    scheduler->scheduleScriptFunc(61, 0.0f, false);
    EXPECT_EQ(scheduler->getTimeScale(), 1.0f);
    scheduler->setTimeScale(0.5f);
    EXPECT_EQ(scheduler->getTimeScale(), 0.5f);

    frames(2, 0.2f);
    EXPECT_EQ(p->updateDts, (std::vector<float> { 0.1f, 0.1f }));
    EXPECT_EQ(p->tickElapsed, std::vector<float> { 0.1f });
    ASSERT_EQ(scheduleCalls(), std::vector<int> { 61 });
    EXPECT_EQ(engine->calls.back().f, 0.1f);
}

// Priority 0 and above is removed, so zero and high go. Every timer and the script entry 71 go
// too. Only low's -5 update survives.
TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityKeepsLowerUpdatesOnly)
{
    Probe* low = probe("low");
    Probe* zero = probe("zero");
    Probe* high = probe("high");
    Probe* timed = probe("timed");
    Probe* lowTimed = probe("lowTimed");
    scheduler->scheduleUpdateForTarget(low, -5, false);
    scheduler->scheduleUpdateForTarget(zero, 0, false);
    scheduler->scheduleUpdateForTarget(high, 5, false);
    scheduler->scheduleSelector(kTick, timed, 0.0f, false);
    // Timers have no priority: this target loses its timer and, with it, its low update.
    scheduler->scheduleUpdateForTarget(lowTimed, -5, false);
    scheduler->scheduleSelector(kTick, lowTimed, 0.0f, false);
    scheduler->scheduleScriptFunc(71, 0.0f, false);

    scheduler->unscheduleAllWithMinPriority(0);
    frames(2, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string> { "low", "low" }));
    EXPECT_EQ(engine->removedHandlers, std::vector<int> { 71 });
    for (Probe* p : { zero, high, timed, lowTimed })
        EXPECT_EQ(p->retainCount(), 1u) << p->name;
}

// With a minimum just above the system priority, the system update stays and p (-1) goes.
// unscheduleAll then removes the system update as well.
TEST_F(SchedulerTest, UnscheduleAllRemovesEvenTheSystemPriority)
{
    Probe* system = probe("system");
    Probe* p = probe("p");
    scheduler->scheduleUpdateForTarget(system, kLKPrioritySystem, false);
    scheduler->scheduleUpdateForTarget(p, -1, false);
    scheduler->unscheduleAllWithMinPriority(kLKPrioritySystem + 1);
    EXPECT_EQ(system->retainCount(), 2u);
    EXPECT_EQ(p->retainCount(), 1u);
    scheduler->unscheduleAll();
    EXPECT_EQ(system->retainCount(), 1u);
    frames(1, 0.1f);
    EXPECT_TRUE(log.empty());
}

// The pool is popped first, so the only references left are the ones the scheduler's records hold.
// Destroying the scheduler then gives back p and handler 81.
TEST_F(SchedulerTest, DestroyingTheSchedulerReleasesTargetsAndScriptHandlers)
{
    Probe* p = probe("p");
    scheduler->scheduleUpdateForTarget(p, 0, false);
    scheduler->scheduleSelector(kTick, p, 0.0f, false);
    scheduler->scheduleScriptFunc(81, 0.0f, false);
    LKPoolManager::sharedPoolManager()->pop();
    scheduler->release();
    scheduler = nullptr;
    EXPECT_EQ(p->retainCount(), 1u);
    EXPECT_EQ(engine->removedHandlers, std::vector<int> { 81 });
}

// Every call with a null target or selector does nothing. So does unscheduling a selector or
// script id that was never scheduled.
TEST_F(SchedulerTest, NullTargetsAndSelectorsAreIgnored)
{
    Probe* p = probe("p");
    scheduler->scheduleSelector(kTick, nullptr, 0.0f, false);
    scheduler->scheduleSelector(nullptr, p, 0.0f, false);
    scheduler->scheduleUpdateForTarget(nullptr, 0, false);
    scheduler->unscheduleSelector(kTick, nullptr);
    scheduler->unscheduleSelector(nullptr, p);
    scheduler->unscheduleSelector(kTick, p);
    scheduler->unscheduleUpdateForTarget(nullptr);
    scheduler->unscheduleAllForTarget(nullptr);
    scheduler->pauseTarget(nullptr);
    scheduler->resumeTarget(nullptr);
    scheduler->unscheduleScriptEntry(1);
    frames(2, 0.1f);
    EXPECT_EQ(p->retainCount(), 1u);
    EXPECT_TRUE(log.empty());
}

} // namespace
