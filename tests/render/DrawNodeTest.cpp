/*
 * Checks LKDrawNode's vertex buffer and its rendering. DrawNodeProbe subclasses the node to expose
 * its protected capacity, vertex count, dirty flag and vertices, so tests can compare exact
 * geometry after each drawDot, drawSegment or drawPolygon. A dot adds 6 vertices, a segment adds
 * 18 and a polygon of n points adds 9n - 6 (n ≥ 2); other inputs add nothing. Further tests cover
 * buffer growth, colour conversion, degenerate corners, and a rendered frame that counts draw
 * calls and checks that round shapes are cut to their discs.
 */
#include "DrawingTestSupport.h"

#include "base/LKGeometry.h"
#include "render/LKDrawNode.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "scene/LKDirector.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <vector>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;

namespace {

// Shows the buffer the node keeps.
class DrawNodeProbe : public LKDrawNode {
public:
    static DrawNodeProbe* create()
    {
        DrawNodeProbe* node = new DrawNodeProbe();
        // The init result is checked with an expectation before autoreleasing, so the autorelease
        // pool takes ownership as it does for nodes built with create.
        EXPECT_TRUE(node->init());
        node->autorelease();
        return node;
    }

    // These accessors read the base class's protected fields directly, with no copying.
    unsigned int capacity() const { return m_uBufferCapacity; }
    unsigned int count() const { return m_nBufferCount; }
    bool dirty() const { return m_bDirty; }
    const lkV2F_C4B_T2F& vertexAt(unsigned int i) const { return m_pBuffer[i]; }
};

constexpr lkColor4F kRed = { 1, 0, 0, 1 };
constexpr lkColor4F kBlue = { 0, 0, 1, 1 };
constexpr lkColor4F kClear = { 0, 0, 0, 0 };

::testing::AssertionResult vertexIs(const lkV2F_C4B_T2F& v, float x, float y, float u, float tv)
{
    // An absolute tolerance of 1e-4 allows for float rounding in positions and texture coordinates
    // built from sums and products.
    const float tolerance = 1e-4f;
    if (std::fabs(v.vertices.x - x) > tolerance || std::fabs(v.vertices.y - y) > tolerance
        || std::fabs(v.texCoords.u - u) > tolerance || std::fabs(v.texCoords.v - tv) > tolerance)
        return ::testing::AssertionFailure()
            << "vertex (" << v.vertices.x << ", " << v.vertices.y << ") tex (" << v.texCoords.u << ", "
            << v.texCoords.v << "), expected (" << x << ", " << y << ") tex (" << u << ", " << tv << ")";
    return ::testing::AssertionSuccess();
}

class DrawNodeTest : public lark::testing::DrawingTest { };

TEST_F(DrawNodeTest, NewNodeHasRoomForFiveHundredTwelveVerticesAndItsProgram)
{
    DrawNodeProbe* node = DrawNodeProbe::create();
    // A new node starts with room for 512 vertices, none used, and dirty.
    EXPECT_EQ(node->capacity(), 512u);
    EXPECT_EQ(node->count(), 0u);
    EXPECT_TRUE(node->dirty());
    EXPECT_EQ(node->getBlendFunc().src, kLKBlendFuncPremultiplied.src);
    EXPECT_EQ(node->getBlendFunc().dst, kLKBlendFuncPremultiplied.dst);
    EXPECT_EQ(node->getShaderProgram(),
        LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionLengthTextureColor));
    EXPECT_NE(LKDrawNode::create(), nullptr);

    // A second init keeps what the node holds.
    node->drawDot(LKPoint(1, 1), 1, kRed);
    EXPECT_TRUE(node->init());
    // The dot's 6 vertices and the 512-vertex capacity survive the second init.
    EXPECT_EQ(node->count(), 6u);
    EXPECT_EQ(node->capacity(), 512u);
}

