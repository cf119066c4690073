/*
 * Tests the scene-graph node: child order by z-order and arrival, the enter, exit and cleanup
 * lifecycle with its script events, timers, actions, components, cascaded colour and opacity,
 * touch forwarding and user objects. LoggingNode writes every lifecycle call and draw into the
 * fixture's log. HookEngine records every script call and lets a test run code inside a node event
 * or enter-frame call, which the tests use to change the tree or release nodes mid-call. Each test
 * runs in a pushed autorelease pool with a fresh engine installed. TearDown unschedules what the
 * test scheduled before purging the pool and the engine.
 */
#include "RecordingScriptEngine.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace lark;
using lark::testing::RecordingScriptEngine;

namespace {

bool sameColor(const lkColor3B& a, const lkColor3B& b)
{
    // Compares the three channels one by one.
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// A recording engine that also lets a test act when a node event or frame reaches the scripts.
class HookEngine : public RecordingScriptEngine {
public:
    int executeNodeEvent(LKNode* node, int action) override
    {
        // The base call records first, so a hook that changes the tree acts after the call is
        // logged. The recorded result is returned unchanged.
        int result = RecordingScriptEngine::executeNodeEvent(node, action);
        if (onNodeEvent)
            onNodeEvent(node, action);
        return result;
    }

    int executeNodeEnterFrameEvent(LKNode* node, float dt) override
    {
        int result = RecordingScriptEngine::executeNodeEnterFrameEvent(node, dt);
        if (onEnterFrame)
            onEnterFrame(node);
        return result;
    }

    // Empty unless a test sets them. Tests reset them to null before ending so later calls run no
    // stale captures.
    std::function<void(LKNode*, int)> onNodeEvent;
    std::function<void(LKNode*)> onEnterFrame;
};

// Writes its lifecycle calls and draws into a log shared by the test.
class LoggingNode : public LKNode {
public:
    // Autoreleased, so the pool holds the only reference until a parent or the test retains the
    // node.
    static LoggingNode* create(const std::string& name, std::vector<std::string>* log)
    {
        LoggingNode* node = new LoggingNode(name, log);
        node->autorelease();
        return node;
    }

    // Each override writes before calling the base, so a parent's line comes before those of the
    // children the base goes on to visit.
    void onEnter() override
    {
        write("enter");
        LKNode::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        write("enterFinish");
        LKNode::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        write("exitStart");
        LKNode::onExitTransitionDidStart();
    }
    void onExit() override
    {
        write("exit");
        LKNode::onExit();
    }
    void cleanup() override
    {
        write("cleanup");
        LKNode::cleanup();
    }
    // Only logs and draws nothing, so the log shows the visit order.
    void draw() override { write("draw"); }

    // Selector for the timer tests, which count calls and keep the last elapsed time.
    void tick(float dt)
    {
        ticks += 1;
        lastTick = dt;
    }

    ~LoggingNode() override
    {
        // Lets a test see the destruction without touching the freed node.
        if (destroyedFlag)
            *destroyedFlag = true;
    }

    int ticks = 0;
    float lastTick = 0.0f;
    std::string name;
    bool* destroyedFlag = nullptr;

private:
    LoggingNode(const std::string& name, std::vector<std::string>* log)
        : name(name)
        , m_log(log)
    {
    }

    void write(const char* what) { m_log->push_back(name + " " + what); }

    std::vector<std::string>* m_log;
};

// An endless action that counts its steps.
class CountingAction : public LKAction {
public:
    static CountingAction* create(int tag = -1)
    {
        CountingAction* action = new CountingAction();
        action->setTag(tag);
        action->autorelease();
        return action;
    }

    // Never finishes, so the action stays in the manager until it is stopped.
    bool isDone() override { return false; }
    void step(float dt) override
    {
        ++steps;
        (void)dt;
    }

    int steps = 0;
};

class NodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        engine = new HookEngine();
        LKScriptEngineManager::sharedManager()->setScriptEngine(engine);
        scheduler = LKDirector::sharedDirector()->getScheduler();
        actionManager = LKDirector::sharedDirector()->getActionManager();
        // Resets the global draw counter so the first node visited gets number 1.
        LKNode::g_drawOrder = 0;
    }

    void TearDown() override
    {
        // Nothing a test scheduled may outlive it; the action manager's own update stays.
        scheduler->unscheduleAllWithMinPriority(kLKPrioritySystem + 1);
        LKPoolManager::purgePoolManager();
        LKScriptEngineManager::purgeSharedManager();
    }

    // Every node writes into the fixture's log.
    LoggingNode* make(const std::string& name) { return LoggingNode::create(name, &log); }

    // Names of the children in array order.
    static std::vector<std::string> childNames(LKNode* parent)
    {
        std::vector<std::string> names;
        LKObject* child = nullptr;
        LKARRAY_FOREACH(parent->getChildren(), child)
        {
            // Assumes every child is a LoggingNode.
            names.push_back(static_cast<LoggingNode*>(child)->name);
        }
        return names;
    }

    // The node event codes the scripts received, as "name code".
    std::vector<std::string> nodeEvents() const
    {
        std::vector<std::string> events;
        for (const auto& call : engine->calls) {
            if (call.name == "executeNodeEvent") {
                // The recorded subject is cast back through LKNode to read the node's name.
                auto* node = static_cast<const LoggingNode*>(static_cast<const LKNode*>(call.subject));
                events.push_back(node->name + " " + std::to_string(call.a));
            }
        }
        return events;
    }

    std::vector<std::string> log;
    HookEngine* engine = nullptr;
    LKScheduler* scheduler = nullptr;
    LKActionManager* actionManager = nullptr;
};

// Tree

