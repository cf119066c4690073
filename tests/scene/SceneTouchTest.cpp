/*
 * Tests touch dispatch through a scene: it registers with the dispatcher once a touchable node is
 * in its running tree, finds targets from the topmost drawn node down, runs a capture phase from
 * the outermost ancestor before the target phase, and handles swallowing, one-by-one versus
 * all-at-once targets and trees changed mid-sequence. A recording script engine logs every node
 * touch call, and take turns that log into "name code phase touch" strings. The fixture sets up a
 * 100 x 100 orthographic window, so fingers are given in GL points and flipped into view
 * coordinates. Most tests visit the scene before touching so each node has a draw order.
 */
#include "lark.h"

#include "RecordingScriptEngine.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace lark;
using lark::testing::RecordingScriptEngine;

namespace {

// Answers each node's touch calls with a value of its own (1 unless set), so a capture listener
// can refuse a touch.
class AnsweringEngine : public RecordingScriptEngine {
public:
    // Records the call, overwrites the last record's text with the touch id (−1 for a null touch),
    // and returns this node's configured answer.
    int executeNodeTouchEvent(LKNode* node, int eventType, LKTouch* touch, int phase) override
    {
        RecordingScriptEngine::executeNodeTouchEvent(node, eventType, touch, phase);
        calls.back().text = std::to_string(touch ? touch->getID() : -1);
        return answer(node);
    }
    // Logs the set size, e.g. "set2" for two touches, so tests can see whether an all-at-once
    // target received the whole set.
    int executeNodeTouchesEvent(LKNode* node, int eventType, LKSet* touches, int phase) override
    {
        RecordingScriptEngine::executeNodeTouchesEvent(node, eventType, touches, phase);
        calls.back().text = "set" + std::to_string(touches ? touches->count() : 0);
        return answer(node);
    }

    // Keyed by node address. A node with no entry answers 1, and setting 0 makes that node refuse
    // its capture call.
    std::map<const void*, int> answers;

private:
    int answer(LKNode* node)
    {
        auto found = answers.find(node);
        return found == answers.end() ? 1 : found->second;
    }
};

// A 100 x 100 window with the 2D projection; view y grows downward, GL y upward.
class SceneTouchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        engine = new AnsweringEngine();
        LKScriptEngineManager::sharedManager()->setScriptEngine(engine);
        director = LKDirector::sharedDirector();
        // The director is shared, so the window size is saved here and put back in TearDown.
        savedWinSize = director->getWinSize();
        director->setWinSize(LKSize(100, 100));
        mxMat4 ortho;
        // The projection spans 0..100 on both axes, so one GL unit is one window point and node
        // boxes can be written directly in touch coordinates.
        mxMat4OrthographicProjection(&ortho, 0, 100, 0, 100, -1024, 1024);
        mxGLMatrixMode(GL_PROJECTION);
        mxGLLoadIdentity();
        mxGLMultMatrix(&ortho);
        mxGLMatrixMode(GL_MODELVIEW);
        mxGLLoadIdentity();

