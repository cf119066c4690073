/*
 * Tests an action manager that keeps one record per target, steps each target's actions once per
 * frame, and releases actions and targets when they finish or are removed. SetUp pushes an
 * autorelease pool that frame pops, so actions added through run end up with only the manager's
 * reference. LoggingTarget and LoggingAction append start, step, stop and destroyed events to a
 * shared Log. The expectations compare that sequence, and retain counts, to pin down order and
 * ownership. Many cases set an onStep callback that changes the manager in the middle of update,
 * to check that the walk over records and actions stays consistent.
 */
#include "ActionTestSupport.h"
#include "lark.h"

#include <gtest/gtest.h>

using namespace lark;
using lark::testing::Log;
using lark::testing::LoggingAction;
using lark::testing::LoggingTarget;

namespace {

class ActionManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pool pushed here collects the autoreleased actions made by run; frame pops it after
        // the first update.
        LKPoolManager::sharedPoolManager()->push();
        manager = new LKActionManager();
        a = new LoggingTarget("A", &log);
        b = new LoggingTarget("B", &log);
    }

    // The manager goes first so its references to targets are dropped; each target's own release
    // is then its last one.
    void TearDown() override
    {
        // Some tests release the manager themselves and null the pointer, and one test nulls a, so
        // each release is guarded.
        if (manager)
            manager->release();
        LKPoolManager::purgePoolManager();
        if (a)
            a->release();
        if (b)
            b->release();
    }

    // Added actions are autoreleased: only the manager keeps them once the pool drains.
    LoggingAction* run(const std::string& name, LKNode* target, int stepsToFinish = -1, bool paused = false)
    {
        // The default stepsToFinish of -1 is used for actions the tests expect to keep running
        // across frames.
        LoggingAction* action = LoggingAction::create(name, &log, stepsToFinish);
        // paused only applies when the target has no record yet; an existing record keeps its own
        // state.
        manager->addAction(action, target, paused);
        return action;
    }

    void frame(float dt = 0.1f)
    {
        manager->update(dt);
        // Popping drains the SetUp pool, so from then on an action added before it lives only as
        // long as the manager keeps it.
        LKPoolManager::sharedPoolManager()->pop();
    }

    Log log;
    LKActionManager* manager = nullptr;
    LoggingTarget* a = nullptr;
    LoggingTarget* b = nullptr;
};

TEST_F(ActionManagerTest, AddingStartsTheActionAndRetainsTargetAndAction)
{
    LoggingAction* action = run("x", a);
    EXPECT_EQ(log, Log { "x.start" });
    EXPECT_EQ(action->getTarget(), a);
    // Two references: the pending autorelease from create plus the manager's.
    EXPECT_EQ(action->retainCount(), 2u);
    // The fixture's own reference plus the one held by the manager's record for this target.
    EXPECT_EQ(a->retainCount(), 2u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 1u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(b), 0u);

    run("y", a);
    EXPECT_EQ(a->retainCount(), 2u) << "one record per target";
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 2u);
}

TEST_F(ActionManagerTest, StepsEveryActionOncePerFrameInOrder)
{
    run("a1", a);
    run("b1", b);
    run("a2", a);
    log.clear();
    // Traced: target A got a1 first, then B got b1, then A got a2, so the pass gives a1, a2, b1.
    frame(0.25f);
    // Targets in the order they first got actions, then each target's actions in order.
    EXPECT_EQ(log, (Log { "a1", "a2", "b1" }));
}

TEST_F(ActionManagerTest, ManyActionsOnOneTargetAllRun)
{
    for (int i = 0; i < 9; ++i)
        run("x" + std::to_string(i), a);
    log.clear();
    frame();
    EXPECT_EQ(log.size(), 9u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 9u);
}

TEST_F(ActionManagerTest, FinishedActionIsStoppedThenReleasedAndItsTargetLetGo)
{
    // With stepsToFinish 2 the action is done after the second frame's step; the manager stops it
    // and, holding the last reference, destroys it in that frame.
    run("x", a, 2);
    frame();
    frame();
    EXPECT_EQ(log, (Log { "x.start", "x", "x", "x.stop", "x.destroyed" }));
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 0u);
    // Back to the fixture's single reference once the empty record is gone.
    EXPECT_EQ(a->retainCount(), 1u);
}

TEST_F(ActionManagerTest, RemovedActionIsReleasedWithoutBeingStopped)
{
    LoggingAction* x = run("x", a);
    run("y", a);
    frame();
    log.clear();

    // x is destroyed at once because the first frame already drained the pool; no x.stop appears.
    manager->removeAction(x);
    EXPECT_EQ(log, Log { "x.destroyed" });
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 1u);
    frame();
    EXPECT_EQ(log, (Log { "x.destroyed", "y" }));
}