TEST_F(NodeTest, FreshNodeHasTheInitialState)
{
    LKNode* node = LKNode::create();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTag(), kLKNodeTagInvalid);
    EXPECT_EQ(node->getZOrder(), 0);
    // No children array exists until the first child is added.
    EXPECT_EQ(node->getChildren(), nullptr);
    EXPECT_EQ(node->getChildrenCount(), 0u);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_TRUE(node->isVisible());
    EXPECT_FALSE(node->isRunning());
    EXPECT_EQ(node->getScheduler(), scheduler);
    EXPECT_EQ(node->getActionManager(), actionManager);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_TRUE(sameColor(node->getColor(), lkWHITE));
    EXPECT_FALSE(node->isTouchEnabled());
    EXPECT_TRUE(node->isTouchCaptureEnabled());
    EXPECT_TRUE(node->isTouchSwallowEnabled());
    EXPECT_EQ(node->getTouchMode(), kLKTouchesOneByOne);
    EXPECT_EQ(node->getScene(), nullptr);
    EXPECT_EQ(node->getGLServerState(), 0);
    EXPECT_EQ(node->getShaderProgram(), nullptr);
    EXPECT_EQ(node->getGrid(), nullptr);
}

TEST_F(NodeTest, ShaderProgramIsHeldWhileSet)
{
    LKGLProgram* first = new LKGLProgram();
    LKGLProgram* second = new LKGLProgram();
    LKNode* node = new LKNode();
    // The node retains the program, so the test's reference and the node's make 2.
    node->setShaderProgram(first);
    EXPECT_EQ(first->retainCount(), 2u);
    node->setShaderProgram(second);
    EXPECT_EQ(first->retainCount(), 1u) << "the replaced program is let go";
    EXPECT_EQ(second->retainCount(), 2u);
    node->release();
    EXPECT_EQ(second->retainCount(), 1u) << "a dying node lets its program go";
    first->release();
    second->release();
}

TEST_F(NodeTest, ChildrenDrawByZOrderThenArrival)
{
    LoggingNode* parent = make("parent");
    // z-orders 1, -1, 0, -1 are added in this order, and the array keeps arrival order until a
    // visit.
    parent->addChild(make("z1"), 1);
    parent->addChild(make("m1a"), -1);
    parent->addChild(make("z0"), 0);
    parent->addChild(make("m1b"), -1);
    EXPECT_EQ(childNames(parent), (std::vector<std::string> { "z1", "m1a", "z0", "m1b" }));

    // The visit sorts by z-order, then arrival. Negative children draw before the parent's own
    // draw, and zero and positive ones after it.
    parent->visit();
    EXPECT_EQ(
        log, (std::vector<std::string> { "m1a draw", "m1b draw", "parent draw", "z0 draw", "z1 draw" }));
    // The sort is kept in the children array afterwards.
    EXPECT_EQ(childNames(parent), (std::vector<std::string> { "m1a", "m1b", "z0", "z1" }));
}

TEST_F(NodeTest, SortIsStableForEqualKeys)
{
    LoggingNode* parent = make("parent");
    const char* names[] = { "a", "b", "c", "d", "e", "f" };
    // The sort must be stable: the z 0 children b, d and f keep arrival order, then e with z 1,
    // then a and c with z 2.
    const int z[] = { 2, 0, 2, 0, 1, 0 };
    for (int i = 0; i < 6; ++i)
        parent->addChild(make(names[i]), z[i]);
    parent->sortAllChildren();
    EXPECT_EQ(childNames(parent), (std::vector<std::string> { "b", "d", "f", "e", "a", "c" }));
}

TEST_F(NodeTest, SetZOrderMovesTheChildBehindItsEqualSiblingsAtTheNextVisit)
{
    LoggingNode* parent = make("parent");
    LoggingNode* a = make("a");
    parent->addChild(a);
    parent->addChild(make("b"));
    parent->addChild(make("c"));
    parent->visit();
    log.clear();

    // Setting even the same z-order marks a for re-sorting with a new arrival, but the array
    // changes only at the next visit.
    a->setZOrder(0);
    EXPECT_EQ(childNames(parent), (std::vector<std::string> { "a", "b", "c" }));
    parent->visit();
    EXPECT_EQ(childNames(parent), (std::vector<std::string> { "b", "c", "a" }));
    EXPECT_EQ(log, (std::vector<std::string> { "parent draw", "b draw", "c draw", "a draw" }));
}

TEST_F(NodeTest, VisitedNodesForgetTheirArrivalSoLaterSiblingsSortAfterThem)
{
    LoggingNode* parent = make("parent");
    parent->addChild(make("old1"));
    parent->addChild(make("old2"));
    // A visit resets the arrival numbers of the parent and its children to 0.
    parent->visit();
    LKObject* child = nullptr;
    LKARRAY_FOREACH(parent->getChildren(), child)
    {
        EXPECT_EQ(static_cast<LKNode*>(child)->getOrderOfArrival(), 0u);
    }
    EXPECT_EQ(parent->getOrderOfArrival(), 0u);

    LoggingNode* late = make("late");
    parent->addChild(late);
    // A newcomer gets a nonzero arrival and so sorts after the visited siblings with the same
    // z-order.
    EXPECT_GT(late->getOrderOfArrival(), 0u);
    parent->sortAllChildren();
    EXPECT_EQ(childNames(parent), (std::vector<std::string> { "old1", "old2", "late" }));
}

TEST_F(NodeTest, InvisibleNodeTakesADrawNumberButItsChildrenDoNot)
{
    LoggingNode* root = make("root");
    LoggingNode* hidden = make("hidden");
    LoggingNode* inner = make("inner");
    LoggingNode* after = make("after");
    root->addChild(hidden);
    hidden->addChild(inner);
    root->addChild(after);
    hidden->setVisible(false);

    // Numbering goes root 1 and hidden 2, because an invisible node takes a number. inner is
    // skipped, and after gets 3. hidden and inner are not drawn.
    root->visit();
    EXPECT_EQ(root->getDrawOrder(), 1);
    EXPECT_EQ(hidden->getDrawOrder(), 2);
    EXPECT_EQ(inner->getDrawOrder(), 0);
    EXPECT_EQ(after->getDrawOrder(), 3);
    EXPECT_EQ(log, (std::vector<std::string> { "root draw", "after draw" }));
}

