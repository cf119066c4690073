// The armature export readers: XML, JSON and the binary container, from memory.

#include "StudioContainerWriter.h"

#include "base/LKArray.h"
#include "base/LKAutoreleasePool.h"
#include "base/LKDictionary.h"
#include "studio/LKDataReaderHelper.h"
#include "studio/LKDatas.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

using namespace lark;
using namespace lark::extension;

namespace {

// Single-precision π, used to check skew angles that the readers turn from degrees into radians.
constexpr float kReaderTestPi = 3.14159265358979323846f;

// Picks which reader decode hands the text to; the Binary case still takes JSON text and packs it
// first.
enum class Encoding { Xml, Json, Binary };

// Appends whatever the chosen reader decodes into info, so each case uses its own DataInfo to keep
// results apart. Xml and Json hand the text straight to their cache readers by pointer and length.
// Binary first wraps the same text in a container with a compressed block through
// writeStudioContainer. As a result, every binary case is written as JSON, and the two tree
// encodings can share one document.
void decode(const std::string& text, DataInfo& info, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Xml:
        LKDataReaderHelper::addDataFromCache(text.data(), text.size(), info);
        break;
    case Encoding::Json:
        LKDataReaderHelper::addDataFromJsonCache(text.data(), text.size(), info);
        break;
    case Encoding::Binary: {
        // The vector stays alive until after the reader call, so the pointer handed over is valid
        // throughout it.
        std::vector<unsigned char> bytes = lark::test::writeStudioContainer(text, lark::test::StudioBlock::Compressed);
        LKDataReaderHelper::addDataFromBinaryCache(reinterpret_cast<const char*>(bytes.data()), bytes.size(), info);
        break;
    }
    }
}

// Plain indexed access into a track's frame list; callers check the frame count themselves where
// it matters.
LKFrameData* frameAt(LKMovementBoneData* track, int index) { return track->getFrameData(index); }

// Wraps frames in the smallest document the XML tests need: armature "a" with bone "b", and
// animation "a" whose movement "m" has a track for "b". movementAttributes is raw attribute text
// spliced into the <mov> tag, such as twE="2", and may be empty.
std::string xmlTrack(const std::string& movementAttributes, const std::string& frames)
{
    return "<skeleton version=\"1.0\"><armatures><armature name=\"a\"><b name=\"b\"/></armature></armatures>"
           "<animations><animation name=\"a\"><mov name=\"m\" "
        + movementAttributes + "><b name=\"b\">" + frames + "</b></mov></animation></animations></skeleton>";
}

// Finds track "b" of movement "m" in the first decoded animation, or null when nothing was decoded
// or the movement is absent, so callers can ASSERT on the result instead of indexing an empty
// list.
LKMovementBoneData* onlyTrack(DataInfo& info)
{
    if (info.decoded.animations.empty())
        return nullptr;
    LKMovementData* movement = info.decoded.animations[0]->getMovement("m");
    return movement ? movement->getMovementBoneData("b") : nullptr;
}

// The first frame shows the XML conversions: y 5 reads as -5, kX 90 degrees as π/2 and kY 90 as
// -π/2, and bd 8 as the blend pair 770/1. The second frame's bd 2 gives 1/771, twE NaN falls back
// to Linear, and a colorTransform with only aM still sets hasColor, expected as a 227 with r, g
// and b at 100. The movement's twE 2 reads as Sine_EaseInOut.
TEST(ArmatureXmlReader, FrameAttributesConvertAsTheEditorWritesThem)
{
    DataInfo info;
    decode(xmlTrack("twE=\"2\"", "<f x=\"10\" y=\"5\" kX=\"90\" kY=\"90\" bd=\"8\" dr=\"1\"/>"
                                 "<f bd=\"2\" twE=\"NaN\" dr=\"1\"><colorTransform aM=\"50\"/></f>"),
           info, Encoding::Xml);
    LKMovementBoneData* track = onlyTrack(info);
    ASSERT_NE(track, nullptr);
    LKFrameData* first = frameAt(track, 0);
    EXPECT_FLOAT_EQ(first->x, 10.0f);
    EXPECT_FLOAT_EQ(first->y, -5.0f);
    EXPECT_NEAR(first->skewX, kReaderTestPi / 2, 1e-5f);
    EXPECT_NEAR(first->skewY, -kReaderTestPi / 2, 1e-5f);
    EXPECT_EQ(first->blendFunc.src, 770u);
    EXPECT_EQ(first->blendFunc.dst, 1u);
    LKFrameData* second = frameAt(track, 1);
    EXPECT_EQ(second->blendFunc.src, 1u);
    EXPECT_EQ(second->blendFunc.dst, 771u);
    EXPECT_EQ(second->easing, Linear);
    EXPECT_TRUE(second->hasColor);
    EXPECT_EQ(second->a, 227);
    EXPECT_EQ(second->r, 100);
    EXPECT_EQ(second->g, 100);
    EXPECT_EQ(second->b, 100);
    EXPECT_EQ(info.decoded.animations[0]->getMovement("m")->easing, Sine_EaseInOut);
}

