/*
 * Exercises scene transitions end to end, from a red scene to a green one. The tests check the
 * lifecycle calls the scenes log, that touch dispatch is off while a transition runs and on again
 * after, grid sizes, visibility at the start, pixel colours part way through, and how bad input is
 * refused. LoggingScene appends name-tagged lifecycle events to a shared Log, and take() empties
 * it between steps. allKinds() lists a factory per transition with the value isInSceneOnTop() must
 * report. Each case draws frames through the renderer base fixture and then runs a fresh rest
 * scene so the next case starts clean.
 */
#include "SceneRenderer.h"

#include "actions/LKActionGrid3D.h"
#include "actions/LKActionInterval.h"
#include "actions/LKActionManager.h"
#include "base/LKSet.h"
#include "render/LKClippingNode.h"
#include "render/LKDrawNode.h"
#include "render/LKStencilLayers.h"
#include "scene/LKGrid.h"
#include "scene/LKLayer.h"
#include "scene/LKTouch.h"
#include "scene/LKTouchDelegateProtocol.h"
#include "scene/LKTouchDispatcher.h"
#include "scene/LKTransition.h"
#include "scene/LKTransitionPageTurn.h"
#include "scene/LKTransitionProgress.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;
using lark::testing::rgbaNear;

namespace {

using Log = std::vector<std::string>;

// A scene that logs its lifecycle, filled with one opaque colour.
class LoggingScene : public LKScene {
public:
    // Sets name and log before init so no lifecycle call can run with a null log, adds a colour
    // layer so frames show which scene is drawn, and returns the scene autoreleased.
    static LoggingScene* create(const std::string& name, Log* log, const lkColor4B& colour)
    {
        auto* scene = new LoggingScene();
        scene->name = name;
        scene->log = log;
        scene->init();
        scene->addChild(LKLayerColor::create(colour));
        scene->autorelease();
        return scene;
    }

    void onEnter() override
    {
        // Each override runs the base behaviour first and logs after it, so the log order matches
        // the order in which the director called the scenes.
        LKScene::onEnter();
        log->push_back(name + ".enter");
    }
    void onEnterTransitionDidFinish() override
    {
        LKScene::onEnterTransitionDidFinish();
        log->push_back(name + ".enterFinished");
    }
    void onExitTransitionDidStart() override
    {
        LKScene::onExitTransitionDidStart();
        log->push_back(name + ".exitStarted");
    }
    void onExit() override
    {
        LKScene::onExit();
        log->push_back(name + ".exit");
    }
    void cleanup() override
    {
        LKScene::cleanup();
        log->push_back(name + ".cleanup");
    }

