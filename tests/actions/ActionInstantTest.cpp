/*
 * Checks the instant actions (show, hide, toggle visibility, place, the two flips, remove-self and
 * both call-function forms) by running them through the director's action manager or by stepping
 * them by hand. SetUp pushes an autorelease pool and installs a recording script engine that also
 * keeps the handler id and node of each call-function event. It also creates a node and a receiver
 * whose member functions record their calls. frame() runs one manager update and then pops the
 * pool, so objects made by create() are freed at the end of that frame. TearDown removes all
 * actions before it releases the node and receiver.
 */
#include "ActionTestSupport.h"
#include "RecordingScriptEngine.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace lark;
using lark::testing::Log;
using lark::testing::LoggingAction;
using lark::testing::RecordingScriptEngine;
using lark::testing::TracingInterval;

namespace {

// Records which handler id each call-function event carried and which node it passed.
class CallFuncEngine : public RecordingScriptEngine {
public:
    // One entry per script call-function event, in call order; tests clear the vector between
    // cases.
    struct Event {
        int handler;
        LKObject* node;
    };

    // Records the event first, then forwards to the base engine so that its own records of calls
    // and removed handlers stay complete.
    int executeCallFuncActionEvent(LKCallFunc* action, LKObject* target) override
    {
        events.push_back({ action->getScriptHandler(), target });
        return RecordingScriptEngine::executeCallFuncActionEvent(action, target);
    }

    std::vector<Event> events;
};

// The object whose member functions the call-function actions call.
class Receiver : public LKObject {
public:
    void hit() { ++hits; }
    // Records every node passed, including null, and then runs the optional hook so that a test
    // can inspect the node while the action is still calling.
    void hitNode(LKNode* node)
    {
        nodes.push_back(node);
        if (onNode)
            onNode(node);
    }

    int hits = 0;
    std::vector<LKNode*> nodes;
    // Left empty unless a test sets it; hitNode checks it before calling.
    std::function<void(LKNode*)> onNode;
};

// Writes "node.destroyed" to the shared log from its destructor, so a test can see when the last
// reference went relative to the other logged events.
class LoggingNode : public LKNode {
public:
    explicit LoggingNode(Log* log)
        : log(log)
    {
    }
    // The log must outlive the node, because the destructor writes to it.
    ~LoggingNode() override { log->push_back("node.destroyed"); }

    Log* log;
};

// Reads the flags of flip actions through the copy protocol: copying into a probe fills its fields.
class FlipXProbe : public LKFlipX {
public:
    bool flag() const { return m_bFlipX; }
};

class FlipYProbe : public LKFlipY {
public:
    bool flag() const { return m_bFlipY; }
};

class RemoveSelfProbe : public LKRemoveSelf {
public:
    bool cleanup() const { return m_bIsNeedCleanUp; }
};

// A zone that holds a ready-made probe makes copyWithZone fill that probe and return it instead of
// allocating one. The probe's accessor then reads the protected flag. The release balances the
// new, so nothing leaks whichever way the check goes.
template <class Probe> bool flagOf(LKAction* action)
{
    auto* probe = new Probe();
    LKZone zone(probe);
    EXPECT_EQ(action->copyWithZone(&zone), probe);
    bool flag = probe->flag();
    probe->release();
    return flag;
}

class ActionInstantTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Objects returned by create() during the test go into this pool, and frame() drains it.
        LKPoolManager::sharedPoolManager()->push();
        engine = new CallFuncEngine();
        LKScriptEngineManager::sharedManager()->setScriptEngine(engine);
        manager = LKDirector::sharedDirector()->getActionManager();
        node = new LKNode();
        receiver = new Receiver();
    }

    // The running actions are removed before the node and receiver are released, so no action
    // still holds them when their owners let go.
    void TearDown() override
    {
        manager->removeAllActions();
        node->release();
        receiver->release();
        LKPoolManager::purgePoolManager();
        LKScriptEngineManager::purgeSharedManager();
    }

    // One frame of the action manager, then the end-of-frame pool drain.
    void frame(float dt = 0.25f)
    {
        manager->update(dt);
        // The pool is drained only after the update, so an action that finished and was removed
        // this frame, and anything autoreleased, goes at this point. The destruction order checked
        // in the remove-self test depends on this.
        LKPoolManager::sharedPoolManager()->pop();
    }

    // Passes false as the third argument; actions added this way run from the next frame() on.
    void runOn(LKAction* action, LKNode* target) { manager->addAction(action, target, false); }

    Log log;
    CallFuncEngine* engine = nullptr;
    LKActionManager* manager = nullptr;
    LKNode* node = nullptr;
    Receiver* receiver = nullptr;
};

