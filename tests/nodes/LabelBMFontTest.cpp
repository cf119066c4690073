/*
 * Tests LKLabelBMFont laying out text with the fixture font. Bytes with a definition become sprite
 * children tagged by their index in the string, placed from a pen that moves by advances and
 * kerning. The label's content size follows the lines, and its width and alignment can break and
 * shift them. Sprites are kept by tag across setString calls, and unused ones are hidden. glyph
 * fetches a tag's sprite and laidOut returns the text with the line feeds layout added.
 */
#include "BMFontFixture.h"

#include "base/LKArray.h"
#include "nodes/LKBMFontConfiguration.h"
#include "nodes/LKLabelBMFont.h"
#include "render/LKSprite.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;

namespace {

class LabelBMFontTest : public lark::testing::BMFontTest {
protected:
    static LKSprite* glyph(LKLabelBMFont* label, int index)
    {
        // Tag i is the sprite of byte i; line feeds and bytes without a definition have none, and
        // null comes back for them.
        return static_cast<LKSprite*>(label->getChildByTag(index));
    }

    // The x of each visible character sprite, by tag.
    static std::vector<float> xs(LKLabelBMFont* label, int count)
    {
        std::vector<float> result;
        for (int i = 0; i < count; ++i) {
            LKSprite* sprite = glyph(label, i);
            // -1 marks a tag with no sprite or a hidden one.
            result.push_back(sprite && sprite->isVisible() ? sprite->getPosition().x : -1);
        }
        return result;
    }

    static std::string laidOut(LKLabelBMFont* label)
    {
        std::vector<unsigned short> units = label->getLaidOutString();
        // Each 16-bit unit narrows back to one char, enough for the plain ASCII of these tests.
        return std::string(units.begin(), units.end());
    }
};

TEST_F(LabelBMFontTest, PlacesEachGlyphByItsOffsetsAndAdvance)
{
    LKLabelBMFont* label = LKLabelBMFont::create("Aab", "fonts/plain.fnt");
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getFntFile(), "fonts/plain.fnt");
    EXPECT_EQ(label->getAlignment(), kLKTextAlignmentLeft);
    // A new label has automatic width and left alignment.
    EXPECT_FLOAT_EQ(label->getWidth(), kLKLabelAutomaticWidth);
    EXPECT_TRUE(label->getAnchorPoint().equals(LKPoint(0.5f, 0.5f)));
    EXPECT_EQ(label->getChildrenCount(), 3u);

    // For i = 2 the pen stands at 20, so the centre lies at 24; y is 10 - 1 - 4 = 5.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        LKSprite* sprite = glyph(label, i);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getZOrder(), i);
        // x: pen + x offset 0 + half the width; y: (line height - y offset 1) - half the height.
        EXPECT_TRUE(sprite->getPosition().equals(LKPoint(i * 10 + 4.0f, 5)));
        EXPECT_TRUE(sprite->getContentSize().equals(LKSize(8, 8)));
    }
    // 'a' is index 3 of kGlyphs, so its rectangle starts at x = 24.
    EXPECT_TRUE(glyph(label, 1)->getTextureRect().equals(LKRect(24, 0, 8, 8)));
    // Three advances of 10 and one line of 10.
    EXPECT_TRUE(label->getContentSize().equals(LKSize(30, 10)));
}

