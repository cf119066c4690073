/*
 * Exercises the engine's director singleton: its services, scene stack, frame loop, timing, pause,
 * statistics, projections, coordinate conversion and cache purging. One headless 480 x 320 GL
 * surface view serves the whole suite. Before each test the fixture releases the shared engine,
 * installs a script engine that writes node events and scheduled script calls into the fixture's
 * log, and fetches a fresh director. The helper types push their names into that same log or
 * record touch locations. Each test then compares the log's order with an expected list, emptying
 * it with takeLog between steps. A ManualClock starting at kStart lets the timing tests advance
 * time by exact microsecond counts.
 */
#include "GLTestSetup.h"
#include "SharedEngineState.h"
#include "ManualClock.h"
#include "RecordingScriptEngine.h"
#include "TemporaryFolder.h"
#include "lark.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using namespace lark;
using lark::testing::ManualClock;
using lark::testing::RecordingScriptEngine;

namespace {

// Window size in points of the shared headless surface. Tests derive their expected window sizes,
// viewports, clip-space corners and flipped y values from it, for example 320 - 20 = 300.
constexpr int kViewWidth = 480;
constexpr int kViewHeight = 320;
// Microseconds since the epoch at the start of each test.
constexpr int64_t kStart = 1700000000000000;

// An object the scheduler can update. Each update appends its name to the shared log and then runs
// onUpdate if one is set. A test can therefore see the update order and also probe GL state in the
// middle of a frame.
class Recorder : public LKObject {
public:
    Recorder(std::string name, std::vector<std::string>* log)
        : name(std::move(name))
        , log(log)
    {
    }
    void update(float) override
    {
        log->push_back(name);
        // The probe runs after the name is logged, so its output lands directly after the
        // updater's entry, as in "update" followed by "  not cleared yet".
        if (onUpdate)
            onUpdate();
    }
    // Selector target for timers; logs the name with ".tick" so timer calls can be told apart from
    // updates.
    void tick(float) { log->push_back(name + ".tick"); }

    std::string name;
    // Points at the fixture's vector, which must outlive the recorder; nothing here deletes it.
    std::vector<std::string>* log;
    std::function<void()> onUpdate;
};

// isDone always returns false, so the action manager keeps stepping it on every update until a
// test removes it with removeAllActionsFromTarget. Each step logs "action".
class RecordingAction : public LKAction {
public:
    explicit RecordingAction(std::vector<std::string>* log)
        : log(log)
    {
    }
    void step(float) override { log->push_back("action"); }
    bool isDone() override { return false; }

    std::vector<std::string>* log;
};

// Node events and scheduled script calls go into the test's log, under the names the test gave.
class LoggingScriptEngine : public RecordingScriptEngine {
public:
    // Both pointers belong to the fixture, which outlives the engine in every test.
    LoggingScriptEngine(std::vector<std::string>* log, std::map<const void*, std::string>* names)
        : m_log(log)
        , m_names(names)
    {
    }

    int executeNodeEvent(LKNode* node, int action) override
    {
        // The table's order maps action codes 0 to 4 to the names the tests expect, such as code 0
        // giving "A enter" for a scene named "A".
        static const char* const kEvents[] = { "enter", "exit", "enterDone", "exitStart", "cleanup" };
        // An out-of-range code logs "?". A node missing from names gets an empty name inserted by
        // operator[], so its entry starts with a space.
        m_log->push_back((*m_names)[node] + " " + (action >= 0 && action < 5 ? kEvents[action] : "?"));
        // Forwarding keeps the base engine's own recording working alongside the log.
        return RecordingScriptEngine::executeNodeEvent(node, action);
    }
    int executeSchedule(int handler, float dt, LKNode* node) override
    {
        // The handler number is logged as given: a script function scheduled with handler 9 logs
        // "script 9".
        m_log->push_back("script " + std::to_string(handler));
        return RecordingScriptEngine::executeSchedule(handler, dt, node);
    }

private:
    std::vector<std::string>* m_log;
    std::map<const void*, std::string>* m_names;
};

// A scene or node that runs a probe when visited.
class ProbeScene : public LKScene {
public:
    // The probe runs before LKScene::visit, so it sees GL state before the scene draws anything.
    void visit() override
    {
        if (onVisit)
            onVisit();
        LKScene::visit();
    }
    std::function<void()> onVisit;
};

// Same probe for a plain node; the frame test uses it as the notification node to see when that
// node is visited.
class ProbeNode : public LKNode {
public:
    void visit() override
    {
        if (onVisit)
            onVisit();
        LKNode::visit();
    }
    std::function<void()> onVisit;
};

// Claims every touch and keeps the GL locations it was given.
class TouchRecorder : public LKObject, public LKTouchDelegate {
public:
    // Returning true claims the touch. getLocation gives the point already converted from view to
    // GL coordinates.
    bool lkTouchBegan(LKTouch* touch, LKEvent*) override
    {
        began.push_back(touch->getLocation());
        return true;
    }
    // GL locations in the order the began calls arrived.
    std::vector<LKPoint> began;
};

// A minimal application with empty callbacks, constructed only by the pause test.
class TestApplication : public LKApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { }
    void applicationWillEnterForeground() override { }
};