TEST_F(NodeTest, UpdateTransformNumbersTheWholeSubtree)
{
    LoggingNode* root = make("root");
    LoggingNode* a = make("a");
    LoggingNode* b = make("b");
    root->addChild(a);
    a->addChild(b);
    a->setVisible(false);
    // updateTransform numbers every node, including those under an invisible one, and draws
    // nothing.
    root->updateTransform();
    EXPECT_EQ(root->getDrawOrder(), 1);
    EXPECT_EQ(a->getDrawOrder(), 2);
    EXPECT_EQ(b->getDrawOrder(), 3);
    EXPECT_TRUE(log.empty());
}

TEST_F(NodeTest, TagsFindAndRemoveChildren)
{
    LoggingNode* parent = make("parent");
    LoggingNode* first = make("first");
    LoggingNode* second = make("second");
    second->setTag(9);
    // A tag given to addChild overrides the node's own. second keeps 9 because none is given.
    // third shares tag 7, and lookup returns the first match in array order.
    parent->addChild(first, 0, 7);
    parent->addChild(second, 3);
    parent->addChild(make("third"), 0, 7);
    EXPECT_EQ(first->getTag(), 7);
    EXPECT_EQ(second->getZOrder(), 3);
    EXPECT_EQ(parent->getChildByTag(7), first);
    EXPECT_EQ(parent->getChildByTag(9), second);
    EXPECT_EQ(parent->getChildByTag(1), nullptr);
    EXPECT_EQ(make("lonely")->getChildByTag(7), nullptr);

    // Only the first child with the tag is removed.
    parent->removeChildByTag(7);
    EXPECT_EQ(childNames(parent), (std::vector<std::string> { "second", "third" }));
    // An unknown tag removes nothing.
    parent->removeChildByTag(1);
    EXPECT_EQ(parent->getChildrenCount(), 2u);
}

TEST_F(NodeTest, BadTreeOperationsChangeNothing)
{
    LoggingNode* parent = make("parent");
    LoggingNode* child = make("child");
    LoggingNode* grandchild = make("grandchild");
    LoggingNode* other = make("other");
    parent->addChild(child);
    child->addChild(grandchild);

    struct Case {
        const char* name;
        std::function<void()> apply;
    };
    const Case cases[] = {
        { "null child", [&] { parent->addChild(nullptr); } },
        { "null child with z", [&] { parent->addChild(nullptr, 1, 2); } },
        { "child of another parent", [&] { other->addChild(child); } },
        { "same child twice", [&] { parent->addChild(child); } },
        { "itself", [&] { parent->addChild(parent); } },
        { "its own ancestor", [&] { grandchild->addChild(parent); } },
        { "remove null", [&] { parent->removeChild(nullptr); } },
        { "remove a stranger", [&] { parent->removeChild(other); } },
        { "remove a grandchild", [&] { parent->removeChild(grandchild, false); } },
        { "remove from a childless node", [&] { other->removeChild(child); } },
        { "remove all of a childless node", [&] { other->removeAllChildren(); } },
        { "remove a parentless node from its parent", [&] { other->removeFromParent(); } },
        { "reorder null", [&] { parent->reorderChild(nullptr, 3); } },
        { "unschedule null", [&] { parent->unschedule(nullptr); } },
    };
    // Every case is checked against the same tree. An empty log shows that no lifecycle call or
    // cleanup ran.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.apply();
        EXPECT_EQ(childNames(parent), (std::vector<std::string> { "child" }));
        EXPECT_EQ(childNames(child), (std::vector<std::string> { "grandchild" }));
        EXPECT_EQ(other->getChildrenCount(), 0u);
        EXPECT_EQ(child->getParent(), parent);
        EXPECT_EQ(grandchild->getParent(), child);
        EXPECT_EQ(parent->getParent(), nullptr);
        EXPECT_EQ(other->getParent(), nullptr);
        EXPECT_TRUE(log.empty());
    }
}

TEST_F(NodeTest, RemovedChildIsReleasedAndParentless)
{
    LoggingNode* parent = make("parent");
    LoggingNode* child = make("child");
    child->retain();
    parent->addChild(child);
    // The pool, the test and the parent.
    EXPECT_EQ(child->retainCount(), 3u);
    EXPECT_EQ(child->getParent(), parent);

    // Removing without cleanup drops the parent's reference and clears the parent link, and no
    // lifecycle call runs.
    parent->removeChild(child, false);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->retainCount(), 2u);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_TRUE(log.empty());

    parent->addChild(child);
    // removeFromParent cleans up by default. The node is not running, so no exit is logged.
    child->removeFromParent();
    EXPECT_EQ(log, (std::vector<std::string> { "child cleanup" }));
    child->release();
}

TEST_F(NodeTest, DestroyedParentLeavesItsChildrenParentless)
{
    LoggingNode* parent = make("parent");
    LoggingNode* child = make("child");
    child->retain();
    parent->retain();
    parent->addChild(child);
    // Popping drains the pool, releasing the autoreleased references of both nodes, and a new pool
    // is pushed for later steps. The child drops from 3 to 2, then to 1 once the parent is
    // destroyed, with no cleanup logged.
    LKPoolManager::sharedPoolManager()->pop();
    LKPoolManager::sharedPoolManager()->push();
    parent->release();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->retainCount(), 1u);
    EXPECT_TRUE(log.empty());
    child->release();
}

// Lifecycle