// In a version 2.0 document the lark_ prefixed members win over the plain ones: x 1 is ignored for
// lark_x 7, and lark_y 3 reads as -3. The texture's lark_pX 10 over width 40 gives anchorX 0.25,
// and anchorY 0.25 matches 1 - 30/40, the y axis flipped as it is for frames.
TEST(ArmatureXmlReader, PrefixedPositionsFromVersionTwo)
{
    DataInfo info;
    decode("<skeleton version=\"2.0\"><animations><animation name=\"a\"><mov name=\"m\"><b name=\"b\">"
           "<f x=\"1\" lark_x=\"7\" lark_y=\"3\"/></b></mov></animation></animations>"
           "<TextureAtlas><SubTexture name=\"t\" pX=\"1\" lark_pX=\"10\" lark_pY=\"30\" width=\"40\" "
           "height=\"40\"/></TextureAtlas></skeleton>",
           info, Encoding::Xml);
    LKFrameData* frame = frameAt(onlyTrack(info), 0);
    EXPECT_FLOAT_EQ(frame->x, 7.0f);
    EXPECT_FLOAT_EQ(frame->y, -3.0f);
    ASSERT_EQ(info.decoded.textures.size(), 1u);
    EXPECT_FLOAT_EQ(info.decoded.textures[0]->anchorX, 0.25f);
    EXPECT_FLOAT_EQ(info.decoded.textures[0]->anchorY, 0.25f);
}

// Each dr is a frame's length, so 2, 3 and 5 give start frames 0, 2 and 5, and the reader appends
// a closing frame at their sum, 10, which is also the track's duration.
TEST(ArmatureXmlReader, DurationsGiveStartFramesAndAClosingFrame)
{
    DataInfo info;
    decode(xmlTrack("", "<f dr=\"2\" evt=\"e\"/><f dr=\"3\"/><f dr=\"5\"/>"), info, Encoding::Xml);
    LKMovementBoneData* track = onlyTrack(info);
    ASSERT_EQ(track->getFrameCount(), 4u);
    const int starts[] = { 0, 2, 5, 10 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frameAt(track, i)->startFrame, starts[i]);
    EXPECT_FLOAT_EQ(track->duration, 10.0f);
    // The appended closing frame carries no event text, although the track's first frame has one.
    EXPECT_TRUE(frameAt(track, 3)->event.empty());
}

// A dr of -5 must not push the next start below 0, two durations of 2e9 add up to more than
// INT_MAX, and nan is no number at all. The test only asks that the five frames, four plus the
// closing one, keep non-decreasing starts and a positive duration.
TEST(ArmatureXmlReader, NegativeAndHugeDurationsNeitherRunBackNorOverflow)
{
    DataInfo info;
    decode(xmlTrack("", "<f dr=\"-5\"/><f dr=\"2000000000\"/><f dr=\"2000000000\"/><f dr=\"nan\"/>"), info,
           Encoding::Xml);
    LKMovementBoneData* track = onlyTrack(info);
    ASSERT_EQ(track->getFrameCount(), 5u);
    EXPECT_EQ(frameAt(track, 0)->startFrame, 0);
    EXPECT_EQ(frameAt(track, 1)->startFrame, 0);
    for (unsigned int i = 1; i < track->getFrameCount(); ++i)
        EXPECT_GE(frameAt(track, i)->startFrame, frameAt(track, i - 1)->startFrame);
    EXPECT_GT(track->duration, 0.0f);
}

