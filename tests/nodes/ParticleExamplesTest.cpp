/*
 * Checks the preset particle systems against their expected settings, then exercises some of them.
 * Every preset is compared with a table of totals, rates, positions, lives and blending, and must
 * share one texture from the texture cache. Further tests cover blending and colour premultiplying
 * for the sun, how the emission rate follows the total, an explosion's burst and fade over stepped
 * frames, and the pixels of a rendered fire.
 */
#include "ParticleTestSupport.h"

#include "nodes/LKParticleExamples.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureCache.h"
#include "scene/LKScene.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;
using lark::testing::stepFrames;

namespace {

class ParticleExamplesTest : public lark::testing::ParticleTest { };

TEST_F(ParticleExamplesTest, EachPresetHasItsSettingsAndTheBuiltInTexture)
{
    // The window is 64 x 64 points.
    const struct {
        // Positions are in the 64 x 64 point window, so (32, 60) sits near the top centre and (32,
        // 74) above it.
        const char* name;
        std::function<LKParticleSystemQuad*()> create;
        unsigned int total;
        // Only the explosion has a finite duration; the other presets expect -1.
        float duration;
        // Most rates are total / life, e.g. Galaxy 200 / 4 = 50 and Meteor 150 / 2 = 75; the
        // explosion's 7000 is 700 / 0.1 s; Snow and Rain have fixed rates.
        float rate;
        LKPoint position;
        LKPoint posVar;
        float life;
        bool additive;
    } cases[] = {
        { "Fire", [] { return LKParticleFire::create(); }, 250, -1, 250 / 3.0f, { 32, 60 }, { 40, 20 }, 3, true },
        { "Fireworks", [] { return LKParticleFireworks::create(); }, 1500, -1, 1500 / 3.5f, { 32, 32 }, { 0, 0 },
            3.5f, false },
        { "Sun", [] { return LKParticleSun::create(); }, 350, -1, 350, { 32, 32 }, { 0, 0 }, 1, true },
        { "Galaxy", [] { return LKParticleGalaxy::create(); }, 200, -1, 50, { 32, 32 }, { 0, 0 }, 4, true },
        { "Flower", [] { return LKParticleFlower::create(); }, 250, -1, 62.5f, { 32, 32 }, { 0, 0 }, 4, true },
        { "Meteor", [] { return LKParticleMeteor::create(); }, 150, -1, 75, { 32, 32 }, { 0, 0 }, 2, true },
        { "Spiral", [] { return LKParticleSpiral::create(); }, 500, -1, 500 / 12.0f, { 32, 32 }, { 0, 0 }, 12,
            false },
        { "Explosion", [] { return LKParticleExplosion::create(); }, 700, 0.1f, 7000, { 32, 32 }, { 0, 0 }, 5,
            false },
        { "Smoke", [] { return LKParticleSmoke::create(); }, 200, -1, 50, { 32, 0 }, { 20, 0 }, 4, false },
        { "Snow", [] { return LKParticleSnow::create(); }, 700, -1, 10, { 32, 74 }, { 32, 0 }, 45, false },
        { "Rain", [] { return LKParticleRain::create(); }, 1000, -1, 20, { 32, 64 }, { 32, 0 }, 4.5f, false },
    };
    // Holds the first preset's texture so every later preset can be checked against the same
    // pointer.
    LKTexture2D* shared = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LKParticleSystemQuad* system = c.create();
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getTotalParticles(), c.total);
        EXPECT_FLOAT_EQ(system->getDuration(), c.duration);
        EXPECT_FLOAT_EQ(system->getEmissionRate(), c.rate);
        EXPECT_TRUE(system->getPosition().equals(c.position));
        // A preset places itself through the node position; the emitter source stays at the
        // origin.
        EXPECT_TRUE(system->getSourcePosition().equals(LKPointZero));
        EXPECT_TRUE(system->getPosVar().equals(c.posVar));
        EXPECT_FLOAT_EQ(system->getLife(), c.life);
        EXPECT_EQ(system->isBlendAdditive(), c.additive);
        EXPECT_EQ(system->getEndSize(), kLKParticleStartSizeEqualToEndSize);
        EXPECT_EQ(system->getEmitterMode(), kLKParticleModeGravity);
        EXPECT_EQ(system->getPositionType(), kLKPositionTypeFree);
        // One texture, decoded once, for all of them.
        ASSERT_NE(system->getTexture(), nullptr);
        // The preset's texture must be the very object stored in the cache under that key, not a
        // copy.
        EXPECT_EQ(system->getTexture(), LKTextureCache::sharedTextureCache()->textureForKey("__firePngData"));
        if (!shared)
            shared = system->getTexture();
        EXPECT_EQ(system->getTexture(), shared);
        EXPECT_EQ(system->getTexture()->getPixelsWide(), 32u);
        // Non-additive presets expect GL_ONE as the source factor, as used for premultiplied-alpha
        // textures.
        if (!c.additive) {
            EXPECT_EQ(system->getBlendFunc().src, static_cast<unsigned int>(GL_ONE));
        }
    }
}

