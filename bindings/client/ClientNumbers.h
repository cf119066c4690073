#pragma once
// Script numbers as the game client modules take them: integer parameters of at most 32 bits go
// through a signed 32-bit value (truncated toward zero, saturated) and are then cut to their width,
// so -1 is 0xFF for a byte and 300 is 0x2C; unsigned 32- and 64-bit parameters saturate, a negative
// number giving 0.

#include <cstdint>

namespace lark::client {

template <class T> T narrowed(double n)
{
    if (!(n == n))
        return 0;
    const int32_t wide = n >= 2147483647.0 ? INT32_MAX : n <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(n);
    return static_cast<T>(wide);
}

inline uint32_t unsigned32(double n)
{
    if (!(n > 0))
        return 0;
    return n >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(n);
}

inline uint64_t unsigned64(double n)
{
    if (!(n > 0))
        return 0;
    return n >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(n);
}

// Owns a char[] a native handed over, for the length of one expression.
class OwnedText {
public:
    explicit OwnedText(char* text) : m_text(text) { }
    ~OwnedText() { delete[] m_text; }
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;
    const char* get() const { return m_text; }

private:
    char* m_text;
};

} // namespace lark::client
