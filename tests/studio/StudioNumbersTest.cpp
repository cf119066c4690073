/*
 * Checks that studioTextToInt and studioTextToFloat read text the way atoi and atof do, with
 * results clamped to each type's range, 0 for a null pointer, and a decimal point that stays '.'
 * whatever the numeric locale.
 */
#include "studio/StudioNumbers.h"

#include <cfloat>
#include <climits>
#include <clocale>
#include <gtest/gtest.h>

using lark::extension::studioTextToFloat;
using lark::extension::studioTextToInt;

TEST(StudioNumbers, TextReadsAsAtoiAndAtofWouldClamped)
{
    // "23.9" truncates to 23. Parsing stops at the first character that does not belong to the
    // number, so "-7x" gives -7 and "1e999" gives 1 as an integer. Out-of-range values clamp to
    // INT_MIN/INT_MAX and to ±FLT_MAX, and "nan" reads as 0.
    const struct {
        const char* text;
        int integer;
        float number;
    } cases[] = {
        { "42", 42, 42.0f },          { "  -7x", -7, -7.0f },     { "+3", 3, 3.0f },
        { "23.9", 23, 23.9f },        { "", 0, 0.0f },            { "abc", 0, 0.0f },
        { "99999999999", INT_MAX, 99999999999.0f },               { "-99999999999", INT_MIN, -99999999999.0f },
        { "1e999", 1, FLT_MAX },      { "-1e999", -1, -FLT_MAX }, { "nan", 0, 0.0f },
        { "0.5", 0, 0.5f },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(studioTextToInt(c.text), c.integer) << c.text;
        EXPECT_EQ(studioTextToFloat(c.text), c.number) << c.text;
    }
    EXPECT_EQ(studioTextToInt(nullptr), 0);
    EXPECT_EQ(studioTextToFloat(nullptr), 0.0f);
}

TEST(StudioNumbers, DecimalPointDoesNotFollowTheLocale)
{
    // A locale whose decimal point is a comma, when the machine has one.
    const char* previous = setlocale(LC_NUMERIC, nullptr);
    // The name setlocale returns can be overwritten by the next call, so it is copied before any
    // switch.
    const std::string saved = previous ? previous : "C";
    bool switched = false;
    for (const char* name : { "de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8" })
        if (setlocale(LC_NUMERIC, name)) {
            switched = true;
            break;
        }
    // Checked whether or not a comma locale was found; without one, this only checks the current
    // locale.
    EXPECT_EQ(studioTextToFloat("1.5"), 1.5f);
    if (switched)
        setlocale(LC_NUMERIC, saved.c_str());
}
