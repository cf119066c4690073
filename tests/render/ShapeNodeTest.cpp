/*
 * Renders shape nodes into a small framebuffer and checks their defaults, where their figures
 * land, how many draw calls they make, and the GL state they leave behind. renderShape puts a
 * shape at the window centre (32, 32). Callback nodes ordered just before and after it read the
 * global draw counter, so only the shape's own draws are counted. Coverage is probed at chosen
 * pixels; the expected edges come from the shape's size, position and content size. Polygon points
 * must be copied when the shape is made, and line stipple must leave the output unchanged.
 */
#include "DrawingTestSupport.h"

#include "base/LKPointArray.h"
#include "render/LKDrawingPrimitives.h"
#include "render/LKShapeNode.h"
#include "scene/LKDirector.h"
#include "scene/LKLayer.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <functional>

using namespace lark;
using lark::testing::CallbackNode;
using lark::testing::Framebuffer;
using lark::testing::RGBA;

namespace {

// Line colour for most cases; its pixel form below is what a drawn point reads back as.
constexpr lkColor4F kShapeRed = { 1, 0, 0, 1 };
constexpr RGBA kShapeRedPixel = { 255, 0, 0, 255 };

class ShapeNodeTest : public lark::testing::DrawingTest {
protected:
    // The shape at the middle of the window, and how many draw calls its frame made.
    Framebuffer renderShape(LKShapeNode* shape, unsigned int* draws = nullptr, LKNode* background = nullptr)
    {
        shape->setPosition(LKPoint(32, 32));
        LKScene* scene = LKScene::create();
        // The background goes below the counting callback, so its draws are not counted.
        if (background)
            scene->addChild(background, -2);
        // The counters outlive this call: a later render draws the same scene again.
        drawsBefore = 0;
        // Ordered at -1, below the shape at 0, this callback records the counter just before the
        // shape draws.
        scene->addChild(CallbackNode::create([this] { drawsBefore = g_uNumberOfDraws; }), -1);
        scene->addChild(shape);
        drawsCounted = 0;
        // Ordered at 1, this callback runs right after the shape and stores only the shape's
        // draws.
        scene->addChild(CallbackNode::create([this] { drawsCounted = g_uNumberOfDraws - drawsBefore; }), 1);
        Framebuffer frame = render(scene);
        if (draws)
            *draws = drawsCounted;
        return frame;
    }

    unsigned int drawsBefore = 0;
    unsigned int drawsCounted = 0;

