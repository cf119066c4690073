#pragma once
// 4x4 float matrices in column-major order (element row + 4 x column), and the projection builders.

struct mxVec3;

struct mxMat4 {
    float mat[16];
};

// Each returns pOut, or null where noted.
mxMat4* mxMat4Identity(mxMat4* pOut);
mxMat4* mxMat4Assign(mxMat4* pOut, const mxMat4* pIn);
// pOut = pM1 x pM2; pOut may be either operand.
mxMat4* mxMat4Multiply(mxMat4* pOut, const mxMat4* pM1, const mxMat4* pM2);
// Null, with pOut untouched, for a singular matrix.
mxMat4* mxMat4Inverse(mxMat4* pOut, const mxMat4* pM);
mxMat4* mxMat4Translation(mxMat4* pOut, float x, float y, float z);
// Null when far equals near, or when the field of view or the aspect is 0.
mxMat4* mxMat4PerspectiveProjection(mxMat4* pOut, float fovY, float aspect, float zNear, float zFar);
mxMat4* mxMat4OrthographicProjection(
    mxMat4* pOut, float left, float right, float bottom, float top, float nearVal, float farVal);
mxMat4* mxMat4LookAt(mxMat4* pOut, const mxVec3* pEye, const mxVec3* pCenter, const mxVec3* pUp);
