/*
 * Tests xxtea_encrypt and xxtea_decrypt through run, which copies input and key into fresh
 * vectors, checks that failure gives null with a zero length, and copies out the new[] result. The
 * checks pin the output size (plain text rounded up to whole words plus one length word), a zero
 * byte after every result, cutting or zero-padding of the key to 16 bytes, two known answers,
 * refusal of wrong keys, null arguments and damaged cipher text, and zero padding of a partial
 * last word.
 */
#include "base/xxtea.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace lark;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

struct Result {
    // Whether a pointer came back.
    bool ok;
    Bytes bytes;
    // Whether the byte just past the returned length is zero.
    bool zeroAfter;
};

// Runs one direction on a copy of the input in a block of exactly its size, so the sanitizer
// build catches any read past it, and checks the failure contract on the way.
Result run(bool encrypt, Bytes input, const Bytes& key)
{
    // reserve(1) gives an empty copy a real allocation, so data() is not null; reserve never
    // shrinks, so a non-empty copy keeps its capacity.
    input.reserve(1);
    Bytes keyCopy = key;
    keyCopy.reserve(1);
    // A sentinel that a failing call must overwrite with 0.
    xxtea_long length = 12345;
    auto fn = encrypt ? xxtea_encrypt : xxtea_decrypt;
    unsigned char* out = fn(input.data(), static_cast<xxtea_long>(input.size()), keyCopy.data(),
        static_cast<xxtea_long>(keyCopy.size()), &length);
    if (!out) {
        EXPECT_EQ(length, 0u);
        return { false, {}, false };
    }
    // out[length] is read, so a result is expected to hold at least length + 1 bytes.
    Result result { true, Bytes(out, out + length), out[length] == 0 };
    delete[] out;
    return result;
}

Result encipher(const Bytes& plain, const Bytes& key)
{
    return run(true, plain, key);
}

Result decipher(const Bytes& cipher, const Bytes& key)
{
    return run(false, cipher, key);
}

std::string hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Ten bytes, short of 16, so the key always takes the padding path.
const Bytes kStartupStyleKey = bytesOf("0123456789");

TEST(XXTEATest, RoundTripsEveryLength)
{
    for (size_t length : { 0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 100, 1000, 4099 }) {
        Bytes plain(length);
        for (size_t i = 0; i < length; ++i)
            plain[i] = static_cast<unsigned char>(i * 37 + 11);
        Result cipher = encipher(plain, kStartupStyleKey);
        ASSERT_TRUE(cipher.ok) << length;
        // 4 × (words + 1): 5 bytes give 4 × (2 + 1) = 12, and 0 bytes give 4.
        EXPECT_EQ(cipher.bytes.size(), 4 * ((length + 3) / 4 + 1)) << length;
        EXPECT_TRUE(cipher.zeroAfter) << length;

        Result back = decipher(cipher.bytes, kStartupStyleKey);
        ASSERT_TRUE(back.ok) << length;
        EXPECT_EQ(back.bytes, plain) << length;
        EXPECT_TRUE(back.zeroAfter) << length;
    }
}

TEST(XXTEATest, FiveBytesGiveTwelve)
{
    Result cipher = encipher(bytesOf("Hello"), kStartupStyleKey);
    ASSERT_TRUE(cipher.ok);
    EXPECT_EQ(cipher.bytes.size(), 12u);
    EXPECT_EQ(decipher(cipher.bytes, kStartupStyleKey).bytes, bytesOf("Hello"));
}

// Values from a separate implementation of the published algorithm.
TEST(XXTEATest, KnownAnswers)
{
    // The expected values are hex of the full cipher text; 24 digits are 12 bytes.
    EXPECT_EQ(hex(encipher(bytesOf("Hello"), bytesOf("0123456789")).bytes), "830ba69b80f5445df1dab4f7");
    EXPECT_EQ(hex(encipher(bytesOf("The quick brown fox"), bytesOf("sixteen byte key")).bytes),
        "965e4eea179ecd45e9d5bd8c69809f5e4ef26659c9341103");
}

// With a single word (empty plain text) no cycle runs: the cipher text is the length word itself.
TEST(XXTEATest, EmptyPlainTextIsOneUnchangedWord)
{
    // Zero bytes make one word holding length 0, which no round changes.
    Result cipher = encipher({}, kStartupStyleKey);
    ASSERT_TRUE(cipher.ok);
    EXPECT_EQ(cipher.bytes, Bytes(4, 0));
    Result back = decipher(cipher.bytes, kStartupStyleKey);
    ASSERT_TRUE(back.ok);
    EXPECT_TRUE(back.bytes.empty());
    EXPECT_TRUE(back.zeroAfter);
    // A length word of 1 claims a byte that a single word cannot carry, so decipherment fails.
    EXPECT_FALSE(decipher(Bytes { 1, 0, 0, 0 }, kStartupStyleKey).ok);
}

