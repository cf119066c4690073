/*
 * Enciphers and deciphers byte buffers with XXTEA, working on a heap copy padded to whole 32-bit
 * words. Encryption appends a word holding the plain length and mixes all the words; decryption
 * mixes them back and accepts the result only when that length fits the buffer. loadWord and
 * storeWord read words straight from the bytes in little-endian order on any host, and packKey
 * turns a key of any length into four words.
 */
#include "base/xxtea.h"

#include <cstdint>
#include <cstring>

namespace lark {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9;
constexpr size_t kKeyBytes = 16;

// Words live in the byte buffer itself, so the result needs no second copy.
inline uint32_t loadWord(const unsigned char* bytes, size_t index)
{
    uint32_t word;
    std::memcpy(&word, bytes + 4 * index, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap32(word);
#endif
    return word;
}

inline void storeWord(unsigned char* bytes, size_t index, uint32_t word)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap32(word);
#endif
    std::memcpy(bytes + 4 * index, &word, 4);
}

void packKey(const unsigned char* key, xxtea_long keyLength, uint32_t k[4])
{
    unsigned char bytes[kKeyBytes] = {};
    std::memcpy(bytes, key, keyLength < kKeyBytes ? keyLength : kKeyBytes);
    for (size_t i = 0; i < 4; ++i)
        k[i] = loadWord(bytes, i);
}

inline uint32_t mix(uint32_t sum, uint32_t y, uint32_t z, size_t p, uint32_t e, const uint32_t k[4])
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void encipherWords(unsigned char* v, size_t n, const uint32_t k[4])
{
    if (n < 2)
        return;
    // Fewer words get more cycles: 2 words run 6 + 26 = 32 cycles, 10 words run 6 + 5 = 11.
    size_t cycles = 6 + 52 / n;
    uint32_t sum = 0;
    // z starts as the last word, so word 0 is mixed with its neighbour at the other end of the
    // ring.
    uint32_t z = loadWord(v, n - 1);
    while (cycles-- > 0) {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3;
        for (size_t p = 0; p < n; ++p) {
            // The last word takes word 0 as its neighbour, which has already changed in this
            // cycle.
            uint32_t y = loadWord(v, p + 1 < n ? p + 1 : 0);
            z = loadWord(v, p) + mix(sum, y, z, p, e, k);
            storeWord(v, p, z);
        }
    }
}

void decipherWords(unsigned char* v, size_t n, const uint32_t k[4])
{
    if (n < 2)
        return;
    size_t cycles = 6 + 52 / n;
    // Starts at the sum the last enciphering cycle reached, wrapping modulo 2^32, and steps back
    // by kDelta after each cycle, so each cycle sees the same sum and e as its enciphering
    // counterpart in reverse.
    uint32_t sum = static_cast<uint32_t>(cycles * kDelta);
    uint32_t y = loadWord(v, 0);
    while (cycles-- > 0) {
        uint32_t e = (sum >> 2) & 3;
        for (size_t p = n; p-- > 0;) {
            uint32_t z = loadWord(v, p > 0 ? p - 1 : n - 1);
            y = loadWord(v, p) - mix(sum, y, z, p, e, k);
            storeWord(v, p, y);
        }
        sum -= kDelta;
    }
}

unsigned char* fail(xxtea_long* ret_length)
{
    if (ret_length)
        *ret_length = 0;
    return nullptr;
}

} // namespace

unsigned char* xxtea_encrypt(const unsigned char* data, xxtea_long data_len, const unsigned char* key,
    xxtea_long key_len, xxtea_long* ret_length)
{
    if (!data || !key)
        return fail(ret_length);
    // Data words and the length word; the cipher length must fit a xxtea_long.
    size_t n = (static_cast<size_t>(data_len) + 3) / 4 + 1;
    // For 5 bytes, n = 8 / 4 + 1 = 3 and the cipher text is 12 bytes: two data words (the 5 bytes
    // and 3 zero bytes) and the length word holding 5.
    size_t cipherLength = 4 * n;
    if (cipherLength > 0xFFFFFFFFu)
        return fail(ret_length);

    // One spare byte holds the zero after the result.
    unsigned char* buffer = new unsigned char[cipherLength + 1];
    std::memcpy(buffer, data, data_len);
    std::memset(buffer + data_len, 0, cipherLength + 1 - data_len);
    storeWord(buffer, n - 1, data_len);

    uint32_t k[4];
    packKey(key, key_len, k);
    encipherWords(buffer, n, k);
    if (ret_length)
        *ret_length = static_cast<xxtea_long>(cipherLength);
    return buffer;
}

unsigned char* xxtea_decrypt(const unsigned char* data, xxtea_long data_len, const unsigned char* key,
    xxtea_long key_len, xxtea_long* ret_length)
{
    if (!data || !key || data_len == 0)
        return fail(ret_length);
    // A partial last word is filled with zero bytes.
    size_t n = (static_cast<size_t>(data_len) + 3) / 4;
    size_t wordBytes = 4 * n;
    unsigned char* buffer = new unsigned char[wordBytes];
    std::memcpy(buffer, data, data_len);
    std::memset(buffer + data_len, 0, wordBytes - data_len);

    uint32_t k[4];
    packKey(key, key_len, k);
    decipherWords(buffer, n, k);

    // The plain text ends in the last data word: 4(n - 1) - 3 <= length <= 4(n - 1).
    size_t plainLength = loadWord(buffer, n - 1);
    size_t dataBytes = 4 * (n - 1);
    // With 12 cipher bytes dataBytes is 8, so only stored lengths 5 through 8 pass.
    if (plainLength > dataBytes || plainLength + 3 < dataBytes) {
        delete[] buffer;
        return fail(ret_length);
    }
    // The plain text is followed by a zero byte; plainLength < wordBytes, so it fits.
    buffer[plainLength] = 0;
    if (ret_length)
        *ret_length = static_cast<xxtea_long>(plainLength);
    return buffer;
}

} // namespace lark