// Reads the bottom-left pixel of the current framebuffer and ignores alpha. The frame test fills
// the buffer with red first, so true means the director's clear has not run yet.
bool pixelIsRed()
{
    unsigned char pixel[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 0;
}

// The default tolerance of 1e-3 suits exact 2D mappings; 3D checks pass a wider one.
void expectPoint(const LKPoint& p, float x, float y, float tolerance = 1e-3f)
{
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
}

// (x, y, 0) through projection x modelview, as a point in clip space.
mxVec3 toClip(float x, float y)
{
    // The product is projection times modelview, so the point passes through the modelview first.
    mxMat4 projection, modelview, transform;
    mxGLGetMatrix(GL_PROJECTION, &projection);
    mxGLGetMatrix(GL_MODELVIEW, &modelview);
    mxMat4Multiply(&transform, &projection, &modelview);
    mxVec3 in { x, y, 0 }, out;
    mxVec3TransformCoord(&out, &in, &transform);
    return out;
}

// Every test gets a fresh director on the engine's clock and a recording script engine. The GL view
// is one per process and reads its size once: all tests share one 480 x 320 headless surface view.
class DirectorTest : public ::testing::Test {
protected:
    // Skips or fails the suite through requireGLES2 before any GL call. The view is made once with
    // an RGBA8 colour format at the window size.
    static void SetUpTestSuite()
    {
        lark::testing::requireGLES2();
        s_surfaceView = EAGLView::viewWithSurface(
            LKGLSurface::create(LKGLSurface::kHeadless, kViewWidth, kViewHeight, nullptr),
            kEAGLColorFormatRGBA8, 0x88F0);
    }

    // Drops the surface view once every test in the suite has run.
    static void TearDownTestSuite() { s_surfaceView.reset(); }

    void SetUp() override
    {
        // Every test and the rest of SetUp issue GL calls, so the context must be current first.
        ASSERT_NE(s_surfaceView, nullptr);
        ASSERT_TRUE(s_surfaceView->makeContextCurrent());
        // The GL view may have been made from another suite's view and keep a test's design size;
        // the director and the statistics texture its reset makes go before the test's own.
        lark::testing::resetGLView();
        // Releasing the shared engine first makes sharedDirector below build a new director. No
        // state from the previous test carries over.
        lark::testing::releaseSharedEngine();
        // The engine gets this fixture's log and names, so node events of scenes made by scene()
        // show up here.
        engine = new LoggingScriptEngine(&log, &names);
        LKScriptEngineManager::sharedManager()->setScriptEngine(engine);
        // This pool is made before the director, so the director's own pool sits above it. The
        // first test counts two pools.
        LKPoolManager::sharedPoolManager()->push();
        // A new director, since the shared engine was just released.
        director = LKDirector::sharedDirector();
    }

    void TearDown() override
    {
        // Releases the director and its services before the caches are purged.
        lark::testing::releaseSharedEngine();
        // Besides the shared engine, these tests fill the file, settings and sprite caches.
        LKFileUtils::purgeFileUtils();
        LKUserDefault::purgeSharedUserDefault();
        LKAnimationCache::purgeSharedAnimationCache();
        LKSpriteFrameCache::purgeSharedSpriteFrameCache();
    }

    // Tests that need a window size, GL defaults or the statistics texture call this first.
    // Without a view the window size stays zero.
    void useView() { director->setOpenGLView(LKEGLView::sharedOpenGLView()); }

    // A window-sized scene whose node events reach the log under the name.
    ProbeScene* scene(const char* name)
    {
        // The scene is autoreleased into the test's pool, so only the director's retain keeps it
        // alive once that pool drains.
        ProbeScene* scene = new ProbeScene();
        scene->init();
        scene->autorelease();
        // Registers handler 1 for node events, which routes enter, exit and cleanup through
        // LoggingScriptEngine.
        scene->addScriptEventListener(NODE_EVENT, 1);
        // Keyed by address, so the script engine can log the scene under this name.
        names[scene] = name;
        return scene;
    }

    std::vector<std::string> takeLog()
    {
        std::vector<std::string> taken;
        // Swapping hands back the entries and leaves the log empty for the next step.
        taken.swap(log);
        return taken;
    }

    // Static because the surface is shared by every test in the suite.
    static std::unique_ptr<EAGLView> s_surfaceView;
    // Starts at kStart in every test; tests only move it with advance.
    ManualClock clock { kStart };
    LKDirector* director = nullptr;
    LoggingScriptEngine* engine = nullptr;
    std::vector<std::string> log;
    // Entries are only added, never removed, within a test.
    std::map<const void*, std::string> names;
};

std::unique_ptr<EAGLView> DirectorTest::s_surfaceView;

TEST_F(DirectorTest, SharedDirectorIsMadeOnceWithItsServices)
{
    // A second call returns the same instance the fixture fetched.
    EXPECT_EQ(LKDirector::sharedDirector(), director);
    // The concrete type of the shared director.
    EXPECT_NE(dynamic_cast<LKDisplayLinkDirector*>(director), nullptr);
    ASSERT_NE(director->getScheduler(), nullptr);
    ASSERT_NE(director->getActionManager(), nullptr);
    EXPECT_NE(director->getTouchDispatcher(), nullptr);
    EXPECT_NE(director->getAccelerometer(), nullptr);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_FALSE(director->isPaused());
    EXPECT_TRUE(director->getEnableTouchMove());
    EXPECT_EQ(director->getContentScaleFactor(), 1.0f);
    // No GL view is set yet, so the window, visible size and origin are all zero.
    EXPECT_TRUE(director->getWinSize().equals(LKSizeZero));
    EXPECT_EQ(director->getOpenGLView(), nullptr);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getSceneStackDepth(), 0u);
    EXPECT_EQ(director->getTotalFrames(), 0u);
    EXPECT_TRUE(director->getVisibleSize().equals(LKSizeZero));
    EXPECT_TRUE(director->getVisibleOrigin().equals(LKPointZero));
    // The scheduler holds the action manager for its update.
    EXPECT_EQ(director->getActionManager()->retainCount(), 2u);
    // The action manager is scheduled unpaused, so its update runs whenever the scheduler updates.
    EXPECT_FALSE(director->getScheduler()->isTargetPaused(director->getActionManager()));
    // The director's own pool sits on the test's.
    EXPECT_EQ(LKPoolManager::sharedPoolManager()->poolCount(), 2u);
}

TEST_F(DirectorTest, ClassTypeInfoIsTheHashOfTheClassName)
{
    unsigned int id = director->getClassTypeInfo();
    // The id is the hash of the mangled type name that typeid gives.
    EXPECT_EQ(id, getHashCodeByString(typeid(LKDirector).name()));
    // A repeated call gives the same value.
    EXPECT_EQ(director->getClassTypeInfo(), id);
}