TEST_F(ActionInstantTest, VisibilityActionsTakeEffectInTheirFirstFrameAndEnd)
{
    const struct {
        const char* name;
        bool visibleBefore;
        std::function<LKAction*()> build;
        bool visibleAfter;
    } cases[] = {
        { "show a hidden node", false, [] { return LKShow::create(); }, true },
        { "hide a visible node", true, [] { return LKHide::create(); }, false },
        { "toggle a visible node", true, [] { return LKToggleVisibility::create(); }, false },
        { "toggle a hidden node", false, [] { return LKToggleVisibility::create(); }, true },
    };
    // Each case sets the visibility first, because the same node is reused and the previous case
    // left it changed.
    for (const auto& c : cases) {
        node->setVisible(c.visibleBefore);
        runOn(c.build(), node);
        // Adding the action changes nothing; it only takes effect at its first update.
        EXPECT_EQ(node->isVisible(), c.visibleBefore) << c.name << ": nothing before the frame";
        frame();
        EXPECT_EQ(node->isVisible(), c.visibleAfter) << c.name;
        // An instant action is done after its one step, so the manager has already dropped it in
        // the same frame.
        EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 0u) << c.name;
    }
}

TEST_F(ActionInstantTest, InstantStepsIgnoreTimeAndAreDoneAtOnce)
{
    LKShow* show = LKShow::create();
    EXPECT_EQ(show->getDuration(), 0.0f);
    node->setVisible(false);
    // Stepped by hand without the manager: a single step(0) is enough, because the duration is 0.
    show->startWithTarget(node);
    show->step(0);
    EXPECT_TRUE(node->isVisible());
    EXPECT_TRUE(show->isDone());

    // Composites call update directly, with any time.
    node->setVisible(false);
    // update takes no notice of its time argument, so 0.3 does the same as 1.
    show->update(0.3f);
    EXPECT_TRUE(node->isVisible());
}