TEST_F(DrawNodeTest, EachFigureAppendsItsVertexCount)
{
    static const LKPoint square[] = { LKPoint(0, 0), LKPoint(10, 0), LKPoint(10, 10), LKPoint(0, 10) };
    static const LKPoint triangle[] = { LKPoint(0, 0), LKPoint(10, 0), LKPoint(0, 10) };
    const struct {
        const char* name;
        std::function<void(LKDrawNode*)> append;
        unsigned int vertices;
    } cases[] = {
        { "dot", [](LKDrawNode* n) { n->drawDot(LKPoint(5, 5), 3, kRed); }, 6 },
        { "segment", [](LKDrawNode* n) { n->drawSegment(LKPoint(0, 0), LKPoint(9, 3), 2, kRed); }, 18 },
        { "square with an outline", [](LKDrawNode* n) { n->drawPolygon(square, 4, kRed, 1, kBlue); }, 30 },
        { "square without an outline", [](LKDrawNode* n) { n->drawPolygon(square, 4, kRed, 0, kBlue); }, 30 },
        { "square with a clear outline", [](LKDrawNode* n) { n->drawPolygon(square, 4, kRed, 2, kClear); },
            30 },
        { "triangle", [](LKDrawNode* n) { n->drawPolygon(triangle, 3, kRed, 1, kBlue); }, 21 },
        { "polygon of 2 points: edges only", [](LKDrawNode* n) { n->drawPolygon(square, 2, kRed, 1, kBlue); },
            12 },
        { "polygon without points", [](LKDrawNode* n) { n->drawPolygon(nullptr, 4, kRed, 1, kBlue); }, 0 },
        { "polygon of 0 points", [](LKDrawNode* n) { n->drawPolygon(square, 0, kRed, 1, kBlue); }, 0 },
        { "polygon of 1 point", [](LKDrawNode* n) { n->drawPolygon(square, 1, kRed, 1, kBlue); }, 0 },
        { "polygon of a negative count from a script",
            [](LKDrawNode* n) { n->drawPolygon(square, UINT_MAX, kRed, 1, kBlue); }, 0 },
        { "polygon too large for one draw call",
            [](LKDrawNode* n) { n->drawPolygon(square, INT_MAX / 9 + 1, kRed, 1, kBlue); }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawNodeProbe* node = DrawNodeProbe::create();
        // Each case starts after a 6-vertex dot, so the count shows that figures append instead of
        // replacing. For example, a square gives 9 * 4 - 6 = 30 and a triangle gives 21.
        node->drawDot(LKPoint(0, 0), 1, kRed);
        c.append(node);
        EXPECT_EQ(node->count(), 6 + c.vertices);
    }
}

TEST_F(DrawNodeTest, CapacityAtLeastDoublesWhenItGrows)
{
    DrawNodeProbe* node = DrawNodeProbe::create();
    for (int i = 0; i < 100; ++i)
        node->drawDot(LKPoint(i, i), 1, kRed);
    EXPECT_EQ(node->count(), 600u);
    // 100 dots need 600 vertices. That exceeds 512, so the capacity doubles once to 1024.
    EXPECT_EQ(node->capacity(), 1024u);
    // The early dots survive the move to the larger block.
    EXPECT_TRUE(vertexIs(node->vertexAt(0), -1, -1, -1, -1));
    // Vertex 594 = 99 * 6 is the first vertex of the dot at (99, 99) with radius 1, so it sits at
    // (98, 98).
    EXPECT_TRUE(vertexIs(node->vertexAt(594), 98, 98, -1, -1));

    // More than the capacity at once grows by that much.
    std::vector<LKPoint> ring;
    for (int i = 0; i < 300; ++i)
        ring.push_back(LKPoint(std::cos(i * 0.02f) * 20, std::sin(i * 0.02f) * 20));
    node->drawPolygon(ring.data(), 300, kRed, 0, kClear);
    EXPECT_EQ(node->count(), 600u + 9 * 300 - 6);
    // The ring needs 9 * 300 - 6 = 2694 vertices, more than the 1024 capacity, so the buffer grows
    // by exactly 2694 to 3718. In both cases here, the growth equals the larger of the old
    // capacity and the number of vertices requested.
    EXPECT_EQ(node->capacity(), 1024u + (9 * 300 - 6));

    // Clearing keeps the memory.
    node->clear();
    EXPECT_EQ(node->count(), 0u);
    EXPECT_EQ(node->capacity(), 1024u + (9 * 300 - 6));
    EXPECT_TRUE(node->dirty());
}

TEST_F(DrawNodeTest, DotIsTwoTrianglesOverItsSquare)
{
    DrawNodeProbe* node = DrawNodeProbe::create();
    // With radius 3 at (10, 20), the square spans x 7 to 13 and y 17 to 23, and texture
    // coordinates of ±1 mark the corners. Channels are scaled by 255 and truncated: 0.5 gives 127
    // and 0.25 gives 63.
    node->drawDot(LKPoint(10, 20), 3, lkColor4F { 1, 0.5f, 0.25f, 1 });
    const float expected[6][4] = {
        { 7, 17, -1, -1 },
        { 7, 23, -1, 1 },
        { 13, 23, 1, 1 },
        { 7, 17, -1, -1 },
        { 13, 23, 1, 1 },
        { 13, 17, 1, -1 },
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(
            vertexIs(node->vertexAt(i), expected[i][0], expected[i][1], expected[i][2], expected[i][3]));
        const lkColor4B& c = node->vertexAt(i).colors;
        EXPECT_EQ(c.r, 255);
        EXPECT_EQ(c.g, 127);
        EXPECT_EQ(c.b, 63);
        EXPECT_EQ(c.a, 255);
    }
}

TEST_F(DrawNodeTest, SegmentHasABodyAndTwoRoundEnds)
{
    DrawNodeProbe* node = DrawNodeProbe::create();
    // Along x: n = (0, 1), t = (-1, 0), so the end at b reaches past it to x = 12.
    node->drawSegment(LKPoint(0, 0), LKPoint(10, 0), 2, kRed);
    // Six triangles make three quads: the cap past b, the body from a to b, and the cap past a.
    // The u coordinate is 0 along the body and ±1 at the far edge of a cap, while v is ±1 across
    // the width.
    const float expected[18][4] = {
        { 12, -2, 1, -1 }, // A, -(n + t)
        { 12, 2, 1, 1 }, // B, n - t
        { 10, -2, 0, -1 }, // C, -n
        { 10, 2, 0, 1 }, // D, n
        { 12, 2, 1, 1 },
        { 10, -2, 0, -1 },
        { 10, 2, 0, 1 },
        { 0, -2, 0, -1 }, // E, -n
        { 10, -2, 0, -1 },
        { 10, 2, 0, 1 },
        { 0, -2, 0, -1 },
        { 0, 2, 0, 1 }, // F, n
        { -2, -2, -1, -1 }, // G, t - n
        { 0, -2, 0, -1 },
        { 0, 2, 0, 1 },
        { -2, -2, -1, -1 },
        { -2, 2, -1, 1 }, // H, n + t
        { 0, 2, 0, 1 },
    };
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(
            vertexIs(node->vertexAt(i), expected[i][0], expected[i][1], expected[i][2], expected[i][3]));
    }
}

