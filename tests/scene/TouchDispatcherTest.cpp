/*
 * Tests LKTouchDispatcher with targeted and standard handlers. Targeted handlers get one callback
 * per touch and claim a touch by returning true from began. They then get its later phases, and if
 * they swallow, standard handlers do not see it. Standard handlers get the set of touches still
 * left, and they are skipped when none are left. In these tests both kinds are called newest first
 * whatever their priority, and adds or removes made inside a callback take effect only when the
 * dispatch ends. RecordingDelegate logs every callback into a CallLog that take() hands over. The
 * fixture makes two touches ordered by address so that set walks are predictable.
 */
#include "base/LKArray.h"
#include "base/LKAutoreleasePool.h"
#include "base/LKSet.h"
#include "platform/LKEGLViewProtocol.h"
#include "scene/LKTouch.h"
#include "scene/LKTouchDelegateProtocol.h"
#include "scene/LKTouchDispatcher.h"
#include "scene/LKTouchHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace lark;

namespace {

// Every callback of every delegate, in order: "A began 0" names the delegate, the call and the touch
// (or "A touchesBegan 0,1" with the slots of the set).
using CallLog = std::vector<std::string>;

// Derives from LKObject so that the handlers can retain it.
class RecordingDelegate : public LKObject, public LKTouchDelegate {
public:
    RecordingDelegate(const char* name, CallLog* log)
        : m_name(name)
        , m_log(log)
    {
    }

    // Returned from began as the claim. claimsOnly narrows it by touch ID, which the fixture sets
    // to the slot.
    bool claims = true;
    // When 0 or more, only the touch of that slot is claimed.
    int claimsOnly = -1;
    // Runs inside every callback, after it is logged.
    std::function<void()> onCall;

    // Logs before deciding, so a refused touch still shows its began call.
    bool lkTouchBegan(LKTouch* touch, LKEvent*) override
    {
        one("began", touch);
        return claims && (claimsOnly < 0 || claimsOnly == touch->getID());
    }
    void lkTouchMoved(LKTouch* touch, LKEvent*) override { one("moved", touch); }
    void lkTouchEnded(LKTouch* touch, LKEvent*) override { one("ended", touch); }
    void lkTouchCancelled(LKTouch* touch, LKEvent*) override { one("cancelled", touch); }
    void lkTouchesBegan(LKSet* touches, LKEvent*) override { all("touchesBegan", touches); }
    void lkTouchesMoved(LKSet* touches, LKEvent*) override { all("touchesMoved", touches); }
    void lkTouchesEnded(LKSet* touches, LKEvent*) override { all("touchesEnded", touches); }
    void lkTouchesCancelled(LKSet* touches, LKEvent*) override { all("touchesCancelled", touches); }

private:
    void one(const char* what, LKTouch* touch)
    {
        m_log->push_back(m_name + " " + what + " " + std::to_string(touch->getID()));
        if (onCall)
            onCall();
    }

    // Sorts the IDs so the log line does not depend on how the set orders its members.
    void all(const char* what, LKSet* touches)
    {
        std::vector<int> ids;
        for (LKObject* object : *touches)
            ids.push_back(static_cast<LKTouch*>(object)->getID());
        std::sort(ids.begin(), ids.end());
        std::string text;
        for (int id : ids)
            text += (text.empty() ? "" : ",") + std::to_string(id);
        m_log->push_back(m_name + " " + what + " " + text);
        if (onCall)
            onCall();
    }

    std::string m_name;
    CallLog* m_log;
};

// Default initializers make fresh objects for each test. TearDown releases every one of them.
class TouchDispatcherTest : public ::testing::Test {
protected:
    CallLog log;
    LKTouchDispatcher* dispatcher = new LKTouchDispatcher();
    RecordingDelegate* a = new RecordingDelegate("A", &log);
    RecordingDelegate* b = new RecordingDelegate("B", &log);
    RecordingDelegate* c = new RecordingDelegate("C", &log);
    LKTouch* touch0 = nullptr;
    LKTouch* touch1 = nullptr;
    LKSet* both = new LKSet();
    LKSet* first = new LKSet();

    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        dispatcher->init();
        // Sets walk their members by address: touch 0 comes first.
        touch0 = new LKTouch();
        touch1 = new LKTouch();
        if (touch1 < touch0)
            std::swap(touch0, touch1);
        // setTouchInfo takes the ID, then x and y. IDs 0 and 1 stand for the slots used in the
        // log.
        touch0->setTouchInfo(0, 10, 10);
        touch1->setTouchInfo(1, 20, 20);
        both->addObject(touch0);
        both->addObject(touch1);
        first->addObject(touch0);
    }