TEST_F(ActionInstantTest, ReversesAreTheOppositeOrACopy)
{
    EXPECT_NE(dynamic_cast<LKHide*>(LKShow::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<LKShow*>(LKHide::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<LKToggleVisibility*>(LKToggleVisibility::create()->reverse()), nullptr);

    // For Place, the reverse is a new place action to the same point, handed back with one pending
    // autorelease.
    LKFiniteTimeAction* placed = LKPlace::create(LKPoint(3, 4))->reverse();
    ASSERT_NE(dynamic_cast<LKPlace*>(placed), nullptr);
    EXPECT_EQ(placed->autoreleaseCount(), 1u);
    placed->startWithTarget(node);
    placed->step(0);
    EXPECT_TRUE(node->getPosition().equals(LKPoint(3, 4)));

    // The flips are expected to reverse to the opposite flag, while remove-self keeps its cleanup
    // flag unchanged.
    for (bool flag : { true, false }) {
        LKFiniteTimeAction* flipX = LKFlipX::create(flag)->reverse();
        ASSERT_NE(dynamic_cast<LKFlipX*>(flipX), nullptr);
        EXPECT_EQ(flagOf<FlipXProbe>(flipX), !flag);
        LKFiniteTimeAction* flipY = LKFlipY::create(flag)->reverse();
        ASSERT_NE(dynamic_cast<LKFlipY*>(flipY), nullptr);
        EXPECT_EQ(flagOf<FlipYProbe>(flipY), !flag);

        auto* remove = dynamic_cast<LKRemoveSelf*>(LKRemoveSelf::create(flag)->reverse());
        ASSERT_NE(remove, nullptr);
        auto* probe = new RemoveSelfProbe();
        LKZone zone(probe);
        remove->copyWithZone(&zone);
        EXPECT_EQ(probe->cleanup(), flag);
        probe->release();
    }
}

TEST_F(ActionInstantTest, CopiesCarryTheirParameters)
{
    for (bool flag : { true, false }) {
        LKFlipX* flipX = LKFlipX::create(flag);
        flipX->setTag(12);
        // copy() returns an object the caller owns, hence the release below; the tag and the flag
        // must come along with it.
        auto* copy = static_cast<LKFlipX*>(flipX->copy());
        EXPECT_EQ(copy->getTag(), 12);
        EXPECT_EQ(flagOf<FlipXProbe>(copy), flag);
        copy->release();
        EXPECT_EQ(flagOf<FlipYProbe>(LKFlipY::create(flag)), flag);
    }

    auto* place = static_cast<LKPlace*>(LKPlace::create(LKPoint(-5, 7))->copy());
    place->startWithTarget(node);
    // The step time does not matter for an instant action; step(1) still places the node exactly
    // at (-5, 7).
    place->step(1);
    EXPECT_TRUE(node->getPosition().equals(LKPoint(-5, 7)));
    place->release();
}

TEST_F(ActionInstantTest, RemoveSelfWithCleanupStopsTheNodesOtherActionsButKeepsItAliveForItsTurn)
{
    auto* parent = new LKNode();
    auto* child = new LoggingNode(&log);
    parent->addChild(child);
    // From here on the parent is the child's only owner apart from the action manager, which keeps
    // it as a target. The callback below expects it still alive after it has been removed from the
    // parent.
    child->release();

    receiver->onNode = [this](LKNode* passed) {
        // Removed from its parent and cleaned up, but still alive while the manager holds it.
        EXPECT_EQ(passed->getParent(), nullptr);
        EXPECT_EQ(manager->numberOfRunningActionsInTarget(passed), 0u);
        log.push_back("called");
    };
    // Added before the sequence, so "other" logs during this frame's update before remove-self
    // stops it.
    runOn(LoggingAction::create("other", &log), child);
    runOn(LKSequence::create(LKRemoveSelf::create(true),
              LKCallFuncN::create(receiver, callfuncN_selector(Receiver::hitNode)), nullptr),
        child);
    // Drops anything logged while the actions were being created and added.
    log.clear();
    frame();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // Expected order: "other" runs, remove-self detaches the child and stops its other actions,
    // and the call still gets a live node. The node and then the stopped action are destroyed only
    // after that.
    EXPECT_EQ(log, (Log { "other", "called", "node.destroyed", "other.destroyed" }));
    parent->release();
}

// With cleanup false the child is detached but keeps its other action; only remove-self itself has
// finished, so one action is left.
TEST_F(ActionInstantTest, RemoveSelfWithoutCleanupLeavesTheOtherActionsRunning)
{
    auto* parent = new LKNode();
    auto* child = new LKNode();
    parent->addChild(child);
    runOn(LoggingAction::create("other", &log), child);
    runOn(LKRemoveSelf::create(false), child);
    frame();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(child), 1u);
    // Nothing else owns the child once it has left its parent, so the test removes its actions and
    // then releases it.
    manager->removeAllActionsFromTarget(child);
    child->release();
    parent->release();
}

TEST_F(ActionInstantTest, ActionsWithoutATargetDoNothing)
{
    // Composites update inner actions directly; an action not started, or stopped, has no node.
    LKAction* actions[] = {
        LKShow::create(),
        LKHide::create(),
        LKToggleVisibility::create(),
        LKRemoveSelf::create(true),
        LKFlipX::create(true),
        LKFlipY::create(true),
        LKPlace::create(LKPoint(1, 1)),
        LKCallFuncN::create(receiver, callfuncN_selector(Receiver::hitNode)),
        LKCallFuncN::create(5),
    };
    // Each action is updated without ever being started, so it has no target. None of the
    // visibility, flip, place or remove actions may touch a node, and each still reports done.
    for (LKAction* action : actions) {
        ASSERT_EQ(action->getTarget(), nullptr);
        action->update(1.0f);
        EXPECT_TRUE(action->isDone());
    }
    // The selector form still calls its member function, with a null node; the script form fires
    // one event with a null node.
    EXPECT_EQ(receiver->nodes, std::vector<LKNode*> { nullptr });
    ASSERT_EQ(engine->events.size(), 1u);
    EXPECT_EQ(engine->events[0].node, nullptr);
}

TEST_F(ActionInstantTest, CallFuncCallsTheMemberFunctionAndHoldsItsObject)
{
    LKCallFunc* call = LKCallFunc::create(receiver, callfunc_selector(Receiver::hit));
    EXPECT_EQ(call->getTargetCallback(), receiver);
    // Two references: the test's own and the one the action took at creation.
    EXPECT_EQ(receiver->retainCount(), 2u);
    EXPECT_EQ(call->getScriptHandler(), 0);
    runOn(call, node);
    frame();
    EXPECT_EQ(receiver->hits, 1);
    // A handler id of 0 means there is no script handler, so only the member function runs.
    EXPECT_TRUE(engine->events.empty());
    // The finished action was freed by the pool drain in frame() and gave its reference back.
    EXPECT_EQ(receiver->retainCount(), 1u);

    LKCallFuncN* callN = LKCallFuncN::create(receiver, callfuncN_selector(Receiver::hitNode));
    runOn(callN, node);
    frame();
    EXPECT_EQ(receiver->nodes, std::vector<LKNode*> { node });
}

TEST_F(ActionInstantTest, CallFuncWithoutAnythingToCallDoesNothing)
{
    // A null selector target and handler 0 give nothing to call. Each action must still finish and
    // leave the manager.
    runOn(LKCallFunc::create(nullptr, callfunc_selector(Receiver::hit)), node);
    runOn(LKCallFuncN::create(nullptr, callfuncN_selector(Receiver::hitNode)), node);
    runOn(LKCallFunc::create(0), node);
    frame();
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 0u);
}

