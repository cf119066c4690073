/*
 * Builds studio containers in memory from JSON text, optionally corrupts the block or the finished
 * file, and checks what StudioLoader reads from them. Well-formed input is read back as a tree of
 * nodes reached through GetRootNode and GetChildArray, with name, type and value getters that each
 * take the loader holding the data. The kinds test runs once for a stored block and once for a
 * compressed one. The other tests pin how the text "null" and boolean types are decided, that a
 * loader keeps its first file and reads a stored block in place, and that each listed malformed
 * container is refused without binding the loader.
 */
#include "StudioContainerWriter.h"
#include "studio/StudioLoader.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using lark::extension::StudioLoader;
using lark::extension::stExpStudioNode;
using lark::test::StudioBlock;
using lark::test::StudioLayout;
using lark::test::studioReadU32;
using lark::test::studioWriteU32;
using lark::test::writeStudioContainer;

namespace {

// Covers each kind the loader reports: strings, both booleans, null, the string "null", a number,
// a nested object, and a list that holds the kinds again, including an object and a list as
// elements.
const char* const kKinds = R"({"version":"1.2.0.0","yes":true,"no":false,"none":null,"word":"null",
  "number":3.5,"object":{"inner":7},"list":[1,"two",true,false,{"deep":"x"},[4]]})";

// Linear search of a node's children by exact name, returning the first match or nullptr. node
// must not be null. A childless node is handled because the loop never runs when GetChildCount is
// 0, so the child array is never indexed.
const stExpStudioNode* childNamed(const StudioLoader& loader, const stExpStudioNode* node, const char* name)
{
    const stExpStudioNode* children = node->GetChildArray(&loader);
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (std::strcmp(children[i].GetName(&loader), name) == 0)
            return &children[i];
    return nullptr;
}

// Points at record index of the block's node table, whose records are 16 bytes apart; index 0 is
// the root. The index is not checked against layout.nodeCount, so callers keep it in range. The
// tests patch fields at +8 (value text, relative to the string area), at +12 (child array) and in
// the leading bytes.
unsigned char* nodeRecord(std::vector<unsigned char>& block, const StudioLayout& layout, uint32_t index)
{
    return &block[layout.nodeTableOffset + index * 16];
}

} // namespace

// Parameterised on how the block is stored, so each TEST_P runs against both a stored and a
// compressed container.
class StudioLoaderTest : public ::testing::TestWithParam<StudioBlock> {};


