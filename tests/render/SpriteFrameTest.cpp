/*
 * Tests sprite frames: how a rect, offset and untrimmed size given in points or in pixels convert
 * through the director's content scale, how a frame made from a texture retains it while a frame
 * made from a file name looks the texture up in the cache, and what copy() carries over. Each test
 * runs with its own autorelease pool and a temporary folder as the bundle. releaseObjects purges
 * the pool, the texture cache and the file utilities, and sets the content scale back to 1, so no
 * state carries into the next test.
 */
#include "render/LKSpriteFrame.h"

#include "base/LKAutoreleasePool.h"
#include "base/LKFileUtils.h"
#include "platform/LKFileUtilsLinux.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureCache.h"
#include "scene/LKDirector.h"

#include "../platform/ImageFixtures.h"
#include "TemporaryFolder.h"
#include "TextureTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using namespace lark;

namespace {

void expectRect(const LKRect& actual, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(actual.origin.x, x);
    EXPECT_FLOAT_EQ(actual.origin.y, y);
    EXPECT_FLOAT_EQ(actual.size.width, w);
    EXPECT_FLOAT_EQ(actual.size.height, h);
}

class SpriteFrameTest : public lark::testing::TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // If the base setup failed fatally the test will not run, so the pool and the bundle path
        // are left untouched.
        if (HasFatalFailure())
            return;
        // Objects the tests autorelease go into this pool, and purgePoolManager in releaseObjects
        // drains it.
        LKPoolManager::sharedPoolManager()->push();
        // Relative file names given to the texture cache then resolve inside the temporary folder.
        LKFileUtilsLinux::setBundlePath(bundle.path());
    }

    void releaseObjects() override
    {
        LKPoolManager::purgePoolManager();
        // The first test below sets a scale of 2; putting it back to 1 keeps later tests from
        // converting with it.
        LKDirector::sharedDirector()->setContentScaleFactor(1);
        LKTextureCache::purgeSharedTextureCache();
        LKFileUtils::purgeFileUtils();
        LKFileUtilsLinux::setBundlePath("");
    }

    LKTexture2D* cachedTexture(const char* name)
    {
        // Writes a 2 x 2 PNG whose 16 RGBA bytes are all 200, then loads it. The cache keeps the
        // texture alive, so tests can read its retain count as a baseline.
        bundle.write(name, fixtures::makeRgbaPng(2, 2, std::vector<unsigned char>(16, 200)));
        return LKTextureCache::sharedTextureCache()->addImage(name);
    }

    TemporaryFolder bundle;
};

TEST_F(SpriteFrameTest, PointsAndPixelsFollowTheContentScale)
{
    // With a scale of 2, every value in points doubles in pixels: the rect (1, 2, 3, 4) gives (2,
    // 4, 6, 8).
    LKDirector::sharedDirector()->setContentScaleFactor(2);

    // Without an explicit offset or size, the offset is zero and the untrimmed size equals the
    // rect's size.
    LKSpriteFrame* inPoints = LKSpriteFrame::create("a.png", LKRect(1, 2, 3, 4));
    expectRect(inPoints->getRectInPixels(), 2, 4, 6, 8);
    expectRect(inPoints->getRect(), 1, 2, 3, 4);
    EXPECT_FALSE(inPoints->isRotated());
    EXPECT_TRUE(inPoints->getOffsetInPixels().equals(LKPointZero));
    EXPECT_TRUE(inPoints->getOriginalSizeInPixels().equals(LKSize(6, 8)));
    EXPECT_TRUE(inPoints->getOriginalSize().equals(LKSize(3, 4)));

    // This overload takes pixels, so the points forms are halved: rect (10, 20, 30, 40) gives (5,
    // 10, 15, 20), offset (4, -6) gives (2, -3) and size (50, 60) gives (25, 30).
    LKSpriteFrame* inPixels
        = LKSpriteFrame::create("a.png", LKRect(10, 20, 30, 40), true, LKPoint(4, -6), LKSize(50, 60));
    expectRect(inPixels->getRect(), 5, 10, 15, 20);
    EXPECT_TRUE(inPixels->isRotated());
    EXPECT_TRUE(inPixels->getOffset().equals(LKPoint(2, -3)));
    EXPECT_TRUE(inPixels->getOriginalSize().equals(LKSize(25, 30)));

    // The rect and offset setters keep both forms; the untrimmed size setters only their own.
    inPixels->setRect(LKRect(1, 1, 2, 2));
    expectRect(inPixels->getRectInPixels(), 2, 2, 4, 4);
    inPixels->setRectInPixels(LKRect(8, 8, 8, 8));
    expectRect(inPixels->getRect(), 4, 4, 4, 4);
    inPixels->setOffset(LKPoint(1, 2));
    EXPECT_TRUE(inPixels->getOffsetInPixels().equals(LKPoint(2, 4)));
    inPixels->setOffsetInPixels(LKPoint(6, 6));
    EXPECT_TRUE(inPixels->getOffset().equals(LKPoint(3, 3)));
    inPixels->setOriginalSize(LKSize(1, 1));
    EXPECT_TRUE(inPixels->getOriginalSizeInPixels().equals(LKSize(50, 60)));
    inPixels->setOriginalSizeInPixels(LKSize(7, 7));
    EXPECT_TRUE(inPixels->getOriginalSize().equals(LKSize(1, 1)));
}

