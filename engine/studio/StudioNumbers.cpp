/*
 * Parses integers and floats from export text as atoi and atof would, but clamps results to the
 * target type's range and reads floats with '.' as the decimal point whatever the current locale.
 */
#include "studio/StudioNumbers.h"

#include <cfloat>
#include <climits>
#include <clocale>
#include <cstdlib>

namespace lark::extension {

int studioTextToInt(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Capping at INT_MAX + 1 keeps long digit runs from overflowing long long and still lets
        // "-2147483648" reach INT_MIN. For example, "99999999999" stops at 2147483648, and the
        // return then clamps it to INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

float studioTextToFloat(const char* text)
{
    if (!text)
        return 0.0f;
    // Made once on the first call and kept for the process; if newlocale fails, parsing falls back
    // to strtod under the current locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const double value = cLocale ? strtod_l(text, nullptr, cLocale) : strtod(text, nullptr);
    // NaN is the only value unequal to itself.
    if (value != value)
        return 0.0f;
    // Overflowing text and infinities clamp to the float range instead of becoming infinite.
    if (value > double(FLT_MAX))
        return FLT_MAX;
    if (value < -double(FLT_MAX))
        return -FLT_MAX;
    return static_cast<float>(value);
}

} // namespace lark::extension