TEST_F(ActionInstantTest, InitialisingAgainSwapsTheSelectorTarget)
{
    auto* other = new Receiver();
    LKCallFunc* call = LKCallFunc::create(receiver, callfunc_selector(Receiver::hit));
    // Re-initialising releases the old target and retains the new one: receiver drops to 1 and
    // other rises to 2.
    ASSERT_TRUE(call->initWithTarget(other));
    EXPECT_EQ(receiver->retainCount(), 1u);
    EXPECT_EQ(other->retainCount(), 2u);
    // Passing the same target again must not retain it a second time.
    ASSERT_TRUE(call->initWithTarget(other));
    EXPECT_EQ(other->retainCount(), 2u);
    call->execute();
    EXPECT_EQ(other->hits, 1);
    other->release();
}

TEST_F(ActionInstantTest, ScriptCallAfterAMoveComesOnceInTheFrameTheMoveEnds)
{
    const struct {
        const char* name;
        std::function<LKCallFunc*()> build;
        bool passesNode;
    } cases[] = {
        { "plain form", [] { return LKCallFunc::create(7); }, false },
        { "node form", [] { return LKCallFuncN::create(7); }, true },
    };
    for (const auto& c : cases) {
        engine->events.clear();
        TracingInterval* move = TracingInterval::create("move", &log, 1);
        // Kept alive so its recorded times can still be read after the sequence is freed at the
        // end of a frame.
        move->retain();
        runOn(LKSequence::create(move, c.build(), nullptr), node);
        // With frames of 0.25 s and a 1 s move, the first frame only starts the clock at time 0,
        // and the next three give 0.25, 0.5 and 0.75. None of these may fire the call.
        for (int i = 0; i < 4; ++i) {
            frame();
            EXPECT_TRUE(engine->events.empty()) << c.name << ", frame " << i;
        }
        // The fifth frame brings the move to 1, and in that same frame the sequence goes on to the
        // call, which fires exactly once.
        frame();
        EXPECT_EQ(move->times.back(), 1.0f);
        ASSERT_EQ(engine->events.size(), 1u) << c.name;
        EXPECT_EQ(engine->events[0].handler, 7) << c.name;
        EXPECT_EQ(engine->events[0].node, c.passesNode ? node : nullptr) << c.name;
        EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 0u) << c.name;
        move->release();
    }
}

TEST_F(ActionInstantTest, ScriptHandlerIsGivenBackWhenTheActionGoes)
{
    // Made with new, its handler id is 0, so destroying it must not give any handler back.
    LKCallFunc* call = new LKCallFunc();
    call->release();
    EXPECT_EQ(engine->count("removeScriptHandler"), 0u) << "no handler, nothing to give back";

    // Both objects are autoreleased; the pop below destroys them, and each must give its own
    // handler back. The list is sorted because the order of destruction is not part of the check.
    LKCallFunc::create(9);
    LKCallFuncN::create(10);
    LKPoolManager::sharedPoolManager()->pop();
    std::sort(engine->removedHandlers.begin(), engine->removedHandlers.end());
    EXPECT_EQ(engine->removedHandlers, (std::vector<int> { 9, 10 }));
}

TEST_F(ActionInstantTest, CopyGetsItsOwnHandlerAndOutlivesTheOriginal)
{
    LKCallFuncN* scripted = LKCallFuncN::create(21);
    // The copy asks the engine for a handler of its own; with the recording engine the test
    // expects 1021 for 21.
    auto* copy = static_cast<LKCallFuncN*>(scripted->copy());
    EXPECT_EQ(engine->count("reallocateScriptHandler"), 1u);
    EXPECT_EQ(copy->getScriptHandler(), 1021);
    // Draining the pool frees only the original. The copy, which the test owns, must keep its
    // handler working.
    LKPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(engine->removedHandlers, std::vector<int> { 21 }) << "the original is gone";

    copy->startWithTarget(node);
    copy->step(0);
    ASSERT_EQ(engine->events.size(), 1u);
    EXPECT_EQ(engine->events[0].handler, 1021);
    EXPECT_EQ(engine->events[0].node, node);
    copy->release();
    // Releasing the copy gives back its own handler, not the original's.
    EXPECT_EQ(engine->removedHandlers, (std::vector<int> { 21, 1021 }));
}