TEST_P(StudioLoaderTest, ReadsEveryNodeKindWithItsTypeNameAndValue)
{
    const std::vector<unsigned char> file = writeStudioContainer(kKinds, GetParam());
    StudioLoader loader;
    ASSERT_TRUE(loader.ReadStudioBinBuff(file.data(), file.size()));
    const stExpStudioNode* root = loader.GetRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetType(&loader), 3);
    EXPECT_STREQ(root->GetName(&loader), "Object") << "an object without value text is named after its type";
    // kKinds has eight top-level members, and they come back in JSON order, which the
    // index-by-index table below relies on.
    ASSERT_EQ(root->GetChildCount(), 8);

    // Expected name, type code and value text of each root member, in order. Containers and null
    // report empty text, true and false read as "1" and "0", and the string "null" also reads as
    // empty.
    const struct {
        const char* name;
        int type;
        const char* value;
    } members[] = {
        { "version", 5, "1.2.0.0" }, { "yes", 2, "1" }, { "no", 1, "0" }, { "none", 0, "" },
        { "word", 5, "" },           { "number", 6, "3.5" }, { "object", 3, "" }, { "list", 4, "" },
    };
    const stExpStudioNode* children = root->GetChildArray(&loader);
    for (size_t i = 0; i < sizeof members / sizeof members[0]; ++i) {
        SCOPED_TRACE(members[i].name);
        EXPECT_STREQ(children[i].GetName(&loader), members[i].name);
        EXPECT_EQ(children[i].GetType(&loader), members[i].type);
        EXPECT_STREQ(children[i].GetValue(&loader), members[i].value);
    }

    const stExpStudioNode* object = childNamed(loader, root, "object");
    ASSERT_EQ(object->GetChildCount(), 1);
    EXPECT_STREQ(object->GetChildArray(&loader)->GetName(&loader), "inner");
    EXPECT_STREQ(object->GetChildArray(&loader)->GetValue(&loader), "7");

    const stExpStudioNode* list = childNamed(loader, root, "list");
    ASSERT_EQ(list->GetChildCount(), 6);
    const stExpStudioNode* items = list->GetChildArray(&loader);
    // The list elements use the same type numbering as the member table: number, string, true,
    // false, object, list.
    const int itemTypes[] = { 6, 5, 2, 1, 3, 4 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(items[i].GetType(&loader), itemTypes[i]) << "element " << i;
    EXPECT_STREQ(items[1].GetValue(&loader), "two");
    EXPECT_EQ(items[1].GetChildNum(), 5) << "a plain element's count byte is its type";
    // GetChildCount must report 0 even though the raw byte holds 5, and GetChildArray must give
    // nullptr for such an element.
    EXPECT_EQ(items[1].GetChildCount(), 0);
    EXPECT_EQ(items[1].GetChildArray(&loader), nullptr);
    EXPECT_STREQ(childNamed(loader, &items[4], "deep")->GetValue(&loader), "x");
    ASSERT_EQ(items[5].GetChildCount(), 1);
    EXPECT_STREQ(items[5].GetChildArray(&loader)->GetValue(&loader), "4");
}

INSTANTIATE_TEST_SUITE_P(StoredAndCompressed, StudioLoaderTest,
                         ::testing::Values(StudioBlock::Stored, StudioBlock::Compressed));

TEST(StudioLoader, NullStringReadsEmptyTwiceWithoutWritingToTheBuffer)
{
    const std::vector<unsigned char> file = writeStudioContainer(R"({"word":"null","other":"null!"})",
                                                                 StudioBlock::Stored);
    // The byte copy taken before loading lets the last check show that reading and the repeated
    // GetValue calls leave the caller's buffer unchanged.
    const std::vector<unsigned char> before = file;
    StudioLoader loader;
    ASSERT_TRUE(loader.ReadStudioBinBuff(file.data(), file.size()));
    const stExpStudioNode* word = loader.GetRootNode()->GetChildArray(&loader);
    EXPECT_STREQ(word->GetValue(&loader), "");
    // Reading the same value a second time must give the same empty text.
    EXPECT_STREQ(word->GetValue(&loader), "");
    // Only the exact text "null" becomes empty; a longer text that starts with it reads as
    // written.
    EXPECT_STREQ(word[1].GetValue(&loader), "null!");
    EXPECT_EQ(file, before);
}

TEST(StudioLoader, BooleanMembersAreDecidedByTheirText)
{
    // Swapping the value texts gives a 'P' member the text "0" and an 'O' member the text "1".
    const auto swapTexts = [](std::vector<unsigned char>& block, const StudioLayout& layout) {
        unsigned char* yes = nodeRecord(block, layout, 1);
        unsigned char* no = nodeRecord(block, layout, 2);
        // Offset +8 of records 1 and 2, the members "yes" and "no", holds each member's value-text
        // offset; swapping the two offsets leaves the type letters as they were.
        const uint32_t yesText = studioReadU32(yes + 8);
        studioWriteU32(yes + 8, studioReadU32(no + 8));
        studioWriteU32(no + 8, yesText);
    };
    const std::vector<unsigned char> file = writeStudioContainer(R"({"yes":true,"no":false,"list":[true,false]})",
                                                                 StudioBlock::Stored, swapTexts);
    StudioLoader loader;
    ASSERT_TRUE(loader.ReadStudioBinBuff(file.data(), file.size()));
    const stExpStudioNode* members = loader.GetRootNode()->GetChildArray(&loader);
    // The member that now reads "0" is type 1 and the one reading "1" is type 2, so the text
    // decides the type, not the letter.
    EXPECT_EQ(members[0].GetType(&loader), 1);
    EXPECT_EQ(members[1].GetType(&loader), 2);
    // The list elements were not touched and keep true as 2 and false as 1, which shows the swap
    // affected only the two members.
    const stExpStudioNode* items = members[2].GetChildArray(&loader);
    EXPECT_EQ(items[0].GetType(&loader), 2);
    EXPECT_EQ(items[1].GetType(&loader), 1);
}

