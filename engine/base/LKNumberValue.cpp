/*
 * Reads numbers as int. clampToInt bounds a double before casting it. intValueOf tries each boxed
 * number type in turn and passes floats and doubles through clampToInt.
 */
#include "base/LKNumberValue.h"

#include "base/LKBool.h"
#include "base/LKDouble.h"
#include "base/LKFloat.h"
#include "base/LKInteger.h"

#include <climits>

namespace lark {

int clampToInt(double value)
{
    // Only NaN fails to equal itself.
    if (!(value == value))
        return 0;
    // The comparison is done in double before the cast, because casting an out-of-range double to
    // int is undefined. For example, 3e9 gives INT_MAX.
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    // Truncates toward zero: -2.7 gives -2.
    return static_cast<int>(value);
}

int intValueOf(LKObject* object)
{
    if (auto* integer = dynamic_cast<LKInteger*>(object))
        return integer->getValue();
    if (auto* number = dynamic_cast<LKFloat*>(object))
        return clampToInt(number->getValue());
    if (auto* number = dynamic_cast<LKDouble*>(object))
        return clampToInt(number->getValue());
    if (auto* flag = dynamic_cast<LKBool*>(object))
        return flag->getValue() ? 1 : 0;
    return 0;
}

} // namespace lark