TEST_F(LabelBMFontTest, LineFeedsMoveThePenDownAndOnlyInnerOnesAddLines)
{
    // A trailing line feed adds no line, while each inner one adds 10 to the height. The last
    // glyph sits on the bottom line at y 5, and its tag counts the line feeds, so "a\n\nb" puts b
    // at tag 3.
    const struct {
        const char* text;
        float height;
        LKPoint lastGlyph;
        int lastTag;
    } cases[] = {
        { "a", 10, LKPoint(4, 5), 0 },
        { "a\n", 10, LKPoint(4, 5), 0 },
        { "a\nb", 20, LKPoint(4, 5), 2 },
        { "a\n\nb", 30, LKPoint(4, 5), 3 },
        { "ab\nb", 20, LKPoint(4, 5), 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LKLabelBMFont* label = LKLabelBMFont::create(c.text, "fonts/plain.fnt");
        ASSERT_NE(label, nullptr);
        EXPECT_FLOAT_EQ(label->getContentSize().height, c.height);
        ASSERT_NE(glyph(label, c.lastTag), nullptr);
        EXPECT_TRUE(glyph(label, c.lastTag)->getPosition().equals(c.lastGlyph));
        // The first line sits at the top.
        EXPECT_FLOAT_EQ(glyph(label, 0)->getPosition().y, c.height - 5);
        // Line feeds have no sprite.
        for (int i = 0; c.text[i]; ++i) {
            if (c.text[i] == '\n') {
                EXPECT_EQ(label->getChildByTag(i), nullptr);
            }
        }
    }
}

TEST_F(LabelBMFontTest, KerningMovesTheSecondGlyphAndShrinksTheWidth)
{
    LKLabelBMFont* plain = LKLabelBMFont::create("AV", "fonts/plain.fnt");
    LKLabelBMFont* kerned = LKLabelBMFont::create("AV", "fonts/test.fnt");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(kerned, nullptr);
    EXPECT_EQ(kerned->kerningAmountForFirst('A', 'V'), -2);
    EXPECT_EQ(plain->kerningAmountForFirst('A', 'V'), 0);
    // With kerning, V starts 2 pixels left, and the width shrinks by the same 2.
    EXPECT_FLOAT_EQ(glyph(kerned, 1)->getPosition().x, glyph(plain, 1)->getPosition().x - 2);
    EXPECT_FLOAT_EQ(kerned->getContentSize().width, plain->getContentSize().width - 2);
    // Kerning follows pairs in order only.
    kerned->setString("VA");
    // There is no V-A pair, so A sits at pen 10 plus half its width: 14.
    EXPECT_FLOAT_EQ(glyph(kerned, 1)->getPosition().x, 14);
}

TEST_F(LabelBMFontTest, ShortAdvanceOfTheLastGlyphWidensTheLabel)
{
    // "w" 12 pixels wide advances only 9.
    writeFont("fonts/wide.fnt",
        fontText(
            "page.png", false, "char id=119 x=0 y=0 width=12 height=8 xoffset=0 yoffset=1 xadvance=9\n"));
    LKLabelBMFont* label = LKLabelBMFont::create("aw", "fonts/wide.fnt");
    ASSERT_NE(label, nullptr);
    // In "aw", a advances 10 and w advances 9, but w's picture is 12 wide and reaches 22, so the
    // width is that right edge.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 10 + 9 + 3);
    label->setString("wa");
    // In "wa", a ends at 9 + 8 = 17, inside the pen's 19, so the pen gives the width.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 19);
}

TEST_F(LabelBMFontTest, MissingCharactersAndBadTextShowNothingForThem)
{
    LKLabelBMFont* label = LKLabelBMFont::create("a?b", "fonts/plain.fnt");
    ASSERT_NE(label, nullptr);
    // '?' has no definition, so tag 1 has no sprite.
    EXPECT_EQ(label->getChildByTag(1), nullptr);
    // No advance, no kerning change: b follows a directly.
    EXPECT_FLOAT_EQ(glyph(label, 2)->getPosition().x, 14);
    // Two advances of 10.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 20);

    label->setString("a\xff\xfe");
    // Invalid UTF-8 is stored as given but lays out nothing, not even the valid 'a', whose earlier
    // sprite is hidden.
    EXPECT_STREQ(label->getString(), "a\xff\xfe");
    EXPECT_TRUE(label->getContentSize().equals(LKSizeZero));
    EXPECT_FALSE(glyph(label, 0)->isVisible());
    label->setString(nullptr);
    // A null string reads back as empty.
    EXPECT_STREQ(label->getString(), "");
}

TEST_F(LabelBMFontTest, SpritesAreReusedByIndexAndHiddenWhenUnused)
{
    LKLabelBMFont* label = LKLabelBMFont::create("abcd", "fonts/plain.fnt");
    ASSERT_NE(label, nullptr);
    LKSprite* first = glyph(label, 0);
    label->setString("xy");
    // Shortening keeps all four sprites.
    EXPECT_EQ(label->getChildrenCount(), 4u);
    EXPECT_EQ(glyph(label, 0), first);
    EXPECT_TRUE(glyph(label, 1)->isVisible());
    EXPECT_FALSE(glyph(label, 2)->isVisible());
    EXPECT_FALSE(glyph(label, 3)->isVisible());
    // Sprite 0 now shows 'x', index 26 of kGlyphs, at x = 208.
    EXPECT_TRUE(glyph(label, 0)->getTextureRect().equals(LKRect(8 * 26, 0, 8, 8)));
    label->setString("abcdef");
    // Sprites for tags 4 and 5 are added, and the first stays the same object.
    EXPECT_EQ(label->getChildrenCount(), 6u);
    EXPECT_EQ(glyph(label, 0), first);
    EXPECT_TRUE(glyph(label, 3)->isVisible());
}

TEST_F(LabelBMFontTest, LinesBreakAtWhiteSpaceOrInsideWordsWhenAsked)
{
    // Each byte is 10 wide, so "hello world" at 110 does not fit in 100 and breaks at the space. A
    // single word wider than the width breaks, after ten bytes at 100, only with
    // setLineBreakWithoutSpace. A width of 5 puts each glyph on its own line, and automatic width
    // does not break.
    const struct {
        const char* name;
        const char* text;
        float width;
        bool withoutSpace;
        const char* lines;
    } cases[] = {
        { "fits", "hello", 100, false, "hello" },
        { "second word beyond the width", "hello world", 100, false, "hello\nworld" },
        { "automatic width", "hello world", kLKLabelAutomaticWidth, false, "hello world" },
        { "long word stays whole", "abcdefghijkl", 100, false, "abcdefghijkl" },
        { "long word breaks when asked", "abcdefghijkl", 100, true, "abcdefghij\nkl" },
        { "narrower than one glyph", "abc", 5, true, "a\nb\nc" },
        { "existing line feed", "ab\ncd", 100, false, "ab\ncd" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LKLabelBMFont* label = LKLabelBMFont::create("", "fonts/plain.fnt");
        ASSERT_NE(label, nullptr);
        label->setLineBreakWithoutSpace(c.withoutSpace);
        label->setWidth(c.width);
        // Width and break mode are set first, so this call lays out with them.
        label->setString(c.text);
        EXPECT_EQ(laidOut(label), c.lines);
        // Only the laid-out text changes; getString returns the input.
        EXPECT_STREQ(label->getString(), c.text);
    }
}

TEST_F(LabelBMFontTest, NewGlyphsTakeTheLabelsColourAndOpacity)
{
    LKLabelBMFont* label = LKLabelBMFont::create("a", "fonts/plain.fnt");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isOpacityModifyRGB());
    label->setColor({ 0, 0, 200 });
    label->setOpacity(128);
    // Glyphs made after colour and opacity were set take them too.
    label->setString("ab");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        LKSprite* sprite = glyph(label, i);
        EXPECT_EQ(sprite->getDisplayedOpacity(), 128);
        const lkColor3B& color = sprite->getDisplayedColor();
        EXPECT_EQ(RGBA({ color.r, color.g, color.b, 0 }), RGBA({ 0, 0, 200, 0 }));
        // Premultiplied glyphs darken with their opacity.
        const lkColor4B& vertex = sprite->getQuad().bl.colors;
        // Blue 200 times 128 / 255 is 100.4, stored as 100.
        EXPECT_EQ(RGBA({ vertex.r, vertex.g, vertex.b, vertex.a }), RGBA({ 0, 0, 100, 128 }));
    }
}