TEST_F(NodeTest, AddingToARunningParentEntersAtOnceAndToAStoppedParentNot)
{
    LoggingNode* stopped = make("stopped");
    // A stopped parent does not enter its new child.
    stopped->addChild(make("quiet"));
    EXPECT_TRUE(log.empty());

    LoggingNode* running = make("running");
    running->onEnter();
    log.clear();
    LoggingNode* child = make("child");
    // Adding to a running parent enters the child and finishes its enter transition at once.
    running->addChild(child);
    EXPECT_TRUE(child->isRunning());
    EXPECT_EQ(log, (std::vector<std::string> { "child enter", "child enterFinish" }));
    running->onExit();
}

TEST_F(NodeTest, LifecycleRunsInTheContractOrderWithScriptEvents)
{
    LoggingNode* parent = make("parent");
    LoggingNode* child = make("child");
    LoggingNode* silent = make("silent");
    parent->addChild(child);
    parent->addChild(silent);
    parent->addScriptEventListener(NODE_EVENT, 11);
    child->addScriptEventListener(NODE_EVENT, 12);

    parent->onEnter();
    parent->onEnterTransitionDidFinish();
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());
    parent->onExitTransitionDidStart();
    parent->onExit();
    EXPECT_FALSE(parent->isRunning());
    EXPECT_FALSE(child->isRunning());
    parent->cleanup();

    // In each phase the parent's line comes before its children's, in child order.
    EXPECT_EQ(log,
        (std::vector<std::string> { "parent enter", "child enter", "silent enter", "parent enterFinish",
            "child enterFinish", "silent enterFinish", "parent exitStart", "child exitStart",
            "silent exitStart", "parent exit", "child exit", "silent exit", "parent cleanup", "child cleanup",
            "silent cleanup" }));
    // Codes are enter 0, exit 1, enter finish 2, exit start 3 and cleanup 4. Enter and exit start
    // notify the parent before the child. Enter finish, exit and cleanup notify the child first.
    // silent has no listener and raises no events.
    EXPECT_EQ(nodeEvents(),
        (std::vector<std::string> { "parent 0", "child 0", "child 2", "parent 2", "parent 3", "child 3",
            "child 1", "parent 1", "child 4", "parent 4" }));
}

TEST_F(NodeTest, RemovingARunningChildExitsThenCleansUp)
{
    LoggingNode* parent = make("parent");
    LoggingNode* child = make("child");
    parent->addChild(child);
    parent->onEnter();
    log.clear();

    // A running child removed with the default cleanup goes through exit start, exit and cleanup.
    parent->removeChild(child);
    EXPECT_EQ(log, (std::vector<std::string> { "child exitStart", "child exit", "child cleanup" }));
    parent->onExit();
}

TEST_F(NodeTest, RemoveAllChildrenDetachesEachInOrder)
{
    LoggingNode* parent = make("parent");
    LoggingNode* a = make("a");
    LoggingNode* b = make("b");
    parent->addChild(a);
    parent->addChild(b);
    parent->onEnter();
    log.clear();

    // Each child finishes its exit before the next starts. The children array is kept but emptied.
    parent->removeAllChildrenWithCleanup(false);
    EXPECT_EQ(log, (std::vector<std::string> { "a exitStart", "a exit", "b exitStart", "b exit" }));
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_NE(parent->getChildren(), nullptr);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(b->getParent(), nullptr);
    parent->onExit();
}

TEST_F(NodeTest, ChildAddedByAnExitScriptDuringRemoveAllStaysAttached)
{
    LoggingNode* parent = make("parent");
    LoggingNode* a = make("a");
    LoggingNode* b = make("b");
    LoggingNode* newcomer = make("newcomer");
    parent->addChild(a);
    parent->addChild(b);
    a->addScriptEventListener(NODE_EVENT, 1);
    parent->onEnter();
    // During a's exit script the newcomer is added, so it enters at once because the parent runs,
    // and b is removed ahead of its turn.
    engine->onNodeEvent = [&](LKNode* node, int code) {
        if (node == a && code == kNodeOnExit) {
            parent->addChild(newcomer);
            parent->removeChild(b);
        }
    };

    // removeAllChildren must not take out the newcomer added mid-call, and must not exit b a
    // second time.
    parent->removeAllChildren();
    EXPECT_EQ(childNames(parent), (std::vector<std::string> { "newcomer" }));
    EXPECT_EQ(newcomer->getParent(), parent);
    EXPECT_TRUE(newcomer->isRunning());
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_FALSE(b->isRunning());
    engine->onNodeEvent = nullptr;
    parent->onExit();
}

TEST_F(NodeTest, NoScriptEventsWithoutAListenerListButWithAnEmptiedOne)
{
    LoggingNode* node = make("node");
    node->onEnter();
    node->onExit();
    EXPECT_EQ(engine->count("executeNodeEvent"), 0u);

    // Once a listener list exists, even emptied, node events reach the engine, here enter 0 and
    // exit 1.
    int id = node->addScriptEventListener(NODE_EVENT, 5);
    node->removeScriptEventListener(id);
    node->onEnter();
    node->onExit();
    EXPECT_EQ(nodeEvents(), (std::vector<std::string> { "node 0", "node 1" }));
}

TEST_F(NodeTest, NodeReleasedByItsOwnListenerSurvivesUntilTheCallEnds)
{
    struct Case {
        const char* name;
        int code;
        // Each case names a lifecycle call through a pointer to member.
        void (LKNode::*call)();
    };
    const Case cases[] = {
        { "enter", kNodeOnEnter, &LKNode::onEnter },
        { "exit", kNodeOnExit, &LKNode::onExit },
        { "enter finish", kNodeOnEnterTransitionDidFinish, &LKNode::onEnterTransitionDidFinish },
        { "exit start", kNodeOnExitTransitionDidStart, &LKNode::onExitTransitionDidStart },
        { "cleanup", kNodeOnCleanup, &LKNode::cleanup },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool destroyed = false;
        LoggingNode* node = make("node");
        node->destroyedFlag = &destroyed;
        node->addChild(make("child"));
        node->addScriptEventListener(NODE_EVENT, 3);
        // The script drops the last reference while its listener runs.
        engine->onNodeEvent = [&](LKNode* target, int code) {
            // The release drops the node's last reference while its own listener runs.
            if (target == node && code == c.code)
                node->release();
        };
        (node->*c.call)();
        // The lifecycle call must finish without touching freed memory; afterwards the flag shows
        // the node destroyed.
        EXPECT_TRUE(destroyed);
        engine->onNodeEvent = nullptr;
    }
}

