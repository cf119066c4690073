/*
 * Checks how LKParticleSystemQuad turns particles into textured quads and draws them.
 * RecordingParticles exposes the quads, the last quad's indices, the vertex buffer and the pool
 * size, so the tests can read the geometry, colour bytes and texture coordinates it writes.
 * Rendering tests count draws and sample pixels. Other tests cover growing and shrinking the pool,
 * wide indices past the atlas quad limit, and a system that was constructed but never initialised.
 */
#include "ParticleTestSupport.h"

#include "../render/SpriteTestSupport.h"
#include "AtlasLimits.h"

#include "render/LKSpriteFrame.h"
#include "render/LKTextureAtlas.h"
#include "scene/LKScene.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RecordingParticles;
using lark::testing::RGBA;
using lark::testing::rgbaNear;
using lark::testing::stepFrames;
using lark::testing::TestTexture;
using lark::testing::WideIndices;

namespace {

class ParticleQuadTest : public lark::testing::ParticleTest {
protected:
    // Value-initialises the particle, so every field not set here is zero.
    static sLKParticle particle(float size, float rotation, lkColor4F colour)
    {
        sLKParticle p {};
        p.size = size;
        p.rotation = rotation;
        p.color = colour;
        return p;
    }

    // Red squares of 16 points at (x, y), long-lived, on a white texture.
    static RecordingParticles* steadySquares(float x, float y, unsigned int total = 10)
    {
        RecordingParticles* system = lark::testing::steadySquares(total, { 1, 0, 0, 1 }, LKPoint(x, y), 16);
        // The shared helper can return null, as it does for a pool that cannot be set up.
        if (system) {
            system->setTexture(TestTexture::solid(4, 4, 255, 255, 255, 255));
            // A white texture with (GL_ONE, GL_ZERO) blending writes the particle's own red
            // straight over the background.
            system->setBlendFunc({ GL_ONE, GL_ZERO });
        }
        return system;
    }
};

// A particle of size 10 at (100, 50) spans 5 points each way, giving corners at 95 to 105 and 45
// to 55 before rotation.
TEST_F(ParticleQuadTest, CornersFollowSizePositionAndRotation)
{
    const struct {
        float rotation;
        LKPoint bottomLeft, topRight;
    } cases[] = {
        { 0, LKPoint(95, 45), LKPoint(105, 55) },
        // Clockwise on screen: the bottom-left corner goes to the top left.
        { 90, LKPoint(95, 55), LKPoint(105, 45) },
        { 180, LKPoint(105, 55), LKPoint(95, 45) },
    };
    RecordingParticles* system = RecordingParticles::create(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        sLKParticle p = particle(10, c.rotation, { 1, 1, 1, 1 });
        system->updateQuadWithParticle(&p, LKPoint(100, 50));
        const lkV3F_C4B_T2F_Quad& q = system->quads()[0];
        EXPECT_NEAR(q.bl.vertices.x, c.bottomLeft.x, 1e-4f);
        EXPECT_NEAR(q.bl.vertices.y, c.bottomLeft.y, 1e-4f);
        EXPECT_NEAR(q.tr.vertices.x, c.topRight.x, 1e-4f);
        EXPECT_NEAR(q.tr.vertices.y, c.topRight.y, 1e-4f);
        // The square keeps its size whatever its turn.
        EXPECT_NEAR(std::hypot(q.tl.vertices.x - q.br.vertices.x, q.tl.vertices.y - q.br.vertices.y),
            std::sqrt(200.0f), 1e-3f);
    }
}

TEST_F(ParticleQuadTest, ColourBytesAreTruncatedAndOnlyFromFiniteValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        bool premultiply;
        lkColor4F colour;
        lkColor4B bytes;
    } cases[] = {
        { true, { 1, 0.5f, 0, 0.5f }, { 127, 63, 0, 127 } },
        { false, { 1, 0.5f, 0, 0.5f }, { 255, 127, 0, 127 } },
        { false, { nan, inf, -inf, 2 }, { 0, 255, 0, 255 } },
        { true, { 1, 1, 1, nan }, { 0, 0, 0, 0 } },
        { false, { -0.5f, 1.0000001f, 0.999f, 0 }, { 0, 255, 254, 0 } },
    };
    RecordingParticles* system = RecordingParticles::create(1);
    for (const auto& c : cases) {
        system->setOpacityModifyRGB(c.premultiply);
        sLKParticle p = particle(4, 0, c.colour);
        system->updateQuadWithParticle(&p, LKPointZero);
        // Two opposite corners are sampled, since every corner gets the same colour bytes.
        for (const lkV3F_C4B_T2F* v : { &system->quads()[0].bl, &system->quads()[0].tr }) {
            EXPECT_EQ(RGBA({ v->colors.r, v->colors.g, v->colors.b, v->colors.a }),
                RGBA({ c.bytes.r, c.bytes.g, c.bytes.b, c.bytes.a }));
        }
    }
}

