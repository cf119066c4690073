/*
 * Renders scenes holding scroll views and reads the window's pixels to check clipping. Clipping on
 * or off decides whether a red container larger than the window shows outside the view. A layer
 * drawn after the view checks that the clip ends with it. A view under an active grid must draw
 * the same pixels as without the grid, through more than one draw. Nested views must clip to their
 * overlap.
 */
#include "SceneRenderer.h"

#include "controls/LKScrollView.h"
#include "scene/LKGrid.h"
#include "scene/LKLayer.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

using namespace lark;
using namespace lark::extension;
using lark::testing::Framebuffer;

namespace {

class ScrollViewRenderTest : public lark::testing::SceneRendererTest { };

// Colour tests with wide margins, so blending at edges does not decide a probe.
bool isRed(const lark::testing::RGBA& p)
{
    return p.r > 200 && p.g < 50 && p.b < 50;
}

bool isBlue(const lark::testing::RGBA& p)
{
    return p.b > 200 && p.r < 50 && p.g < 50;
}

// A 32 x 32 view at (16, 16) of the 64 x 64 window over a red container larger than the window.
LKScrollView* redView(LKScene* scene)
{
    // The container sits at window (16 - 50, 16 - 50) = (-34, -34) and is 200 wide, so it covers
    // the whole 64 x 64 window when not clipped.
    LKScrollView* view
        = LKScrollView::create(LKSize(32, 32), LKLayerColor::create(lkColor4B { 255, 0, 0, 255 }, 200, 200));
    view->setPosition(LKPoint(16, 16));
    view->getContainer()->setPosition(LKPoint(-50, -50));
    scene->addChild(view);
    return view;
}

TEST_F(ScrollViewRenderTest, DrawingIsClippedToTheView)
{
    struct Probe {
        int x, y;
        bool red;
    };
    const struct {
        bool clipping;
        Probe probes[4];
    } cases[] = {
        { true, { { 16, 16, true }, { 47, 47, true }, { 8, 32, false }, { 56, 56, false } } },
        { false, { { 16, 16, true }, { 47, 47, true }, { 8, 32, true }, { 56, 56, true } } },
    };
    for (const auto& c : cases) {
        LKScene* scene = LKScene::create();
        LKScrollView* view = redView(scene);
        view->setClippingToBounds(c.clipping);
        // Drawn after the view: the clip must be over by then.
        LKLayerColor* after = LKLayerColor::create(lkColor4B { 0, 0, 255, 255 }, 8, 8);
        after->setPosition(LKPoint(56, 0));
        scene->addChild(after);
        Framebuffer frame = render(scene);
        for (const Probe& p : c.probes)
            EXPECT_EQ(isRed(frame.at(p.x, p.y)), p.red) << c.clipping << " at " << p.x << "," << p.y;
        EXPECT_TRUE(isBlue(frame.at(60, 4))) << frame.at(60, 4);
    }
}

TEST_F(ScrollViewRenderTest, AnActiveGridDrawsTheClippedView)
{
    LKScene* plainScene = LKScene::create();
    redView(plainScene);
    // The grid-free render is the reference the grid render must match.
    const Framebuffer plain = render(plainScene);

    LKScene* scene = LKScene::create();
    LKScrollView* view = redView(scene);
    LKGrid3D* grid = LKGrid3D::create(LKSize(2, 2));
    ASSERT_NE(grid, nullptr);
    view->setGrid(grid);
    grid->setActive(true);
    // The draw counter is read before rendering so that only this frame's draws are counted.
    const unsigned int draws = g_uNumberOfDraws;
    const Framebuffer frame = render(scene);
    EXPECT_GT(g_uNumberOfDraws - draws, 1u) << "the view is drawn into the grid, then the grid's mesh";
    ASSERT_EQ(frame.rgba.size(), plain.rgba.size());
    int differing = 0;
    for (size_t i = 0; i < frame.rgba.size(); ++i)
        differing += std::abs(frame.rgba[i] - plain.rgba[i]) > 1;
    EXPECT_EQ(differing, 0);
}

TEST_F(ScrollViewRenderTest, NestedViewsClipToTheOverlap)
{
    LKScene* scene = LKScene::create();
    // The outer view shows window x and y 0 to 32; the inner one 16 to 48.
    LKScrollView* outer = LKScrollView::create(LKSize(32, 32), nullptr);
    outer->getContainer()->setContentSize(LKSize(64, 64));
    scene->addChild(outer);
    LKScrollView* inner
        = LKScrollView::create(LKSize(32, 32), LKLayerColor::create(lkColor4B { 255, 0, 0, 255 }, 200, 200));
    inner->setPosition(LKPoint(16, 16));
    inner->getContainer()->setPosition(LKPoint(-50, -50));
    outer->addChild(inner);
    LKLayerColor* after = LKLayerColor::create(lkColor4B { 0, 0, 255, 255 }, 8, 8);
    after->setPosition(LKPoint(56, 0));
    scene->addChild(after);

    Framebuffer frame = render(scene);
    // (24, 24) lies in both views; (40, 40) lies only in the inner one, and (8, 8) only in the
    // outer one.
    EXPECT_TRUE(isRed(frame.at(24, 24)));
    EXPECT_FALSE(isRed(frame.at(40, 40)));
    EXPECT_FALSE(isRed(frame.at(8, 8)));
    EXPECT_TRUE(isBlue(frame.at(60, 4)));

    // Views that do not overlap leave the outer clip as it is.
    inner->setPosition(LKPoint(40, 40));
    frame = render(scene);
    // The inner view now covers x and y 40 to 72, entirely outside the outer view's 0 to 32, so
    // none of its red reaches the window.
    EXPECT_FALSE(isRed(frame.at(44, 44)));
    EXPECT_TRUE(isBlue(frame.at(60, 4)));
}

} // namespace