        scene = LKScene::create();
        // Retaining keeps the scene beyond the pool. onEnter makes it running, so nodes added
        // later enter a running tree and get listed as touchable.
        scene->retain();
        scene->onEnter();
        event = new LKEvent();
    }

    void TearDown() override
    {
        // Some tests exit the scene themselves, so onExit runs here only if it is still running.
        if (scene->isRunning())
            scene->onExit();
        scene->cleanup();
        scene->release();
        event->release();
        // Fingers are made with new in finger and released only here.
        for (LKTouch* touch : fingers)
            touch->release();
        director->setWinSize(savedWinSize);
        mxGLFreeAll();
        LKPoolManager::purgePoolManager();
        LKScriptEngineManager::purgeSharedManager();
    }

    // A touch-enabled node listening for touches, covering (x, y, w, h) in GL space.
    LKNode* add(const std::string& name, LKNode* parent, float x, float y, float w, float h, int zOrder = 0)
    {
        LKNode* node = LKNode::create();
        // The anchor stays at its default (0, 0), so the node covers exactly (x, y, w, h).
        node->setContentSize(LKSize(w, h));
        node->setPosition(LKPoint(x, y));
        parent->addChild(node, zOrder);
        node->setTouchEnabled(true);
        // The script listener is what makes the engine receive, and log, this node's touch calls.
        node->addScriptEventListener(NODE_TOUCH_EVENT, 1);
        names[node] = name;
        return node;
    }

    // A finger in slot id at GL point (x, y).
    LKTouch* finger(int id, float x, float y)
    {
        LKTouch* touch = new LKTouch();
        // View y grows downward, so GL (10, 10) becomes view (10, 90).
        touch->setTouchInfo(id, x, 100 - y);
        fingers.push_back(touch);
        return touch;
    }

    static LKSet* setOf(std::initializer_list<LKTouch*> touches)
    {
        LKSet* set = LKSet::create();
        for (LKTouch* touch : touches)
            set->addObject(touch);
        return set;
    }

    // "name code phase touch" for every touch call the scripts got since the last look.
    std::vector<std::string> take()
    {
        std::vector<std::string> seen;
        for (const auto& call : engine->calls) {
            // Only node touch calls are kept. A subject without a name prints "?", and clearing
            // the log means each call of take sees only what happened since the previous one.
            if (call.name != "executeNodeTouchEvent" && call.name != "executeNodeTouchesEvent")
                continue;
            auto name = names.find(call.subject);
            seen.push_back((name == names.end() ? std::string("?") : name->second) + " "
                + std::to_string(call.a) + " " + std::to_string(call.b) + " " + call.text);
        }
        engine->calls.clear();
        return seen;
    }

    using Log = std::vector<std::string>;

    AnsweringEngine* engine = nullptr;
    LKDirector* director = nullptr;
    LKSize savedWinSize;
    LKScene* scene = nullptr;
    LKEvent* event = nullptr;
    std::vector<LKTouch*> fingers;
    std::map<const void*, std::string> names;
};

TEST_F(SceneTouchTest, TargetNodeCreatedFromANodeFindsItsTouchInASet)
{
    LKNode* node = LKNode::create();
    node->setTouchMode(kLKTouchesAllAtOnce);
    LKTouchTargetNode* target = LKTouchTargetNode::create(node);
    EXPECT_EQ(target->getNode(), node);
    // The target copies the node's touch mode, and its touch id starts at 0. create returns null
    // for a null node.
    EXPECT_EQ(target->getTouchMode(), kLKTouchesAllAtOnce);
    EXPECT_EQ(target->getTouchId(), 0);
    EXPECT_EQ(LKTouchTargetNode::create(nullptr), nullptr);

    LKTouch* a = finger(1, 0, 0);
    LKTouch* b = finger(3, 0, 0);
    LKSet* set = setOf({ a, b });
    target->setTouchId(3);
    // findTouch matches by id: id 3 finds b, id 2 finds nothing, and a null set gives null.
    EXPECT_EQ(target->findTouch(set), b);
    target->setTouchId(2);
    EXPECT_EQ(target->findTouch(set), nullptr);
    EXPECT_EQ(target->findTouch(nullptr), nullptr);
}

TEST_F(SceneTouchTest, RegistersOnceWithTheDispatcherOnItsFirstTouchableNode)
{
    LKTouchDispatcher* dispatcher = director->getTouchDispatcher();
    // The dispatcher has no handler for the scene until the scene's first touchable node appears.
    EXPECT_EQ(dispatcher->findHandler(nullptr, scene), nullptr);
    EXPECT_FALSE(scene->isTouchDispatchingEnabled());

    LKNode* node = add("a", scene, 0, 0, 10, 10);
    EXPECT_EQ(scene->getTouchableNodes()->count(), 1u);
    EXPECT_TRUE(scene->isTouchDispatchingEnabled());
    node->setTouchEnabled(true);
    node->setTouchMode(kLKTouchesAllAtOnce); // re-registers without a second entry
    EXPECT_EQ(scene->getTouchableNodes()->count(), 1u);

    // Disabling the only touchable node empties the list and turns the scene's dispatching off
    // again.
    node->setTouchEnabled(false);
    EXPECT_EQ(scene->getTouchableNodes()->count(), 0u);
    EXPECT_FALSE(scene->isTouchDispatchingEnabled());

    // A node off the running tree is not listed until it enters.
    LKNode* loose = LKNode::create();
    loose->setTouchEnabled(true);
    EXPECT_EQ(scene->getTouchableNodes()->count(), 0u);
    scene->addChild(loose);
    EXPECT_EQ(scene->getTouchableNodes()->count(), 1u);
    loose->removeFromParentAndCleanup(true);
    EXPECT_EQ(scene->getTouchableNodes()->count(), 0u);

    // The scene answers for itself with fixed values.
    scene->setTouchEnabled(false);
    // The scene ignores these setters. It reports enabled, capture on, no swallowing and
    // all-at-once whatever is set.
    scene->setTouchSwallowEnabled(true);
    scene->setTouchMode(kLKTouchesOneByOne);
    EXPECT_TRUE(scene->isTouchEnabled());
    EXPECT_FALSE(scene->isTouchSwallowEnabled());
    EXPECT_TRUE(scene->isTouchCaptureEnabled());
    EXPECT_EQ(scene->getTouchMode(), kLKTouchesAllAtOnce);
}