    void TearDown() override
    {
        // Hooks are cleared before anything is released, so no callback code runs against objects
        // being torn down.
        a->onCall = b->onCall = c->onCall = nullptr;
        dispatcher->release();
        for (LKObject* object : std::initializer_list<LKObject*> { a, b, c, touch0, touch1, both, first })
            object->release();
        LKPoolManager::purgePoolManager();
    }

    // Handlers start autoreleased: let the pool go so that only the dispatcher holds them.
    static void drainPool() { LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear(); }

    // Swaps the log out, so each check sees only the calls made since the previous take().
    CallLog take()
    {
        CallLog taken;
        taken.swap(log);
        return taken;
    }
};

// B is newest and swallows, so it claims touch 0 and A never sees any phase of it.
TEST_F(TouchDispatcherTest, NewestSwallowingTargetedHandlerTakesEveryTouch)
{
    dispatcher->addTargetedDelegate(a, 0, true);
    dispatcher->addTargetedDelegate(b, 0, true);
    dispatcher->touchesBegan(first, nullptr);
    dispatcher->touchesMoved(first, nullptr);
    dispatcher->touchesEnded(first, nullptr);
    EXPECT_EQ(take(), CallLog({ "B began 0", "B moved 0", "B ended 0" }));
}

// Neither swallows and both claim, so each gets began and cancelled, B before A.
TEST_F(TouchDispatcherTest, WithoutSwallowingEveryClaimantGetsTheTouchNewestFirst)
{
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addTargetedDelegate(b, 0, false);
    dispatcher->touchesBegan(first, nullptr);
    dispatcher->touchesCancelled(first, nullptr);
    EXPECT_EQ(take(), CallLog({ "B began 0", "A began 0", "B cancelled 0", "A cancelled 0" }));
}

// A refuses the touch at began, so it is never claimed and later phases skip A.
TEST_F(TouchDispatcherTest, UnclaimedTouchesGetNothingAfterTheirBegin)
{
    a->claims = false;
    dispatcher->addTargetedDelegate(a, 0, true);
    dispatcher->touchesBegan(first, nullptr);
    dispatcher->touchesMoved(first, nullptr);
    dispatcher->touchesEnded(first, nullptr);
    dispatcher->touchesCancelled(first, nullptr);
    EXPECT_EQ(take(), CallLog({ "A began 0" }));
}

// Ending touch 0 drops it from A's claimed touches, so a later move of both reaches A only for
// touch 1.
TEST_F(TouchDispatcherTest, EndedTouchLeavesTheClaimedTouches)
{
    dispatcher->addTargetedDelegate(a, 0, true);
    dispatcher->touchesBegan(both, nullptr);
    dispatcher->touchesEnded(first, nullptr);
    take();
    dispatcher->touchesMoved(both, nullptr);
    EXPECT_EQ(take(), CallLog({ "A moved 1" }));
}

// A gets began for both touches but claims and swallows only 0, so C gets the set with touch 1
// alone. On end, A gets touch 0 and C gets touch 1.
TEST_F(TouchDispatcherTest, SwallowedTouchesDoNotReachStandardHandlers)
{
    dispatcher->addStandardDelegate(c, 0);
    dispatcher->addTargetedDelegate(a, 0, true);
    a->claimsOnly = 0;
    dispatcher->touchesBegan(both, nullptr);
    EXPECT_EQ(take(), CallLog({ "A began 0", "A began 1", "C touchesBegan 1" }));
    // The caller's set is left whole.
    EXPECT_EQ(both->count(), 2u);

    dispatcher->touchesEnded(both, nullptr);
    EXPECT_EQ(take(), CallLog({ "A ended 0", "C touchesEnded 1" }));
}