TEST_F(DirectorTest, ActionsAdvanceBeforeEveryOtherUpdate)
{
    LKScheduler* scheduler = director->getScheduler();
    Recorder* lowest = new Recorder("lowest", &log);
    Recorder* zero = new Recorder("zero", &log);
    // Priority 0 is the usual update priority. kLKPrioritySystem + 1 is the smallest priority
    // above the system one.
    scheduler->scheduleUpdateForTarget(zero, 0, false);
    scheduler->scheduleUpdateForTarget(lowest, kLKPrioritySystem + 1, false);
    LKNode* target = new LKNode();
    RecordingAction* action = new RecordingAction(&log);
    // addAction retains the action, so the test's own reference is dropped right after.
    director->getActionManager()->addAction(action, target, false);
    action->release();

    // One update steps each target once. "action" before "lowest" shows the action manager runs
    // ahead of even the earliest non-system update.
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string> { "action", "lowest", "zero" }));

    // Actions and updates are removed before the objects are released, so neither the scheduler
    // nor the action manager is left holding them.
    director->getActionManager()->removeAllActionsFromTarget(target);
    scheduler->unscheduleAllForTarget(zero);
    scheduler->unscheduleAllForTarget(lowest);
    for (LKObject* object :
        { static_cast<LKObject*>(zero), static_cast<LKObject*>(lowest), static_cast<LKObject*>(target) })
        object->release();
}

TEST_F(DirectorTest, TimerMadeOutsideASchedulerEndsOnTheDirectorsScheduler)
{
    Recorder* recorder = new Recorder("r", &log);
    // The director's scheduler holds its own timer for this selector and target, and that timer
    // retains the recorder.
    director->getScheduler()->scheduleSelector(schedule_selector(Recorder::tick), recorder, 0.0f, false);
    LKTimer* timer = new LKTimer();
    // A repeat count of 0 and no delay: the first update fires tick and the second adds nothing.
    timer->initWithTarget(recorder, schedule_selector(Recorder::tick), 0.0f, 0, 0.0f);
    timer->update(0.1f);
    timer->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string> { "r.tick" });
    // Its one repeat spent, it took the director's timer for the same selector with it.
    EXPECT_EQ(recorder->retainCount(), 1u);
    timer->release();
    recorder->release();
}

TEST_F(DirectorTest, ServiceSettersRetainTheNewAndReleaseTheOld)
{
    LKScheduler* oldScheduler = director->getScheduler();
    // Kept alive by the test so its count can be read after the director lets it go.
    oldScheduler->retain();
    LKScheduler* scheduler = new LKScheduler();
    director->setScheduler(scheduler);
    EXPECT_EQ(director->getScheduler(), scheduler);
    // Two references: the test's from new and the director's.
    EXPECT_EQ(scheduler->retainCount(), 2u);
    // Back to the test's single retain.
    EXPECT_EQ(oldScheduler->retainCount(), 1u);
    // Setting the current scheduler again neither retains nor releases it.
    director->setScheduler(scheduler);
    EXPECT_EQ(scheduler->retainCount(), 2u);
    scheduler->release();
    oldScheduler->release();

    LKActionManager* manager = new LKActionManager();
    director->setActionManager(manager);
    EXPECT_EQ(director->getActionManager(), manager);
    EXPECT_EQ(manager->retainCount(), 2u);
    // Null is accepted and releases the previous manager.
    director->setActionManager(nullptr);
    EXPECT_EQ(director->getActionManager(), nullptr);
    EXPECT_EQ(manager->retainCount(), 1u);
    manager->release();

    LKNode* node = new LKNode();
    director->setNotificationNode(node);
    EXPECT_EQ(director->getNotificationNode(), node);
    EXPECT_EQ(node->retainCount(), 2u);
    director->setNotificationNode(nullptr);
    EXPECT_EQ(node->retainCount(), 1u);
    node->release();

    LKAccelerometer* accelerometer = new LKAccelerometer();
    director->setAccelerometer(accelerometer);
    EXPECT_EQ(director->getAccelerometer(), accelerometer);
}

TEST_F(DirectorTest, ViewHandsItsTouchesToTheCurrentDispatcher)
{
    useView();
    LKEGLView* view = LKEGLView::sharedOpenGLView();
    TouchRecorder* first = new TouchRecorder();
    director->getTouchDispatcher()->addTargetedDelegate(first, 0, true);
    // The touch id is arbitrary; the same id is used in every round.
    int id = 4711;
    float x = 10, y = 20;
    // Each begin is followed by a cancel with the same id, which ends that touch before the next
    // round begins one again.
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesCancel(1, &id, &x, &y);
    ASSERT_EQ(first->began.size(), 1u);
    // View (10, 20) from the top left of the 320-point-high window, under the default 3D projection.
    expectPoint(first->began[0], 10, 300, 0.5f);

    // A new dispatcher takes over the view's touches.
    LKTouchDispatcher* dispatcher = new LKTouchDispatcher();
    dispatcher->init();
    TouchRecorder* second = new TouchRecorder();
    dispatcher->addTargetedDelegate(second, 0, true);
    // The director retains the new dispatcher, so the test's reference can go at once. The view
    // now hands touches only to it.
    director->setTouchDispatcher(dispatcher);
    dispatcher->release();
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesCancel(1, &id, &x, &y);
    EXPECT_EQ(first->began.size(), 1u);
    EXPECT_EQ(second->began.size(), 1u);

    // A director that is gone leaves the view with no delegate rather than a dangling one.
    director->release();
    director = LKDirector::sharedDirector();
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesCancel(1, &id, &x, &y);
    EXPECT_EQ(second->began.size(), 1u);
    first->release();
    second->release();
}

// Scene stack

TEST_F(DirectorTest, PushedAndPoppedScenesEnterAndLeaveAtTheSwitch)
{
    ProbeScene* a = scene("A");
    ProbeScene* b = scene("B");
    // runWithScene only queues the scene. It becomes the running one, and its events fire, at the
    // next drawScene.
    director->runWithScene(a);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_TRUE(takeLog().empty());
    director->drawScene();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(takeLog(), (std::vector<std::string> { "A enter", "A enterDone" }));

    // The pushed-over scene is exited but not cleaned up.
    director->pushScene(b);
    // The stack depth changes at once, while the switch waits for the next draw.
    EXPECT_EQ(director->getSceneStackDepth(), 2u);
    EXPECT_TRUE(takeLog().empty());
    director->drawScene();
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(takeLog(), (std::vector<std::string> { "A exitStart", "A exit", "B enter", "B enterDone" }));

    // B leaves the stack now but is exited and cleaned up only at the switch, which also re-enters
    // A.
    director->popScene();
    EXPECT_EQ(director->getSceneStackDepth(), 1u);
    director->drawScene();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(takeLog(),
        (std::vector<std::string> { "B exitStart", "B exit", "B cleanup", "A enter", "A enterDone" }));
}