TEST_F(ActionManagerTest, RemovingTheLastActionLetsTheTargetGo)
{
    LoggingAction* x = run("x", a);
    // Drained by hand so the manager holds the only reference before removal.
    LKPoolManager::sharedPoolManager()->pop();
    manager->removeAction(x);
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 0u);
}

TEST_F(ActionManagerTest, RemoveActionLooksInTheListOfTheTargetItWasStartedOn)
{
    LoggingAction* x = run("x", a);
    // Restarted elsewhere by hand: the manager now looks for it under B, where it is not.
    x->startWithTarget(b);
    manager->removeAction(x);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 1u);

    LoggingAction* stray = LoggingAction::create("stray", &log);
    // An action the manager never took, with no target and then with target A, is removed from
    // nothing.
    manager->removeAction(stray);
    stray->startWithTarget(a);
    manager->removeAction(stray);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 1u);
}

TEST_F(ActionManagerTest, TagLookupAndRemovalTakeTheFirstMatchOnly)
{
    LoggingAction* first = run("first", a);
    LoggingAction* second = run("second", a);
    LoggingAction* third = run("third", a);
    first->setTag(5);
    second->setTag(5);
    third->setTag(6);

    EXPECT_EQ(manager->getActionByTag(5, a), first);
    EXPECT_EQ(manager->getActionByTag(6, a), third);
    EXPECT_EQ(manager->getActionByTag(7, a), nullptr);
    EXPECT_EQ(manager->getActionByTag(5, b), nullptr);
    EXPECT_EQ(manager->getActionByTag(5, nullptr), nullptr);

    // Only first is removed, so second becomes the first match for tag 5.
    manager->removeActionByTag(5, a);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 2u);
    EXPECT_EQ(manager->getActionByTag(5, a), second);
    manager->removeActionByTag(7, a);
    manager->removeActionByTag(5, b);
    manager->removeActionByTag(5, nullptr);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 2u);
}

TEST_F(ActionManagerTest, RemoveByTagSkipsActionsStartedOnAnotherTarget)
{
    LoggingAction* moved = run("moved", a);
    LoggingAction* kept = run("kept", a);
    moved->setTag(1);
    kept->setTag(1);
    moved->startWithTarget(b);
    // moved is skipped because its start target is B, and kept is removed; getActionByTag still
    // finds moved in A's list, so lookup does not check the start target.
    manager->removeActionByTag(1, a);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 1u);
    EXPECT_EQ(manager->getActionByTag(1, a), moved);
}

TEST_F(ActionManagerTest, RemovingAllActionsOfATargetLeavesOthersRunning)
{
    run("a1", a);
    run("a2", a);
    run("b1", b);
    // Drained so removals destroy the actions inside the call.
    LKPoolManager::sharedPoolManager()->pop();
    log.clear();

    manager->removeAllActionsFromTarget(a);
    // A's actions are destroyed newest first.
    EXPECT_EQ(log, (Log { "a2.destroyed", "a1.destroyed" }));
    EXPECT_EQ(a->retainCount(), 1u);
    // A target with no record left and a null target are both ignored.
    manager->removeAllActionsFromTarget(a);
    manager->removeAllActionsFromTarget(nullptr);
    frame();
    EXPECT_EQ(log.back(), "b1");

    manager->removeAllActions();
    EXPECT_EQ(b->retainCount(), 1u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(b), 0u);
}

TEST_F(ActionManagerTest, PausedTargetsAreNotStepped)
{
    run("a1", a);
    // B's record is created paused, so b1 is not stepped.
    run("b1", b, -1, true);
    log.clear();
    frame();
    EXPECT_EQ(log, Log { "a1" });

    // An existing record keeps its paused state whatever the new action says.
    run("b2", b, -1, false);
    // Now both targets are paused and the next frame logs nothing.
    manager->pauseTarget(a);
    log.clear();
    frame();
    EXPECT_TRUE(log.empty());

    manager->resumeTarget(a);
    manager->resumeTarget(b);
    frame();
    EXPECT_EQ(log, (Log { "a1", "b1", "b2" }));
}

TEST_F(ActionManagerTest, PausingATargetWithoutActionsDoesNotCarryOver)
{
    // Pausing a target with no record leaves nothing behind, so x's record starts unpaused.
    manager->pauseTarget(a);
    manager->resumeTarget(nullptr);
    run("x", a);
    log.clear();
    frame();
    EXPECT_EQ(log, Log { "x" });
}