    std::string name;
    Log* log = nullptr;
};

// Counts the touches the dispatcher hands on.
class CountingDelegate : public LKObject, public LKTouchDelegate {
public:
    // Each phase adds one per call, so calls counts batches the dispatcher delivered, not single
    // touches.
    void lkTouchesBegan(LKSet*, LKEvent*) override { ++calls; }
    void lkTouchesMoved(LKSet*, LKEvent*) override { ++calls; }
    void lkTouchesEnded(LKSet*, LKEvent*) override { ++calls; }
    void lkTouchesCancelled(LKSet*, LKEvent*) override { ++calls; }
    int calls = 0;
};

using Factory = std::function<LKTransitionScene*(float, LKScene*)>;

// One transition under test: a label for traces, a factory taking duration and in scene, and the
// value isInSceneOnTop() must report.
struct Kind {
    std::string name;
    Factory make;
    bool inOnTop;
};

const std::vector<Kind>& allKinds()
{
    // Built once on first use; the full-run, refusal and zero-duration tests all walk this list,
    // so a transition added here is checked by each of them.
    static const std::vector<Kind> kinds = {
        { "rotoZoom", [](float t, LKScene* s) { return LKTransitionRotoZoom::create(t, s); }, true },
        { "jumpZoom", [](float t, LKScene* s) { return LKTransitionJumpZoom::create(t, s); }, true },
        { "moveInL", [](float t, LKScene* s) { return LKTransitionMoveInL::create(t, s); }, true },
        { "moveInR", [](float t, LKScene* s) { return LKTransitionMoveInR::create(t, s); }, true },
        { "moveInT", [](float t, LKScene* s) { return LKTransitionMoveInT::create(t, s); }, true },
        { "moveInB", [](float t, LKScene* s) { return LKTransitionMoveInB::create(t, s); }, true },
        { "slideInL", [](float t, LKScene* s) { return LKTransitionSlideInL::create(t, s); }, false },
        { "slideInR", [](float t, LKScene* s) { return LKTransitionSlideInR::create(t, s); }, true },
        { "slideInT", [](float t, LKScene* s) { return LKTransitionSlideInT::create(t, s); }, false },
        { "slideInB", [](float t, LKScene* s) { return LKTransitionSlideInB::create(t, s); }, true },
        { "shrinkGrow", [](float t, LKScene* s) { return LKTransitionShrinkGrow::create(t, s); }, true },
        { "flipX", [](float t, LKScene* s) { return LKTransitionFlipX::create(t, s); }, true },
        { "flipY", [](float t, LKScene* s) { return LKTransitionFlipY::create(t, s); }, true },
        { "flipAngular", [](float t, LKScene* s) { return LKTransitionFlipAngular::create(t, s); }, true },
        { "zoomFlipX", [](float t, LKScene* s) { return LKTransitionZoomFlipX::create(t, s); }, true },
        { "zoomFlipY", [](float t, LKScene* s) { return LKTransitionZoomFlipY::create(t, s); }, true },
        { "zoomFlipAngular", [](float t, LKScene* s) { return LKTransitionZoomFlipAngular::create(t, s); },
            true },
        { "flipX left",
            [](float t, LKScene* s) {
                return LKTransitionFlipX::create(t, s, kLKTransitionOrientationLeftOver);
            },
            true },
        { "zoomFlipY down",
            [](float t, LKScene* s) {
                return LKTransitionZoomFlipY::create(t, s, kLKTransitionOrientationDownOver);
            },
            true },
        { "fade", [](float t, LKScene* s) { return LKTransitionFade::create(t, s); }, true },
        { "fade white",
            [](float t, LKScene* s) {
                return LKTransitionFade::create(t, s, { 255, 255, 255 });
            },
            true },
        { "crossFade", [](float t, LKScene* s) { return LKTransitionCrossFade::create(t, s); }, true },
        { "turnOffTiles", [](float t, LKScene* s) { return LKTransitionTurnOffTiles::create(t, s); }, false },
        { "splitCols", [](float t, LKScene* s) { return LKTransitionSplitCols::create(t, s); }, true },
        { "splitRows", [](float t, LKScene* s) { return LKTransitionSplitRows::create(t, s); }, true },
        { "fadeTR", [](float t, LKScene* s) { return LKTransitionFadeTR::create(t, s); }, false },
        { "fadeBL", [](float t, LKScene* s) { return LKTransitionFadeBL::create(t, s); }, false },
        { "fadeUp", [](float t, LKScene* s) { return LKTransitionFadeUp::create(t, s); }, false },
        { "fadeDown", [](float t, LKScene* s) { return LKTransitionFadeDown::create(t, s); }, false },
        { "pageTurn", [](float t, LKScene* s) { return LKTransitionPageTurn::create(t, s, false); }, false },
        { "pageTurn back", [](float t, LKScene* s) { return LKTransitionPageTurn::create(t, s, true); },
            true },
        { "radialCCW", [](float t, LKScene* s) { return LKTransitionProgressRadialCCW::create(t, s); },
            false },
        { "radialCW", [](float t, LKScene* s) { return LKTransitionProgressRadialCW::create(t, s); }, false },
        { "horizontal", [](float t, LKScene* s) { return LKTransitionProgressHorizontal::create(t, s); },
            false },
        { "vertical", [](float t, LKScene* s) { return LKTransitionProgressVertical::create(t, s); }, false },
        { "inOut", [](float t, LKScene* s) { return LKTransitionProgressInOut::create(t, s); }, false },
        { "outIn", [](float t, LKScene* s) { return LKTransitionProgressOutIn::create(t, s); }, false },
    };
    return kinds;
}

constexpr lkColor4B kRed = { 255, 0, 0, 255 };
constexpr lkColor4B kGreen = { 0, 255, 0, 255 };

class TransitionTest : public lark::testing::SceneRendererTest {
protected:
    void SetUp() override
    {
        SceneRendererTest::SetUp();
        // Both are retained so they outlive the autorelease of create and stay valid across every
        // frame of a test; TearDown releases them.
        out = LoggingScene::create("out", &log, kRed);
        in = LoggingScene::create("in", &log, kGreen);
        out->retain();
        in->retain();
    }

    void TearDown() override
    {
        // Released in the reverse order of retaining, before the base fixture's own teardown.
        in->release();
        out->release();
        SceneRendererTest::TearDown();
    }

