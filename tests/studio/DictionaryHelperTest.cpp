/*
 * Checks two JSON helpers. The first is DictionaryHelper, a shared object whose typed getters read
 * members or array elements from rapidjson values. The second is parseStudioJson, which fills a
 * document from text of a given length. The getters must fall back to the caller's default
 * whenever the key is missing, the value has another type, the root is not an object or the index
 * is out of range, and they must clamp numbers into the target type. The parser must reject broken
 * text, leaving the document null, and cut values nested past kStudioJsonMaxDepth while still
 * reading the rest.
 */
#include "studio/DictionaryHelper.h"
#include "studio/StudioJson.h"

#include <cfloat>
#include <climits>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <string>

using lark::extension::DictionaryHelper;
using lark::extension::kStudioJsonMaxDepth;
using lark::extension::parseStudioJson;

namespace {

// Records a failed parse with its text and still returns the document, so the caller's own checks
// run and report as well.
rapidjson::Document parse(const std::string& text)
{
    rapidjson::Document document;
    EXPECT_TRUE(parseStudioJson(document, text.data(), text.size())) << text;
    return document;
}

} // namespace

// Repeated shareHelper calls give the same pointer; after purgeDictionaryHelper, a new call still
// gives a usable helper.
TEST(DictionaryHelper, IsOneSharedObjectUntilPurged)
{
    DictionaryHelper* helper = DictionaryHelper::shareHelper();
    EXPECT_EQ(DictionaryHelper::shareHelper(), helper);
    DictionaryHelper::purgeDictionaryHelper();
    EXPECT_NE(DictionaryHelper::shareHelper(), nullptr);
}

