/*
 * Exercises LKSpriteFrameCache, the shared registry that loads sprite sheets described as property
 * lists, maps frame names and aliases to LKSpriteFrame objects, and removes them by name, alias,
 * sheet, texture or usage. Each test writes its sheet and images through the SpriteSheetTest
 * fixture, whose helpers build the plist text from small pieces, then loads the sheet and reads
 * frames back by name. A loaded sheet's file name is recorded, so a second load under the same
 * name is skipped. Several tests pin down exactly which removals clear that record, since it
 * decides whether a rewritten file is read again.
 */
#include "render/LKSpriteFrameCache.h"

#include "base/LKDictionary.h"
#include "platform/LKCommon.h"
#include "platform/LKLoadFailureLog.h"
#include "render/LKSpriteFrame.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureCache.h"
#include "scene/LKDirector.h"

#include "SpriteSheetFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace lark;
using namespace lark::testing;

namespace {

// Expected pixel-space values of one frame, laid out in the order the tests' brace initializers
// use.
struct FrameValues {
    float x, y, width, height;
    bool rotated;
    float offsetX, offsetY;
    float originalWidth, originalHeight;
};

// Checks every pixel-space value of a frame; a null frame stops only this helper, so callers that
// go on to use the frame test for null again.
void expectFrame(LKSpriteFrame* frame, const FrameValues& expected)
{
    ASSERT_NE(frame, nullptr);
    const LKRect& rect = frame->getRectInPixels();
    EXPECT_FLOAT_EQ(rect.origin.x, expected.x);
    EXPECT_FLOAT_EQ(rect.origin.y, expected.y);
    EXPECT_FLOAT_EQ(rect.size.width, expected.width);
    EXPECT_FLOAT_EQ(rect.size.height, expected.height);
    EXPECT_EQ(frame->isRotated(), expected.rotated);
    EXPECT_FLOAT_EQ(frame->getOffsetInPixels().x, expected.offsetX);
    EXPECT_FLOAT_EQ(frame->getOffsetInPixels().y, expected.offsetY);
    EXPECT_FLOAT_EQ(frame->getOriginalSizeInPixels().width, expected.originalWidth);
    EXPECT_FLOAT_EQ(frame->getOriginalSizeInPixels().height, expected.originalHeight);
}

// Builds the metadata dictionary holding the given format number; more is placed inside it for
// extra keys such as textureFileName.
std::string metadata(int format, const std::string& more = "")
{
    return dict("metadata", integer("format", format) + more);
}

// A format 1 sheet of frames named with their rect strings.
std::string format1Frames(const std::vector<std::pair<std::string, std::string>>& frames)
{
    // Every frame gets a zero offset and a 1 x 1 source size, so only the rect varies between
    // frames; the rect string is in pixels, as {{x,y},{w,h}}.
    std::string body;
    for (const auto& [name, rect] : frames)
        body += dict(name, str("frame", rect) + str("offset", "{0,0}") + str("sourceSize", "{1,1}"));
    return metadata(1) + dict("frames", body);
}

class SpriteFrameCacheTest : public SpriteSheetTest {
protected:
    void SetUp() override
    {
        SpriteSheetTest::SetUp();
        // A fatal failure in the fixture's own setup stops here, before the cache is touched.
        if (HasFatalFailure())
            return;
        // The cache is a process-wide singleton, kept in a field for the lookup helper below.
        cache = LKSpriteFrameCache::sharedSpriteFrameCache();
    }

    // Lookup by name also resolves aliases, and gives null for an unknown or a null name.
    LKSpriteFrame* frame(const char* name) { return cache->spriteFrameByName(name); }

