// The Base64 decoder of the scripts' crypto functions: the output stays within the length it
// announces, and what it decodes encodes and decodes back to the same bytes.

#include "services/CryptoBase64.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int room = lark::Base64decode_len(text.c_str());
    std::vector<char> decoded(static_cast<size_t>(room));
    const int length = lark::Base64decode(decoded.data(), text.c_str());
    if (length < 0 || length >= room)
        std::abort();
    std::vector<char> encoded(static_cast<size_t>(lark::Base64encode_len(length)));
    lark::Base64encode(encoded.data(), decoded.data(), length);
    std::vector<char> again(static_cast<size_t>(lark::Base64decode_len(encoded.data())));
    if (lark::Base64decode(again.data(), encoded.data()) != length
        || std::memcmp(again.data(), decoded.data(), static_cast<size_t>(length)) != 0)
        std::abort();
    return 0;
}
