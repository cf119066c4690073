/*
 * Inline 2D vector helpers on LKPoint, all in float: products, lengths, quarter turns, projection,
 * rotation by a second vector used as a complex number, normalization, interpolation and a unit
 * vector from an angle.
 */
#pragma once
// Vector maths that the point bindings compute themselves, in single precision.

#include "base/LKGeometry.h"

#include <cmath>

namespace lark::pointmath {

inline float dot(const LKPoint& a, const LKPoint& b)
{
    return a.x * b.x + a.y * b.y;
}
inline float cross(const LKPoint& a, const LKPoint& b)
{
    return a.x * b.y - a.y * b.x;
}
inline float lengthSq(const LKPoint& a)
{
    return dot(a, a);
}
inline float length(const LKPoint& a)
{
    return std::sqrt(lengthSq(a));
}
// perp turns a quarter turn counterclockwise, (1,0) to (0,1); rperp turns the other way, (1,0) to
// (0,-1).
inline LKPoint perp(const LKPoint& a)
{
    return LKPoint(-a.y, a.x);
}
inline LKPoint rperp(const LKPoint& a)
{
    return LKPoint(a.y, -a.x);
}
inline LKPoint project(const LKPoint& a, const LKPoint& b)
{
    return b * (dot(a, b) / dot(b, b));
}
// Multiplies as complex numbers: a=(1,0), b=(0,1) gives (0,1); unrotate multiplies by b's
// conjugate, so it undoes rotate for a b of length 1.
inline LKPoint rotate(const LKPoint& a, const LKPoint& b)
{
    return LKPoint(a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x);
}
inline LKPoint unrotate(const LKPoint& a, const LKPoint& b)
{
    return LKPoint(a.x * b.x + a.y * b.y, a.y * b.x - a.x * b.y);
}
inline LKPoint normalize(const LKPoint& a)
{
    float l = length(a);
    // A zero vector yields (1,0) instead of dividing by zero.
    return l == 0.0f ? LKPoint(1.0f, 0.0f) : a / l;
}
inline LKPoint lerp(const LKPoint& a, const LKPoint& b, float alpha)
{
    // alpha 0 gives a, alpha 1 gives b.
    return a * (1.0f - alpha) + b * alpha;
}
inline LKPoint forAngle(float angle)
{
    return LKPoint(std::cos(angle), std::sin(angle));
}

} // namespace lark::pointmath