TEST(StudioLoader, StaysBoundToItsFirstFileAndReadsAStoredBlockInPlace)
{
    const std::vector<unsigned char> first = writeStudioContainer(R"({"name":"first"})", StudioBlock::Stored);
    const std::vector<unsigned char> second = writeStudioContainer(R"({"name":"second"})", StudioBlock::Stored);
    {
        StudioLoader loader;
        EXPECT_EQ(loader.GetRootNode(), nullptr);
        ASSERT_TRUE(loader.ReadStudioBinBuff(first.data(), first.size()));
        // A second file is accepted but ignored because the loader stays bound to the first, so
        // the first buffer must outlive every node read from it.
        EXPECT_TRUE(loader.ReadStudioBinBuff(second.data(), second.size()));
        const char* value = loader.GetRootNode()->GetChildArray(&loader)->GetValue(&loader);
        EXPECT_STREQ(value, "first");
        EXPECT_TRUE(value >= reinterpret_cast<const char*>(first.data()) &&
                    value < reinterpret_cast<const char*>(first.data() + first.size()))
            << "a stored block is read in the caller's buffer";
    }
    // After the loader is destroyed, the first buffer still equals a fresh write of the same JSON,
    // so neither reading nor teardown wrote into it.
    EXPECT_EQ(first, writeStudioContainer(R"({"name":"first"})", StudioBlock::Stored));
}

