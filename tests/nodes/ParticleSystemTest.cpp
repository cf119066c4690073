/*
 * Checks the particle system's emission, motion, lifetime, removal and pool limits by stepping
 * systems by hand with fixed frame times. Most tests build a RecordingParticles system and call
 * makeSteady so that no random draw changes the result. They then drive update or stepFrames and
 * read the particle count, the positions handed to the quads and the counters RecordingParticles
 * exposes. The fixture adds a hash of the live particles so that seeded runs can be compared byte
 * for byte. CountedQuadParticles counts destructions, so a refused pool size can be seen to free
 * its system exactly once.
 */
#include "ParticleTestSupport.h"

#include "AtlasLimits.h"

#include "render/LKTextureAtlas.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

using namespace lark;
using lark::testing::makeSteady;
using lark::testing::QuadCap;
using lark::testing::RecordingParticles;
using lark::testing::stepFrames;

namespace {

class ParticleSystemTest : public lark::testing::ParticleTest {
protected:
    // Folds the bytes of each live particle's position, colour and size into one 64-bit value, in
    // pool order. Two runs match only when every one of those floats has the same bit pattern; 0
    // and -0, for instance, hash differently.
    static uint64_t hashLiveParticles(LKParticleSystem* system)
    {
        uint64_t hash = 1469598103934665603ull;
        // Each byte is xor-ed into the hash and the result is multiplied by the constant, wrapping
        // in unsigned 64-bit arithmetic. memcpy reads the float's bytes without breaking aliasing
        // rules.
        auto mix = [&hash](float value) {
            unsigned char bytes[sizeof(float)];
            std::memcpy(bytes, &value, sizeof(float));
            for (unsigned char b : bytes)
                hash = (hash ^ b) * 1099511628211ull;
        };
        const sLKParticle* particles = system->getParticles();
        // Only the first getParticleCount entries are live, so the loop stops there rather than at
        // the pool size.
        for (unsigned int i = 0; i < system->getParticleCount(); ++i) {
            const sLKParticle& p = particles[i];
            for (float v : { p.pos.x, p.pos.y, p.color.r, p.color.g, p.color.b, p.color.a, p.size })
                mix(v);
        }
        return hash;
    }
};

// Destroyed systems are counted, so that a test sees each one go exactly once.
class CountedQuadParticles : public LKParticleSystemQuad {
public:
    // The counter is static and shared by every instance and test, so a test sets it to 0 before
    // counting.
    ~CountedQuadParticles() override { ++destroyed; }
    static CountedQuadParticles* createWithTotalParticles(unsigned int total)
    {
        // This goes through the same createWith path as RecordingParticles::create, so a refused
        // count meets whatever that path does with the object it made; the cap test counts the
        // result.
        return createWith<CountedQuadParticles>([total](CountedQuadParticles* s) { return s->initWithTotalParticles(total); });
    }
    static int destroyed;
};
int CountedQuadParticles::destroyed = 0;

TEST_F(ParticleSystemTest, InitialisingGivesAnEmptyActivePoolAndTheDefaults)
{
    RecordingParticles* system = RecordingParticles::create(40);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTotalParticles(), 40u);
    // The protected pool size equals the requested total from the start, not only after particles
    // are emitted.
    EXPECT_EQ(system->allocated(), 40u);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_TRUE(system->isActive());
    EXPECT_FALSE(system->isFull());
    EXPECT_EQ(system->getBlendFunc().src, 1u);
    EXPECT_EQ(system->getBlendFunc().dst, 0x303u);
    EXPECT_EQ(system->getPositionType(), kLKPositionTypeFree);
    EXPECT_EQ(system->getEmitterMode(), kLKParticleModeGravity);
    EXPECT_FALSE(system->isAutoRemoveOnFinish());
    EXPECT_EQ(system->getTimeScale(), 1.0f);
    EXPECT_EQ(system->getEmissionRate(), 0.0f);
    EXPECT_EQ(system->getTexture(), nullptr);
    EXPECT_EQ(system->getBatchNode(), nullptr);

    LKParticleSystemQuad* plain = LKParticleSystemQuad::create();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getTotalParticles(), 150u);

    // No emission rate, no particles, whatever else is set.
    makeSteady(system);
    // makeSteady sets a rate of 10, so the rate is put back to 0 after it.
    system->setEmissionRate(0);
    stepFrames(system, 10, 0.1f);
    EXPECT_EQ(system->getParticleCount(), 0u);
}

