#pragma once
// Free functions of 2D point maths. Angles are in radians.

#include "base/LKGeometry.h"

namespace lark {

float lkpLength(const LKPoint& v);
float lkpDistance(const LKPoint& v1, const LKPoint& v2);
// A zero vector normalises to (1, 0).
LKPoint lkpNormalize(const LKPoint& v);
LKPoint lkpForAngle(float angle);
float lkpToAngle(const LKPoint& v);
LKPoint lkpLerp(const LKPoint& a, const LKPoint& b, float alpha);
// The bounds may come in either order.
float clampf(float value, float minInclusive, float maxInclusive);
LKPoint lkpClamp(const LKPoint& p, const LKPoint& minInclusive, const LKPoint& maxInclusive);
LKPoint lkpFromSize(const LKSize& s);
bool lkpFuzzyEqual(const LKPoint& a, const LKPoint& b, float variance);
LKPoint lkpCompMult(const LKPoint& a, const LKPoint& b);
float lkpAngleSigned(const LKPoint& a, const LKPoint& b);
float lkpAngle(const LKPoint& a, const LKPoint& b);
LKPoint lkpRotateByAngle(const LKPoint& v, const LKPoint& pivot, float angle);

// Intersection of the lines AB and CD: S is the parameter along AB, T along CD. False for a degenerate
// line or for parallel distinct lines; coinciding lines give true with S and T left undivided.
// Either output may be null.
bool lkpLineIntersect(
    const LKPoint& A, const LKPoint& B, const LKPoint& C, const LKPoint& D, float* S, float* T);
bool lkpSegmentIntersect(const LKPoint& A, const LKPoint& B, const LKPoint& C, const LKPoint& D);
// The zero point when the lines do not intersect.
LKPoint lkpIntersectPoint(const LKPoint& A, const LKPoint& B, const LKPoint& C, const LKPoint& D);

} // namespace lark
