/*
 * Builds and combines 4x4 column-major matrices, writing each result into pOut and returning it.
 * The builders that can fail work on local copies and assign pOut only at the end, so a null
 * return leaves pOut as it was. The look-at view is itself the product of a rotation and a
 * translation made with the functions here.
 */
#include "base/mxmath/mxMat4.h"

#include "base/mxmath/mxUtility.h"
#include "base/mxmath/mxVec3.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr mxMat4 kIdentity = { { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } };

// The element at row and column in the column-major layout: row 1, column 2 is mat[9].
float& at(mxMat4& m, int row, int column)
{
    return m.mat[row + 4 * column];
}

} // namespace

mxMat4* mxMat4Identity(mxMat4* pOut)
{
    *pOut = kIdentity;
    return pOut;
}

mxMat4* mxMat4Assign(mxMat4* pOut, const mxMat4* pIn)
{
    if (pOut != pIn)
        std::memcpy(pOut->mat, pIn->mat, sizeof(pOut->mat));
    return pOut;
}

#if defined(__GNUC__)

// Runs per node per frame: four columns in vector registers, no branches, both operands read before
// anything is written so that pOut may alias either.
mxMat4* mxMat4Multiply(mxMat4* pOut, const mxMat4* pM1, const mxMat4* pM2)
{
    // Each Column holds one column of pM1; column j of the product is the sum of pM1's columns
    // weighted by the four entries of pM2's column j.
    typedef float Column __attribute__((vector_size(16)));

    Column a[4];
    std::memcpy(a, pM1->mat, sizeof(a));
    float b[16];
    std::memcpy(b, pM2->mat, sizeof(b));

    const Column out[4] = {
        ((a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]) + a[3] * b[3],
        ((a[0] * b[4] + a[1] * b[5]) + a[2] * b[6]) + a[3] * b[7],
        ((a[0] * b[8] + a[1] * b[9]) + a[2] * b[10]) + a[3] * b[11],
        ((a[0] * b[12] + a[1] * b[13]) + a[2] * b[14]) + a[3] * b[15],
    };
    std::memcpy(pOut->mat, out, sizeof(out));
    return pOut;
}

#else

mxMat4* mxMat4Multiply(mxMat4* pOut, const mxMat4* pM1, const mxMat4* pM2)
{
    // Copies of both operands let pOut alias either, as in the vector version.
    const mxMat4 a = *pM1;
    const mxMat4 b = *pM2;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            pOut->mat[i + 4 * j] = ((a.mat[i] * b.mat[4 * j] + a.mat[i + 4] * b.mat[4 * j + 1])
                                       + a.mat[i + 8] * b.mat[4 * j + 2])
                + a.mat[i + 12] * b.mat[4 * j + 3];
    return pOut;
}

#endif

mxMat4* mxMat4Inverse(mxMat4* pOut, const mxMat4* pM)
{
    // Gauss-Jordan elimination with full pivoting, in place on a copy.
    mxMat4 a = *pM;
    int usedColumn[4] = { 0, 0, 0, 0 };
    int pivotRow[4], pivotColumn[4];

    // Each round picks the largest entry among rows and columns not yet pivoted, moves it onto the
    // diagonal by swapping rows, and eliminates its column, so after four rounds a holds the
    // inverse of the row-swapped matrix.
    for (int round = 0; round < 4; ++round) {
        // Starting below 0 lets any magnitude, even 0, win; only NaN never compares as bigger.
        float biggest = -1.0f;
        int row = -1, column = -1;
        for (int j = 0; j < 4; ++j) {
            if (usedColumn[j])
                continue;
            for (int k = 0; k < 4; ++k) {
                if (usedColumn[k])
                    continue;
                const float magnitude = fabsf(at(a, j, k));
                // ">=" keeps the last of equal candidates.
                if (magnitude >= biggest) {
                    biggest = magnitude;
                    row = j;
                    column = k;
                }
            }
        }
        // Every candidate was NaN: nothing usable as a pivot.
        if (row < 0)
            return nullptr;

        usedColumn[column] = 1;
        if (row != column)
            for (int l = 0; l < 4; ++l)
                std::swap(at(a, row, l), at(a, column, l));
        pivotRow[round] = row;
        pivotColumn[round] = column;

        const float pivot = at(a, column, column);
        if (pivot == 0.0f)
            return nullptr;

        const float inversePivot = 1.0f / pivot;
        // Setting the diagonal to 1 before scaling leaves 1/pivot there, which builds the inverse
        // in place: a diagonal entry of 2 ends as 0.5.
        at(a, column, column) = 1.0f;
        for (int l = 0; l < 4; ++l)
            at(a, column, l) *= inversePivot;

        for (int other = 0; other < 4; ++other) {
            if (other == column)
                continue;
            // The slot is zeroed first for the same reason: after the subtraction it holds
            // -factor/pivot, the inverse's entry.
            const float factor = at(a, other, column);
            at(a, other, column) = 0.0f;
            for (int l = 0; l < 4; ++l)
                at(a, other, l) -= at(a, column, l) * factor;
        }
    }

    // Undoes the row swaps as column swaps, last round first, so the in-place inverse comes out in
    // the original order.
    for (int l = 3; l >= 0; --l)
        if (pivotRow[l] != pivotColumn[l])
            for (int k = 0; k < 4; ++k)
                std::swap(at(a, k, pivotRow[l]), at(a, k, pivotColumn[l]));

    *pOut = a;
    return pOut;
}

