#pragma once
// The vertices of a polygon shape, from a point array or from a flat Lua table of coordinates.

#include "base/LKGeometry.h"
#include "base/LKObject.h"

#include <vector>

namespace lark {
class LKPointArray;
}

class LKPhysicsVectorArray : public lark::LKObject {
public:
    static LKPhysicsVectorArray* createFromLKPointArray(lark::LKPointArray* points);
    // Reads the table at that index of the current script engine's Lua stack, which it leaves as
    // it was; anything but a table of an even, non-zero number of numeric entries gives no points.
    static LKPhysicsVectorArray* createFromLuaTable(int tableIndex);

    int count() const { return static_cast<int>(m_points.size()); }
    const lark::LKPoint* data() const { return m_points.empty() ? nullptr : m_points.data(); }

private:
    std::vector<lark::LKPoint> m_points;
};