TEST_F(DirectorTest, ReplaceKeepsTheDepthAndCleansUpTheReplacedSceneAtTheSwitch)
{
    director->runWithScene(scene("A"));
    director->pushScene(scene("B"));
    ProbeScene* c = scene("C");
    director->pushScene(c);
    // mainLoop draws a frame, which performs the queued switch so C is running.
    director->mainLoop();
    takeLog();

    // Replacing swaps the top of the stack, so the depth stays 3.
    director->replaceScene(scene("D"));
    EXPECT_EQ(director->getSceneStackDepth(), 3u);
    // Released by the stack, alive as the running scene until the switch.
    EXPECT_EQ(c->retainCount(), 1u);
    EXPECT_EQ(director->getRunningScene(), c);
    EXPECT_TRUE(takeLog().empty());
    director->drawScene();
    EXPECT_EQ(takeLog(),
        (std::vector<std::string> { "C exitStart", "C exit", "C cleanup", "D enter", "D enterDone" }));
    // After the switch D sits where C was.
    EXPECT_EQ(director->getSceneStackDepth(), 3u);
}

TEST_F(DirectorTest, PopToRootLeavesEveryUpperSceneAndExitsTheRunningOneAgainAtTheSwitch)
{
    ProbeScene* a = scene("A");
    director->runWithScene(a);
    director->drawScene();
    director->pushScene(scene("B"));
    director->drawScene();
    director->pushScene(scene("C"));
    director->drawScene();
    takeLog();

    // Unlike popScene, this sends C's and B's events right away. C still stays the running scene
    // until the next draw.
    director->popToRootScene();
    EXPECT_EQ(director->getSceneStackDepth(), 1u);
    // B was exited when C was pushed; it is only cleaned up.
    EXPECT_EQ(takeLog(), (std::vector<std::string> { "C exitStart", "C exit", "C cleanup", "B cleanup" }));
    director->drawScene();
    // No second cleanup: popping to a level does not ask for one.
    EXPECT_EQ(takeLog(), (std::vector<std::string> { "C exitStart", "C exit", "A enter", "A enterDone" }));
    EXPECT_EQ(director->getRunningScene(), a);
}

TEST_F(DirectorTest, RefusedStackOperationsChangeNothing)
{
    // Holding the touch dispatcher shows whether the director was purged: its destructor lets it go.
    LKTouchDispatcher* dispatcher = director->getTouchDispatcher();
    dispatcher->retain();

    // Popping an empty stack is refused here rather than ending the director. The later checks
    // show the same director and the dispatcher still held by it.
    director->popScene();
    // Null scenes are refused by both runWithScene and pushScene, and replaceScene needs a running
    // stack.
    director->runWithScene(nullptr);
    director->pushScene(nullptr);
    director->replaceScene(scene("lonely"));
    EXPECT_EQ(director->getSceneStackDepth(), 0u);

    director->runWithScene(scene("A"));
    director->pushScene(scene("B"));
    director->drawScene();
    director->replaceScene(nullptr);
    // Level 2 equals the depth, 3 is above it and -1 is negative, so each is ignored.
    for (int level : { 2, 3, -1 })
        director->popToSceneStackLevel(level);
    EXPECT_EQ(director->getSceneStackDepth(), 2u);
    takeLog();
    // Nothing was queued, so the draw switches no scene and logs no event.
    director->drawScene();
    EXPECT_TRUE(takeLog().empty());

    director->mainLoop();
    EXPECT_EQ(LKDirector::sharedDirector(), director);
    EXPECT_EQ(dispatcher->retainCount(), 2u);
    dispatcher->release();
}

