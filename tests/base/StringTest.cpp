/*
 * Checks LKString's conversions, construction, formatting, comparison and copying, plus the boxed
 * LKInteger, LKFloat, LKDouble and LKBool. kParseCases drives every numeric and boolean conversion
 * from one table. A pool pushed in SetUp and purged in TearDown reclaims the objects made with
 * create().
 */
#include "lark.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace lark;

namespace {

class StringTest : public ::testing::Test {
protected:
    void SetUp() override { LKPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { LKPoolManager::purgePoolManager(); }
};

struct ParseCase {
    const char* text;
    int intValue;
    unsigned int uintValue;
    float floatValue;
    bool boolValue;
};

// Numbers follow C library parsing: leading spaces are skipped, trailing text is ignored, and text
// with no digits gives 0. "1e3" is 1 as an integer but 1000 as a float, and "-1" read unsigned
// wraps to 4294967295. boolValue is false only for "", "0" and "false", so "FALSE", "00" and "0.0"
// all count as true.
const ParseCase kParseCases[] = {
    { "", 0, 0, 0.0f, false },
    { "0", 0, 0, 0.0f, false },
    { "false", 0, 0, 0.0f, false },
    { "1", 1, 1, 1.0f, true },
    { "true", 0, 0, 0.0f, true },
    { "FALSE", 0, 0, 0.0f, true },
    { "False", 0, 0, 0.0f, true },
    { "no", 0, 0, 0.0f, true },
    { "0.0", 0, 0, 0.0f, true },
    { "00", 0, 0, 0.0f, true },
    { " 0", 0, 0, 0.0f, true },
    { "42abc", 42, 42, 42.0f, true },
    { "abc", 0, 0, 0.0f, true },
    { "-1", -1, 4294967295u, -1.0f, true },
    { "  17", 17, 17, 17.0f, true },
    { "3.5", 3, 3, 3.5f, true },
    { "1e3", 1, 1, 1000.0f, true },
    { "-2147483648", INT_MIN, 2147483648u, -2147483648.0f, true },
};

TEST_F(StringTest, ParsesLikeTheCLibrary)
{
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        LKString text(c.text);
        EXPECT_EQ(text.intValue(), c.intValue);
        EXPECT_EQ(text.uintValue(), c.uintValue);
        EXPECT_FLOAT_EQ(text.floatValue(), c.floatValue);
        // Widening the float expectation works for this table because every value in it is exactly
        // representable as a float.
        EXPECT_DOUBLE_EQ(text.doubleValue(), static_cast<double>(c.floatValue));
        EXPECT_EQ(text.boolValue(), c.boolValue);
    }
}

TEST_F(StringTest, DoubleValueKeepsFullPrecision)
{
    LKString text("0.1");
    // 0.1 is parsed at double precision, so it matches the double literal exactly, while
    // floatValue matches 0.1f.
    EXPECT_EQ(text.doubleValue(), 0.1);
    EXPECT_EQ(text.floatValue(), 0.1f);
}

TEST_F(StringTest, ConstructorsCopyTheText)
{
    char buffer[] = "abc";
    LKString fromC(buffer);
    // Changing the buffer after construction leaves the string unchanged, so the text was copied.
    // A null pointer gives an empty string.
    buffer[0] = 'x';
    EXPECT_STREQ(fromC.getCString(), "abc");
    EXPECT_EQ(fromC.length(), 3u);

    LKString fromNull(static_cast<const char*>(nullptr));
    EXPECT_STREQ(fromNull.getCString(), "");
    EXPECT_EQ(fromNull.length(), 0u);

    LKString* created = LKString::create(std::string("hello"));
    EXPECT_STREQ(created->getCString(), "hello");
    EXPECT_EQ(created->retainCount(), 1u);
    EXPECT_EQ(created->autoreleaseCount(), 1u);
}

TEST_F(StringTest, CreateWithDataEndsAtFirstNul)
{
    const unsigned char bytes[] = { 'a', 'b', 0, 'c' };
    // Of the four bytes given, the text stops at the first NUL, giving "ab" with length 2. Null
    // data gives null.
    LKString* text = LKString::createWithData(bytes, sizeof(bytes));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getCString(), "ab");
    EXPECT_EQ(text->length(), 2u);
    EXPECT_EQ(text->autoreleaseCount(), 1u);

    // Only the given count is read, even without a NUL among the bytes.
    const unsigned char letters[] = { 'x', 'y', 'z' };
    EXPECT_STREQ(LKString::createWithData(letters, 2)->getCString(), "xy");
    EXPECT_STREQ(LKString::createWithData(letters, 0)->getCString(), "");

    EXPECT_EQ(LKString::createWithData(nullptr, 4), nullptr);
}

