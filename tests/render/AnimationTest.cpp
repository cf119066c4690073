/*
 * Tests animations and their frames built in code, with sprite frames cut from one texture name at
 * different x offsets. Helpers make autoreleased animation frames and read frames back by index.
 * The tests cover the defaults of a bare animation against those of create, how sprite frames and
 * ready-made animation frames are added and their delay units summed into a duration, frames made
 * from textures and image files, and how copies of animations and frames share or duplicate their
 * parts and what that does to retain counts.
 */
#include "render/LKAnimation.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKString.h"
#include "render/LKSpriteFrame.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureCache.h"

#include "SpriteSheetFixture.h"

#include <gtest/gtest.h>

using namespace lark;
using namespace lark::testing;

namespace {

class AnimationTest : public SpriteSheetTest {
protected:
    // Each x gives a distinct 1 by 1 rect on a.png, so frames differ by position only.
    static LKSpriteFrame* spriteFrame(float x) { return LKSpriteFrame::create("a.png", LKRect(x, 0, 1, 1)); }

    static LKAnimationFrame* animationFrame(
        LKSpriteFrame* sprite, float delayUnits, LKDictionary* info = nullptr)
    {
        // Fails the test if init is refused; the frame is autoreleased so callers never release it
        // themselves.
        auto* frame = new LKAnimationFrame();
        EXPECT_TRUE(frame->initWithSpriteFrame(sprite, delayUnits, info));
        frame->autorelease();
        return frame;
    }

    static LKAnimationFrame* frameAt(LKAnimation* animation, unsigned int index)
    {
        return static_cast<LKAnimationFrame*>(animation->getFrames()->objectAtIndex(index));
    }
};

TEST_F(AnimationTest, NewAndEmptyAnimations)
{
    // A default-constructed animation has no frames array and no loops until an init runs; create
    // and createWithSpriteFrames below give an empty array and one loop.
    LKAnimation fresh;
    EXPECT_EQ(fresh.getFrames(), nullptr);
    EXPECT_EQ(fresh.getLoops(), 0u);
    EXPECT_FLOAT_EQ(fresh.getTotalDelayUnits(), 0);
    EXPECT_FLOAT_EQ(fresh.getDelayPerUnit(), 0);
    EXPECT_FALSE(fresh.getRestoreOriginalFrame());

    // A null sprite array still yields an empty animation rather than null.
    for (LKAnimation* empty : { LKAnimation::create(), LKAnimation::createWithSpriteFrames(nullptr, 0.5f) }) {
        ASSERT_NE(empty->getFrames(), nullptr);
        EXPECT_EQ(empty->getFrames()->count(), 0u);
        EXPECT_EQ(empty->getLoops(), 1u);
        EXPECT_FLOAT_EQ(empty->getDuration(), 0);
    }
}

TEST_F(AnimationTest, SpriteFramesGetOneDelayUnitEach)
{
    LKSpriteFrame* a = spriteFrame(0);
    LKSpriteFrame* b = spriteFrame(1);
    LKSpriteFrame* c = spriteFrame(2);
    // Anything but a sprite frame in the array is passed over.
    LKArray* sprites = LKArray::create(a, b, LKString::create("not a frame"), c, nullptr);

    // Each sprite frame becomes an animation frame of one unit, so three frames at 0.1 seconds per
    // unit last 0.3 seconds.
    LKAnimation* animation = LKAnimation::createWithSpriteFrames(sprites, 0.1f);
    ASSERT_EQ(animation->getFrames()->count(), 3u);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 3);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.3f);
    EXPECT_EQ(animation->getLoops(), 1u);
    EXPECT_FALSE(animation->getRestoreOriginalFrame());
    EXPECT_EQ(frameAt(animation, 0)->getSpriteFrame(), a);
    EXPECT_EQ(frameAt(animation, 2)->getSpriteFrame(), c);
    EXPECT_FLOAT_EQ(frameAt(animation, 1)->getDelayUnits(), 1);
    EXPECT_EQ(frameAt(animation, 1)->getUserInfo(), nullptr);

    animation->addSpriteFrame(spriteFrame(3));
    // A null sprite frame is skipped, so only the fourth frame raises the count and the units.
    animation->addSpriteFrame(nullptr);
    EXPECT_EQ(animation->getFrames()->count(), 4u);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 4);
}

