/*
 * Implements the vector's arithmetic. Methods that take another vector read it through valueOf, so
 * a null argument acts as (0, 0), and then forward to the float overloads. add, sub, negate, multi
 * and rotate change this vector in place, while perp and rperp return new autoreleased ones.
 */
#include "physics/LKPhysicsVector.h"

#include <cmath>

using lark::LKPoint;

namespace {

// A null vector argument reads as (0, 0).
LKPoint valueOf(const LKPhysicsVector* v)
{
    return v ? v->getVector() : LKPoint(0, 0);
}

} // namespace

LKPhysicsVector* LKPhysicsVector::create(float x, float y)
{
    LKPhysicsVector* v = new LKPhysicsVector(x, y);
    v->autorelease();
    return v;
}

LKPhysicsVector* LKPhysicsVector::create(const LKPoint& point)
{
    return create(point.x, point.y);
}

LKPhysicsVector* LKPhysicsVector::createForAngle(float radians)
{
    return create(std::cos(radians), std::sin(radians));
}

LKPhysicsVector* LKPhysicsVector::createForRotation(float degrees)
{
    // Degrees to radians (pi / 180). The sine is negated because rotation is clockwise positive:
    // 90 degrees gives (0, -1).
    const float a = degrees * 0.017453292f;
    return create(std::cos(a), -std::sin(a));
}

void LKPhysicsVector::getValue(float* x, float* y) const
{
    if (x)
        *x = m_x;
    if (y)
        *y = m_y;
}

bool LKPhysicsVector::equal(LKPhysicsVector* other) const
{
    // Unlike the arithmetic, a null vector here is never equal rather than read as (0, 0).
    return other && equal(other->m_x, other->m_y);
}

bool LKPhysicsVector::equal(float x, float y) const
{
    // Exact float comparison.
    return m_x == x && m_y == y;
}

void LKPhysicsVector::add(LKPhysicsVector* other)
{
    const LKPoint o = valueOf(other);
    add(o.x, o.y);
}

void LKPhysicsVector::add(float x, float y)
{
    m_x += x;
    m_y += y;
}

void LKPhysicsVector::sub(LKPhysicsVector* other)
{
    const LKPoint o = valueOf(other);
    sub(o.x, o.y);
}

void LKPhysicsVector::sub(float x, float y)
{
    m_x -= x;
    m_y -= y;
}

void LKPhysicsVector::negate()
{
    m_x = -m_x;
    m_y = -m_y;
}

void LKPhysicsVector::multi(float s)
{
    m_x *= s;
    m_y *= s;
}

float LKPhysicsVector::dot(LKPhysicsVector* other) const
{
    const LKPoint o = valueOf(other);
    return dot(o.x, o.y);
}

float LKPhysicsVector::dot(float x, float y) const
{
    return m_x * x + m_y * y;
}

float LKPhysicsVector::cross(LKPhysicsVector* other) const
{
    const LKPoint o = valueOf(other);
    return cross(o.x, o.y);
}

float LKPhysicsVector::cross(float x, float y) const
{
    // The z of the 3D cross product: (1, 0) cross (0, 1) is 1.
    return m_x * y - m_y * x;
}

LKPhysicsVector* LKPhysicsVector::perp() const
{
    // Turned a quarter counterclockwise: (1, 0) gives (0, 1), while rperp gives (0, -1).
    return create(-m_y, m_x);
}

LKPhysicsVector* LKPhysicsVector::rperp() const
{
    return create(m_y, -m_x);
}

void LKPhysicsVector::rotate(LKPhysicsVector* other)
{
    const LKPoint o = valueOf(other);
    rotate(o.x, o.y);
}

void LKPhysicsVector::rotate(float x, float y)
{
    // Complex multiplication: by a unit vector (cos a, sin a) it rotates by a, so (1, 0) rotated
    // by (0, 1) is (0, 1); a longer vector also scales.
    const float nx = m_x * x - m_y * y;
    const float ny = m_x * y + m_y * x;
    m_x = nx;
    m_y = ny;
}

float LKPhysicsVector::length() const
{
    return std::sqrt(lengthsq());
}

float LKPhysicsVector::lengthsq() const
{
    return m_x * m_x + m_y * m_y;
}

float LKPhysicsVector::dist(LKPhysicsVector* other) const
{
    const LKPoint o = valueOf(other);
    return dist(o.x, o.y);
}

float LKPhysicsVector::dist(float x, float y) const
{
    return std::sqrt(distsq(x, y));
}

float LKPhysicsVector::distsq(LKPhysicsVector* other) const
{
    const LKPoint o = valueOf(other);
    return distsq(o.x, o.y);
}

float LKPhysicsVector::distsq(float x, float y) const
{
    const float dx = m_x - x;
    const float dy = m_y - y;
    return dx * dx + dy * dy;
}

float LKPhysicsVector::angle() const
{
    return std::atan2(m_y, m_x);
}

float LKPhysicsVector::rotation() const
{
    // Degrees clockwise, the inverse of createForRotation: (0, -1) gives 90.
    return -std::atan2(m_y, m_x) * 57.29578f;
}

float LKPhysicsVector::sum() const
{
    // Manhattan length: (3, -4) gives 7.
    return std::fabs(m_x) + std::fabs(m_y);
}
