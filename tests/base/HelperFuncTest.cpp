/*
 * Checks CZHelperFunc::getFileData: a file that begins with the configured sign has the rest
 * deciphered with XXTEA under the configured key, and any other file is returned as stored. It
 * also checks LKXXTEAState, which holds the key and sign and switches deciphering on only when
 * both are given. SetUp installs the test key and sign. TearDown clears them and purges the file
 * utils singleton, so no test leaks state into the next.
 */
#include "TemporaryFolder.h"
#include "lark.h"

#include <gtest/gtest.h>

using namespace lark;

namespace {

// The test key and sign; a signed file is the sign bytes followed by cipher text made with this
// key.
const std::string kKey = "hoxlirent";
const std::string kSign = "XT";

// Enciphers with the library call and copies the result into a string, then frees the returned
// buffer with delete[].
std::string encipher(const std::string& plain, const std::string& key)
{
    xxtea_long length = 0;
    unsigned char* cipher = xxtea_encrypt(reinterpret_cast<const unsigned char*>(plain.data()),
        static_cast<xxtea_long>(plain.size()), reinterpret_cast<const unsigned char*>(key.data()),
        static_cast<xxtea_long>(key.size()), &length);
    std::string result(reinterpret_cast<char*>(cipher), length);
    delete[] cipher;
    return result;
}

class HelperFuncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LKXXTEAState::setKeyAndSign(
            kKey.data(), static_cast<int>(kKey.size()), kSign.data(), static_cast<int>(kSign.size()));
    }
    void TearDown() override
    {
        LKXXTEAState::cleanupKeyAndSign();
        LKFileUtils::purgeFileUtils();
    }

    // The reader's result for a file holding these bytes; "<null>" for a null result.
    std::string readBack(const std::string& bytes, unsigned long* sizeOut = nullptr)
    {
        // A new file name on each call keeps cases from overwriting each other; the size starts at
        // 12345 so a case can see whether the reader touched it.
        const std::string path = folder.write("file" + std::to_string(++m_files), bytes);
        unsigned long size = 12345;
        unsigned char* data = CZHelperFunc::getFileData(path.c_str(), "rb", &size);
        if (sizeOut)
            *sizeOut = size;
        if (!data)
            return "<null>";
        std::string result(reinterpret_cast<char*>(data), size);
        delete[] data;
        return result;
    }

    TemporaryFolder folder;
    int m_files = 0;
};

TEST_F(HelperFuncTest, SignedFilesAreDeciphered)
{
    const std::string plain = "<plist>hello</plist>";
    const std::string path = folder.write("signed.plist", kSign + encipher(plain, kKey));
    unsigned long size = 0;
    unsigned char* data = CZHelperFunc::getFileData(path.c_str(), "rb", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), plain);
    // The plain bytes are followed by a zero byte that is not counted.
    EXPECT_EQ(data[size], 0);
    delete[] data;
}

// Only the full two-byte sign triggers deciphering, so "X" and "XA…" come back as stored. Once
// signed, any failure gives null and size 0: the sign with nothing after it, a wrong key, a cipher
// length that is not whole 4-byte words, or a single word. An empty file gives null and leaves the
// size alone.
TEST_F(HelperFuncTest, WhatIsReadAsStoredAndWhatFails)
{
    const std::string cipher = encipher("secret", kKey);
    const struct {
        const char* what;
        std::string bytes;
        std::string expected;
        unsigned long size;
    } cases[] = {
        { "plain file", "plain", "plain", 5 },
        { "first sign byte only", "X", "X", 1 },
        { "second byte differs", "XA" + cipher, "XA" + cipher, 2 + cipher.size() },
        { "sign alone", "XT", "<null>", 0 },
        { "wrong key", kSign + encipher("secret", "another key"), "<null>", 0 },
        { "cipher length not whole words", kSign + cipher.substr(0, cipher.size() - 1), "<null>", 0 },
        { "one word of cipher text", kSign + "abcd", "<null>", 0 },
        { "empty file", "", "<null>", 12345 },
    };
    for (const auto& c : cases) {
        unsigned long size = 0;
        EXPECT_EQ(readBack(c.bytes, &size), c.expected) << c.what;
        EXPECT_EQ(size, c.size) << c.what;
    }
}

