/*
 * Tests reading and writing the engine's containers and strings as files: dictionaries and arrays
 * from property-list XML, and strings from text files. It also covers the file layer's search
 * paths and filename lookup, and dictionaries stored with XXTEA behind a sign prefix. Each test
 * writes its inputs into its own TemporaryFolder through writeFile, which returns the full path,
 * and reads them back through the create-from-file factories. The ThreadSafe variants hand back an
 * owned object instead of an autoreleased one. TearDown clears the XXTEA key and sign, drops the
 * shared file utils so search paths and lookups don't leak into the next test, and purges the
 * pool.
 */
#include "TemporaryFolder.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <string>

using namespace lark;

namespace {

// Holds one value each of boolean, integer, data, date and string, so the tests can check which
// kinds are kept.
const char kSampleDictionary[]
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>flag</key><true/><key>count</key><integer>42</integer>"
      "<key>blob</key><data>AAEC</data><key>when</key><date>2020-01-01T00:00:00Z</date>"
      "<key>name</key><string>hero</string></dict></plist>";

std::string text(LKObject* object)
{
    // Gives a marker instead of crashing when an entry is missing or not a string, so a failure
    // shows as a mismatch.
    LKString* string = dynamic_cast<LKString*>(object);
    return string ? string->m_sString : "<not a string>";
}

// Files of the engine's containers: each test gets a folder of its own and a fresh file layer.
class ContainerFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        ASSERT_FALSE(m_temporary.path().empty());
        // Ends in a slash so file names can be appended directly.
        m_folder = m_temporary.path() + "/";
    }

    void TearDown() override
    {
        LKXXTEAState::cleanupKeyAndSign();
        LKFileUtils::purgeFileUtils();
        LKPoolManager::purgePoolManager();
    }

    std::string writeFile(const std::string& name, const std::string& contents) const
    {
        return m_temporary.write(name, contents);
    }

    TemporaryFolder m_temporary;
    std::string m_folder;
};

TEST_F(ContainerFileTest, DictionaryFromFileAutoreleasedOrOwned)
{
    const std::string path = writeFile("sample.plist", kSampleDictionary);
    LKDictionary* dictionary = LKDictionary::createWithContentsOfFile(path.c_str());
    ASSERT_NE(nullptr, dictionary);
    EXPECT_EQ(1u, dictionary->autoreleaseCount());
    // The boolean reads back as the string "1" and the integer as its text, while the data and
    // date entries are dropped.
    EXPECT_EQ("1", text(dictionary->objectForKey("flag")));
    EXPECT_EQ("42", text(dictionary->objectForKey("count")));
    EXPECT_EQ("hero", text(dictionary->objectForKey("name")));
    EXPECT_EQ(nullptr, dictionary->objectForKey("blob"));
    EXPECT_EQ(nullptr, dictionary->objectForKey("when"));

    LKDictionary* owned = LKDictionary::createWithContentsOfFileThreadSafe(path.c_str());
    ASSERT_NE(nullptr, owned);
    // The ThreadSafe variant returns one owned reference, not autoreleased, which the caller must
    // release.
    EXPECT_EQ(1u, owned->retainCount());
    EXPECT_EQ(0u, owned->autoreleaseCount());
    owned->release();
}

TEST_F(ContainerFileTest, MissingOrBrokenDictionaryFilesGiveNull)
{
    // A missing file, an array root, truncated XML, an empty file and the folder itself must all
    // yield null from both variants.
    const std::string names[] = {
        m_folder + "missing.plist",
        writeFile("array.plist", "<plist><array><string>a</string></array></plist>"),
        writeFile("broken.plist", "<plist><dict><key>a</key>"),
        writeFile("empty.plist", ""),
        m_folder,
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(nullptr, LKDictionary::createWithContentsOfFile(name.c_str()));
        EXPECT_EQ(nullptr, LKDictionary::createWithContentsOfFileThreadSafe(name.c_str()));
    }
    EXPECT_EQ(nullptr, LKDictionary::createWithContentsOfFile(nullptr));
}

TEST_F(ContainerFileTest, NamesResolveAlongTheSearchPaths)
{
    writeFile("sample.plist", kSampleDictionary);
    LKFileUtils::sharedFileUtils()->addSearchPath(m_folder.c_str());
    // A bare name is resolved through the search path added above.
    LKDictionary* dictionary = LKDictionary::createWithContentsOfFile("sample.plist");
    ASSERT_NE(nullptr, dictionary);
    EXPECT_EQ("hero", text(dictionary->objectForKey("name")));
}

