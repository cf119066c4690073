/*
 * Exercises the shared animation cache's loading of plist animation files, built as text with the
 * sprite-sheet fixture's helpers and written out before each load. The fixture registers sprite
 * frames a, b and c in the shared frame cache, so frames named "missing" are the unresolved case.
 * The tests cover the two accepted formats, sprite sheets named in a file's properties and found
 * relative to that file's folder, bad or unsupported input that must add nothing and print
 * nothing, and direct adding, replacing, removing and purging.
 */
#include "render/LKAnimationCache.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKString.h"
#include "platform/LKCommon.h"
#include "render/LKAnimation.h"
#include "render/LKSpriteFrame.h"
#include "render/LKSpriteFrameCache.h"

#include "SpriteSheetFixture.h"

#include <gtest/gtest.h>
#include <string>

using namespace lark;
using namespace lark::testing;

namespace {

// Builds one format-2 frame entry from a sprite frame name, its delay units and any extra keys;
// frameEntry("a", 1) gives a dict with spriteframe a and delayUnits 1.
std::string frameEntry(const std::string& name, double delayUnits, const std::string& more = "")
{
    return "<dict>" + str("spriteframe", name) + real("delayUnits", delayUnits) + more + "</dict>";
}

class AnimationCacheTest : public SpriteSheetTest {
protected:
    void SetUp() override
    {
        SpriteSheetTest::SetUp();
        // A fatal failure in the base setup ends SetUp before the caches are touched.
        if (HasFatalFailure())
            return;
        cache = LKAnimationCache::sharedAnimationCache();
        frames = LKSpriteFrameCache::sharedSpriteFrameCache();
        // All three names share one texture file and rect, so only the names tell them apart; the
        // tests compare the frame pointers got back by name.
        for (const char* name : { "a", "b", "c" })
            frames->addSpriteFrame(LKSpriteFrame::create("a.png", LKRect(0, 0, 1, 1)), name);
    }

    // Looks the animation up again on each call and dereferences it, so callers assert that it
    // exists first.
    LKAnimationFrame* frameAt(const char* animation, unsigned int index)
    {
        return static_cast<LKAnimationFrame*>(
            cache->animationByName(animation)->getFrames()->objectAtIndex(index));
    }

    LKAnimationCache* cache = nullptr;
    LKSpriteFrameCache* frames = nullptr;
};

TEST_F(AnimationCacheTest, Version1WithoutPropertiesSkipsMissingFrames)
{
    writePlist("anim.plist",
        dict("animations",
            dict("walk", array("frames", item("a") + item("missing") + item("b")) + real("delay", 0.25))
                + dict("ghost", array("frames", item("missing")) + real("delay", 0.25))
                + dict("noframes", real("delay", 0.25))));
    cache->addAnimationsWithFile("anim.plist");

    // In walk, the missing frame is dropped and a and b are kept in order.
    LKAnimation* walk = cache->animationByName("walk");
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->getFrames()->count(), 2u);
    EXPECT_EQ(frameAt("walk", 0)->getSpriteFrame(), frames->spriteFrameByName("a"));
    EXPECT_EQ(frameAt("walk", 1)->getSpriteFrame(), frames->spriteFrameByName("b"));
    // Version 1 gives each frame one delay unit, so two kept frames at 0.25 seconds per unit last
    // 0.5 seconds.
    EXPECT_FLOAT_EQ(frameAt("walk", 1)->getDelayUnits(), 1);
    EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.25f);
    EXPECT_FLOAT_EQ(walk->getDuration(), 0.5f);
    // Version 1 entries carry no loop or restore keys; the defaults are one loop and no restore.
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_FALSE(walk->getRestoreOriginalFrame());
    // None of its frames cached: not added.
    EXPECT_EQ(cache->animationByName("ghost"), nullptr);
    // An entry with no frames array is not added either.
    EXPECT_EQ(cache->animationByName("noframes"), nullptr);
}