TEST_F(ParticleSystemTest, ABriefEmitterEmitsItsPoolAtTheRateThenStops)
{
    RecordingParticles* system = RecordingParticles::create(100);
    makeSteady(system);
    // 100 particles in 0.1 s is 1000 a second, so each 0.03 s frame emits 30. The fourth frame
    // would reach 120, but the duration stops emission at 0.1 s and the pool holds only 100.
    system->setEmissionRate(100 / 0.1f);
    system->setDuration(0.1f);

    const unsigned int expected[] = { 30, 60, 90, 100 };
    for (unsigned int frame = 0; frame < 4; ++frame) {
        system->update(0.03f);
        EXPECT_NEAR(system->getParticleCount(), expected[frame], 1) << frame;
    }
    EXPECT_FALSE(system->isActive());
    // elapsed stops at the duration, 0.1, not at the 0.12 that the four frames add up to, and the
    // emit counter is cleared once the system stops.
    EXPECT_FLOAT_EQ(system->elapsed(), 0.1f);
    EXPECT_EQ(system->emitCounter(), 0.0f);

    // Inactive, the particles live out their life of 10 s.
    stepFrames(system, 30, 0.3f);
    EXPECT_EQ(system->getParticleCount(), 100u);
    system->update(1);
    EXPECT_EQ(system->getParticleCount(), 0u);
    system->update(1);
    EXPECT_EQ(system->getParticleCount(), 0u);
}

TEST_F(ParticleSystemTest, AFullPoolBuildsUpNoBurst)
{
    RecordingParticles* system = RecordingParticles::create(2);
    makeSteady(system);
    system->setLife(1);
    // With a pool of 2 and a rate of 100, one 0.1 s update would emit 10 particles.
    system->setEmissionRate(100);
    system->update(0.1f);
    ASSERT_TRUE(system->isFull());
    const float left = system->emitCounter();
    // The counter holds time, not particles: 0.1 s went in, and each of the two emissions took
    // 1/100 s out, leaving 0.08.
    EXPECT_NEAR(left, 0.08f, 1e-5f);
    stepFrames(system, 8, 0.1f);
    // While the pool stays full the counter does not grow, so no backlog comes out in one burst
    // later. The 0.9 s run is shorter than the 1 s life, so the pool never frees here.
    EXPECT_EQ(system->emitCounter(), left);
}

TEST_F(ParticleSystemTest, GravityAndRadiusModesMoveParticlesAsTheyShould)
{
    RecordingParticles* gravity = RecordingParticles::create(1);
    makeSteady(gravity);
    gravity->setEmissionRate(1000);
    gravity->setSpeed(100);
    gravity->setGravity(LKPoint(0, -10));
    // Angle 0 at speed 100 sends the particle along +x, so after 0.1 s x is 10. Gravity of -10 has
    // already changed the y velocity to -1 before the move, giving y = -0.1.
    gravity->update(0.1f);
    ASSERT_EQ(gravity->positions.size(), 1u);
    EXPECT_FLOAT_EQ(gravity->positions[0].x, 10);
    EXPECT_FLOAT_EQ(gravity->positions[0].y, -0.1f);
    // In the second frame x reaches 20; the y velocity is now -2, so y moves a further -0.2 to
    // -0.3. positions gains one entry per particle per update.
    gravity->update(0.1f);
    EXPECT_FLOAT_EQ(gravity->positions[1].x, 20);
    EXPECT_FLOAT_EQ(gravity->positions[1].y, -0.3f);

    RecordingParticles* radius = RecordingParticles::create(1);
    makeSteady(radius);
    radius->setEmissionRate(1000);
    radius->setEmitterMode(kLKParticleModeRadius);
    radius->setStartRadius(50);
    radius->setEndRadius(10);
    radius->setRotatePerSecond(90);
    // The radius shrinks by 40 over the 10 s life, 4 a second, so 0.5 s takes off 2. At 90 degrees
    // a second, it turns through 45 degrees.
    radius->update(0.5f);
    // A quarter of the way along its 10 s from radius 50 to 10, at 45 degrees.
    const float r = 50 - 40 * 0.05f;
    ASSERT_EQ(radius->positions.size(), 1u);
    // The expected point is minus r times the cosine and sine of 45 degrees, written in radians.
    EXPECT_NEAR(radius->positions[0].x, -r * std::cos(0.7853982f), 1e-3f);
    EXPECT_NEAR(radius->positions[0].y, -r * std::sin(0.7853982f), 1e-3f);
}