TEST_F(ParticleExamplesTest, TheSunSetsAdditiveBlendingBeforeItsTexture)
{
    LKParticleSun* sun = LKParticleSun::create();
    LKParticleFire* fire = LKParticleFire::create();
    // The opacity checks below only tell the two presets apart if the shared texture is
    // premultiplied.
    ASSERT_TRUE(sun->getTexture()->hasPremultipliedAlpha());
    // The texture found a blend function other than the default, so the colours stay straight.
    EXPECT_FALSE(sun->getOpacityModifyRGB());
    EXPECT_TRUE(fire->getOpacityModifyRGB());
    EXPECT_EQ(sun->getBlendFunc().dst, static_cast<unsigned int>(GL_ONE));
    EXPECT_EQ(fire->getBlendFunc().dst, static_cast<unsigned int>(GL_ONE));
}

TEST_F(ParticleExamplesTest, RatesFollowTheTotalExceptForSnowAndRain)
{
    // With life 3, a total of 100 gives 100 / 3 ≈ 33.3 particles per second.
    EXPECT_FLOAT_EQ(LKParticleFire::createWithTotalParticles(100)->getEmissionRate(), 100 / 3.0f);
    EXPECT_EQ(LKParticleFire::createWithTotalParticles(100)->getTotalParticles(), 100u);
    // Snow stays at 10 per second whether the pool holds 700 or 50.
    EXPECT_FLOAT_EQ(LKParticleSnow::createWithTotalParticles(700)->getEmissionRate(), 10);
    EXPECT_FLOAT_EQ(LKParticleSnow::createWithTotalParticles(50)->getEmissionRate(), 10);
    EXPECT_FLOAT_EQ(LKParticleRain::createWithTotalParticles(5)->getEmissionRate(), 20);
    // A pool of 0xFFFFFFFF particles cannot be set up, so the factory returns null rather than a
    // system.
    EXPECT_EQ(LKParticleGalaxy::createWithTotalParticles(0xFFFFFFFFu), nullptr);
}

TEST_F(ParticleExamplesTest, AnExplosionEmitsItsPoolAtOnceAndFades)
{
    // A fixed seed makes the random lives and speeds repeatable between runs.
    std::srand(5);
    LKParticleExplosion* explosion = LKParticleExplosion::create();
    // 7 frames of 1/60 s is about 0.117 s, past the 0.1 s duration, so the emitter has stopped; at
    // 7000 per second it has emitted about 700.
    stepFrames(explosion, 7, 1.0f / 60);
    EXPECT_FALSE(explosion->isActive());
    EXPECT_GT(explosion->getParticleCount(), 650u);

    // Alpha falls from 1 to 0 over each particle's life of 5 +- 2 s.
    stepFrames(explosion, 60, 1.0f / 60);
    const unsigned int count = explosion->getParticleCount();
    ASSERT_GT(count, 600u);
    for (unsigned int i = 0; i < count; ++i) {
        const sLKParticle& p = explosion->getParticles()[i];
        // The change per second is -1 / life, so the alpha left is the part of the life left.
        EXPECT_NEAR(p.color.a, -p.deltaColor.a * p.timeToLive, 1e-3f) << i;
        // With a life of at most 7 s, alpha is at most 1 - 1.1 / 7 ≈ 0.84.
        EXPECT_LT(p.color.a, 0.9f);
    }
}

TEST_F(ParticleExamplesTest, AFireShowsItsColoursNearItselfAndNothingElsewhere)
{
    std::srand(11);
    LKScene* scene = LKScene::create();
    LKParticleFire* fire = LKParticleFire::create();
    // A small fire in the lower left quarter.
    fire->setPosition(LKPoint(16, 12));
    fire->setPosVar(LKPoint(2, 2));
    // Scaling by 0.25 keeps the whole fire inside the lower left quarter.
    fire->setScale(0.25f);
    scene->addChild(fire);
    Framebuffer frame = render(scene, 30);
    // The sampled point is 4 points above the emitter, where the rising flame is brightest.
    const RGBA flame = frame.at(16, 16);
    EXPECT_GT(flame.r, 100) << flame;
    EXPECT_GE(flame.r, flame.g) << flame;
    EXPECT_GE(flame.g, flame.b) << flame;
    for (const auto& far : { std::make_pair(56, 8), std::make_pair(48, 56), std::make_pair(16, 60) })
        EXPECT_EQ(frame.at(far.first, far.second), RGBA({ 0, 0, 0, 255 })) << far.first << ", " << far.second;
}

} // namespace