TEST_F(SpriteFrameTest, TextureIsRetainedAndReplaced)
{
    LKTexture2D* first = cachedTexture("first.png");
    LKTexture2D* second = cachedTexture("second.png");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The baseline includes the cache's own reference, so the checks below measure only what the
    // frame adds.
    const unsigned int firstCount = first->retainCount();

    LKSpriteFrame* frame = LKSpriteFrame::createWithTexture(first, LKRect(0, 0, 2, 2));
    EXPECT_EQ(frame->getTexture(), first);
    EXPECT_EQ(first->retainCount(), firstCount + 1);
    // Setting the texture it already holds changes no count. Switching to another texture releases
    // the old one, which brings first back to its baseline.
    frame->setTexture(first);
    EXPECT_EQ(first->retainCount(), firstCount + 1);
    frame->setTexture(second);
    EXPECT_EQ(first->retainCount(), firstCount);
    EXPECT_EQ(frame->getTexture(), second);
    // A null texture is accepted and is reported back as null.
    frame->setTexture(nullptr);
    EXPECT_EQ(frame->getTexture(), nullptr);
}

TEST_F(SpriteFrameTest, FileNameFrameAsksTheTextureCacheEachTime)
{
    LKTexture2D* texture = cachedTexture("named.png");
    const unsigned int count = texture->retainCount();

    // A frame made from a name keeps only the name, and getTexture asks the texture cache for it
    // on each call.
    LKSpriteFrame* frame = LKSpriteFrame::create("named.png", LKRect(0, 0, 1, 1));
    EXPECT_EQ(frame->getTexture(), texture);
    // Not kept by the frame.
    EXPECT_EQ(texture->retainCount(), count);
    EXPECT_EQ(frame->getTextureFilename(), "named.png");

    // A name the cache cannot load, an empty name and a null pointer each still give a frame; only
    // its texture is null.
    EXPECT_EQ(LKSpriteFrame::create("missing.png", LKRect(0, 0, 1, 1))->getTexture(), nullptr);
    EXPECT_EQ(LKSpriteFrame::create("", LKRect(0, 0, 1, 1))->getTexture(), nullptr);
    EXPECT_EQ(LKSpriteFrame::create(nullptr, LKRect(0, 0, 1, 1))->getTexture(), nullptr);
}

TEST_F(SpriteFrameTest, CopyKeepsPixelValuesTextureAndFileName)
{
    LKTexture2D* texture = cachedTexture("copied.png");
    LKSpriteFrame* frame
        = LKSpriteFrame::createWithTexture(texture, LKRect(1, 2, 3, 4), true, LKPoint(5, 6), LKSize(7, 8));

    // copy() returns an object owned by the caller, with one retain and no pending autorelease, so
    // it is released explicitly below.
    auto* copy = static_cast<LKSpriteFrame*>(frame->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, frame);
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(copy->autoreleaseCount(), 0u);
    // The copy keeps the pixel values exactly as given; the content scale here is 1.
    expectRect(copy->getRectInPixels(), 1, 2, 3, 4);
    EXPECT_TRUE(copy->isRotated());
    EXPECT_TRUE(copy->getOffsetInPixels().equals(LKPoint(5, 6)));
    EXPECT_TRUE(copy->getOriginalSizeInPixels().equals(LKSize(7, 8)));
    EXPECT_EQ(copy->getTexture(), texture);
    copy->release();

    // A copy of a name-based frame keeps the name, so it finds the same cached texture.
    LKSpriteFrame* named = LKSpriteFrame::create("copied.png", LKRect(0, 0, 1, 1));
    auto* namedCopy = static_cast<LKSpriteFrame*>(named->copy());
    EXPECT_EQ(namedCopy->getTextureFilename(), "copied.png");
    EXPECT_EQ(namedCopy->getTexture(), texture);
    namedCopy->release();
}

} // namespace
