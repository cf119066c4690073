/*
 * Keeps eye, center and up vectors and turns them into a look-at matrix only when one of them has
 * changed since the matrix was last built. The setters raise the dirty flag. locate rebuilds the
 * matrix and clears the flag, then multiplies the matrix onto the current matrix stack.
 */
#include "scene/LKCamera.h"

#include "base/mxmath/mxGLMatrix.h"
#include "base/mxmath/mxVec3.h"

#include <cfloat>

namespace lark {

LKCamera::LKCamera()
{
    mxMat4Identity(&m_lookupMatrix);
    init();
}

void LKCamera::init()
{
    restore();
}

void LKCamera::restore()
{
    m_fEyeX = m_fEyeY = 0.0f;
    // getZEye puts the eye the smallest float step in front of the center, so eye and center
    // differ and the view direction along negative z is defined.
    m_fEyeZ = getZEye();

    m_fCenterX = m_fCenterY = m_fCenterZ = 0.0f;

    m_fUpX = 0.0f;
    m_fUpY = 1.0f;
    m_fUpZ = 0.0f;

    // Restored vectors are not rebuilt into a matrix: the dirty flag is cleared, so locate applies
    // the identity until a setter is called.
    mxMat4Identity(&m_lookupMatrix);
    m_bDirty = false;
}

void LKCamera::setEyeXYZ(float eyeX, float eyeY, float eyeZ)
{
    m_fEyeX = eyeX;
    m_fEyeY = eyeY;
    m_fEyeZ = eyeZ;
    m_bDirty = true;
}

void LKCamera::setCenterXYZ(float centerX, float centerY, float centerZ)
{
    m_fCenterX = centerX;
    m_fCenterY = centerY;
    m_fCenterZ = centerZ;
    m_bDirty = true;
}

void LKCamera::setUpXYZ(float upX, float upY, float upZ)
{
    m_fUpX = upX;
    m_fUpY = upY;
    m_fUpZ = upZ;
    m_bDirty = true;
}

namespace {

// Each null pointer is skipped, so a caller can ask for only some of the three components.
void writeOut(float* x, float* y, float* z, float vx, float vy, float vz)
{
    if (x)
        *x = vx;
    if (y)
        *y = vy;
    if (z)
        *z = vz;
}

} // namespace

void LKCamera::getEyeXYZ(float* eyeX, float* eyeY, float* eyeZ) const
{
    writeOut(eyeX, eyeY, eyeZ, m_fEyeX, m_fEyeY, m_fEyeZ);
}

void LKCamera::getCenterXYZ(float* centerX, float* centerY, float* centerZ) const
{
    writeOut(centerX, centerY, centerZ, m_fCenterX, m_fCenterY, m_fCenterZ);
}

void LKCamera::getUpXYZ(float* upX, float* upY, float* upZ) const
{
    writeOut(upX, upY, upZ, m_fUpX, m_fUpY, m_fUpZ);
}

void LKCamera::locate()
{
    if (m_bDirty) {
        mxVec3 eye { m_fEyeX, m_fEyeY, m_fEyeZ };
        mxVec3 center { m_fCenterX, m_fCenterY, m_fCenterZ };
        mxVec3 up { m_fUpX, m_fUpY, m_fUpZ };
        mxMat4LookAt(&m_lookupMatrix, &eye, &center, &up);
        m_bDirty = false;
    }
    // Runs on every call, dirty or not, so each locate applies the matrix once more to whatever
    // the stack holds.
    mxGLMultMatrix(&m_lookupMatrix);
}

float LKCamera::getZEye()
{
    return FLT_EPSILON;
}

} // namespace lark
