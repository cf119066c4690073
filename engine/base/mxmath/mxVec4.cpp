/*
 * Four-component vectors and their product with a 4x4 matrix stored as 16 floats.
 */
#include "base/mxmath/mxVec4.h"

#include "base/mxmath/mxMat4.h"

mxVec4* mxVec4Fill(mxVec4* pOut, float x, float y, float z, float w)
{
    pOut->x = x;
    pOut->y = y;
    pOut->z = z;
    pOut->w = w;
    return pOut;
}

mxVec4* mxVec4Transform(mxVec4* pOut, const mxVec4* pV, const mxMat4* pM)
{
    const float* m = pM->mat;
    const mxVec4 v = *pV;
    // Each output reads every fourth element, so m[12], m[13] and m[14] add a translation when w
    // is 1.
    pOut->x = ((v.x * m[0] + v.y * m[4]) + v.z * m[8]) + v.w * m[12];
    pOut->y = ((v.x * m[1] + v.y * m[5]) + v.z * m[9]) + v.w * m[13];
    pOut->z = ((v.x * m[2] + v.y * m[6]) + v.z * m[10]) + v.w * m[14];
    pOut->w = ((v.x * m[3] + v.y * m[7]) + v.z * m[11]) + v.w * m[15];
    return pOut;
}