TEST_F(ParticleSystemTest, PositionTypeDecidesWhatMovingTheEmitterOrItsParentDoes)
{
    const struct {
        tLKPositionType type;
        LKPoint afterEmitterMoves;
        LKPoint afterParentMoves;
    } cases[] = {
        // Free: stays where it is in the world.
        { kLKPositionTypeFree, LKPoint(-20, 0), LKPoint(-25, 0) },
        // Relative: stays relative to the parent.
        { kLKPositionTypeRelative, LKPoint(-20, 0), LKPoint(-20, 0) },
        // Grouped: moves with the emitter.
        { kLKPositionTypeGrouped, LKPoint(0, 0), LKPoint(0, 0) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        LKNode* parent = LKNode::create();
        RecordingParticles* system = RecordingParticles::create(1);
        makeSteady(system);
        system->setEmissionRate(1000);
        system->setPositionType(c.type);
        // The emitter starts at (10, 20) under a parent at the origin; positions records where
        // each particle is drawn relative to the emitter.
        system->setPosition(LKPoint(10, 20));
        parent->addChild(system);

        system->update(0.1f);
        // Moving the emitter 20 to the right leaves a free or relative particle 20 to the left of
        // it, while a grouped particle follows the emitter and stays at 0.
        system->setPosition(LKPoint(30, 20));
        system->update(0.1f);
        // Moving the parent 5 to the right shifts a free particle a further 5 to the left, to -25,
        // and leaves relative and grouped particles where they were.
        parent->setPosition(LKPoint(5, 0));
        system->update(0.1f);

        ASSERT_EQ(system->positions.size(), 3u);
        EXPECT_TRUE(system->positions[0].equals(LKPointZero));
        EXPECT_TRUE(system->positions[1].equals(c.afterEmitterMoves)) << system->positions[1].x;
        EXPECT_TRUE(system->positions[2].equals(c.afterParentMoves)) << system->positions[2].x;
        parent->removeChild(system, true);
    }
}

TEST_F(ParticleSystemTest, EndValuesOfMinusOneKeepTheStartAndRotationCanFollowTheDirection)
{
    // The seed fixes the start sizes and angles drawn for the particles below.
    std::srand(7);
    RecordingParticles* sizes = RecordingParticles::create(20);
    makeSteady(sizes);
    sizes->setEmissionRate(1000);
    // A size variance is set with the end size left at the start marker, so each particle's size
    // must stay as it was at birth through 2 s more of updates, whichever way it flies.
    sizes->setStartSizeVar(4);
    sizes->setAngleVar(180);
    sizes->setSpeed(30);
    sizes->update(0.01f);
    ASSERT_GT(sizes->getParticleCount(), 5u);
    std::vector<float> before;
    // Particles are compared by pool index; none dies in a 2 s run of a 10 s life, so each index
    // keeps the same particle.
    for (unsigned int i = 0; i < sizes->getParticleCount(); ++i)
        before.push_back(sizes->getParticles()[i].size);
    stepFrames(sizes, 20, 0.1f);
    for (unsigned int i = 0; i < before.size(); ++i)
        EXPECT_EQ(sizes->getParticles()[i].size, before[i]) << i;

    RecordingParticles* radius = RecordingParticles::create(5);
    makeSteady(radius);
    radius->setEmissionRate(1000);
    radius->setEmitterMode(kLKParticleModeRadius);
    radius->setStartRadius(40);
    radius->setStartRadiusVar(10);
    // With the end radius equal to the start, each particle keeps the radius it was given, 40 plus
    // or minus 10, and stays on a circle of that radius as it turns.
    radius->setEndRadius(kLKParticleStartRadiusEqualToEndRadius);
    radius->setRotatePerSecond(45);
    radius->update(0.1f);
    ASSERT_EQ(radius->getParticleCount(), 5u);
    std::vector<float> radii;
    for (unsigned int i = 0; i < 5; ++i)
        radii.push_back(radius->getParticles()[i].modeB.radius);
    stepFrames(radius, 20, 0.1f);
    for (unsigned int i = 0; i < 5; ++i) {
        const sLKParticle& p = radius->getParticles()[i];
        EXPECT_EQ(p.modeB.radius, radii[i]) << i;
        EXPECT_NEAR(std::hypot(p.pos.x, p.pos.y), radii[i], 1e-3f) << i;
    }

    RecordingParticles* direction = RecordingParticles::create(1);
    makeSteady(direction);
    direction->setEmissionRate(1000);
    direction->setAngle(90);
    direction->setSpeed(10);
    // With rotation following the direction, a particle sent at 90 degrees is expected at a
    // rotation of -90.
    direction->setRotationIsDir(true);
    direction->update(0.01f);
    EXPECT_NEAR(direction->getParticles()[0].rotation, -90, 1e-3f);
}

TEST_F(ParticleSystemTest, ResetSystemKillsTheLiveParticlesAtTheNextUpdate)
{
    RecordingParticles* system = RecordingParticles::create(50);
    makeSteady(system);
    // At 10 particles a second, each 0.101 s frame crosses one 0.1 s emission, so float rounding
    // cannot leave a frame one particle short.
    stepFrames(system, 5, 0.101f);
    ASSERT_EQ(system->getParticleCount(), 5u);
    system->stopSystem();
    EXPECT_FALSE(system->isActive());

    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->elapsed(), 0.0f);
    // resetSystem leaves the five live particles in place; it is the next update that ends them.
    EXPECT_EQ(system->getParticleCount(), 5u);
    system->update(0.101f);
    // Only the particle emitted afresh in that update lives.
    ASSERT_EQ(system->getParticleCount(), 1u);
    // The new particle is emitted and aged within the same update, so it has already lost 0.101 s
    // of its 10.
    EXPECT_FLOAT_EQ(system->getParticles()[0].timeToLive, 10 - 0.101f);
    EXPECT_FLOAT_EQ(system->elapsed(), 0.101f);
}

