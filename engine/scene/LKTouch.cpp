/*
 * Converts the stored view points to GL coordinates through the shared director each time they are
 * read.
 */
#include "scene/LKTouch.h"

#include "scene/LKDirector.h"

namespace lark {

LKPoint LKTouch::getLocation() const
{
    return LKDirector::sharedDirector()->convertToGL(m_point);
}

LKPoint LKTouch::getPreviousLocation() const
{
    return LKDirector::sharedDirector()->convertToGL(m_prevPoint);
}

} // namespace lark
