/*
 * Checks the text LKPrettyPrinter builds as a data visitor over boxed scalars, arrays,
 * dictionaries and sets. This covers the indent tabs, the per-entry labels and the newlines around
 * container tags. SetUp pushes an autorelease pool and TearDown purges the pool manager, so
 * objects made with create() last only for one test. render() makes a fresh printer per call,
 * while the last cases reuse one printer to show that output accumulates.
 */
#include "lark.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace lark;

namespace {

class PrettyPrinterTest : public ::testing::Test {
protected:
    void SetUp() override { LKPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { LKPoolManager::purgePoolManager(); }

    // The object calls back into the printer, which appends its text. The result holds only what
    // this one visit added.
    static std::string render(LKObject* object, int indentLevel = 0)
    {
        LKPrettyPrinter printer(indentLevel);
        object->acceptVisitor(printer);
        return printer.getResult();
    }
};

// Formats with %p so the expected text for a plain LKObject can be built from its address.
std::string addressOf(const void* p)
{
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%p", p);
    return buffer;
}

TEST_F(PrettyPrinterTest, Scalars)
{
    LKObject plain;
    struct Case {
        LKObject* object;
        std::string text;
    } cases[] = {
        { LKInteger::create(5), "5" },
        { LKInteger::create(-12), "-12" },
        { LKBool::create(false), "false" },
        { LKBool::create(true), "true" },
        { LKFloat::create(1.5f), "1.500000" },
        { LKDouble::create(0.25), "0.250000" },
        { LKString::create("hello world"), "hello world" },
        { LKString::create(""), "" },
        { &plain, addressOf(&plain) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(render(c.object), c.text);
        // Scalars take no indent.
        EXPECT_EQ(render(c.object, 3), c.text);
    }
}

TEST_F(PrettyPrinterTest, HugeDoubleIsPrintedWhole)
{
    char expected[400];
    // 1e300 printed with %f runs to more than 300 characters. Matching it in full shows that the
    // printer does not cut long numbers short.
    snprintf(expected, sizeof(expected), "%f", 1e300);
    EXPECT_EQ(render(LKDouble::create(1e300)), expected);
    EXPECT_GT(std::string(expected).size(), 300u);
}

TEST_F(PrettyPrinterTest, ArrayOfStrings)
{
    LKArray* array = LKArray::create(LKString::create("a"), LKString::create("b"), nullptr);
    // Each entry sits one tab deeper than its tags and has a two-digit zero-padded index label,
    // and no newline follows the closing tag. An empty array leaves a blank line between its tags.
    EXPECT_EQ(render(array), "\n<array>\n\t00: a\n\t01: b\n</array>");
    EXPECT_EQ(render(array, 2), "\n\t\t<array>\n\t\t\t00: a\n\t\t\t01: b\n\t\t</array>");
    EXPECT_EQ(render(LKArray::create()), "\n<array>\n\n</array>");
}

TEST_F(PrettyPrinterTest, ArrayLabelsPastTwoDigits)
{
    LKArray* array = LKArray::create();
    for (int i = 0; i < 101; ++i)
        array->addObject(LKInteger::create(i));
    std::string text = render(array);
    // The padding stops at two digits: index 9 prints as 09, and index 100 prints with all three
    // digits.
    EXPECT_NE(text.find("\n\t09: 9\n\t10: 10\n"), std::string::npos);
    EXPECT_NE(text.find("\n\t100: 100\n</array>"), std::string::npos);
}

TEST_F(PrettyPrinterTest, ArrayStopsAtNullEntry)
{
    LKArray* array
        = LKArray::create(LKString::create("a"), LKString::create("b"), LKString::create("c"), nullptr);
    // Replacing the middle element with null ends the listing at that slot, so "c" at index 2
    // never appears.
    array->replaceObjectAtIndex(1, nullptr);
    EXPECT_EQ(render(array), "\n<array>\n\t00: a\n</array>");
}

TEST_F(PrettyPrinterTest, DictionaryLabelsAreTextKeys)
{
    LKDictionary* texts = LKDictionary::create();
    // Entries stored under text keys are labelled with the key. Entries stored under integer keys
    // print an empty label before the colon.
    texts->setObject(LKString::create("1"), "one");
    texts->setObject(LKInteger::create(2), "two");
    EXPECT_EQ(render(texts), "\n<dict>\n\tone: 1\n\ttwo: 2\n</dict>");

    LKDictionary* numbers = LKDictionary::create();
    numbers->setObject(LKString::create("x"), 5);
    numbers->setObject(LKBool::create(true), 6);
    EXPECT_EQ(render(numbers), "\n<dict>\n\t: x\n\t: true\n</dict>");

    EXPECT_EQ(render(LKDictionary::create()), "\n<dict>\n\n</dict>");
}

TEST_F(PrettyPrinterTest, SetEndsWithNewline)
{
    LKSet* set = LKSet::create();
    LKString* only = LKString::create("x");
    set->addObject(only);
    // Unlike arrays and dictionaries, set output ends in a newline and its entries carry no label.
    EXPECT_EQ(render(set), "\n<set>\n\tx\n</set>\n");
    EXPECT_EQ(render(LKSet::create(), 1), "\n\t<set>\n\n\t</set>\n");

    LKString* a = LKString::create("a");
    LKString* b = LKString::create("b");
    LKSet* pair = LKSet::create();
    pair->addObject(a);
    pair->addObject(b);
    // Members are listed in pointer order, so the expected order is worked out from the two
    // addresses.
    std::string first = a < b ? "a" : "b";
    std::string second = a < b ? "b" : "a";
    EXPECT_EQ(render(pair), "\n<set>\n\t" + first + "\n\t" + second + "\n</set>\n");
}

TEST_F(PrettyPrinterTest, NestedContainersGoOneLevelDeeper)
{
    LKDictionary* dictionary = LKDictionary::create();
    dictionary->setObject(LKArray::create(LKString::create("x"), nullptr), "k");
    LKArray* outer = LKArray::create(dictionary, LKInteger::create(3), nullptr);
    // A nested container starts on a new line after its label and is indented one level deeper
    // than the entry that holds it.
    EXPECT_EQ(render(outer, 1),
        "\n\t<array>\n"
        "\t\t00: \n\t\t<dict>\n"
        "\t\t\tk: \n\t\t\t<array>\n"
        "\t\t\t\t00: x\n"
        "\t\t\t</array>\n"
        "\t\t</dict>\n"
        "\t\t01: 3\n"
        "\t</array>");
}

TEST_F(PrettyPrinterTest, ResultAccumulatesUntilCleared)
{
    LKPrettyPrinter printer(1);
    LKInteger::create(5)->acceptVisitor(printer);
    LKString::create("z")->acceptVisitor(printer);
    EXPECT_EQ(printer.getResult(), "5z");
    // clear empties the text but keeps the indent level: the array that follows still prints at
    // level 1.
    printer.clear();
    EXPECT_EQ(printer.getResult(), "");
    LKArray::create(LKString::create("a"), nullptr)->acceptVisitor(printer);
    EXPECT_EQ(printer.getResult(), "\n\t<array>\n\t\t00: a\n\t</array>");

    printer.clear();
    // A negative level prints no tabs at all, for the tags and for the entries one level deeper.
    printer.setIndentLevel(-2);
    LKArray::create(LKString::create("a"), nullptr)->acceptVisitor(printer);
    EXPECT_EQ(printer.getResult(), "\n<array>\n00: a\n</array>");
}

// Sees every value through the base operations, which fall back to visitObject.
class RecordingVisitor : public LKDataVisitor {
public:
    // No type-specific operation is overridden, so every kind of value ends up here.
    void visitObject(const LKObject* p) override { seen.push_back(p); }
    std::vector<const LKObject*> seen;
};

TEST_F(PrettyPrinterTest, BaseVisitorFallsBackToVisitObject)
{
    LKObject* objects[] = { LKBool::create(true), LKInteger::create(1), LKFloat::create(1.0f),
        LKDouble::create(1.0), LKString::create("s"), LKArray::create(), LKDictionary::create(),
        LKSet::create(), LKString::create("t") };
    RecordingVisitor visitor;
    for (LKObject* object : objects)
        object->acceptVisitor(visitor);
    // Each object is reported exactly once, in the order it was visited.
    ASSERT_EQ(visitor.seen.size(), sizeof(objects) / sizeof(objects[0]));
    for (size_t i = 0; i < visitor.seen.size(); ++i)
        EXPECT_EQ(visitor.seen[i], objects[i]);
}

} // namespace