TEST_F(NodeTest, ChildRemovedByItsOwnCleanupListenerIsRemovedOnce)
{
    LoggingNode* parent = make("parent");
    LoggingNode* child = make("child");
    parent->addChild(child);
    parent->onEnter();
    child->addScriptEventListener(NODE_EVENT, 4);
    engine->onNodeEvent = [&](LKNode* target, int code) {
        if (target == child && code == kNodeOnCleanup)
            child->removeFromParent();
    };
    log.clear();

    // The cleanup listener's removeFromParent runs during the removal. The child must still be
    // exited and cleaned up once, and released by the parent once.
    parent->removeChild(child);
    EXPECT_EQ(log, (std::vector<std::string> { "child exitStart", "child exit", "child cleanup" }));
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(child->getParent(), nullptr);
    // Only the autorelease pool still holds it.
    EXPECT_EQ(child->retainCount(), 1u);
    engine->onNodeEvent = nullptr;
    parent->onExit();
}

TEST_F(NodeTest, NodeReleasedByItsEnterFrameListenerSurvivesItsUpdate)
{
    bool destroyed = false;
    LoggingNode* node = make("node");
    node->destroyedFlag = &destroyed;
    node->addScriptEventListener(NODE_ENTER_FRAME_EVENT, 8);
    engine->onEnterFrame = [&](LKNode* target) {
        if (target == node)
            node->release();
    };
    // update must finish before the release made by its own enter-frame listener destroys the
    // node.
    node->update(0.5f);
    EXPECT_TRUE(destroyed);
    engine->onEnterFrame = nullptr;
}

TEST_F(NodeTest, ChildRemovedByASiblingsEnterScriptDoesNotStartRunning)
{
    LoggingNode* parent = make("parent");
    LoggingNode* first = make("first");
    LoggingNode* second = make("second");
    parent->addChild(first);
    parent->addChild(second);
    first->addScriptEventListener(NODE_EVENT, 2);
    // first's enter script removes second before the parent's enter reaches it.
    engine->onNodeEvent = [&](LKNode* target, int code) {
        if (target == first && code == kNodeOnEnter)
            parent->removeChild(second);
    };

    parent->onEnter();
    EXPECT_TRUE(first->isRunning());
    EXPECT_FALSE(second->isRunning());
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    engine->onNodeEvent = nullptr;
    parent->onExit();
}

TEST_F(NodeTest, EnterSkipsChildrenAlreadyRunning)
{
    LoggingNode* parent = make("parent");
    LoggingNode* child = make("child");
    parent->addChild(child);
    // Already running, the child is not entered again, so only the parent logs.
    child->onEnter();
    log.clear();
    parent->onEnter();
    EXPECT_EQ(log, (std::vector<std::string> { "parent enter" }));
    parent->onExit();
}

TEST_F(NodeTest, RemovedNodeLosesTouch)
{
    LoggingNode* parent = make("parent");
    LoggingNode* child = make("child");
    parent->addChild(child);
    child->setTouchEnabled(true);
    EXPECT_TRUE(child->isTouchEnabled());
    // Removal turns touch off on the removed node.
    parent->removeChild(child, false);
    EXPECT_FALSE(child->isTouchEnabled());
}

// Update, timers and actions

TEST_F(NodeTest, UpdateCallsTheEnterFrameListenersThenTheComponents)
{
    LoggingNode* node = make("node");
    // Without an enter-frame listener, update sends nothing to the scripts.
    node->update(0.1f);
    EXPECT_EQ(engine->count("executeNodeEnterFrameEvent"), 0u);

    node->addScriptEventListener(NODE_ENTER_FRAME_EVENT, 21);
    node->update(0.25f);
    ASSERT_EQ(engine->count("executeNodeEnterFrameEvent"), 1u);
    EXPECT_EQ(engine->calls.back().subject, node);
    // The frame time is passed through unchanged.
    EXPECT_FLOAT_EQ(engine->calls.back().f, 0.25f);
}

TEST_F(NodeTest, ScheduledUpdateWaitsUntilTheNodeRuns)
{
    LoggingNode* node = make("node");
    node->addScriptEventListener(NODE_ENTER_FRAME_EVENT, 21);
    // Scheduled while not running, the update stays paused until onEnter.
    node->scheduleUpdate();
    scheduler->update(0.1f);
    EXPECT_EQ(engine->count("executeNodeEnterFrameEvent"), 0u);

    node->onEnter();
    scheduler->update(0.1f);
    EXPECT_EQ(engine->count("executeNodeEnterFrameEvent"), 1u);

    node->unscheduleUpdate();
    scheduler->update(0.1f);
    EXPECT_EQ(engine->count("executeNodeEnterFrameEvent"), 1u);
    node->onExit();
}