// Skews of 3 and -3 radians lie about 0.28 apart across ±π but 6 apart in a straight line. The
// expected values put the first frame at 3 - 2π, about -3.283, and leave the second at -3, so the
// step between them is the short gap.
TEST(ArmatureXmlReader, SkewJumpsAreTakenTheShortWay)
{
    // 3.0 and -3.0 radians, written in degrees.
    const float degrees = 3.0f / 0.017453292f;
    DataInfo info;
    decode(xmlTrack("", "<f kX=\"" + std::to_string(degrees) + "\" dr=\"1\"/><f kX=\"" + std::to_string(-degrees)
                            + "\" dr=\"1\"/>"),
           info, Encoding::Xml);
    LKMovementBoneData* track = onlyTrack(info);
    EXPECT_NEAR(frameAt(track, 0)->skewX, 3.0f - 2 * kReaderTestPi, 1e-4f);
    EXPECT_NEAR(frameAt(track, 1)->skewX, -3.0f, 1e-4f);
}

// Bone c has parent p, and c's track comes before p's in the movement, so the reader needs the
// parent's frames whatever the order. Each child frame is read relative to the parent's frame at
// the same position: 15 - 10 and 25 - 20 both give 5.
TEST(ArmatureXmlReader, ChildFramesAreReadInTheirParentsSpace)
{
    DataInfo info;
    decode("<skeleton><armatures><armature name=\"a\"><b name=\"p\"/><b name=\"c\" parent=\"p\"/></armature>"
           "</armatures><animations><animation name=\"a\"><mov name=\"m\">"
           "<b name=\"c\"><f x=\"15\" dr=\"2\"/><f x=\"25\" dr=\"2\"/></b>"
           "<b name=\"p\"><f x=\"10\" dr=\"2\"/><f x=\"20\" dr=\"2\"/></b></mov></animation></animations></skeleton>",
           info, Encoding::Xml);
    LKMovementBoneData* track = info.decoded.animations[0]->getMovement("m")->getMovementBoneData("c");
    ASSERT_NE(track, nullptr);
    EXPECT_NEAR(frameAt(track, 0)->x, 5.0f, 1e-4f);
    EXPECT_NEAR(frameAt(track, 1)->x, 5.0f, 1e-4f);
}

// Numbers such as 1.5 and 0.5 must read the same when LC_NUMERIC uses a comma as its decimal mark.
// Where the German locale is not installed, the test still runs under the current one.
TEST(ArmatureXmlReader, DisplaysContoursAndNumbersUnderAnotherLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because the string setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string saved = previous ? previous : "C";
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    DataInfo info;
    decode("<skeleton><armatures><armature name=\"a\"><b name=\"b\" z=\"3\"><d name=\"arm.png\"/>"
           "<d name=\"inner\" isArmature=\"1\"/><d name=\"plain\" isArmature=\"0\"/></b></armature></armatures>"
           "<TextureAtlas><SubTexture name=\"t\" pX=\"0.5\" width=\"2\" height=\"0\"><con><con_vt x=\"1.5\" y=\"2\"/>"
           "<con_vt x=\"3\" y=\"4\"/></con></SubTexture></TextureAtlas></skeleton>",
           info, Encoding::Xml);
    // Restored before any ASSERT, since a failing ASSERT returns from the test and would leave the
    // locale switched.
    std::setlocale(LC_NUMERIC, saved.c_str());
    (void)german;
    ASSERT_EQ(info.decoded.armatures.size(), 1u);
    LKBoneData* bone = info.decoded.armatures[0]->getBoneData("b");
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->zOrder, 3);
    ASSERT_EQ(bone->displays->count(), 3u);
    // A d without isArmature and one with isArmature 0 both read as sprites; isArmature 1 gives an
    // armature display.
    EXPECT_EQ(bone->getDisplayData(0)->displayType, LK_DISPLAY_SPRITE);
    EXPECT_EQ(bone->getDisplayData(1)->displayType, LK_DISPLAY_ARMATURE);
    EXPECT_EQ(bone->getDisplayData(2)->displayType, LK_DISPLAY_SPRITE);
    LKTextureData* texture = info.decoded.textures[0];
    // pX 0.5 over width 2 gives anchorX 0.25.
    EXPECT_FLOAT_EQ(texture->anchorX, 0.25f);
    EXPECT_FLOAT_EQ(texture->anchorY, 0.5f) << "a height of 0 keeps the centred anchor";
    auto* vertex = static_cast<LKContourVertex2*>(texture->getContourData(0)->vertices->objectAtIndex(0));
    EXPECT_FLOAT_EQ(vertex->x, 1.5f);
    // Contour vertices flip y like frames do: y 2 reads as -2.
    EXPECT_FLOAT_EQ(vertex->y, -2.0f);
}