    LKSpriteFrameCache* cache = nullptr;
};

struct FormatCase {
    const char* label;
    std::string sheet;
    FrameValues expected;
};

// Each case loads one frame f in a different format: format 0 has no metadata and reads plain
// numbers, taking the original size by magnitude so -64 becomes 64; format 1 ignores a rotated
// flag while format 2 reads it; format 3 takes only the origin of textureRect, here 2, 4, and the
// size from spriteSize, 30 by 40.
TEST_F(SpriteFrameCacheTest, EachFormatReadsItsKeys)
{
    const std::vector<FormatCase> cases = {
        { "format 0 without metadata, untrimmed size by magnitude",
            dict("frames",
                dict("f",
                    real("x", 1) + real("y", 2) + real("width", 3) + real("height", 4) + real("offsetX", 1.5)
                        + real("offsetY", -2) + integer("originalWidth", -64)
                        + integer("originalHeight", 32))),
            { 1, 2, 3, 4, false, 1.5f, -2, 64, 32 } },
        { "format 1 is never rotated",
            metadata(1)
                + dict("frames",
                    dict("f",
                        str("frame", "{{10,20},{30,40}}") + str("offset", "{1,2}")
                            + str("sourceSize", "{50,60}") + flag("rotated", true))),
            { 10, 20, 30, 40, false, 1, 2, 50, 60 } },
        { "format 2 reads the rotated flag",
            metadata(2)
                + dict("frames",
                    dict("f",
                        str("frame", "{{10,20},{30,40}}") + str("offset", "{-1,-2}")
                            + str("sourceSize", "{50,60}") + flag("rotated", true))),
            { 10, 20, 30, 40, true, -1, -2, 50, 60 } },
        { "format 3 takes the origin of the texture rect and the sprite size",
            metadata(3)
                + dict("frames",
                    dict("f",
                        str("spriteSize", "{30,40}") + str("spriteOffset", "{3,4}")
                            + str("spriteSourceSize", "{70,80}") + str("textureRect", "{{2,4},{100,100}}")
                            + flag("textureRotated", true))),
            { 2, 4, 30, 40, true, 3, 4, 70, 80 } },
        { "missing values read as zero", metadata(2) + dict("frames", dict("f", "")),
            { 0, 0, 0, 0, false, 0, 0, 0, 0 } },
    };
    writeImage("sheet.png");
    for (const FormatCase& test : cases) {
        SCOPED_TRACE(test.label);
        writePlist("sheet.plist", test.sheet);
        // Clearing the cache before each case also forgets the recorded sheet name; without it the
        // rewritten sheet.plist would be skipped and the first case's frame checked every time.
        cache->removeSpriteFrames();
        cache->addSpriteFramesWithFile("sheet.plist");
        expectFrame(frame("f"), test.expected);
        if (LKSpriteFrame* loaded = frame("f")) {
            // addImage returns the texture the cache already holds for that path, so equal
            // pointers show the frame uses the image named after the sheet.
            EXPECT_EQ(loaded->getTexture(), LKTextureCache::sharedTextureCache()->addImage("sheet.png"));
        }
    }
}

// Covers formats 4 and -1, a sheet with no frames key, a frames entry that is not a dictionary and
// a frame entry that is not a dictionary; none of them adds f.
TEST_F(SpriteFrameCacheTest, UnknownFormatOrNoFramesAddNothing)
{
    writeImage("sheet.png");
    for (const std::string& sheet : { metadata(4) + dict("frames", dict("f", str("frame", "{{0,0},{1,1}}"))),
             metadata(-1) + dict("frames", dict("f", str("frame", "{{0,0},{1,1}}"))), metadata(1),
             metadata(1) + str("frames", "not a dictionary"),
             metadata(1) + dict("frames", str("f", "not a dictionary")) }) {
        SCOPED_TRACE(sheet);
        writePlist("sheet.plist", sheet);
        cache->removeSpriteFrames();
        cache->addSpriteFramesWithFile("sheet.plist");
        EXPECT_EQ(frame("f"), nullptr);
    }
}

// With a content scale of 2 the rect in points is the pixel rect halved: 10, 20, 30, 40 becomes 5,
// 10, 15, 20, while the pixel rect keeps 30 as its width.
TEST_F(SpriteFrameCacheTest, PointsFollowTheContentScale)
{
    LKDirector::sharedDirector()->setContentScaleFactor(2);
    writeImage("sheet.png");
    writePlist("sheet.plist", format1Frames({ { "f", "{{10,20},{30,40}}" } }));
    cache->addSpriteFramesWithFile("sheet.plist");
    ASSERT_NE(frame("f"), nullptr);
    const LKRect& rect = frame("f")->getRect();
    EXPECT_FLOAT_EQ(rect.origin.x, 5);
    EXPECT_FLOAT_EQ(rect.origin.y, 10);
    EXPECT_FLOAT_EQ(rect.size.width, 15);
    EXPECT_FLOAT_EQ(rect.size.height, 20);
    EXPECT_FLOAT_EQ(frame("f")->getRectInPixels().size.width, 30);
}

// The second load uses the same name and is skipped, so b is not added even though the file now
// lists it.
TEST_F(SpriteFrameCacheTest, SheetNameIsReadOnceAndFirstDefinitionWins)
{
    writeImage("sheet.png");
    const std::string fullPath = writePlist("sheet.plist", format1Frames({ { "a", "{{1,1},{1,1}}" } }));
    cache->addSpriteFramesWithFile("sheet.plist");

    writePlist("sheet.plist", format1Frames({ { "a", "{{2,2},{2,2}}" }, { "b", "{{3,3},{3,3}}" } }));
    cache->addSpriteFramesWithFile("sheet.plist");
    EXPECT_EQ(frame("b"), nullptr);

    // Another form of the same path is another sheet name.
    cache->addSpriteFramesWithFile(fullPath.c_str());
    ASSERT_NE(frame("b"), nullptr);
    // Loading through the full path adds b but leaves a as first defined, at 1, 1, 1, 1: a sheet
    // load does not replace a frame name already present.
    expectFrame(frame("a"), { 1, 1, 1, 1, false, 0, 0, 1, 1 });
}

// A texture name in the metadata is resolved inside the sheet's folder, giving ui/sheet.png;
// without one, the sheet's extension is replaced with .png, and a sheet with no extension gets
// .png appended.
TEST_F(SpriteFrameCacheTest, TextureComesFromTheSheetFolder)
{
    LKTextureCache* textures = LKTextureCache::sharedTextureCache();
    writeImage("ui/sheet.png");
    writeImage("ui/a.png");
    writePlist("ui/named.plist",
        metadata(1, str("textureFileName", "sheet.png"))
            + dict("frames", dict("n", str("frame", "{{0,0},{1,1}}"))));
    writePlist("ui/a.plist", format1Frames({ { "plain", "{{0,0},{1,1}}" } }));
    writePlist("ui/noext", format1Frames({ { "bare", "{{0,0},{1,1}}" } }));
    writeImage("ui/noext.png");

    cache->addSpriteFramesWithFile("ui/named.plist");
    cache->addSpriteFramesWithFile("ui/a.plist");
    cache->addSpriteFramesWithFile("ui/noext");
    ASSERT_NE(frame("n"), nullptr);
    ASSERT_NE(frame("plain"), nullptr);
    ASSERT_NE(frame("bare"), nullptr);
    EXPECT_EQ(frame("n")->getTexture(), textures->addImage("ui/sheet.png"));
    EXPECT_EQ(frame("plain")->getTexture(), textures->addImage("ui/a.png"));
    EXPECT_EQ(frame("bare")->getTexture(), textures->addImage("ui/noext.png"));
}

// With the image missing, the texture cache prints one line on stdout and no message box appears,
// unlike a missing sheet.
TEST_F(SpriteFrameCacheTest, MissingTextureAddsNothingAndLeavesTheSheetUnrecorded)
{
    writePlist("sheet.plist", format1Frames({ { "f", "{{0,0},{1,1}}" } }));
    const unsigned int boxes = LKLastMessageBox().shownCount;
    LKLoadFailureLog::reset();
    ::testing::internal::CaptureStdout();
    cache->addSpriteFramesWithFile("sheet.plist");
    // No message box; the texture cache's line names the image.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
        "Lark: LKTextureCache: cannot load the image 'sheet.png': no such file\n");
    EXPECT_EQ(LKLastMessageBox().shownCount, boxes);
    EXPECT_EQ(frame("f"), nullptr);

