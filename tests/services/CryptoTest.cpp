// AES-256-ECB, MD5, XXTEA and the Base64 functions of the scripts' crypto service, natively and in
// their Lua forms on a plain Lua state.

#include "services/CryptoBase64.h"
#include "services/LKCrypto.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using lark::extra::LKCrypto;

namespace {

// Takes the bytes by value because bin2hex wants a non-const pointer. The char array returned by
// bin2hex is owned by unique_ptr<char[]> and copied into a std::string before it is freed.
std::string hex(std::string bytes)
{
    std::unique_ptr<char[]> text(
        LKCrypto::bin2hex(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size())));
    return text.get();
}

// Turns two hex digits into each byte, for example "6b" gives 0x6b. An odd final digit is dropped
// by the i + 1 bound. std::stoi throws on anything that is not a hex digit.
std::string unhex(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

std::string encode(const std::string& bytes)
{
    // Base64encode_len counts the terminating zero. For 3 bytes that is 4 characters plus 1, so 5.
    std::vector<char> out(static_cast<size_t>(lark::Base64encode_len(static_cast<int>(bytes.size()))));
    int written = lark::Base64encode(out.data(), bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(written, static_cast<int>(out.size()));
    EXPECT_EQ(out.back(), '\0');
    // The written count includes the terminator, so one is taken off for the string.
    return std::string(out.data(), static_cast<size_t>(written - 1));
}

std::string decode(const std::string& text)
{
    // Base64decode_len is an upper bound that includes room for a terminator. The decoded length
    // must come out strictly below it and be followed by a zero byte.
    std::vector<char> out(static_cast<size_t>(lark::Base64decode_len(text.c_str())));
    int length = lark::Base64decode(out.data(), text.c_str());
    EXPECT_LT(length, static_cast<int>(out.size()));
    EXPECT_EQ(out[static_cast<size_t>(length)], '\0');
    return std::string(out.data(), static_cast<size_t>(length));
}

// Result of cryptAES256 with an output buffer of the input length + 32, or "<fail>".
std::string aes(bool decrypt, const std::string& input, const std::string& key)
{
    // The buffer is pre-filled with 0xAA so the loop below can see that cryptAES256 zeroes every
    // byte past its result.
    std::vector<unsigned char> out(input.size() + 32, 0xAA);
    std::string in = input;
    std::string k = key;
    int length = LKCrypto::cryptAES256(decrypt, reinterpret_cast<unsigned char*>(in.data()),
        static_cast<int>(in.size()), out.data(), static_cast<int>(out.size()),
        reinterpret_cast<unsigned char*>(k.data()), static_cast<int>(k.size()));
    // 0 is the only failure signal, so a successful empty result also reads as "<fail>".
    if (length == 0)
        return "<fail>";
    // The rest of the buffer is cleared.
    for (size_t i = static_cast<size_t>(length); i < out.size(); ++i)
        EXPECT_EQ(out[i], 0) << i;
    return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(length));
}

// "a" needs two fill characters, "ab" one and "abc" none. The bytes 00 ff fe exercise both '+' and
// '/'.
TEST(CryptoBase64Test, EncodesWithFillCharacters)
{
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        { "", "" },
        { "a", "YQ==" },
        { "ab", "YWI=" },
        { "abc", "YWJj" },
        { "foobar", "Zm9vYmFy" },
        { std::string("\0\xff\xfe", 3), "AP/+" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(encode(c.bytes), c.text);
        EXPECT_EQ(decode(c.text), c.bytes);
    }
    // The lengths fit ((n + 2) / 3) * 4 + 1, for example 4 bytes give 9. A negative length and
    // INT_MAX both give 0, not a negative or wrapped size.
    const int lengths[][2] = { { 0, 1 }, { 1, 5 }, { 2, 5 }, { 3, 5 }, { 4, 9 }, { -1, 0 }, { 2147483647, 0 } };
    for (const auto& l : lengths)
        EXPECT_EQ(lark::Base64encode_len(l[0]), l[1]) << l[0];
}

// The expected lengths fit ((n + 3) / 4) * 3 + 1, where n is the count of leading alphabet
// characters. "YWJjZ" has 5 such characters, which gives 7. "YWI=Zm9v" stops at '=' with n = 3,
// which gives 4.
TEST(CryptoBase64Test, DecodingStopsAtTheFirstCharacterOutsideTheAlphabet)
{
    const struct {
        const char* text;
        std::string bytes;
        int decodeLength;
    } cases[] = {
        { "YWJj\nZm9v", "abc", 4 },
        { "YWJj Zm9v", "abc", 4 },
        { "YWI=Zm9v", "ab", 4 },
        { "YWJjZ", "abc", 7 },        // a lone last character gives nothing
        { "YWJjZm", "abcf", 7 },      // two give one byte
        { "YWJjZm9", "abcfo", 7 },    // three give two
        { "=YWJj", "", 1 },
        { "", "", 1 },
        { "-_", "", 1 },              // the URL alphabet is not this one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lark::Base64decode_len(c.text), c.decodeLength);
        EXPECT_EQ(decode(c.text), c.bytes);
    }
}

TEST(CryptoAESTest, MatchesTheStandardVectorAndRoundTrips)
{
    // The standard AES-256 test key and first plaintext block. Matching the first cipher block
    // alone shows that each block is enciphered on its own.
    const std::string key = unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const std::string block = unhex("6bc1bee22e409f96e93d7e117393172a");
    const std::string cipher = aes(false, block, key);
    ASSERT_EQ(cipher.size(), 32u); // a full block of padding follows
    EXPECT_EQ(hex(cipher.substr(0, 16)), "f3eed1bdb5d2a03c064b5a7e3db181f8");
    EXPECT_EQ(aes(true, cipher, key), block);

    // Embedded zeros survive the round trip because lengths are passed explicitly, never found by
    // scanning for a terminator.
    const std::string withZeros("a\0b\0\0c", 6);
    EXPECT_EQ(aes(true, aes(false, withZeros, "k"), "k"), withZeros);
    // Nothing enciphers to one block of padding.
    EXPECT_EQ(aes(false, "", "k").size(), 16u);
    // Decrypting one block of pure padding yields 0 bytes, which cannot be told apart from
    // failure.
    EXPECT_EQ(aes(true, aes(false, "", "k"), "k"), "<fail>"); // empty plain text: no bytes, reported as failure
}

// Keys shorter than 32 bytes are filled with zero bytes: a 10-byte key matches itself plus 22
// zeros. Longer keys are cut: the 40-byte key matches its first 32, and differs from its first 31,
// so the 32nd byte counts.
TEST(CryptoAESTest, KeysAreCutOrFilledToThirtyTwoBytes)
{
    const std::string text = "the quick brown fox";
    const std::string ten = "0123456789";
    EXPECT_EQ(aes(false, text, ten), aes(false, text, ten + std::string(22, '\0')));
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    EXPECT_EQ(aes(false, text, forty), aes(false, text, forty.substr(0, 32)));
    EXPECT_NE(aes(false, text, forty), aes(false, text, forty.substr(0, 31)));
}

TEST(CryptoAESTest, BadInputFails)
{
    const std::string cipher = aes(false, "secret", "right key");
    EXPECT_EQ(aes(true, cipher, "wrong key"), "<fail>");       // the padding does not check out
    EXPECT_EQ(aes(true, cipher.substr(0, 15), "right key"), "<fail>"); // not whole blocks
    EXPECT_EQ(aes(true, "", "right key"), "<fail>");

    std::string in = "0123456789abcdef";
    std::string key = "k";
    unsigned char out[33];
    unsigned char* input = reinterpret_cast<unsigned char*>(in.data());
    unsigned char* k = reinterpret_cast<unsigned char*>(key.data());
    // The output must hold the result and one more byte.
    EXPECT_EQ(LKCrypto::cryptAES256(false, input, 16, out, 32, k, 1), 0);
    EXPECT_EQ(LKCrypto::cryptAES256(false, input, 16, out, 33, k, 1), 32);
    // A negative length, a negative key length or a null input each return 0.
    EXPECT_EQ(LKCrypto::cryptAES256(false, input, -1, out, 33, k, 1), 0);
    EXPECT_EQ(LKCrypto::cryptAES256(false, input, 16, out, 33, k, -1), 0);
    EXPECT_EQ(LKCrypto::cryptAES256(false, nullptr, 16, out, 33, k, 1), 0);
}

TEST(CryptoMD5Test, DigestsTextsAndFiles)
{
    unsigned char digest[16];
    // Checked against the well-known MD5 digests of "" and "abc".
    LKCrypto::digestMD5("", 0, digest);
    EXPECT_EQ(hex(std::string(reinterpret_cast<char*>(digest), 16)), "d41d8cd98f00b204e9800998ecf8427e");
    LKCrypto::digestMD5("abc", 3, digest);
    EXPECT_EQ(hex(std::string(reinterpret_cast<char*>(digest), 16)), "900150983cd24fb0d6963f7d28e17f72");

    TemporaryFolder folder;
    // More than one 1,024-byte read.
    std::string content(3000, 'x');
    // A zero byte in the middle shows the file digest covers the whole file and does not stop at
    // zeros. The in-memory digest of the same bytes must match.
    content[1500] = '\0';
    const std::string path = folder.write("data.bin", content);
    unsigned char fromFile[16];
    unsigned char fromMemory[16];
    ASSERT_TRUE(LKCrypto::MD5File(path.c_str(), fromFile));
    LKCrypto::digestMD5(content.data(), content.size(), fromMemory);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fromFile), 16), std::string(reinterpret_cast<char*>(fromMemory), 16));

    // Every failing call must leave the output untouched, so its first byte stays 7.
    unsigned char untouched[16] = { 7 };
    EXPECT_FALSE(LKCrypto::MD5File((folder / "missing").c_str(), untouched));
    EXPECT_FALSE(LKCrypto::MD5File(folder.path().c_str(), untouched)); // a folder opens but does not read
    EXPECT_FALSE(LKCrypto::MD5File(nullptr, untouched));
    EXPECT_EQ(untouched[0], 7);
}