TEST_F(ActionManagerTest, PauseAllThenResumeRestoresOnlyTheTargetsThatWereRunning)
{
    // The test owns c and removes its actions before releasing it.
    LoggingTarget* c = new LoggingTarget("C", &log);
    run("a1", a);
    run("b1", b, -1, true);
    run("c1", c);

    // The set holds only targets that were running, so B, already paused, is left out; it is
    // autoreleased, hence the retain to keep it past the next frame's pop.
    LKSet* paused = manager->pauseAllRunningActions();
    ASSERT_NE(paused, nullptr);
    EXPECT_EQ(paused->autoreleaseCount(), 1u);
    paused->retain();
    EXPECT_EQ(paused->count(), 2u);
    EXPECT_TRUE(paused->containsObject(a));
    EXPECT_TRUE(paused->containsObject(c));
    log.clear();
    frame();
    EXPECT_TRUE(log.empty());

    // Only A and C are resumed; B stays paused from run, and a null set is ignored.
    manager->resumeTargets(paused);
    manager->resumeTargets(nullptr);
    frame();
    EXPECT_EQ(log, (Log { "a1", "c1" }));
    paused->release();
    manager->removeAllActionsFromTarget(c);
    c->release();
}

TEST_F(ActionManagerTest, NullActionOrTargetIsRefused)
{
    LoggingAction* x = LoggingAction::create("x", &log);
    // Each call with a null action or target is refused and changes nothing.
    manager->addAction(nullptr, a, false);
    manager->addAction(x, nullptr, false);
    manager->removeAction(nullptr);
    manager->pauseTarget(nullptr);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(nullptr), 0u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 0u);
    EXPECT_EQ(x->getTarget(), nullptr);
    EXPECT_EQ(a->retainCount(), 1u);
    // With no records the result is an empty set, not null.
    EXPECT_EQ(manager->pauseAllRunningActions()->count(), 0u);
    frame();
}

TEST_F(ActionManagerTest, ActionRemovingItselfSurvivesItsStepAndTheNextStillRuns)
{
    LoggingAction* x = run("x", a);
    run("y", a);
    frame();
    log.clear();
    // The callback captures by reference, so x and manager are read at step time.
    x->onStep = [&] {
        manager->removeAction(x);
        // Still here until the step returns.
        log.push_back(x->name + ".alive");
    };
    frame();
    // x.destroyed comes after x.alive, so the manager lets go of the stepping action only once its
    // step returns, before y runs.
    EXPECT_EQ(log, (Log { "x", "x.alive", "x.destroyed", "y" }));
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 1u);
}

TEST_F(ActionManagerTest, ActionRemovingTheFirstActionWhileSteppingLaterOnesSkipsNone)
{
    LoggingAction* x = run("x", a);
    LoggingAction* y = run("y", a);
    run("z", a);
    frame();
    log.clear();
    // x is removed while y is stepping; z after it is still stepped in the same pass.
    y->onStep = [&] { manager->removeAction(x); };
    frame();
    EXPECT_EQ(log, (Log { "x", "y", "x.destroyed", "z" }));
}

TEST_F(ActionManagerTest, FinishedActionRemovingItselfInItsLastStepIsNotStopped)
{
    LoggingAction* x = run("x", a, 1);
    run("y", a);
    // x is done after one step but removes itself during it, so the manager does not stop it.
    x->onStep = [&] { manager->removeAction(x); };
    // Drained so destruction shows up inside the frame.
    LKPoolManager::sharedPoolManager()->pop();
    log.clear();
    frame();
    EXPECT_EQ(log, (Log { "x", "x.destroyed", "y" }));
}

TEST_F(ActionManagerTest, ActionRemovingAllOfItsTargetThenAddingOneKeepsTheRecord)
{
    LoggingAction* x = run("x", a);
    run("y", a);
    frame();
    log.clear();
    // The record for A survives the removal because an action is added to it before the step ends.
    x->onStep = [&] {
        manager->removeAllActionsFromTarget(a);
        run("n", a);
    };
    frame();
    // y is gone; the new action waits for the next frame.
    EXPECT_EQ(log, (Log { "x", "y.destroyed", "n.start", "x.destroyed" }));
    // Still one reference from the single record, plus the fixture's.
    EXPECT_EQ(a->retainCount(), 2u);
    log.clear();
    frame();
    EXPECT_EQ(log, Log { "n" });
}

