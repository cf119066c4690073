/*
 * Tests the motion streak, a ribbon that records head positions and fades them out over a fade
 * time. A probe subclass exposes the recorded points, their remaining life, vertex colours,
 * vertices and texture coordinates, and its step moves the head and then runs one update. The
 * fixture tracks every streak it makes and calls cleanup on each one in TearDown. The tests cover
 * sizing, point spacing, fading and removal, the point limit, ribbon geometry in both modes,
 * tinting, reset, ignored opacity, out-of-range fades and the drawn output.
 */
#include "DrawingTestSupport.h"
#include "SpriteTestSupport.h"

#include "base/LKVertex.h"
#include "render/LKGLProgram.h"
#include "render/LKMotionStreak.h"
#include "render/LKShaderCache.h"
#include "render/LKTexture2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;
using lark::testing::TestTexture;

namespace {

// Shows what the streak has recorded.
class StreakProbe : public LKMotionStreak {
public:
    static StreakProbe* create(
        float fade, float minSeg, float stroke, const lkColor3B& color, LKTexture2D* texture)
    {
        // Built the way a factory would build it: initialised, then handed to the autorelease
        // pool, so callers don't own it.
        StreakProbe* streak = new StreakProbe();
        streak->initWithFade(fade, minSeg, stroke, color, texture);
        streak->autorelease();
        return streak;
    }

    unsigned int maxPoints() const { return m_uMaxPoints; }
    unsigned int points() const { return m_uNuPoints; }
    float minSegment() const { return m_fMinSeg; }
    const LKPoint& point(unsigned int i) const { return m_pPointVertexes[i]; }
    // The remaining life of point i: 1 when the point is added, falling as updates pass time, with
    // the alpha bytes following it.
    float state(unsigned int i) const { return m_pPointState[i]; }
    // Byte k (r, g, b, a) of vertex side (0 or 1) of point i.
    unsigned char colour(unsigned int i, int side, int k) const
    {
        // Each point has two vertices of four bytes, so point i starts at byte i * 8; the alpha of
        // point 2, side 1, is byte 16 + 4 + 3 = 23.
        return m_pColorPointer[i * 8 + side * 4 + k];
    }
    // Two vertices per point, side 0 and then side 1.
    const lkVertex2F& vertex(unsigned int i, int side) const { return m_pVertices[i * 2 + side]; }
    const lkTex2F& texCoord(unsigned int i, int side) const { return m_pTexCoords[i * 2 + side]; }
    // The node's own position field, which setPosition leaves alone.
    const LKPoint& nodePosition() const { return m_obPosition; }

    // Moves the head and runs one update.
    void step(const LKPoint& head, float delta)
    {
        setPosition(head);
        update(delta);
    }
};

constexpr lkColor3B kStreakRed = { 255, 0, 0 };

class MotionStreakTest : public lark::testing::DrawingTest {
protected:
    // A streak's scheduled update holds it until its cleanup, which a streak outside a running
    // scene never gets by itself.
    void TearDown() override
    {
        for (LKMotionStreak* streak : m_streaks)
            streak->cleanup();
        DrawingTest::TearDown();
    }

    template <typename Streak> Streak* track(Streak* streak)
    {
        // Records the streak for cleanup in TearDown and hands it back with its own type.
        m_streaks.push_back(streak);
        return streak;
    }

    StreakProbe* make(float fade, float minSeg, float stroke, const lkColor3B& color, LKTexture2D* texture)
    {
        return track(StreakProbe::create(fade, minSeg, stroke, color, texture));
    }

