/*
 * Exercises the bitmap-font description parser and the cache behind FNTConfigLoadFile. Most tests
 * hand description text straight to initWithText, along with a path whose folder is joined to the
 * page file name. They then read back padding, line height, atlas name, glyph definitions and
 * kerning. The rest load files that the BMFontTest fixture wrote under res/ and compare the
 * pointers the cache returns, including a label that keeps the configuration it loaded after the
 * cache is purged.
 */
#include "BMFontFixture.h"

#include "base/LKAutoreleasePool.h"
#include "nodes/LKBMFontConfiguration.h"
#include "nodes/LKLabelBMFont.h"

#include <gtest/gtest.h>

#include <regex>

using namespace lark;
using lark::testing::kGlyphs;

namespace {

class BMFontConfigurationTest : public lark::testing::BMFontTest { };

// Each search resumes just past the inserted text. Replacing "\n" with "\r\n" therefore restarts
// at + 2, after the new pair, and never finds the "\n" it just wrote. The input is taken by value
// and returned changed.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST_F(BMFontConfigurationTest, ReadsPaddingHeightPageGlyphsAndKerningsWithEitherLineEnd)
{
    const std::string unix = fontText("page.png", true);
    // Every line end of the same description becomes "\r\n", so both passes of the loop must give
    // identical results.
    const std::string windows = replaceAll(unix, "\n", "\r\n");
    // Iterating over pointers lets the trace label tell the two texts apart by address.
    for (const std::string* text : { &unix, &windows }) {
        SCOPED_TRACE(text == &unix ? "line feeds" : "carriage returns and line feeds");
        LKBMFontConfiguration configuration;
        std::string error;
        // "fonts/a.fnt" is never written to disk; initWithText only takes its folder to build the
        // atlas name, and the error text is streamed if parsing fails.
        ASSERT_TRUE(configuration.initWithText(text->data(), text->size(), "fonts/a.fnt", &error)) << error;

        // padding=1,4,3,2 is top, right, bottom, left.
        EXPECT_EQ(configuration.getPadding().top, 1);
        EXPECT_EQ(configuration.getPadding().right, 4);
        EXPECT_EQ(configuration.getPadding().bottom, 3);
        EXPECT_EQ(configuration.getPadding().left, 2);
        EXPECT_EQ(configuration.getCommonHeight(), 10);
        // The page line names "page.png"; joined with the folder of "fonts/a.fnt" it becomes
        // "fonts/page.png".
        EXPECT_EQ(configuration.getAtlasName(), "fonts/page.png");

        ASSERT_NE(configuration.getCharacterSet(), nullptr);
        // One definition per byte of kGlyphs, 29 in all, counting the space that has no picture.
        EXPECT_EQ(configuration.getCharacterSet()->size(), std::char_traits<char>::length(kGlyphs));
        // 'V' is index 2 of kGlyphs, so glyphLine wrote x = 2 * 8 = 16 with the common 8 x 8 size,
        // y offset 1 and advance 10.
        const lkBMFontDef* v = configuration.definitionForCharacter('V');
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->charID, static_cast<unsigned>('V'));
        EXPECT_FLOAT_EQ(v->rectX, 16);
        EXPECT_FLOAT_EQ(v->rectY, 0);
        EXPECT_FLOAT_EQ(v->rectWidth, 8);
        EXPECT_FLOAT_EQ(v->rectHeight, 8);
        EXPECT_EQ(v->xOffset, 0);
        EXPECT_EQ(v->yOffset, 1);
        EXPECT_EQ(v->xAdvance, 10);
        // Upper-case 'Z' is not among kGlyphs, so no definition exists for it.
        EXPECT_EQ(configuration.definitionForCharacter('Z'), nullptr);

        // The fixture's kerning line has first=65 ('A') and second=86 ('V'); pairs have a
        // direction, so the reverse order finds nothing and yields 0.
        EXPECT_EQ(configuration.kerningAmount('A', 'V'), -2);
        EXPECT_EQ(configuration.kerningAmount('V', 'A'), 0);
    }
}

