#pragma once
// Immediate drawing of untextured points, lines, rectangles, polygons and circles in the current
// model-view space, with one shared single-colour program. Each call is one draw call.

#include "base/LKTypes.h"

namespace lark {

class LKPoint;

// Whether the shared program has been fetched.
extern bool s_bInitialized;
// The current draw colour of the outline and point calls.
extern lkColor4F s_tColor;

void lkDrawPoint(const LKPoint& point);
void lkDrawLine(const LKPoint& origin, const LKPoint& destination);
void lkDrawRect(LKPoint origin, LKPoint destination);
// In the given colour; the current draw colour is left as it was.
void lkDrawSolidRect(LKPoint origin, LKPoint destination, lkColor4F color);
// A triangle fan in the given colour. Null or no points draw nothing.
void lkDrawSolidPoly(const LKPoint* poli, unsigned int numberOfPoints, lkColor4F color);
// A line loop when closed, else a line strip. Null or no points draw nothing.
void lkDrawPoly(const LKPoint* poli, unsigned int numberOfPoints, bool closePolygon);
// segments + 1 points around the centre starting at the angle (radians), plus the centre when a
// line to it is asked for; a fan when filled, else a strip. 0 segments draw nothing.
void lkDrawCircle(const LKPoint& center, float radius, float angle, unsigned int segments,
    bool drawLineToCenter, float scaleX, float scaleY, bool fill);
void lkDrawColor4F(float r, float g, float b, float a);
// Lets the shared program go; the next call fetches it again.
void lkDrawFree();

} // namespace lark