TEST(XXTEATest, KeyIsCutOrPaddedToSixteenBytes)
{
    const Bytes plain = bytesOf("a resource of some length, enciphered");
    Bytes key20 = bytesOf("ABCDEFGHIJKLMNOPQRST");
    Bytes key16(key20.begin(), key20.begin() + 16);
    // A 20-byte key acts like its first 16 bytes.
    EXPECT_EQ(encipher(plain, key20).bytes, encipher(plain, key16).bytes);

    Bytes key9 = bytesOf("123456789");
    Bytes padded = key9;
    padded.resize(16, 0);
    EXPECT_EQ(encipher(plain, key9).bytes, encipher(plain, padded).bytes);
    // An empty key acts like 16 zero bytes; it works here only because run hands over a non-null
    // pointer.
    EXPECT_EQ(encipher(plain, {}).bytes, encipher(plain, Bytes(16, 0)).bytes);
    EXPECT_NE(encipher(plain, key9).bytes, encipher(plain, key16).bytes);

    // Decipherment follows the same rule.
    EXPECT_EQ(decipher(encipher(plain, key20).bytes, key16).bytes, plain);
    EXPECT_EQ(decipher(encipher(plain, key9).bytes, padded).bytes, plain);
}

TEST(XXTEATest, WrongKeyFails)
{
    const Bytes plain = bytesOf("local scene = display.newScene('main')");
    Result cipher = encipher(plain, kStartupStyleKey);
    // "012345678" is a prefix of the right key but pads to a zero where the right key has '9', so
    // it fails too.
    for (const char* wrong : { "0123456780", "1123456789", "012345678", "" })
        EXPECT_FALSE(decipher(cipher.bytes, bytesOf(wrong)).ok) << wrong;
}

TEST(XXTEATest, NullArgumentsAndEmptyCipherTextFail)
{
    const unsigned char text[] = "abcdefgh";
    xxtea_long length = 99;
    // Each refusal also sets the length to 0.
    EXPECT_EQ(xxtea_encrypt(nullptr, 4, text, 4, &length), nullptr);
    EXPECT_EQ(length, 0u);
    length = 99;
    // A null key is refused even with a key length of 0, unlike the empty key passed through run.
    EXPECT_EQ(xxtea_encrypt(text, 4, nullptr, 0, &length), nullptr);
    EXPECT_EQ(length, 0u);
    length = 99;
    EXPECT_EQ(xxtea_decrypt(nullptr, 8, text, 4, &length), nullptr);
    EXPECT_EQ(length, 0u);
    length = 99;
    EXPECT_EQ(xxtea_decrypt(text, 0, text, 4, &length), nullptr);
    EXPECT_EQ(length, 0u);

    // The length pointer may be null on success.
    unsigned char* out = xxtea_encrypt(text, 8, text, 8, nullptr);
    ASSERT_NE(out, nullptr);
    delete[] out;
}

// A cipher text of a length that is not a multiple of 4 is read as if padded with zero bytes.
TEST(XXTEATest, PartialLastWordIsZeroPadded)
{
    // "twelve bytes" gives 16 bytes of cipher text; every cut that is not a whole number of words
    // is compared with the same bytes padded up to the next word.
    Result cipher = encipher(bytesOf("twelve bytes"), kStartupStyleKey);
    for (size_t cut = 1; cut < cipher.bytes.size(); ++cut) {
        if (cut % 4 == 0)
            continue;
        Bytes partial(cipher.bytes.begin(), cipher.bytes.begin() + cut);
        Bytes padded = partial;
        padded.resize((cut + 3) / 4 * 4, 0);
        Result a = decipher(partial, kStartupStyleKey);
        Result b = decipher(padded, kStartupStyleKey);
        EXPECT_EQ(a.ok, b.ok) << cut;
        EXPECT_EQ(a.bytes, b.bytes) << cut;
    }
}

// Truncated and random cipher texts either fail or give a length the cipher length allows.
TEST(XXTEATest, DamagedCipherTextsNeverReadOutOfBounds)
{
    Result cipher = encipher(bytesOf("some plain text of forty-one bytes length"), kStartupStyleKey);
    for (size_t cut = 0; cut <= cipher.bytes.size(); ++cut) {
        Result r = decipher(Bytes(cipher.bytes.begin(), cipher.bytes.begin() + cut), kStartupStyleKey);
        // The 41-byte text gives 4 × (11 + 1) = 48 bytes; only the whole of it deciphers.
        EXPECT_EQ(r.ok, cut == cipher.bytes.size()) << cut;
    }

    // A fixed seed keeps the random inputs the same on every run.
    std::mt19937 random(20240611);
    for (size_t length = 0; length <= 64; ++length) {
        for (int trial = 0; trial < 20; ++trial) {
            Bytes garbage(length);
            for (unsigned char& b : garbage)
                b = static_cast<unsigned char>(random());
            // Forge a fitting length word now and then so the success path sees odd inputs too.
            if (trial == 0 && length >= 4) {
                // The plain text is length / 4 × 4 − 4 bytes, so the cipher text is length rounded
                // down to whole words: 10 gives 4 bytes of plain text and 8 of cipher.
                Result forged = encipher(Bytes(length / 4 * 4 - 4, 0x5A), kStartupStyleKey);
                garbage.assign(forged.bytes.begin(), forged.bytes.end());
            }
            Result r = decipher(garbage, kStartupStyleKey);
            if (r.ok) {
                size_t words = (garbage.size() + 3) / 4;
                // A result can use every word but the length word: 10 bytes are 3 words, so at
                // most 8 bytes.
                EXPECT_LE(r.bytes.size(), 4 * (words - 1));
                EXPECT_TRUE(r.zeroAfter);
            }
        }
    }
}

} // namespace