TEST_F(AnimationCacheTest, Version2ReadsUnitsLoopsRestoreAndNotifications)
{
    // In run, the missing frame and the plain string entry are dropped, leaving a, b and c with 1,
    // 2 and 3 delay units.
    writePlist("anim.plist",
        dict("properties", integer("format", 2))
            + dict("animations",
                dict("run",
                    array("frames",
                        frameEntry("a", 1, dict("notification", str("event", "step")))
                            + frameEntry("missing", 9) + frameEntry("b", 2) + frameEntry("c", 3)
                            + "<string>not a frame</string>")
                        + real("delayPerUnit", 0.05) + integer("loops", 0)
                        + flag("restoreOriginalFrame", true))
                    + dict("once", array("frames", frameEntry("a", 1)) + real("delayPerUnit", 0.1))
                    + dict("empty", array("frames", frameEntry("missing", 1)) + str("loops", ""))
                    + dict("noframes", real("delayPerUnit", 0.1))));
    cache->addAnimationsWithFile("anim.plist");

    LKAnimation* run = cache->animationByName("run");
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->getFrames()->count(), 3u);
    // The units sum to 1 + 2 + 3 = 6, and at 0.05 seconds per unit the duration comes to 0.3.
    EXPECT_FLOAT_EQ(run->getTotalDelayUnits(), 6);
    EXPECT_FLOAT_EQ(run->getDuration(), 0.3f);
    // An explicit loops of 0 is kept as zero rather than turned into the default of one.
    EXPECT_EQ(run->getLoops(), 0u);
    EXPECT_TRUE(run->getRestoreOriginalFrame());
    // The notification dictionary becomes the frame's user info; frames without one have none.
    ASSERT_NE(frameAt("run", 0)->getUserInfo(), nullptr);
    EXPECT_STREQ(frameAt("run", 0)->getUserInfo()->valueForKey("event")->getCString(), "step");
    EXPECT_EQ(frameAt("run", 1)->getUserInfo(), nullptr);
    // Index 2 holds c because the missing frame leaves no gap in the array.
    EXPECT_EQ(frameAt("run", 2)->getSpriteFrame(), frames->spriteFrameByName("c"));

    ASSERT_NE(cache->animationByName("once"), nullptr);
    // once has no loops or restore keys, so it falls back to one loop and no restore.
    EXPECT_EQ(cache->animationByName("once")->getLoops(), 1u);
    EXPECT_FALSE(cache->animationByName("once")->getRestoreOriginalFrame());
    // Added even without frames; an empty loop count means one.
    ASSERT_NE(cache->animationByName("empty"), nullptr);
    EXPECT_EQ(cache->animationByName("empty")->getFrames()->count(), 0u);
    EXPECT_EQ(cache->animationByName("empty")->getLoops(), 1u);
    // Without a frames array the entry is dropped even in version 2.
    EXPECT_EQ(cache->animationByName("noframes"), nullptr);
}

TEST_F(AnimationCacheTest, SheetsLoadFromTheAnimationFolder)
{
    writeImage("anim/hero.png");
    // The sheet's image sits beside it in anim/, and its frames dictionary defines hero1 as a 2 by
    // 2 rect.
    writePlist("anim/hero.plist",
        dict("metadata", integer("format", 1))
            + dict("frames", dict("hero1", str("frame", "{{0,0},{2,2}}"))));
    // The spritesheets list names the sheet without its folder; the integer entry after it must
    // not stop the sheet from loading.
    writePlist("anim/walk.plist",
        dict("properties",
            integer("format", 1) + array("spritesheets", item("hero.plist") + "<integer>1</integer>"))
            + dict("animations", dict("walk", array("frames", item("hero1")) + real("delay", 0.1))));

    // Loading the animation file loads its sheets first, so hero1 exists by the time the walk
    // frame is looked up.
    cache->addAnimationsWithFile("anim/walk.plist");
    ASSERT_NE(frames->spriteFrameByName("hero1"), nullptr);
    ASSERT_NE(cache->animationByName("walk"), nullptr);
    EXPECT_EQ(frameAt("walk", 0)->getSpriteFrame(), frames->spriteFrameByName("hero1"));
}

