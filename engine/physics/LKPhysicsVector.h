#pragma once
// A two-component vector object with which scripts pass points, directions and anchors to the
// physics wrappers, and do small vector arithmetic.

#include "base/LKGeometry.h"
#include "base/LKObject.h"

class LKPhysicsVector : public lark::LKObject {
public:
    static LKPhysicsVector* create(float x, float y);
    static LKPhysicsVector* create(const lark::LKPoint& point);
    static LKPhysicsVector* createForAngle(float radians);
    // The unit vector along a node rotation (clockwise positive); rotation() gives the degrees back.
    static LKPhysicsVector* createForRotation(float degrees);

    lark::LKPoint getVector() const { return lark::LKPoint(m_x, m_y); }
    void getValue(float* x, float* y) const;

    bool equal(LKPhysicsVector* other) const;
    bool equal(float x, float y) const;
    void add(LKPhysicsVector* other);
    void add(float x, float y);
    void sub(LKPhysicsVector* other);
    void sub(float x, float y);
    void negate();
    void multi(float s);
    float dot(LKPhysicsVector* other) const;
    float dot(float x, float y) const;
    float cross(LKPhysicsVector* other) const;
    float cross(float x, float y) const;
    LKPhysicsVector* perp() const;
    LKPhysicsVector* rperp() const;
    void rotate(LKPhysicsVector* other);
    void rotate(float x, float y);
    float length() const;
    float lengthsq() const;
    float dist(LKPhysicsVector* other) const;
    float dist(float x, float y) const;
    float distsq(LKPhysicsVector* other) const;
    float distsq(float x, float y) const;
    float angle() const;
    float rotation() const;
    float sum() const;

    LKPhysicsVector(float x, float y) : m_x(x), m_y(y) {}

private:
    float m_x;
    float m_y;
};