TEST_F(LabelBMFontTest, ChildrenOfOtherTagsDoNotDisturbLineBreaking)
{
    LKLabelBMFont* label = LKLabelBMFont::create("hello world", "fonts/plain.fnt");
    ASSERT_NE(label, nullptr);
    // Tags -1 and 1000 fall outside 0..10, the tags of "hello world".
    for (int tag : { -1, 1000 }) {
        LKSprite* extra = new LKSprite();
        extra->initWithTexture(label->getTexture(), LKRect(0, 0, 8, 8));
        label->addChild(extra, 0, tag);
        extra->release();
    }
    label->setWidth(100);
    // The extra children do not count as glyphs when the line is broken.
    EXPECT_EQ(laidOut(label), "hello\nworld");
    // Both lines are 48 wide in a label 50 wide.
    label->setAlignment(kLKTextAlignmentRight);
    // 'w' (tag 6) moves from 4 to the right by 50 - 48 = 2.
    EXPECT_FLOAT_EQ(glyph(label, 6)->getPosition().x, 6);
}

TEST_F(LabelBMFontTest, BrokenLinesAreLaidOutAgain)
{
    LKLabelBMFont* label = LKLabelBMFont::create("hello world", "fonts/plain.fnt", 100);
    ASSERT_NE(label, nullptr);
    // Two lines of 10; the width is the longer line's five advances, 50, not the 100 asked for.
    EXPECT_TRUE(label->getContentSize().equals(LKSize(50, 20)));
    // "w" starts the second line; the break replaced the space.
    ASSERT_NE(glyph(label, 6), nullptr);
    EXPECT_TRUE(glyph(label, 6)->getPosition().equals(LKPoint(4, 5)));
    // 'h' stays on the top line, 10 higher.
    EXPECT_TRUE(glyph(label, 0)->getPosition().equals(LKPoint(4, 15)));

    // Scaling makes the glyphs wider than the width allows.
    label->setWidth(kLKLabelAutomaticWidth);
    label->setString("ab cd");
    label->setWidth(50);
    // Five advances of 10 fit exactly in 50.
    EXPECT_EQ(laidOut(label), "ab cd");
    label->setScale(2);
    // At scale 2 the line takes 100, more than 50, so it breaks at the space.
    EXPECT_EQ(laidOut(label), "ab\ncd");
    label->setScaleX(1);
    // scaleY is still 2, yet the line fits again, so only the horizontal scale is compared.
    EXPECT_EQ(laidOut(label), "ab cd");
}

