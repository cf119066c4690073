/*
 * Tests lark's property-list reading and writing. Byte buffers, XML built in the test or binary
 * files from fixtures, go through lkCreateDictionaryFromPlistData or lkCreateArrayFromPlistData,
 * and the resulting LKDictionary or LKArray is checked for content, retain counts and autorelease
 * counts. The writing tests send a dictionary through lkWriteDictionaryToPlistFile, read the file
 * back with the same reader, and list the test folder to see what the write left behind. Each test
 * runs in a fixture that pushes a pool in SetUp, purges the pool manager in TearDown, and owns a
 * temporary folder for its files.
 */
#include "TemporaryFolder.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace lark;

namespace {

using Bytes = std::vector<unsigned char>;

// Binary mode keeps the bytes as they are, with no newline translation. If the file cannot be
// opened, the stream iterator starts at end and the result is an empty vector.
Bytes readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Wraps the body in the XML declaration and the plist root element, so each test only spells out
// the top-level element.
Bytes plistDocument(const std::string& body)
{
    const std::string text
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
    return Bytes(text.begin(), text.end());
}

// Returns a marker no test expects instead of crashing on a null or non-string object, so a wrong
// result fails EXPECT_EQ with readable text. dynamic_cast of a null pointer gives null, which
// lands in the same branch.
std::string text(LKObject* object)
{
    LKString* string = dynamic_cast<LKString*>(object);
    return string ? string->m_sString : "<not a string>";
}

class PropertyListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        // An ASSERT failing in SetUp skips the test body, so no test runs without a folder.
        ASSERT_FALSE(m_temporary.path().empty());
        m_folder = m_temporary.path();
    }

    // TearDown runs after every test body, even one stopped by a failed ASSERT.
    void TearDown() override { LKPoolManager::purgePoolManager(); }

    std::string pathFor(const std::string& name) const { return (m_folder / name).string(); }

    // directory_iterator gives entries in no set order, so callers only compare against zero or
    // one expected name.
    std::vector<std::string> folderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    TemporaryFolder m_temporary;
    std::filesystem::path m_folder;
};

TEST_F(PropertyListTest, DictionaryHoldsStringsForEveryNumberAndLeavesOutDataAndDates)
{
    const Bytes bytes = plistDocument(
        "<dict><key>on</key><true/><key>off</key><false/>"
        "<key>count</key><integer>42</integer><key>half</key><real>0.5</real>"
        "<key>whole</key><real>3.0</real><key>name</key><string>hero</string>"
        "<key>blob</key><data>AAEC</data><key>when</key><date>2020-01-01T00:00:00Z</date>"
        "<key>list</key><array><integer>-1</integer><data>AA==</data><string>x</string></array>"
        "<key>inner</key><dict><key>k</key><string>v</string></dict></dict>");
    LKDictionary* dictionary = lkCreateDictionaryFromPlistData(bytes.data(), bytes.size());
    ASSERT_NE(nullptr, dictionary);
    // The reader hands the caller one reference that is not autoreleased, so the release at the
    // end of this test is what frees the tree.
    EXPECT_EQ(1u, dictionary->retainCount());
    EXPECT_EQ(0u, dictionary->autoreleaseCount());
    // Ten keys go in, but blob and when are left out, which leaves 8.
    EXPECT_EQ(8u, dictionary->count());
    EXPECT_EQ("1", text(dictionary->objectForKey("on")));
    EXPECT_EQ("0", text(dictionary->objectForKey("off")));
    EXPECT_EQ("42", text(dictionary->objectForKey("count")));
    EXPECT_EQ("0.5", text(dictionary->objectForKey("half")));
    // A real with no fraction, 3.0, comes back as "3", with no trailing ".0".
    EXPECT_EQ("3", text(dictionary->objectForKey("whole")));
    EXPECT_EQ("hero", text(dictionary->objectForKey("name")));
    EXPECT_EQ(nullptr, dictionary->objectForKey("blob"));
    EXPECT_EQ(nullptr, dictionary->objectForKey("when"));

    LKArray* list = dynamic_cast<LKArray*>(dictionary->objectForKey("list"));
    ASSERT_NE(nullptr, list);
    // Three items go in and the data item is dropped, so "x" moves from index 2 to index 1.
    ASSERT_EQ(2u, list->count());
    EXPECT_EQ("-1", text(list->objectAtIndex(0)));
    EXPECT_EQ("x", text(list->objectAtIndex(1)));
    // The containers hold the only reference to what the reader made.
    EXPECT_EQ(1u, list->retainCount());
    EXPECT_EQ(1u, list->objectAtIndex(0)->retainCount());
    EXPECT_EQ(0u, list->objectAtIndex(0)->autoreleaseCount());

    LKDictionary* inner = dynamic_cast<LKDictionary*>(dictionary->objectForKey("inner"));
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ("v", text(inner->objectForKey("k")));
    dictionary->release();
}