TEST_F(DirectorTest, EndingPurgesAtTheNextLoop)
{
    const struct {
        const char* name;
        std::function<void(LKDirector*)> end;
    } cases[] = {
        { "end", [](LKDirector* d) { d->end(); } },
        { "popping the last scene", [](LKDirector* d) { d->popScene(); } },
        { "level 0", [](LKDirector* d) { d->popToSceneStackLevel(0); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh director, since the previous case purged its own.
        director = LKDirector::sharedDirector();
        LKTouchDispatcher* dispatcher = director->getTouchDispatcher();
        dispatcher->retain();
        Recorder* target = new Recorder("target", &log);
        director->getScheduler()->scheduleUpdateForTarget(target, 0, false);
        ProbeScene* a = scene("A");
        // The test's extra retain keeps the scene alive after the director lets it go, so its
        // count can be checked.
        a->retain();
        director->runWithScene(a);
        director->mainLoop();
        takeLog();

        c.end(director);
        director->mainLoop();
        // The running scene left, every update was dropped, and the director let its services go.
        EXPECT_EQ(takeLog(), (std::vector<std::string> { "A exitStart", "A exit", "A cleanup" }));
        // Only the test's reference is left: the scheduler dropped the update target.
        EXPECT_EQ(target->retainCount(), 1u);
        EXPECT_EQ(a->retainCount(), 1u);
        EXPECT_EQ(dispatcher->retainCount(), 1u);
        dispatcher->release();
        target->release();
        a->release();
        // After the purge sharedDirector makes a new, empty director.
        EXPECT_EQ(LKDirector::sharedDirector()->getSceneStackDepth(), 0u);
    }
    // Refreshes the fixture's pointer so it does not keep the purged director.
    director = LKDirector::sharedDirector();
}

TEST_F(DirectorTest, PurgeTakesTheSingletonsAndEndsTheView)
{
    useView();
    // Markers in three singletons show whether the purge cleared them.
    LKConfiguration::sharedConfiguration()->setObject("test.marker", LKString::create("x"));
    LKSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        LKSpriteFrame::create("a.png", LKRect(0, 0, 1, 1)), "test.frame");
    LKAnimationCache::sharedAnimationCache()->addAnimation(LKAnimation::create(), "test.animation");
    director->runWithScene(scene("A"));
    director->mainLoop();
    // The drawing primitives fetch their program at the first call.
    lkDrawPoint(LKPointZero);
    EXPECT_TRUE(s_bInitialized);

    director->end();
    director->mainLoop();
    // The purge resets the drawing primitives' initialised flag, so the next call fetches the
    // program again.
    EXPECT_FALSE(s_bInitialized);
    EXPECT_EQ(LKConfiguration::sharedConfiguration()->getObject("test.marker"), nullptr);
    EXPECT_EQ(LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("test.frame"), nullptr);
    EXPECT_EQ(LKAnimationCache::sharedAnimationCache()->animationByName("test.animation"), nullptr);
    // The view ended: the surface was asked to close.
    EXPECT_TRUE(s_surfaceView->context()->isCloseRequested());
    // The director made after the purge has no view.
    director = LKDirector::sharedDirector();
    EXPECT_EQ(director->getOpenGLView(), nullptr);
}

// Frames

TEST_F(DirectorTest, FrameRunsInOrderUpdateClearSwitchVisitPresent)
{
    useView();
    LKScheduler* scheduler = director->getScheduler();
    Recorder* updater = new Recorder("update", &log);
    // The probe reports whether the bottom-left pixel is still red when updates run, that is,
    // before or after the clear.
    updater->onUpdate = [&] { log.push_back(pixelIsRed() ? "  not cleared yet" : "  cleared"); };
    scheduler->scheduleUpdateForTarget(updater, 0, false);
    // Handler 9 with no interval. The returned entry id is kept for unscheduling.
    unsigned int scriptEntry = scheduler->scheduleScriptFunc(9, 0.0f, false);
    LKNode* actionTarget = new LKNode();
    RecordingAction* action = new RecordingAction(&log);
    director->getActionManager()->addAction(action, actionTarget, false);
    action->release();

    ProbeScene* a = scene("A");
    // The surface is shared across tests, so presents are counted from this baseline.
    unsigned long long presentedBefore = s_surfaceView->presentedFrames();
    a->onVisit = [&] {
        log.push_back("visit A");
        log.push_back(pixelIsRed() ? "  not cleared yet" : "  cleared");
        log.push_back("  presented " + std::to_string(s_surfaceView->presentedFrames() - presentedBefore)
            + ", frames " + std::to_string(director->getTotalFrames()));
    };
    ProbeNode* notification = new ProbeNode();
    notification->onVisit = [&] { log.push_back("visit notification node"); };
    director->setNotificationNode(notification);
    notification->release();
    director->runWithScene(a);
    // A script timer's first update only starts its clock.
    scheduler->update(0);
    takeLog();

    // Fills the frame with red, then sets black as the clear colour so the director's clear turns
    // the pixel non-red.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
    director->drawScene();

    // Actions, updates and the script timer all run before the clear, then the queued switch
    // enters A. The scene is visited after the clear, with nothing presented and no frame counted
    // yet. The notification node comes after the scene.
    EXPECT_EQ(takeLog(),
        (std::vector<std::string> { "action", "update", "  not cleared yet", "script 9", "A enter",
            "A enterDone", "visit A", "  cleared", "  presented 0, frames 0", "visit notification node" }));
    // Exactly one present for the frame.
    EXPECT_EQ(s_surfaceView->presentedFrames() - presentedBefore, 1u);
    EXPECT_EQ(director->getTotalFrames(), 1u);

    // Paused: nothing updates, but the frame is still cleared, drawn and presented.
    director->pause();
    director->drawScene();
    EXPECT_EQ(takeLog(),
        (std::vector<std::string> {
            "visit A", "  cleared", "  presented 1, frames 1", "visit notification node" }));
    // Paused frames are still counted.
    EXPECT_EQ(director->getTotalFrames(), 2u);

    scheduler->unscheduleScriptEntry(scriptEntry);
    scheduler->unscheduleAllForTarget(updater);
    director->getActionManager()->removeAllActionsFromTarget(actionTarget);
    updater->release();
    actionTarget->release();
}

TEST_F(DirectorTest, AutoreleasePoolIsDrainedAfterEachFrame)
{
    // Each visit makes an object that the test holds and the frame autoreleases.
    std::vector<LKObject*> made;
    ProbeScene* a = scene("A");
    a->onVisit = [&] {
        LKObject* object = new LKObject();
        // Retained, then autoreleased: count 2 with one pending release. The drain leaves 1, so
        // the object survives for the checks.
        object->retain();
        object->autorelease();
        made.push_back(object);
    };
    director->runWithScene(a);

    director->drawScene();
    ASSERT_EQ(made.size(), 1u);
    // drawScene alone drains nothing.
    EXPECT_EQ(made[0]->retainCount(), 2u);
    EXPECT_EQ(made[0]->autoreleaseCount(), 1u);

    // mainLoop draws a second frame and then drains the pool, so both objects drop to one
    // reference.
    director->mainLoop();
    ASSERT_EQ(made.size(), 2u);
    for (LKObject* object : made) {
        EXPECT_EQ(object->retainCount(), 1u);
        EXPECT_EQ(object->autoreleaseCount(), 0u);
    }

    // A stopped director draws nothing and drains nothing.
    LKObject* pending = new LKObject();
    pending->retain();
    pending->autorelease();
    director->stopAnimation();
    // Stopped: no visit, so made stays at 2, and no drain, so pending keeps 2 references.
    director->mainLoop();
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(pending->retainCount(), 2u);
    director->startAnimation();
    // Restarted: the frame visits again and the drain releases pending as well.
    director->mainLoop();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(pending->retainCount(), 1u);
    EXPECT_EQ(made[2]->retainCount(), 1u);

    // Added so the loop drops the test's last reference to every object.
    made.push_back(pending);
    for (LKObject* object : made)
        object->release();
}

TEST_F(DirectorTest, DeltaTimeIsMeasuredFromTheLastFrame)
{
    // Starting sets the baseline at the clock's current time.
    director->startAnimation();
    // 20000 microseconds gives 0.02 s.
    clock.advance(20000);
    director->drawScene();
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.02f);

    // 1500000 microseconds gives 1.5 s.
    clock.advance(1500000);
    director->drawScene();
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 1.5f);

    // The flag is consumed by the next frame, which reports 0 and clears it.
    director->setNextDeltaTimeZero(true);
    EXPECT_TRUE(director->isNextDeltaTimeZero());
    clock.advance(30000);
    director->drawScene();
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_FALSE(director->isNextDeltaTimeZero());

    // A clock that steps back gives no time, and the next frame measures from there.
    clock.advance(-250000);
    director->drawScene();
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    clock.advance(10000);
    director->drawScene();
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.01f);

    // The first frame after a start measures from the start.
    clock.advance(5000000);
    // The 5 s before the start are ignored: the delta is 0.016, not 5.016.
    director->startAnimation();
    clock.advance(16000);
    director->drawScene();
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.016f);
}