namespace {

// One malformed input: the JSON to write, how to store the block, and up to two corruptions.
// corruptBlock is handed to writeStudioContainer with the block and its layout, and corruptFile
// edits the returned file bytes. Either may be empty.
struct BadContainer {
    const char* what;
    std::string json;
    StudioBlock block;
    std::function<void(std::vector<unsigned char>& block, const StudioLayout& layout)> corruptBlock;
    std::function<void(std::vector<unsigned char>& file)> corruptFile;
};

// Builds one member holding depth nested empty arrays; depth 2 gives {"a":[[]]}.
std::string nestedArrays(int depth)
{
    return "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

} // namespace

TEST(StudioLoader, RejectsContainersWhoseDataDoesNotFit)
{
    const char* const simple = R"({"name":"x","child":{"tag":1},"list":["a","b"]})";
    // Each case starts from a valid container and changes one thing, named by its label: a header
    // field patched with studioWriteU32, a record byte, or a truncated or flipped byte.
    const BadContainer cases[] = {
        { "header cut short", simple, StudioBlock::Stored, {}, [](auto& f) { f.resize(87); } },
        { "compressed block beyond the file", simple, StudioBlock::Compressed, {},
          [](auto& f) { studioWriteU32(&f[68], static_cast<uint32_t>(f.size())); } },
        { "inflates short of its stated size", simple, StudioBlock::Compressed, {},
          [](auto& f) { studioWriteU32(&f[64], studioReadU32(&f[64]) + 1); } },
        { "inflates beyond its stated size", simple, StudioBlock::Compressed, {},
          [](auto& f) { studioWriteU32(&f[64], studioReadU32(&f[64]) - 1); } },
        { "stated size beyond the cap", simple, StudioBlock::Compressed, {},
          [](auto& f) { studioWriteU32(&f[64], StudioLoader::kMaxBlockSize + 1); } },
        { "broken zlib stream", simple, StudioBlock::Compressed, {}, [](auto& f) { f[88] ^= 0xff; } },
        { "node table beyond the block", simple, StudioBlock::Stored, {},
          [](auto& f) { studioWriteU32(&f[80], static_cast<uint32_t>(f.size())); } },
        { "string area beyond the block", simple, StudioBlock::Stored, {},
          [](auto& f) { studioWriteU32(&f[84], 0xfffffff0u); } },
        { "value text beyond the block", simple, StudioBlock::Stored,
          [](auto& b, const auto& l) { studioWriteU32(nodeRecord(b, l, 1) + 8, 0x7fffffff); }, {} },
        { "text without a final NUL", simple, StudioBlock::Stored,
          [](auto& b, const auto& l) {
              // Turns the block's last byte, its final NUL, into 'x' and points record 1's text at
              // that byte. The offset b.size() - 1 - stringAreaOffset is relative to the string
              // area, so the text runs to the block's end with no terminator.
              b.back() = 'x';
              studioWriteU32(nodeRecord(b, l, 1) + 8, static_cast<uint32_t>(b.size() - 1 - l.stringAreaOffset));
          },
          {} },
        { "child array beyond the block", simple, StudioBlock::Stored,
          [](auto& b, const auto& l) { studioWriteU32(nodeRecord(b, l, 2) + 12, 0x00ffffff); }, {} },
        { "object type out of range", simple, StudioBlock::Stored,
          [](auto& b, const auto& l) { nodeRecord(b, l, 1)[0] = 0x7f; }, {} },
        { "attribute out of range", simple, StudioBlock::Stored,
          [](auto& b, const auto& l) { nodeRecord(b, l, 1)[2] = 0x7f; }, {} },
        { "unknown type letter", simple, StudioBlock::Stored,
          [](auto& b, const auto& l) { b[l.attributeTableOffset] = 'Z'; }, {} },
        { "plain element of an unknown type", simple, StudioBlock::Stored,
          [](auto& b, const auto& l) { nodeRecord(b, l, l.nodeCount - 1)[4] = 9; }, {} },
        { "child array pointing back at the root", simple, StudioBlock::Stored,
          [](auto& b, const auto& l) { studioWriteU32(nodeRecord(b, l, 2) + 12, 0); }, {} },
        { "nested deeper than the limit", nestedArrays(StudioLoader::kMaxDepth + 2), StudioBlock::Stored,
          {}, {} },
        { "shared child arrays that multiply the walk", nestedArrays(100), StudioBlock::Stored,
          [](auto& b, const auto& l) {
              // Each array also takes its grandchild as a second child: the walk would grow like
              // Fibonacci numbers without a bound.
              for (uint32_t i = 1; i + 2 < l.nodeCount; ++i)
                  nodeRecord(b, l, i)[4] = 2;
          },
          {} },
    };
    // Every case must fail, leave GetRootNode null and leave the loader unbound, so a refused file
    // never leaves it half bound.
    for (const BadContainer& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> file = writeStudioContainer(c.json, c.block, c.corruptBlock);
        // The file corruption runs after the container is complete, so header edits are not
        // overwritten.
        if (c.corruptFile)
            c.corruptFile(file);
        StudioLoader loader;
        EXPECT_FALSE(loader.ReadStudioBinBuff(file.data(), file.size()));
        EXPECT_EQ(loader.GetRootNode(), nullptr);
        EXPECT_FALSE(loader.isBound());
    }
}

// One level under kMaxDepth, written compressed, must still load; together with the kMaxDepth + 2
// case, this places the limit between the two depths.
TEST(StudioLoader, NestingUpToTheLimitIsRead)
{
    const std::string json = nestedArrays(StudioLoader::kMaxDepth - 1);
    const std::vector<unsigned char> file = writeStudioContainer(json, StudioBlock::Compressed);
    StudioLoader loader;
    EXPECT_TRUE(loader.ReadStudioBinBuff(file.data(), file.size()));
}