// Empty, truncated, non-XML, self-closed and wrongly rooted text must all decode without
// animations. At most one armature may come out, because the last text does hold an armature
// element under a different root.
TEST(ArmatureXmlReader, MalformedOrEmptyTextReadsAsEmpty)
{
    const char* texts[] = { "", "<skeleton", "not xml at all", "<skeleton/>", "<a><armatures><armature/></armatures></a>" };
    for (const char* text : texts) {
        DataInfo info;
        decode(text, info, Encoding::Xml);
        EXPECT_LE(info.decoded.armatures.size(), 1u) << text;
        EXPECT_TRUE(info.decoded.animations.empty()) << text;
    }
}

// basePathOf keeps everything up to and including the last slash and gives "" when there is none.
// extensionOf keeps the dot and the case of what follows it, and gives "" for a name without a
// dot.
TEST(ArmatureXmlReader, PathsSplitIntoBaseAndExtension)
{
    EXPECT_EQ(LKDataReaderHelper::basePathOf("hero.xml"), "");
    EXPECT_EQ(LKDataReaderHelper::basePathOf("anim/hero.xml"), "anim/");
    EXPECT_EQ(LKDataReaderHelper::extensionOf("anim/hero.ExportJson"), ".ExportJson");
    EXPECT_EQ(LKDataReaderHelper::extensionOf("hero"), "");
}

// An easing beyond the curves' range reads as the curve every unknown type draws, in each encoding.
TEST(ArmatureReaders, EasingsBeyondTheRangeReadAsTheUnknownTypesCurve)
{
    // Each text is written both as the movement's twE and as its first frame's twE, and both must
    // read as the paired type. 5 reads as Quad_EaseOut and 10000 as TWEEN_EASING_MAX, while 10001,
    // -2 and the int extremes read as Sine_EaseInOut; -1 reads as CUSTOM_EASING in the frame test
    // further down.
    const struct {
        const char* text;
        LKTweenType read;
    } easings[] = {
        { "5", Quad_EaseOut },
        { "10000", TWEEN_EASING_MAX },
        { "10001", Sine_EaseInOut },
        { "-2", Sine_EaseInOut },
        { "2147483647", Sine_EaseInOut },
        { "-2147483648", Sine_EaseInOut },
    };
    for (const auto& easing : easings) {
        const std::string value = easing.text;
        // The JSON mirrors the XML: twE on movement m and on the first frame of track b, plus a
        // second frame at fi 5 so the first has a frame after it. Binary cases pack this same
        // JSON.
        const std::string json = R"({"armature_data":[{"__type":"ArmatureData","version":1.1,"name":"a","bone_data":[]}],)"
                                 R"("animation_data":[{"name":"a","mov_data":[{"name":"m","twE":)"
            + value + R"(,"mov_bone_data":[{"name":"b","frame_data":[{"fi":0,"twE":)" + value + "},{\"fi\":5}]}]}]}]}";
        const std::string xml = xmlTrack("twE=\"" + value + "\"", "<f twE=\"" + value + "\" dr=\"5\"/><f dr=\"1\"/>");
        for (Encoding encoding : { Encoding::Xml, Encoding::Json, Encoding::Binary }) {
            // Tags failures with the value and the encoding, since one test body covers eighteen
            // combinations, six values times three encodings.
            SCOPED_TRACE(value + (encoding == Encoding::Xml ? " xml" : encoding == Encoding::Json ? " json" : " binary"));
            DataInfo info;
            decode(encoding == Encoding::Xml ? xml : json, info, encoding);
            LKMovementBoneData* track = onlyTrack(info);
            ASSERT_NE(track, nullptr);
            EXPECT_EQ(info.decoded.animations[0]->getMovement("m")->easing, easing.read);
            EXPECT_EQ(frameAt(track, 0)->easing, easing.read);
        }
    }
}

// The same document as JSON text and as a binary container.
class ArmatureTreeReader : public ::testing::TestWithParam<Encoding> { };