TEST_F(NodeTest, TimersRunThroughTheSchedulerWhileTheNodeRuns)
{
    LoggingNode* node = make("node");
    node->schedule(schedule_selector(LoggingNode::tick));
    scheduler->update(0.1f);
    EXPECT_EQ(node->ticks, 0);

    // A timer's first frame only starts its clock.
    node->onEnter();
    scheduler->update(0.1f);
    EXPECT_EQ(node->ticks, 0);
    // The second frame ticks with its own 0.2, not the 0.3 total since scheduling.
    scheduler->update(0.2f);
    EXPECT_EQ(node->ticks, 1);
    EXPECT_FLOAT_EQ(node->lastTick, 0.2f);

    // Pausing stops ticks and resuming restarts them without another clock-starting frame.
    node->pauseSchedulerAndActions();
    scheduler->update(0.2f);
    EXPECT_EQ(node->ticks, 1);
    node->resumeSchedulerAndActions();
    scheduler->update(0.2f);
    EXPECT_EQ(node->ticks, 2);

    node->unschedule(schedule_selector(LoggingNode::tick));
    scheduler->update(0.2f);
    EXPECT_EQ(node->ticks, 2);

    // A one-shot timer with no delay fires exactly once over three frames, taking ticks from 2 to
    // 3.
    node->scheduleOnce(schedule_selector(LoggingNode::tick), 0.0f);
    scheduler->update(0.2f);
    scheduler->update(0.2f);
    scheduler->update(0.2f);
    EXPECT_EQ(node->ticks, 3);

    node->schedule(schedule_selector(LoggingNode::tick), 0.0f, 1, 0.0f);
    // Removing all selectors before any frame leaves nothing to tick.
    node->unscheduleAllSelectors();
    scheduler->update(0.2f);
    EXPECT_EQ(node->ticks, 3);
    node->onExit();
}

TEST_F(NodeTest, ActionsRunPausedUntilTheNodeRunsAndStopByTagOrAll)
{
    LoggingNode* node = make("node");
    CountingAction* tagged = CountingAction::create(5);
    CountingAction* plain = CountingAction::create();
    // runAction returns the action it was given.
    EXPECT_EQ(node->runAction(tagged), tagged);
    node->runAction(plain);
    EXPECT_EQ(node->numberOfRunningActions(), 2u);
    EXPECT_EQ(node->getActionByTag(5), tagged);
    EXPECT_EQ(node->getActionByTag(6), nullptr);

    // Actions on a node that is not running stay paused until it enters.
    actionManager->update(0.1f);
    EXPECT_EQ(tagged->steps, 0);
    node->onEnter();
    actionManager->update(0.1f);
    EXPECT_EQ(tagged->steps, 1);
    EXPECT_EQ(plain->steps, 1);

    node->stopActionByTag(5);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    node->stopAction(plain);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    node->runAction(CountingAction::create());
    node->runAction(CountingAction::create());
    node->stopAllActions();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    // A null action is refused and returns null. Stopping null does nothing.
    EXPECT_EQ(node->runAction(nullptr), nullptr);
    node->stopAction(nullptr);
    node->onExit();
}

TEST_F(NodeTest, ChildRemovedWithoutCleanupKeepsItsPausedActionsAndTimers)
{
    LoggingNode* parent = make("parent");
    LoggingNode* child = make("child");
    // Retained by the test so it survives being removed from the parent.
    child->retain();
    parent->addChild(child);
    parent->onEnter();
    CountingAction* action = CountingAction::create();
    child->runAction(action);
    child->schedule(schedule_selector(LoggingNode::tick));
    // Starts the timer's clock; the scheduler also steps the action manager.
    scheduler->update(0.1f);
    // The scheduler's frame stepped the action once.
    EXPECT_EQ(action->steps, 1);

    // Removal without cleanup pauses the action and the timer but keeps both.
    parent->removeChild(child, false);
    scheduler->update(0.1f);
    EXPECT_EQ(action->steps, 1);
    EXPECT_EQ(child->ticks, 0);
    EXPECT_EQ(child->numberOfRunningActions(), 1u);

    // Re-adding to the running parent resumes them. The timer's clock started in the first frame,
    // so this frame gives its first tick.
    parent->addChild(child);
    scheduler->update(0.1f);
    EXPECT_EQ(action->steps, 2);
    EXPECT_EQ(child->ticks, 1);

    // The default cleanup stops the actions and unschedules the timer.
    parent->removeChild(child);
    EXPECT_EQ(child->numberOfRunningActions(), 0u);
    scheduler->update(0.1f);
    EXPECT_EQ(child->ticks, 1);
    parent->onExit();
    child->release();
}

TEST_F(NodeTest, CleanupEndsTheSubtreesActionsAndTimers)
{
    LoggingNode* parent = make("parent");
    LoggingNode* child = make("child");
    parent->addChild(child);
    parent->onEnter();
    child->runAction(CountingAction::create());
    child->schedule(schedule_selector(LoggingNode::tick));
    parent->runAction(CountingAction::create());

    // Cleanup also reaches the children's actions and timers.
    parent->cleanup();
    EXPECT_EQ(parent->numberOfRunningActions(), 0u);
    EXPECT_EQ(child->numberOfRunningActions(), 0u);
    scheduler->update(0.1f);
    EXPECT_EQ(child->ticks, 0);
    parent->onExit();
}

TEST_F(NodeTest, ReplacingTheSchedulerOrActionManagerDropsWhatTheOldOneHeld)
{
    LoggingNode* node = make("node");
    node->onEnter();
    node->runAction(CountingAction::create());
    node->schedule(schedule_selector(LoggingNode::tick));

    LKScheduler* otherScheduler = new LKScheduler();
    // Setting the same scheduler keeps the timer: of two frames, the first starts the clock and
    // the second ticks once.
    node->setScheduler(scheduler);
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(node->ticks, 1);
    // A new scheduler drops the timers held by the old one and is retained by the node, hence 2.
    node->setScheduler(otherScheduler);
    EXPECT_EQ(node->getScheduler(), otherScheduler);
    EXPECT_EQ(otherScheduler->retainCount(), 2u);
    scheduler->update(0.1f);
    EXPECT_EQ(node->ticks, 1);

    LKActionManager* otherManager = new LKActionManager();
    // Setting the same manager keeps the action. A new one removes the node's actions from the old
    // manager.
    node->setActionManager(actionManager);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    node->setActionManager(otherManager);
    EXPECT_EQ(actionManager->numberOfRunningActionsInTarget(node), 0u);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    // Switching back releases the other scheduler to the test's single reference.
    node->setScheduler(scheduler);
    node->setActionManager(actionManager);
    EXPECT_EQ(otherScheduler->retainCount(), 1u);
    otherScheduler->release();
    otherManager->release();
    node->onExit();
}

