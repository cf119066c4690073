#pragma once
// Numbers from armature exports: read without regard to the C locale, and never converted to int
// when they are out of range or not finite.

#include <string>

namespace lark::extension::readertext {

// A finite number at the start of text (after blanks); false when there is none.
bool parseFloat(const char* text, float& out);
// An integer at the start of text; a number with a fraction is truncated, one out of range clamped.
bool parseInt(const char* text, int& out);
// A float truncated to int, clamped to int's range; 0 when not finite.
int truncate(double value);

} // namespace lark::extension::readertext
