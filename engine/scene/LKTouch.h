#pragma once
// One finger on the screen, kept in one of the GL view's touch slots from its begin to its end.

#include "base/LKGeometry.h"
#include "base/LKObject.h"

namespace lark {

class LKTouch : public LKObject {
public:
    LKTouch();

    // The touch slot, 0 to 4.
    int getID() const { return m_nId; }

    // Design-space points with the platform's orientation: origin top left, y down.
    LKPoint getLocationInView() const { return m_point; }
    LKPoint getPreviousLocationInView() const { return m_prevPoint; }
    LKPoint getStartLocationInView() const { return m_startPoint; }

    // The same points in GL coordinates, through the director's current projection.
    LKPoint getLocation() const;
    LKPoint getPreviousLocation() const;

    // The current point becomes the previous one; the first point set is kept as the start point.
    void setTouchInfo(int id, float x, float y);

private:
    int m_nId;
    bool m_startPointCaptured;
    LKPoint m_startPoint;
    LKPoint m_point;
    LKPoint m_prevPoint;
};

} // namespace lark