    static LKTexture2D* white() { return TestTexture::solid(4, 4, 255, 255, 255, 255); }

private:
    std::vector<LKMotionStreak*> m_streaks;
};

TEST_F(MotionStreakTest, InitialisationSizesTheRibbonFromTheFadeTime)
{
    // A negative minimum segment takes the default spacing of 2, stored squared as 4.
    StreakProbe* streak = make(0.5f, -1, 10, kStreakRed, white());
    EXPECT_EQ(streak->maxPoints(), 32u);
    EXPECT_EQ(streak->minSegment(), 4.0f);
    EXPECT_EQ(streak->points(), 0u);
    EXPECT_TRUE(streak->isFastMode());
    EXPECT_FALSE(streak->isStartingPositionInitialized());
    EXPECT_TRUE(streak->getAnchorPoint().equals(LKPointZero));
    EXPECT_TRUE(streak->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(streak->getBlendFunc().src, kLKBlendFuncStraight.src);
    EXPECT_EQ(streak->getBlendFunc().dst, kLKBlendFuncStraight.dst);
    EXPECT_EQ(streak->getShaderProgram(),
        LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColor));
    EXPECT_EQ(streak->getColor().r, 255);
    EXPECT_EQ(streak->getColor().g, 0);
    EXPECT_EQ(streak->getTexture()->retainCount(), 2u);

    // A given minimum segment is squared as it is.
    EXPECT_EQ(make(1, 3, 10, kStreakRed, white())->minSegment(), 9.0f);
    EXPECT_EQ(make(1, 3, 10, kStreakRed, white())->maxPoints(), 62u);
}

TEST_F(MotionStreakTest, PositionMovesTheHeadNotTheNode)
{
    StreakProbe* streak = make(1, -1, 10, kStreakRed, white());
    // Before any position has been set, an update records nothing.
    streak->update(0.1f);
    EXPECT_EQ(streak->points(), 0u);

    // Setting a position only moves the head and marks the start as set; the next update records
    // it.
    streak->setPosition(LKPoint(20, 30));
    EXPECT_TRUE(streak->isStartingPositionInitialized());
    EXPECT_TRUE(streak->nodePosition().equals(LKPointZero));
    streak->setPosition(40, 30);
    EXPECT_TRUE(streak->nodePosition().equals(LKPointZero));
    streak->update(0.1f);
    ASSERT_EQ(streak->points(), 1u);
    EXPECT_TRUE(streak->point(0).equals(LKPoint(40, 30)));
}

TEST_F(MotionStreakTest, PointsCloserThanTheMinimumSegmentAreSkipped)
{
    const struct {
        const char* name;
        std::vector<LKPoint> heads;
        unsigned int points;
    } cases[] = {
        // Minimum spacing 2 (squared 4).
        { "far enough apart", { LKPoint(0, 0), LKPoint(3, 0), LKPoint(6, 0) }, 3 },
        { "closer than the minimum to the last point", { LKPoint(0, 0), LKPoint(1, 0) }, 1 },
        { "standing still", { LKPoint(5, 5), LKPoint(5, 5), LKPoint(5, 5) }, 1 },
        // (0, 2.5) is far enough from (2, 0) but within twice the minimum (8) of (0, 0), the point
        // before the last.
        { "near the point before the last", { LKPoint(0, 0), LKPoint(2, 0), LKPoint(0, 2.5f) }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh streak, and its 0.01 s steps are far too short for any
        // point to die.
        StreakProbe* streak = make(1, -1, 10, kStreakRed, white());
        for (const LKPoint& head : c.heads)
            streak->step(head, 0.01f);
        EXPECT_EQ(streak->points(), c.points);
    }
}

TEST_F(MotionStreakTest, PointsFadeAndDieAfterTheFadeTime)
{
    StreakProbe* streak = make(1, -1, 10, kStreakRed, white());
    // With a 1 s fade, the first point has aged 0.25 s when the second arrives, so its state is
    // 0.75 and its alpha is 0.75 * 255 = 191.25, stored as 191.
    streak->step(LKPoint(0, 0), 0.25f);
    streak->step(LKPoint(10, 0), 0.25f);
    ASSERT_EQ(streak->points(), 2u);
    EXPECT_FLOAT_EQ(streak->state(0), 0.75f);
    EXPECT_EQ(streak->colour(0, 0, 3), 191);
    EXPECT_EQ(streak->colour(0, 1, 3), 191);
    EXPECT_EQ(streak->colour(1, 0, 3), 255);

    // The head stands still: nothing is added and the first point dies 0.75 s later.
    streak->step(LKPoint(10, 0), 0.5f);
    EXPECT_EQ(streak->points(), 2u);
    // Point 0 reaches 0.75 - 0.5 - 0.3 < 0 and dies; point 1, added at 1, has 1 - 0.5 - 0.3 = 0.2
    // left.
    streak->step(LKPoint(10, 0), 0.3f);
    ASSERT_EQ(streak->points(), 1u);
    // The survivor moved down, with its colour and alpha.
    EXPECT_TRUE(streak->point(0).equals(LKPoint(10, 0)));
    EXPECT_NEAR(streak->state(0), 0.2f, 1e-5);
    EXPECT_EQ(streak->colour(0, 0, 0), 255);
    // Alpha is the state scaled to 255 and truncated.
    EXPECT_EQ(streak->colour(0, 1, 3), static_cast<unsigned char>(streak->state(0) * 255));

    streak->step(LKPoint(10, 0), 0.3f);
    // The last point died and the head, standing where nothing is left, starts the ribbon again.
    EXPECT_EQ(streak->points(), 1u);
    // 0.2 - 0.3 falls below zero, and with no points left the head is added again with full life.
    EXPECT_FLOAT_EQ(streak->state(0), 1.0f);
}

TEST_F(MotionStreakTest, AtMostMaximumPointsLive)
{
    // A 0.05 s fade allows five points, and zero-time steps age nothing.
    StreakProbe* streak = make(0.05f, -1, 10, kStreakRed, white());
    ASSERT_EQ(streak->maxPoints(), 5u);
    for (int i = 0; i < 20; ++i)
        streak->step(LKPoint(i * 10.0f, 0), 0.0f);
    // Once the ribbon is full, later heads are not recorded: the five points kept are the first
    // five, ending at (40, 0).
    EXPECT_EQ(streak->points(), 5u);
    EXPECT_TRUE(streak->point(4).equals(LKPoint(40, 0)));
}

TEST_F(MotionStreakTest, RibbonVerticesAndTextureRunAlongThePoints)
{
    for (bool fast : { true, false }) {
        SCOPED_TRACE(fast ? "fast mode" : "full rebuild");
        StreakProbe* streak = make(1, -1, 10, kStreakRed, white());
        // Fast mode and a full rebuild must give the same vertices and texture coordinates.
        streak->setFastMode(fast);
        for (int i = 0; i < 4; ++i)
            streak->step(LKPoint(i * 10.0f, 20), 0.01f);
        ASSERT_EQ(streak->points(), 4u);

        // A straight line along x: each point's two vertices are 5 above and below it.
        std::vector<LKPoint> points;
        for (unsigned int i = 0; i < 4; ++i)
            points.push_back(streak->point(i));
        std::vector<lkVertex2F> expected(8);
        // Reference geometry for the same points with stroke 10, which puts each side 5 from the
        // line.
        lkVertexLineToPolygon(points.data(), 10, expected.data(), 0, 4);
        for (unsigned int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            for (int side = 0; side < 2; ++side) {
                EXPECT_NEAR(streak->vertex(i, side).x, expected[i * 2 + side].x, 1e-4);
                EXPECT_NEAR(streak->vertex(i, side).y, expected[i * 2 + side].y, 1e-4);
                EXPECT_NEAR(std::fabs(streak->vertex(i, side).y - 20), 5.0f, 1e-4);
            }
            // u runs across the width from 0 to 1, and v grows by 0.25 per point for these four
            // points.
            EXPECT_FLOAT_EQ(streak->texCoord(i, 0).u, 0.0f);
            EXPECT_FLOAT_EQ(streak->texCoord(i, 1).u, 1.0f);
            EXPECT_FLOAT_EQ(streak->texCoord(i, 0).v, 0.25f * i);
            EXPECT_FLOAT_EQ(streak->texCoord(i, 1).v, 0.25f * i);
        }
    }
}

TEST_F(MotionStreakTest, TintRecoloursTheLiveRibbonAndNewPointsTakeTheNodeColour)
{
    StreakProbe* streak = make(1, -1, 10, kStreakRed, white());
    streak->step(LKPoint(0, 0), 0.25f);
    streak->step(LKPoint(10, 0), 0.25f);
    // Tinting rewrites the RGB of every live vertex and the node colour, but keeps each alpha, so
    // the aged point still has 191.
    streak->tintWithColor(lkColor3B { 0, 255, 0 });
    for (unsigned int i = 0; i < 2; ++i) {
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(streak->colour(i, side, 0), 0);
            EXPECT_EQ(streak->colour(i, side, 1), 255);
        }
    }
    EXPECT_EQ(streak->colour(0, 0, 3), 191);
    EXPECT_EQ(streak->getColor().g, 255);

    // A new node colour reaches only points added afterwards: point 2 is blue and point 0 stays
    // green.
    streak->setColor(lkColor3B { 0, 0, 255 });
    streak->step(LKPoint(20, 0), 0.0f);
    EXPECT_EQ(streak->colour(2, 1, 2), 255);
    EXPECT_EQ(streak->colour(2, 1, 1), 0);
    EXPECT_EQ(streak->colour(0, 1, 1), 255);
}

TEST_F(MotionStreakTest, ResetEmptiesTheRibbonAtOnce)
{
    StreakProbe* streak = make(1, -1, 10, kStreakRed, white());
    streak->step(LKPoint(0, 0), 0.01f);
    streak->step(LKPoint(10, 0), 0.01f);
    // Reset empties the ribbon without waiting for the points to fade, and the next head starts it
    // again at index 0.
    streak->reset();
    EXPECT_EQ(streak->points(), 0u);
    streak->step(LKPoint(30, 0), 0.01f);
    ASSERT_EQ(streak->points(), 1u);
    EXPECT_TRUE(streak->point(0).equals(LKPoint(30, 0)));
}

TEST_F(MotionStreakTest, OpacityHasNoEffect)
{
    StreakProbe* streak = make(1, -1, 10, kStreakRed, white());
    // Both opacity setters are ignored: opacity reads 0, modify-RGB stays off, and new points keep
    // alpha 255.
    streak->setOpacity(10);
    streak->setOpacityModifyRGB(true);
    EXPECT_EQ(streak->getOpacity(), 0);
    EXPECT_FALSE(streak->isOpacityModifyRGB());
    streak->step(LKPoint(0, 0), 0.0f);
    EXPECT_EQ(streak->colour(0, 0, 3), 255);
}

TEST_F(MotionStreakTest, FadeTimesOutOfRangeNeitherDivideByZeroNorOverflow)
{
    const struct {
        const char* name;
        float fade;
        unsigned int maxPoints;
    } cases[] = {
        { "zero", 0.0f, 2 },
        { "negative", -3.0f, 2 },
        { "not a number", NAN, 2 },
        // Far more points than memory holds: the streak records nothing.
        { "endless", 1e30f, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreakProbe* streak = make(c.fade, -1, 10, kStreakRed, white());
        // Zero, negative and NaN fades still allow two points, while a huge fade gives 0, so
        // nothing is recorded.
        EXPECT_EQ(streak->maxPoints(), c.maxPoints);
        // A frame of no time takes no life; any later time takes all of it.
        streak->step(LKPoint(0, 0), 0.0f);
        streak->step(LKPoint(10, 0), 0.0f);
        EXPECT_EQ(streak->points(), c.maxPoints);
        for (unsigned int i = 0; i < streak->points(); ++i)
            EXPECT_EQ(streak->colour(i, 0, 3), 255);
        // 0.016 s ends every point's life, and at most the head comes back as a fresh point.
        streak->step(LKPoint(10, 0), 0.016f);
        EXPECT_LE(streak->points(), 1u);
    }
}

TEST_F(MotionStreakTest, RibbonFollowsAMovingHeadAndFadesAway)
{
    LKMotionStreak* streak = track(LKMotionStreak::create(0.5f, -1, 6, kStreakRed, white()));
    LKScene* scene = LKScene::create();
    scene->addChild(streak);
    render(scene, 1);
    for (int x = 8; x <= 56; x += 4) {
        // The head moves 4 pixels right per frame, from x 8 to x 56, along y 32.
        streak->setPosition(LKPoint(static_cast<float>(x), 32));
        render(nullptr);
    }
    Framebuffer frame = render(nullptr);
    // The newest part is nearly opaque red; the oldest has faded most.
    EXPECT_GT(frame.at(50, 32).r, 200);
    EXPECT_EQ(frame.at(50, 32).g, 0);
    EXPECT_GT(frame.at(50, 32).r, frame.at(20, 32).r);
    // With stroke 6 the ribbon reaches about 3 pixels each side of y 32, so y 40 stays clear; x 4
    // lies before the first head at x 8.
    EXPECT_FALSE(covered(frame, 30, 40));
    EXPECT_FALSE(covered(frame, 4, 32));

    // Standing still for longer than the fade time leaves nothing but a head point.
    frame = render(nullptr, 40);
    EXPECT_FALSE(covered(frame, 50, 32));
    EXPECT_FALSE(covered(frame, 20, 32));
}

TEST_F(MotionStreakTest, StreakWithoutATextureDrawsNothing)
{
    // A missing texture file still yields a streak, just one with no texture.
    LKMotionStreak* streak = track(LKMotionStreak::create(0.5f, -1, 6, kStreakRed, "no/such/streak.png"));
    ASSERT_NE(streak, nullptr);
    EXPECT_EQ(streak->getTexture(), nullptr);
    LKScene* scene = LKScene::create();
    scene->addChild(streak);
    render(scene);
    for (int x = 8; x <= 56; x += 8) {
        streak->setPosition(LKPoint(static_cast<float>(x), 32));
        render(nullptr);
    }
    Framebuffer frame = render(nullptr);
    // Moving the streak leaves the frame uncovered, so nothing is drawn.
    EXPECT_FALSE(covered(frame, 40, 32));
}

} // namespace
