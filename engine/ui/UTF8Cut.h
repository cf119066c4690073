#pragma once
// Counting and cutting UTF-8 text by characters for the text limits of the widgets. A character is
// a lead byte (any byte whose top two bits are not 10) with the continuation bytes after it.

#include <cstddef>

namespace lark::ui {

// Characters among the first length bytes.
int utf8CharCount(const char* text, size_t length);

// Bytes of the first maxChars characters among the first length bytes, never ending inside a
// character. The lead byte tells a character's length (0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx
// 4); a last character with fewer bytes than its lead tells is left out whole. maxChars <= 0 gives 0.
size_t utf8PrefixBytes(const char* text, size_t length, int maxChars);

} // namespace lark::ui
