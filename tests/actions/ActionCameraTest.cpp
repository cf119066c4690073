/*
 * Drives LKOrbitCamera through the fixture's frame runner and checks the camera eye it gives a
 * node. The tests cover the radius and angles it reads from a camera, the eye's path over an
 * orbit, NaN start values taken from the camera, and its reverse and copy. Orbits are built as
 * create(duration, radius, radius change, zenith, zenith change, azimuth, azimuth change) in
 * degrees, as the expected eyes bear out, and radii count in units of kEye.
 */
#include "FrameRunner.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <typeinfo>

using namespace lark;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Unit of orbit radius, and the z of an untouched camera's eye, so every expected eye is a
// multiple of it.
constexpr float kEye = FLT_EPSILON;

struct Eye {
    float x, y, z;
};

class ActionCameraTest : public lark::testing::FrameRunnerTest {
protected:
    Eye eye(LKNode* target = nullptr)
    {
        Eye e {};
        (target ? target : node)->getCamera()->getEyeXYZ(&e.x, &e.y, &e.z);
        return e;
    }

    // The tolerance scales with kEye, since a fixed one near 1e-5 would accept any eye this small.
    static void expectEye(const Eye& seen, float x, float y, float z, const char* what)
    {
        // Eye coordinates are of the size of FLT_EPSILON.
        EXPECT_NEAR(seen.x, x, kEye * 1e-5f) << what;
        EXPECT_NEAR(seen.y, y, kEye * 1e-5f) << what;
        EXPECT_NEAR(seen.z, z, kEye * 1e-5f) << what;
    }
};

TEST_F(ActionCameraTest, SphericalCoordinatesOfTheCamera)
{
    // Radius is expected in kEye units and angles in radians; an eye sitting on its centre must
    // still read radius 1, zenith π/2, azimuth 0.
    const struct {
        const char* name;
        Eye eye;
        Eye center;
        float radius, zenith, azimuth;
    } cases[] = {
        { "initial camera", { 0, 0, kEye }, { 0, 0, 0 }, 1, 0, 0 },
        { "on the x axis", { 2 * kEye, 0, 0 }, { 0, 0, 0 }, 2, 1.5707964f, 0 },
        { "on the negative x axis", { -kEye, 0, 0 }, { 0, 0, 0 }, 1, 1.5707964f, 3.1415927f },
        { "on the y axis, relative to the centre", { 1, 1 + 3 * kEye, 1 }, { 1, 1, 1 }, 3, 1.5707964f,
            1.5707964f },
        { "at the centre", { 5, 5, 5 }, { 5, 5, 5 }, 1, 1.5707964f, 0 },
    };
    for (const auto& c : cases) {
        LKNode* target = LKNode::create();
        target->getCamera()->setEyeXYZ(c.eye.x, c.eye.y, c.eye.z);
        target->getCamera()->setCenterXYZ(c.center.x, c.center.y, c.center.z);
        LKOrbitCamera* orbit = LKOrbitCamera::create(1, 1, 0, 0, 0, 0, 0);
        orbit->startWithTarget(target);
        // The -1 starts make any output left unwritten fail the checks.
        float radius = -1, zenith = -1, azimuth = -1;
        orbit->sphericalRadius(&radius, &zenith, &azimuth);
        EXPECT_NEAR(radius, c.radius, 1e-5f) << c.name;
        EXPECT_NEAR(zenith, c.zenith, 1e-5f) << c.name;
        EXPECT_NEAR(azimuth, c.azimuth, 1e-5f) << c.name;
        // Null output pointers must be accepted.
        orbit->sphericalRadius(nullptr, nullptr, nullptr);
    }

    // Without a target there is no camera to read.
    float radius = -1, zenith = -1, azimuth = -1;
    LKOrbitCamera::create(1, 1, 0, 0, 0, 0, 0)->sphericalRadius(&radius, &zenith, &azimuth);
    EXPECT_EQ(radius, 0);
    EXPECT_EQ(zenith, 0);
    EXPECT_EQ(azimuth, 0);
}

TEST_F(ActionCameraTest, OrbitTurnsTheEyeFromTheFrontToTheSide)
{
    run(LKOrbitCamera::create(1, 1, 0, 0, 90, 0, 0));
    frame();
    expectEye(eye(), 0, 0, kEye, "start");
    frame(0.5f);
    // Half the duration turns the zenith from 0 to 45 degrees, so the eye sits at kEye·(sin 45°,
    // 0, cos 45°).
    expectEye(eye(), kEye * std::sin(0.7853982f), 0, kEye * std::cos(0.7853982f), "half-way");
    frame(0.5f);
    EXPECT_EQ(running(), 0u);
    expectEye(eye(), kEye, 0, 0, "end");

    // Radius and azimuth change too: from radius 1 at the side to radius 3 behind on the y axis.
    LKNode* other = new LKNode();
    run(LKOrbitCamera::create(1, 1, 2, 90, 0, 0, 90), other);
    frames(5);
    expectEye(eye(other), 0, 3 * kEye, 0, "radius and azimuth");
    other->release();
}

TEST_F(ActionCameraTest, NaNStartValuesComeFromTheCamera)
{
    // Two orbits in sequence, the second starting where the first left the camera.
    LKOrbitCamera* second = LKOrbitCamera::create(1, kNaN, 0, kNaN, 45, kNaN, 0);
    // The first orbit holds radius 2 and azimuth 30 while the zenith goes 0 to 45; the second's
    // NaN radius, zenith and azimuth start from where the first left the camera.
    run(LKSequence::createWithTwoActions(LKOrbitCamera::create(1, 2, 0, 0, 45, 30, 0), second));
    frames(5);
    // The joint: the first orbit ended and the second started where it left the camera.
    const float z45 = 45 * 0.017453292f;
    const float x30 = 30 * 0.017453292f;
    expectEye(eye(), 2 * kEye * std::sin(z45) * std::cos(x30), 2 * kEye * std::sin(z45) * std::sin(x30),
        2 * kEye * std::cos(z45), "joint");
    frame();
    frames(3);
    EXPECT_EQ(running(), 0u);
    // The 45 inherited plus the 45 added put the eye at zenith 90, in the x-y plane.
    const float z = 90 * 0.017453292f;
    const float x = 30 * 0.017453292f;
    expectEye(eye(), 2 * kEye * std::sin(z) * std::cos(x), 2 * kEye * std::sin(z) * std::sin(x),
        2 * kEye * std::cos(z), "end of the second orbit");
}

TEST_F(ActionCameraTest, ReverseAndCopy)
{
    LKOrbitCamera* orbit = LKOrbitCamera::create(1, 1, 0, 0, 90, 0, 0);
    orbit->setTag(2);
    auto* copy = static_cast<LKOrbitCamera*>(orbit->copy());
    LKFiniteTimeAction* reverse = orbit->reverse();
    ASSERT_NE(reverse, nullptr);
    // The reverse plays the same orbit backwards, so its first frame finds the eye at the side.
    EXPECT_EQ(typeid(*reverse), typeid(LKReverseTime));
    run(reverse);
    frame();
    expectEye(eye(), kEye, 0, 0, "the reverse starts at the end");
    frames(4);
    expectEye(eye(), 0, 0, kEye, "and ends at the start");

    EXPECT_EQ(copy->getTag(), 2);
    LKNode* other = new LKNode();
    run(copy, other);
    // Released straight after run(), yet the frames below still expect the copy to move the other
    // node's eye.
    copy->release();
    frames(5);
    expectEye(eye(other), kEye, 0, 0, "copy");
    other->release();
}

} // namespace
