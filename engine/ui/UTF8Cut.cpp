#include "ui/UTF8Cut.h"

namespace lark::ui {

namespace {

size_t utf8LeadLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

} // namespace

int utf8CharCount(const char* text, size_t length)
{
    if (!text)
        return 0;
    int count = 0;
    for (size_t i = 0; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

size_t utf8PrefixBytes(const char* text, size_t length, int maxChars)
{
    if (!text || maxChars <= 0)
        return 0;
    auto continuation = [text](size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    size_t at = 0;
    // Stray continuation bytes at the start belong to no character: they go with what follows.
    while (at < length && continuation(at))
        ++at;
    int taken = 0;
    while (at < length && taken < maxChars) {
        const size_t wanted = utf8LeadLength(static_cast<unsigned char>(text[at]));
        size_t end = at + 1;
        while (end < length && continuation(end))
            ++end;
        // A last character that the length cuts short is left out whole.
        if (end - at < wanted && end == length)
            break;
        at = end;
        ++taken;
    }
    return at;
}

} // namespace lark::ui
