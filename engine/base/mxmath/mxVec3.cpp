/*
 * Vector helpers that write into pOut and return it, so calls can be nested. Normalize, Cross and
 * Subtract build the result in a local before storing it, so pOut may be one of the inputs.
 * TransformCoord lifts the point to (x, y, z, 1), passes it through mxVec4Transform and divides by
 * the resulting w.
 */
#include "base/mxmath/mxVec3.h"

#include "base/mxmath/mxMat4.h"
#include "base/mxmath/mxUtility.h"
#include "base/mxmath/mxVec4.h"

#include <cmath>

mxVec3* mxVec3Fill(mxVec3* pOut, float x, float y, float z)
{
    pOut->x = x;
    pOut->y = y;
    pOut->z = z;
    return pOut;
}

float mxVec3Length(const mxVec3* pIn)
{
    return sqrtf(mxSQR(pIn->x) + mxSQR(pIn->y) + mxSQR(pIn->z));
}

mxVec3* mxVec3Normalize(mxVec3* pOut, const mxVec3* pIn)
{
    const float l = 1.0f / mxVec3Length(pIn);
    const mxVec3 v = { pIn->x * l, pIn->y * l, pIn->z * l };
    *pOut = v;
    return pOut;
}

mxVec3* mxVec3Cross(mxVec3* pOut, const mxVec3* pV1, const mxVec3* pV2)
{
    // For (1, 0, 0) x (0, 1, 0) the components are 0*0 - 1*0, 0*0 - 0*1 and 1*1 - 0*0, giving (0,
    // 0, 1).
    const mxVec3 v = { pV1->y * pV2->z - pV2->y * pV1->z, pV2->x * pV1->z - pV2->z * pV1->x,
        pV1->x * pV2->y - pV2->x * pV1->y };
    *pOut = v;
    return pOut;
}

mxVec3* mxVec3Subtract(mxVec3* pOut, const mxVec3* pV1, const mxVec3* pV2)
{
    const mxVec3 v = { pV1->x - pV2->x, pV1->y - pV2->y, pV1->z - pV2->z };
    *pOut = v;
    return pOut;
}

mxVec3* mxVec3TransformCoord(mxVec3* pOut, const mxVec3* pV, const mxMat4* pM)
{
    const mxVec4 in = { pV->x, pV->y, pV->z, 1.0f };
    mxVec4 out;
    mxVec4Transform(&out, &in, pM);
    pOut->x = out.x / out.w;
    pOut->y = out.y / out.w;
    pOut->z = out.z / out.w;
    return pOut;
}

mxVec3* mxVec3Assign(mxVec3* pOut, const mxVec3* pIn)
{
    if (pOut != pIn)
        *pOut = *pIn;
    return pOut;
}