TEST_F(LabelBMFontTest, AlignmentShiftsEachLineInsideTheLabelWidth)
{
    const struct {
        LKTextAlignment alignment;
        float firstLine;
        float secondLine;
    } cases[] = {
        // Line widths: 48 and 18 in a label 50 wide.
        { kLKTextAlignmentLeft, 4, 4 },
        { kLKTextAlignmentCenter, 5, 20 },
        { kLKTextAlignmentRight, 6, 36 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        LKLabelBMFont* label
            = LKLabelBMFont::create("hello\nhi", "fonts/plain.fnt", kLKLabelAutomaticWidth, c.alignment);
        ASSERT_NE(label, nullptr);
        EXPECT_FLOAT_EQ(label->getContentSize().width, 50);
        // Centre: (50 - 48) / 2 = 1 gives 5, and (50 - 18) / 2 = 16 gives 20; right alignment
        // shifts by the full 2 and 32.
        EXPECT_FLOAT_EQ(glyph(label, 0)->getPosition().x, c.firstLine);
        // Tag 6 is the 'h' of "hi", after "hello" and the line feed at 5.
        EXPECT_FLOAT_EQ(glyph(label, 6)->getPosition().x, c.secondLine);
        EXPECT_FLOAT_EQ(glyph(label, 7)->getPosition().x, c.secondLine + 10);
    }

    LKLabelBMFont* label = LKLabelBMFont::create("hello\nhi", "fonts/plain.fnt");
    // Changing the alignment after creation lays the lines out again.
    label->setAlignment(kLKTextAlignmentRight);
    EXPECT_FLOAT_EQ(glyph(label, 6)->getPosition().x, 36);
    label->setAlignment(kLKTextAlignmentLeft);
    EXPECT_FLOAT_EQ(glyph(label, 6)->getPosition().x, 4);
}

TEST_F(LabelBMFontTest, AnchorPointLaysOutAgainOnlyWhenItChanges)
{
    LKLabelBMFont* label = LKLabelBMFont::create("ab", "fonts/plain.fnt");
    ASSERT_NE(label, nullptr);
    glyph(label, 0)->setPosition(LKPoint(100, 100));
    label->setAnchorPoint(LKPoint(0.5f, 0.5f));
    // Setting the anchor the label already has changes nothing, so the moved sprite stays put.
    EXPECT_TRUE(glyph(label, 0)->getPosition().equals(LKPoint(100, 100)));
    label->setAnchorPoint(LKPoint(0, 0));
    // A different anchor lays out again and restores the glyph's place.
    EXPECT_TRUE(glyph(label, 0)->getPosition().equals(LKPoint(4, 5)));
    EXPECT_TRUE(label->getAnchorPoint().equals(LKPointZero));
}

TEST_F(LabelBMFontTest, ImageOffsetAndContentScaleMoveTheGlyphRectangles)
{
    LKLabelBMFont* offset = LKLabelBMFont::create(
        "a", "fonts/plain.fnt", kLKLabelAutomaticWidth, kLKTextAlignmentLeft, LKPoint(1, 2));
    ASSERT_NE(offset, nullptr);
    // The offset (1, 2) is added to the rectangle of 'a' at (24, 0).
    EXPECT_TRUE(glyph(offset, 0)->getTextureRect().equals(LKRect(25, 2, 8, 8)));

    director->setContentScaleFactor(2);
    LKLabelBMFont* scaled = LKLabelBMFont::create("ab", "fonts/plain.fnt");
    ASSERT_NE(scaled, nullptr);
    // At scale 2 the rectangle in points halves: 24 / 2 = 12 and 8 / 2 = 4.
    EXPECT_TRUE(glyph(scaled, 0)->getTextureRect().equals(LKRect(12, 0, 4, 4)));
    // b's pen is 10 / 2 = 5, plus half of 4 gives 7; y is 5 - 0.5 - 2 = 2.5.
    EXPECT_TRUE(glyph(scaled, 1)->getPosition().equals(LKPoint(7, 2.5f)));
    // Two advances of 5 and a line of 5.
    EXPECT_TRUE(scaled->getContentSize().equals(LKSize(10, 5)));
}

TEST_F(LabelBMFontTest, LabelWithoutFontShowsNothingUntilItGetsOne)
{
    LKLabelBMFont* label = LKLabelBMFont::create();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getConfiguration(), nullptr);
    EXPECT_STREQ(label->getFntFile(), "");
    label->setString("ab");
    // Without a configuration nothing is laid out.
    EXPECT_EQ(label->getChildrenCount(), 0u);
    EXPECT_TRUE(label->getContentSize().equals(LKSizeZero));

    // A font that does not load leaves the label as it is.
    label->setFntFile("fonts/none.fnt");
    EXPECT_EQ(label->getConfiguration(), nullptr);
    label->setFntFile(nullptr);

    label->setFntFile("fonts/plain.fnt");
    EXPECT_STREQ(label->getFntFile(), "fonts/plain.fnt");
    EXPECT_NE(label->getConfiguration(), nullptr);
    // The string set earlier is kept and laid out once a font loads.
    EXPECT_EQ(label->getChildrenCount(), 2u);
    EXPECT_TRUE(label->getContentSize().equals(LKSize(20, 10)));
    // The label's texture is the cache entry under the page's full path.
    EXPECT_EQ(label->getTexture(),
        LKTextureCache::sharedTextureCache()->textureForKey(
            LKFileUtils::sharedFileUtils()->fullPathForFilename("fonts/page.png").c_str()));
}

