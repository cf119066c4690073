/*
 * Checks the geometry and drawing of a progress timer built over a sprite, for the radial and bar
 * types, forwards and reversed. TimerProbe exposes the timer's vertex list, and geometryIs
 * compares it with points given in the sprite's unit square, scaled to the 32-point sprite that
 * redSprite makes. The tests also pin down which setters rebuild, keep or drop that list, how
 * values are clamped and how colour reaches the sprite. Through render on the SceneRendererTest
 * fixture and g_uNumberOfDraws, they check which pixels are drawn and how many draw calls that
 * takes.
 */
#include "SceneRenderer.h"
#include "SpriteTestSupport.h"

#include "render/LKProgressTimer.h"
#include "render/LKSprite.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;
using lark::testing::TestTexture;

namespace {

// Reads the geometry the timer keeps to itself.
struct TimerProbe : LKProgressTimer {
    // Builds the timer as the probe's own type so tests can read its vertex fields; the result is
    // autoreleased, so a test must not release it.
    static TimerProbe* make(LKSprite* sprite)
    {
        TimerProbe* timer = new TimerProbe();
        timer->initWithSprite(sprite);
        timer->autorelease();
        return timer;
    }
    // Zero means no geometry is held, as with a new timer at 0% or after a change of shape.
    int count() const { return m_nVertexDataCount; }
    const Vertex& at(int i) const { return m_pVertexData[i]; }
};

// A sprite over a whole 32 x 32 texture: unit-square point (x, y) lies at (32x, 32y) with texture
// coordinates (x, 1 - y), the texture's rows running down.
constexpr float kSide = 32.0f;

// An autoreleased sprite over a solid red 32 x 32 texture, which is the size kSide assumes.
LKSprite* redSprite()
{
    return LKSprite::createWithTexture(TestTexture::solid(32, 32, 255, 0, 0, 255));
}

::testing::AssertionResult geometryIs(const TimerProbe* timer, const std::vector<LKPoint>& alphas)
{
    // The count is checked first, so the loop below never reads past the timer's vertices.
    if (timer->count() != static_cast<int>(alphas.size()))
        return ::testing::AssertionFailure() << timer->count() << " vertices, not " << alphas.size();
    for (size_t i = 0; i < alphas.size(); ++i) {
        const LKProgressTimer::Vertex& v = timer->at(static_cast<int>(i));
        const LKPoint& a = alphas[i];
        // Alpha point (0.5, 1), for instance, expects position (16, 32) and texture coordinates
        // (0.5, 0).
        const float expected[4] = { a.x * kSide, a.y * kSide, a.x, 1.0f - a.y };
        const float actual[4] = { v.vertices.x, v.vertices.y, v.texCoords.u, v.texCoords.v };
        for (int k = 0; k < 4; ++k) {
            // Each of x, y, u and v may be off by at most 0.001.
            if (std::fabs(expected[k] - actual[k]) > 1e-3f)
                return ::testing::AssertionFailure()
                    << "vertex " << i << ": position (" << actual[0] << ", " << actual[1] << ") coords ("
                    << actual[2] << ", " << actual[3] << ") is not alpha point (" << a.x << ", " << a.y
                    << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

class ProgressTimerTest : public lark::testing::SceneRendererTest { };

TEST_F(ProgressTimerTest, NewTimerHasNoGeometryAndDrawsNothing)
{
    LKSprite* sprite = redSprite();
    TimerProbe* timer = TimerProbe::make(sprite);
    EXPECT_EQ(timer->getType(), kLKProgressTimerTypeRadial);
    EXPECT_EQ(timer->getPercentage(), 0.0f);
    EXPECT_EQ(timer->getSprite(), sprite);
    EXPECT_TRUE(timer->getContentSize().equals(LKSize(32, 32)));
    EXPECT_TRUE(timer->getAnchorPoint().equals(LKPoint(0.5f, 0.5f)));
    EXPECT_TRUE(timer->getMidpoint().equals(LKPoint(0.5f, 0.5f)));
    EXPECT_TRUE(timer->getBarChangeRate().equals(LKPoint(1, 1)));
    EXPECT_FALSE(timer->isReverseDirection());
    // Setting 0% on a timer that has never built geometry leaves it with none, unlike a timer that
    // drops back to 0% from a higher value.
    timer->setPercentage(0);
    EXPECT_EQ(timer->count(), 0);

    LKScene* scene = LKScene::create();
    timer->setPosition(LKPoint(32, 32));
    scene->addChild(timer);
    const unsigned int draws = g_uNumberOfDraws;
    const Framebuffer frame = render(scene);
    // Neither a draw call nor red at the timer's centre: a timer without geometry draws nothing.
    EXPECT_EQ(g_uNumberOfDraws, draws);
    EXPECT_EQ(frame.at(32, 32).r, 0);

    // Without a sprite nothing is built or drawn either.
    ASSERT_NE(LKProgressTimer::create(nullptr), nullptr);
    TimerProbe* empty = TimerProbe::make(nullptr);
    // Without a sprite the percentage is still stored, though nothing can be built from it.
    empty->setPercentage(50);
    EXPECT_EQ(empty->getPercentage(), 50.0f);
    EXPECT_EQ(empty->count(), 0);
    empty->setColor({ 1, 2, 3 });
    empty->draw();
    EXPECT_EQ(g_uNumberOfDraws, draws);
}

TEST_F(ProgressTimerTest, RadialSweepsClockwiseFromTwelveOClock)
{
    // 10% is 36 degrees of the circle; from the centre the ray meets the top edge 0.5 above it, at
    // x = 0.5 + 0.5 tan 36, about 0.863.
    const float tan36 = std::tan(36.0f * 3.14159265f / 180.0f);
    // Each case lists the centre, twelve o'clock, every corner swept past and the point where the
    // sweep ends; 100% ends back at twelve o'clock with seven points, and reversed sweeps pass the
    // top-left corner first.
    struct Case {
        bool reverse;
        float percentage;
        std::vector<LKPoint> alphas;
    } cases[] = {
        { false, 10, { LKPoint(0.5f, 0.5f), LKPoint(0.5f, 1), LKPoint(0.5f + 0.5f * tan36, 1) } },
        { false, 25, { LKPoint(0.5f, 0.5f), LKPoint(0.5f, 1), LKPoint(1, 1), LKPoint(1, 0.5f) } },
        { false, 50,
            { LKPoint(0.5f, 0.5f), LKPoint(0.5f, 1), LKPoint(1, 1), LKPoint(1, 0), LKPoint(0.5f, 0) } },
        { false, 75,
            { LKPoint(0.5f, 0.5f), LKPoint(0.5f, 1), LKPoint(1, 1), LKPoint(1, 0), LKPoint(0, 0),
                LKPoint(0, 0.5f) } },
        { false, 100,
            { LKPoint(0.5f, 0.5f), LKPoint(0.5f, 1), LKPoint(1, 1), LKPoint(1, 0), LKPoint(0, 0),
                LKPoint(0, 1), LKPoint(0.5f, 1) } },
        { true, 25, { LKPoint(0.5f, 0.5f), LKPoint(0.5f, 1), LKPoint(0, 1), LKPoint(0, 0.5f) } },
        { true, 75,
            { LKPoint(0.5f, 0.5f), LKPoint(0.5f, 1), LKPoint(0, 1), LKPoint(0, 0), LKPoint(1, 0),
                LKPoint(1, 0.5f) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.reverse ? "reverse " : "") << c.percentage << "%");
        TimerProbe* timer = TimerProbe::make(redSprite());
        timer->setReverseProgress(c.reverse);
        timer->setPercentage(c.percentage);
        EXPECT_TRUE(geometryIs(timer, c.alphas));
    }
}

TEST_F(ProgressTimerTest, RotatedFramesSwapTheTextureAxes)
{
    // A 16 x 32 frame taken rotated from a 32 x 16 texture, so the frame's width runs along the
    // texture's height.
    LKSprite* sprite = LKSprite::create();
    ASSERT_TRUE(
        sprite->initWithTexture(TestTexture::solid(32, 16, 255, 0, 0, 255), LKRect(0, 0, 16, 32), true));
    TimerProbe* timer = TimerProbe::make(sprite);
    timer->setPercentage(50);
    // 50% gives the centre, top middle, top-right, bottom-right and bottom middle, five points.
    ASSERT_EQ(timer->count(), 5);
    const lkTex2F min = sprite->getQuad().bl.texCoords;
    const lkTex2F max = sprite->getQuad().tr.texCoords;
    // Vertex 3 is corner (1, 0): its position keeps the axes, its coordinates take (0, 1).
    const LKProgressTimer::Vertex& corner = timer->at(3);
    EXPECT_FLOAT_EQ(corner.vertices.x, 16);
    EXPECT_FLOAT_EQ(corner.vertices.y, 0);
    EXPECT_FLOAT_EQ(corner.texCoords.u, min.u);
    EXPECT_FLOAT_EQ(corner.texCoords.v, max.v);
}

TEST_F(ProgressTimerTest, RadialBackToZeroKeepsADegenerateTriangle)
{
    TimerProbe* timer = TimerProbe::make(redSprite());
    timer->setPercentage(25);
    // Dropping to 0% after geometry exists keeps three vertices, the end point collapsing onto
    // twelve o'clock.
    timer->setPercentage(0);
    EXPECT_TRUE(geometryIs(timer, { LKPoint(0.5f, 0.5f), LKPoint(0.5f, 1), LKPoint(0.5f, 1) }));
}

TEST_F(ProgressTimerTest, MidpointChangeKeepsTheFirstVerticesUntilTheCornerCountChanges)
{
    TimerProbe* timer = TimerProbe::make(redSprite());
    timer->setPercentage(25);
    // A new midpoint alone does not rebuild anything.
    timer->setMidpoint(LKPoint(0.25f, 0.5f));
    // 20% still needs four vertices, so the first two keep the old midpoint's centre and twelve
    // o'clock while the end point comes from the new midpoint.
    timer->setPercentage(20);
    // 72 degrees clockwise from (0.25, 0.5) still meets the right edge, at y = 0.5 + 0.75 / tan 72.
    const float y = 0.5f + 0.75f / std::tan(72.0f * 3.14159265f / 180.0f);
    EXPECT_TRUE(geometryIs(timer, { LKPoint(0.5f, 0.5f), LKPoint(0.5f, 1), LKPoint(1, 1), LKPoint(1, y) }));

    // 50% needs five vertices, so all of them are rebuilt around (0.25, 0.5).
    timer->setPercentage(50);
    EXPECT_EQ(timer->count(), 5);
    EXPECT_TRUE(geometryIs(
        timer, { LKPoint(0.25f, 0.5f), LKPoint(0.25f, 1), LKPoint(1, 1), LKPoint(1, 0), LKPoint(0.25f, 0) }));
}

TEST_F(ProgressTimerTest, BarGrowsFromTheMidpointAlongTheChangeRate)
{
    // min and max are the bar's corners in unit-square points: rate (1, 1) at 50% from the centre
    // spans 0.25 to 0.75 on both axes, while rate (1, 0) keeps the full height and sizes only the
    // width.
    struct Case {
        LKPoint rate, midpoint;
        float percentage;
        LKPoint min, max;
    } cases[] = {
        { LKPoint(1, 0), LKPoint(0, 0.5f), 50, LKPoint(0, 0), LKPoint(0.5f, 1) },
        { LKPoint(1, 0), LKPoint(0.5f, 0.5f), 0, LKPoint(0.5f, 0), LKPoint(0.5f, 1) },
        { LKPoint(1, 1), LKPoint(0.5f, 0.5f), 50, LKPoint(0.25f, 0.25f), LKPoint(0.75f, 0.75f) },
        // Past the edge the bar slides back inside instead of being cut.
        { LKPoint(0, 1), LKPoint(0.5f, 1), 30, LKPoint(0, 0.7f), LKPoint(1, 1) },
        { LKPoint(1, 0), LKPoint(1, 0.5f), 40, LKPoint(0.6f, 0), LKPoint(1, 1) },
        { LKPoint(1, 0), LKPoint(0.5f, 0.5f), 100, LKPoint(0, 0), LKPoint(1, 1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.percentage << "% rate " << c.rate.x << ", " << c.rate.y);
        TimerProbe* timer = TimerProbe::make(redSprite());
        timer->setType(kLKProgressTimerTypeBar);
        timer->setBarChangeRate(c.rate);
        timer->setMidpoint(c.midpoint);
        // Another percentage first, 1 before 0 and 0 before anything else, makes the value under
        // test a change.
        timer->setPercentage(c.percentage == 0 ? 1 : 0);
        timer->setPercentage(c.percentage);
        // Four vertices in strip order: the bar's top-left, bottom-left, top-right and
        // bottom-right.
        EXPECT_TRUE(
            geometryIs(timer, { LKPoint(c.min.x, c.max.y), c.min, c.max, LKPoint(c.max.x, c.min.y) }));

        timer->setReverseProgress(true);
        // Turning reverse on drops the geometry until the next percentage change.
        EXPECT_EQ(timer->count(), 0);
        timer->setPercentage(c.percentage == 0 ? 1 : 0);
        timer->setPercentage(c.percentage);
        // Reversed, the eight vertices form two four-vertex pieces, from the left edge to the bar
        // and from the bar to the right edge, which DrawsTheSliceOfTheSprite counts as two draw
        // calls.
        EXPECT_TRUE(geometryIs(timer,
            { LKPoint(0, 1), LKPoint(0, 0), LKPoint(c.min.x, c.max.y), c.min, c.max,
                LKPoint(c.max.x, c.min.y), LKPoint(1, 1), LKPoint(1, 0) }));
    }
}

TEST_F(ProgressTimerTest, PercentagesAndMidpointsAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float given, stored;
    } cases[] = { { -5, 0 }, { 150, 100 }, { 42.5f, 42.5f }, { nan, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        TimerProbe* timer = TimerProbe::make(redSprite());
        timer->setPercentage(c.given);
        EXPECT_EQ(timer->getPercentage(), c.stored);
    }
    TimerProbe* timer = TimerProbe::make(redSprite());
    timer->setMidpoint(LKPoint(-1, 2));
    // Each midpoint coordinate is clamped into 0 to 1, while the bar change rate is stored
    // unclamped.
    EXPECT_TRUE(timer->getMidpoint().equals(LKPoint(0, 1)));
    timer->setBarChangeRate(LKPoint(-1, 2));
    EXPECT_TRUE(timer->getBarChangeRate().equals(LKPoint(-1, 2)));
}

TEST_F(ProgressTimerTest, ChangesOfShapeDropTheGeometry)
{
    TimerProbe* timer = TimerProbe::make(redSprite());
    struct Case {
        const char* name;
        void (*change)(TimerProbe*);
    } cases[] = {
        { "type", [](TimerProbe* t) { t->setType(kLKProgressTimerTypeBar); } },
        { "reverse", [](TimerProbe* t) { t->setReverseDirection(true); } },
        { "sprite",
            [](TimerProbe* t) {
                t->setSprite(LKSprite::createWithTexture(TestTexture::solid(8, 4, 0, 0, 255, 255)));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The timer is shared across cases: raising the percentage by 10 each time (10, 20, 30) is
        // always a change, so geometry exists before the shape change drops it.
        timer->setPercentage(timer->getPercentage() + 10);
        ASSERT_GT(timer->count(), 0);
        c.change(timer);
        EXPECT_EQ(timer->count(), 0);
    }
    // The last case swapped in the blue 8 x 4 sprite, whose size the timer takes.
    EXPECT_TRUE(timer->getContentSize().equals(LKSize(8, 4)));
    // The same values again keep it.
    timer->setPercentage(5);
    timer->setType(kLKProgressTimerTypeBar);
    timer->setReverseDirection(true);
    timer->setSprite(timer->getSprite());
    EXPECT_EQ(timer->count(), 8);
    // Removing the sprite drops the geometry and zeroes the content size.
    timer->setSprite(nullptr);
    EXPECT_EQ(timer->count(), 0);
    EXPECT_TRUE(timer->getContentSize().equals(LKSizeZero));
}

TEST_F(ProgressTimerTest, ColourAndOpacityGoThroughTheSprite)
{
    LKSprite* sprite = redSprite();
    TimerProbe* timer = TimerProbe::make(sprite);
    timer->setPercentage(50);
    // Colour and opacity are stored on the sprite, and the timer reads them back from it.
    timer->setColor({ 10, 20, 30 });
    EXPECT_EQ(sprite->getColor().g, 20);
    EXPECT_EQ(timer->getColor().b, 30);
    timer->setOpacity(51);
    EXPECT_EQ(sprite->getOpacity(), 51);
    EXPECT_EQ(timer->getOpacity(), 51);
    // Every vertex copies the colour of the sprite's quad, which already carries the opacity of
    // 51.
    const lkColor4B expected = sprite->getQuad().tl.colors;
    EXPECT_EQ(expected.a, 51);
    for (int i = 0; i < timer->count(); ++i) {
        const lkColor4B& c = timer->at(i).colors;
        EXPECT_EQ(c.r, expected.r);
        EXPECT_EQ(c.g, expected.g);
        EXPECT_EQ(c.b, expected.b);
        EXPECT_EQ(c.a, expected.a);
    }
}

TEST_F(ProgressTimerTest, DrawsTheSliceOfTheSprite)
{
    // The timer covers (16, 16) to (48, 48); probes sit in each quadrant and each half.
    struct Probe {
        int x, y;
    };
    // The 32 x 32 timer, centred at (32, 32), spans 16 to 48 on both axes; each probe lies 8
    // points from the centre along both axes.
    const Probe topRight { 40, 40 }, bottomRight { 40, 24 }, bottomLeft { 24, 24 }, topLeft { 24, 40 };
    struct Case {
        LKProgressTimerType type;
        bool reverse;
        float percentage;
        std::vector<Probe> red, clear;
        // Draw calls the frame takes; the reversed bar's two pieces take two.
        unsigned int draws;
    } cases[] = {
        { kLKProgressTimerTypeRadial, false, 25, { topRight }, { bottomRight, bottomLeft, topLeft }, 1 },
        { kLKProgressTimerTypeRadial, false, 50, { topRight, bottomRight }, { bottomLeft, topLeft }, 1 },
        { kLKProgressTimerTypeRadial, false, 75, { topRight, bottomRight, bottomLeft }, { topLeft }, 1 },
        { kLKProgressTimerTypeRadial, true, 25, { topLeft }, { topRight, bottomRight, bottomLeft }, 1 },
        { kLKProgressTimerTypeBar, false, 50, { topLeft, bottomLeft }, { topRight, bottomRight }, 1 },
        { kLKProgressTimerTypeBar, true, 50, { topRight, bottomRight }, { topLeft, bottomLeft }, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << (c.reverse ? " reverse " : " ") << c.percentage);
        LKScene* scene = LKScene::create();
        LKProgressTimer* timer = LKProgressTimer::create(redSprite());
        timer->setType(c.type);
        timer->setReverseProgress(c.reverse);
        // The bar grows rightwards from the left edge.
        timer->setMidpoint(c.type == kLKProgressTimerTypeBar ? LKPoint(0, 0.5f) : LKPoint(0.5f, 0.5f));
        timer->setBarChangeRate(LKPoint(1, 0));
        timer->setPercentage(c.percentage);
        timer->setPosition(LKPoint(32, 32));
        scene->addChild(timer);
        const unsigned int draws = g_uNumberOfDraws;
        const Framebuffer frame = render(scene);
        EXPECT_EQ(g_uNumberOfDraws - draws, c.draws);
        for (const Probe& p : c.red)
            EXPECT_EQ(frame.at(p.x, p.y), RGBA({ 255, 0, 0, 255 })) << p.x << ", " << p.y;
        for (const Probe& p : c.clear)
            EXPECT_EQ(frame.at(p.x, p.y).r, 0) << p.x << ", " << p.y;
        // Outside the sprite nothing is drawn.
        EXPECT_EQ(frame.at(8, 8).r, 0);
        EXPECT_EQ(frame.at(56, 56).r, 0);
    }
}

} // namespace