TEST_F(PropertyListTest, DictionaryKeepsTheLastOfARepeatedKey)
{
    // Key a appears twice, first with "1" and then with "3", so a count of 2 and a value of "3"
    // show the later entry replaced the earlier one.
    const Bytes bytes = plistDocument("<dict><key>a</key><string>1</string><key>b</key><string>2</"
                                      "string><key>a</key><string>3</string></dict>");
    LKDictionary* dictionary = lkCreateDictionaryFromPlistData(bytes.data(), bytes.size());
    ASSERT_NE(nullptr, dictionary);
    EXPECT_EQ(2u, dictionary->count());
    EXPECT_EQ("3", text(dictionary->objectForKey("a")));
    dictionary->release();
}

TEST_F(PropertyListTest, BinaryFilesReadLikeXml)
{
    // The path is relative, so the test must run from a working directory that holds fixtures.
    const Bytes bytes = readFile("fixtures/sample.bplist");
    LKDictionary* dictionary = lkCreateDictionaryFromPlistData(bytes.data(), bytes.size());
    ASSERT_NE(nullptr, dictionary);
    EXPECT_EQ("1", text(dictionary->objectForKey("flag")));
    // The number is above 9223372036854775807, the largest signed 64-bit value, so reading it as
    // signed 64-bit alone could not give this text.
    EXPECT_EQ("9223372036854775813", text(dictionary->objectForKey("big")));
    // One third is printed with sixteen significant digits.
    EXPECT_EQ("0.3333333333333333", text(dictionary->objectForKey("third")));
    // The expected text mixes two-, three- and four-byte UTF-8 sequences, so multi-byte characters
    // must survive reading unchanged.
    EXPECT_EQ("caf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80", text(dictionary->objectForKey("accented")));
    dictionary->release();

    const Bytes list = readFile("fixtures/list.bplist");
    LKArray* array = lkCreateArrayFromPlistData(list.data(), list.size());
    ASSERT_EQ(3u, array->count());
    EXPECT_EQ("one", text(array->objectAtIndex(0)));
    EXPECT_EQ("2", text(array->objectAtIndex(1)));
    EXPECT_EQ("3", text(static_cast<LKDictionary*>(array->objectAtIndex(2))->objectForKey("three")));
    array->release();
}

TEST_F(PropertyListTest, WrongTopLevelOrBrokenBytesGiveNullDictionaryAndEmptyArray)
{
    // The inputs are a well-formed array, a key with no value, a string at top level, a binary
    // header with nothing after it, unknown bytes, and nothing at all.
    const std::vector<Bytes> inputs = {
        plistDocument("<array><string>a</string></array>"),
        plistDocument("<dict><key>a</key></dict>"),
        plistDocument("<string>a</string>"),
        Bytes { 'b', 'p', 'l', 'i', 's', 't', '0', '0' },
        Bytes { 'n', 'o', 'p', 'e' },
        Bytes(),
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nullptr, lkCreateDictionaryFromPlistData(inputs[i].data(), inputs[i].size()));
        // Input 0 is a valid array document, so its array would not be empty and it is left out of
        // the empty-array checks.
        if (i == 0)
            continue;
        LKArray* array = lkCreateArrayFromPlistData(inputs[i].data(), inputs[i].size());
        // On bad input the array reader still returns a fresh empty array owned by the caller,
        // whereas the dictionary reader returns null.
        ASSERT_NE(nullptr, array);
        EXPECT_EQ(0u, array->count());
        EXPECT_EQ(1u, array->retainCount());
        EXPECT_EQ(0u, array->autoreleaseCount());
        array->release();
    }
    // A null pointer with a non-zero size must be handled without reading the memory.
    EXPECT_EQ(nullptr, lkCreateDictionaryFromPlistData(nullptr, 12));
    LKArray* array = lkCreateArrayFromPlistData(nullptr, 12);
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(0u, array->count());
    array->release();
}