// Components

TEST_F(NodeTest, ComponentsAreForwardedToTheContainer)
{
    LoggingNode* node = make("node");
    LKComponent* component = LKComponent::create();
    component->setName("mover");
    // Adding sets the owner. Adding the same component again is refused.
    EXPECT_TRUE(node->addComponent(component));
    EXPECT_EQ(component->getOwner(), node);
    EXPECT_EQ(node->getComponent("mover"), component);
    EXPECT_FALSE(node->addComponent(component));
    EXPECT_TRUE(node->removeComponent("mover"));
    EXPECT_EQ(node->getComponent("mover"), nullptr);
    EXPECT_TRUE(node->removeComponent(component));
    EXPECT_FALSE(node->removeComponent("mover"));
}

TEST_F(NodeTest, RemoveAllComponentsCancelsTheUpdateOnlyWhenComponentsWereEverAdded)
{
    LoggingNode* node = make("node");
    node->addScriptEventListener(NODE_ENTER_FRAME_EVENT, 2);
    node->onEnter();
    node->scheduleUpdate();

    // Never having had components, removeAllComponents leaves the scheduled update alone, so a
    // frame still reaches the scripts.
    node->removeAllComponents();
    scheduler->update(0.1f);
    EXPECT_EQ(engine->count("executeNodeEnterFrameEvent"), 1u);

    node->addComponent(LKComponent::create());
    // Once a component has been added, removing them all also cancels the update, and the count
    // stays at 1.
    node->removeAllComponents();
    scheduler->update(0.1f);
    EXPECT_EQ(engine->count("executeNodeEnterFrameEvent"), 1u);
    node->onExit();
}

TEST_F(NodeTest, ScheduledUpdateVisitsTheComponents)
{
    struct Counting : LKComponent {
        // Counts the calls it gets from the node's scheduled update.
        void update(float) override { ++updates; }
        int updates = 0;
    };
    LoggingNode* node = make("node");
    Counting* component = new Counting();
    component->setName("c");
    node->addComponent(component);
    // The node's container holds the component after the test's release.
    component->release();
    node->onEnter();
    node->scheduleUpdate();
    scheduler->update(0.1f);
    EXPECT_EQ(component->updates, 1);
    node->onExit();
}

// Colour and opacity

TEST_F(NodeTest, OpacityCascadesOnlyThroughNodesThatCascade)
{
    LoggingNode* parent = make("parent");
    LoggingNode* child = make("child");
    LoggingNode* grandchild = make("grandchild");
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setCascadeOpacityEnabled(true);

    // The parent cascades, so the child's displayed opacity is 128 x 255 / 255 = 128. The child
    // does not cascade, so the grandchild stays at 255.
    parent->setOpacity(128);
    EXPECT_EQ(parent->getOpacity(), 128);
    EXPECT_EQ(parent->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getOpacity(), 255);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);

    // A cascading child combines with the parent's displayed opacity: floor(128 x 200 / 255).
    child->setCascadeOpacityEnabled(true);
    child->setOpacity(200);
    EXPECT_EQ(child->getDisplayedOpacity(), 100);
    // The child now cascades, so the grandchild shows 100 x 255 / 255 = 100.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 100);

    // Without a cascading parent the node starts from full opacity.
    parent->setCascadeOpacityEnabled(false);
    child->setOpacity(200);
    EXPECT_EQ(child->getDisplayedOpacity(), 200);
}

TEST_F(NodeTest, ColourCascadesChannelByChannel)
{
    LoggingNode* parent = make("parent");
    LoggingNode* child = make("child");
    parent->addChild(child);
    parent->setCascadeColorEnabled(true);
    // The child's own colour stays as set. Its displayed colour is parent times own divided by 255
    // per channel: 255 x 128 / 255 = 128, 128 x 255 / 255 = 128, and 0 x 10 / 255 = 0.
    child->setColor(lkc3(128, 255, 10));

    parent->setColor(lkc3(255, 128, 0));
    EXPECT_TRUE(sameColor(parent->getDisplayedColor(), lkc3(255, 128, 0)));
    EXPECT_TRUE(sameColor(child->getColor(), lkc3(128, 255, 10)));
    const lkColor3B& shown = child->getDisplayedColor();
    EXPECT_EQ(shown.r, 128);
    EXPECT_EQ(shown.g, 128);
    EXPECT_EQ(shown.b, 0);

    child->setCascadeColorEnabled(true);
    child->setColor(lkc3(100, 100, 100));
    // floor(255 x 100 / 255), floor(128 x 100 / 255), 0.
    EXPECT_EQ(child->getDisplayedColor().r, 100);
    EXPECT_EQ(child->getDisplayedColor().g, 50);
    EXPECT_EQ(child->getDisplayedColor().b, 0);
}

TEST_F(NodeTest, OpacityModifiesRGBForTheWholeSubtree)
{
    LoggingNode* parent = make("parent");
    LoggingNode* child = make("child");
    parent->addChild(child);
    // The flag is copied to every child.
    parent->setOpacityModifyRGB(true);
    EXPECT_TRUE(parent->isOpacityModifyRGB());
    EXPECT_TRUE(child->isOpacityModifyRGB());
}

// Touch