// Both touches are swallowed, so C is not called with an empty set.
TEST_F(TouchDispatcherTest, StandardHandlersAreSkippedWhenEveryTouchIsSwallowed)
{
    dispatcher->addStandardDelegate(c, 0);
    dispatcher->addTargetedDelegate(a, 0, true);
    dispatcher->touchesBegan(both, nullptr);
    EXPECT_EQ(take(), CallLog({ "A began 0", "A began 1" }));
}

TEST_F(TouchDispatcherTest, OnlyTargetedHandlersLeaveTheSetAlone)
{
    dispatcher->addTargetedDelegate(a, 0, true);
    dispatcher->touchesBegan(both, nullptr);
    EXPECT_EQ(both->count(), 2u);
    EXPECT_TRUE(both->containsObject(touch0));
}

// A refuses the touch and B claims it without swallowing, so touch 0 still reaches the standard
// handler C.
TEST_F(TouchDispatcherTest, NotClaimedOrNotSwallowedTouchesReachStandardHandlers)
{
    a->claims = false;
    dispatcher->addTargetedDelegate(a, 0, true);
    dispatcher->addTargetedDelegate(b, 0, false);
    dispatcher->addStandardDelegate(c, 0);
    dispatcher->touchesBegan(first, nullptr);
    EXPECT_EQ(take(), CallLog({ "B began 0", "A began 0", "C touchesBegan 0" }));
}

// One row per phase: the phase constant and the name of the standard callback it should produce.
struct PhaseCase {
    const char* name;
    unsigned int phase;
    const char* standardCall;
};

// Through the GL view's entry points, which honour the dispatch-events switch.
void sendPhase(LKTouchDispatcher* dispatcher, unsigned int phase, LKSet* touches)
{
    // Any phase other than the three named ones is sent as cancelled.
    switch (phase) {
    case LKTOUCHBEGAN:
        dispatcher->touchesBegan(touches, nullptr);
        break;
    case LKTOUCHMOVED:
        dispatcher->touchesMoved(touches, nullptr);
        break;
    case LKTOUCHENDED:
        dispatcher->touchesEnded(touches, nullptr);
        break;
    default:
        dispatcher->touchesCancelled(touches, nullptr);
        break;
    }
}

// Lets googletest print a case by its name.
void PrintTo(const PhaseCase& c, std::ostream* os)
{
    *os << c.name;
}

const PhaseCase kPhases[] = {
    { "Began", LKTOUCHBEGAN, "touchesBegan" },
    { "Moved", LKTOUCHMOVED, "touchesMoved" },
    { "Ended", LKTOUCHENDED, "touchesEnded" },
    { "Cancelled", LKTOUCHCANCELLED, "touchesCancelled" },
};

// Each TEST_P runs once for every row of kPhases.
class TouchPhaseTest : public TouchDispatcherTest, public ::testing::WithParamInterface<PhaseCase> { };

// Both standard delegates receive the full two-touch set through the matching set callback, B
// first.
TEST_P(TouchPhaseTest, StandardHandlersGetTheMatchingSetCallNewestFirst)
{
    dispatcher->addStandardDelegate(a, 0);
    dispatcher->addStandardDelegate(b, 0);
    sendPhase(dispatcher, GetParam().phase, both);
    std::string call = GetParam().standardCall;
    EXPECT_EQ(take(), CallLog({ "B " + call + " 0,1", "A " + call + " 0,1" }));
}

// With dispatching off, no phase reaches either kind of handler.
TEST_P(TouchPhaseTest, NothingIsDispatchedWhileEventsAreOff)
{
    dispatcher->addStandardDelegate(a, 0);
    dispatcher->addTargetedDelegate(b, 0, false);
    dispatcher->setDispatchEvents(false);
    EXPECT_FALSE(dispatcher->isDispatchEvents());
    sendPhase(dispatcher, GetParam().phase, both);
    EXPECT_TRUE(take().empty());
}

// Test names take the row's name, for example Phases/TouchPhaseTest.Began.
INSTANTIATE_TEST_SUITE_P(Phases, TouchPhaseTest, ::testing::ValuesIn(kPhases),
    [](const ::testing::TestParamInfo<PhaseCase>& info) { return std::string(info.param.name); });

