#pragma once
// Readings of numbers as int shared by the engine's parts: a double kept within int's range, and the
// value of a boxed number.

namespace lark {

class LKObject;

// The integer part of the value, held within int's range; not a number gives 0.
int clampToInt(double value);

// The int value of a boxed integer, float or double (its integer part, held within int's range) or
// boolean (1 or 0); 0 for any other object and for null.
int intValueOf(LKObject* object);

} // namespace lark