TEST_F(SceneTouchTest, TouchesFromTheDispatcherReachTheSceneAndLeaveWithItsCleanup)
{
    add("a", scene, 0, 0, 50, 50);
    LKTouchDispatcher* dispatcher = director->getTouchDispatcher();
    LKTouch* touch = finger(0, 10, 10);
    dispatcher->touchesBegan(setOf({ touch }), event);
    dispatcher->touchesEnded(setOf({ touch }), event);
    // Event codes follow the call made (began 0, ended 2). The hit node gets phase 0 and then
    // phase 1 for each event, and the touch column is finger id 0.
    EXPECT_EQ(take(), (Log { "a 0 0 0", "a 0 1 0", "a 2 0 0", "a 2 1 0" }));

    scene->onExit();
    scene->cleanup();
    EXPECT_EQ(scene->getTouchableNodes()->count(), 0u);
    // After onExit and cleanup the scene is unlisted, so the same touch reaches no node.
    dispatcher->touchesBegan(setOf({ touch }), event);
    EXPECT_TRUE(take().empty());
}

TEST_F(SceneTouchTest, OverlappingSiblingsTopmostFirstAndSwallowing)
{
    LKNode* lower = add("lower", scene, 0, 0, 50, 50, 0);
    LKNode* upper = add("upper", scene, 20, 20, 50, 50, 1);
    // Added after the upper one but drawn first: drawing order decides, not listing order.
    scene->reorderChild(lower, -1);
    // Both boxes contain (30, 30): lower spans 0..50 and upper spans 20..70. Upper is drawn later,
    // so it is hit first, and swallowing by default stops the search there.
    scene->visit();
    (void)lower;

    LKTouch* touch = finger(0, 30, 30);
    scene->lkTouchesBegan(setOf({ touch }), event);
    EXPECT_EQ(take(), (Log { "upper 0 0 0", "upper 0 1 0" }));
    scene->lkTouchesEnded(setOf({ touch }), event);
    take();

    upper->setTouchSwallowEnabled(false);
    scene->lkTouchesBegan(setOf({ touch }), event);
    // With swallowing off, the search goes on below, and each later event reaches both targets,
    // upper first. Moved uses code 1.
    EXPECT_EQ(take(), (Log { "upper 0 0 0", "upper 0 1 0", "lower 0 0 0", "lower 0 1 0" }));
    scene->lkTouchesMoved(setOf({ touch }), event);
    EXPECT_EQ(take(), (Log { "upper 1 0 0", "upper 1 1 0", "lower 1 0 0", "lower 1 1 0" }));
    scene->lkTouchesEnded(setOf({ touch }), event);
    EXPECT_EQ(take(), (Log { "upper 2 0 0", "upper 2 1 0", "lower 2 0 0", "lower 2 1 0" }));
    // Ending the touch drops every target.
    EXPECT_EQ(scene->getTouchingTargets()->count(), 0u);

    // Outside both boxes nothing is hit.
    scene->lkTouchesBegan(setOf({ finger(1, 90, 90) }), event);
    EXPECT_TRUE(take().empty());
}

// Draws another scene in the middle of the frame, as a render texture taking a snapshot does.
class SceneDrawingNode : public LKNode {
public:
    // Retains the inner scene for the node's lifetime. draw visits that scene while the outer
    // scene's visit is still running.
    explicit SceneDrawingNode(LKScene* inner)
        : m_inner(inner)
    {
        m_inner->retain();
    }
    ~SceneDrawingNode() override { m_inner->release(); }
    void draw() override { m_inner->visit(); }

private:
    LKScene* m_inner;
};