TEST_F(AnimationTest, AnimationFramesAreSharedAndTheirUnitsSummed)
{
    LKAnimationFrame* first = animationFrame(spriteFrame(0), 1);
    LKAnimationFrame* second = animationFrame(spriteFrame(1), 2.5f);
    LKArray* frames = LKArray::create(first, second, nullptr);

    // create keeps the given frame objects but in its own array; units 1 + 2.5 = 3.5 at 0.2
    // seconds each give 0.7.
    LKAnimation* animation = LKAnimation::create(frames, 0.2f, 3);
    EXPECT_NE(animation->getFrames(), frames);
    ASSERT_EQ(animation->getFrames()->count(), 2u);
    EXPECT_EQ(frameAt(animation, 0), first);
    EXPECT_EQ(frameAt(animation, 1), second);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 3.5f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.7f);
    EXPECT_EQ(animation->getLoops(), 3u);

    animation->setRestoreOriginalFrame(true);
    // copy returns an object holding one retain, which the test releases; the copy has a new array
    // but the same frame objects.
    auto* copy = static_cast<LKAnimation*>(animation->copy());
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_NE(copy->getFrames(), animation->getFrames());
    EXPECT_EQ(frameAt(copy, 1), second);
    EXPECT_FLOAT_EQ(copy->getDuration(), 0.7f);
    EXPECT_EQ(copy->getLoops(), 3u);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    copy->release();

    // A null frames array gives an empty animation that still keeps the loop count.
    LKAnimation* empty = LKAnimation::create(nullptr, 0.1f, 2);
    EXPECT_EQ(empty->getFrames()->count(), 0u);
    EXPECT_EQ(empty->getLoops(), 2u);
}

TEST_F(AnimationTest, FramesFromTexturesAndImageFiles)
{
    writeImage("hero.png");
    LKTexture2D* texture = LKTextureCache::sharedTextureCache()->addImage("hero.png");
    ASSERT_NE(texture, nullptr);
    LKAnimation* animation = LKAnimation::create();

    // A texture and a rect give a frame on that texture with exactly that rect.
    animation->addSpriteFrameWithTexture(texture, LKRect(1, 1, 2, 2));
    animation->addSpriteFrameWithFileName("hero.png");
    // A missing file, a null name and a null texture each add nothing, so two frames remain.
    animation->addSpriteFrameWithFileName("missing.png");
    animation->addSpriteFrameWithFileName(nullptr);
    animation->addSpriteFrameWithTexture(nullptr, LKRect(1, 1, 2, 2));

    ASSERT_EQ(animation->getFrames()->count(), 2u);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 2);
    LKSpriteFrame* region = frameAt(animation, 0)->getSpriteFrame();
    EXPECT_EQ(region->getTexture(), texture);
    EXPECT_FLOAT_EQ(region->getRect().size.width, 2);
    LKSpriteFrame* whole = frameAt(animation, 1)->getSpriteFrame();
    EXPECT_EQ(whole->getTexture(), texture);
    // A frame made from a file name covers the whole image, 4 by 4 here, on the texture already in
    // the cache.
    EXPECT_TRUE(whole->getRect().equals(LKRect(0, 0, 4, 4)));
}

TEST_F(AnimationTest, FrameSettersRetainAndCopyCopiesSpriteFrameAndUserInfo)
{
    LKSpriteFrame* sprite = spriteFrame(5);
    LKDictionary* info = LKDictionary::create();
    info->setObject(LKString::create("step"), "sound");
    // The counts are taken after the objects exist, so the checks below are relative to them
    // rather than absolute.
    const unsigned int spriteCount = sprite->retainCount();
    const unsigned int infoCount = info->retainCount();

    LKAnimationFrame* frame = animationFrame(sprite, 2, info);
    EXPECT_EQ(sprite->retainCount(), spriteCount + 1);
    EXPECT_EQ(info->retainCount(), infoCount + 1);
    // Setting the same objects again keeps one retain each, not two.
    frame->setSpriteFrame(sprite);
    frame->setUserInfo(info);
    EXPECT_EQ(sprite->retainCount(), spriteCount + 1);
    EXPECT_EQ(info->retainCount(), infoCount + 1);

    // A frame copy makes new sprite frame and user info objects with equal contents.
    auto* copy = static_cast<LKAnimationFrame*>(frame->copy());
    ASSERT_NE(copy->getSpriteFrame(), nullptr);
    EXPECT_NE(copy->getSpriteFrame(), sprite);
    EXPECT_TRUE(copy->getSpriteFrame()->getRectInPixels().equals(sprite->getRectInPixels()));
    EXPECT_FLOAT_EQ(copy->getDelayUnits(), 2);
    ASSERT_NE(copy->getUserInfo(), nullptr);
    EXPECT_NE(copy->getUserInfo(), info);
    EXPECT_STREQ(copy->getUserInfo()->valueForKey("sound")->getCString(), "step");
    // The copy owns its parts alone.
    EXPECT_EQ(copy->getSpriteFrame()->retainCount(), 1u);
    EXPECT_EQ(copy->getUserInfo()->retainCount(), 1u);
    copy->release();

    // Clearing both releases the frame's retains, bringing the counts back to where they started.
    frame->setSpriteFrame(nullptr);
    frame->setUserInfo(nullptr);
    EXPECT_EQ(sprite->retainCount(), spriteCount);
    EXPECT_EQ(info->retainCount(), infoCount);
    // Copying a frame with no parts leaves both null in the copy.
    auto* bare = static_cast<LKAnimationFrame*>(frame->copy());
    EXPECT_EQ(bare->getSpriteFrame(), nullptr);
    EXPECT_EQ(bare->getUserInfo(), nullptr);
    bare->release();
}

} // namespace
