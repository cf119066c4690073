/*
 * Tests the process-wide GL view bound to a headless surface view. The suite makes one 320 x 240
 * surface view before any test. Each test resets the shared GL view, routes the surface view's
 * touches into it and points its delegate at a recorder. TearDown restores a content scale of 1,
 * drops any draw handler and releases the shared engine, so scale and engine state do not leak
 * between tests. The tests cover the view's size, touch routing, content scale, presenting frames,
 * the GL viewport, shutdown, and behaviour while no surface view exists.
 */
#include "base/LKSet.h"
#include "platform/EAGLView.h"
#include "platform/LKDirectorCaller.h"
#include "platform/LKEGLView.h"
#include "platform/LKGLSurface.h"
#include "scene/LKDirector.h"
#include "scene/LKTouch.h"

#include "GLTestSetup.h"
#include "SharedEngineState.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace lark;

namespace {

// Keeps each began call's locations in full, but only the touch count of each ended call.
class ViewTouchRecorder : public EGLTouchDelegate {
public:
    std::vector<std::vector<LKPoint>> began;
    std::vector<size_t> ended;

    void touchesBegan(LKSet* touches, LKEvent*) override
    {
        std::vector<LKPoint> points;
        for (LKObject* object : *touches)
            points.push_back(static_cast<LKTouch*>(object)->getLocationInView());
        began.push_back(points);
    }
    void touchesMoved(LKSet*, LKEvent*) override { }
    void touchesEnded(LKSet* touches, LKEvent*) override { ended.push_back(touches->count()); }
    void touchesCancelled(LKSet*, LKEvent*) override { }
};

// The GL view is one per process and reads the surface view's size once: every test here shares one
// 320 x 240 headless surface view made before the GL view's first use.
class EGLViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Requires GLES2 before any surface is made.
        lark::testing::requireGLES2();
        makeSurfaceView();
    }

    static void makeSurfaceView()
    {
        s_surfaceView = EAGLView::viewWithSurface(
            LKGLSurface::create(LKGLSurface::kHeadless, 320, 240, nullptr), kEAGLColorFormatRGBA8, 0x88F0);
    }

    static void TearDownTestSuite() { s_surfaceView.reset(); }

    void SetUp() override
    {
        ASSERT_NE(s_surfaceView, nullptr);
        // The GL view may have been made from another suite's view and keep a test's design size.
        lark::testing::resetGLView();
        // Returns the one shared view, which tests compare but never delete.
        view = LKEGLView::sharedOpenGLView();
        view->setTouchDelegate(&delegate);
        // Makes the surface view's touch callbacks arrive at the GL view's touch handlers.
        s_surfaceView->setTouchSink(view);
    }

    void TearDown() override
    {
        // If SetUp's ASSERT stopped the test, view is still null and there is nothing to restore.
        if (!view || !s_surfaceView)
            return;
        view->setTouchDelegate(nullptr);
        // The view keeps its scales: put them back for the next test.
        view->setContentScaleFactor(1.0f);
        s_surfaceView->setDrawSceneHandler(nullptr);
        lark::testing::releaseSharedEngine();
    }

    static std::unique_ptr<EAGLView> s_surfaceView;
    LKEGLView* view = nullptr;
    ViewTouchRecorder delegate;
};

std::unique_ptr<EAGLView> EGLViewTest::s_surfaceView;

TEST_F(EGLViewTest, TakesItsSizeFromTheSurfaceView)
{
    EXPECT_EQ(LKEGLView::sharedOpenGLView(), view);
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_TRUE(view->getFrameSize().equals(LKSize(320, 240)));
    EXPECT_TRUE(view->getDesignResolutionSize().equals(LKSize(320, 240)));
    // After the reset, the design size equals the frame size and no policy is set.
    EXPECT_EQ(view->getResolutionPolicy(), kResolutionUnKnown);
}

