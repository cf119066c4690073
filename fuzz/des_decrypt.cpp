// DES decryption with its padding check: the first byte gives the key's length, the key follows,
// the rest is cipher text. What deciphers must encipher back to the same bytes.

#include "account/ZOLVExtensions.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t keyLength = data[0] % 16;
    if (size < 1 + keyLength)
        return 0;
    std::string key(reinterpret_cast<const char*>(data + 1), keyLength);
    std::string cipherText(reinterpret_cast<const char*>(data + 1 + keyLength), size - 1 - keyLength);
    std::optional<std::string> plain = lark::account::des128Decrypt(cipherText, key);
    if (plain && lark::account::des128Encrypt(*plain, key) != cipherText)
        __builtin_trap();
    return 0;
}