// Priorities -100, 100 and 5 still give newest-first order: C, B, A.
TEST_F(TouchDispatcherTest, PrioritiesDoNotChangeTheOrder)
{
    dispatcher->addStandardDelegate(a, -100);
    dispatcher->addStandardDelegate(b, 100);
    dispatcher->addStandardDelegate(c, 5);
    dispatcher->touchesBegan(first, nullptr);
    EXPECT_EQ(take(), CallLog({ "C touchesBegan 0", "B touchesBegan 0", "A touchesBegan 0" }));
}

// The second standard add of a is ignored, so a gets one touchesBegan, not two.
TEST_F(TouchDispatcherTest, AddingADelegateTwiceKeepsOneHandler)
{
    dispatcher->addStandardDelegate(a, 0);
    dispatcher->addStandardDelegate(a, 0);
    dispatcher->addTargetedDelegate(b, 0, false);
    dispatcher->addTargetedDelegate(b, 0, true);
    dispatcher->touchesBegan(first, nullptr);
    // The first targeted handler stays: it does not swallow.
    EXPECT_EQ(take(), CallLog({ "B began 0", "A touchesBegan 0" }));
}

// After the pool drains, a's count is its own retain plus one per handler, which is 3.
// removeDelegate drops both handlers, and a gets no later touches.
TEST_F(TouchDispatcherTest, HandlersHoldTheirDelegatesUntilRemoved)
{
    EXPECT_EQ(a->retainCount(), 1u);
    dispatcher->addStandardDelegate(a, 0);
    dispatcher->addTargetedDelegate(a, 0, true);
    drainPool();
    EXPECT_EQ(a->retainCount(), 3u);
    dispatcher->removeDelegate(a);
    drainPool();
    EXPECT_EQ(a->retainCount(), 1u);
    dispatcher->touchesBegan(first, nullptr);
    EXPECT_TRUE(take().empty());
}

// A null set and the phase lkTouchMax produce no calls, and a null handler is not added. A normal
// began afterwards still reaches both delegates.
TEST_F(TouchDispatcherTest, NullSetsAndUnknownPhasesAreRefused)
{
    dispatcher->addStandardDelegate(a, 0);
    dispatcher->addTargetedDelegate(b, 0, false);
    dispatcher->touches(nullptr, nullptr, LKTOUCHBEGAN);
    dispatcher->touches(both, nullptr, lkTouchMax);
    EXPECT_TRUE(take().empty());
    dispatcher->forceAddHandler(nullptr, nullptr);
    dispatcher->touches(first, nullptr, LKTOUCHBEGAN);
    EXPECT_EQ(take(), CallLog({ "B began 0", "A touchesBegan 0" }));
}

// Removing null or a delegate that was never added, and adding null, leave a as the only handler.
TEST_F(TouchDispatcherTest, RemovingUnknownOrNullDelegatesDoesNothing)
{
    dispatcher->addStandardDelegate(a, 0);
    dispatcher->removeDelegate(nullptr);
    dispatcher->removeDelegate(b);
    dispatcher->addStandardDelegate(nullptr, 0);
    dispatcher->addTargetedDelegate(nullptr, 0, true);
    dispatcher->touchesBegan(first, nullptr);
    EXPECT_EQ(take(), CallLog({ "A touchesBegan 0" }));
}

// B's removal waits for the dispatch to end, so A is still called after it. Afterwards B's handler
// is gone and only a's retain on B remains.
TEST_F(TouchDispatcherTest, DelegateRemovedInItsOwnCallbackGetsNothingAfterwards)
{
    dispatcher->addStandardDelegate(a, 0);
    dispatcher->addStandardDelegate(b, 0);
    b->onCall = [&] { dispatcher->removeDelegate(b); };
    dispatcher->touchesBegan(first, nullptr);
    // The lists stay as they were until the dispatch ends.
    EXPECT_EQ(take(), CallLog({ "B touchesBegan 0", "A touchesBegan 0" }));
    drainPool();
    EXPECT_EQ(b->retainCount(), 1u);
    dispatcher->touchesMoved(first, nullptr);
    EXPECT_EQ(take(), CallLog({ "A touchesMoved 0" }));
}