TEST_F(ParticleQuadTest, ATextureRectangleMapsEveryQuad)
{
    RecordingParticles* system = RecordingParticles::create(3);
    LKTexture2D* texture = TestTexture::solid(64, 64, 255, 255, 255, 255);
    // A 32-point rectangle of a 64-point texture maps u and v to 0 .. 0.5 on every quad in the
    // pool.
    system->setTextureWithRect(texture, LKRect(0, 0, 32, 32));
    EXPECT_EQ(system->getTexture(), texture);
    for (unsigned int i = 0; i < 3; ++i) {
        const lkV3F_C4B_T2F_Quad& q = system->quads()[i];
        EXPECT_FLOAT_EQ(q.bl.texCoords.u, 0);
        EXPECT_FLOAT_EQ(q.br.texCoords.u, 0.5f);
        // v 0 at the top vertices: the image's first row is its top.
        EXPECT_FLOAT_EQ(q.tl.texCoords.v, 0);
        EXPECT_FLOAT_EQ(q.tr.texCoords.v, 0);
        EXPECT_FLOAT_EQ(q.bl.texCoords.v, 0.5f);
    }

    // A whole texture, also through a sprite frame, whose rectangle is not used.
    system->setTexture(TestTexture::solid(8, 8, 255, 255, 255, 255));
    EXPECT_FLOAT_EQ(system->quads()[2].br.texCoords.u, 1);
    LKTexture2D* other = TestTexture::solid(16, 16, 255, 255, 255, 255);
    // The frame's (4, 4, 4, 4) rectangle is ignored, so v reaches 1, as for a whole texture.
    system->setDisplayFrame(LKSpriteFrame::createWithTexture(other, LKRect(4, 4, 4, 4)));
    EXPECT_EQ(system->getTexture(), other);
    EXPECT_FLOAT_EQ(system->quads()[0].bl.texCoords.v, 1);
    // Clearing the frame and then the texture must be accepted and leave no texture.
    system->setDisplayFrame(nullptr);
    system->setTexture(nullptr);
    EXPECT_EQ(system->getTexture(), nullptr);
}