TEST_F(AnimationCacheTest, DictionaryWithoutFileNameUsesSheetNamesUnchanged)
{
    writeImage("anim/hero.png");
    writePlist("anim/hero.plist",
        dict("metadata", integer("format", 1))
            + dict("frames", dict("hero1", str("frame", "{{0,0},{2,2}}"))));
    writePlist("anim/walk.plist",
        dict("properties", integer("format", 1) + array("spritesheets", item("anim/hero.plist")))
            + dict("animations", dict("walk", array("frames", item("hero1")) + real("delay", 0.1))));

    // With no file path to resolve against, the sheet name is used as written, so here it carries
    // its own anim/ folder.
    cache->addAnimationsWithDictionary(LKDictionary::createWithContentsOfFile("anim/walk.plist"));
    EXPECT_NE(frames->spriteFrameByName("hero1"), nullptr);
    EXPECT_NE(cache->animationByName("walk"), nullptr);
}

TEST_F(AnimationCacheTest, MissingSheetShowsTheFrameCacheMessage)
{
    writePlist("anim/walk.plist",
        dict("properties", integer("format", 2) + array("spritesheets", item("gone.plist")))
            + dict("animations", dict("walk", array("frames", frameEntry("a", 1)))));
    // Compared against the count before loading, since earlier tests may already have shown
    // message boxes.
    const unsigned int boxes = LKLastMessageBox().shownCount;
    cache->addAnimationsWithFile("anim/walk.plist");
    EXPECT_EQ(LKLastMessageBox().shownCount, boxes + 1);
    // The sheet name is joined to the animation file's folder before the frame cache reports it as
    // missing.
    EXPECT_STREQ(LKLastMessageBox().message, "anim/gone.plist");
    // A missing sheet does not stop the animations from loading; walk uses the fixture's frame a.
    EXPECT_NE(cache->animationByName("walk"), nullptr);
}

TEST_F(AnimationCacheTest, UnreadableOrUnsupportedAddsNothing)
{
    const std::string walk = dict("walk", array("frames", item("a")) + real("delay", 0.1));
    // Format 3 is beyond the two accepted versions.
    writePlist("version3.plist", dict("properties", integer("format", 3)) + dict("animations", walk));
    // An empty properties dict gives no format at all.
    writePlist("noformat.plist", dict("properties", "") + dict("animations", walk));
    // The walk entry sits at the top level with no animations key around it.
    writePlist("noanimations.plist", walk);
    // Here animations is a string rather than a dictionary.
    writePlist("notadict.plist", str("animations", "walk"));

    ::testing::internal::CaptureStdout();
    for (const char* file :
        { "version3.plist", "noformat.plist", "noanimations.plist", "notadict.plist", "missing.plist" })
        cache->addAnimationsWithFile(file);
    cache->addAnimationsWithFile(nullptr);
    cache->addAnimationsWithDictionary(nullptr);
    // Every rejection, including null file names and dictionaries, is silent on stdout.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(cache->animationByName("walk"), nullptr);
}

TEST_F(AnimationCacheTest, AddReplacesAndRemoveForgets)
{
    LKAnimation* first = LKAnimation::create();
    LKAnimation* second = LKAnimation::create();
    cache->addAnimation(first, "idle");
    cache->addAnimation(second, "idle");
    // A null animation or a null name is ignored, so second stays stored under idle.
    cache->addAnimation(nullptr, "idle");
    cache->addAnimation(first, nullptr);
    EXPECT_EQ(cache->animationByName("idle"), second);
    EXPECT_EQ(cache->animationByName(nullptr), nullptr);

    // Removing under a null name does nothing and must not fail.
    cache->removeAnimationByName(nullptr);
    cache->removeAnimationByName("idle");
    EXPECT_EQ(cache->animationByName("idle"), nullptr);

    cache->addAnimation(first, "idle");
    // Purging drops the shared cache, so the next sharedAnimationCache call yields one without
    // idle.
    LKAnimationCache::purgeSharedAnimationCache();
    EXPECT_EQ(LKAnimationCache::sharedAnimationCache()->animationByName("idle"), nullptr);
    // The fixture pointer is refreshed, since the cache it held was purged.
    cache = LKAnimationCache::sharedAnimationCache();
}

} // namespace