TEST_F(ActionManagerTest, ActionRemovingAllOfItsTargetEndsTheRecordAfterItsTurn)
{
    LoggingAction* x = run("x", a);
    run("y", a);
    run("b1", b);
    frame();
    log.clear();
    x->onStep = [&] {
        manager->removeAllActionsFromTarget(a);
        // During x's step the record still holds A.
        EXPECT_EQ(a->retainCount(), 2u);
    };
    frame();
    EXPECT_EQ(log, (Log { "x", "y.destroyed", "x.destroyed", "b1" }));
    // After x's turn the now empty record is dropped and releases A.
    EXPECT_EQ(a->retainCount(), 1u);
}

TEST_F(ActionManagerTest, TargetDroppedByItsOwnerLivesUntilItsRecordEnds)
{
    LoggingAction* x = run("x", a);
    run("b1", b);
    frame();
    log.clear();
    x->onStep = [&] {
        // Like a node removing itself from its parent with cleanup.
        manager->removeAllActionsFromTarget(a);
        // a is nulled so TearDown skips it; A.destroyed logs after x.destroyed, once the record
        // ends after the step.
        a->release();
        a = nullptr;
        log.push_back("after");
    };
    frame();
    EXPECT_EQ(log, (Log { "x", "after", "x.destroyed", "A.destroyed", "b1" }));
}

TEST_F(ActionManagerTest, ActionRemovingAllActionsOfOtherTargetsKeepsTheWalkRight)
{
    LoggingTarget* c = new LoggingTarget("C", &log);
    run("a1", a);
    LoggingAction* b1 = run("b1", b);
    run("c1", c);
    frame();
    log.clear();
    // a1 has already run this pass and c1 has not; c1 must be skipped without losing b1's place.
    b1->onStep = [&] {
        manager->removeAllActionsFromTarget(a);
        manager->removeAllActionsFromTarget(c);
    };
    frame();
    EXPECT_EQ(log, (Log { "a1", "b1", "a1.destroyed", "c1.destroyed" }));
    log.clear();
    frame();
    EXPECT_EQ(log, Log { "b1" });
    // Only the test's reference remains once C's record is gone.
    EXPECT_EQ(c->retainCount(), 1u);
    c->release();
}

TEST_F(ActionManagerTest, ActionsAddedDuringTheStepRunInTheSamePass)
{
    LoggingTarget* c = new LoggingTarget("C", &log);
    LoggingAction* x = run("x", a);
    run("b1", b);
    frame();
    log.clear();
    // Guard so the callback adds actions only on its first call.
    bool once = true;
    x->onStep = [&] {
        if (!once)
            return;
        once = false;
        run("own", a);
        run("other", b);
        run("fresh", c);
    };
    frame();
    // Traced: new actions start at once; own runs after x on A, other after b1 on B, and fresh on
    // a new target C at the end of the same pass.
    EXPECT_EQ(log, (Log { "x", "own.start", "other.start", "fresh.start", "own", "b1", "other", "fresh" }));
    manager->removeAllActionsFromTarget(c);
    c->release();
}

TEST_F(ActionManagerTest, ActionRemovingEverythingDuringItsStep)
{
    LoggingAction* x = run("x", a);
    run("y", a);
    run("b1", b);
    frame();
    log.clear();
    x->onStep = [&] { manager->removeAllActions(); };
    frame();
    // Every other action is destroyed inside the call; x goes last, after its step returns.
    EXPECT_EQ(log, (Log { "x", "y.destroyed", "b1.destroyed", "x.destroyed" }));
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(b->retainCount(), 1u);
}

TEST_F(ActionManagerTest, DestroyingTheManagerReleasesActionsAndTargets)
{
    run("x", a);
    run("y", b);
    // Drained so releasing the manager destroys the actions at once.
    LKPoolManager::sharedPoolManager()->pop();
    log.clear();
    manager->release();
    manager = nullptr;
    EXPECT_EQ(log, (Log { "x.destroyed", "y.destroyed" }));
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(b->retainCount(), 1u);
}

TEST_F(ActionManagerTest, SpeedRunsUnderTheManager)
{
    LoggingAction* inner = LoggingAction::create("inner", &log, 2);
    // Extra reference so inner can be read after the manager lets the speed action go.
    inner->retain();
    manager->addAction(LKSpeed::create(inner, 2.0f), a, false);
    frame(0.25f);
    frame(0.25f);
    // Each 0.25 frame is doubled to 0.5 before reaching inner.
    EXPECT_EQ(inner->dts, (std::vector<float> { 0.5f, 0.5f }));
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 0u);
    EXPECT_EQ(log.back(), "inner.stop");
    // Only the test's own reference is left; the wrapper and the manager have released theirs.
    EXPECT_EQ(inner->retainCount(), 1u);
    inner->release();
}

} // namespace