TEST_F(SceneTouchTest, ASceneDrawnMidFrameKeepsTheFramesDrawingOrder)
{
    // Four earlier siblings push lower's draw number well above 1, so if the inner scene restarted
    // its count mid-frame it would fall below lower and fail the ordering checks.
    for (int i = 0; i < 4; ++i)
        scene->addChild(LKNode::create(), -2);
    LKNode* lower = add("lower", scene, 0, 0, 50, 50, -1);
    LKScene* inner = LKScene::create();
    inner->addChild(LKNode::create());
    auto* snapshot = new SceneDrawingNode(inner);
    scene->addChild(snapshot, 0);
    snapshot->release();
    LKNode* upper = add("upper", scene, 20, 20, 50, 50, 1);
    scene->visit();

    EXPECT_EQ(scene->getDrawOrder(), 1);
    EXPECT_LT(lower->getDrawOrder(), snapshot->getDrawOrder());
    EXPECT_LT(snapshot->getDrawOrder(), inner->getDrawOrder());
    EXPECT_LT(inner->getDrawOrder(), upper->getDrawOrder());

    // The node drawn last is still the topmost one for touches.
    LKTouch* touch = finger(0, 30, 30);
    scene->lkTouchesBegan(setOf({ touch }), event);
    EXPECT_EQ(take(), (Log { "upper 0 0 0", "upper 0 1 0" }));

    // A scene visited on its own numbers from 1 again.
    inner->visit();
    // Visited outside another frame, the inner scene numbers itself from 1.
    EXPECT_EQ(inner->getDrawOrder(), 1);
}

TEST_F(SceneTouchTest, CapturePhaseRunsFromTheOutermostAncestorDown)
{
    LKNode* outer = add("outer", scene, 0, 0, 80, 80);
    // Outer and middle are listed through add but then disabled. They still appear in the log with
    // phase 0 only, while the hit node gets phase 0 then phase 1.
    outer->setTouchEnabled(false); // ancestors capture without being touch-enabled
    LKNode* middle = add("middle", outer, 0, 0, 60, 60);
    middle->setTouchEnabled(false);
    add("inner", middle, 0, 0, 40, 40);
    scene->visit();

    LKTouch* touch = finger(0, 10, 10);
    scene->lkTouchesBegan(setOf({ touch }), event);
    EXPECT_EQ(take(), (Log { "outer 0 0 0", "middle 0 0 0", "inner 0 0 0", "inner 0 1 0" }));
    scene->lkTouchesCancelled(setOf({ touch }), event);
    // Cancel takes the same ancestor-first path with code 3 and clears the targets.
    EXPECT_EQ(take(), (Log { "outer 3 0 0", "middle 3 0 0", "inner 3 0 0", "inner 3 1 0" }));
    EXPECT_EQ(scene->getTouchingTargets()->count(), 0u);
}

TEST_F(SceneTouchTest, RefusedCaptureSkipsTheNodeAndTheSearchGoesOn)
{
    LKNode* below = add("below", scene, 0, 0, 50, 50, 0);
    LKNode* parent = add("parent", scene, 0, 0, 50, 50, 1);
    parent->setTouchEnabled(false);
    add("child", parent, 0, 0, 50, 50);
    (void)below;
    scene->visit();
    // Parent (z 1) is drawn above below (z 0). Its capture answer of 0 skips its child, and the
    // search continues to below, which gets both phases. Parent is not touch-enabled, so it is
    // logged with phase 0 only.
    engine->answers[parent] = 0;

    LKTouch* touch = finger(0, 10, 10);
    scene->lkTouchesBegan(setOf({ touch }), event);
    EXPECT_EQ(take(), (Log { "parent 0 0 0", "below 0 0 0", "below 0 1 0" }));
}