TEST_F(NodeTest, TouchCallbacksReachTheScriptsWithTheirCodesAndPhases)
{
    LoggingNode* node = make("node");
    LKTouch* touch = new LKTouch();
    LKSet* touches = LKSet::create();
    touches->addObject(touch);
    LKEvent* event = new LKEvent();

    // Without listeners nothing reaches the scripts and the capture answers are true.
    EXPECT_TRUE(node->lkTouchCaptureBegan(touch, node));
    EXPECT_TRUE(node->lkTouchCaptureMoved(touch, node));
    node->lkTouchesBegan(touches, event);
    EXPECT_TRUE(engine->calls.empty());

    // From here every call reaches the scripts. Phase 0 marks capture calls and 1 target calls,
    // and codes run began 0, moved 1, ended 2, cancelled 3, added 4 and removed 5.
    node->addScriptEventListener(NODE_TOUCH_EVENT, 31);
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* engineCall;
        int code;
        int phase;
    };
    const Case cases[] = {
        { "capture began", [&] { node->lkTouchCaptureBegan(touch, node); }, "executeNodeTouchEvent", 0, 0 },
        { "capture moved", [&] { node->lkTouchCaptureMoved(touch, node); }, "executeNodeTouchEvent", 1, 0 },
        { "capture ended", [&] { node->lkTouchCaptureEnded(touch, node); }, "executeNodeTouchEvent", 2, 0 },
        { "capture cancelled", [&] { node->lkTouchCaptureCancelled(touch, node); }, "executeNodeTouchEvent",
            3, 0 },
        { "set capture began", [&] { node->lkTouchesCaptureBegan(touches, node); }, "executeNodeTouchesEvent",
            0, 0 },
        { "set capture moved", [&] { node->lkTouchesCaptureMoved(touches, node); }, "executeNodeTouchesEvent",
            1, 0 },
        { "set capture ended", [&] { node->lkTouchesCaptureEnded(touches, node); }, "executeNodeTouchesEvent",
            2, 0 },
        { "set capture cancelled", [&] { node->lkTouchesCaptureCancelled(touches, node); },
            "executeNodeTouchesEvent", 3, 0 },
        { "set capture added", [&] { node->lkTouchesCaptureAdded(touches, node); }, "executeNodeTouchesEvent",
            4, 0 },
        { "set capture removed", [&] { node->lkTouchesCaptureRemoved(touches, node); },
            "executeNodeTouchesEvent", 5, 0 },
        { "began", [&] { node->lkTouchBegan(touch, event); }, "executeNodeTouchEvent", 0, 1 },
        { "moved", [&] { node->lkTouchMoved(touch, event); }, "executeNodeTouchEvent", 1, 1 },
        { "ended", [&] { node->lkTouchEnded(touch, event); }, "executeNodeTouchEvent", 2, 1 },
        { "cancelled", [&] { node->lkTouchCancelled(touch, event); }, "executeNodeTouchEvent", 3, 1 },
        { "set began", [&] { node->lkTouchesBegan(touches, event); }, "executeNodeTouchesEvent", 0, 1 },
        { "set moved", [&] { node->lkTouchesMoved(touches, event); }, "executeNodeTouchesEvent", 1, 1 },
        { "set ended", [&] { node->lkTouchesEnded(touches, event); }, "executeNodeTouchesEvent", 2, 1 },
        { "set cancelled", [&] { node->lkTouchesCancelled(touches, event); }, "executeNodeTouchesEvent", 3,
            1 },
        { "set added", [&] { node->lkTouchesAdded(touches, event); }, "executeNodeTouchesEvent", 4, 1 },
        { "set removed", [&] { node->lkTouchesRemoved(touches, event); }, "executeNodeTouchesEvent", 5, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine->calls.clear();
        c.call();
        ASSERT_EQ(engine->calls.size(), 1u);
        EXPECT_EQ(engine->calls[0].name, c.engineCall);
        EXPECT_EQ(engine->calls[0].subject, node);
        EXPECT_EQ(engine->calls[0].a, c.code);
        EXPECT_EQ(engine->calls[0].b, c.phase);
    }
    // The node keeps the touch and event from the most recent call.
    EXPECT_EQ(node->getCurrentTouch(), touch);
    EXPECT_EQ(node->getCurrentEvent(), event);

    // The capture answer is the script's verdict; the target's began always claims.
    engine->result = 0;
    EXPECT_FALSE(node->lkTouchCaptureBegan(touch, node));
    EXPECT_FALSE(node->lkTouchCaptureMoved(touch, node));
    EXPECT_TRUE(node->lkTouchBegan(touch, event));
    engine->result = 1;
    EXPECT_TRUE(node->lkTouchCaptureBegan(touch, node));

    touch->release();
    event->release();
}

TEST_F(NodeTest, TouchModeChangeKeepsTouchEnabled)
{
    LoggingNode* node = make("node");
    // Changing the mode does not turn touch on, and turning it on survives a later mode change.
    node->setTouchMode(kLKTouchesAllAtOnce);
    EXPECT_EQ(node->getTouchMode(), kLKTouchesAllAtOnce);
    EXPECT_FALSE(node->isTouchEnabled());
    node->setTouchEnabled(true);
    node->setTouchMode(kLKTouchesOneByOne);
    EXPECT_TRUE(node->isTouchEnabled());
    node->setTouchSwallowEnabled(false);
    node->setTouchCaptureEnabled(false);
    EXPECT_FALSE(node->isTouchSwallowEnabled());
    EXPECT_FALSE(node->isTouchCaptureEnabled());
}

TEST_F(NodeTest, UserObjectIsRetainedUntilReplaced)
{
    LoggingNode* node = make("node");
    LKObject* first = new LKObject();
    node->setUserObject(first);
    EXPECT_EQ(first->retainCount(), 2u);
    // Setting the same object again does not retain it twice. Setting null lets it go.
    node->setUserObject(first);
    EXPECT_EQ(first->retainCount(), 2u);
    node->setUserObject(nullptr);
    EXPECT_EQ(first->retainCount(), 1u);
    node->setUserObject(first);
    // After the test's release, the node's reference keeps the object alive.
    first->release();
    EXPECT_EQ(node->getUserObject(), first);
    int data = 0;
    // User data is a plain pointer and is read back as given.
    node->setUserData(&data);
    EXPECT_EQ(node->getUserData(), &data);
}

} // namespace