TEST_P(ArmatureTreeReader, ContentScaleLoopAndMovementScale)
{
    DataInfo info;
    decode(R"({"content_scale":0.5,"armature_data":[{"__type":"ArmatureData","version":0.3,"name":"a","bone_data":[{"x":10,"y":4,"name":"b",
      "display_data":[{"name":"arm.png","displayType":0,"skin_data":[{"x":8,"cX":2}]}]}]}],
      "animation_data":[{"name":"a","mov_data":[{"name":"m","sc":2},{"name":"n","dr":5,"sc":2,"lp":false}]}],
      "texture_data":[{"name":"t","width":4,"pY":0.25}]})",
           info, GetParam());
    ASSERT_EQ(info.decoded.armatures.size(), 1u);
    LKBoneData* bone = info.decoded.armatures[0]->getBoneData("b");
    ASSERT_NE(bone, nullptr);
    EXPECT_FLOAT_EQ(bone->x, 5.0f);
    EXPECT_FLOAT_EQ(bone->y, 2.0f);
    auto* display = dynamic_cast<LKSpriteDisplayData*>(bone->getDisplayData(0));
    ASSERT_NE(display, nullptr);
    EXPECT_FLOAT_EQ(display->skin.x, 4.0f);
    EXPECT_FLOAT_EQ(display->skin.scaleX, 2.0f);
    EXPECT_NEAR(info.decoded.armatures[0]->version, 0.3f, 1e-6f);
    LKAnimationData* animation = info.decoded.animations[0];
    EXPECT_TRUE(animation->getMovement("m")->loop);
    EXPECT_FALSE(animation->getMovement("n")->loop);
    EXPECT_FLOAT_EQ(animation->getMovement("n")->scale, 2.0f);
    if (GetParam() == Encoding::Json) {
        EXPECT_FLOAT_EQ(animation->getMovement("m")->scale, 1.0f) << "JSON reads sc only beside dr";
    }
    LKTextureData* texture = info.decoded.textures[0];
    // JSON's default pivot is 0; the container keeps the record's 0.5 for a member it lacks.
    EXPECT_FLOAT_EQ(texture->anchorX, GetParam() == Encoding::Json ? 0.0f : 0.5f);
    EXPECT_FLOAT_EQ(texture->anchorY, 0.25f);
}

// The same track is read under two armature versions. At 0.2 the dr values accumulate: 4 and 6
// give starts 0 and 4, and a closing frame is added at 10 with track duration 10. At 0.3 the fi
// values are taken as start frames, 7 and 9, no frame is added, and the duration stays 0.
TEST_P(ArmatureTreeReader, EarlyVersionsAccumulateDurationsAndCloseTracks)
{
    const char* const documents[] = {
        R"({"armature_data":[{"__type":"ArmatureData","version":0.2,"name":"a","bone_data":[]}],"animation_data":[{"name":"a","mov_data":[
          {"name":"m","dr":10,"mov_bone_data":[{"name":"b","frame_data":[{"dr":4,"fi":7},{"dr":6,"fi":9}]}]}]}]})",
        R"({"armature_data":[{"__type":"ArmatureData","version":0.3,"name":"a","bone_data":[]}],"animation_data":[{"name":"a","mov_data":[
          {"name":"m","dr":10,"mov_bone_data":[{"name":"b","frame_data":[{"dr":4,"fi":7},{"dr":6,"fi":9}]}]}]}]})",
    };
    for (int version = 0; version < 2; ++version) {
        DataInfo info;
        decode(documents[version], info, GetParam());
        ASSERT_EQ(info.decoded.animations.size(), 1u);
        ASSERT_NE(info.decoded.animations[0]->getMovement("m"), nullptr);
        LKMovementBoneData* track = info.decoded.animations[0]->getMovement("m")->getMovementBoneData("b");
        ASSERT_NE(track, nullptr);
        if (version == 0) {
            ASSERT_EQ(track->getFrameCount(), 3u);
            EXPECT_EQ(track->getFrameData(0)->startFrame, 0);
            EXPECT_EQ(track->getFrameData(1)->startFrame, 4);
            EXPECT_EQ(track->getFrameData(2)->startFrame, 10);
            EXPECT_FLOAT_EQ(track->duration, 10.0f);
        } else {
            ASSERT_EQ(track->getFrameCount(), 2u);
            EXPECT_EQ(track->getFrameData(0)->startFrame, 7);
            EXPECT_EQ(track->getFrameData(1)->startFrame, 9);
            EXPECT_FLOAT_EQ(track->duration, 0.0f);
        }
    }
}

