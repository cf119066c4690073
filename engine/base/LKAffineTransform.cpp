/*
 * Implements the affine operations declared alongside, with no shared state: each call reads its
 * inputs and returns a new transform, point or rectangle. Points map as (a x + c y + tx, b x + d y
 * + ty). Translate and rotate place the new step before the given transform. Concat chains two
 * transforms, and the result can be written out as a GL matrix.
 */
#include "base/LKAffineTransform.h"

#include <algorithm>
#include <cmath>

namespace lark {

LKAffineTransform __LKAffineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    return LKAffineTransform { a, b, c, d, tx, ty };
}

LKPoint __LKPointApplyAffineTransform(const LKPoint& point, const LKAffineTransform& t)
{
    // Evaluated in double and rounded once, so results do not depend on the order of float roundings.
    const double x = point.x;
    const double y = point.y;
    return LKPoint(
        static_cast<float>(t.a * x + t.c * y + t.tx), static_cast<float>(t.b * x + t.d * y + t.ty));
}

LKAffineTransform LKAffineTransformMakeIdentity()
{
    return LKAffineTransformIdentity;
}

LKRect LKRectApplyAffineTransform(const LKRect& rect, const LKAffineTransform& t)
{
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMinY();
    const float top = rect.getMaxY();

    // All four corners are mapped because rotation or shear can move any one of them to an
    // extreme. For example, rect (0, 0, 2, 1) rotated by a quarter turn maps its corners to (0,0),
    // (0,2), (-1,0) and (-1,2), which gives the rect (-1, 0, 1, 2).
    const LKPoint bottomLeft = __LKPointApplyAffineTransform(LKPoint(left, bottom), t);
    const LKPoint bottomRight = __LKPointApplyAffineTransform(LKPoint(right, bottom), t);
    const LKPoint topLeft = __LKPointApplyAffineTransform(LKPoint(left, top), t);
    const LKPoint topRight = __LKPointApplyAffineTransform(LKPoint(right, top), t);

    const float minX = std::min({ bottomLeft.x, bottomRight.x, topLeft.x, topRight.x });
    const float maxX = std::max({ bottomLeft.x, bottomRight.x, topLeft.x, topRight.x });
    const float minY = std::min({ bottomLeft.y, bottomRight.y, topLeft.y, topRight.y });
    const float maxY = std::max({ bottomLeft.y, bottomRight.y, topLeft.y, topRight.y });
    return LKRect(minX, minY, maxX - minX, maxY - minY);
}

LKAffineTransform LKAffineTransformTranslate(const LKAffineTransform& t, float tx, float ty)
{
    // The offset is t applied to (tx, ty), so the shift happens before t. With t scaling by 2,
    // translate(3, 0) gives tx = 6.
    return LKAffineTransform { t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty };
}

LKAffineTransform LKAffineTransformRotate(const LKAffineTransform& t, float angle)
{
    // The angle is in radians. The result equals concatenating a pure rotation first and then t.
    const float sine = static_cast<float>(sin(static_cast<double>(angle)));
    const float cosine = static_cast<float>(cos(static_cast<double>(angle)));
    return LKAffineTransform { t.a * cosine + t.c * sine, t.b * cosine + t.d * sine,
        t.c * cosine - t.a * sine, t.d * cosine - t.b * sine, t.tx, t.ty };
}

LKAffineTransform LKAffineTransformConcat(const LKAffineTransform& t1, const LKAffineTransform& t2)
{
    // This is the row-vector product [x y 1] * t1 * t2, so a point goes through t1 before t2.
    return LKAffineTransform { t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,
        t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx,
        t1.tx * t2.b + t1.ty * t2.d + t2.ty };
}

LKAffineTransform LKAffineTransformInvert(const LKAffineTransform& t)
{
    // The variable holds the reciprocal of the determinant, and the inverse is that value times
    // the adjugate. For a scale by 2 (a = d = 2) it is 0.25, so the inverse has a = 0.5.
    const float determinant = 1 / (t.a * t.d - t.c * t.b);
    return LKAffineTransform { determinant * t.d, -determinant * t.b, -determinant * t.c, determinant * t.a,
        determinant * (t.c * t.ty - t.d * t.tx), determinant * (t.b * t.tx - t.a * t.ty) };
}

void CGAffineToGL(const LKAffineTransform* t, float* m)
{
    // A null transform or matrix leaves everything unwritten.
    if (!t || !m)
        return;
    // In column-major order a and b fill the first column, c and d the second, and tx and ty land
    // in 12 and 13. The z axis passes through unchanged (m[10] = 1).
    m[0] = t->a;
    m[1] = t->b;
    m[2] = 0;
    m[3] = 0;
    m[4] = t->c;
    m[5] = t->d;
    m[6] = 0;
    m[7] = 0;
    m[8] = 0;
    m[9] = 0;
    m[10] = 1;
    m[11] = 0;
    m[12] = t->tx;
    m[13] = t->ty;
    m[14] = 0;
    m[15] = 1;
}

} // namespace lark