// Unlike LKFileUtils::getFileData, a missing file, a null name or a directory leaves the size
// untouched.
TEST_F(HelperFuncTest, MissingFileLeavesTheSizeAlone)
{
    unsigned long size = 12345;
    EXPECT_EQ(CZHelperFunc::getFileData("/no/such/file", "rb", &size), nullptr);
    EXPECT_EQ(size, 12345u);
    EXPECT_EQ(CZHelperFunc::getFileData(nullptr, "rb", &size), nullptr);
    EXPECT_EQ(CZHelperFunc::getFileData(folder.path().c_str(), "rb", &size), nullptr);
    EXPECT_EQ(size, 12345u);
}

TEST_F(HelperFuncTest, SizeOutputMayBeNull)
{
    const std::string path = folder.write("signed", kSign + encipher("abc", kKey));
    // With no size pointer the data is still returned, and its trailing zero byte lets it be read
    // as a C string.
    unsigned char* data = CZHelperFunc::getFileData(path.c_str(), "rb", nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(data), "abc");
    delete[] data;
}

TEST_F(HelperFuncTest, WithDecipheringOffSignedFilesAreReadAsStored)
{
    const std::string signedBytes = kSign + encipher("secret", kKey);
    // With the key and sign cleared, signed bytes come back exactly as stored.
    LKXXTEAState::cleanupKeyAndSign();
    EXPECT_EQ(readBack(signedBytes), signedBytes);
}

TEST_F(HelperFuncTest, SwitchIsOnOnlyWithKeyAndSign)
{
    // Deciphering switches on only with a non-null key and sign and positive lengths; when it
    // stays off, no key is kept.
    const struct {
        const char* key;
        int keyLength;
        const char* sign;
        int signLength;
        bool enabled;
    } cases[] = {
        { "k", 1, "S", 1, true },
        { nullptr, 1, "S", 1, false },
        { "k", 0, "S", 1, false },
        { "k", 1, nullptr, 1, false },
        { "k", 1, "S", 0, false },
        { "k", -1, "S", 1, false },
    };
    for (const auto& c : cases) {
        LKXXTEAState::setKeyAndSign(c.key, c.keyLength, c.sign, c.signLength);
        EXPECT_EQ(LKXXTEAState::isEnabled(), c.enabled);
        EXPECT_EQ(LKXXTEAState::getKey().size(), c.enabled ? 1u : 0u);
    }
    // The given lengths are used as they are, so embedded zero bytes stay in the key and sign.
    LKXXTEAState::setKeyAndSign("key\0with\0zeros", 14, "S\0", 2);
    EXPECT_EQ(LKXXTEAState::getKey(), std::string("key\0with\0zeros", 14));
    EXPECT_EQ(LKXXTEAState::getSign(), std::string("S\0", 2));
    LKXXTEAState::cleanupKeyAndSign();
    EXPECT_FALSE(LKXXTEAState::isEnabled());
    EXPECT_TRUE(LKXXTEAState::getKey().empty());
    EXPECT_TRUE(LKXXTEAState::getSign().empty());
}

TEST_F(HelperFuncTest, AfterCleanupNothingCountsAsSigned)
{
    LKXXTEAState::cleanupKeyAndSign();
    EXPECT_EQ(readBack("anything"), "anything");
}

// Runs outside the fixture, so nothing has been installed: the default key and sign are non-empty,
// yet reading them leaves deciphering off, checked both before and after.
TEST(XXTEAStateTest, BuildDefaultsExistButNothingSwitchesOnByItself)
{
    EXPECT_FALSE(LKXXTEAState::isEnabled());
    EXPECT_FALSE(LKXXTEAState::getDefaultKey().empty());
    EXPECT_FALSE(LKXXTEAState::getDefaultSign().empty());
    EXPECT_FALSE(LKXXTEAState::isEnabled());
}

} // namespace
