/*
 * Moves a node's camera eye along a sphere. startWithTarget measures the eye's current spherical
 * position around the camera's centre through sphericalRadius. Those measurements replace any NaN
 * start values, and then the start angles are converted to radians. update places the eye at the
 * radius, zenith and azimuth interpolated linearly in the normalised time. Radii are kept in
 * eye-distance units and multiplied by LKCamera::getZEye when they are read or written.
 */
#include "actions/LKActionCamera.h"

#include "actions/LKActionCopy.h"
#include "scene/LKCamera.h"
#include "scene/LKNode.h"

#include <cfloat>
#include <cmath>

namespace lark {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kPi = 3.1415927f;

// Rounding may carry a ratio of lengths just past 1, where asin and acos have no value.
float clampUnit(float value)
{
    // NaN fails both comparisons and passes through unchanged.
    return value > 1 ? 1 : (value < -1 ? -1 : value);
}

} // namespace

// LKActionCamera

LKActionInterval* LKActionCamera::reverse()
{
    return LKReverseTime::create(this);
}

// LKOrbitCamera

LKOrbitCamera::LKOrbitCamera()
    : m_fRadius(0)
    , m_fDeltaRadius(0)
    , m_fAngleZ(0)
    , m_fDeltaAngleZ(0)
    , m_fAngleX(0)
    , m_fDeltaAngleX(0)
    , m_fRadZ(0)
    , m_fRadDeltaZ(0)
    , m_fRadX(0)
    , m_fRadDeltaX(0)
{
}

LKOrbitCamera* LKOrbitCamera::create(float t, float radius, float deltaRadius, float angleZ,
    float deltaAngleZ, float angleX, float deltaAngleX)
{
    auto* orbit = new LKOrbitCamera();
    return autoreleasedIfInit(
        orbit, orbit->initWithDuration(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX));
}

// Only the deltas are converted here; the start angles may still be NaN and are converted in
// startWithTarget.
bool LKOrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ,
    float deltaAngleZ, float angleX, float deltaAngleX)
{
    LKActionInterval::initWithDuration(t);
    m_fRadius = radius;
    m_fDeltaRadius = deltaRadius;
    m_fAngleZ = angleZ;
    m_fDeltaAngleZ = deltaAngleZ;
    m_fAngleX = angleX;
    m_fDeltaAngleX = deltaAngleX;
    m_fRadDeltaZ = deltaAngleZ * kDegreesToRadians;
    m_fRadDeltaX = deltaAngleX * kDegreesToRadians;
    return true;
}

// Values are measured from the camera's centre to its eye. An offset of (0, 0, d) gives zenith 0,
// (0, d, 0) gives azimuth pi/2, and (-d, 0, 0) gives azimuth pi.
void LKOrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth)
{
    float r = 0;
    float zenithAngle = 0;
    float azimuthAngle = 0;
    if (m_pTarget) {
        float ex, ey, ez, cx, cy, cz;
        LKCamera* camera = m_pTarget->getCamera();
        camera->getEyeXYZ(&ex, &ey, &ez);
        camera->getCenterXYZ(&cx, &cy, &cz);
        const float x = ex - cx;
        const float y = ey - cy;
        const float z = ez - cz;
        r = sqrtf(x * x + y * y + z * z);
        float s = sqrtf(x * x + y * y);
        // An eye straight above or below the centre has no horizontal distance. The epsilon avoids
        // dividing by zero, and the azimuth then comes out as 0.
        if (s == 0)
            s = FLT_EPSILON;
        if (r == 0)
            r = FLT_EPSILON;
        zenithAngle = acosf(clampUnit(z / r));
        const float a = asinf(clampUnit(y / s));
        azimuthAngle = x < 0 ? kPi - a : a;
        // Converts the measured length into eye-distance units, the units the radius parameters
        // use.
        r /= LKCamera::getZEye();
    }
    if (newRadius)
        *newRadius = r;
    if (zenith)
        *zenith = zenithAngle;
    if (azimuth)
        *azimuth = azimuthAngle;
}

LKObject* LKOrbitCamera::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKOrbitCamera, LKActionInterval>(this, zone, [this](LKOrbitCamera* copy) {
        copy->initWithDuration(
            m_fDuration, m_fRadius, m_fDeltaRadius, m_fAngleZ, m_fDeltaAngleZ, m_fAngleX, m_fDeltaAngleX);
    });
}

void LKOrbitCamera::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    float r, zenith, azimuth;
    sphericalRadius(&r, &zenith, &azimuth);
    // NaN never compares equal, so isnan is the only way to detect a start value left to the
    // camera.
    if (std::isnan(m_fRadius))
        m_fRadius = r;
    if (std::isnan(m_fAngleZ))
        m_fAngleZ = zenith * kRadiansToDegrees;
    if (std::isnan(m_fAngleX))
        m_fAngleX = azimuth * kRadiansToDegrees;
    m_fRadZ = m_fAngleZ * kDegreesToRadians;
    m_fRadX = m_fAngleX * kDegreesToRadians;
}

void LKOrbitCamera::update(float t)
{
    if (!m_pTarget)
        return;
    // Start radius 1, delta radius 1, zenith 0 and delta zenith 90 degrees at t 1 place the eye at
    // r = 2 * getZEye, za = pi/2, xa = 0, that is about (r, 0, 0).
    const float r = (m_fRadius + m_fDeltaRadius * t) * LKCamera::getZEye();
    const float za = m_fRadZ + m_fRadDeltaZ * t;
    const float xa = m_fRadX + m_fRadDeltaX * t;
    m_pTarget->getCamera()->setEyeXYZ(r * (sinf(za) * cosf(xa)), r * (sinf(za) * sinf(xa)), r * cosf(za));
}

} // namespace lark