TEST_F(DirectorTest, PauseSlowsTheFrameDriverAndResumeRestoresIt)
{
    TestApplication application;
    LKDirectorCaller* caller = LKDirectorCaller::sharedDirectorCaller();
    // In these checks the caller's interval is the animation interval times 60: 1/30 gives 2, 0.25
    // gives 15 and 0.1 gives 6.
    director->setAnimationInterval(1.0 / 30);
    EXPECT_EQ(caller->interval(), 2);
    LKScheduler* scheduler = director->getScheduler();
    Recorder* updater = new Recorder("update", &log);
    scheduler->scheduleUpdateForTarget(updater, 0, false);

    // Pausing drops the animation interval to 0.25 s, and the caller to 15.
    director->pause();
    EXPECT_TRUE(director->isPaused());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.25);
    EXPECT_EQ(caller->interval(), 15);
    // A second pause keeps the interval to go back to.
    director->pause();
    clock.advance(250000);
    // Paused, so the updater logs nothing.
    director->drawScene();
    EXPECT_TRUE(takeLog().empty());

    // Three seconds pass while paused. Resume zeroes the delta so that gap is not counted.
    clock.advance(3000000);
    director->resume();
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
    EXPECT_EQ(caller->interval(), 2);
    // Resuming twice leaves the interval as it was.
    director->resume();
    EXPECT_EQ(caller->interval(), 2);

    // The first frame after resuming measures from the resume.
    clock.advance(33000);
    // 33000 microseconds after the resume gives 0.033 s.
    director->drawScene();
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.033f);
    EXPECT_EQ(takeLog(), std::vector<std::string> { "update" });

    // A stopped director only stores a new interval; the frame driver hears of it at the start.
    director->stopAnimation();
    director->setAnimationInterval(0.1);
    EXPECT_EQ(caller->interval(), 2);
    director->startAnimation();
    EXPECT_EQ(caller->interval(), 6);

    scheduler->unscheduleAllForTarget(updater);
    updater->release();
}

TEST_F(DirectorTest, StatisticsComputeTheFrameRateEveryHalfSecondAndResetTheDrawCounter)
{
    ProbeScene* a = scene("A");
    // Each visit adds 3 draws and 4 ms, so the seconds per frame measure time spent inside
    // drawScene.
    a->onVisit = [&] {
        g_uNumberOfDraws += 3;
        clock.advance(4000);
    };
    director->runWithScene(a);

    // Without statistics the counter goes on counting.
    g_uNumberOfDraws = 0;
    clock.advance(100000);
    director->drawScene();
    EXPECT_EQ(g_uNumberOfDraws, 3u);
    EXPECT_EQ(director->getSecondsPerFrame(), 0.0f);

    director->setDisplayStats(true);
    EXPECT_TRUE(director->isDisplayStats());
    // Each frame lasts 0.1 s; the 6th passes 0.5 s.
    for (int frame = 1; frame <= 6; ++frame) {
        // 96000 plus the visit's 4000 microseconds makes each frame last 100000 microseconds.
        clock.advance(96000);
        director->drawScene();
        // With statistics on, the draw counter is reset after every frame.
        EXPECT_EQ(g_uNumberOfDraws, 0u);
        EXPECT_FLOAT_EQ(director->getSecondsPerFrame(), 0.004f);
        if (frame < 6) {
            EXPECT_EQ(director->getFrameRate(), 0.0f) << frame;
        }
    }
    // One frame per 0.1 s gives 10 frames per second.
    EXPECT_NEAR(director->getFrameRate(), 10.0f, 1e-3f);
    director->setDisplayStats(false);
}

TEST_F(DirectorTest, NewContentScaleFactorScalesTheWindowInPixels)
{
    director->setWinSize(LKSize(480, 320));
    // Points stay 480 x 320 while pixels double to 960 x 640.
    director->setContentScaleFactor(2.0f);
    EXPECT_EQ(director->getContentScaleFactor(), 2.0f);
    EXPECT_TRUE(director->getWinSizeInPixels().equals(LKSize(960, 640)));
    EXPECT_TRUE(director->getWinSize().equals(LKSize(480, 320)));
    // Setting the current factor again keeps it.
    director->setContentScaleFactor(2.0f);
    EXPECT_EQ(director->getContentScaleFactor(), 2.0f);
}

// View, projection and coordinates

TEST_F(DirectorTest, OpenGLViewGivesTheWindowSizeAndTheGLDefaults)
{
    // A null view is accepted.
    director->setOpenGLView(nullptr);
    EXPECT_EQ(director->getOpenGLView(), nullptr);

    // Depth test and a white clear colour are set first, so the test can show setting the view
    // resets them.
    glEnable(GL_DEPTH_TEST);
    glClearColor(1, 1, 1, 1);
    LKEGLView* view = LKEGLView::sharedOpenGLView();
    director->setOpenGLView(view);
    EXPECT_EQ(director->getOpenGLView(), view);
    EXPECT_TRUE(director->getWinSize().equals(LKSize(kViewWidth, kViewHeight)));
    EXPECT_TRUE(director->getVisibleSize().equals(LKSize(kViewWidth, kViewHeight)));
    // Setting the view fills the configuration with GL information.
    EXPECT_NE(LKConfiguration::sharedConfiguration()->getObject("gl.vendor"), nullptr);
    EXPECT_TRUE(LKConfiguration::sharedConfiguration()->supportsNPOT());

    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    // Source ONE with destination ONE_MINUS_SRC_ALPHA is the default blending.
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(std::vector<float>(clear, clear + 4), (std::vector<float> { 0, 0, 0, 1 }));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(
        std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint> { 0, 0, kViewWidth, kViewHeight }));

    director->setAlphaBlending(false);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    director->setDepthTest(true);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint depthFunction = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    // Enabling the depth test also sets LEQUAL as the depth function.
    EXPECT_EQ(depthFunction, GL_LEQUAL);
    director->setDepthTest(false);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(DirectorTest, OpenGLViewMakesTheStatisticsGlyphTextureInSixteenBits)
{
    // The default format is set to RGBA8888 to show the glyph texture is still made in RGBA4444
    // and the default is put back.
    LKTexture2D::setDefaultAlphaPixelFormat(kLKTexture2DPixelFormat_RGBA8888);
    LKTextureCache* textures = LKTextureCache::sharedTextureCache();
    // The texture is made only when a view is set.
    EXPECT_EQ(textures->textureForKey("lk_fps_images"), nullptr);

    useView();
    LKTexture2D* glyphs = textures->textureForKey("lk_fps_images");
    ASSERT_NE(glyphs, nullptr);
    EXPECT_EQ(glyphs->getPixelsWide(), 256u);
    EXPECT_EQ(glyphs->getPixelsHigh(), 32u);
    EXPECT_EQ(glyphs->getPixelFormat(), kLKTexture2DPixelFormat_RGBA4444);
    EXPECT_EQ(LKTexture2D::defaultAlphaPixelFormat(), kLKTexture2DPixelFormat_RGBA8888);

    // A new scale makes the texture afresh, under the same key.
    glyphs->retain();
    director->setContentScaleFactor(2.0f);
    LKTexture2D* remade = textures->textureForKey("lk_fps_images");
    ASSERT_NE(remade, nullptr);
    EXPECT_NE(remade, glyphs);
    EXPECT_EQ(remade->getPixelFormat(), kLKTexture2DPixelFormat_RGBA4444);
    // The old texture no longer has a key in the cache.
    EXPECT_EQ(textures->keyForTexture(glyphs), nullptr);
    glyphs->release();
}

