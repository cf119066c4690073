/*
 * Out-of-line geometry: the signed angle between two vectors, passed through to the
 * point-extension helper; rotation of a point about a pivot; and growing a rectangle to cover
 * another.
 */
#include "base/LKGeometry.h"

#include "base/LKPointExtension.h"

#include <algorithm>
#include <cmath>

namespace lark {

float LKPoint::getAngle(const LKPoint& other) const
{
    return lkpAngleSigned(*this, other);
}

LKPoint LKPoint::rotateByAngle(const LKPoint& pivot, float angle) const
{
    const float cosine = cosf(angle);
    const float sine = sinf(angle);
    const float dx = x - pivot.x;
    const float dy = y - pivot.y;
    // The offset from the pivot is turned by the rotation matrix and moved back. Rotating (1,0)
    // about (0,0) by pi/2 gives cos≈0 and sin=1, so the result is (0,1).
    return LKPoint(pivot.x + (cosine * dx - sine * dy), pivot.y + (sine * dx + cosine * dy));
}

void LKRect::merge(const LKRect& rect)
{
    const float minX = std::min(getMinX(), rect.getMinX());
    const float minY = std::min(getMinY(), rect.getMinY());
    const float maxX = std::max(getMaxX(), rect.getMaxX());
    const float maxY = std::max(getMaxY(), rect.getMaxY());
    // Bounds are taken from both rectangles' edges. Merging (0,0,2,2) with (1,1,3,3) gives min
    // (0,0) and max (4,4), so the result is (0,0,4,4).
    setRect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace lark