TEST_F(ActionInstantTest, CopyWithoutAHandlerHasNone)
{
    LKCallFuncN* original = LKCallFuncN::create(receiver, callfuncN_selector(Receiver::hitNode));
    original->setTag(3);
    // A selector-only action copies its tag and callback object but gets no script handler and
    // asks the engine for none.
    auto* copy = static_cast<LKCallFuncN*>(original->copy());
    EXPECT_EQ(copy->getTag(), 3);
    EXPECT_EQ(copy->getScriptHandler(), 0);
    EXPECT_EQ(copy->getTargetCallback(), receiver);
    EXPECT_EQ(engine->count("reallocateScriptHandler"), 0u);
    copy->startWithTarget(node);
    copy->step(0);
    EXPECT_EQ(receiver->nodes, std::vector<LKNode*> { node });
    EXPECT_TRUE(engine->events.empty());
    copy->release();
    EXPECT_TRUE(engine->removedHandlers.empty());
}

TEST_F(ActionInstantTest, ReverseOfACallFuncIsACopyWithItsOwnHandler)
{
    LKCallFunc* call = LKCallFunc::create(30);
    // The reverse is a fresh autoreleased copy with its own handler, 1030 for 30, not the same
    // object.
    auto* reversed = dynamic_cast<LKCallFunc*>(call->reverse());
    ASSERT_NE(reversed, nullptr);
    EXPECT_NE(reversed, call);
    EXPECT_EQ(reversed->getScriptHandler(), 1030);
    EXPECT_EQ(reversed->autoreleaseCount(), 1u);
}

TEST_F(ActionInstantTest, BothCallFuncFormsReportThePlainFormsClassId)
{
    LKCallFuncN* call = LKCallFuncN::create(1);
    // The node form reports the class id hashed from the plain form's type-name string, not an id
    // of its own.
    EXPECT_EQ(call->getClassTypeInfo(), getHashCodeByString("N4lark10LKCallFuncE"));
}

TEST_F(ActionInstantTest, CallFuncWithoutAScriptEngineIsHarmless)
{
    LKScriptEngineManager::sharedManager()->removeScriptEngine();
    // Cleared so the test does not touch the engine after it has been removed.
    engine = nullptr;
    LKCallFunc* call = LKCallFunc::create(4);
    // With no engine to give out a new handler, the copy ends up with handler 0.
    auto* copy = static_cast<LKCallFunc*>(call->copy());
    EXPECT_EQ(copy->getScriptHandler(), 0);
    copy->release();
    // Running the scripted original without an engine still ends normally.
    runOn(call, node);
    frame();
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 0u);
}

TEST_F(ActionInstantTest, RepeatedScriptCallRunsOneTimeLessAndCountZeroEnds)
{
    const struct {
        unsigned int count;
        size_t calls;
    } cases[] = { { 0, 0 }, { 1, 0 }, { 3, 2 } };
    for (const auto& c : cases) {
        engine->events.clear();
        runOn(LKRepeat::create(LKCallFunc::create(11), c.count), node);
        frame();
        // The first frame only starts the repeat, so nothing has run yet.
        EXPECT_TRUE(engine->events.empty()) << "count " << c.count;
        // At most three more frames, stopping early once the manager is empty.
        for (int i = 0; i < 3 && manager->numberOfRunningActionsInTarget(node) > 0; ++i)
            frame();
        EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 0u) << "count " << c.count;
        EXPECT_EQ(engine->events.size(), c.calls) << "count " << c.count;
    }
}

TEST_F(ActionInstantTest, InstantsInASpawnRunOnce)
{
    node->setVisible(true);
    runOn(LKSpawn::create(LKToggleVisibility::create(), nullptr), node);
    runOn(LKSpawn::createWithTwoActions(LKCallFunc::create(12), LKCallFuncN::create(13)), node);
    // Three frames, so that a second run would show up. The toggle must act exactly once (visible
    // becomes hidden), and both handlers must fire once, 12 before 13.
    frame();
    frame();
    frame();
    EXPECT_FALSE(node->isVisible());
    ASSERT_EQ(engine->events.size(), 2u);
    EXPECT_EQ(engine->events[0].handler, 12);
    EXPECT_EQ(engine->events[1].handler, 13);
}

} // namespace