TEST_F(SceneTouchTest, IneligibleNodesAreNeverTargets)
{
    struct Case {
        const char* name;
        void (*spoil)(LKNode* parent, LKNode* child);
    };
    const Case cases[] = {
        { "parent capture disabled", [](LKNode* parent, LKNode*) { parent->setTouchCaptureEnabled(false); } },
        { "parent hidden", [](LKNode* parent, LKNode*) { parent->setVisible(false); } },
        { "child capture disabled", [](LKNode*, LKNode* child) { child->setTouchCaptureEnabled(false); } },
        { "child hidden", [](LKNode*, LKNode* child) { child->setVisible(false); } },
    };
    // Each case builds a fresh parent and child, spoils one of them, and ends the touch and
    // removes the parent afterwards, so no target or node carries over into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LKNode* parent = add("parent", scene, 0, 0, 50, 50);
        LKNode* child = add("child", parent, 0, 0, 50, 50);
        scene->visit();
        c.spoil(parent, child);
        LKTouch* touch = finger(0, 10, 10);
        scene->lkTouchesBegan(setOf({ touch }), event);
        // Cases whose name starts with "parent" must reach nobody. For the child cases, the
        // touch-enabled parent becomes the target and the child gets nothing.
        if (std::string(c.name).rfind("parent", 0) == 0)
            EXPECT_TRUE(take().empty());
        else
            EXPECT_EQ(take(), (Log { "parent 0 0 0", "parent 0 1 0" }));
        scene->lkTouchesEnded(setOf({ touch }), event);
        take();
        parent->removeFromParentAndCleanup(true);
    }
}

TEST_F(SceneTouchTest, SecondFingerIsAddedAndRemovedThenTheOneByOneTargetEnds)
{
    add("one", scene, 0, 0, 50, 50, 0);
    LKNode* all = add("all", scene, 0, 0, 50, 50, 1);
    all->setTouchMode(kLKTouchesAllAtOnce);
    all->setTouchSwallowEnabled(false);
    scene->visit();

    LKTouch* first = finger(0, 10, 10);
    LKTouch* second = finger(1, 20, 20);
    scene->lkTouchesBegan(setOf({ first }), event);
    // The first finger hits all (z 1) first, with the whole set, and because all does not swallow
    // it also reaches one below.
    EXPECT_EQ(take(), (Log { "all 0 0 set1", "all 0 1 set1", "one 0 0 0", "one 0 1 0" }));

    // The second finger starts no search; the one-by-one target does not follow it.
    scene->lkTouchesBegan(setOf({ second }), event);
    // The second finger's began and ended reach only the all-at-once target, as codes 4 and 5. The
    // one-by-one target stays bound to finger 0.
    EXPECT_EQ(take(), (Log { "all 4 0 set1", "all 4 1 set1" }));
    scene->lkTouchesEnded(setOf({ second }), event);
    EXPECT_EQ(take(), (Log { "all 5 0 set1", "all 5 1 set1" }));

    // Its own finger lifted while another is down: the one-by-one target ends and leaves.
    scene->lkTouchesBegan(setOf({ second }), event);
    take();
    scene->lkTouchesEnded(setOf({ first }), event);
    // Ending finger 0 reaches all as code 5 and ends the one-by-one target bound to it with code
    // 2, leaving a single target.
    EXPECT_EQ(take(), (Log { "all 5 0 set1", "all 5 1 set1", "one 2 0 0", "one 2 1 0" }));
    EXPECT_EQ(scene->getTouchingTargets()->count(), 1u);
    scene->lkTouchesMoved(setOf({ first }), event);
    EXPECT_EQ(take(), (Log { "all 1 0 set1", "all 1 1 set1" }));

    scene->lkTouchesEnded(setOf({ second }), event);
    // Ending the last finger down ends all with code 2 and empties the target list.
    EXPECT_EQ(take(), (Log { "all 2 0 set1", "all 2 1 set1" }));
    EXPECT_EQ(scene->getTouchingTargets()->count(), 0u);
}

TEST_F(SceneTouchTest, AllAtOnceNodeHitByOneTouchTakesTheWholeSet)
{
    LKNode* all = add("all", scene, 0, 0, 20, 20);
    all->setTouchMode(kLKTouchesAllAtOnce);
    scene->visit();
    scene->lkTouchesBegan(setOf({ finger(0, 10, 10), finger(1, 90, 90) }), event);
    // Only the finger at (10, 10) lies in the 20 x 20 box, yet the all-at-once target receives the
    // set of both.
    EXPECT_EQ(take(), (Log { "all 0 0 set2", "all 0 1 set2" }));
}