    // Not recorded: once the texture exists the same name loads.
    writeImage("sheet.png");
    cache->addSpriteFramesWithFile("sheet.plist");
    EXPECT_NE(frame("f"), nullptr);
}

// Only the overload taking just a file name shows a message box for a missing sheet, with the path
// as message and an empty title; the overloads taking a texture or a texture file name add nothing
// and show none.
TEST_F(SpriteFrameCacheTest, MissingSheetShowsItsNameAndAddsNothing)
{
    const unsigned int boxes = LKLastMessageBox().shownCount;
    cache->addSpriteFramesWithFile("ui/missing.plist");
    LKMessageBoxRecord box = LKLastMessageBox();
    EXPECT_EQ(box.shownCount, boxes + 1);
    EXPECT_STREQ(box.message, "ui/missing.plist");
    EXPECT_STREQ(box.title, "");

    // The other loaders skip it silently.
    writeImage("sheet.png");
    LKTexture2D* texture = LKTextureCache::sharedTextureCache()->addImage("sheet.png");
    cache->addSpriteFramesWithFile("ui/missing.plist", texture);
    cache->addSpriteFramesWithFile("ui/missing.plist", "sheet.png");
    EXPECT_EQ(LKLastMessageBox().shownCount, boxes + 1);
}

// A given texture, or a texture file name loaded through the texture cache, replaces the image
// named after the sheet, so both frames end up on other.png.
TEST_F(SpriteFrameCacheTest, GivenTextureOrTextureFileName)
{
    writeImage("other.png");
    LKTexture2D* other = LKTextureCache::sharedTextureCache()->addImage("other.png");
    writePlist("one.plist", format1Frames({ { "one", "{{0,0},{1,1}}" } }));
    writePlist("two.plist", format1Frames({ { "two", "{{0,0},{1,1}}" } }));

    cache->addSpriteFramesWithFile("one.plist", other);
    cache->addSpriteFramesWithFile("two.plist", "other.png");
    ASSERT_NE(frame("one"), nullptr);
    ASSERT_NE(frame("two"), nullptr);
    EXPECT_EQ(frame("one")->getTexture(), other);
    EXPECT_EQ(frame("two")->getTexture(), other);

    // A texture file that does not load adds nothing; so does a null texture.
    writePlist("three.plist", format1Frames({ { "three", "{{0,0},{1,1}}" } }));
    cache->addSpriteFramesWithFile("three.plist", "missing.png");
    cache->addSpriteFramesWithFile("three.plist", static_cast<LKTexture2D*>(nullptr));
    EXPECT_EQ(frame("three"), nullptr);
}

