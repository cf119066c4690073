#pragma once
// Camera actions turn a node's camera instead of moving the node. The orbit moves the camera's eye
// along a sphere, changing its radius and both angles linearly, so the node seems to turn in depth.

#include "actions/LKActionInterval.h"

namespace lark {

class LKActionCamera : public LKActionInterval {
public:
    // The action played with its time running backwards.
    LKActionInterval* reverse() override;
};

class LKOrbitCamera : public LKActionCamera {
public:
    LKOrbitCamera();

    // Radii are in units of the camera's eye distance, angles in degrees. A start value given as NaN
    // is read from the camera when the action starts.
    static LKOrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
        float angleX, float deltaAngleX);
    using LKActionInterval::initWithDuration;
    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
        float angleX, float deltaAngleX);

    // The radius (in eye-distance units), zenith and azimuth (radians) of the target's camera eye
    // around its centre; all 0 when the action has no target. Null pointers are skipped.
    void sphericalRadius(float* newRadius, float* zenith, float* azimuth);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void update(float t) override;

protected:
    float m_fRadius;
    float m_fDeltaRadius;
    float m_fAngleZ;
    float m_fDeltaAngleZ;
    float m_fAngleX;
    float m_fDeltaAngleX;

    float m_fRadZ;
    float m_fRadDeltaZ;
    float m_fRadX;
    float m_fRadDeltaX;
};

} // namespace lark
