#pragma once
// A reference-counted list of points, as the spline actions and polygon shapes take them.

#include "base/LKGeometry.h"
#include "base/LKObject.h"

#include <vector>

namespace lark {

class LKPointArray : public LKObject {
public:
    // An autoreleased empty array; the capacity is only a hint.
    static LKPointArray* create(unsigned int capacity);

    LKPointArray() = default;
    ~LKPointArray() override = default;

    bool initWithCapacity(unsigned int capacity);

    void add(const LKPoint& point);
    // Inserts before the point at index; an index at or past the end appends.
    void insert(const LKPoint& point, unsigned int index);
    // An index past the end is ignored.
    void replace(const LKPoint& point, unsigned int index);
    // An index past the end is ignored.
    void remove(unsigned int index);
    // An index past the end gives the last point; an empty array gives the zero point.
    LKPoint get(unsigned int index) const;
    unsigned int count() const { return static_cast<unsigned int>(m_points.size()); }
    void removeAll();

    // A new autoreleased array holding the points in reverse order.
    LKPointArray* reverse() const;
    void reverseInline();

    // A new array of copies that the caller frees with delete[]; null when empty.
    LKPoint* fetchPoints() const;
    // Takes over the given points in place of the current ones.
    void setPoints(std::vector<LKPoint> points);

    // A deep copy owned by the caller (reference count 1, not autoreleased).
    LKObject* copyWithZone(LKZone* zone) override;

private:
    std::vector<LKPoint> m_points;
};

} // namespace lark