TEST_F(DirectorTest, StatisticsGlyphsSitInTwelvePixelCellsFromTheFullStop)
{
    LKImage* image = new LKImage();
    ASSERT_TRUE(image->initWithImageData(lk_fps_images_png, static_cast<int>(lk_fps_images_len()), kFmtPng));
    ASSERT_EQ(image->getWidth(), 256);
    ASSERT_EQ(image->getHeight(), 32);
    ASSERT_TRUE(image->hasAlpha());
    const unsigned char* rgba = image->getData();
    // Row-major, four bytes per pixel with alpha last: pixel (1, 0) has its alpha at byte 7.
    auto alphaAt = [rgba](int x, int y) { return rgba[(y * 256 + x) * 4 + 3]; };
    // Counts pixels whose alpha is above 128 in a half-open rectangle, right and bottom excluded.
    auto inkIn = [&](int left, int right, int top, int bottom) {
        int inked = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                inked += alphaAt(x, y) > 128;
        return inked;
    };

    // Each of ". / 0 1 ... 9" has ink in its own cell; the full stop only in the lower half.
    for (int cell = 0; cell < 12; ++cell)
        EXPECT_GT(inkIn(cell * 12, cell * 12 + 12, 0, 32), 0) << "cell " << cell;
    // The full stop's cell has no ink in its upper half, rows 0 to 15.
    EXPECT_EQ(inkIn(0, 12, 0, 16), 0);
    // The '0' has ink down both sides of its cell.
    EXPECT_GT(inkIn(24, 28, 12, 20), 0);
    EXPECT_GT(inkIn(32, 36, 12, 20), 0);
    // Nothing above the glyphs, below them or right of the last cell.
    EXPECT_EQ(inkIn(0, 256, 0, 4), 0);
    EXPECT_EQ(inkIn(0, 256, 28, 32), 0);
    EXPECT_EQ(inkIn(144, 256, 0, 32), 0);
    image->release();
}

TEST_F(DirectorTest, DesignResolutionReachesTheWindowSizeAndTheProjection)
{
    useView();
    // 2D makes the corner map exactly.
    director->setProjection(kLKDirectorProjection2D);
    LKEGLView* view = LKEGLView::sharedOpenGLView();
    // Show-all of 240 x 160 on the 480 x 320 view scales both axes by 2.
    view->setDesignResolutionSize(240, 160, kResolutionShowAll);
    EXPECT_TRUE(director->getWinSize().equals(LKSize(240, 160)));
    // The design corner (240, 160) lands at clip (1, 1).
    mxVec3 corner = toClip(240, 160);
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    // The viewport covers the frame at scale 2.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(
        std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint> { 0, 0, kViewWidth, kViewHeight }));
    // Touches come in design points.
    expectPoint(director->convertToGL(LKPoint(10, 20)), 10, 140);

    // Puts the design size back to the full view.
    view->setDesignResolutionSize(kViewWidth, kViewHeight, kResolutionExactFit);
}

TEST_F(DirectorTest, ProjectionsMapTheWindowOntoClipSpace)
{
    useView();
    const float w = kViewWidth, h = kViewHeight;

    // In 2D the window's corners map to ±1 and its centre to 0.
    director->setProjection(kLKDirectorProjection2D);
    EXPECT_EQ(director->getProjection(), kLKDirectorProjection2D);
    const struct {
        float x, y, clipX, clipY;
    } corners[]
        = { { 0, 0, -1, -1 }, { w, 0, 1, -1 }, { 0, h, -1, 1 }, { w, h, 1, 1 }, { w / 2, h / 2, 0, 0 } };
    for (const auto& c : corners) {
        mxVec3 clip = toClip(c.x, c.y);
        EXPECT_NEAR(clip.x, c.clipX, 1e-5f) << c.x << "," << c.y;
        EXPECT_NEAR(clip.y, c.clipY, 1e-5f) << c.x << "," << c.y;
    }
    mxMat4 modelview;
    mxGLGetMatrix(GL_MODELVIEW, &modelview);
    mxMat4 identity;
    mxMat4Identity(&identity);
    // The 2D modelview is the identity.
    EXPECT_EQ(std::vector<float>(modelview.mat, modelview.mat + 16),
        std::vector<float>(identity.mat, identity.mat + 16));

    // 3D: the eye looks at the window's centre from h / 1.1566 with a 60 degree field of view, so the
    // window's plane just fills the view.
    director->setProjection(kLKDirectorProjection3D);
    EXPECT_EQ(director->getProjection(), kLKDirectorProjection3D);
    for (const auto& c : corners) {
        mxVec3 clip = toClip(c.x, c.y);
        // The 3D checks allow 2e-3 where the 2D checks allow 1e-5.
        EXPECT_NEAR(clip.x, c.clipX, 2e-3f) << c.x << "," << c.y;
        EXPECT_NEAR(clip.y, c.clipY, 2e-3f) << c.x << "," << c.y;
    }

    // Custom and unknown kinds leave the matrices to their owner.
    mxMat4 before, after;
    mxGLGetMatrix(GL_PROJECTION, &before);
    // 7 is not a named kind. Both it and the custom kind are stored as given, and neither changes
    // the projection matrix.
    for (int kind : { static_cast<int>(kLKDirectorProjectionCustom), 7 }) {
        director->setProjection(static_cast<lkDirectorProjection>(kind));
        EXPECT_EQ(static_cast<int>(director->getProjection()), kind);
        mxGLGetMatrix(GL_PROJECTION, &after);
        EXPECT_EQ(
            std::vector<float>(after.mat, after.mat + 16), std::vector<float>(before.mat, before.mat + 16));
    }
}

