#pragma once
// Moves a node along a smooth curve through control points: the cardinal spline with a chosen
// tension, through absolute points (to) or offsets from the start position (by), and the
// Catmull-Rom forms with tension 0.5. Like the moves, they keep outside moves of the node.

#include "actions/LKActionInterval.h"
#include "base/LKGeometry.h"

namespace lark {

class LKPointArray;

// The point of the cardinal segment from p1 to p2 at local time t (p1 at 0, p2 at 1).
LKPoint lkCardinalSplineAt(
    const LKPoint& p0, const LKPoint& p1, const LKPoint& p2, const LKPoint& p3, float tension, float t);

class LKCardinalSplineTo : public LKActionInterval {
public:
    LKCardinalSplineTo();
    ~LKCardinalSplineTo() override;

    // Null without an array. With fewer than two points the node goes to the one point there is, or
    // stays where it is when there is none.
    static LKCardinalSplineTo* create(float duration, LKPointArray* points, float tension);
    using LKActionInterval::initWithDuration;
    bool initWithDuration(float duration, LKPointArray* points, float tension);

    LKPointArray* getPoints() { return m_pPoints; }
    // A null array is ignored.
    void setPoints(LKPointArray* points);

    // Copies share the point array.
    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void update(float t) override;
    LKActionInterval* reverse() override;
    // Places the node at a point of the curve.
    virtual void updatePosition(LKPoint& newPosition);

protected:
    LKPointArray* m_pPoints;
    float m_fDeltaT;
    float m_fTension;
    LKPoint m_previousPosition;
    LKPoint m_accumulatedDiff;
};

class LKCardinalSplineBy : public LKCardinalSplineTo {
public:
    static LKCardinalSplineBy* create(float duration, LKPointArray* points, float tension);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    // Retraces the path backwards from where the forward action ends.
    LKActionInterval* reverse() override;
    void updatePosition(LKPoint& newPosition) override;

protected:
    LKPoint m_startPosition;
};

class LKCatmullRomTo : public LKCardinalSplineTo {
public:
    static LKCatmullRomTo* create(float duration, LKPointArray* points);
    bool initWithDuration(float duration, LKPointArray* points);

    LKObject* copyWithZone(LKZone* zone) override;
};

class LKCatmullRomBy : public LKCardinalSplineBy {
public:
    static LKCatmullRomBy* create(float duration, LKPointArray* points);
    bool initWithDuration(float duration, LKPointArray* points);

    LKObject* copyWithZone(LKZone* zone) override;
};

} // namespace lark
