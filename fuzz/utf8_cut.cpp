// The UTF-8 cut that the text limits share, over arbitrary bytes and limits. The first byte gives
// the limit (signed, so limits at and below zero come too); the rest is the text. The cut must be a
// prefix that ends between characters, holds at most the limit's characters, and takes a whole
// character more whenever one is left and the limit allows it.

#include "ui/UTF8Cut.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool continuation(uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int limit = static_cast<int8_t>(data[0]);
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    const size_t cut = lark::ui::utf8PrefixBytes(text, length, limit);
    if (cut > length)
        abort();
    // Never inside a character.
    if (cut < length && cut > 0 && continuation(data[1 + cut]))
        abort();
    if (limit <= 0 && cut != 0)
        abort();
    if (lark::ui::utf8CharCount(text, cut) > (limit > 0 ? limit : 0))
        abort();
    // Shorter than the text and below the limit: only a last character cut short is left out.
    if (cut < length && limit > 0 && lark::ui::utf8CharCount(text, cut) < limit) {
        size_t end = cut;
        while (end < length && (end == cut || continuation(data[1 + end])))
            ++end;
        if (end != length)
            abort();
    }
    return 0;
}