TEST_F(DirectorTest, ProjectionWithoutAWindowAreaLeavesTheMatrices)
{
    mxMat4 before, after;
    mxGLGetMatrix(GL_PROJECTION, &before);
    // No view has been set, so the window size is zero. The kind is still recorded, but the
    // matrices stay as they were.
    for (lkDirectorProjection kind : { kLKDirectorProjection2D, kLKDirectorProjection3D }) {
        director->setProjection(kind);
        EXPECT_EQ(director->getProjection(), kind);
        mxGLGetMatrix(GL_PROJECTION, &after);
        EXPECT_EQ(
            std::vector<float>(after.mat, after.mat + 16), std::vector<float>(before.mat, before.mat + 16));
    }
}

TEST_F(DirectorTest, ViewAndGLCoordinatesConvertBothWays)
{
    useView();
    const LKPoint viewPoints[] = { { 0, 0 }, { 10, 20 }, { 240, 160 }, { 480, 320 }, { 123.5f, 7.25f } };

    director->setProjection(kLKDirectorProjection2D);
    // y = 320 - 20 = 300, and convertToUI turns it back.
    expectPoint(director->convertToGL(LKPoint(10, 20)), 10, 300);
    expectPoint(director->convertToUI(LKPoint(10, 300)), 10, 20);
    // The 3D projection's near plane at 0.1 leaves the window's plane at a depth float resolves only
    // to about 1e-4 of the window size.
    const struct {
        lkDirectorProjection kind;
        float tolerance;
    } projections[] = { { kLKDirectorProjection2D, 1e-3f }, { kLKDirectorProjection3D, 0.15f } };
    for (const auto& projection : projections) {
        director->setProjection(projection.kind);
        for (const LKPoint& point : viewPoints) {
            // Every point goes to GL and back, within the projection's tolerance.
            LKPoint gl = director->convertToGL(point);
            expectPoint(director->convertToUI(gl), point.x, point.y, projection.tolerance);
        }
        // The centre stays the centre, with y turned upward.
        expectPoint(director->convertToGL(LKPoint(240, 100)), 240, 220, projection.tolerance);
    }

    // Touch locations are the same conversion.
    LKTouch* touch = new LKTouch();
    // The second call makes (10, 20) the previous location and (30, 40) the current one.
    touch->setTouchInfo(0, 10, 20);
    touch->setTouchInfo(0, 30, 40);
    LKPoint expected = director->convertToGL(LKPoint(30, 40));
    expectPoint(touch->getLocation(), expected.x, expected.y);
    expected = director->convertToGL(LKPoint(10, 20));
    expectPoint(touch->getPreviousLocation(), expected.x, expected.y);
    touch->release();
}

TEST_F(DirectorTest, WithoutAWindowSizeTheConversionsKeepThePoint)
{
    // With no window size both conversions return the point unchanged.
    expectPoint(director->convertToGL(LKPoint(10, 20)), 10, 20);
    expectPoint(director->convertToUI(LKPoint(10, 20)), 10, 20);
}

TEST_F(DirectorTest, PurgeCachedDataForgetsResolvedPaths)
{
    TemporaryFolder bundle;
    // The bundle is a temporary folder, so image.png resolves inside it.
    LKFileUtilsLinux::setBundlePath(bundle.path());
    std::string full = bundle.write("image.png", "x");
    LKFileUtils* files = LKFileUtils::sharedFileUtils();
    EXPECT_EQ(files->fullPathForFilename("image.png"), full);
    // The file is deleted, but the resolved path stays cached.
    std::remove(full.c_str());
    // Remembered until the purge.
    EXPECT_EQ(files->fullPathForFilename("image.png"), full);
    director->purgeCachedData();
    // After the purge the name no longer resolves and is returned as given.
    EXPECT_EQ(files->fullPathForFilename("image.png"), "image.png");
    LKFileUtilsLinux::setBundlePath("");
}

TEST_F(DirectorTest, PurgeCachedDataLetsUnusedTexturesGoOnlyWithAView)
{
    LKImage* image = new LKImage();
    std::vector<unsigned char> rgba = { 1, 2, 3, 4 };
    // A 1 x 1 raw RGBA image with 8 bits per component.
    ASSERT_TRUE(image->initWithImageData(rgba.data(), 4, kFmtRawData, 1, 1, 8));
    LKTextureCache* textures = LKTextureCache::sharedTextureCache();
    // Cached under "unused"; the test holds no reference of its own.
    LKTexture2D* texture = textures->addUIImage(image, "unused");
    image->release();
    // A cached sprite frame holds the texture: the frames go first so that the texture can go too.
    LKSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        LKSpriteFrame::createWithTexture(texture, LKRect(0, 0, 1, 1)), "frame");
    // Only the caches hold the texture once the frame's pool is drained.
    LKPoolManager::sharedPoolManager()->pop();

    // Without a view the purge lets neither the frame nor the texture go.
    director->purgeCachedData();
    EXPECT_NE(textures->textureForKey("unused"), nullptr);
    EXPECT_NE(LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("frame"), nullptr);
    // With a view the purge removes the sprite frame and then the texture it held.
    useView();
    director->purgeCachedData();
    EXPECT_EQ(LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("frame"), nullptr);
    EXPECT_EQ(textures->textureForKey("unused"), nullptr);
}

} // namespace