// Only a JSON true reads as true: 1, "true" and false read false even with a default of true. A
// missing or null member, or an array root, gives the default.
TEST(DictionaryHelper, BooleansAreTrueOnlyForTheValueTrue)
{
    DictionaryHelper* h = DictionaryHelper::shareHelper();
    const struct {
        const char* json;
        bool def;
        bool expected;
    } cases[] = {
        { R"({"visible":1})", true, false },       { R"({"visible":0})", true, false },
        { R"({"visible":"true"})", true, false },  { R"({})", true, true },
        { R"({"visible":null})", true, true },     { R"({"visible":true})", false, true },
        { R"({"visible":false})", true, false },   { R"([true])", true, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(h->getBooleanValue_json(parse(c.json), "visible", c.def), c.expected) << c.json;
}

// Floats are truncated toward zero, 2.75 to 2 and -2.75 to -2. Values past the int range clamp to
// INT_MAX or INT_MIN, and values past the float range clamp to ±FLT_MAX. Strings, booleans, null
// and arrays give the default for either number getter, and the string getter accepts only
// strings.
TEST(DictionaryHelper, NumbersConvertClampedAndOtherTypesGiveTheDefault)
{
    DictionaryHelper* h = DictionaryHelper::shareHelper();
    const rapidjson::Document d = parse(R"({"int":7,"float":2.75,"negative":-2.75,"huge":1e300,"tiny":-1e300,
        "big":12345678901234,"small":-12345678901234,"text":"12","flag":true,"nothing":null,"list":[1]})");
    EXPECT_EQ(h->getIntValue_json(d, "int", -1), 7);
    EXPECT_EQ(h->getIntValue_json(d, "float", -1), 2);
    EXPECT_EQ(h->getIntValue_json(d, "negative", -1), -2);
    EXPECT_EQ(h->getIntValue_json(d, "huge", -1), INT_MAX);
    EXPECT_EQ(h->getIntValue_json(d, "tiny", -1), INT_MIN);
    EXPECT_EQ(h->getIntValue_json(d, "big", -1), INT_MAX);
    EXPECT_EQ(h->getIntValue_json(d, "small", -1), INT_MIN);
    for (const char* key : { "text", "flag", "nothing", "list", "missing" }) {
        EXPECT_EQ(h->getIntValue_json(d, key, -1), -1) << key;
        EXPECT_EQ(h->getFloatValue_json(d, key, -1.5f), -1.5f) << key;
    }
    EXPECT_EQ(h->getFloatValue_json(d, "int", 0), 7.0f);
    EXPECT_EQ(h->getFloatValue_json(d, "float", 0), 2.75f);
    EXPECT_EQ(h->getFloatValue_json(d, "huge", 0), FLT_MAX);
    EXPECT_EQ(h->getFloatValue_json(d, "tiny", 0), -FLT_MAX);
    EXPECT_STREQ(h->getStringValue_json(d, "text", "def"), "12");
    EXPECT_STREQ(h->getStringValue_json(d, "int", "def"), "def");
    // Without a default, the string getter gives nullptr for a non-string member.
    EXPECT_EQ(h->getStringValue_json(d, "nothing"), nullptr);
    EXPECT_EQ(h->getArrayCount_json(d, "list", -1), 1);
    EXPECT_EQ(h->getArrayCount_json(d, "text", -1), -1);
}

// A default-constructed rapidjson::Value is null. Neither a null root nor an array root has
// members, so every keyed lookup gives its default or a null value. The one-argument
// checkObjectExist_json only tests whether the root itself is non-null.
TEST(DictionaryHelper, NullRootsAndOtherKindsOfRootGiveDefaults)
{
    DictionaryHelper* h = DictionaryHelper::shareHelper();
    const rapidjson::Value null;
    const rapidjson::Document array = parse("[1,2]");
    for (const rapidjson::Value* root : { &null, static_cast<const rapidjson::Value*>(&array) }) {
        EXPECT_EQ(h->getIntValue_json(*root, "a", 4), 4);
        EXPECT_EQ(h->getFloatValue_json(*root, "a", 4.5f), 4.5f);
        EXPECT_TRUE(h->getBooleanValue_json(*root, "a", true));
        EXPECT_STREQ(h->getStringValue_json(*root, "a", "d"), "d");
        EXPECT_EQ(h->getArrayCount_json(*root, "a", 3), 3);
        EXPECT_TRUE(h->getSubDictionary_json(*root, "a").IsNull());
        EXPECT_FALSE(h->checkObjectExist_json(*root, "a"));
    }
    EXPECT_FALSE(h->checkObjectExist_json(null));
    EXPECT_TRUE(h->checkObjectExist_json(array));
}

// A member holding null exists, but the number getters read it as the default. Index checks need
// an array and accept only 0 to Size-1: items has four elements, so 3 passes while 4 and -1 fail.
TEST(DictionaryHelper, ExistenceAndIndexAccessCheckTheirBounds)
{
    DictionaryHelper* h = DictionaryHelper::shareHelper();
    const rapidjson::Document d = parse(R"({"nothing":null,"empty":[],"items":[{"n":1},2.5,"s",null]})");
    EXPECT_TRUE(h->checkObjectExist_json(d, "nothing"));
    EXPECT_EQ(h->getIntValue_json(d, "nothing", 9), 9);
    EXPECT_FALSE(h->checkObjectExist_json(d, "missing"));
    EXPECT_FALSE(h->checkObjectExist_json(h->getSubDictionary_json(d, "empty"), 0));
    EXPECT_FALSE(h->checkObjectExist_json(d, 0)) << "an object is not an array";

    const rapidjson::Value& items = h->getSubDictionary_json(d, "items");
    EXPECT_TRUE(h->checkObjectExist_json(items, 3));
    EXPECT_FALSE(h->checkObjectExist_json(items, 4));
    EXPECT_FALSE(h->checkObjectExist_json(items, -1));
    // Three routes reach element 0's n: index then key, the keyed array helper, and
    // getSubDictionary_json with key and index.
    EXPECT_EQ(h->getIntValue_json(h->getSubDictionary_json(items, 0), "n", 0), 1);
    EXPECT_EQ(h->getIntValue_json(h->getDictionaryFromArray_json(d, "items", 0), "n", 0), 1);
    EXPECT_EQ(h->getIntValue_json(h->getSubDictionary_json(d, "items", 0), "n", 0), 1);
    for (int index : { -1, 4, 1000 }) {
        EXPECT_TRUE(h->getSubDictionary_json(items, index).IsNull()) << index;
        EXPECT_TRUE(h->getDictionaryFromArray_json(d, "items", index).IsNull()) << index;
        EXPECT_EQ(h->getFloatValueFromArray_json(d, "items", index, 7.0f), 7.0f) << index;
        EXPECT_STREQ(h->getStringValueFromArray_json(d, "items", index, "d"), "d") << index;
    }
    // Element 1 is 2.5. Elements 2 ("s") and 3 (null) are not numbers and give the default, and
    // the number at element 1 is not a string.
    EXPECT_EQ(h->getFloatValueFromArray_json(d, "items", 1, 0), 2.5f);
    EXPECT_EQ(h->getFloatValueFromArray_json(d, "items", 2, 7.0f), 7.0f);
    EXPECT_EQ(h->getFloatValueFromArray_json(d, "items", 3, 7.0f), 7.0f);
    EXPECT_STREQ(h->getStringValueFromArray_json(d, "items", 2, nullptr), "s");
    EXPECT_STREQ(h->getStringValueFromArray_json(d, "items", 1, "d"), "d");
}

// The buffer has no terminator; with length 7, the trailing x would make the text invalid if it
// were read. Each broken text, including one with a second value after the first, must fail and
// leave the document null.
TEST(StudioJson, ParsesTextByItsLengthAndRejectsBrokenText)
{
    const char text[] = { '{', '"', 'a', '"', ':', '1', '}', 'x' };
    rapidjson::Document document;
    ASSERT_TRUE(parseStudioJson(document, text, 7)) << "the byte after the given length is not read";
    EXPECT_EQ(document["a"].GetInt(), 1);
    for (const char* broken : { "", "{", "{\"a\":}", "[1,]", "{} {}" }) {
        EXPECT_FALSE(parseStudioJson(document, broken, std::char_traits<char>::length(broken))) << broken;
        EXPECT_TRUE(document.IsNull());
    }
}

// Objects nest fifty levels past the limit, yet parsing succeeds. Following "a" crosses exactly
// kStudioJsonMaxDepth objects and then finds null where the deeper part was cut.
TEST(StudioJson, CutsValuesNestedDeeperThanTheLimit)
{
    const int depth = kStudioJsonMaxDepth + 50;
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "{\"a\":";
    text += "1";
    text += std::string(depth, '}');
    rapidjson::Document document;
    ASSERT_TRUE(parseStudioJson(document, text.data(), text.size()));
    const rapidjson::Value* value = &document;
    int levels = 0;
    while (value->IsObject()) {
        value = &(*value)["a"];
        ++levels;
    }
    EXPECT_EQ(levels, kStudioJsonMaxDepth);
    EXPECT_TRUE(value->IsNull());

    // A list after the cut goes on normally.
    const std::string wide = "[" + std::string(kStudioJsonMaxDepth, '[') + std::string(kStudioJsonMaxDepth, ']') + ",7]";
    // The outer list plus kStudioJsonMaxDepth inner brackets nests one level past the limit. The 7
    // after them must still be read, giving two elements.
    ASSERT_TRUE(parseStudioJson(document, wide.data(), wide.size()));
    ASSERT_EQ(document.Size(), 2u);
    EXPECT_EQ(document[1].GetInt(), 7);
}
