/*
 * Tests LKLabelAtlas, which turns the bytes of its string into quads, one per byte up to
 * kMaxQuads. Each quad's cell is the byte minus a first character code, counted along rows of
 * fixed-size cells from the top of the image. A label is made from an image, cell size and first
 * character, or from a property list naming them. Its texture atlas keeps the size of the longest
 * string seen and draws as many quads as the current string has. Tests cover quad geometry,
 * wrapping, clipping, content scale, load failures and rendering.
 */
#include "SceneRenderer.h"

#include "base/LKFileUtils.h"
#include "nodes/LKLabelAtlas.h"
#include "platform/LKFileUtilsLinux.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "scene/LKScene.h"

#include "../platform/ImageFixtures.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;

namespace {

// A bundle with search path "res/" and a map of ten cells in a row, cell k the digit k: cell 0 red,
// cell 1 green, the others blue.
class LabelAtlasTest : public lark::testing::SceneRendererTest {
protected:
    void SetUp() override
    {
        SceneRendererTest::SetUp();
        if (HasFatalFailure())
            return;
        LKFileUtilsLinux::setBundlePath(bundle.path());
        // Names such as "digits.png" resolve to files under res/ through this search path.
        LKFileUtils::sharedFileUtils()->setSearchPaths({ "res/" });
    }

    void TearDown() override
    {
        // Restores the scale that one test raises.
        director->setContentScaleFactor(1);
        SceneRendererTest::TearDown();
        LKFileUtils::purgeFileUtils();
        LKFileUtilsLinux::setBundlePath("");
    }

    void writeDigits(const std::string& relative, unsigned cellWidth, unsigned cellHeight)
    {
        const unsigned width = cellWidth * 10;
        // Every byte starts at 255, so alpha stays opaque and only colour channels are set below.
        // With 16-pixel cells, x 0..15 is red, 16..31 green, and 32 onward blue.
        std::vector<unsigned char> rgba(width * cellHeight * 4, 255);
        for (unsigned y = 0; y < cellHeight; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                unsigned char* p = &rgba[(y * width + x) * 4];
                // Integer division gives the cell of a column; x = 20 with 16-wide cells is cell
                // 1.
                const unsigned cell = x / cellWidth;
                p[0] = cell == 0 ? 255 : 0;
                p[1] = cell == 1 ? 255 : 0;
                p[2] = cell >= 2 ? 255 : 0;
            }
        }
        bundle.write("res/" + relative, fixtures::makeRgbaPng(width, cellHeight, rgba));
    }

    void writeMapList(const std::string& relative, const std::string& body)
    {
        // The body is a run of key and value elements, wrapped here in a plist dict.
        bundle.write("res/" + relative,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body
                + "</dict></plist>\n");
    }

    static std::string entry(const char* key, const std::string& value, const char* kind = "integer")
    {
        // For example, entry("itemWidth", "16") gives "<key>itemWidth</key><integer>16</integer>".
        return std::string("<key>") + key + "</key><" + kind + ">" + value + "</" + kind + ">";
    }

    static std::string fullMapList(const std::string& image, int width, int height, int first)
    {
        // itemHeight is written as a <string> element, so a map that loads shows that a number
        // given as text is accepted.
        return entry("version", "1") + entry("textureFilename", image, "string")
            + entry("itemWidth", std::to_string(width))
            + entry("itemHeight", std::to_string(height), "string")
            + entry("firstChar", std::to_string(first));
    }

    static const lkV3F_C4B_T2F_Quad& quad(LKLabelAtlas* label, unsigned int index)
    {
        // Quads are stored one per byte in string order.
        return label->getTextureAtlas()->getQuads()[index];
    }

    TemporaryFolder bundle;
};

