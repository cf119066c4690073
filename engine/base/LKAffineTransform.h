#pragma once
// 2D affine transforms: (x, y) maps to (a x + c y + tx, b x + d y + ty).

#include "base/LKGeometry.h"

namespace lark {

struct LKAffineTransform {
    float a, b, c, d;
    float tx, ty;
};

inline constexpr LKAffineTransform LKAffineTransformIdentity = { 1, 0, 0, 1, 0, 0 };

LKAffineTransform __LKAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
LKPoint __LKPointApplyAffineTransform(const LKPoint& point, const LKAffineTransform& t);

// The names callers use for the two functions above.
inline LKAffineTransform LKAffineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    return __LKAffineTransformMake(a, b, c, d, tx, ty);
}
inline LKPoint LKPointApplyAffineTransform(const LKPoint& point, const LKAffineTransform& t)
{
    return __LKPointApplyAffineTransform(point, t);
}

LKAffineTransform LKAffineTransformMakeIdentity();
// The bounding rectangle of the four transformed corners.
LKRect LKRectApplyAffineTransform(const LKRect& rect, const LKAffineTransform& t);
LKAffineTransform LKAffineTransformTranslate(const LKAffineTransform& t, float tx, float ty);
LKAffineTransform LKAffineTransformRotate(const LKAffineTransform& t, float angle);
// t1 applied first, then t2.
LKAffineTransform LKAffineTransformConcat(const LKAffineTransform& t1, const LKAffineTransform& t2);
// A singular transform is not detected: its inverse holds infinities.
LKAffineTransform LKAffineTransformInvert(const LKAffineTransform& t);

// Writes the transform as a column-major 4x4 GL matrix into m (16 floats).
void CGAffineToGL(const LKAffineTransform* t, float* m);

} // namespace lark