    static LKPolygonShape* polygon(std::initializer_list<LKPoint> points)
    {
        // Starts with room for 4 points; the callers here pass at most 3.
        LKPointArray* array = LKPointArray::create(4);
        for (const LKPoint& p : points)
            array->add(p);
        return LKPolygonShape::create(array);
    }
};

TEST_F(ShapeNodeTest, ShapesStartWithTheirDefaults)
{
    LKCircleShape* circle = LKCircleShape::create(10);
    EXPECT_EQ(circle->getRadius(), 10.0f);
    EXPECT_EQ(circle->getAngle(), 0.0f);
    EXPECT_EQ(circle->getSegments(), 32u);
    EXPECT_FALSE(circle->isDrawLineToCenter());
    EXPECT_EQ(circle->getScaleX(), 1.0f);
    EXPECT_EQ(circle->getScaleY(), 1.0f);
    EXPECT_FALSE(circle->isFill());
    // Passing true as the second argument gives a filled circle.
    EXPECT_TRUE(LKCircleShape::create(10, true)->isFill());

    const lkColor4F& line = circle->getLineColor();
    EXPECT_EQ(line.r, 0.0f);
    EXPECT_EQ(line.g, 0.0f);
    EXPECT_EQ(line.b, 0.0f);
    EXPECT_EQ(line.a, 1.0f);
    EXPECT_EQ(circle->getLineWidth(), 1.0f);
    // The default stipple pattern 0xFFFF has every bit set, and stippling starts disabled.
    EXPECT_EQ(circle->getLineStipple(), 0xFFFF);
    EXPECT_FALSE(circle->isLineStippleEnabled());

    LKRectShape* rect = LKRectShape::create(LKSize(100, 50));
    EXPECT_TRUE(rect->getSize().equals(LKSize(100, 50)));
    EXPECT_FALSE(rect->isFill());

    LKPolygonShape* poly = polygon({ LKPoint(0, 0), LKPoint(5, 0), LKPoint(0, 5) });
    EXPECT_EQ(poly->getNumberOfVertices(), 3u);
    EXPECT_FALSE(poly->isFill());
    EXPECT_FALSE(poly->isClose());
    EXPECT_NE(LKPointShape::create(), nullptr);
}

TEST_F(ShapeNodeTest, DefaultCircleIsABlackOutlineAroundTheOrigin)
{
    LKCircleShape* circle = LKCircleShape::create(10);
    unsigned int draws = 0;
    Framebuffer frame = renderShape(circle, &draws, LKLayerColor::create(lkColor4B { 255, 255, 255, 255 }));
    // One draw call for the outline; the white background layer is not counted.
    EXPECT_EQ(draws, 1u);
    // Only the outline is drawn, so the centre keeps the background.
    EXPECT_EQ(frame.at(32, 32), (RGBA { 255, 255, 255, 255 }));
    // The outline crosses the vertical through the centre 10 above it.
    bool black = false;
    // Radius 10 puts the outline at y = 42; rows 41 to 43 allow for how the line rasterises.
    for (int y = 41; y <= 43; ++y)
        black = black || frame.at(32, y) == RGBA { 0, 0, 0, 255 };
    EXPECT_TRUE(black);
    EXPECT_EQ(frame.at(32, 46), (RGBA { 255, 255, 255, 255 }));
}

TEST_F(ShapeNodeTest, CircleScalesStretchTheFigureNotTheNode)
{
    // Two pixels inside the expected reach must be red, and two past it uncovered. For example, a
    // scale X of 2 on radius 10 reaches (52, 32): (50, 32) is red and (54, 32) is clear.
    const struct {
        const char* name;
        std::function<void(LKCircleShape*)> scale;
        int reachX, reachY; // covered at (32 + x, 32) and (32, 32 + y) from the centre
        float stretchX, stretchY;
    } cases[] = {
        { "stretched wide", [](LKCircleShape* c) { c->setScaleX(2); }, 20, 10, 2, 1 },
        { "stretched high", [](LKCircleShape* c) { c->setScaleY(2); }, 10, 20, 1, 2 },
        // setScale is the node's: it scales the node, and the figure with it.
        { "node scaled", [](LKCircleShape* c) { c->setScale(2); }, 20, 20, 1, 1 },
        { "node scaled on each axis", [](LKCircleShape* c) { c->setScale(2, 1); }, 20, 10, 1, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LKCircleShape* circle = LKCircleShape::create(10, true);
        circle->setLineColor(kShapeRed);
        c.scale(circle);
        // The node's setScale leaves the figure's own scale at 1 even though the drawn figure
        // doubles.
        EXPECT_EQ(circle->getScaleX(), c.stretchX);
        EXPECT_EQ(circle->getScaleY(), c.stretchY);
        Framebuffer frame = renderShape(circle);
        EXPECT_EQ(frame.at(32 + c.reachX - 2, 32), kShapeRedPixel);
        EXPECT_FALSE(covered(frame, 32 + c.reachX + 2, 32));
        EXPECT_EQ(frame.at(32, 32 + c.reachY - 2), kShapeRedPixel);
        EXPECT_FALSE(covered(frame, 32, 32 + c.reachY + 2));
    }
}

TEST_F(ShapeNodeTest, EveryShapePutsLineWidthAndColourBack)
{
    const struct {
        const char* name;
        std::function<LKShapeNode*()> make;
        // Expected draw calls: an outlined rectangle takes one per edge, and every other case
        // takes one.
        unsigned int draws;
    } cases[] = {
        { "circle", [] { return LKCircleShape::create(10); }, 1 },
        { "rectangle outline", [] { return LKRectShape::create(LKSize(20, 10)); }, 4 },
        { "solid rectangle",
            [] {
                LKRectShape* r = LKRectShape::create(LKSize(20, 10));
                r->setFill(true);
                return r;
            },
            1 },
        { "point", [] { return LKPointShape::create(); }, 1 },
        { "polygon",
            [] {
                return polygon({ LKPoint(0, 0), LKPoint(9, 0), LKPoint(0, 9) });
            },
            1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LKShapeNode* shape = c.make();
        shape->setLineWidth(3);
        shape->setLineColor(lkColor4F { 0, 1, 0, 1 });
        GLfloat widthAfter = 0;
        lkColor4F colourAfter = { 0, 0, 0, 0 };
        unsigned int draws = 0;
        LKScene* scene = LKScene::create();
        shape->setPosition(LKPoint(32, 32));
        unsigned int before = 0;
        // Capturing locals by reference is fine here, since render runs before this loop iteration
        // ends.
        scene->addChild(CallbackNode::create([&] { before = g_uNumberOfDraws; }), -1);
        scene->addChild(shape);
        scene->addChild(CallbackNode::create([&] {
            draws = g_uNumberOfDraws - before;
            // Read in the callback that runs right after the shape, before anything else can reset
            // the state.
            glGetFloatv(GL_LINE_WIDTH, &widthAfter);
            // The shape's green must have been replaced by opaque white by the time it returns.
            colourAfter = s_tColor;
        }),
            1);
        render(scene);
        EXPECT_EQ(draws, c.draws);
        EXPECT_EQ(widthAfter, 1.0f);
        EXPECT_EQ(colourAfter.r, 1.0f);
        EXPECT_EQ(colourAfter.g, 1.0f);
        EXPECT_EQ(colourAfter.b, 1.0f);
        EXPECT_EQ(colourAfter.a, 1.0f);
    }
}

TEST_F(ShapeNodeTest, LineWidthWidensTheOutline)
{
    GLfloat range[2] = { 1, 1 };
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    // Wide lines are optional in GL ES, so the test skips when the driver cannot draw width 5.
    if (range[1] < 5)
        GTEST_SKIP() << "the driver draws lines at most " << range[1] << " wide";
    for (float width : { 1.0f, 5.0f }) {
        SCOPED_TRACE(width);
        LKRectShape* rect = LKRectShape::create(LKSize(40, 20));
        rect->setLineColor(kShapeRed);
        rect->setLineWidth(width);
        Framebuffer frame = renderShape(rect);
        // The bottom edge runs along y = 22; two pixels below it is reached only by the wide line.
        EXPECT_TRUE(coveredNear(frame, 32, 22));
        // A width-5 line spreads 2.5 pixels either side of y = 22, reaching y = 20; a width-1 line
        // does not.
        EXPECT_EQ(covered(frame, 32, 20), width > 1);
    }
}

TEST_F(ShapeNodeTest, RectangleIsCentredOnTheContent)
{
    const struct {
        const char* name;
        bool fill;
        LKSize content;
        // Expected figure, in window pixels: left, bottom, right, top.
        int left, bottom, right, top;
    } cases[] = {
        { "outline on empty content", false, LKSize(0, 0), 12, 22, 52, 42 },
        { "filled on empty content", true, LKSize(0, 0), 12, 22, 52, 42 },
        // The centre moves by half the content; the anchor point (0, 0) keeps the node's origin.
        { "filled on content 10 x 6", true, LKSize(10, 6), 17, 25, 57, 45 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LKRectShape* rect = LKRectShape::create(LKSize(40, 20));
        rect->setLineColor(kShapeRed);
        rect->setFill(c.fill);
        rect->setContentSize(c.content);
        Framebuffer frame = renderShape(rect);
        // Edges are probed at their midpoints, and coveredNear allows for how an edge rasterises.
        const int midX = (c.left + c.right) / 2;
        const int midY = (c.bottom + c.top) / 2;
        EXPECT_TRUE(coveredNear(frame, c.left, midY));
        EXPECT_TRUE(coveredNear(frame, c.right, midY));
        EXPECT_TRUE(coveredNear(frame, midX, c.bottom));
        EXPECT_TRUE(coveredNear(frame, midX, c.top));
        // The centre is covered only when filled; an outline leaves it empty.
        EXPECT_EQ(covered(frame, midX, midY), c.fill);
        // Three pixels outside the expected left and top edges must stay empty.
        EXPECT_FALSE(covered(frame, c.left - 3, midY));
        EXPECT_FALSE(covered(frame, midX, c.top + 3));
    }
}

TEST_F(ShapeNodeTest, PolygonClosesOnlyWhenAskedAndFillsWhateverTheFlag)
{
    const struct {
        const char* name;
        bool fill, close;
        bool closingEdge, inside;
    } cases[] = {
        { "open", false, false, false, false },
        { "closed", false, true, true, false },
        { "filled, open", true, false, true, true },
        { "filled, closed", true, true, true, true },
    };
    // Only the fill flag decides the inside; fill also draws the closing edge even when close is
    // off.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Relative to the node at (32, 32): a right triangle whose closing edge runs down x = 12.5.
        LKPolygonShape* shape
            = polygon({ LKPoint(-19.5f, -19.5f), LKPoint(20.5f, -19.5f), LKPoint(-19.5f, 20.5f) });
        shape->setLineColor(kShapeRed);
        shape->setFill(c.fill);
        shape->setClose(c.close);
        Framebuffer frame = renderShape(shape);
        EXPECT_EQ(covered(frame, 12, 32), c.closingEdge);
        EXPECT_EQ(covered(frame, 20, 20), c.inside);
        // The bottom edge at y = 12.5 joins the first two points, so it is drawn in every case.
        EXPECT_TRUE(covered(frame, 32, 12));
    }
}

TEST_F(ShapeNodeTest, PolygonWithoutPointsDrawsNothing)
{
    const struct {
        const char* name;
        std::function<LKPolygonShape*()> make;
    } cases[] = {
        { "empty array", [] { return LKPolygonShape::create(LKPointArray::create(0)); } },
        { "null array", [] { return LKPolygonShape::create(nullptr); } },
        { "null points",
            [] {
                LKPolygonShape* shape = polygon({ LKPoint(0, 0), LKPoint(9, 0), LKPoint(0, 9) });
                // Null vertices with a count of 3 leave the shape with no points, not three.
                shape->initWithVertices(nullptr, 3);
                return shape;
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool fill : { false, true }) {
            LKPolygonShape* shape = c.make();
            EXPECT_EQ(shape->getNumberOfVertices(), 0u);
            shape->setFill(fill);
            shape->setLineColor(kShapeRed);
            // Starts at 1, so the check below also proves renderShape wrote the count.
            unsigned int draws = 1;
            Framebuffer frame = renderShape(shape, &draws);
            EXPECT_EQ(draws, 0u);
            EXPECT_FALSE(covered(frame, 32, 32));
        }
    }
}

// The points lie at window (22, 22), (42, 22) and (22, 42). (26, 26) is inside the triangle; (40,
// 40) is past its long edge.
TEST_F(ShapeNodeTest, PolygonKeepsItsOwnCopyOfThePoints)
{
    LKPointArray* array = LKPointArray::create(3);
    array->add(LKPoint(-10, -10));
    array->add(LKPoint(10, -10));
    array->add(LKPoint(-10, 10));
    LKPolygonShape* shape = LKPolygonShape::create(array);
    // Changing the array after create must not move the drawn figure.
    array->replace(LKPoint(30, 30), 0);
    array->removeAll();
    shape->setFill(true);
    shape->setLineColor(kShapeRed);
    Framebuffer frame = renderShape(shape);
    EXPECT_EQ(frame.at(26, 26), kShapeRedPixel);
    EXPECT_FALSE(covered(frame, 40, 40));

    // Drawing twice does not move the points further.
    frame = render(nullptr);
    EXPECT_EQ(frame.at(26, 26), kShapeRedPixel);
    EXPECT_FALSE(covered(frame, 40, 40));
}

TEST_F(ShapeNodeTest, PointShapeDrawsOnePixelAtTheCentre)
{
    LKPointShape* point = LKPointShape::create();
    point->setLineColor(kShapeRed);
    // By the half-content shift the rectangle test shows, a 1 x 1 content puts the point at 32.5,
    // the centre of pixel (32, 32).
    point->setContentSize(LKSize(1, 1));
    Framebuffer frame = renderShape(point);
    EXPECT_EQ(frame.at(32, 32), kShapeRedPixel);
    EXPECT_FALSE(covered(frame, 33, 32));
    EXPECT_FALSE(covered(frame, 31, 31));
}

// Renders the same rectangle with and without a stipple, then compares the raw bytes of both
// frames.
TEST_F(ShapeNodeTest, StippleChangesNothingOnScreen)
{
    std::vector<unsigned char> frames[2];
    for (int i = 0; i < 2; ++i) {
        LKRectShape* rect = LKRectShape::create(LKSize(40, 20));
        rect->setLineColor(kShapeRed);
        if (i == 1) {
            rect->setLineStipple(0x00FF);
            rect->setLineStippleEnabled(true);
            EXPECT_EQ(rect->getLineStipple(), 0x00FF);
            EXPECT_TRUE(rect->isLineStippleEnabled());
        }
        frames[i] = renderShape(rect).rgba;
    }
    // The frames must match byte for byte; stippling has no effect on what is drawn.
    EXPECT_EQ(frames[0], frames[1]);
}

} // namespace