TEST_F(EGLViewTest, SurfaceTouchesReachTheTouchDelegate)
{
    LKSurfaceTouch touches[] = { { 41, 10, 20 }, { 42, 30, 40 } };
    s_surfaceView->touchesBegan(touches, 2);
    s_surfaceView->touchesEnded(touches, 2);
    ASSERT_EQ(delegate.began.size(), 1u);
    ASSERT_EQ(delegate.began[0].size(), 2u);
    // The set's iteration order is not fixed, so the point is searched for rather than indexed.
    bool found = false;
    for (const LKPoint& point : delegate.began[0])
        found |= point.equals(LKPoint(10, 20));
    EXPECT_TRUE(found);
    // One ended call carrying both touches.
    EXPECT_EQ(delegate.ended, std::vector<size_t>({ 2 }));
}

TEST_F(EGLViewTest, ContentScaleFactorSetsBothScalesAndLaysTheSurfaceOut)
{
    int layouts = 0;
    // Counts how many times the surface view is laid out; setting the content scale must trigger
    // exactly one layout.
    s_surfaceView->setDrawSceneHandler([&] { ++layouts; });
    EXPECT_TRUE(view->setContentScaleFactor(2.0f));
    EXPECT_FLOAT_EQ(view->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(view->getScaleY(), 2.0f);
    EXPECT_EQ(layouts, 1);

    // Touch positions are divided by the new scale.
    LKSurfaceTouch touch = { 43, 100, 60 };
    s_surfaceView->touchesBegan(&touch, 1);
    s_surfaceView->touchesCancelled(&touch, 1);
    ASSERT_EQ(delegate.began.size(), 1u);
    EXPECT_TRUE(delegate.began[0][0].equals(LKPoint(50, 30)));
}

TEST_F(EGLViewTest, SwapBuffersPresentsThroughTheSurfaceView)
{
    // Captures are turned on only around this swap. A red clear then shows as 255 in the first
    // byte and 0 in the second.
    s_surfaceView->setCapturesFrames(true);
    ASSERT_TRUE(s_surfaceView->makeContextCurrent());
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    view->swapBuffers();
    s_surfaceView->setCapturesFrames(false);
    ASSERT_EQ(s_surfaceView->capturedWidth(), 320);
    ASSERT_FALSE(s_surfaceView->capturedFrame().empty());
    EXPECT_EQ(s_surfaceView->capturedFrame()[0], 255);
    EXPECT_EQ(s_surfaceView->capturedFrame()[1], 0);
}

TEST_F(EGLViewTest, ViewportInPointsReachesTheSurfaceContext)
{
    ASSERT_TRUE(s_surfaceView->makeContextCurrent());
    // The previous TearDown put the scale back to 1 and the reset left no offset, so the points
    // reach GL as the same pixels.
    view->setViewPortInPoints(1, 2, 30, 40);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), std::vector<GLint>({ 1, 2, 30, 40 }));
}

TEST_F(EGLViewTest, EndStopsTheFrameDriverAndClosesTheSurface)
{
    LKDirectorCaller* caller = LKDirectorCaller::sharedDirectorCaller();
    // A non-zero interval shows whether end keeps this caller or drops it.
    caller->setInterval(3);
    EXPECT_FALSE(s_surfaceView->context()->isCloseRequested());
    view->end();
    EXPECT_TRUE(s_surfaceView->context()->isCloseRequested());
    // A new caller starts from scratch.
    EXPECT_EQ(LKDirectorCaller::sharedDirectorCaller()->interval(), 0);
    // Destroys the new caller so it does not carry into later tests.
    LKDirectorCaller::destroy();
}

TEST_F(EGLViewTest, NotReadyWithoutASurfaceView)
{
    // Later tests and TearDown need a surface view, so makeSurfaceView rebuilds it before this
    // test ends.
    s_surfaceView.reset();
    EXPECT_FALSE(view->isOpenGLReady());
    // Nothing to present to or to close.
    view->swapBuffers();
    view->end();
    // Setting the content scale still succeeds with no surface to lay out.
    EXPECT_TRUE(view->setContentScaleFactor(1.0f));
    makeSurfaceView();
    EXPECT_TRUE(view->isOpenGLReady());
}

} // namespace
