#pragma once
// A look-at camera a node may carry; the node applies it around its anchor point while drawing.

#include "base/LKObject.h"
#include "base/mxmath/mxMat4.h"

namespace lark {

class LKCamera : public LKObject {
public:
    LKCamera();

    void init();
    // Back to the initial vectors; the matrix stays as it is until the next change.
    void restore();

    // Each setter marks the look-at matrix for rebuilding at the next locate.
    void setEyeXYZ(float eyeX, float eyeY, float eyeZ);
    void setCenterXYZ(float centerX, float centerY, float centerZ);
    void setUpXYZ(float upX, float upY, float upZ);

    // Null pointers are skipped.
    void getEyeXYZ(float* eyeX, float* eyeY, float* eyeZ) const;
    void getCenterXYZ(float* centerX, float* centerY, float* centerZ) const;
    void getUpXYZ(float* upX, float* upY, float* upZ) const;

    bool isDirty() const { return m_bDirty; }
    void setDirty(bool dirty) { m_bDirty = dirty; }

    // Multiplies the current modelview matrix by the look-at matrix.
    void locate();

    // The eye's distance on z of a fresh camera.
    static float getZEye();

protected:
    float m_fEyeX;
    float m_fEyeY;
    float m_fEyeZ;

    float m_fCenterX;
    float m_fCenterY;
    float m_fCenterZ;

    float m_fUpX;
    float m_fUpY;
    float m_fUpZ;

    bool m_bDirty;
    mxMat4 m_lookupMatrix;
};

} // namespace lark
