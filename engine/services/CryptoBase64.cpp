/*
 * Encodes bytes to Base64 text and decodes it back. A 256-entry reverse table, built on first use,
 * maps each alphabet character to its 6-bit value and marks every other byte as 64. Decoding first
 * counts the leading alphabet characters, so the decode length function and the decoder agree on
 * how much text they read. The length functions size the caller's buffer before each write.
 */
#include "services/CryptoBase64.h"

#include <climits>

namespace lark {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of an alphabet character, 64 for any other byte ("=" and the terminator included).
struct DecodeTable {
    unsigned char value[256];
    // Filling all 256 entries with 64 first means any byte outside the alphabet, including the
    // zero terminator, ends the prefix scan.
    DecodeTable()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = 64;
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    }
};

const DecodeTable& decodeTable()
{
    // A function-local static, so the table is built once, on the first call, and shared by every
    // later call.
    static const DecodeTable table;
    return table;
}

// Counts characters from the start up to the first byte whose table value is 64. The INT_MAX bound
// keeps the count within an int for very long text.
int alphabetPrefixLength(const char* encoded)
{
    const DecodeTable& table = decodeTable();
    int count = 0;
    while (count < INT_MAX && table.value[static_cast<unsigned char>(encoded[count])] < 64)
        ++count;
    return count;
}

} // namespace

int Base64encode_len(int length)
{
    if (length < 0)
        return 0;
    // Computed in long long so that a length near INT_MAX cannot overflow. For 5 bytes, (5 + 2) /
    // 3 * 4 + 1 = 9, which is eight characters and the terminator.
    long long size = (static_cast<long long>(length) + 2) / 3 * 4 + 1;
    return size > INT_MAX ? 0 : static_cast<int>(size);
}

int Base64encode(char* encoded, const char* input, int length)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(input);
    char* out = encoded;
    int i = 0;
    for (; i + 2 < length; i += 3) {
        *out++ = kAlphabet[in[i] >> 2];
        *out++ = kAlphabet[((in[i] & 0x03) << 4) | (in[i + 1] >> 4)];
        *out++ = kAlphabet[((in[i + 1] & 0x0F) << 2) | (in[i + 2] >> 6)];
        *out++ = kAlphabet[in[i + 2] & 0x3F];
    }
    // Handles one or two leftover bytes. One byte gives two characters and two '=', two bytes give
    // three characters and one '='. For the 2-byte input "Ma" the loop never runs and this branch
    // writes three characters, then '='.
    if (i < length) {
        *out++ = kAlphabet[in[i] >> 2];
        if (i + 1 == length) {
            *out++ = kAlphabet[(in[i] & 0x03) << 4];
            *out++ = '=';
        } else {
            *out++ = kAlphabet[((in[i] & 0x03) << 4) | (in[i + 1] >> 4)];
            *out++ = kAlphabet[(in[i + 1] & 0x0F) << 2];
        }
        *out++ = '=';
    }
    *out++ = '\0';
    return static_cast<int>(out - encoded);
}

int Base64decode_len(const char* encoded)
{
    long long k = alphabetPrefixLength(encoded);
    // For k = 6, (6 + 3) / 4 * 3 + 1 = 7, which is enough for the 4 bytes Base64decode writes plus
    // its terminator.
    long long size = (k + 3) / 4 * 3 + 1;
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

int Base64decode(char* output, const char* encoded)
{
    const DecodeTable& table = decodeTable();
    const unsigned char* in = reinterpret_cast<const unsigned char*>(encoded);
    const int k = alphabetPrefixLength(encoded);
    unsigned char* out = reinterpret_cast<unsigned char*>(output);
    int i = 0;
    for (; i + 3 < k; i += 4) {
        unsigned v0 = table.value[in[i]], v1 = table.value[in[i + 1]];
        unsigned v2 = table.value[in[i + 2]], v3 = table.value[in[i + 3]];
        *out++ = static_cast<unsigned char>((v0 << 2) | (v1 >> 4));
        *out++ = static_cast<unsigned char>((v1 << 4) | (v2 >> 2));
        *out++ = static_cast<unsigned char>((v2 << 6) | v3);
    }
    const int rest = k - i;
    // With k = 6 the loop decodes one group of four into three bytes and leaves rest = 2, which
    // adds one byte for four in all.
    if (rest >= 2) {
        unsigned v0 = table.value[in[i]], v1 = table.value[in[i + 1]];
        *out++ = static_cast<unsigned char>((v0 << 2) | (v1 >> 4));
        if (rest == 3) {
            unsigned v2 = table.value[in[i + 2]];
            *out++ = static_cast<unsigned char>((v1 << 4) | (v2 >> 2));
        }
    }
    *out = '\0';
    return static_cast<int>(out - reinterpret_cast<unsigned char*>(output));
}

} // namespace lark