TEST_F(LabelAtlasTest, EachByteTakesTheCellOfItsCodeFromTheFirstCharacter)
{
    writeDigits("digits.png", 16, 24);
    LKLabelAtlas* label = LKLabelAtlas::create("2013", "digits.png", 16, 24, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getString(), "2013");
    // Four cells of 16 x 24 make 64 x 24.
    EXPECT_TRUE(label->getContentSize().equals(LKSize(64, 24)));
    EXPECT_EQ(label->getQuadsToDraw(), 4u);

    const unsigned int columns[] = { 2, 0, 1, 3 };
    for (unsigned int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const lkV3F_C4B_T2F_Quad& q = quad(label, i);
        // Cell i sits at x = 16 * i along the bottom line.
        EXPECT_FLOAT_EQ(q.bl.vertices.x, 16.0f * i);
        EXPECT_FLOAT_EQ(q.bl.vertices.y, 0);
        EXPECT_FLOAT_EQ(q.tr.vertices.x, 16.0f * i + 16);
        EXPECT_FLOAT_EQ(q.tr.vertices.y, 24);
        // The image is 10 * 16 = 160 wide, so '2' in column 2 spans u from 32 / 160 = 0.2 to 0.3.
        EXPECT_FLOAT_EQ(q.bl.texCoords.u, columns[i] * 16 / 160.0f);
        EXPECT_FLOAT_EQ(q.br.texCoords.u, (columns[i] + 1) * 16 / 160.0f);
        // Rows count down the image: the top vertices take v 0.
        EXPECT_FLOAT_EQ(q.tl.texCoords.v, 0);
        EXPECT_FLOAT_EQ(q.bl.texCoords.v, 1);
    }
}

TEST_F(LabelAtlasTest, CodesBelowTheFirstCharacterWrapWithinAByte)
{
    // 20 columns of 8 pixels; '.' is 2 below '0': cell 254 lies in row 12, column 14.
    writeDigits("wide.png", 16, 8);
    LKLabelAtlas* label = LKLabelAtlas::create(".", "wide.png", 8, 8, '0');
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->getItemsPerRow(), 20u);
    const lkV3F_C4B_T2F_Quad& q = quad(label, 0);
    EXPECT_FLOAT_EQ(q.bl.texCoords.u, 14 * 8 / 160.0f);
    // A row is as high as the image, 8 / 8 = 1 in v, so row 12 spans v 12 to 13.
    EXPECT_FLOAT_EQ(q.tl.texCoords.v, 12.0f);
    EXPECT_FLOAT_EQ(q.bl.texCoords.v, 13.0f);
}

TEST_F(LabelAtlasTest, ShorterTextDrawsFewerQuadsAndTheAtlasKeepsItsSize)
{
    writeDigits("digits.png", 16, 24);
    LKLabelAtlas* label = LKLabelAtlas::create("12", "digits.png", 16, 24, '0');
    ASSERT_NE(label, nullptr);
    label->setString("123456");
    // Growing to six bytes enlarges the atlas to six quads.
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 6u);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 6u);
    EXPECT_EQ(label->getQuadsToDraw(), 6u);
    label->setString("9");
    // A shorter string keeps the capacity and lowers only the number of quads drawn.
    EXPECT_EQ(label->getQuadsToDraw(), 1u);
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 6u);
    EXPECT_TRUE(label->getContentSize().equals(LKSize(16, 24)));
    // Each byte of a UTF-8 character is a cell of its own.
    label->setString("\xc3\xa9");
    EXPECT_EQ(label->getQuadsToDraw(), 2u);
    // A null string is stored as empty; the height stays one cell, 24.
    label->setString(nullptr);
    EXPECT_STREQ(label->getString(), "");
    EXPECT_EQ(label->getQuadsToDraw(), 0u);
    EXPECT_TRUE(label->getContentSize().equals(LKSize(0, 24)));
}

TEST_F(LabelAtlasTest, TextLongerThanAnAtlasShowsWhatFits)
{
    writeDigits("digits.png", 16, 24);
    LKLabelAtlas* label = LKLabelAtlas::create("1", "digits.png", 16, 24, '0');
    ASSERT_NE(label, nullptr);
    const std::string text(LKTextureAtlas::kMaxQuads + 10, '7');
    // The string is kept whole even though no more than kMaxQuads quads are drawn.
    label->setString(text.c_str());
    EXPECT_EQ(std::string(label->getString()).size(), text.size());
    EXPECT_EQ(label->getQuadsToDraw(), static_cast<unsigned int>(LKTextureAtlas::kMaxQuads));
    // Whatever the atlas holds stays within its capacity.
    EXPECT_LE(label->getTextureAtlas()->getTotalQuads(), label->getTextureAtlas()->getCapacity());
}