// Loads one format 3 sheet with two frames, hero and other, whose aliases arrays both contain
// another; hero's array also holds an integer that is not a name.
class SpriteFrameCacheAliasTest : public SpriteFrameCacheTest {
protected:
    void SetUp() override
    {
        SpriteFrameCacheTest::SetUp();
        if (HasFatalFailure())
            return;
        writeImage("sheet.png");
        writePlist("sheet.plist",
            metadata(3)
                + dict("frames",
                    dict("hero",
                        str("spriteSize", "{1,1}") + str("textureRect", "{{0,0},{1,1}}")
                            + array("aliases", item("hero_alias") + item("another") + "<integer>5</integer>"))
                        + dict("other",
                            str("spriteSize", "{2,2}") + str("textureRect", "{{1,1},{2,2}}")
                                + array("aliases", item("another")))));
        cache->addSpriteFramesWithFile("sheet.plist");
    }
};

// another resolves to other, the frame listed later, so the later alias replaced the earlier one;
// an unknown name and a null name both give null.
TEST_F(SpriteFrameCacheAliasTest, AliasFindsItsFrameAndALaterAliasReplaces)
{
    ASSERT_NE(frame("hero"), nullptr);
    EXPECT_EQ(frame("hero_alias"), frame("hero"));
    EXPECT_EQ(frame("another"), frame("other"));
    EXPECT_EQ(frame("nothing"), nullptr);
    EXPECT_EQ(frame(nullptr), nullptr);
}