    // Draws frames until the in scene runs, at most the given number; the frames drawn.
    int renderUntilIn(int most)
    {
        // Counts from 1, so a return of 1 means the in scene was running after the first frame; -1
        // means it never ran within the limit.
        for (int i = 1; i <= most; ++i) {
            render(nullptr);
            if (director->getRunningScene() == in)
                return i;
        }
        return -1;
    }

    Log take()
    {
        Log taken;
        // Swapping hands back every entry so far and leaves the log empty for the next step.
        taken.swap(log);
        return taken;
    }

    Log log;
    LoggingScene* out = nullptr;
    LoggingScene* in = nullptr;
};

TEST_F(TransitionTest, EveryTransitionEndsOnTheInSceneResetAndWithTouchesBackOn)
{
    for (const Kind& kind : allKinds()) {
        SCOPED_TRACE(kind.name);
        // A new out scene each round, since in is reused and must not be the running scene when
        // the transition is made.
        LoggingScene* from = LoggingScene::create("from", &log, kRed);
        // Making it the running scene is what lets the transition take it as its out scene.
        render(from);
        LKTransitionScene* transition = kind.make(0.1f, in);
        ASSERT_NE(transition, nullptr);
        transition->retain();
        EXPECT_EQ(transition->isInSceneOnTop(), kind.inOnTop);
        // The out scene is fixed when the transition is made, from the scene running at that
        // moment.
        EXPECT_EQ(transition->getOutScene(), from);
        director->replaceScene(transition);
        // The first frame after replaceScene makes the transition the running scene and turns
        // touch dispatch off.
        render(nullptr);
        EXPECT_EQ(director->getRunningScene(), transition);
        EXPECT_FALSE(director->getTouchDispatcher()->isDispatchEvents());

        // A 0.1 s transition must hand over to the in scene within 40 frames.
        EXPECT_GT(renderUntilIn(40), 0);
        EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
        EXPECT_TRUE(in->isVisible());
        // Whatever the transition moved, scaled or rotated, the in scene must be back at position
        // zero, scale 1 and rotation 0.
        EXPECT_TRUE(in->getPosition().equals(LKPointZero));
        EXPECT_FLOAT_EQ(in->getScale(), 1);
        EXPECT_FLOAT_EQ(in->getRotation(), 0);
        // The out scene must be visible again, even after transitions that hide it while they run.
        EXPECT_TRUE(from->isVisible());
        // No grid left switched on, no colour layer or progress node left behind.
        for (LKNode* node : { static_cast<LKNode*>(from), static_cast<LKNode*>(transition) }) {
            if (node->getGrid()) {
                // A grid may stay attached, but it must no longer be active.
                EXPECT_FALSE(node->getGrid()->isActive());
            }
        }
        EXPECT_EQ(transition->getChildByTag(static_cast<int>(0xFADEFADE)), nullptr);
        EXPECT_EQ(transition->getChildByTag(0xC001), nullptr);
        const Framebuffer frame = render(nullptr);
        // Pixel (32, 32) must be the in scene's green within 2 per channel.
        EXPECT_TRUE(rgbaNear(frame.at(32, 32), RGBA({ 0, 255, 0, 255 }), 2));
        transition->release();
        // Leave the in scene for the next case.
        render(LoggingScene::create("rest", &log, kRed));
        // Drops this round's log so entries never carry over.
        take();
    }
}

TEST_F(TransitionTest, ScenesHearOfTheTransitionInOrder)
{
    struct Case {
        bool push;
        Log atStart, atEnd;
    } cases[] = {
        { false, { "out.exitStarted", "in.enter" }, { "out.exit", "in.enterFinished", "out.cleanup" } },
        { true, { "out.exitStarted", "in.enter" }, { "out.exit", "in.enterFinished" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.push);
        // Makes out the running scene; take() then discards its enter entries so only the
        // transition's calls are compared.
        render(out);
        take();
        LKTransitionScene* transition = LKTransitionMoveInL::create(0.1f, in);
        ASSERT_NE(transition, nullptr);
        // Replacing lets the out scene go at the end, so only that case logs out.cleanup; pushing
        // keeps it on the stack.
        if (c.push)
            director->pushScene(transition);
        else
            director->replaceScene(transition);
        render(nullptr);
        // On the first frame the out scene hears that its exit started before the in scene enters.
        EXPECT_EQ(take(), c.atStart);
        ASSERT_GT(renderUntilIn(40), 0);
        EXPECT_EQ(take(), c.atEnd);
        if (c.push) {
            // The out scene is still on the stack below.
            director->popScene();
            // The pop has no transition, so in exits and is cleaned up and out enters again by
            // this frame.
            render(nullptr);
            EXPECT_EQ(director->getRunningScene(), out);
            EXPECT_EQ(
                take(), Log({ "in.exitStarted", "in.exit", "in.cleanup", "out.enter", "out.enterFinished" }));
        }
        render(LoggingScene::create("rest", &log, kRed));
        take();
    }
}

TEST_F(TransitionTest, TouchesAreDroppedFromStartToEnd)
{
    CountingDelegate* delegate = new CountingDelegate();
    LKTouchDispatcher* dispatcher = director->getTouchDispatcher();
    // Priority 0 standard delegate: it receives whole sets of touches, one call per phase.
    dispatcher->addStandardDelegate(delegate, 0);
    LKTouch* touch = new LKTouch();
    // One touch, ID 1 at view point (10, 10), in a set as the dispatcher expects.
    touch->setTouchInfo(1, 10, 10);
    LKSet* touches = new LKSet();
    touches->addObject(touch);

    render(out);
    // Before any transition the dispatcher delivers, so calls becomes 1.
    dispatcher->touchesBegan(touches, nullptr);
    EXPECT_EQ(delegate->calls, 1);
    director->replaceScene(LKTransitionFade::create(0.1f, in));
    render(nullptr);
    // Even the end of the touch that began before is dropped.
    dispatcher->touchesMoved(touches, nullptr);
    dispatcher->touchesEnded(touches, nullptr);
    dispatcher->touchesCancelled(touches, nullptr);
    dispatcher->touchesBegan(touches, nullptr);
    // All four phases sent during the transition were dropped, so the count is unchanged.
    EXPECT_EQ(delegate->calls, 1);
    ASSERT_GT(renderUntilIn(40), 0);
    dispatcher->touchesEnded(touches, nullptr);
    // With the in scene running the dispatcher delivers again.
    EXPECT_EQ(delegate->calls, 2);

    // Removed before release so touches in later tests never reach it.
    dispatcher->removeDelegate(delegate);
    touches->release();
    touch->release();
    delegate->release();
}

TEST_F(TransitionTest, TileTransitionsFitTheirGridToTheWindow)
{
    // The expected tile grids keep 12 rows and scale the columns by width over height, truncated:
    // 12 x 960 / 640 = 18 and 12 x 1136 / 640 = 21.3, so 21. The page turn uses 16 x 12 when the
    // window is wider than tall and 12 x 16 otherwise, so the square 64 x 64 window gets 12 x 16.
    struct Case {
        LKSize window;
        LKSize tiles;
        LKSize page;
    } cases[] = {
        { LKSize(960, 640), LKSize(18, 12), LKSize(16, 12) },
        { LKSize(1136, 640), LKSize(21, 12), LKSize(16, 12) },
        { LKSize(480, 320), LKSize(18, 12), LKSize(16, 12) },
        { LKSize(320, 480), LKSize(8, 12), LKSize(12, 16) },
        { LKSize(64, 64), LKSize(12, 12), LKSize(12, 16) },
    };
    const std::vector<std::pair<std::string, Factory>> kinds = {
        { "turnOff", [](float t, LKScene* s) { return LKTransitionTurnOffTiles::create(t, s); } },
        { "fadeTR", [](float t, LKScene* s) { return LKTransitionFadeTR::create(t, s); } },
        { "fadeDown", [](float t, LKScene* s) { return LKTransitionFadeDown::create(t, s); } },
    };
    for (const Case& c : cases) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(
                ::testing::Message() << kind.first << " " << c.window.width << " x " << c.window.height);
            LoggingScene* from = LoggingScene::create("from", &log, kRed);
            render(from);
            // The window size changes after from runs but before the transition is made and
            // entered, so the grid follows the case's window.
            director->setWinSize(c.window);
            // A 1 s duration keeps the transition mid-way on the frame checked, so the grid is
            // still active.
            LKTransitionScene* transition = kind.second(1, LoggingScene::create("to", &log, kGreen));
            director->replaceScene(transition);
            render(nullptr);
            // The tile transitions put their grid on the out scene.
            ASSERT_NE(from->getGrid(), nullptr);
            EXPECT_TRUE(from->getGrid()->getGridSize().equals(c.tiles));
            EXPECT_TRUE(from->getGrid()->isActive());
            // Restored before the rest scene so the next case starts from the fixture's window.
            director->setWinSize(LKSize(kWidth, kHeight));
            render(LoggingScene::create("rest", &log, kRed));
        }
        SCOPED_TRACE(::testing::Message() << "page " << c.window.width << " x " << c.window.height);
        for (bool back : { false, true }) {
            LoggingScene* from = LoggingScene::create("from", &log, kRed);
            LoggingScene* to = LoggingScene::create("to", &log, kGreen);
            render(from);
            director->setWinSize(c.window);
            director->replaceScene(LKTransitionPageTurn::create(1, to, back));
            render(nullptr);
            // Turning forward curls the out scene; turning back curls the in scene, so the grid is
            // read from that one.
            LKNode* page = back ? static_cast<LKNode*>(to) : static_cast<LKNode*>(from);
            ASSERT_NE(page->getGrid(), nullptr);
            EXPECT_TRUE(page->getGrid()->getGridSize().equals(c.page));
            director->setWinSize(LKSize(kWidth, kHeight));
            render(LoggingScene::create("rest", &log, kRed));
        }
    }
}

