#pragma once
// Numbers written as text in the editors' exports, read the same under every C locale and clamped to
// the result's range.

namespace lark::extension {

// As atoi: leading blanks, a sign, digits up to the first other character; 0 without digits.
int studioTextToInt(const char* text);
// As atof, with '.' as the decimal point whatever the locale; NaN reads as 0.
float studioTextToFloat(const char* text);

} // namespace lark::extension