TEST_F(BMFontConfigurationTest, KerningKeyPacksTheTwoIds)
{
    // The first id lands in the upper 16 bits and the second in the lower: 121 * 65536 = 7929856,
    // plus 44 gives 7929900.
    EXPECT_EQ(LKBMFontConfiguration::kerningKey(121, 44), 7929900u);
    // A description with a common line, one page and a kerning pair, and no character lines at
    // all.
    const std::string text
        = "common lineHeight=12\npage id=0 file=\"p.png\"\nkerning first=121 second=44 amount=-7";
    LKBMFontConfiguration configuration;
    // A null error pointer is accepted.
    ASSERT_TRUE(configuration.initWithText(text.data(), text.size(), "f.fnt", nullptr));
    EXPECT_EQ(configuration.kerningAmount(121, 44), -7);
    // A description without a last line feed reads its last line too.
    EXPECT_TRUE(configuration.hasKerningTable());
    // "f.fnt" has no folder, so the atlas name is the page file name unchanged.
    EXPECT_EQ(configuration.getAtlasName(), "p.png");
}

TEST_F(BMFontConfigurationTest, LaterDefinitionsAndPairsReplaceEarlierOnes)
{
    const std::string text = "common lineHeight=12\npage id=0 file=\"a.png\"\npage id=0 file=\"b.png\"\n"
                             "char id=65 x=1 y=2 width=3 height=4 xoffset=0 yoffset=0 xadvance=5\n"
                             "char id=65 x=9 y=8 width=7 height=6 xoffset=0 yoffset=0 xadvance=5\n"
                             "kerning first=65 second=65 amount=1\nkerning first=65 second=65 amount=3\n";
    LKBMFontConfiguration configuration;
    ASSERT_TRUE(configuration.initWithText(text.data(), text.size(), "dir/f.fnt", nullptr));
    // The two "char id=65" lines collapse into one definition, and the second one's values (x=9)
    // are kept.
    EXPECT_EQ(configuration.getCharacterSet()->size(), 1u);
    EXPECT_FLOAT_EQ(configuration.definitionForCharacter(65)->rectX, 9);
    EXPECT_EQ(configuration.kerningAmount(65, 65), 3);
    // The second page line with the same id replaces the first, and "dir/" comes from the
    // description's path.
    EXPECT_EQ(configuration.getAtlasName(), "dir/b.png");
}

TEST_F(BMFontConfigurationTest, DamagedDescriptionsFailWithTheLineAndTheProblem)
{
    const std::string head = "common lineHeight=10 pages=1\npage id=0 file=\"p.png\"\n";
    auto glyph = [](const std::string& fields) { return "char " + fields + "\n"; };
    // A glyph line with every field valid; cases below damage one field of it with replaceAll.
    const std::string good = "id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8";
    // Each problem is a substring searched for in the error, so a case pins only the words it
    // names. The last case's string is built with an explicit length of 45: 21 bytes of common
    // line, the NUL, and 23 bytes of page line. The NUL thus stays inside the text, and the page
    // line after it is not read.
    const struct {
        const char* name;
        std::string text;
        const char* problem;
    } cases[] = {
        { "no common line", "page id=0 file=\"p.png\"\n", "no \"common lineHeight\" line" },
        { "no page", "common lineHeight=10\n", "no \"page id\" line" },
        { "line height missing", "common lineHeight base=8\npage id=0 file=\"p.png\"\n",
            "line 1: \"lineHeight=\" is missing" },
        { "negative line height", "common lineHeight=-4\npage id=0 file=\"p.png\"\n", "out of range" },
        { "padding of three", "info face=\"x\" padding=1,2,3\n" + head, "four numbers" },
        { "second page of one", head + "page id=1 file=\"q.png\"\n",
            "line 3: page \"id=\" 1 is out of range" },
        { "page without a name", "common lineHeight=10\npage id=0 file=\"\"\n", "page without a file name" },
        { "character without x", head + glyph("id=65 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8"),
            "line 3: character \"x=\" is missing" },
        { "negative id", head + glyph(replaceAll(good, "id=65", "id=-1")), "out of range" },
        { "id beyond 16 bits", head + glyph(replaceAll(good, "id=65", "id=70000")),
            "\"id=\" 70000 is out of range" },
        { "id that is no number", head + glyph(replaceAll(good, "id=65", "id=A")),
            "\"id=\" is not a number" },
        { "negative width", head + glyph(replaceAll(good, "width=8", "width=-8")), "out of range" },
        { "width not a number", head + glyph(replaceAll(good, "width=8", "width=nan")), "not a number" },
        { "huge height", head + glyph(replaceAll(good, "height=8", "height=1e30")), "out of range" },
        { "advance beyond 16 bits", head + glyph(replaceAll(good, "xadvance=8", "xadvance=40000")),
            "out of range" },
        { "glyph on a missing page", head + glyph(good + " page=3"), "\"page=\" 3 is out of range" },
        { "kerning id beyond 16 bits", head + "kerning first=70000 second=1 amount=1\n", "out of range" },
        { "kerning without amount", head + "kerning first=1 second=2\n", "\"amount=\" is missing" },
        { "text cut by a NUL before the page",
            std::string("common lineHeight=10\n\0page id=0 file=\"p.png\"\n", 45), "no \"page id\" line" },
    };
    // A case must fail three ways: through initWithText, through FNTConfigLoadFile on a written
    // file, and through LKLabelBMFont::create.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LKBMFontConfiguration configuration;
        std::string error;
        EXPECT_FALSE(configuration.initWithText(c.text.data(), c.text.size(), "f.fnt", &error));
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
        // A failed parse leaves no character set behind.
        EXPECT_EQ(configuration.getCharacterSet(), nullptr);

        // The same name "bad.fnt" is rewritten with each case's text before it is loaded.
        writeFont("bad.fnt", c.text);
        EXPECT_EQ(FNTConfigLoadFile("bad.fnt"), nullptr);
        EXPECT_EQ(LKLabelBMFont::create("A", "bad.fnt"), nullptr);
    }
}