mxMat4* mxMat4Translation(mxMat4* pOut, float x, float y, float z)
{
    *pOut = kIdentity;
    pOut->mat[12] = x;
    pOut->mat[13] = y;
    pOut->mat[14] = z;
    return pOut;
}

mxMat4* mxMat4PerspectiveProjection(mxMat4* pOut, float fovY, float aspect, float zNear, float zFar)
{
    // Half the vertical field of view: fovY 90 gives 45 degrees and a cotangent of 1, so mat[0]
    // becomes 1/aspect.
    const float r = mxDegreesToRadians(fovY / 2);
    const float deltaZ = zFar - zNear;
    const double sine = sin(static_cast<double>(r));
    if (deltaZ == 0 || sine == 0 || aspect == 0)
        return nullptr;

    const float cotangent = static_cast<float>(cos(static_cast<double>(r)) / sine);
    mxMat4 m = {};
    m.mat[0] = cotangent / aspect;
    m.mat[5] = cotangent;
    m.mat[10] = -(zFar + zNear) / deltaZ;
    // Puts -z of the eye-space point into w for the perspective divide; mat[15] stays 0.
    m.mat[11] = -1;
    m.mat[14] = -2 * zNear * zFar / deltaZ;
    *pOut = m;
    return pOut;
}

mxMat4* mxMat4OrthographicProjection(
    mxMat4* pOut, float left, float right, float bottom, float top, float nearVal, float farVal)
{
    mxMat4 m = {};
    // Maps left..right onto -1..1: left 0 and right 2 give mat[0] 1 and mat[12] -1.
    m.mat[0] = 2 / (right - left);
    m.mat[5] = 2 / (top - bottom);
    m.mat[10] = -2 / (farVal - nearVal);
    m.mat[12] = -((right + left) / (right - left));
    m.mat[13] = -((top + bottom) / (top - bottom));
    m.mat[14] = -((farVal + nearVal) / (farVal - nearVal));
    m.mat[15] = 1;
    *pOut = m;
    return pOut;
}

mxMat4* mxMat4LookAt(mxMat4* pOut, const mxVec3* pEye, const mxVec3* pCenter, const mxVec3* pUp)
{
    mxVec3 f, up, s, u;
    mxVec3Subtract(&f, pCenter, pEye);
    mxVec3Normalize(&f, &f);
    mxVec3Assign(&up, pUp);
    mxVec3Normalize(&up, &up);
    // f points forward, s to its right, and u is the up that is exactly perpendicular to both; u
    // needs no normalising because s and f are unit and perpendicular.
    mxVec3Cross(&s, &f, &up);
    mxVec3Normalize(&s, &s);
    mxVec3Cross(&u, &s, &f);

    // s, u and -f fill the rows, so the camera looks down -z.
    mxMat4 rotation = {};
    rotation.mat[0] = s.x;
    rotation.mat[4] = s.y;
    rotation.mat[8] = s.z;
    rotation.mat[1] = u.x;
    rotation.mat[5] = u.y;
    rotation.mat[9] = u.z;
    rotation.mat[2] = -f.x;
    rotation.mat[6] = -f.y;
    rotation.mat[10] = -f.z;
    rotation.mat[15] = 1;

    mxMat4 translation;
    mxMat4Translation(&translation, -pEye->x, -pEye->y, -pEye->z);
    // The translation by -eye acts first, putting the eye at the origin, and the rotation then
    // turns the scene around it.
    return mxMat4Multiply(pOut, &rotation, &translation);
}
