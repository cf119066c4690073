/*
 * Turns raw token bytes into bracketed, space-grouped lower-case hexadecimal, and strips such text
 * back to bare digits. deviceTokenText removes exactly the brackets and spaces that
 * deviceTokenDescription adds.
 */
#include "DeviceToken.h"

namespace lark::host {

std::string deviceTokenDescription(const unsigned char* bytes, size_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text = "<";
    // Null bytes give "<>", whatever the length.
    if (bytes) {
        // Two digits a byte and a space per four bytes is enough: 8 bytes need 19 characters, and
        // 20 are reserved.
        text.reserve(2 + length * 2 + length / 4);
        for (size_t i = 0; i < length; ++i) {
            if (i > 0 && i % 4 == 0)
                text += ' ';
            text += kDigits[bytes[i] >> 4];
            text += kDigits[bytes[i] & 0x0F];
        }
    }
    text += '>';
    return text;
}

std::string deviceTokenText(const std::string& description)
{
    const char* const space = " \t\n\r\f\v";
    size_t first = description.find_first_not_of(space);
    if (first == std::string::npos)
        return std::string();
    size_t last = description.find_last_not_of(space);
    std::string text;
    text.reserve(last - first + 1);
    for (size_t i = first; i <= last; ++i) {
        char c = description[i];
        if (c != ' ' && c != '<' && c != '>')
            text += c;
    }
    return text;
}

} // namespace lark::host
