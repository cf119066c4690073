#pragma once
// XXTEA (the corrected block TEA) over little-endian 32-bit words, as used by enciphered resources
// and scripts. The cipher text carries the plain length in its last word.

namespace lark {

typedef unsigned int xxtea_long;

// Both return a new buffer (release with delete[]) holding the result and one zero byte after it,
// and set *ret_length (when given) to the result length; on failure null and 0. The key is
// used as 16 bytes: longer keys are cut, shorter ones padded with zero bytes.
unsigned char* xxtea_encrypt(const unsigned char* data, xxtea_long data_len, const unsigned char* key,
    xxtea_long key_len, xxtea_long* ret_length);
// Fails on an empty cipher text or when the length word does not fit the cipher length, as with
// a wrong key.
unsigned char* xxtea_decrypt(const unsigned char* data, xxtea_long data_len, const unsigned char* key,
    xxtea_long key_len, xxtea_long* ret_length);

} // namespace lark
