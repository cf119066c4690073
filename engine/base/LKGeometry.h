#pragma once
// The 2D value types every part of the engine uses: points, sizes and rectangles, in points.

#include <cfloat>

namespace lark {

class LKSize;

class LKPoint {
public:
    float x;
    float y;

    constexpr LKPoint()
        : x(0)
        , y(0)
    {
    }
    constexpr LKPoint(float x, float y)
        : x(x)
        , y(y)
    {
    }
    constexpr LKPoint(const LKPoint& other) = default;
    constexpr LKPoint(const LKSize& size);
    LKPoint& operator=(const LKPoint& other) = default;

    void setPoint(float x, float y)
    {
        this->x = x;
        this->y = y;
    }

    LKPoint operator+(const LKPoint& right) const { return LKPoint(x + right.x, y + right.y); }
    LKPoint operator-(const LKPoint& right) const { return LKPoint(x - right.x, y - right.y); }
    LKPoint operator-() const { return LKPoint(-x, -y); }
    LKPoint operator*(float a) const { return LKPoint(x * a, y * a); }
    LKPoint operator/(float a) const { return LKPoint(x / a, y / a); }

    // Each coordinate within FLT_EPSILON.
    bool equals(const LKPoint& target) const;
    // Both coordinates of the target within the variance, bounds included.
    bool fuzzyEquals(const LKPoint& target, float variance) const;
    // Signed angle in radians from this vector to the other; 0 below FLT_EPSILON.
    float getAngle(const LKPoint& other) const;
    LKPoint rotateByAngle(const LKPoint& pivot, float angle) const;
};

class LKSize {
public:
    float width;
    float height;

    constexpr LKSize()
        : width(0)
        , height(0)
    {
    }
    constexpr LKSize(float width, float height)
        : width(width)
        , height(height)
    {
    }
    constexpr LKSize(const LKSize& other) = default;
    constexpr LKSize(const LKPoint& point)
        : width(point.x)
        , height(point.y)
    {
    }
    LKSize& operator=(const LKSize& other) = default;

    void setSize(float width, float height)
    {
        this->width = width;
        this->height = height;
    }

    // Each dimension within FLT_EPSILON.
    bool equals(const LKSize& target) const;
};

class LKRect {
public:
    LKPoint origin;
    LKSize size;

    constexpr LKRect() = default;
    constexpr LKRect(float x, float y, float width, float height)
        : origin(x, y)
        , size(width, height)
    {
    }
    constexpr LKRect(const LKRect& other) = default;
    LKRect& operator=(const LKRect& other) = default;

    void setRect(float x, float y, float width, float height)
    {
        origin.setPoint(x, y);
        size.setSize(width, height);
    }

    bool equals(const LKRect& rect) const { return origin.equals(rect.origin) && size.equals(rect.size); }

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width * 0.5f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height * 0.5f; }
    float getMaxY() const { return origin.y + size.height; }

    // Edges count as inside.
    bool containsPoint(const LKPoint& point) const
    {
        return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
    }
    // Rectangles that only touch along an edge intersect.
    bool intersectsRect(const LKRect& rect) const
    {
        return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY()
            || rect.getMaxY() < getMinY());
    }
    // Grows this rectangle to the bounding rectangle of both.
    void merge(const LKRect& rect);
};

constexpr LKPoint::LKPoint(const LKSize& size)
    : x(size.width)
    , y(size.height)
{
}

namespace detail {
// |a - b| < FLT_EPSILON, written without <cmath> to keep this header light.
constexpr bool nearlyEqual(float a, float b)
{
    return a - b < FLT_EPSILON && b - a < FLT_EPSILON;
}
} // namespace detail

inline bool LKPoint::equals(const LKPoint& target) const
{
    return detail::nearlyEqual(x, target.x) && detail::nearlyEqual(y, target.y);
}

inline bool LKPoint::fuzzyEquals(const LKPoint& target, float variance) const
{
    return x - variance <= target.x && target.x <= x + variance && y - variance <= target.y
        && target.y <= y + variance;
}

inline bool LKSize::equals(const LKSize& target) const
{
    return detail::nearlyEqual(width, target.width) && detail::nearlyEqual(height, target.height);
}

inline constexpr LKPoint LKPointZero {};
inline constexpr LKSize LKSizeZero {};
inline constexpr LKRect LKRectZero {};

} // namespace lark
