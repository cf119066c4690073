#pragma once
// Four-component float vectors.

struct mxMat4;

struct mxVec4 {
    float x;
    float y;
    float z;
    float w;
};

mxVec4* mxVec4Fill(mxVec4* pOut, float x, float y, float z, float w);
// pOut = pM x pV; pOut may be pV.
mxVec4* mxVec4Transform(mxVec4* pOut, const mxVec4* pV, const mxMat4* pM);
