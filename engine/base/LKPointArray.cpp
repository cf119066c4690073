/*
 * A growable list of points backed by a std::vector. Index arguments are forgiving: an insert past
 * the end appends, and replace or remove out of range do nothing. A get past the end reads the
 * last point. Copies come three ways: reverse and create give autoreleased arrays, copyWithZone
 * gives one owned by the caller, and fetchPoints gives a raw buffer.
 */
#include "base/LKPointArray.h"

#include <algorithm>
#include <utility>

namespace lark {

LKPointArray* LKPointArray::create(unsigned int capacity)
{
    LKPointArray* array = new LKPointArray();
    array->initWithCapacity(capacity);
    array->autorelease();
    return array;
}

bool LKPointArray::initWithCapacity(unsigned int)
{
    // The capacity is not reserved: scripts may pass any number here.
    m_points.clear();
    return true;
}

void LKPointArray::add(const LKPoint& point)
{
    m_points.push_back(point);
}

void LKPointArray::insert(const LKPoint& point, unsigned int index)
{
    // An index past the end appends. With 3 points and index 10, the point goes in at 3.
    const std::size_t at = std::min<std::size_t>(index, m_points.size());
    m_points.insert(m_points.begin() + at, point);
}

void LKPointArray::replace(const LKPoint& point, unsigned int index)
{
    if (index < m_points.size())
        m_points[index] = point;
}

void LKPointArray::remove(unsigned int index)
{
    if (index < m_points.size())
        m_points.erase(m_points.begin() + index);
}

LKPoint LKPointArray::get(unsigned int index) const
{
    if (m_points.empty())
        return LKPointZero;
    // Clamped to the last point. With 3 points, index 7 reads index 2.
    return m_points[std::min<std::size_t>(index, m_points.size() - 1)];
}

void LKPointArray::removeAll()
{
    m_points.clear();
}

LKPointArray* LKPointArray::reverse() const
{
    LKPointArray* reversed = new LKPointArray();
    reversed->m_points.assign(m_points.rbegin(), m_points.rend());
    reversed->autorelease();
    return reversed;
}

void LKPointArray::reverseInline()
{
    std::reverse(m_points.begin(), m_points.end());
}

LKPoint* LKPointArray::fetchPoints() const
{
    if (m_points.empty())
        return nullptr;
    // The caller owns this buffer and frees it with delete[]. An empty array gives null rather
    // than a zero-length buffer.
    LKPoint* points = new LKPoint[m_points.size()];
    std::copy(m_points.begin(), m_points.end(), points);
    return points;
}

void LKPointArray::setPoints(std::vector<LKPoint> points)
{
    // The vector is taken by value and moved in, so a caller passing an rvalue gives up its
    // storage.
    m_points = std::move(points);
}

LKObject* LKPointArray::copyWithZone(LKZone*)
{
    // The zone is ignored. The copy is not autoreleased, because copyWithZone hands ownership to
    // the caller.
    LKPointArray* copy = new LKPointArray();
    copy->m_points = m_points;
    return copy;
}

} // namespace lark
