/*
 * Tests the drawing primitives by rendering one frame through a node whose draw runs a lambda,
 * then reading the resulting framebuffer's pixels. Most tests are tables of cases, each run under
 * SCOPED_TRACE so that a failure names its case. Draw calls are counted from the global draw
 * counter around the lambda. The fixture's tear-down frees the primitives' program and sets the
 * colour back to white. Later checks rely on that: s_bInitialized starting false, and
 * undrawn-colour figures coming out as white pixels.
 */
#include "DrawingTestSupport.h"

#include "base/LKGeometry.h"
#include "render/LKDrawingPrimitives.h"
#include "scene/LKDirector.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;

namespace {

// Adds draw-call counting to the shared drawing fixture.
class DrawingPrimitivesTest : public lark::testing::DrawingTest {
protected:
    // Runs the drawing in a frame and keeps how many draw calls it made.
    Framebuffer renderCounting(std::function<void()> drawing, unsigned int* draws)
    {
        return renderDrawing([drawing, draws] {
            // The counter is read before and after the drawing rather than reset, so only calls
            // made by the drawing itself are counted. Unsigned subtraction gives the right
            // difference even if the counter has wrapped.
            const unsigned int before = g_uNumberOfDraws;
            drawing();
            *draws = g_uNumberOfDraws - before;
        });
    }
};

// Full-intensity floats come out as 255 in the 8-bit framebuffer, which is why each colour is
// paired with its expected pixel.
constexpr lkColor4F kPrimRed = { 1, 0, 0, 1 };
// The default colour, restored to (1, 1, 1, 1) by the fixture, so figures drawn without setting a
// colour show up as white.
constexpr RGBA kPrimWhitePixel = { 255, 255, 255, 255 };
constexpr RGBA kPrimRedPixel = { 255, 0, 0, 255 };
constexpr RGBA kPrimGreenPixel = { 0, 255, 0, 255 };

// Points at pixel centres so that lines and points fall on known pixels.
LKPoint at(int x, int y)
{
    // For example, at(10, 10) gives (10.5, 10.5), the centre of pixel column 10, row 10. A
    // one-pixel point or line there covers exactly that pixel.
    return LKPoint(x + 0.5f, y + 0.5f);
}

TEST_F(DrawingPrimitivesTest, EachPrimitiveDrawsItsFigureInOneCallPerFigure)
{
    // Static, so the capture-free lambdas in the table can refer to it.
    static const LKPoint triangle[] = { at(10, 10), at(50, 10), at(10, 50) };
    // Each case gives the expected number of draw calls, one pixel the figure must cover with a
    // given colour, and one pixel it must leave black. The rectangle outline expects 4 calls, one
    // per edge. Its inside pixels (30, 10) and (50, 25) lie on the bottom and right edges, while
    // (30, 25) is its unfilled interior. The solid rectangle takes corners at pixel boundaries
    // rather than centres.
    const struct {
        const char* name;
        std::function<void()> draw;
        unsigned int draws;
        int insideX, insideY;
        RGBA inside;
        int outsideX, outsideY;
    } cases[] = {
        { "point", [] { lkDrawPoint(at(10, 10)); }, 1, 10, 10, kPrimWhitePixel, 12, 10 },
        { "line", [] { lkDrawLine(at(5, 20), at(40, 20)); }, 1, 20, 20, kPrimWhitePixel, 20, 23 },
        { "rectangle outline", [] { lkDrawRect(at(10, 10), at(50, 40)); }, 4, 30, 10, kPrimWhitePixel, 30, 25 },
        { "rectangle outline, far side", [] { lkDrawRect(at(10, 10), at(50, 40)); }, 4, 50, 25, kPrimWhitePixel,
            30, 25 },
        { "solid rectangle", [] { lkDrawSolidRect(LKPoint(10, 10), LKPoint(50, 40), kPrimRed); }, 1, 30, 25,
            kPrimRedPixel, 5, 5 },
        { "solid polygon", [] { lkDrawSolidPoly(triangle, 3, kPrimRed); }, 1, 20, 20, kPrimRedPixel, 45, 45 },
        { "open polygon", [] { lkDrawPoly(triangle, 3, false); }, 1, 30, 10, kPrimWhitePixel, 10, 30 },
        { "filled circle", [] { lkDrawCircle(at(32, 32), 20, 0, 32, false, 1, 1, true); }, 1, 32, 32,
            kPrimWhitePixel, 58, 32 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned int draws = 0;
        // Each case renders its own frame, so a figure from one case cannot cover a pixel checked
        // by the next.
        Framebuffer frame = renderCounting(c.draw, &draws);
        EXPECT_EQ(draws, c.draws);
        EXPECT_EQ(frame.at(c.insideX, c.insideY), c.inside);
        // The pixel is streamed so that a failure shows the colour actually found.
        EXPECT_FALSE(covered(frame, c.outsideX, c.outsideY)) << frame.at(c.outsideX, c.outsideY);
    }
}

TEST_F(DrawingPrimitivesTest, ClosedPolygonDrawsItsClosingEdge)
{
    static const LKPoint triangle[] = { at(10, 10), at(50, 10), at(10, 50) };
    // With the same three points, only the closing flag changes. So the closing edge at x = 10
    // must follow the flag exactly, while the diagonal from (50, 10) to (10, 50) stays drawn.
    for (bool closed : { false, true }) {
        SCOPED_TRACE(closed ? "closed" : "open");
        Framebuffer frame = renderDrawing([closed] { lkDrawPoly(triangle, 3, closed); });
        // The closing edge runs from (10, 50) back down to (10, 10).
        EXPECT_EQ(covered(frame, 10, 30), closed);
        // The diagonal edge is drawn either way.
        EXPECT_TRUE(coveredNear(frame, 30, 30));
    }
}

// The vertices are (52.5, 32.5), (32.5, 52.5), (12.5, 32.5) and (32.5, 12.5). The spoke pixel (42,
// 32) lies only on the line from the first vertex back to the centre. (48, 48) has |dx| + |dy| =
// 15.5 + 15.5 = 31 > 20, so it falls outside the diamond.
TEST_F(DrawingPrimitivesTest, CircleFlagsChooseOutlineSpokeAndFill)
{
    // A diamond: 4 segments from angle 0 around (32.5, 32.5) with radius 20.
    const struct {
        const char* name;
        bool lineToCenter;
        bool fill;
        bool centre;
        bool spoke; // the line from the first point back to the centre
        bool edge;
    } cases[] = {
        { "outline", false, false, false, false, true },
        { "outline with a line to the centre", true, false, true, true, true },
        { "filled", false, true, true, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer frame
            = renderDrawing([&c] { lkDrawCircle(at(32, 32), 20, 0, 4, c.lineToCenter, 1, 1, c.fill); });
        EXPECT_EQ(coveredNear(frame, 32, 32), c.centre);
        EXPECT_EQ(covered(frame, 42, 32), c.spoke);
        // Halfway along the edge from (52.5, 32.5) to (32.5, 52.5).
        EXPECT_EQ(coveredNear(frame, 42, 42), c.edge);
        // Outside the diamond, inside its bounding square.
        EXPECT_FALSE(covered(frame, 48, 48));
    }
}

TEST_F(DrawingPrimitivesTest, CircleStartsAtItsAngleAndStretchesByItsScales)
{
    // π/2 as a float, so the first point is straight above the centre.
    const float quarterTurn = 1.5707964f;
    const struct {
        const char* name;
        float angle, scaleX, scaleY;
        int onX, onY;
        int offX, offY;
    } cases[] = {
        // Radius 10 stretched twice as wide: the ellipse reaches x = 52.5 but only y = 42.5.
        { "stretched wide", 0, 2, 1, 52, 32, 32, 52 },
        { "stretched high", 0, 1, 2, 32, 52, 52, 32 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer frame = renderDrawing(
            [&c] { lkDrawCircle(at(32, 32), 10, c.angle, 32, false, c.scaleX, c.scaleY, false); });
        EXPECT_TRUE(coveredNear(frame, c.onX, c.onY));
        EXPECT_FALSE(coveredNear(frame, c.offX, c.offY));
    }

    // Two segments from a quarter turn: a line up and down through the centre, closed back on itself.
    Framebuffer frame
        = renderDrawing([&] { lkDrawCircle(at(32, 32), 20, quarterTurn, 2, false, 1, 1, false); });
    EXPECT_TRUE(coveredNear(frame, 32, 40));
    EXPECT_FALSE(coveredNear(frame, 42, 32, 2));
}

TEST_F(DrawingPrimitivesTest, SolidFiguresLeaveTheCurrentColourAlone)
{
    static const LKPoint triangle[] = { at(30, 30), at(60, 30), at(30, 60) };
    const struct {
        const char* name;
        std::function<void()> solid;
    } cases[] = {
        { "solid rectangle", [] { lkDrawSolidRect(LKPoint(40, 40), LKPoint(60, 60), kPrimRed); } },
        { "solid polygon", [] { lkDrawSolidPoly(triangle, 3, kPrimRed); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Green is set first, then the solid figure is drawn in red, then a plain line. The line
        // coming out green shows that the solid call drew with its own colour without replacing
        // the current one.
        Framebuffer frame = renderDrawing([&c] {
            lkDrawColor4F(0, 1, 0, 1);
            c.solid();
            lkDrawLine(at(2, 10), at(20, 10));
        });
        EXPECT_EQ(frame.at(10, 10), kPrimGreenPixel);
        EXPECT_EQ(frame.at(42, 42), kPrimRedPixel);
        // Reads the primitives' stored colour directly, so the check holds even apart from what
        // the next draw shows.
        EXPECT_EQ(s_tColor.g, 1.0f);
        EXPECT_EQ(s_tColor.r, 0.0f);
    }
}

TEST_F(DrawingPrimitivesTest, RefusedInputDrawsNothing)
{
    static const LKPoint triangle[] = { at(10, 10), at(50, 10), at(10, 50) };
    const struct {
        const char* name;
        std::function<void()> draw;
    } cases[] = {
        { "solid polygon without points", [] { lkDrawSolidPoly(nullptr, 3, kPrimRed); } },
        { "solid polygon of 0 points", [] { lkDrawSolidPoly(triangle, 0, kPrimRed); } },
        { "polygon without points", [] { lkDrawPoly(nullptr, 3, true); } },
        { "polygon of 0 points", [] { lkDrawPoly(triangle, 0, true); } },
        { "polygon of a negative count from a script", [] { lkDrawPoly(triangle, UINT_MAX, true); } },
        { "circle of 0 segments", [] { lkDrawCircle(at(32, 32), 20, 0, 0, true, 1, 1, true); } },
        { "circle of a negative segment count from a script",
            [] { lkDrawCircle(at(32, 32), 20, 0, UINT_MAX, true, 1, 1, true); } },
        { "circle whose block would not fit a draw call",
            [] { lkDrawCircle(at(32, 32), 20, 0, INT_MAX - 1, true, 1, 1, true); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at 1 so that the zero check fails if the counting lambda never ran.
        unsigned int draws = 1;
        Framebuffer frame = renderCounting(c.draw, &draws);
        EXPECT_EQ(draws, 0u);
        EXPECT_FALSE(covered(frame, 32, 32));
        EXPECT_FALSE(covered(frame, 20, 20));
    }
}

TEST_F(DrawingPrimitivesTest, FreeLetsTheProgramGoAndTheNextCallFetchesItAgain)
{
    // False here because the previous test's tear-down, or a fresh process, left the program
    // unloaded.
    EXPECT_FALSE(s_bInitialized);
    Framebuffer frame = renderDrawing([] { lkDrawPoint(at(5, 5)); });
    EXPECT_TRUE(s_bInitialized);
    EXPECT_EQ(frame.at(5, 5), kPrimWhitePixel);

    // After the free, the flag drops, and the next primitive has to set the program up again
    // before it can draw the red square.
    lkDrawFree();
    EXPECT_FALSE(s_bInitialized);
    frame = renderDrawing([] { lkDrawSolidRect(LKPoint(0, 0), LKPoint(8, 8), kPrimRed); });
    EXPECT_TRUE(s_bInitialized);
    EXPECT_EQ(frame.at(4, 4), kPrimRedPixel);
}

TEST_F(DrawingPrimitivesTest, CurrentColourPersistsFromOneFrameToTheNext)
{
    // Nothing is drawn in this frame. It only sets blue, and the following frame's line must still
    // come out blue.
    renderDrawing([] { lkDrawColor4F(0, 0, 1, 1); });
    Framebuffer frame = renderDrawing([] { lkDrawLine(at(2, 10), at(20, 10)); });
    EXPECT_EQ(frame.at(10, 10), (RGBA { 0, 0, 255, 255 }));
}

} // namespace