TEST_F(TransitionTest, FlipsTakeTheirDefaultOrientation)
{
    // Gives the transitions below a running scene to take as their out scene.
    render(out);
    struct Case {
        LKTransitionSceneOriented* transition;
        tOrientation orientation;
    } cases[] = {
        { LKTransitionFlipX::create(1, in), kLKTransitionOrientationRightOver },
        { LKTransitionFlipY::create(1, in), kLKTransitionOrientationUpOver },
        { LKTransitionFlipAngular::create(1, in), kLKTransitionOrientationRightOver },
        { LKTransitionZoomFlipX::create(1, in), kLKTransitionOrientationRightOver },
        { LKTransitionZoomFlipY::create(1, in), kLKTransitionOrientationUpOver },
        { LKTransitionZoomFlipAngular::create(1, in), kLKTransitionOrientationRightOver },
        { LKTransitionFlipY::create(1, in, kLKTransitionOrientationDownOver),
            kLKTransitionOrientationDownOver },
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.transition, nullptr);
        // Flips along X and the angular ones default to right over, and those along Y default to
        // up over; an explicit orientation is kept.
        EXPECT_EQ(c.transition->getOrientation(), c.orientation);
    }
    // A bare oriented transition starts nothing and never ends by itself.
    director->replaceScene(LKTransitionSceneOriented::create(0.05f, in, kLKTransitionOrientationLeftOver));
    // With 0.05 s and 20 frames the in scene would have run had anything finished the transition;
    // -1 shows nothing did.
    EXPECT_EQ(renderUntilIn(20), -1);
    // Touch dispatch stays off as long as the bare transition runs.
    EXPECT_FALSE(director->getTouchDispatcher()->isDispatchEvents());
    // Only replacing it directly with in turns touches back on.
    director->replaceScene(in);
    render(nullptr);
    EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
}

