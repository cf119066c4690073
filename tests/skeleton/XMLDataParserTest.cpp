/*
 * Checks the XML skeleton and texture atlas parser against small documents and one fixture file.
 * It covers the header checks and their error texts, bone parent chains that loop, the defaults
 * read for animations and frames, documents without elements, how atlas rectangles are scaled, and
 * the limit on sub-textures. Skeleton tests parse through parseSkeleton, whose pointer releases
 * the data when it goes. The skeleton documents come from skeletonXml, which sets version 2.3 and
 * a frame rate of 10. errorOf turns a parse into the text of its invalid-argument error, so each
 * case can be compared as a plain string.
 */
#include "SkeletonTestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace boneKit {
namespace {

using testing::parseSkeleton;
using testing::skeletonXml;

// Gives the what() text of an invalid_argument thrown while parsing, or "" when the parse returns,
// whether with data or with null. The parsed data is released at once, because the returned
// pointer is a temporary. Any other exception type leaves the test.
std::string errorOf(const std::string& xml)
{
    try {
        parseSkeleton(xml);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return std::string();
}

TEST(XMLDataParser, RefusesBadHeadersWithTheirTexts)
{
    // Each case pairs a header with the error text it must raise, where "" means the header is
    // accepted. Neither "2.30" nor "2.3 " passes as version 2.3. A frame rate that is missing,
    // zero or negative is refused.
    struct Case {
        const char* header;
        const char* error;
    } cases[] = {
        {"<boneKit version=\"2.30\" frameRate=\"10\"/>", "Nonsupport version!"},
        {"<boneKit version=\"2.3 \" frameRate=\"10\"/>", "Nonsupport version!"},
        {"<boneKit frameRate=\"10\"/>", "Nonsupport version!"},
        {"<boneKit version=\"2.3\"/>", "invalid frame rate"},
        {"<boneKit version=\"2.3\" frameRate=\"0\"/>", "invalid frame rate"},
        {"<boneKit version=\"2.3\" frameRate=\"-5\"/>", "invalid frame rate"},
        {"<boneKit version=\"2.3\" frameRate=\"10\"/>", ""},
    };
    // Streaming the header into the expectation names the failing case in the report.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.header), c.error) << c.header;
}

TEST(XMLDataParser, RefusesABoneParentChainThatLoops)
{
    // A two-bone cycle and a bone that is its own parent are both refused, with the same text.
    EXPECT_EQ(errorOf(skeletonXml("<bone name=\"a\" parent=\"b\"/><bone name=\"b\" parent=\"a\"/>")),
        "bone parent chain loops");
    EXPECT_EQ(errorOf(skeletonXml("<bone name=\"self\" parent=\"self\"/>")), "bone parent chain loops");
}

TEST(XMLDataParser, ReadsAnimationAndFrameDefaults)
{
    // At 10 frames per second the duration of 20 frames becomes 2 s. Each 4-frame key lasts 0.4 s,
    // so the keys start at 0, 0.4 and 0.8.
    auto data = parseSkeleton(skeletonXml(
        "<bone name=\"b\"/><animation name=\"go\" duration=\"20\" loop=\"3\">"
        "<timeline name=\"b\" scale=\"1\">"
        "<frame duration=\"4\"/>"
        "<frame duration=\"4\" tweenEasing=\"NaN\" hide=\"2\"/>"
        "<frame duration=\"4\" tweenEasing=\"-1\" hide=\"1\" displayIndex=\"-1.7\">"
        "<colorTransform aM=\"50\"/></frame>"
        "</timeline></animation>"));
    ASSERT_TRUE(data);
    AnimationData* animation = data->armatureDataList[0]->animationDataList[0];
    // The scale on the timeline does not reach the animation, which keeps 0. Loop is read as
    // given, and fade-in time and easing default to 0.
    EXPECT_EQ(animation->scale, 0.f);
    EXPECT_EQ(animation->loop, 3);
    EXPECT_EQ(animation->frameRate, 10u);
    EXPECT_FLOAT_EQ(animation->duration, 2.f);
    EXPECT_EQ(animation->fadeInTime, 0.f);
    EXPECT_EQ(animation->tweenEasing, 0.f);
    const auto& frames = animation->getTimeline("b")->frameList;
    ASSERT_EQ(frames.size(), 3u);
    const auto* linear = static_cast<const TransformFrame*>(frames[0]);
    const auto* still = static_cast<const TransformFrame*>(frames[1]);
    const auto* hidden = static_cast<const TransformFrame*>(frames[2]);
    // A frame without tweenEasing gets 0, while "NaN" is kept as NaN.
    EXPECT_EQ(linear->tweenEasing, 0.f);
    EXPECT_TRUE(isNaN(still->tweenEasing));
    // Only hide="1" hides the frame; hide="2" leaves it visible.
    EXPECT_TRUE(still->visible);
    EXPECT_FALSE(hidden->visible);
    // displayIndex "-1.7" becomes -1, so the fraction is dropped toward zero rather than rounded.
    EXPECT_EQ(hidden->displayIndex, -1);
    EXPECT_EQ(hidden->tweenEasing, -1.f);
    ASSERT_NE(hidden->color, nullptr);
    // aM="50" is read as a percentage, giving 0.5. Multipliers that are not given become 0, not 1.
    EXPECT_FLOAT_EQ(hidden->color->alphaMultiplier, 0.5f);
    EXPECT_EQ(hidden->color->redMultiplier, 0.f);
    EXPECT_EQ(hidden->color->greenMultiplier, 0.f);
    EXPECT_EQ(hidden->color->blueMultiplier, 0.f);
    // The last frame is stretched to the end of the animation.
    EXPECT_FLOAT_EQ(hidden->position, 0.8f);
    // The last key would last 0.4 s, but it runs from 0.8 s to the 2 s end, giving 1.2.
    EXPECT_FLOAT_EQ(hidden->duration, 1.2f);
}

TEST(XMLDataParser, ReadsTheFixtureSkeleton)
{
    // The path is relative to the working directory. Binary mode passes the bytes to the parser
    // unchanged.
    std::ifstream file("fixtures/hero/skeleton.xml", std::ios::binary);
    ASSERT_TRUE(file);
    std::stringstream bytes;
    bytes << file.rdbuf();
    auto data = parseSkeleton(bytes.str());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->name, "hero");
    ASSERT_EQ(data->armatureDataList.size(), 2u);
    ArmatureData* hero = data->getArmatureData("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->skinDataList.size(), 2u);
    EXPECT_EQ(hero->boneDataList.front()->name, "root");
    ASSERT_EQ(hero->getSkinData("")->slotDataList.size(), 2u);
    // Skin "" is the default skin. In it, display 2 of the first slot is a nested armature.
    EXPECT_EQ(hero->getSkinData("")->slotDataList[0]->displayDataList[2]->type, DisplayData::ARMATURE);
    EXPECT_EQ(data->subTexturePivots.count("body"), 1u);
    EXPECT_FLOAT_EQ(hero->getSkinData("")->slotDataList[0]->displayDataList[0]->pivot.x, 16.f);
    EXPECT_EQ(hero->animationDataList[0]->frameList.size(), 2u);
}

TEST(XMLDataParser, DocumentsWithoutElementsGiveNothing)
{
    // Empty text, whitespace, a declaration alone, an unclosed tag and non-XML text all give null
    // rather than throwing.
    for (const char* text : {"", "   ", "<?xml version=\"1.0\"?>", "<unclosed", "not xml at all"})
        EXPECT_EQ(XMLDataParser::parseSkeletonBuffer(text, std::strlen(text)), nullptr) << text;
    EXPECT_EQ(XMLDataParser::parseTextureAtlasBuffer("<a", 2, ""), nullptr);
}

TEST(XMLDataParser, AtlasRectanglesAreScaledAndTruncated)
{
    // The document is parsed here so that its root element can be passed straight to
    // parseTextureAtlasData with a scale of 2.
    tinyxml2::XMLDocument document;
    document.Parse("<TextureAtlas name=\"n\" imagePath=\"i.png\"><SubTexture name=\"s\" x=\"3\" y=\"5\" width=\"9\" "
                   "height=\"-3\"/><SubTexture name=\"s\" x=\"7\"/><SubTexture name=\"t\"/></TextureAtlas>");
    std::unique_ptr<TextureAtlasData> atlas(XMLDataParser::parseTextureAtlasData(document.FirstChildElement(), 2.f));
    // No folder is given on this path, so imagePath stays as written.
    EXPECT_EQ(atlas->name, "n");
    EXPECT_EQ(atlas->imagePath, "i.png");
    // Two names give two rectangles. The second "s" has x 7, which halved and truncated gives the
    // 3 checked below; the first "s" would give 1.
    ASSERT_EQ(atlas->rects.size(), 2u);
    EXPECT_EQ(atlas->rects["s"].x, 3); // the later one of the same name replaces the first
    // A SubTexture without attributes reads its size as 0.
    EXPECT_EQ(atlas->rects["t"].width, 0);
    document.Parse("<TextureAtlas><SubTexture name=\"s\" x=\"3\" y=\"5\" width=\"9\" height=\"-3\"/></TextureAtlas>");
    std::unique_ptr<TextureAtlasData> halved(XMLDataParser::parseTextureAtlasData(document.FirstChildElement(), 2.f));
    // The checks are 3/2=1.5→1, 5/2=2.5→2, 9/2=4.5→4 and -3/2=-1.5→-1. Negative values are cut
    // toward zero, not floored, since flooring would give -2.
    EXPECT_EQ(halved->rects["s"].x, 1);
    EXPECT_EQ(halved->rects["s"].y, 2);
    EXPECT_EQ(halved->rects["s"].width, 4);
    EXPECT_EQ(halved->rects["s"].height, -1);
}

TEST(XMLDataParser, AtlasImagePathFollowsTheFilesFolder)
{
    const std::string xml = "<TextureAtlas name=\"n\" imagePath=\"texture.png\"/>";
    std::unique_ptr<TextureAtlasData> atlas(
        XMLDataParser::parseTextureAtlasBuffer(xml.data(), xml.size(), "anim/hero/"));
    // The folder is joined to imagePath as plain text, so the caller supplies the trailing slash.
    EXPECT_EQ(atlas->imagePath, "anim/hero/texture.png");
}

TEST(XMLDataParser, RefusesAtlasesWithTooManySubTextures)
{
    std::string xml = "<TextureAtlas name=\"n\">";
    // The loop uses <=, which builds kMaxSubTextures+1 elements, one over the limit. The elements
    // carry no attributes, so only their count is tested.
    for (size_t i = 0; i <= XMLDataParser::kMaxSubTextures; ++i)
        xml += "<SubTexture/>";
    xml += "</TextureAtlas>";
    // Going over the limit throws rather than returning null.
    EXPECT_THROW(XMLDataParser::parseTextureAtlasBuffer(xml.data(), xml.size(), ""), std::invalid_argument);
}

} // namespace
} // namespace boneKit