TEST_F(ContainerFileTest, SignedDictionaryIsDecipheredButSignedArrayIsNot)
{
    const std::string key = "a key of mine";
    const std::string plain = "<plist><array><string>x</string></array></plist>";
    xxtea_long cipherLength = 0;
    // Both documents are enciphered with the same key and stored as the two-byte sign "XT"
    // followed by the cipher bytes.
    for (const std::string& document : { std::string(kSampleDictionary), plain }) {
        unsigned char* cipher = xxtea_encrypt(reinterpret_cast<const unsigned char*>(document.data()),
            static_cast<xxtea_long>(document.size()), reinterpret_cast<const unsigned char*>(key.data()),
            static_cast<xxtea_long>(key.size()), &cipherLength);
        ASSERT_NE(nullptr, cipher);
        writeFile(document == plain ? "signed-array.plist" : "signed.plist",
            "XT" + std::string(reinterpret_cast<char*>(cipher), cipherLength));
        delete[] cipher;
    }
    // With the key and sign set, the dictionary reader recognises the sign and deciphers the rest.
    LKXXTEAState::setKeyAndSign(key.data(), static_cast<int>(key.size()), "XT", 2);

    LKDictionary* dictionary = LKDictionary::createWithContentsOfFile((m_folder + "signed.plist").c_str());
    ASSERT_NE(nullptr, dictionary);
    EXPECT_EQ("42", text(dictionary->objectForKey("count")));

    // Array files are read as stored, so the same kind of file gives an empty array.
    LKArray* array = LKArray::createWithContentsOfFile((m_folder + "signed-array.plist").c_str());
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(0u, array->count());
    // Even the enciphered dictionary file gives an empty array through the array reader, not null.
    array = LKArray::createWithContentsOfFile((m_folder + "signed.plist").c_str());
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(0u, array->count());

    // With deciphering off the signed file is no property list at all.
    LKXXTEAState::cleanupKeyAndSign();
    EXPECT_EQ(nullptr, LKDictionary::createWithContentsOfFile((m_folder + "signed.plist").c_str()));
}

TEST_F(ContainerFileTest, ArrayFromFileIsNeverNull)
{
    const std::string path = writeFile("list.plist",
        "<plist><array><string>one</string><integer>2</integer><dict><key>k</key><false/></dict></array></"
        "plist>");
    LKArray* array = LKArray::createWithContentsOfFile(path.c_str());
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(1u, array->autoreleaseCount());
    ASSERT_EQ(3u, array->count());
    EXPECT_EQ("one", text(array->objectAtIndex(0)));
    EXPECT_EQ("2", text(array->objectAtIndex(1)));
    // The integer reads back as its text, and the nested dictionary's false reads back as "0".
    EXPECT_EQ("0", text(static_cast<LKDictionary*>(array->objectAtIndex(2))->objectForKey("k")));

    LKArray* owned = LKArray::createWithContentsOfFileThreadSafe(path.c_str());
    ASSERT_NE(nullptr, owned);
    EXPECT_EQ(0u, owned->autoreleaseCount());
    EXPECT_EQ(3u, owned->count());
    owned->release();

    // A missing file and the folder itself both give an empty array, never null.
    for (const char* name : { "missing.plist", "" }) {
        LKArray* empty = LKArray::createWithContentsOfFile((m_folder + name).c_str());
        ASSERT_NE(nullptr, empty);
        EXPECT_EQ(0u, empty->count());
    }
    // Even a null name gives an empty owned array, which still has to be released.
    LKArray* empty = LKArray::createWithContentsOfFileThreadSafe(nullptr);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, empty->count());
    empty->release();
}

TEST_F(ContainerFileTest, WrittenDictionaryReadsBackWithoutItsNumbers)
{
    LKDictionary* dictionary = LKDictionary::create();
    dictionary->setObject(LKString::create("a & b"), "text");
    dictionary->setObject(LKInteger::create(3), "number");
    const std::string path = m_folder + "written.plist";
    // Writing to a real path succeeds, and a null path is refused with false.
    EXPECT_TRUE(dictionary->writeToFile(path.c_str()));
    EXPECT_FALSE(dictionary->writeToFile(nullptr));

    LKDictionary* back = LKDictionary::createWithContentsOfFile(path.c_str());
    ASSERT_NE(nullptr, back);
    // Only the string entry survives the round trip; the "&" comes back intact, even though XML
    // requires it to be escaped.
    EXPECT_EQ(1u, back->count());
    EXPECT_EQ("a & b", text(back->objectForKey("text")));
    EXPECT_EQ(nullptr, back->objectForKey("number"));
}

TEST_F(ContainerFileTest, FilenameLookupFileReplacesNames)
{
    writeFile("real.png", "png");
    // The lookup file's filenames dictionary maps alias.png to real.png.
    const std::string lookup = writeFile("lookup.plist",
        "<plist><dict><key>metadata</key><dict><key>version</key><integer>1</integer></dict>"
        "<key>filenames</key><dict><key>alias.png</key><string>real.png</string></dict></dict></plist>");
    LKFileUtils* fileUtils = LKFileUtils::sharedFileUtils();
    fileUtils->addSearchPath(m_folder.c_str());
    fileUtils->loadFilenameLookupDictionaryFromFile(lookup.c_str());
    EXPECT_EQ("real.png", fileUtils->getNewFilename("alias.png"));
    // The full path applies the lookup first, then finds the real name along the search path.
    EXPECT_EQ(m_folder + "real.png", fileUtils->fullPathForFilename("alias.png"));
}

TEST_F(ContainerFileTest, StringFromFile)
{
    EXPECT_EQ("line one\nline two",
        text(LKString::createWithContentsOfFile(writeFile("text.txt", "line one\nline two").c_str())));
    // The text ends at the first zero byte.
    EXPECT_EQ("cut",
        text(LKString::createWithContentsOfFile(writeFile("zero.txt", std::string("cut\0here", 8)).c_str())));
    // An empty file gives an empty autoreleased string, not null. A missing file, a folder or a
    // null name give null.
    LKString* empty = LKString::createWithContentsOfFile(writeFile("empty.txt", "").c_str());
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, empty->length());
    EXPECT_EQ(1u, empty->autoreleaseCount());
    EXPECT_EQ(nullptr, LKString::createWithContentsOfFile((m_folder + "missing.txt").c_str()));
    EXPECT_EQ(nullptr, LKString::createWithContentsOfFile(m_folder.c_str()));
    EXPECT_EQ(nullptr, LKString::createWithContentsOfFile(nullptr));
}

} // namespace
