#include "scene/LKTouch.h"

namespace lark {

LKTouch::LKTouch()
    : m_nId(0)
    , m_startPointCaptured(false)
{
}

void LKTouch::setTouchInfo(int id, float x, float y)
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

} // namespace lark