TEST_F(TransitionTest, ScenesShowThroughTheTransitionAsItRuns)
{
    // 0.5 s at 60 frames a second: probes at the start, about half way and at the end.
    struct Case {
        std::string name;
        Factory make;
        int frames;
        LKPoint at;
        RGBA expected;
        // Allowed difference per channel: 12 for the blended probes, 2 where one scene's colour
        // must show alone.
        int tolerance;
    } cases[] = {
        { "fade to white, half way",
            [](float t, LKScene* s) {
                // Fading through white: about half way the screen shows the fade colour, neither
                // scene.
                return LKTransitionFade::create(t, s, { 255, 255, 255 });
            },
            16, LKPoint(32, 32), { 255, 255, 255, 255 }, 12 },
        { "cross-fade half way", [](float t, LKScene* s) { return LKTransitionCrossFade::create(t, s); }, 16,
            LKPoint(32, 32), { 128, 128, 0, 191 }, 12 },
        { "move in from the left, left part",
            [](float t, LKScene* s) { return LKTransitionMoveInL::create(t, s); }, 8, LKPoint(2, 32),
            { 0, 255, 0, 255 }, 2 },
        { "move in from the left, right part",
            [](float t, LKScene* s) { return LKTransitionMoveInL::create(t, s); }, 2, LKPoint(60, 32),
            { 255, 0, 0, 255 }, 2 },
        { "slide in from the right", [](float t, LKScene* s) { return LKTransitionSlideInR::create(t, s); },
            8, LKPoint(62, 32), { 0, 255, 0, 255 }, 2 },
        { "progress in-out at its start, outside",
            [](float t, LKScene* s) { return LKTransitionProgressInOut::create(t, s); }, 2, LKPoint(2, 2),
            { 255, 0, 0, 255 }, 2 },
        // The in scene's snapshot grows from the centre.
        { "progress in-out at its start, centre",
            [](float t, LKScene* s) { return LKTransitionProgressInOut::create(t, s); }, 2, LKPoint(32, 32),
            { 0, 255, 0, 255 }, 2 },
        { "progress horizontal at its start",
            [](float t, LKScene* s) { return LKTransitionProgressHorizontal::create(t, s); }, 2,
            LKPoint(32, 32), { 255, 0, 0, 255 }, 2 },
        { "progress horizontal near the end",
            [](float t, LKScene* s) { return LKTransitionProgressHorizontal::create(t, s); }, 28,
            LKPoint(32, 32), { 0, 255, 0, 255 }, 2 },
        { "fade tiles up near the end", [](float t, LKScene* s) { return LKTransitionFadeUp::create(t, s); },
            28, LKPoint(32, 20), { 0, 255, 0, 255 }, 2 },
        // The top rows go last.
        { "fade tiles up near the end, top",
            [](float t, LKScene* s) { return LKTransitionFadeUp::create(t, s); }, 28, LKPoint(32, 60),
            { 255, 0, 0, 255 }, 2 },
        { "fade tiles up at the start", [](float t, LKScene* s) { return LKTransitionFadeUp::create(t, s); },
            2, LKPoint(32, 60), { 255, 0, 0, 255 }, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh red scene and a fresh green in scene, so no state carries
        // over between cases.
        render(LoggingScene::create("from", &log, kRed));
        director->replaceScene(c.make(0.5f, LoggingScene::create("to", &log, kGreen)));
        // The entering frame comes first, then c.frames more; the probe reads the framebuffer that
        // second call returns.
        render(nullptr);
        const Framebuffer frame = render(nullptr, c.frames);
        EXPECT_TRUE(
            rgbaNear(frame.at(static_cast<int>(c.at.x), static_cast<int>(c.at.y)), c.expected, c.tolerance));
        render(LoggingScene::create("rest", &log, kRed));
        // Extra frames let the rest scene take over before the next case draws.
        render(nullptr, 2);
    }
}

// A blue scene whose red layer is clipped to a dot in the middle.
LKScene* clippedDotScene()
{
    // The dot goes to the clipping node as its stencil, so red shows only within radius 8 of (32,
    // 32) and blue shows everywhere else.
    LKScene* scene = LKScene::create();
    scene->addChild(LKLayerColor::create({ 0, 0, 255, 255 }));
    LKDrawNode* dot = LKDrawNode::create();
    dot->drawDot(LKPoint(32, 32), 8, { 1, 1, 1, 1 });
    LKClippingNode* clipper = LKClippingNode::create(dot);
    clipper->addChild(LKLayerColor::create({ 255, 0, 0, 255 }));
    scene->addChild(clipper);
    return scene;
}

TEST_F(TransitionTest, ClipsInsideSnapshotsClipAsOnTheScreen)
{
    // Clipping needs stencil bits; without them the remaining checks mean nothing, so a fatal
    // failure stops the test.
    ASSERT_NO_FATAL_FAILURE(giveTheViewAStencil());
    // The window's stencil bits, read again now that it has them.
    LKStencilLayers::readBits();
    // What follows the running clipped scene, given it and a green scene: a transition to the green
    // one, or the clipped scene itself.
    using Start = std::function<LKScene*(LKScene*, LKScene*)>;
    // 0.5 s transitions at 60 frames a second; outside the dot (corners) and inside it (centre).
    const struct {
        const char* name;
        Start start;
        int frames;
        RGBA corner;
        RGBA centre;
        int tolerance;
    } cases[] = {
        // Blue and green outside the dot, red and green inside it.
        { "cross-fade half way",
            [](LKScene*, LKScene* green) { return LKTransitionCrossFade::create(0.5f, green); }, 16,
            { 0, 128, 128, 191 }, { 128, 128, 0, 191 }, 12 },
        // The out scene's snapshot shrinks towards the centre and still covers the probes.
        { "progress out-in at its start",
            [](LKScene*, LKScene* green) { return LKTransitionProgressOutIn::create(0.5f, green); }, 2,
            { 0, 0, 255, 255 }, { 255, 0, 0, 255 }, 2 },
        // The out scene is drawn through a tiled grid.
        { "fading tiles at the start",
            [](LKScene*, LKScene* green) { return LKTransitionFadeUp::create(0.5f, green); }, 2,
            { 0, 0, 255, 255 }, { 255, 0, 0, 255 }, 2 },
        // A grid effect that moves no vertex shows the scene as it is.
        { "still waves on the scene",
            [](LKScene* clipped, LKScene*) {
                // Waves with 0 waves and 0 amplitude on a 4 x 4 grid for 1 s: the grid is used but
                // no vertex moves.
                clipped->runAction(LKWaves3D::create(1, LKSize(4, 4), 0, 0));
                return clipped;
            },
            4, { 0, 0, 255, 255 }, { 255, 0, 0, 255 }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LKScene* clipped = clippedDotScene();
        render(clipped);
        LKScene* next = c.start(clipped, LoggingScene::create("to", &log, kGreen));
        // Only a returned transition replaces the scene; in the waves case the clipped scene keeps
        // running.
        if (next != clipped)
            director->replaceScene(next);
        render(nullptr);
        const Framebuffer frame = render(nullptr, c.frames);
        // Each corner lies at least 25 pixels from (32, 32) on both axes, well outside the radius
        // 8 dot.
        for (const LKPoint& p : { LKPoint(6, 6), LKPoint(57, 6), LKPoint(6, 57), LKPoint(57, 57) })
            EXPECT_TRUE(
                rgbaNear(frame.at(static_cast<int>(p.x), static_cast<int>(p.y)), c.corner, c.tolerance))
                << "at " << p.x << ", " << p.y;
        // The centre is inside the dot, where the clipped scene shows its red layer.
        EXPECT_TRUE(rgbaNear(frame.at(32, 32), c.centre, c.tolerance));
        render(LoggingScene::create("rest", &log, kRed));
        render(nullptr, 2);
    }
}

TEST_F(TransitionTest, ScenesStartShownOrHiddenAsTheTransitionNeeds)
{
    struct Case {
        std::string name;
        Factory make;
        bool inVisible, outVisible;
    } cases[] = {
        { "page turn", [](float t, LKScene* s) { return LKTransitionPageTurn::create(t, s, false); }, true,
            true },
        { "page turn back", [](float t, LKScene* s) { return LKTransitionPageTurn::create(t, s, true); },
            false, true },
        { "progress in-out", [](float t, LKScene* s) { return LKTransitionProgressInOut::create(t, s); },
            true, true },
        { "progress radial", [](float t, LKScene* s) { return LKTransitionProgressRadialCW::create(t, s); },
            true, false },
        { "progress vertical", [](float t, LKScene* s) { return LKTransitionProgressVertical::create(t, s); },
            true, false },
        { "fade", [](float t, LKScene* s) { return LKTransitionFade::create(t, s); }, false, true },
        { "split columns", [](float t, LKScene* s) { return LKTransitionSplitCols::create(t, s); }, false,
            true },
        { "flip X", [](float t, LKScene* s) { return LKTransitionFlipX::create(t, s); }, false, true },
        { "move in", [](float t, LKScene* s) { return LKTransitionMoveInT::create(t, s); }, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggingScene* from = LoggingScene::create("from", &log, kRed);
        LoggingScene* to = LoggingScene::create("to", &log, kGreen);
        render(from);
        director->replaceScene(c.make(1, to));
        // The frame that enters the transition, before any of its actions ran.
        render(nullptr);
        // Some transitions hide a scene until their actions show it; this checks that choice
        // before any action ran.
        EXPECT_EQ(to->isVisible(), c.inVisible);
        EXPECT_EQ(from->isVisible(), c.outVisible);
        render(LoggingScene::create("rest", &log, kRed));
        render(nullptr);
    }
}

TEST_F(TransitionTest, TransitionLeftBeforeItsSwitchLetsBothScenesGo)
{
    struct Case {
        bool push;
        Log atLeave;
    } cases[] = {
        { false, { "out.exit", "in.exit", "out.cleanup", "in.cleanup" } },
        // Pushed, the out scene stays on the stack below for a later pop.
        { true, { "out.exit", "in.exit", "in.cleanup" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.push);
        render(out);
        if (c.push)
            director->pushScene(LKTransitionMoveInL::create(1, in));
        else
            director->replaceScene(LKTransitionMoveInL::create(1, in));
        // Three frames leave the 1 s transition far from its switch to in.
        render(nullptr, 3);
        // Only what happens when the transition is left is compared.
        take();
        // Running another scene here abandons the transition part way through.
        render(LoggingScene::create("rest", &log, kRed));
        // Both scenes exit, and only scenes not kept on the stack are cleaned up.
        EXPECT_EQ(take(), c.atLeave);
        EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
        // Nothing the transition started still runs on either scene.
        EXPECT_EQ(director->getActionManager()->numberOfRunningActionsInTarget(in), 0u);
        if (!c.push) {
            EXPECT_EQ(director->getActionManager()->numberOfRunningActionsInTarget(out), 0u);
        }
        // 80 frames is over 1.3 s at 60 frames a second, longer than the transition, so a finish
        // left over would have run in by now.
        render(nullptr, 80);
        EXPECT_NE(director->getRunningScene(), in);
        if (c.push) {
            // Pops back to out, which the push left on the stack.
            director->popScene();
            render(nullptr);
        }
        take();
    }
}

TEST_F(TransitionTest, BadInputIsRefusedOrEndsAtOnce)
{
    // Out is running, so a transition to out must be refused.
    render(out);
    // No scene, or the running scene itself, gives no transition.
    for (const Kind& kind : allKinds()) {
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(kind.make(1, nullptr), nullptr);
        EXPECT_EQ(kind.make(1, out), nullptr);
    }
    // The variants that take a colour or an orientation refuse a null scene too.
    EXPECT_EQ(LKTransitionFade::create(1, nullptr, { 1, 2, 3 }), nullptr);
    EXPECT_EQ(LKTransitionFlipX::create(1, nullptr, kLKTransitionOrientationLeftOver), nullptr);

    // Zero durations end in a few frames.
    for (const Kind& kind : allKinds()) {
        SCOPED_TRACE(kind.name + " of no time");
        LoggingScene* to = LoggingScene::create("to", &log, kGreen);
        // Each zero-length transition starts from whatever runs, which is the previous round's to
        // scene after the first round.
        director->replaceScene(kind.make(0, to));
        render(nullptr);
        int frames = 0;
        // Allows at most 10 frames after the first for the switch.
        while (director->getRunningScene() != to && frames < 10) {
            render(nullptr);
            ++frames;
        }
        EXPECT_EQ(director->getRunningScene(), to);
        EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
    }

    // Without a window no snapshot or grid can be made: the transitions that need one end at once
    // instead of leaving touches off.
    const std::vector<Factory> needy = {
        [](float t, LKScene* s) { return LKTransitionCrossFade::create(t, s); },
        [](float t, LKScene* s) { return LKTransitionTurnOffTiles::create(t, s); },
        [](float t, LKScene* s) { return LKTransitionSplitCols::create(t, s); },
        [](float t, LKScene* s) { return LKTransitionFadeBL::create(t, s); },
        [](float t, LKScene* s) { return LKTransitionPageTurn::create(t, s, true); },
        [](float t, LKScene* s) { return LKTransitionProgressRadialCW::create(t, s); },
        [](float t, LKScene* s) { return LKTransitionProgressInOut::create(t, s); },
    };
    for (size_t k = 0; k < needy.size(); ++k) {
        SCOPED_TRACE(k);
        render(LoggingScene::create("from", &log, kRed));
        // A zero window size is set after from runs, so the transition is made without a window.
        director->setWinSize(LKSizeZero);
        LoggingScene* to = LoggingScene::create("to", &log, kGreen);
        // A 100 s duration means only an early end can put to on screen within 3 frames.
        director->replaceScene(needy[k](100, to));
        render(nullptr, 3);
        EXPECT_EQ(director->getRunningScene(), to);
        EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
        // Restores the window for the next case and for later tests.
        director->setWinSize(LKSize(kWidth, kHeight));
    }
}

TEST_F(TransitionTest, RunWithATransitionStartsFromAnEmptyScene)
{
    // No scene runs yet, so the transition gets an empty out scene of its own, with no children
    // and not in.
    LKTransitionScene* transition = LKTransitionMoveInB::create(0.1f, in);
    ASSERT_NE(transition, nullptr);
    ASSERT_NE(transition->getOutScene(), nullptr);
    EXPECT_NE(transition->getOutScene(), in);
    EXPECT_EQ(transition->getOutScene()->getChildrenCount(), 0u);
    director->runWithScene(transition);
    render(nullptr);
    // The empty out scene logs nothing, so only in's events appear.
    EXPECT_EQ(take(), Log({ "in.enter" }));
    ASSERT_GT(renderUntilIn(40), 0);
    EXPECT_EQ(take(), Log({ "in.enterFinished" }));
}

} // namespace
