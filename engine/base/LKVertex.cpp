/*
 * Computes the next power of two for texture sizes and builds a triangle strip around a polyline
 * for the motion streak. The strip builder offsets each point to both sides by half the stroke,
 * choosing the side direction from the angle at that point. A second pass then uses
 * lkVertexLineIntersect to swap any vertex pair that would twist the strip.
 */
#include "base/LKVertex.h"

#include "base/LKPointExtension.h"

#include <cmath>
#include <utility>

namespace lark {

namespace {
// Turning angles that choose how the stroke is laid at an inner point.
constexpr float kSharpTurn = 1.2217305f; // 70 degrees
// Both are in radians, compared against the angle between the directions to the two neighbours,
// which is near pi on a straight run.
constexpr float kNearlyStraight = 2.9670596f; // 170 degrees

LKPoint perpendicular(const LKPoint& v)
{
    return LKPoint(-v.y, v.x);
}
} // namespace

unsigned int lkNextPOT(unsigned int x)
{
    // Smearing the top bit downwards fills every lower bit: 5 becomes 4, then 6, then 7, and the
    // final +1 gives 8. An input of 0 wraps to all ones and back to 0.
    x = x - 1;
    x = x | (x >> 1);
    x = x | (x >> 2);
    x = x | (x >> 4);
    x = x | (x >> 8);
    x = x | (x >> 16);
    return x + 1;
}

void lkVertexLineToPolygon(
    const LKPoint* points, float stroke, _lkVertex2F* vertices, unsigned int offset, unsigned int nuPoints)
{
    // The sum is taken in 64 bits so that a large offset plus nuPoints cannot wrap.
    const unsigned long long total = static_cast<unsigned long long>(offset) + nuPoints;
    if (total < 2 || !points || !vertices)
        return;
    const unsigned int end = static_cast<unsigned int>(total);
    const unsigned int last = end - 1;
    const float halfWidth = stroke / 2;

    for (unsigned int i = offset; i < end; ++i) {
        const LKPoint& point = points[i];
        LKPoint direction;
        // The first and last points have only one neighbour, so their side direction is the
        // perpendicular of their one segment.
        if (i == 0) {
            direction = perpendicular(lkpNormalize(point - points[1]));
        } else if (i == last) {
            direction = perpendicular(lkpNormalize(points[i - 1] - point));
        } else {
            const LKPoint toNext = lkpNormalize(points[i + 1] - point);
            const LKPoint toPrevious = lkpNormalize(points[i - 1] - point);
            // Clamped so that rounding past 1 for a hairpin does not make the angle undefined.
            const float cosine = clampf(toNext.x * toPrevious.x + toNext.y * toPrevious.y, -1.f, 1.f);
            const float angle = acosf(cosine);
            const LKPoint mean = (toNext + toPrevious) / 2;
            // A sharp turn sets the pair across the bisector, a moderate one along it; near a
            // straight run the mean of the two directions shrinks towards zero, so the
            // perpendicular of the chord between the neighbours is used.
            if (angle < kSharpTurn)
                direction = perpendicular(lkpNormalize(mean));
            else if (angle < kNearlyStraight)
                direction = lkpNormalize(mean);
            else
                direction = perpendicular(lkpNormalize(points[i + 1] - points[i - 1]));
        }
        // Each side gets half the stroke: a stroke of 4 puts the two vertices 2 units either side
        // of the point.
        direction = direction * halfWidth;
        vertices[2 * i] = { point.x + direction.x, point.y + direction.y };
        vertices[2 * i + 1] = { point.x - direction.x, point.y - direction.y };
    }

    // Swap a pair whose edges would cross, so that the strip does not twist.
    for (unsigned int i = offset == 0 ? 0 : offset - 1; i < last; ++i) {
        const _lkVertex2F& p1 = vertices[2 * i];
        const _lkVertex2F& p2 = vertices[2 * i + 1];
        _lkVertex2F& p3 = vertices[2 * i + 2];
        _lkVertex2F& p4 = vertices[2 * i + 3];
        float t = 0;
        // In an untwisted quad the diagonals p1-p4 and p2-p3 cross within p1-p4; when they do not,
        // the next pair is in the wrong order.
        const bool crosses = lkVertexLineIntersect(p1.x, p1.y, p4.x, p4.y, p2.x, p2.y, p3.x, p3.y, &t);
        if (!crosses || t < 0 || t > 1)
            std::swap(p3, p4);
    }
}

bool lkVertexLineIntersect(
    float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy, float* T)
{
    if ((Ax == Bx && Ay == By) || (Cx == Dx && Cy == Dy))
        return false;

    // Move A to the origin and turn the frame so that AB lies along the x axis.
    Bx -= Ax;
    By -= Ay;
    Cx -= Ax;
    Cy -= Ay;
    Dx -= Ax;
    Dy -= Ay;

    const float distance = sqrtf(Bx * Bx + By * By);
    // distance cannot be zero here, since a degenerate AB was refused above.
    const float cosine = Bx / distance;
    const float sine = By / distance;

    const float rotatedCx = Cx * cosine + Cy * sine;
    const float rotatedCy = Cy * cosine - Cx * sine;
    const float rotatedDx = Dx * cosine + Dy * sine;
    const float rotatedDy = Dy * cosine - Dx * sine;

    // After the turn, equal heights of C and D mean CD runs parallel to AB.
    if (rotatedCy == rotatedDy)
        return false;

    // Where CD crosses the x axis, as a length along AB. For A (0,0), B (4,0), C (1,-1), D (1,1)
    // the crossing is at 1, so T = 0.25.
    const float crossing = rotatedDx + (rotatedCx - rotatedDx) * rotatedDy / (rotatedDy - rotatedCy);
    if (T)
        *T = crossing / distance;
    return true;
}

} // namespace lark