TEST_F(StringTest, CreateWithFormat)
{
    LKString* text = LKString::createWithFormat("%d-%s", 7, "x");
    EXPECT_STREQ(text->getCString(), "7-x");
    EXPECT_EQ(text->length(), 3u);
    EXPECT_EQ(text->autoreleaseCount(), 1u);

    // Past the first try's buffer, still exact.
    std::string long1000(1000, 'q');
    // 1000 characters overflow the first formatting buffer, yet the result is still exact.
    // m_sString is read directly here.
    EXPECT_EQ(LKString::createWithFormat("<%s>", long1000.c_str())->m_sString, "<" + long1000 + ">");
}

TEST_F(StringTest, FormattedTextIsCutTo102399Characters)
{
    std::string big(200000, 'z');
    LKString* text = LKString::createWithFormat("%s", big.c_str());
    // Formatted text is cut to 102399 characters, and text of exactly that length comes back
    // whole.
    EXPECT_EQ(text->length(), 102399u);
    EXPECT_EQ(text->m_sString, big.substr(0, 102399));

    std::string exact(102399, 'e');
    EXPECT_EQ(LKString::createWithFormat("%s", exact.c_str())->length(), 102399u);
}

TEST_F(StringTest, CompareIsStrcmp)
{
    LKString text("abc");
    EXPECT_EQ(text.compare("abc"), 0);
    EXPECT_LT(text.compare("abd"), 0);
    EXPECT_GT(text.compare("ab"), 0);
    // A null argument compares like an empty string: "abc" is greater and "" is equal.
    EXPECT_GT(text.compare(nullptr), 0);
    EXPECT_EQ(LKString("").compare(nullptr), 0);
}

TEST_F(StringTest, IsEqualComparesTextOfStringsOnly)
{
    LKString a("abc");
    LKString b("abc");
    LKString c("abd");
    LKString prefix("ab");
    LKInteger number(0);
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_TRUE(a.isEqual(&a));
    EXPECT_FALSE(a.isEqual(&c));
    EXPECT_FALSE(a.isEqual(&prefix));
    EXPECT_FALSE(prefix.isEqual(&a));
    // Only another LKString with the same bytes is equal; an LKInteger and null are not.
    EXPECT_FALSE(a.isEqual(&number));
    EXPECT_FALSE(a.isEqual(nullptr));

    // Bytes after an embedded NUL count too.
    LKString withNul(std::string("ab\0c", 4));
    LKString withOtherNul(std::string("ab\0d", 4));
    // The std::string constructors keep all four bytes, so the strings differ after the embedded
    // NUL.
    EXPECT_FALSE(withNul.isEqual(&withOtherNul));
}

TEST_F(StringTest, CopyIsANewOwnedEqualString)
{
    LKString original(std::string("ab\0c", 4));
    // The copy must keep the embedded NUL and the byte after it for isEqual to hold. It starts at
    // retain count 1, is not autoreleased, and the caller releases it.
    LKObject* copied = original.copy();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &original);
    EXPECT_EQ(copied->retainCount(), 1u);
    EXPECT_EQ(copied->autoreleaseCount(), 0u);
    EXPECT_TRUE(original.isEqual(copied));
    copied->release();
}

TEST_F(StringTest, ArrayDeepCopyMakesNewStrings)
{
    LKArray* array = LKArray::create(LKString::create("a"), LKString::create("b"), nullptr);
    // createWithArray gives each element a new string: the pointers differ, the text is equal, and
    // each copy is held only by the new array.
    LKArray* copied = LKArray::createWithArray(array);
    ASSERT_EQ(copied->count(), 2u);
    for (unsigned int i = 0; i < 2; ++i) {
        EXPECT_NE(copied->objectAtIndex(i), array->objectAtIndex(i));
        EXPECT_TRUE(copied->objectAtIndex(i)->isEqual(array->objectAtIndex(i)));
        EXPECT_EQ(copied->objectAtIndex(i)->retainCount(), 1u);
    }
}

TEST_F(StringTest, BoxedValuesHoldTheirValue)
{
    LKInteger* integer = LKInteger::create(-5);
    LKFloat* single = LKFloat::create(1.5f);
    LKDouble* dbl = LKDouble::create(0.1);
    LKBool* flag = LKBool::create(true);
    EXPECT_EQ(integer->getValue(), -5);
    EXPECT_EQ(single->getValue(), 1.5f);
    EXPECT_EQ(dbl->getValue(), 0.1);
    EXPECT_TRUE(flag->getValue());
    EXPECT_FALSE(LKBool(false).getValue());
    for (LKObject* object : std::initializer_list<LKObject*> { integer, single, dbl, flag }) {
        EXPECT_EQ(object->retainCount(), 1u);
        EXPECT_EQ(object->autoreleaseCount(), 1u);
        // Boxed values cannot be copied.
        EXPECT_EQ(object->copy(), nullptr);
    }

    LKInteger owned(3);
    // Direct construction does not autorelease, unlike create().
    EXPECT_EQ(owned.autoreleaseCount(), 0u);
}

} // namespace
