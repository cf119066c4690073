#pragma once
// Scalar helpers of the matrix maths.

inline float mxSQR(float s)
{
    return s * s;
}

// The factor is 0.017453, not the full pi / 180: existing projections depend on this exact value.
inline float mxDegreesToRadians(float degrees)
{
    return static_cast<float>(degrees * 0.017453);
}