TEST(CryptoHelpersTest, HexAndBoundedBase64)
{
    unsigned char bytes[] = { 0x00, 0x7f, 0xab, 0xff };
    // Lowercase, two characters per byte. A zero length still returns an allocated empty string.
    std::unique_ptr<char[]> text(LKCrypto::bin2hex(bytes, 4));
    EXPECT_STREQ(text.get(), "007fabff");
    std::unique_ptr<char[]> empty(LKCrypto::bin2hex(bytes, 0));
    EXPECT_STREQ(empty.get(), "");

    char out[5] = { 'x', 'x', 'x', 'x', 'x' };
    // The output needs room for four characters plus a terminator. Size 4 writes nothing, and size
    // 5 returns 5, the terminator included.
    EXPECT_EQ(LKCrypto::encodeBase64("abc", 3, out, 4), 0); // too small: nothing written
    EXPECT_EQ(out[0], 'x');
    EXPECT_EQ(LKCrypto::encodeBase64("abc", 3, out, 5), 5);
    EXPECT_STREQ(out, "YWJj");
}

// The Lua forms on a plain state: each leaves exactly its one result on the stack.
class CryptoLuaFormTest : public ::testing::Test {
protected:
    // A plain new state with no libraries opened; the forms need only the C API.
    void SetUp() override { L = luaL_newstate(); }
    void TearDown() override { lua_close(L); }