TEST_F(PropertyListTest, WritingKeepsStringsAndContainersAndLeavesOutOtherObjects)
{
    LKDictionary* dictionary = LKDictionary::create();
    dictionary->setObject(LKString::create("kept"), "text");
    dictionary->setObject(LKString::create(""), "empty");
    dictionary->setObject(LKInteger::create(7), "number");
    LKArray* list = LKArray::create();
    list->addObject(LKString::create("a"));
    list->addObject(LKBool::create(true));
    list->addObject(LKString::create("b"));
    list->addObject(LKString::create("c"));
    // A null entry ends the walk: "c" after it is not written.
    list->replaceObjectAtIndex(2, nullptr);
    dictionary->setObject(list, "list");
    LKDictionary* numbers = LKDictionary::create();
    numbers->setObject(LKString::create("five"), 5);
    numbers->setObject(LKString::create("seven"), 7);
    dictionary->setObject(numbers, "byNumber");

    const std::string path = pathFor("out.plist");
    ASSERT_TRUE(lkWriteDictionaryToPlistFile(dictionary, path));
    const Bytes bytes = readFile(path);
    LKDictionary* back = lkCreateDictionaryFromPlistData(bytes.data(), bytes.size());
    ASSERT_NE(nullptr, back);
    // Four of the five keys come back, because the LKInteger under "number" is not written.
    EXPECT_EQ(4u, back->count());
    EXPECT_EQ("kept", text(back->objectForKey("text")));
    EXPECT_EQ("", text(back->objectForKey("empty")));
    EXPECT_EQ(nullptr, back->objectForKey("number"));
    LKArray* listBack = dynamic_cast<LKArray*>(back->objectForKey("list"));
    ASSERT_NE(nullptr, listBack);
    // "a" is written, the LKBool is left out, and the null at index 2 stops the walk before "c",
    // which leaves one entry.
    ASSERT_EQ(1u, listBack->count());
    EXPECT_EQ("a", text(listBack->objectAtIndex(0)));
    // Integer keys become their decimal text rather than colliding on one empty key.
    LKDictionary* numbersBack = dynamic_cast<LKDictionary*>(back->objectForKey("byNumber"));
    ASSERT_NE(nullptr, numbersBack);
    EXPECT_EQ("five", text(numbersBack->objectForKey("5")));
    EXPECT_EQ("seven", text(numbersBack->objectForKey("7")));
    back->release();
    // Only the target file remains, so a successful write leaves no temporary file beside it.
    EXPECT_EQ(std::vector<std::string> { "out.plist" }, folderEntries());
}

TEST_F(PropertyListTest, WritingReplacesTheFileWhole)
{
    const std::string path = pathFor("settings.plist");
    {
        std::ofstream old(path);
        // The old text is longer than what is written next, so any of it left over after the write
        // would show.
        old << "old contents that are longer than the new ones will be, to show nothing of them stays";
    }
    LKDictionary* dictionary = LKDictionary::create();
    dictionary->setObject(LKString::create("v"), "k");
    ASSERT_TRUE(lkWriteDictionaryToPlistFile(dictionary, path));
    const Bytes bytes = readFile(path);
    const std::string written(bytes.begin(), bytes.end());
    EXPECT_EQ(std::string::npos, written.find("old contents"));
    EXPECT_NE(std::string::npos, written.find("<key>k</key>"));
    // Replacing the file leaves no second file in the folder.
    EXPECT_EQ(1u, folderEntries().size());
}

TEST_F(PropertyListTest, FailedWritesReportFalseAndLeaveTheFileAlone)
{
    LKDictionary* dictionary = LKDictionary::create();
    dictionary->setObject(LKString::create("v"), "k");
    EXPECT_FALSE(lkWriteDictionaryToPlistFile(nullptr, pathFor("null.plist")));
    // The parent folders do not exist, so the write cannot create the file.
    EXPECT_FALSE(lkWriteDictionaryToPlistFile(dictionary, pathFor("missing/folder/out.plist")));
    EXPECT_FALSE(lkWriteDictionaryToPlistFile(dictionary, ""));
    // The path is a folder: the rename fails and the temporary file goes away.
    std::filesystem::create_directory(pathFor("folder"));
    EXPECT_FALSE(lkWriteDictionaryToPlistFile(dictionary, pathFor("folder")));
    EXPECT_EQ(std::vector<std::string> { "folder" }, folderEntries());

    // A dictionary that holds itself cannot be written; nothing is left behind.
    const std::string path = pathFor("self.plist");
    dictionary->setObject(dictionary, "self");
    EXPECT_FALSE(lkWriteDictionaryToPlistFile(dictionary, path));
    // The entry is removed again so that the dictionary no longer holds itself.
    dictionary->removeObjectForKey("self");
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