// twE -1 marks a custom curve whose eight twEP numbers are kept in order, with element 5 being 1.
// tweenFrame false clears tweened, while the second frame, which names neither, is tweened and has
// no colour. bd_src and bd_dst give the blend pair directly, and dl becomes the track's delay.
TEST_P(ArmatureTreeReader, FrameMembersEasingParametersAndColour)
{
    DataInfo info;
    decode(R"({"armature_data":[{"__type":"ArmatureData","version":1.1,"name":"a","bone_data":[]}],"animation_data":[{"name":"a","mov_data":[
      {"name":"m","mov_bone_data":[{"name":"b","dl":0.5,"frame_data":[
        {"fi":0,"twE":-1,"twEP":[0,0,0.5,0,0.5,1,1,1],"tweenFrame":false,"evt":"hit","dI":2,
         "color":{"a":255,"r":128,"g":64,"b":32}},
        {"fi":5,"bd_src":770,"bd_dst":1}]}]}]}]})",
           info, GetParam());
    ASSERT_EQ(info.decoded.animations.size(), 1u);
    ASSERT_NE(info.decoded.animations[0]->getMovement("m"), nullptr);
    LKMovementBoneData* track = info.decoded.animations[0]->getMovement("m")->getMovementBoneData("b");
    ASSERT_NE(track, nullptr);
    EXPECT_FLOAT_EQ(track->delay, 0.5f);
    LKFrameData* first = track->getFrameData(0);
    EXPECT_EQ(first->easing, CUSTOM_EASING);
    ASSERT_EQ(first->getEasingParamCount(), 8);
    EXPECT_FLOAT_EQ(first->getEasingParams()[5], 1.0f);
    EXPECT_FALSE(first->tweened);
    EXPECT_EQ(first->event, "hit");
    EXPECT_EQ(first->displayIndex, 2);
    EXPECT_TRUE(first->hasColor);
    EXPECT_EQ(first->a, 255);
    EXPECT_EQ(first->r, 128);
    EXPECT_EQ(first->g, 64);
    EXPECT_EQ(first->b, 32);
    LKFrameData* second = track->getFrameData(1);
    EXPECT_TRUE(second->tweened);
    EXPECT_FALSE(second->hasColor);
    EXPECT_EQ(second->blendFunc.src, 770u);
    EXPECT_EQ(second->blendFunc.dst, 1u);
    // copy must carry the easing parameters, not only the easing type.
    LKFrameData copy;
    copy.copy(first);
    EXPECT_EQ(copy.getEasingParamCount(), 8);
}

// With basePath anim/, the particle display's plist becomes anim/fire.plist, and displayType 7 is
// kept as written. The contour's three vertices come back in reverse order, so (0,0), (1,0), (1,1)
// read as (1,1), (1,0), (0,0). Unlike the XML contour, their y is not negated.
TEST_P(ArmatureTreeReader, ContoursComeReversedAndParticlesSitInTheExportsFolder)
{
    DataInfo info;
    info.basePath = "anim/";
    decode(R"({"armature_data":[{"__type":"ArmatureData","version":1.1,"name":"a","bone_data":[{"name":"b","display_data":[
        {"name":"inner","displayType":1},{"plist":"fire.plist","displayType":2},{"name":"q","displayType":7}]}]}],
      "texture_data":[{"name":"t","contour_data":[{"vertex":[{"x":0,"y":0},{"x":1,"y":0},{"x":1,"y":1}]}]}]})",
           info, GetParam());
    ASSERT_EQ(info.decoded.armatures.size(), 1u);
    LKBoneData* bone = info.decoded.armatures[0]->getBoneData("b");
    ASSERT_NE(bone, nullptr);
    ASSERT_EQ(bone->displays->count(), 3u);
    EXPECT_EQ(bone->getDisplayData(1)->name, "anim/fire.plist");
    EXPECT_EQ(bone->getDisplayData(1)->displayType, LK_DISPLAY_PARTICLE);
    EXPECT_EQ(bone->getDisplayData(2)->displayType, 7);
    LKArray* vertices = info.decoded.textures[0]->getContourData(0)->vertices;
    ASSERT_EQ(vertices->count(), 3u);
    const float expected[3][2] = { { 1, 1 }, { 1, 0 }, { 0, 0 } };
    for (unsigned int i = 0; i < 3; ++i) {
        auto* v = static_cast<LKContourVertex2*>(vertices->objectAtIndex(i));
        EXPECT_FLOAT_EQ(v->x, expected[i][0]);
        EXPECT_FLOAT_EQ(v->y, expected[i][1]);
    }
}