TEST_F(SceneTouchTest, TargetRemovedDuringASequenceGetsNothingMore)
{
    LKNode* node = add("node", scene, 0, 0, 50, 50);
    scene->visit();
    LKTouch* touch = finger(0, 10, 10);
    scene->lkTouchesBegan(setOf({ touch }), event);
    take();
    // The extra retain keeps the node alive after removal so the moved call can be checked against
    // it. Once removed, it receives nothing and is dropped from the targets.
    node->retain();
    node->removeFromParentAndCleanup(true);
    scene->lkTouchesMoved(setOf({ touch }), event);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(scene->getTouchingTargets()->count(), 0u);
    node->release();
}

TEST_F(SceneTouchTest, EmptyNodeIsNeverHit)
{
    // With zero size it is not hit, even by a touch at its exact position.
    add("empty", scene, 10, 10, 0, 0);
    scene->visit();
    scene->lkTouchesBegan(setOf({ finger(0, 10, 10) }), event);
    EXPECT_TRUE(take().empty());
}

TEST_F(SceneTouchTest, AfterACancelTheNextTouchStartsAFreshSearchAndEnds)
{
    add("node", scene, 0, 0, 50, 50);
    scene->visit();
    LKTouch* first = finger(0, 10, 10);
    LKTouch* second = finger(1, 10, 10);
    scene->lkTouchesBegan(setOf({ first }), event);
    scene->lkTouchesBegan(setOf({ second }), event);
    scene->lkTouchesCancelled(setOf({ first, second }), event);
    take();

    scene->lkTouchesBegan(setOf({ second }), event);
    // After the cancel, finger 1 starts a new search, and the target is bound to id 1, as the last
    // column shows.
    EXPECT_EQ(take(), (Log { "node 0 0 1", "node 0 1 1" }));
    scene->lkTouchesEnded(setOf({ second }), event);
    EXPECT_EQ(take(), (Log { "node 2 0 1", "node 2 1 1" }));
}

TEST_F(SceneTouchTest, CallbacksChangingTheTreeDuringASequenceAreSafe)
{
    // A node whose target callback takes the scene's whole tree away, as a script might.
    class Leaving : public LKNode {
    public:
        // Removes every child of its parent, itself included, during its target callback. It has
        // no script listener, so its own calls never appear in the log.
        bool lkTouchBegan(LKTouch* touch, LKEvent* event) override
        {
            LKNode::lkTouchBegan(touch, event);
            getParent()->removeAllChildrenWithCleanup(true);
            return true;
        }
    };
    Leaving* leaving = new Leaving();
    leaving->autorelease();
    leaving->setContentSize(LKSize(50, 50));
    scene->addChild(leaving, 1);
    leaving->setTouchEnabled(true);
    leaving->setTouchSwallowEnabled(false);
    add("below", scene, 0, 0, 50, 50, 0);
    scene->visit();

    LKTouch* touch = finger(0, 10, 10);
    scene->lkTouchesBegan(setOf({ touch }), event);
    // The search keeps the list it began with, but the node below has left the running tree.
    EXPECT_TRUE(take().empty());
    scene->lkTouchesMoved(setOf({ touch }), event);
    scene->lkTouchesEnded(setOf({ touch }), event);
    // The later moved and ended calls find no remaining target.
    EXPECT_EQ(scene->getTouchingTargets()->count(), 0u);
}

} // namespace

namespace {

TEST_F(SceneTouchTest, TouchEnabledLayerIsHitAnywhereInTheWindow)
{
    LKLayer* layer = LKLayer::create();
    layer->setContentSize(LKSize(1, 1));
    scene->addChild(layer);
    layer->setTouchEnabled(true);
    layer->addScriptEventListener(NODE_TOUCH_EVENT, 1);
    names[layer] = "layer";
    scene->visit();
    // The layer is only 1 x 1, yet touches at (1, 1), (99, 99) and (50, 2) all hit it, so its hit
    // area is not its content size. Each touch is ended before the next one reuses id 0.
    for (LKTouch* touch : { finger(0, 1, 1), finger(0, 99, 99), finger(0, 50, 2) }) {
        scene->lkTouchesBegan(setOf({ touch }), event);
        EXPECT_EQ(take(), (Log { "layer 0 0 0", "layer 0 1 0" }));
        scene->lkTouchesEnded(setOf({ touch }), event);
        take();
    }
}

} // namespace
