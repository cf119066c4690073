#pragma once
// Polyline helpers of the motion streak and the power-of-two rule of texture sizing.

namespace lark {

class LKPoint;

// A GL vertex position.
typedef struct _lkVertex2F {
    float x;
    float y;
} lkVertex2F;

// The smallest power of two not below x; 0 gives 0, and so does any value above 2^31.
unsigned int lkNextPOT(unsigned int x);

// Builds a triangle strip, two vertices per point, around the points offset to offset + nuPoints - 1 of
// a polyline; vertices before 2 * offset stay as an earlier call left them. vertices must hold
// 2 * (offset + nuPoints) entries.
void lkVertexLineToPolygon(
    const LKPoint* points, float stroke, _lkVertex2F* vertices, unsigned int offset, unsigned int nuPoints);

// Where the line CD crosses the line AB, as a fraction T of AB; false for a degenerate or parallel line.
bool lkVertexLineIntersect(
    float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy, float* T);

} // namespace lark
