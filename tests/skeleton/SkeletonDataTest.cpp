/*
 * Tests the data side of the skeleton library. It covers the angle and number helpers, skin lookup
 * by name, the shared hide timeline, bone ordering and relative poses computed during parsing,
 * unwrapping of tweenRotate, empty timelines and reference counting of SkeletonData. Most tests
 * parse inline XML with parseSkeleton and inspect the first armature of the result.
 */
#include "SkeletonTestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>
#include <stdexcept>

namespace boneKit {
namespace {

using testing::parseSkeleton;
using testing::skeletonXml;

const float kPi = TransformUtil::PI;

// Angles are folded by whole turns into the half turn either side of zero, with -π kept as it is.
// For example, 3π/2 becomes -π/2, 7 becomes 7 − 2π (about 0.717), and -7 becomes -7 + 2π.
TEST(SkeletonData, FormatRadianFoldsIntoHalfTurns)
{
    struct Case {
        float in;
        float out;
    } cases[] = {
        {3.f * kPi / 2.f, -kPi / 2.f},
        {-kPi, -kPi},
        {7.f, 7.f - 2.f * kPi},
        {0.5f, 0.5f},
        {-7.f, -7.f + 2.f * kPi},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TransformUtil::formatRadian(c.in), c.out, 1e-5f) << c.in;
}

// toInt maps NaN to 0, saturates huge values at INT_MAX and INT_MIN, and truncates toward zero, so
// -2.5 gives -2. toUnsigned truncates 24.9 to 24 and clamps negatives to 0. round takes 1.5 up to
// 2.
TEST(SkeletonData, NaNAndRoundAndConversions)
{
    EXPECT_TRUE(isNaN(NaN));
    EXPECT_FALSE(isNaN(0.f));
    EXPECT_EQ(round(1.5f), 2.f);
    EXPECT_EQ(round(1.49f), 1.f);
    EXPECT_EQ(toInt(std::nan("")), 0);
    EXPECT_EQ(toInt(1e300), INT_MAX);
    EXPECT_EQ(toInt(-1e300), INT_MIN);
    EXPECT_EQ(toInt(-2.5), -2);
    EXPECT_EQ(toUnsigned(24.9), 24u);
    EXPECT_EQ(toUnsigned(-3.0), 0u);
}

// An armature with no skins gives null even for an empty name. Once skins exist, an empty name
// selects the first one added.
TEST(SkeletonData, SkinLookupTakesTheFirstForAnEmptyName)
{
    ArmatureData armature;
    EXPECT_EQ(armature.getSkinData(""), nullptr);
    auto* first = new SkinData();
    first->name = "one";
    auto* second = new SkinData();
    second->name = "two";
    armature.addSkinData(first);
    armature.addSkinData(second);
    EXPECT_EQ(armature.getSkinData(""), first);
    EXPECT_EQ(armature.getSkinData("two"), second);
    EXPECT_EQ(armature.getSkinData("three"), nullptr);
}

// A bone with no timeline in the clip gets the one static HIDE_TIMELINE. Disposing the animation
// empties its own timeline list but leaves the static object in its identity state: no frames,
// scale 1 and origin scale 1. Other animations can therefore go on sharing it.
TEST(SkeletonData, UnmovedBonesShareTheHideTimelineThatOutlivesDispose)
{
    auto data = parseSkeleton(skeletonXml(
        "<bone name=\"moved\"/><bone name=\"still\"/>"
        "<animation name=\"go\" duration=\"10\"><timeline name=\"moved\" scale=\"1\">"
        "<frame duration=\"10\"><transform x=\"1\" scX=\"1\" scY=\"1\"/></frame></timeline></animation>"));
    ASSERT_TRUE(data);
    AnimationData* animation = data->armatureDataList[0]->animationDataList[0];
    EXPECT_EQ(animation->getTimeline("still"), &TransformTimeline::HIDE_TIMELINE);
    EXPECT_NE(animation->getTimeline("moved"), &TransformTimeline::HIDE_TIMELINE);
    animation->dispose();
    EXPECT_TRUE(animation->timelines.empty());
    EXPECT_TRUE(TransformTimeline::HIDE_TIMELINE.frameList.empty());
    EXPECT_EQ(TransformTimeline::HIDE_TIMELINE.scale, 1.f);
    EXPECT_EQ(TransformTimeline::HIDE_TIMELINE.originTransform.scaleX, 1.f);
}

// The child is listed before its parent in the XML but must end up last. Its x of 15 becomes 5
// relative to root's 10, and its y stays 5 because root has no y. A bone whose parent name is
// unknown keeps its own x of 3.
TEST(SkeletonData, BonesAreSortedParentsFirstAndPosesMadeRelative)
{
    auto data = parseSkeleton(skeletonXml("<bone name=\"child\" parent=\"root\"><transform x=\"15\" y=\"5\" scX=\"1\" "
                                          "scY=\"1\"/></bone><bone name=\"root\"><transform x=\"10\" scX=\"1\" "
                                          "scY=\"1\"/></bone><bone name=\"lost\" parent=\"nobody\"><transform x=\"3\" "
                                          "scX=\"1\" scY=\"1\"/></bone>"));
    ASSERT_TRUE(data);
    const auto& bones = data->armatureDataList[0]->boneDataList;
    ASSERT_EQ(bones.size(), 3u);
    EXPECT_EQ(bones.back()->name, "child");
    const BoneData* child = data->armatureDataList[0]->getBoneData("child");
    EXPECT_FLOAT_EQ(child->transform.x, 5.f);
    EXPECT_FLOAT_EQ(child->transform.y, 5.f);
    const BoneData* lost = data->armatureDataList[0]->getBoneData("lost");
    EXPECT_FLOAT_EQ(lost->transform.x, 3.f);
}

// The origin is the first frame's 90° (π/2). The second frame is stored relative to it: 45 − 90 =
// -π/4. Adding 2π makes the step positive, and the second turn adds another 2π, giving -π/4 + 4π
// (about 11.78). skewX and skewY are unwrapped the same way.
TEST(SkeletonData, TweenRotateUnwrapsTheNextFramesAngle)
{
    // From 90 to 45 degrees with two extra turns: the step becomes positive, then gains another turn.
    auto data = parseSkeleton(skeletonXml(
        "<bone name=\"b\"/><animation name=\"spin\" duration=\"10\"><timeline name=\"b\" scale=\"1\">"
        "<frame duration=\"5\" tweenRotate=\"2\"><transform skX=\"90\" skY=\"90\" scX=\"1\" scY=\"1\"/></frame>"
        "<frame duration=\"5\"><transform skX=\"45\" skY=\"45\" scX=\"1\" scY=\"1\"/></frame>"
        "</timeline></animation>"));
    ASSERT_TRUE(data);
    const TransformTimeline* timeline = data->armatureDataList[0]->animationDataList[0]->getTimeline("b");
    ASSERT_EQ(timeline->frameList.size(), 2u);
    const auto* second = static_cast<const TransformFrame*>(timeline->frameList[1]);
    EXPECT_NEAR(timeline->originTransform.skewX, kPi / 2.f, 1e-5f);
    EXPECT_NEAR(second->transform.skewX, -kPi / 4.f + 4.f * kPi, 1e-4f);
    EXPECT_NEAR(second->transform.skewY, -kPi / 4.f + 4.f * kPi, 1e-4f);
}

// A timeline with no frames is still marked as transformed, and its origin is the identity: scale
// 1 and x 0.
TEST(SkeletonData, EmptyTimelineIsMarkedTransformedWithIdentityOrigin)
{
    auto data = parseSkeleton(skeletonXml("<bone name=\"b\"/><animation name=\"none\" duration=\"10\">"
                                          "<timeline name=\"b\" scale=\"1\"/></animation>"));
    ASSERT_TRUE(data);
    const TransformTimeline* timeline = data->armatureDataList[0]->animationDataList[0]->getTimeline("b");
    EXPECT_TRUE(timeline->transformed);
    EXPECT_EQ(timeline->originTransform.scaleX, 1.f);
    EXPECT_EQ(timeline->originTransform.x, 0.f);
}

// The second release belongs to the last holder and ends the object's life, so data must not be
// used after it.
TEST(SkeletonData, ReleasedByTheLastHolder)
{
    auto* data = new SkeletonData();
    data->retain();
    data->release();
    EXPECT_TRUE(data->armatureDataList.empty()); // still alive after one of two holders let go
    data->release();
}

} // namespace
} // namespace boneKit