    // Pushes two leftovers first, as the binding's arguments would be; the form clears them.
    template <class Form> std::string result(Form form)
    {
        // The two pushed values stand in for a binding's arguments. Each form must drop them and
        // leave only its result.
        lua_pushstring(L, "argument");
        lua_pushnumber(L, 1);
        EXPECT_EQ(form(), 1);
        EXPECT_EQ(lua_gettop(L), 1);
        // lua_objlen supplies the length so that results with embedded zeros are read in full. A
        // nil result maps to "<nil>".
        std::string out = lua_isnil(L, 1) ? "<nil>" : std::string(lua_tostring(L, 1), lua_objlen(L, 1));
        // Empties the stack so the next form starts from zero slots.
        lua_settop(L, 0);
        return out;
    }

    lua_State* L = nullptr;
};

TEST_F(CryptoLuaFormTest, EachPushesOneStringOrNil)
{
    const std::string zeros("a\0b", 3);
    // 3 bytes encipher to one 16-byte block. A wrong key below yields nil, not a Lua error.
    const std::string cipher = result([&] { return LKCrypto::cryptAES256Lua(L, false, zeros.data(), 3, "key", 3); });
    EXPECT_EQ(cipher.size(), 16u);
    EXPECT_EQ(result([&] { return LKCrypto::cryptAES256Lua(L, true, cipher.data(), 16, "key", 3); }), zeros);
    EXPECT_EQ(result([&] { return LKCrypto::cryptAES256Lua(L, true, cipher.data(), 16, "other", 5); }), "<nil>");

    // Null, empty and negative inputs all give nil. The base64 form encodes only the given length,
    // so "abc" with 1 gives "YQ==". Decoding ignores the length and stops at the newline. MD5Lua
    // reads a C string and stops at the first zero. The raw flag gives 16 bytes, not 32 hex
    // characters.
    const struct {
        const char* name;
        std::function<int()> form;
        std::string expected;
    } cases[] = {
        { "aes null text", [&] { return LKCrypto::cryptAES256Lua(L, false, nullptr, 0, "k", 1); }, "<nil>" },
        { "aes null key", [&] { return LKCrypto::cryptAES256Lua(L, false, "a", 1, nullptr, 0); }, "<nil>" },
        { "aes negative", [&] { return LKCrypto::cryptAES256Lua(L, false, "a", -1, "k", 1); }, "<nil>" },
        { "xxtea empty", [&] { return LKCrypto::encryptXXTEALua(L, "", 0, "k", 1); }, "<nil>" },
        { "xxtea null", [&] { return LKCrypto::decryptXXTEALua(L, nullptr, 4, "k", 1); }, "<nil>" },
        { "base64", [&] { return LKCrypto::encodingBase64Lua(L, false, "ab", 2); }, "YWI=" },
        { "base64 part", [&] { return LKCrypto::encodingBase64Lua(L, false, "abc", 1); }, "YQ==" },
        { "base64 empty", [&] { return LKCrypto::encodingBase64Lua(L, false, "", 0); }, "<nil>" },
        { "base64 negative", [&] { return LKCrypto::encodingBase64Lua(L, false, "ab", -2); }, "<nil>" },
        { "unbase64", [&] { return LKCrypto::encodingBase64Lua(L, true, "YWJj\nxx", 0); }, "abc" },
        { "unbase64 none", [&] { return LKCrypto::encodingBase64Lua(L, true, "=== ", 4); }, "<nil>" },
        { "md5 hex", [&] { return LKCrypto::MD5Lua(L, "", false); }, "d41d8cd98f00b204e9800998ecf8427e" },
        { "md5 stops at zero", [&] { return LKCrypto::MD5Lua(L, "abc\0def", false); },
            "900150983cd24fb0d6963f7d28e17f72" },
        { "md5 raw", [&] { return LKCrypto::MD5Lua(L, "", true); }, unhex("d41d8cd98f00b204e9800998ecf8427e") },
        { "md5 null", [&] { return LKCrypto::MD5Lua(L, nullptr, false); }, "<nil>" },
        { "md5 missing file", [&] { return LKCrypto::MD5FileLua(L, "/nonexistent/lark"); }, "<nil>" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(result(c.form), c.expected) << c.name;

    // The XXTEA round trip keeps the embedded zero because the cipher length is passed explicitly.
    const std::string enciphered = result([&] { return LKCrypto::encryptXXTEALua(L, zeros.data(), 3, "key", 3); });
    EXPECT_EQ(result([&] { return LKCrypto::decryptXXTEALua(L, enciphered.data(), static_cast<int>(enciphered.size()), "key", 3); }),
        zeros);
}

} // namespace