// Each config_file_path entry drops its .plist extension.
TEST_P(ArmatureTreeReader, SheetNamesLoseTheirExtension)
{
    DataInfo info;
    decode(R"({"config_file_path":["hero0.plist","hero1.plist"]})", info, GetParam());
    EXPECT_EQ(info.decoded.sheets, (std::vector<std::string> { "hero0", "hero1" }));
}

// Runs every ArmatureTreeReader test once per tree encoding; the lambda names the instances Json
// and Binary instead of numbering them.
INSTANTIATE_TEST_SUITE_P(Encodings, ArmatureTreeReader, ::testing::Values(Encoding::Json, Encoding::Binary),
                         [](const ::testing::TestParamInfo<Encoding>& info) {
                             return info.param == Encoding::Json ? "Json" : "Binary";
                         });

// In the container, content_scale applies only to members that come after it. Here it follows
// armature_data, so bone x stays 10.
TEST(ArmatureBinaryReader, ContentScaleAppliesOnlyToWhatFollowsIt)
{
    DataInfo info;
    decode(R"({"armature_data":[{"__type":"ArmatureData","version":1.1,"name":"a","bone_data":[{"x":10,"name":"b"}]}],"content_scale":0.5,
      "texture_data":[]})",
           info, Encoding::Binary);
    ASSERT_EQ(info.decoded.armatures.size(), 1u);
    LKBoneData* bone = info.decoded.armatures[0]->getBoneData("b");
    ASSERT_NE(bone, nullptr);
    EXPECT_FLOAT_EQ(bone->x, 10.0f);
}

// The first record, with displayType before name, is dropped; the second, with name then
// displayType, is kept. Member order alone decides which display survives.
TEST(ArmatureBinaryReader, DisplayWithoutItsKindSecondIsDropped)
{
    DataInfo info;
    decode(R"({"armature_data":[{"__type":"ArmatureData","version":1.1,"name":"a","bone_data":[{"name":"b","display_data":[
        {"displayType":0,"name":"x.png"},{"name":"y.png","displayType":0}]}]}]})",
           info, Encoding::Binary);
    ASSERT_EQ(info.decoded.armatures.size(), 1u);
    LKBoneData* bone = info.decoded.armatures[0]->getBoneData("b");
    ASSERT_NE(bone, nullptr);
    ASSERT_EQ(bone->displays->count(), 1u);
    EXPECT_EQ(bone->getDisplayData(0)->name, "y.png");
}

// An armature with only a name yields no bones, and one with __type and version but no name reads
// with an empty name; both are still added. Bytes that are not a container at all give no
// armatures.
TEST(ArmatureBinaryReader, ArmatureWithTooFewMembersAndBrokenContainersReadSafely)
{
    DataInfo info;
    decode(R"({"armature_data":[{"name":"a"},{"__type":"ArmatureData","version":1.1}]})", info, Encoding::Binary);
    ASSERT_EQ(info.decoded.armatures.size(), 2u);
    EXPECT_EQ(info.decoded.armatures[0]->bones->count(), 0u);
    EXPECT_EQ(info.decoded.armatures[1]->name, "");

    const std::string junk = "this is not a container at all, not even close";
    DataInfo broken;
    LKDataReaderHelper::addDataFromBinaryCache(junk.data(), junk.size(), broken);
    EXPECT_TRUE(broken.decoded.armatures.empty());
}

// None of these texts has a usable armature_data array; any armature that does come out must have
// no bones.
TEST(ArmatureJsonReader, MalformedDocumentsReadAsEmpty)
{
    const char* texts[] = { "", "{", "[1,2]", "{\"armature_data\":3}", "{\"armature_data\":[null,7]}" };
    for (const char* text : texts) {
        DataInfo info;
        decode(text, info, Encoding::Json);
        for (LKArmatureData* armature : info.decoded.armatures)
            EXPECT_EQ(armature->bones->count(), 0u) << text;
    }
}

} // namespace