TEST_F(LabelAtlasTest, PropertyListGivesImageCellsAndFirstCharacterInPixels)
{
    // At scale 2 the map's pixel sizes become half as many points.
    director->setContentScaleFactor(2);
    writeDigits("maps/digits.png", 32, 48);
    writeMapList("maps/digits.plist", fullMapList("digits.png", 32, 48, '0'));
    LKLabelAtlas* label = LKLabelAtlas::create("2013", "maps/digits.plist");
    ASSERT_NE(label, nullptr);
    // Cells of 16 x 24 points, still 32 x 48 pixels in the image.
    EXPECT_TRUE(label->getContentSize().equals(LKSize(64, 24)));
    const lkV3F_C4B_T2F_Quad& q = quad(label, 0);
    EXPECT_FLOAT_EQ(q.tr.vertices.x, 16);
    EXPECT_FLOAT_EQ(q.tr.vertices.y, 24);
    // The image is 320 pixels wide, so '2' spans u 64 / 320 = 0.2 to 96 / 320 = 0.3, as at scale
    // 1.
    EXPECT_FLOAT_EQ(q.bl.texCoords.u, 2 * 32 / 320.0f);
    EXPECT_FLOAT_EQ(q.br.texCoords.u, 3 * 32 / 320.0f);
    EXPECT_FLOAT_EQ(q.bl.texCoords.v, 1);
}

TEST_F(LabelAtlasTest, BrokenMapsGiveNoLabel)
{
    writeDigits("digits.png", 16, 24);
    // This map lacks the version and firstChar entries.
    writeMapList("nokey.plist",
        entry("textureFilename", "digits.png", "string") + entry("itemWidth", "16")
            + entry("itemHeight", "24"));
    writeMapList("noimage.plist", fullMapList("none.png", 16, 24, '0'));
    writeMapList("zero.plist", fullMapList("digits.png", 0, 24, '0'));
    // An itemHeight of 48 is taller than the 24-pixel image.
    writeMapList("big.plist", fullMapList("digits.png", 16, 48, '0'));
    const char* lists[] = { "missing.plist", "nokey.plist", "noimage.plist", "zero.plist", "big.plist" };
    for (const char* list : lists) {
        SCOPED_TRACE(list);
        EXPECT_EQ(LKLabelAtlas::create("12", list), nullptr);
    }
    // A null map name also yields no label.
    EXPECT_EQ(LKLabelAtlas::create("12", nullptr), nullptr);

    const struct {
        const char* name;
        const char* image;
        unsigned int width, height;
    } images[] = {
        { "missing image", "none.png", 16, 24 },
        { "zero width", "digits.png", 0, 24 },
        { "cell wider than the image", "digits.png", 200, 24 },
        { "cell higher than the image", "digits.png", 16, 25 },
    };
    // 200 exceeds the image's 160-pixel width and 25 its 24-pixel height.
    for (const auto& c : images) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LKLabelAtlas::create("12", c.image, c.width, c.height, '0'), nullptr);
    }
}

TEST_F(LabelAtlasTest, DrawsTheCellsSideBySideInTheNodeColour)
{
    writeDigits("digits.png", 16, 24);
    LKScene* scene = LKScene::create();
    LKLabelAtlas* label = LKLabelAtlas::create("10", "digits.png", 16, 24, '0');
    ASSERT_NE(label, nullptr);
    label->setPosition(LKPoint(8, 8));
    scene->addChild(label);
    // The global counter is read before and after, so only this frame's draws count; both cells
    // take one draw.
    const unsigned int before = g_uNumberOfDraws;
    Framebuffer frame = render(scene);
    EXPECT_EQ(g_uNumberOfDraws - before, 1u);
    // At (8, 8), "1" covers x 8..23 (green) and "0" covers x 24..39 (red), both at y 8..31. x 41
    // and y 33 lie outside and show background.
    EXPECT_EQ(frame.at(15, 20), RGBA({ 0, 255, 0, 255 }));
    EXPECT_EQ(frame.at(31, 20), RGBA({ 255, 0, 0, 255 }));
    EXPECT_EQ(frame.at(41, 20), RGBA({ 0, 0, 0, 255 }));
    EXPECT_EQ(frame.at(15, 33), RGBA({ 0, 0, 0, 255 }));

    label->setColor({ 0, 0, 0 });
    // The quad rebuilt by setString carries the black colour in its vertices, as the last check
    // reads.
    label->setString("1");
    frame = render(nullptr);
    EXPECT_EQ(frame.at(15, 20), RGBA({ 0, 0, 0, 255 }));
    const lkColor4B& color = quad(label, 0).tl.colors;
    EXPECT_EQ(RGBA({ color.r, color.g, color.b, color.a }), RGBA({ 0, 0, 0, 255 }));
}

} // namespace
