#pragma once
// UTF-8 helpers for per-character text layout, which works on UTF-16 units.

#include <vector>

namespace lark {

// A new zero-terminated UTF-16 copy (release with delete[]) and, when rUtf16Size is given, its
// length in units; null for a null or ill-formed text, and then rUtf16Size is left alone.
unsigned short* lk_utf8_to_utf16(const char* str, int* rUtf16Size = nullptr);

// Characters in the text; 0 for null, empty or ill-formed text.
int lk_utf8_strlen(const char* p);

// Units before the terminator; 0 for null.
int lk_wcslen(const unsigned short* str);

// The units without the terminator; empty for null.
std::vector<unsigned short> lk_utf16_vec_from_utf16_str(const unsigned short* str);

// Index of the last unit other than c; -1 when there is none.
int lk_utf8_find_last_not_char(const std::vector<unsigned short>& str, unsigned short c);

bool isspace_unicode(unsigned short ch);

// Drops trailing white space in place.
void lk_utf8_trim_ws(std::vector<unsigned short>& str);

} // namespace lark