TEST_F(BMFontConfigurationTest, CacheKeysByTheNameAsGiven)
{
    LKBMFontConfiguration* first = FNTConfigLoadFile("fonts/test.fnt");
    ASSERT_NE(first, nullptr);
    // A second load of the same name returns the same object from the cache.
    EXPECT_EQ(FNTConfigLoadFile("fonts/test.fnt"), first);
    // The same file by another name is parsed and cached again.
    LKBMFontConfiguration* other = FNTConfigLoadFile("fonts/../fonts/test.fnt");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(FNTConfigLoadFile("fonts/../fonts/test.fnt"), other);
    // The ".." in the name is kept as given, and so is the page path built from it.
    EXPECT_EQ(other->getAtlasName(), "fonts/../fonts/page.png");
    // The cache owns them: draining the pool keeps them alive.
    LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
    EXPECT_EQ(FNTConfigLoadFile("fonts/test.fnt"), first);
}

TEST_F(BMFontConfigurationTest, UnreadableFilesAreNotCached)
{
    // Nothing named late.fnt exists yet, and a null name also gives null.
    EXPECT_EQ(FNTConfigLoadFile("late.fnt"), nullptr);
    EXPECT_EQ(FNTConfigLoadFile(nullptr), nullptr);
    writeFont("late.fnt", fontText("fonts/page.png", false));
    // The file written after the failed attempt now loads, so the failure was not remembered under
    // that name.
    EXPECT_NE(FNTConfigLoadFile("late.fnt"), nullptr);
}

TEST_F(BMFontConfigurationTest, PurgedCacheParsesAgainWhileLabelsKeepTheirs)
{
    LKLabelBMFont* label = LKLabelBMFont::create("AV", "fonts/test.fnt");
    ASSERT_NE(label, nullptr);
    LKBMFontConfiguration* held = label->getConfiguration();
    // The label holds the same configuration object the cache hands out.
    EXPECT_EQ(FNTConfigLoadFile("fonts/test.fnt"), held);

    // Purging through the director drops the cached entry, so the next load parses the file into a
    // new object.
    director->purgeCachedData();
    LKBMFontConfiguration* fresh = FNTConfigLoadFile("fonts/test.fnt");
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, held);
    // The label still lays out with the configuration it holds.
    EXPECT_EQ(label->getConfiguration(), held);
    label->setString("AVA");
    EXPECT_EQ(held->getCommonHeight(), 10);
    // test.fnt kerns A then V by -2. A advances 10, V starts at 8 and advances to 18, and the last
    // A reaches 28; there is no V-A pair.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 28);

    LKLabelBMFont::purgeCachedData();
    // After the label class purges its cache, loading by name still works.
    EXPECT_NE(FNTConfigLoadFile("fonts/test.fnt"), nullptr);
}

} // namespace