TEST_F(LabelBMFontTest, FontsThatDoNotLoadGiveNoLabel)
{
    // A description whose page image does not exist.
    writeFont("fonts/nopage.fnt", fontText("missing.png", false));
    const char* files[] = { "fonts/none.fnt", "fonts/nopage.fnt" };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        // A missing file and a missing page both give no label.
        EXPECT_EQ(LKLabelBMFont::create("a", file), nullptr);
    }
    // The description itself loaded and stays cached.
    EXPECT_NE(FNTConfigLoadFile("fonts/nopage.fnt"), nullptr);
}

TEST_F(LabelBMFontTest, DrawsEachGlyphFromThePageInOneCall)
{
    LKScene* scene = LKScene::create();
    LKLabelBMFont* label = LKLabelBMFont::create("AV", "fonts/plain.fnt");
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(LKPointZero);
    label->setPosition(LKPoint(10, 10));
    scene->addChild(label);
    const unsigned int before = g_uNumberOfDraws;
    Framebuffer frame = render(scene);
    // Both glyphs come from one page and are drawn together.
    EXPECT_EQ(g_uNumberOfDraws - before, 1u);
    // A covers x 10..17 and y 11..18 (its y offset of 1 from the top of a 10-pixel line), V x 20..27.
    EXPECT_EQ(frame.at(13, 15), RGBA({ 255, 0, 0, 255 }));
    EXPECT_EQ(frame.at(23, 15), RGBA({ 0, 255, 0, 255 }));
    // x 18 falls between A, ending at 17, and V, starting at 20.
    EXPECT_EQ(frame.at(18, 15), RGBA({ 0, 0, 0, 255 }));
    // y 10 lies below A, which starts at 11.
    EXPECT_EQ(frame.at(13, 10), RGBA({ 0, 0, 0, 255 }));

    // Colour and opacity reach the glyphs, which were made before they changed.
    label->setColor({ 0, 0, 255 });
    label->setString("a");
    frame = render(nullptr);
    // The white page pixels of 'a' take the blue of the label.
    EXPECT_EQ(frame.at(13, 15), RGBA({ 0, 0, 255, 255 }));
    // Tag 1 is now hidden, so V's place is empty.
    EXPECT_EQ(frame.at(23, 15), RGBA({ 0, 0, 0, 255 }));
}

} // namespace