// Removing by an alias takes the frame it names together with that alias, and leaves other in
// place.
TEST_F(SpriteFrameCacheAliasTest, RemovingByAliasTakesFrameAndAliasAndForgetsTheSheets)
{
    cache->removeSpriteFrameByName("hero_alias");
    EXPECT_EQ(frame("hero"), nullptr);
    EXPECT_EQ(frame("hero_alias"), nullptr);
    EXPECT_NE(frame("other"), nullptr);

    // The loaded files were emptied: the sheet loads again.
    cache->addSpriteFramesWithFile("sheet.plist");
    EXPECT_NE(frame("hero"), nullptr);
    // A null name is ignored.
    cache->removeSpriteFrameByName(nullptr);
    cache->removeSpriteFrameByName("other");
    EXPECT_EQ(frame("other"), nullptr);
}

TEST_F(SpriteFrameCacheAliasTest, RemovingTheSheetKeepsAliasesAndForgetsOnlyIt)
{
    writeImage("extra.png");
    writePlist("extra.plist", format1Frames({ { "extra", "{{0,0},{1,1}}" } }));
    cache->addSpriteFramesWithFile("extra.plist");

    cache->removeSpriteFramesFromFile("sheet.plist");
    EXPECT_EQ(frame("hero"), nullptr);
    EXPECT_EQ(frame("other"), nullptr);
    EXPECT_NE(frame("extra"), nullptr);

    // The alias remains and finds the frame once the sheet is back.
    cache->addSpriteFramesWithFile("sheet.plist");
    EXPECT_EQ(frame("hero_alias"), frame("hero"));
    EXPECT_NE(frame("hero"), nullptr);

    // extra.plist is still recorded: loading it again changes nothing even after the file changes.
    writePlist("extra.plist", format1Frames({ { "later", "{{0,0},{1,1}}" } }));
    cache->addSpriteFramesWithFile("extra.plist");
    EXPECT_EQ(frame("later"), nullptr);

    // A sheet that was never loaded, and a null name, remove nothing.
    cache->removeSpriteFramesFromFile("missing.plist");
    cache->removeSpriteFramesFromFile(nullptr);
    EXPECT_NE(frame("extra"), nullptr);
}

// Both frames are retained, so removeUnusedSpriteFrames finds nothing to remove and keeps the
// sheet recorded, which is why the rewritten file is skipped.
TEST_F(SpriteFrameCacheTest, RemoveUnusedKeepsHeldFramesAndForgetsSheetsOnlyWhenSomethingWent)
{
    writeImage("sheet.png");
    writePlist("sheet.plist", format1Frames({ { "a", "{{0,0},{1,1}}" }, { "b", "{{1,1},{1,1}}" } }));
    cache->addSpriteFramesWithFile("sheet.plist");
    LKSpriteFrame* held = frame("a");
    held->retain();
    LKSpriteFrame* other = frame("b");
    other->retain();

    cache->removeUnusedSpriteFrames();
    EXPECT_NE(frame("a"), nullptr);
    // Nothing went: the sheet is still recorded and is not read again.
    writePlist("sheet.plist", format1Frames({ { "c", "{{0,0},{1,1}}" } }));
    cache->addSpriteFramesWithFile("sheet.plist");
    EXPECT_EQ(frame("c"), nullptr);

    // Releasing b leaves the cache as its only holder, so the next pass removes it; since
    // something went, the sheet name is forgotten and the rewritten file with c is read.
    other->release();
    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(frame("a"), held);
    EXPECT_EQ(frame("b"), nullptr);
    cache->addSpriteFramesWithFile("sheet.plist");
    EXPECT_NE(frame("c"), nullptr);
    // The held frame stays under a through the reload; releasing it balances the earlier retain.
    held->release();
}