TEST_F(DrawNodeTest, PolygonFillAndEdgesFollowTheCornerOffsets)
{
    // Clockwise, so the corner offsets point outwards: (-1, -1) at the origin, and so on.
    static const LKPoint square[] = { LKPoint(0, 0), LKPoint(0, 10), LKPoint(10, 10), LKPoint(10, 0) };
    const struct {
        const char* name;
        float borderWidth;
        lkColor4F border;
        float inset; // of the fill
        float width; // of the edges
        float innerTexU; // texture u of the inner vertex of the first edge
        lkColor4B edgeColor;
    } cases[] = {
        { "with an outline", 2, kBlue, 0, 2, 1, { 0, 0, 255, 255 } },
        { "without an outline", 0, kBlue, 0.5f, 0.5f, 0, { 255, 0, 0, 255 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawNodeProbe* node = DrawNodeProbe::create();
        node->drawPolygon(square, 4, kRed, c.borderWidth, c.border);
        ASSERT_EQ(node->count(), 30u);
        // Fill: (0, 1, 2) and (0, 2, 3), each corner moved in by the inset.
        EXPECT_TRUE(vertexIs(node->vertexAt(0), c.inset, c.inset, 0, 0));
        EXPECT_TRUE(vertexIs(node->vertexAt(1), c.inset, 10 - c.inset, 0, 0));
        EXPECT_TRUE(vertexIs(node->vertexAt(5), 10 - c.inset, c.inset, 0, 0));
        EXPECT_EQ(node->vertexAt(0).colors.r, 255);
        // First edge, from (0, 0) up to (0, 10), normal e = (-1, 0): inner0, inner1, outer1.
        const float w = c.width;
        EXPECT_TRUE(vertexIs(node->vertexAt(6), w, w, c.innerTexU, 0));
        EXPECT_TRUE(vertexIs(node->vertexAt(7), w, 10 - w, c.innerTexU, 0));
        EXPECT_TRUE(vertexIs(node->vertexAt(8), -w, 10 + w, -1, 0));
        // inner0, outer0, outer1.
        EXPECT_TRUE(vertexIs(node->vertexAt(10), -w, -w, -1, 0));
        const lkColor4B& edge = node->vertexAt(6).colors;
        EXPECT_EQ(edge.r, c.edgeColor.r);
        EXPECT_EQ(edge.b, c.edgeColor.b);
        EXPECT_EQ(edge.a, c.edgeColor.a);
    }
}

TEST_F(DrawNodeTest, CornersThatTurnBackGiveFiniteVertices)
{
    const struct {
        const char* name;
        std::vector<LKPoint> points;
    } cases[] = {
        { "two points", { LKPoint(0, 0), LKPoint(10, 0) } },
        { "a spike back along its edge", { LKPoint(0, 0), LKPoint(10, 0), LKPoint(5, 0), LKPoint(5, 8) } },
        { "repeated points", { LKPoint(3, 3), LKPoint(3, 3), LKPoint(3, 3) } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (float border : { 0.0f, 1.0f }) {
            DrawNodeProbe* node = DrawNodeProbe::create();
            node->drawPolygon(
                c.points.data(), static_cast<unsigned int>(c.points.size()), kRed, border, kBlue);
            // Degenerate shapes still yield the usual 9n - 6 vertices. For example, two points
            // give 12, so only finiteness is checked.
            ASSERT_EQ(node->count(), 9 * c.points.size() - 6);
            for (unsigned int i = 0; i < node->count(); ++i) {
                const lkV2F_C4B_T2F& v = node->vertexAt(i);
                EXPECT_TRUE(std::isfinite(v.vertices.x) && std::isfinite(v.vertices.y)) << "vertex " << i;
            }
        }
    }
}

TEST_F(DrawNodeTest, ColourChannelsBecomeBytesHeldToTheirRange)
{
    DrawNodeProbe* node = DrawNodeProbe::create();
    // Each channel is clamped to 0..1 before scaling: 2 gives 255, -1 gives 0, 0.5 gives 127, and
    // NaN becomes 0.
    node->drawDot(LKPoint(0, 0), 1, lkColor4F { 2.0f, -1.0f, 0.5f, NAN });
    const lkColor4B& c = node->vertexAt(0).colors;
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 127);
    EXPECT_EQ(c.a, 0);
}

TEST_F(DrawNodeTest, EverythingDrawsInOneCallWithRoundShapesCutOut)
{
    DrawNodeProbe* node = DrawNodeProbe::create();
    static const LKPoint square[] = { LKPoint(40, 40), LKPoint(40, 60), LKPoint(60, 60), LKPoint(60, 40) };
    node->drawDot(LKPoint(20, 20), 8, kRed);
    node->drawSegment(LKPoint(4, 50), LKPoint(30, 50), 3, kBlue);
    node->drawPolygon(square, 4, lkColor4F { 0, 1, 0, 1 }, 0, kClear);

    unsigned int draws = 0;
    LKScene* scene = sceneWith(node);
    // The callbacks at z -1 and z 1 read the global draw counter before and after the node, so
    // draws ends up as the number of draw calls the node made.
    scene->addChild(lark::testing::CallbackNode::create([&] { draws = g_uNumberOfDraws; }), -1);
    scene->addChild(lark::testing::CallbackNode::create([&] { draws = g_uNumberOfDraws - draws; }), 1);
    Framebuffer frame = render(scene);
    EXPECT_EQ(draws, 1u);
    EXPECT_FALSE(node->dirty());

    EXPECT_EQ(frame.at(20, 20), (RGBA { 255, 0, 0, 255 }));
    // Inside the dot's square but outside its disc.
    EXPECT_FALSE(covered(frame, 13, 13)) << frame.at(13, 13);
    EXPECT_EQ(frame.at(17, 50), (RGBA { 0, 0, 255, 255 }));
    // Beyond the segment's round end by more than the radius, diagonally.
    EXPECT_FALSE(covered(frame, 32, 53)) << frame.at(32, 53);
    EXPECT_EQ(frame.at(50, 50), (RGBA { 0, 255, 0, 255 }));
    EXPECT_FALSE(covered(frame, 50, 30));

    // Cleared, it still issues its one draw call, now of nothing.
    node->clear();
    frame = render(nullptr);
    // Draws stays at 1 because the cleared node still issues one call.
    EXPECT_EQ(draws, 1u);
    EXPECT_FALSE(node->dirty());
    EXPECT_FALSE(covered(frame, 20, 20));
    EXPECT_FALSE(covered(frame, 50, 50));
}

} // namespace
