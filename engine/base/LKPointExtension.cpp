/*
 * Implements the free 2D vector functions: length and distance, normalising, conversion between
 * angles and unit vectors, interpolation, clamping, angles between vectors and line intersection.
 * The angle functions normalise first and then combine a private dot and cross product. Segment
 * intersection and the intersection point both rest on the parameters S and T from
 * lkpLineIntersect, which place the crossing at A + S * (B - A) and at C + T * (D - C).
 */
#include "base/LKPointExtension.h"

#include <cmath>

namespace lark {

namespace {
float dot(const LKPoint& a, const LKPoint& b)
{
    return a.x * b.x + a.y * b.y;
}

// Positive when b lies counterclockwise of a: (1, 0) and (0, 1) give 1.
float cross(const LKPoint& a, const LKPoint& b)
{
    return a.x * b.y - a.y * b.x;
}
} // namespace

float lkpLength(const LKPoint& v)
{
    return sqrtf(v.x * v.x + v.y * v.y);
}

float lkpDistance(const LKPoint& v1, const LKPoint& v2)
{
    return lkpLength(v1 - v2);
}

LKPoint lkpNormalize(const LKPoint& v)
{
    const float length = lkpLength(v);
    if (length == 0)
        return LKPoint(1, 0);
    return v / length;
}

LKPoint lkpForAngle(float angle)
{
    return LKPoint(cosf(angle), sinf(angle));
}

float lkpToAngle(const LKPoint& v)
{
    return atan2f(v.y, v.x);
}

LKPoint lkpLerp(const LKPoint& a, const LKPoint& b, float alpha)
{
    return a * (1.f - alpha) + b * alpha;
}

float clampf(float value, float minInclusive, float maxInclusive)
{
    if (minInclusive > maxInclusive) {
        const float swap = minInclusive;
        minInclusive = maxInclusive;
        maxInclusive = swap;
    }
    // With the bounds swapped first, clampf(5, 3, 1) clamps to 1..3 and gives 3.
    return value < minInclusive ? minInclusive : value < maxInclusive ? value : maxInclusive;
}

LKPoint lkpClamp(const LKPoint& p, const LKPoint& minInclusive, const LKPoint& maxInclusive)
{
    return LKPoint(clampf(p.x, minInclusive.x, maxInclusive.x), clampf(p.y, minInclusive.y, maxInclusive.y));
}

LKPoint lkpFromSize(const LKSize& s)
{
    return LKPoint(s.width, s.height);
}

bool lkpFuzzyEqual(const LKPoint& a, const LKPoint& b, float variance)
{
    return a.fuzzyEquals(b, variance);
}

LKPoint lkpCompMult(const LKPoint& a, const LKPoint& b)
{
    return LKPoint(a.x * b.x, a.y * b.y);
}

float lkpAngleSigned(const LKPoint& a, const LKPoint& b)
{
    const LKPoint a2 = lkpNormalize(a);
    const LKPoint b2 = lkpNormalize(b);
    // The cross and dot of unit vectors are the sine and cosine of the turn from a to b, so atan2
    // gives it signed in (-pi, pi]; a = (1, 0) and b = (0, 2) give atan2(1, 0) = pi/2.
    const float angle = atan2f(cross(a2, b2), dot(a2, b2));
    return fabsf(angle) < FLT_EPSILON ? 0.f : angle;
}

float lkpAngle(const LKPoint& a, const LKPoint& b)
{
    // Rounding can push the dot product of two unit vectors just past 1, where acos has no answer.
    const float angle = acosf(clampf(dot(lkpNormalize(a), lkpNormalize(b)), -1.f, 1.f));
    return fabsf(angle) < FLT_EPSILON ? 0.f : angle;
}

LKPoint lkpRotateByAngle(const LKPoint& v, const LKPoint& pivot, float angle)
{
    return v.rotateByAngle(pivot, angle);
}

bool lkpLineIntersect(
    const LKPoint& A, const LKPoint& B, const LKPoint& C, const LKPoint& D, float* S, float* T)
{
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y))
        return false;

    float s = 0, t = 0;
    // Local fallbacks let the arithmetic below write through S and T whether or not the caller
    // wants them.
    S = S ? S : &s;
    T = T ? T : &t;

    const LKPoint BA = B - A;
    const LKPoint DC = D - C;
    const LKPoint AC = A - C;

    // The cross product of the two directions, zero exactly when the lines are parallel. For A
    // (0,0), B (2,0), C (1,-1), D (1,1) it is 4, and both numerators are 2, so S = T = 0.5 and the
    // crossing is (1, 0).
    const float denominator = DC.y * BA.x - DC.x * BA.y;
    *S = DC.x * AC.y - DC.y * AC.x;
    *T = BA.x * AC.y - BA.y * AC.x;

    // For parallel lines the numerators are zero only when C lies on line AB, which tells
    // coinciding lines from distinct ones.
    if (denominator == 0)
        return *S == 0 || *T == 0;

    *S = *S / denominator;
    *T = *T / denominator;
    return true;
}

bool lkpSegmentIntersect(const LKPoint& A, const LKPoint& B, const LKPoint& C, const LKPoint& D)
{
    float s, t;
    // Both parameters in 0..1 put the crossing inside both segments, ends included.
    return lkpLineIntersect(A, B, C, D, &s, &t) && s >= 0 && s <= 1 && t >= 0 && t <= 1;
}

LKPoint lkpIntersectPoint(const LKPoint& A, const LKPoint& B, const LKPoint& C, const LKPoint& D)
{
    float s, t;
    if (!lkpLineIntersect(A, B, C, D, &s, &t))
        return LKPointZero;
    // The crossing found by walking S along AB from A.
    return LKPoint(A.x + s * (B.x - A.x), A.y + s * (B.y - A.y));
}

} // namespace lark