TEST_F(ParticleQuadTest, OneDrawPerSystemFromABufferOfTheWholePool)
{
    RecordingParticles* system = steadySquares(32, 32, 150);
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, system->vertexBuffer());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Each quad has 4 vertices of 12 bytes of position, 4 of colour and 8 of texture coordinates:
    // 4 * 24 = 96 bytes per particle.
    EXPECT_EQ(size, 150 * 96);

    LKScene* scene = LKScene::create();
    scene->addChild(system);
    // Two frames let particles appear; the draw count is then taken over exactly one more frame.
    render(scene, 2);
    const unsigned int draws = g_uNumberOfDraws;
    Framebuffer frame = render(nullptr);
    EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
    EXPECT_GT(system->getParticleCount(), 10u);
    EXPECT_TRUE(rgbaNear(frame.at(32, 32), { 255, 0, 0, 255 }, 2));
    // (32, 42) lies 10 points above the centre, outside the 16-point square's 8-point half width.
    EXPECT_TRUE(rgbaNear(frame.at(32, 42), { 0, 0, 0, 255 }, 2));
    EXPECT_TRUE(rgbaNear(frame.at(5, 5), { 0, 0, 0, 255 }, 2));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ParticleQuadTest, GrowingThePoolKeepsTheTextureMappedAndResets)
{
    RecordingParticles* system = steadySquares(0, 0, 10);
    system->setTextureWithRect(system->getTexture(), LKRect(0, 0, 2, 2));
    system->update(0.1f);
    ASSERT_EQ(system->getParticleCount(), 10u);

    // Growing the pool reallocates it, clears the live particles and keeps the emitter active.
    system->setTotalParticles(300);
    EXPECT_EQ(system->getTotalParticles(), 300u);
    EXPECT_EQ(system->allocated(), 300u);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_TRUE(system->isActive());
    const lkV3F_C4B_T2F_Quad& last = system->quads()[299];
    // The 2-point rectangle of the 4-point texture still maps to 0.5 on the newest quad.
    EXPECT_FLOAT_EQ(last.br.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(last.bl.texCoords.v, 0.5f);
    // Quad 299 starts at vertex 4 * 299 = 1196, and its two triangles use the order 0, 1, 2, 3, 2,
    // 1.
    EXPECT_EQ(system->lastIndices(), std::vector<unsigned int>({ 1196, 1197, 1198, 1199, 1198, 1197 }));

    // Shrinking keeps the pool and only lowers the total.
    system->setTotalParticles(20);
    EXPECT_EQ(system->getTotalParticles(), 20u);
    EXPECT_EQ(system->allocated(), 300u);
    // One second at the steady rate fills the lowered total of 20.
    system->update(1);
    EXPECT_EQ(system->getParticleCount(), 20u);
}

TEST_F(ParticleQuadTest, WideIndicesLetASelfDrawingSystemPassSixteenBits)
{
    WideIndices wide(true);
    RecordingParticles* system = steadySquares(32, 32, LKTextureAtlas::kMaxQuads + 2);
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->wideIndices());
    // The last quad is number kMaxQuads + 1, so its first vertex is 4 * (kMaxQuads + 1).
    const unsigned int last = 4 * (LKTextureAtlas::kMaxQuads + 1);
    EXPECT_EQ(system->lastIndices(), std::vector<unsigned int>({ last, last + 1, last + 2, last + 3, last + 2, last + 1 }));

    LKScene* scene = LKScene::create();
    scene->addChild(system);
    // A huge rate fills the whole pool within the first frame.
    system->setEmissionRate(1e9f);
    Framebuffer frame = render(scene, 2);
    EXPECT_EQ(system->getParticleCount(), LKTextureAtlas::kMaxQuads + 2);
    EXPECT_TRUE(rgbaNear(frame.at(32, 32), { 255, 0, 0, 255 }, 2));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    WideIndices narrow(false);
    // With wide indices off, both creating and resizing clamp the total to kMaxQuads.
    RecordingParticles* clamped = RecordingParticles::create(LKTextureAtlas::kMaxQuads + 2);
    EXPECT_EQ(clamped->getTotalParticles(), static_cast<unsigned int>(LKTextureAtlas::kMaxQuads));
    EXPECT_FALSE(clamped->wideIndices());
    clamped->setTotalParticles(LKTextureAtlas::kMaxQuads + 100);
    EXPECT_EQ(clamped->getTotalParticles(), static_cast<unsigned int>(LKTextureAtlas::kMaxQuads));
}

TEST_F(ParticleQuadTest, ASystemThatWasNeverInitialisedDrawsAndUpdatesNothing)
{
    // Constructed without any init call, so it has no pool.
    LKParticleSystemQuad* system = new LKParticleSystemQuad();
    system->autorelease();
    system->setTexture(TestTexture::solid(4, 4, 255, 255, 255, 255));
    system->setEmissionRate(100);
    LKScene* scene = LKScene::create();
    scene->addChild(system);
    unsigned int draws = g_uNumberOfDraws;
    render(scene, 3);
    EXPECT_EQ(g_uNumberOfDraws, draws);
    system->updateWithNoTime();
    system->resetSystem();
    // With no pool, no particle can be added, even after a reset.
    EXPECT_FALSE(system->addParticle());
    EXPECT_EQ(system->getParticleCount(), 0u);

    // A pool alone does not schedule it.
    system->setTotalParticles(10);
    draws = g_uNumberOfDraws;
    render(nullptr, 3);
    EXPECT_EQ(g_uNumberOfDraws, draws);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