// A null texture removes nothing; one.png's texture then removes a and b from one.plist and named,
// built from one.png's file name, while c stays and so does nowhere, whose image never loads.
TEST_F(SpriteFrameCacheTest, RemoveByTextureAndByDictionary)
{
    writeImage("one.png");
    writeImage("two.png");
    writePlist("one.plist", format1Frames({ { "a", "{{0,0},{1,1}}" }, { "b", "{{0,0},{1,1}}" } }));
    writePlist("two.plist", format1Frames({ { "c", "{{0,0},{1,1}}" } }));
    cache->addSpriteFramesWithFile("one.plist");
    cache->addSpriteFramesWithFile("two.plist");
    // A frame that holds only a file name is tested through the texture it loads.
    cache->addSpriteFrame(LKSpriteFrame::create("one.png", LKRect(0, 0, 1, 1)), "named");
    cache->addSpriteFrame(LKSpriteFrame::create("missing.png", LKRect(0, 0, 1, 1)), "nowhere");

    cache->removeSpriteFramesFromTexture(nullptr);
    EXPECT_NE(frame("nowhere"), nullptr);
    cache->removeSpriteFramesFromTexture(LKTextureCache::sharedTextureCache()->addImage("one.png"));
    EXPECT_EQ(frame("a"), nullptr);
    EXPECT_EQ(frame("b"), nullptr);
    EXPECT_EQ(frame("named"), nullptr);
    EXPECT_NE(frame("c"), nullptr);
    EXPECT_NE(frame("nowhere"), nullptr);

    // Removing by dictionary takes the frame names listed in the dictionary read from two.plist,
    // so c goes; a null dictionary is ignored.
    LKDictionary* sheet = LKDictionary::createWithContentsOfFile("two.plist");
    ASSERT_NE(sheet, nullptr);
    cache->removeSpriteFramesFromDictionary(sheet);
    cache->removeSpriteFramesFromDictionary(nullptr);
    EXPECT_EQ(frame("c"), nullptr);
}

// A second frame added under f replaces the first, while a null frame or a null name is ignored
// and leaves second in place.
TEST_F(SpriteFrameCacheTest, AddedFrameReplacesAndRemoveAllEmpties)
{
    LKSpriteFrame* first = LKSpriteFrame::create("a.png", LKRect(0, 0, 1, 1));
    LKSpriteFrame* second = LKSpriteFrame::create("b.png", LKRect(0, 0, 1, 1));
    cache->addSpriteFrame(first, "f");
    cache->addSpriteFrame(second, "f");
    cache->addSpriteFrame(nullptr, "f");
    cache->addSpriteFrame(first, nullptr);
    EXPECT_EQ(frame("f"), second);

    writeImage("sheet.png");
    writePlist("sheet.plist", format1Frames({ { "s", "{{0,0},{1,1}}" } }));
    cache->addSpriteFramesWithFile("sheet.plist");
    // removeSpriteFrames empties the cache and forgets the loaded sheet names, so sheet.plist
    // loads again afterwards.
    cache->removeSpriteFrames();
    EXPECT_EQ(frame("f"), nullptr);
    EXPECT_EQ(frame("s"), nullptr);
    cache->addSpriteFramesWithFile("sheet.plist");
    EXPECT_NE(frame("s"), nullptr);
}

// The shared cache is the same object on each call until purged; the purge drops its frames, and
// the next call returns a cache without f.
TEST_F(SpriteFrameCacheTest, SharedCacheIsMadeOnceAndPurged)
{
    EXPECT_EQ(LKSpriteFrameCache::sharedSpriteFrameCache(), cache);
    cache->addSpriteFrame(LKSpriteFrame::create("a.png", LKRect(0, 0, 1, 1)), "f");
    LKSpriteFrameCache::purgeSharedSpriteFrameCache();
    EXPECT_EQ(LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("f"), nullptr);
}

} // namespace