TEST_F(ParticleSystemTest, TimeScaleMultipliesEveryFrame)
{
    RecordingParticles* frozen = RecordingParticles::create(10);
    makeSteady(frozen);
    // A time scale of 0 multiplies every frame to nothing, so there is no emission and no elapsed
    // time.
    frozen->setTimeScale(0);
    stepFrames(frozen, 10, 0.5f);
    EXPECT_EQ(frozen->getParticleCount(), 0u);
    EXPECT_EQ(frozen->elapsed(), 0.0f);

    RecordingParticles* fast = RecordingParticles::create(10);
    RecordingParticles* slow = RecordingParticles::create(10);
    for (RecordingParticles* s : { fast, slow }) {
        makeSteady(s);
        s->setSpeed(40);
    }
    // A 0.15 s frame at twice the speed is the same scaled frame as 0.3 s at 1. The two runs
    // therefore emit and move their particles identically, position for position.
    fast->setTimeScale(2);
    stepFrames(fast, 3, 0.15f);
    stepFrames(slow, 3, 0.3f);
    ASSERT_EQ(fast->getParticleCount(), slow->getParticleCount());
    EXPECT_EQ(fast->positions.size(), slow->positions.size());
    for (size_t i = 0; i < fast->positions.size(); ++i)
        EXPECT_TRUE(fast->positions[i].equals(slow->positions[i])) << i;
}

TEST_F(ParticleSystemTest, TheLastParticleOfAnAutoRemovingSystemTakesItOutOfItsParent)
{
    LKNode* parent = LKNode::create();
    RecordingParticles* system = RecordingParticles::create(1);
    makeSteady(system);
    system->setEmissionRate(1000);
    system->setLife(0.25f);
    system->setDuration(0.05f);
    system->setAutoRemoveOnFinish(true);
    parent->addChild(system);
    // The extra retain keeps the system alive after it takes itself out of the parent, so it can
    // still be inspected; the release balances it.
    system->retain();

    // With a life of 0.25 and a duration of 0.05, the first 0.1 s update emits the one particle
    // and ends emission.
    system->update(0.1f);
    ASSERT_EQ(system->getParticleCount(), 1u);
    EXPECT_FALSE(system->isActive());
    // At 0.2 s the particle still lives, so the system is still a child.
    system->update(0.1f);
    EXPECT_EQ(system->getParent(), parent);
    // postSteps is read before the update in which the last particle dies. Its value is unchanged
    // afterwards, so that update returns before its post step.
    const int postSteps = system->postSteps;
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_EQ(system->getParent(), nullptr);
    // That update ended there.
    EXPECT_EQ(system->postSteps, postSteps);
    system->release();
}

TEST_F(ParticleSystemTest, AnInvisibleSystemEmitsButItsParticlesNeitherAgeNorMove)
{
    RecordingParticles* system = RecordingParticles::create(10);
    makeSteady(system);
    system->setSpeed(50);
    system->setVisible(false);
    // Three frames of 0.101 s emit three particles even while hidden, but none is passed to a
    // quad. Each keeps its full 10 s and its place at the origin, and postStep still runs every
    // frame.
    stepFrames(system, 3, 0.101f);
    EXPECT_EQ(system->getParticleCount(), 3u);
    EXPECT_TRUE(system->positions.empty());
    EXPECT_EQ(system->postSteps, 3);
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(system->getParticles()[i].timeToLive, 10.0f);
        EXPECT_TRUE(system->getParticles()[i].pos.equals(LKPointZero));
    }
}

