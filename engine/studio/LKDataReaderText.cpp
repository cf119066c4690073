/*
 * Turns export text into numbers with std::from_chars, which ignores the C locale. Text that does
 * not parse, or that gives a value that is not finite, is rejected, and integer results go through
 * truncate, which truncates and clamps them.
 */
#include "studio/LKDataReaderText.h"

#include "base/LKNumberValue.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace lark::extension::readertext {

namespace {

const char* skipNumberBlanks(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    return text;
}

// Leading blanks are skipped and any text after the number is ignored. A lone "+" is dropped so
// from_chars accepts the number, but "+-" is left in place and fails. Empty text also fails.
bool parseNumberText(const char* text, double& out)
{
    if (!text)
        return false;
    text = skipNumberBlanks(text);
    // from_chars takes no leading plus sign.
    if (*text == '+' && text[1] != '-')
        ++text;
    const char* end = text + std::strlen(text);
    double value = 0.0;
    auto result = std::from_chars(text, end, value);
    if (result.ec != std::errc() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

} // namespace

int truncate(double value)
{
    return std::isfinite(value) ? clampToInt(value) : 0;
}

bool parseFloat(const char* text, float& out)
{
    double value = 0.0;
    // Values beyond about 3e38 are refused rather than becoming infinite when narrowed to float.
    if (!parseNumberText(text, value) || std::fabs(value) > 3.0e38)
        return false;
    out = static_cast<float>(value);
    return true;
}

bool parseInt(const char* text, int& out)
{
    double value = 0.0;
    if (!parseNumberText(text, value))
        return false;
    out = truncate(value);
    return true;
}

} // namespace lark::extension::readertext
