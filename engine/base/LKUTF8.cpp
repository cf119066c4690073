/*
 * Converts UTF-8 to the UTF-16 units that text layout uses, and measures, scans and trims such
 * unit strings. The conversion relies on the LLVM ConvertUTF8toWide routine, and the remaining
 * helpers work on plain unit arrays and vectors.
 */
#include "base/LKUTF8.h"

#include "base/ConvertUTF.h"

#include <cstring>

namespace lark {

unsigned short* lk_utf8_to_utf16(const char* str, int* rUtf16Size)
{
    if (!str)
        return nullptr;
    size_t length = std::strlen(str);
    // One unit per byte always suffices: no sequence yields more units than it has bytes.
    unsigned short* result = new unsigned short[length + 1]();
    // ConvertUTF8toWide writes 2-byte units through this char pointer and advances it, so its
    // final place marks the end of the output.
    char* cursor = reinterpret_cast<char*>(result);
    if (length > 0) {
        const UTF8* errorPtr = nullptr;
        if (!llvm::ConvertUTF8toWide(2, std::string_view(str, length), cursor, errorPtr)) {
            delete[] result;
            return nullptr;
        }
    }
    if (rUtf16Size)
        *rUtf16Size = static_cast<int>(reinterpret_cast<unsigned short*>(cursor) - result);
    return result;
}

int lk_utf8_strlen(const char* p)
{
    return getUTF8StringLength(reinterpret_cast<const UTF8*>(p));
}

int lk_wcslen(const unsigned short* str)
{
    if (!str)
        return 0;
    int length = 0;
    while (str[length] != 0)
        ++length;
    return length;
}

std::vector<unsigned short> lk_utf16_vec_from_utf16_str(const unsigned short* str)
{
    if (!str)
        return {};
    return std::vector<unsigned short>(str, str + lk_wcslen(str));
}

int lk_utf8_find_last_not_char(const std::vector<unsigned short>& str, unsigned short c)
{
    // Counting down from size avoids an unsigned wrap below zero; {'a', ' ', ' '} searched for ' '
    // gives 0.
    for (size_t i = str.size(); i > 0; --i) {
        if (str[i - 1] != c)
            return static_cast<int>(i - 1);
    }
    return -1;
}

bool isspace_unicode(unsigned short ch)
{
    // The Unicode white-space code points in the basic plane: the tab-to-carriage-return controls,
    // space, next line, no-break space, ogham space, the en quad to hair space run, the line and
    // paragraph separators, the narrow no-break, medium mathematical and ideographic spaces.
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680
        || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F
        || ch == 0x3000;
}

void lk_utf8_trim_ws(std::vector<unsigned short>& str)
{
    size_t end = str.size();
    // Only the end is trimmed; leading white space is kept.
    while (end > 0 && isspace_unicode(str[end - 1]))
        --end;
    str.resize(end);
}

} // namespace lark