// The handlers a adds during the first began are not called in it. The next began reaches B, then
// A, then C.
TEST_F(TouchDispatcherTest, AddedDuringADispatchJoinsAfterIt)
{
    dispatcher->addTargetedDelegate(a, 0, false);
    a->onCall = [&] {
        dispatcher->addTargetedDelegate(b, 0, false);
        dispatcher->addStandardDelegate(c, 0);
    };
    dispatcher->touchesBegan(first, nullptr);
    EXPECT_EQ(take(), CallLog({ "A began 0" }));
    a->onCall = nullptr;
    dispatcher->touchesBegan(first, nullptr);
    EXPECT_EQ(take(), CallLog({ "B began 0", "A began 0", "C touchesBegan 0" }));
}

// b is added and removed within one dispatch, so when it ends b has no handler and holds only its
// own retain.
TEST_F(TouchDispatcherTest, AddedAndRemovedInOneDispatchEndsUnregistered)
{
    dispatcher->addStandardDelegate(a, 0);
    a->onCall = [&] {
        dispatcher->addStandardDelegate(b, 0);
        dispatcher->removeDelegate(b);
    };
    dispatcher->touchesBegan(first, nullptr);
    a->onCall = nullptr;
    take();
    dispatcher->touchesBegan(first, nullptr);
    EXPECT_EQ(take(), CallLog({ "A touchesBegan 0" }));
    drainPool();
    EXPECT_EQ(b->retainCount(), 1u);
}

// Removing and adding a again within one dispatch leaves one handler, so a's count is 2 after the
// drain.
TEST_F(TouchDispatcherTest, RemovedAndAddedAgainInOneDispatchStaysRegistered)
{
    dispatcher->addStandardDelegate(a, 0);
    a->onCall = [&] {
        dispatcher->removeDelegate(a);
        dispatcher->addStandardDelegate(a, 0);
    };
    dispatcher->touchesBegan(first, nullptr);
    a->onCall = nullptr;
    take();
    dispatcher->touchesBegan(first, nullptr);
    EXPECT_EQ(take(), CallLog({ "A touchesBegan 0" }));
    drainPool();
    EXPECT_EQ(a->retainCount(), 2u);
}

// removeAll takes effect at the end of the dispatch. A is still called in it, and afterwards
// nothing is registered.
TEST_F(TouchDispatcherTest, RemoveAllDuringADispatchWaitsForItsEnd)
{
    dispatcher->addStandardDelegate(a, 0);
    dispatcher->addStandardDelegate(b, 0);
    b->onCall = [&] { dispatcher->removeAllDelegates(); };
    dispatcher->touchesBegan(first, nullptr);
    EXPECT_EQ(take(), CallLog({ "B touchesBegan 0", "A touchesBegan 0" }));
    dispatcher->touchesBegan(first, nullptr);
    EXPECT_TRUE(take().empty());
    drainPool();
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(b->retainCount(), 1u);
}

// The inner move still reaches A, because the removal waits for the outer dispatch to end. The
// outer began then finishes with A before A goes.
TEST_F(TouchDispatcherTest, DispatchFromInsideACallbackKeepsTheOuterWalkSafe)
{
    dispatcher->addStandardDelegate(a, 0);
    dispatcher->addStandardDelegate(b, 0);
    bool inner = false;
    b->onCall = [&] {
        if (inner)
            return;
        inner = true;
        dispatcher->removeDelegate(a);
        dispatcher->touchesMoved(first, nullptr);
    };
    dispatcher->touchesBegan(first, nullptr);
    // A is removed only once the outer dispatch ends.
    EXPECT_EQ(
        take(), CallLog({ "B touchesBegan 0", "B touchesMoved 0", "A touchesMoved 0", "A touchesBegan 0" }));
    b->onCall = nullptr;
    dispatcher->touchesEnded(first, nullptr);
    EXPECT_EQ(take(), CallLog({ "B touchesEnded 0" }));
}