TEST_F(ParticleSystemTest, ALifeOfZeroOrNotANumberDiesBeforeItIsDrawn)
{
    for (float life : { 0.0f, std::numeric_limits<float>::quiet_NaN() }) {
        SCOPED_TRACE(life);
        RecordingParticles* system = RecordingParticles::create(10);
        makeSteady(system);
        system->setLife(life);
        // A NaN colour variance is set too, so the only thing keeping these particles out of the
        // drawn positions is their life.
        system->setStartColorVar({ std::numeric_limits<float>::quiet_NaN(), 0, 0, 0 });
        stepFrames(system, 5, 0.101f);
        EXPECT_EQ(system->getParticleCount(), 0u);
        EXPECT_TRUE(system->positions.empty());
    }
}

TEST_F(ParticleSystemTest, ASeededRunRepeatsExactly)
{
    // The plist is copied into the bundle so that LKParticleSystemQuad::create can find it by
    // name.
    copyFixture("particles", "galaxy.plist");
    auto run = [](unsigned int seed, unsigned int* count) {
        // Reseeding rand before each run makes the second run with 1234 draw the same numbers as
        // the first.
        std::srand(seed);
        LKParticleSystemQuad* system = LKParticleSystemQuad::create("galaxy.plist");
        EXPECT_NE(system, nullptr);
        if (!system)
            return uint64_t(0);
        // 120 frames of 1/60 s make 2 s of emission.
        stepFrames(system, 120, 1.0f / 60);
        *count = system->getParticleCount();
        return hashLiveParticles(system);
    };
    unsigned int first = 0, second = 0, other = 0;
    const uint64_t hash = run(1234, &first);
    EXPECT_EQ(run(1234, &second), hash);
    EXPECT_EQ(second, first);
    // 125 a second for 2 s, with lives of 1.5 to 2.5 s.
    EXPECT_GT(first, 150u);
    // Another seed gives other draws, so the hash must differ.
    EXPECT_NE(run(99, &other), hash);
}

TEST_F(ParticleSystemTest, CountsAboveTheCapAreRefusedAsAFailedAllocation)
{
    const unsigned int cap = LKTextureAtlas::getQuadCap();
    CountedQuadParticles::destroyed = 0;
    // The count is one above the atlas cap, so the create path refuses it and the system it made
    // is destroyed once.
    EXPECT_EQ(CountedQuadParticles::createWithTotalParticles(cap + 1), nullptr);
    EXPECT_EQ(CountedQuadParticles::destroyed, 1);

    // Initialised by hand, the system lets itself go.
    CountedQuadParticles* fresh = new CountedQuadParticles();
    EXPECT_FALSE(fresh->initWithTotalParticles(cap + 1));
    EXPECT_EQ(CountedQuadParticles::destroyed, 2);

    // One that something else holds stays, as it was.
    CountedQuadParticles* held = CountedQuadParticles::createWithTotalParticles(40);
    ASSERT_NE(held, nullptr);
    // A system that is already initialised and held keeps its pool of 40 through refused counts,
    // including the largest unsigned value. It also keeps it through setTotalParticles above the
    // cap.
    EXPECT_FALSE(held->initWithTotalParticles(cap + 1));
    EXPECT_FALSE(held->initWithTotalParticles(0xFFFFFFFFu));
    EXPECT_EQ(CountedQuadParticles::destroyed, 2);
    EXPECT_EQ(held->getTotalParticles(), 40u);
    held->setTotalParticles(cap + 1);
    EXPECT_EQ(held->getTotalParticles(), 40u);
    makeSteady(held);
    // The pool still works: at the steady rate of 10, 0.25 s emits 2 particles.
    held->update(0.25f);
    EXPECT_EQ(held->getParticleCount(), 2u);

    // With lower made from 100, a pool of 101 is refused and a pool of 100 is accepted.
    QuadCap lower(100);
    EXPECT_EQ(LKParticleSystemQuad::createWithTotalParticles(101), nullptr);
    EXPECT_NE(LKParticleSystemQuad::createWithTotalParticles(100), nullptr);
}

} // namespace
