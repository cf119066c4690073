#pragma once
// One finger on the screen: its touch slot and its start, current and previous points.

#include "base/LKGeometry.h"
#include "base/LKObject.h"

namespace lark {

// What accompanies a touch callback; carries nothing on this platform.
class LKEvent : public LKObject { };

class LKTouch : public LKObject {
public:
    LKTouch()
        : m_nId(0)
        , m_startPointCaptured(false)
    {
    }

    // The touch slot, 0 to 4.
    int getID() const { return m_nId; }

    // View points: design-resolution units, origin at the top left, y growing downward.
    LKPoint getLocationInView() const { return m_point; }
    LKPoint getPreviousLocationInView() const { return m_prevPoint; }
    LKPoint getStartLocationInView() const { return m_startPoint; }

    // The same points in GL coordinates, through the director's current projection.
    LKPoint getLocation() const;
    LKPoint getPreviousLocation() const;

    // The current point becomes the previous one; the first call also sets the start point.
    void setTouchInfo(int id, float x, float y)
    {
        m_nId = id;
        m_prevPoint = m_point;
        m_point.x = x;
        m_point.y = y;
        if (!m_startPointCaptured) {
            m_startPoint = m_point;
            m_startPointCaptured = true;
        }
    }

private:
    int m_nId;
    bool m_startPointCaptured;
    LKPoint m_startPoint;
    LKPoint m_point;
    LKPoint m_prevPoint;
};

} // namespace lark
