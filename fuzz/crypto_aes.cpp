// AES-256-ECB decryption of arbitrary bytes with its padding check, and the round trip of the same
// bytes through encryption.

#include "services/LKCrypto.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using lark::extra::LKCrypto;

// Checks AES-256 decryption and encryption using the 11 bytes of "fuzzing key", without its
// terminator, on inputs of at most 1 MiB. Decrypting arbitrary bytes must yield between 0 and the
// input length. A non-zero result is allowed only for whole 16-byte blocks. Encryption must always
// add padding, up to the next multiple of 16 and a full block when already aligned: 5 bytes give
// 16, and 16 give 32. Decrypting that cipher text must restore the input exactly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<unsigned char> input(data, data + size);
    unsigned char key[] = "fuzzing key";
    const int length = static_cast<int>(size);
    std::vector<unsigned char> plain(size + 32);
    const int decrypted = LKCrypto::cryptAES256(true, input.data(), length, plain.data(), static_cast<int>(plain.size()), key, 11);
    if (decrypted < 0 || decrypted > length || (decrypted > 0 && length % 16 != 0))
        std::abort();

    std::vector<unsigned char> cipher(size + 32);
    const int encrypted = LKCrypto::cryptAES256(false, input.data(), length, cipher.data(), static_cast<int>(cipher.size()), key, 11);
    if (encrypted != (length / 16 + 1) * 16)
        std::abort();
    std::vector<unsigned char> back(cipher.size() + 32);
    if (LKCrypto::cryptAES256(true, cipher.data(), encrypted, back.data(), static_cast<int>(back.size()), key, 11) != length
        || (size > 0 && std::memcmp(back.data(), input.data(), size) != 0))
        std::abort();
    return 0;
}
