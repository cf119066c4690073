#include "scene/LKTouch.h"

#include "base/mxmath/mxGLMatrix.h"
#include "base/mxmath/mxMat4.h"
#include "base/mxmath/mxVec3.h"
#include "scene/LKDirector.h"

namespace lark {

namespace {

// View to GL coordinates through the current projection and modelview matrices; the window size is
// the design resolution. Without a size or with a singular matrix the point is left as it is.
LKPoint viewToGL(const LKPoint& point)
{
    LKSize design = LKDirector::sharedDirector()->getWinSize();
    if (design.width == 0.0f || design.height == 0.0f)
        return point;

    mxMat4 projection, modelview, transform, inverse;
    mxGLGetMatrix(GL_PROJECTION, &projection);
    mxGLGetMatrix(GL_MODELVIEW, &modelview);
    mxMat4Multiply(&transform, &projection, &modelview);
    if (!mxMat4Inverse(&inverse, &transform) || transform.mat[15] == 0.0f)
        return point;

    float zClip = transform.mat[14] / transform.mat[15];
    mxVec3 clip { 2.0f * point.x / design.width - 1.0f, 1.0f - 2.0f * point.y / design.height, zClip };
    mxVec3 glPoint;
    mxVec3TransformCoord(&glPoint, &clip, &inverse);
    return LKPoint(glPoint.x, glPoint.y);
}

} // namespace

LKPoint LKTouch::getLocation() const
{
    return viewToGL(m_point);
}

LKPoint LKTouch::getPreviousLocation() const
{
    return viewToGL(m_prevPoint);
}

} // namespace lark