// findHandler searches the given list by delegate and returns null on an empty list.
// handlerWithDelegate stores the priority and the delegate.
TEST_F(TouchDispatcherTest, FindHandlerLooksInTheGivenList)
{
    LKArray* handlers = LKArray::create();
    EXPECT_EQ(dispatcher->findHandler(handlers, a), nullptr);
    LKTouchHandler* handler = LKStandardTouchHandler::handlerWithDelegate(a, 3);
    handlers->addObject(handler);
    EXPECT_EQ(dispatcher->findHandler(handlers, a), handler);
    EXPECT_EQ(handler->getPriority(), 3);
    EXPECT_EQ(handler->getDelegate(), a);
}

// Handlers go in by ascending priority (b 1, c 3, a 5). The second handler for c is refused,
// otherwise it would sit at index 0 with priority 0.
TEST_F(TouchDispatcherTest, ForceAddHandlerOrdersByPriority)
{
    LKArray* handlers = LKArray::create();
    dispatcher->forceAddHandler(LKStandardTouchHandler::handlerWithDelegate(a, 5), handlers);
    dispatcher->forceAddHandler(LKStandardTouchHandler::handlerWithDelegate(b, 1), handlers);
    dispatcher->forceAddHandler(LKStandardTouchHandler::handlerWithDelegate(c, 3), handlers);
    dispatcher->forceAddHandler(LKStandardTouchHandler::handlerWithDelegate(c, 0), handlers);
    ASSERT_EQ(handlers->count(), 3u);
    EXPECT_EQ(static_cast<LKTouchHandler*>(handlers->objectAtIndex(0))->getDelegate(), b);
    EXPECT_EQ(static_cast<LKTouchHandler*>(handlers->objectAtIndex(1))->getDelegate(), c);
    EXPECT_EQ(static_cast<LKTouchHandler*>(handlers->objectAtIndex(2))->getDelegate(), a);
}

// A new handler starts with no enabled selectors and an empty claimed set, and it retains the
// delegate. The handler is autoreleased, so draining the pool frees it and lets a go.
TEST_F(TouchDispatcherTest, TargetedHandlerKeepsItsSwallowFlagAndClaimedTouches)
{
    LKTargetedTouchHandler* handler = LKTargetedTouchHandler::handlerWithDelegate(a, 7, true);
    EXPECT_TRUE(handler->isSwallowsTouches());
    EXPECT_EQ(handler->getPriority(), 7);
    EXPECT_EQ(handler->getEnabledSelectors(), 0);
    ASSERT_NE(handler->getClaimedTouches(), nullptr);
    EXPECT_EQ(handler->getClaimedTouches()->count(), 0u);
    EXPECT_EQ(a->retainCount(), 2u);
    // Gone with the pool: the delegate is let go.
    drainPool();
    EXPECT_EQ(a->retainCount(), 1u);
}

// The GL view feeds the dispatcher the same way the director installs it.
class DispatchView : public LKEGLViewProtocol {
public:
    // Empty overrides of the view's pure virtual calls, so that touches can be fed through
    // handleTouches calls.
    void end() override { }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override { }
    void setIMEKeyboardState(bool) override { }
};

// Platform IDs 7001 and 7002 become slots 0 and 1. The five calls are A began 0, A began 1, C
// touchesBegan 1, A ended 0 and C touchesEnded 1.
TEST_F(TouchDispatcherTest, TouchesFromTheGLViewReachTheDelegates)
{
    DispatchView view;
    view.setFrameSize(320, 480);
    view.setTouchDelegate(dispatcher);
    dispatcher->addTargetedDelegate(a, 0, true);
    dispatcher->addStandardDelegate(c, 0);
    a->claimsOnly = 0;

    int ids[] = { 7001, 7002 };
    float xs[] = { 1, 2 };
    float ys[] = { 3, 4 };
    view.handleTouchesBegin(2, ids, xs, ys);
    view.handleTouchesEnd(2, ids, xs, ys);
    // The first finger takes slot 0, which A claims and swallows.
    CallLog calls = take();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[2], "C touchesBegan 1");
    EXPECT_EQ(calls[3], "A ended 0");
    EXPECT_EQ(calls[4], "C touchesEnded 1");
    // Detaches the dispatcher from the view before the test ends.
    view.setTouchDelegate(nullptr);
}

} // namespace
