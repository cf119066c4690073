/*
 * Tests the 4x4 matrix and the 3- and 4-component vector helpers, with matrices stored
 * column-major so that element row + 4 * column holds each entry and the translation sits at 12,
 * 13 and 14. Results are checked against a product written out by hand, against exact known
 * values, or by round trips such as a matrix times its inverse giving the identity. Several cases
 * pass the same object as output and operand, which pins that each result is computed before the
 * output is written. Inverse and projection calls that fail return null and leave their output as
 * it was.
 */
#include "lark.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Copies the values in order into a zeroed matrix, so any position not listed stays 0.
mxMat4 makeMatrix(std::initializer_list<float> values)
{
    mxMat4 m = {};
    int i = 0;
    for (float v : values)
        m.mat[i++] = v;
    return m;
}

// Column-major product written out the slow way.
mxMat4 referenceProduct(const mxMat4& a, const mxMat4& b)
{
    mxMat4 out;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.mat[row + 4 * k] * b.mat[k + 4 * column];
            // Entry (row, column) is a's row dotted with b's column; for kA times the identity,
            // entry 0 is 1*1 + 5*0 + 9*0 + 13*0 = 1.
            out.mat[row + 4 * column] = sum;
        }
    return out;
}

// A tolerance of 0 demands exact equality, element by element, and each failure reports its index.
void expectMatrixNear(const mxMat4& actual, const mxMat4& expected, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.mat[i], expected.mat[i], tolerance) << "element " << i;
}

mxMat4 identity()
{
    mxMat4 m;
    mxMat4Identity(&m);
    return m;
}

// kA's entries 1 to 16 fill column by column, so its first column is 1, 2, 3, 4; the inverse test
// also expects kB to be invertible.
const mxMat4 kA = makeMatrix({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 });
const mxMat4 kB = makeMatrix({ 0.5f, -1, 2, 0, 3, 0.25f, -2, 1, 1, 1, 1, 1, -4, 2, 0, 1 });

TEST(MatrixTest, IdentityAssignAndTranslation)
{
    const mxMat4 i = identity();
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(i.mat[k], (k % 5 == 0) ? 1.f : 0.f) << k;

    mxMat4 copy;
    EXPECT_EQ(mxMat4Assign(&copy, &kA), &copy);
    expectMatrixNear(copy, kA, 0);
    // Assigning a matrix to itself returns that matrix and keeps its values.
    EXPECT_EQ(mxMat4Assign(&copy, &copy), &copy);
    expectMatrixNear(copy, kA, 0);

    mxMat4 t;
    mxMat4Translation(&t, 1, 2, 3);
    // The upper 3x3 stays identity and 1, 2, 3 go into the last column at elements 12 to 14.
    expectMatrixNear(t, makeMatrix({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1 }), 0);
}

TEST(MatrixTest, MultiplyIsTheColumnMajorProduct)
{
    mxMat4 out;
    EXPECT_EQ(mxMat4Multiply(&out, &kA, &kB), &out);
    expectMatrixNear(out, referenceProduct(kA, kB), 1e-4f);

    const mxMat4 i = identity();
    mxMat4Multiply(&out, &kA, &i);
    expectMatrixNear(out, kA, 0);
    mxMat4Multiply(&out, &i, &kB);
    expectMatrixNear(out, kB, 0);

    // Translation then scale: a point is scaled first, then moved.
    mxMat4 translate, scale, combined;
    mxMat4Translation(&translate, 10, 0, 0);
    scale = makeMatrix({ 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1 });
    // combined = translate * scale, so for p = (1, 1, 1) the scale acts first to give (2, 2, 2),
    // then x moves by 10 to reach 12 while y stays 2.
    mxMat4Multiply(&combined, &translate, &scale);
    mxVec3 p = { 1, 1, 1 };
    mxVec3TransformCoord(&p, &p, &combined);
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 2);
}

TEST(MatrixTest, MultiplyAllowsTheOutputToBeAnOperand)
{
    mxMat4 separate;
    mxMat4Multiply(&separate, &kA, &kB);

    mxMat4 first = kA;
    // Output aliasing the first operand, the second, or both must match the separate product
    // exactly.
    mxMat4Multiply(&first, &first, &kB);
    expectMatrixNear(first, separate, 0);

    mxMat4 second = kB;
    mxMat4Multiply(&second, &kA, &second);
    expectMatrixNear(second, separate, 0);

    mxMat4 square = kA;
    mxMat4 squared;
    mxMat4Multiply(&squared, &kA, &kA);
    mxMat4Multiply(&square, &square, &square);
    expectMatrixNear(square, squared, 0);
}

TEST(MatrixTest, InverseOfGeneralMatrices)
{
    const float angle = 0.6f;
    const mxMat4 cases[] = {
        // Translation, rotation about z and scale together.
        makeMatrix({ 2 * cosf(angle), 2 * sinf(angle), 0, 0, -3 * sinf(angle), 3 * cosf(angle), 0, 0, 0, 0, 4,
            0, 5, -6, 7, 1 }),
        // Entries all below 1 in magnitude: a scaled rotation.
        makeMatrix({ 0.5f * cosf(angle), 0.5f * sinf(angle), 0, 0, -0.5f * sinf(angle), 0.5f * cosf(angle), 0,
            0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f }),
        kB,
    };
    for (const mxMat4& m : cases) {
        mxMat4 inverse;
        // Each case is checked on both sides, m times inverse and inverse times m, to within 1e-5
        // of the identity.
        ASSERT_EQ(mxMat4Inverse(&inverse, &m), &inverse);
        mxMat4 product;
        mxMat4Multiply(&product, &m, &inverse);
        expectMatrixNear(product, identity(), 1e-5f);
        mxMat4Multiply(&product, &inverse, &m);
        expectMatrixNear(product, identity(), 1e-5f);
    }
}

TEST(MatrixTest, InverseOfAScaledSwapIsExact)
{
    // Swaps x and y and halves everything: every entry is below 1 in magnitude.
    const mxMat4 m = makeMatrix({ 0, 0.5f, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f });
    mxMat4 inverse;
    ASSERT_NE(mxMat4Inverse(&inverse, &m), nullptr);
    // Swapping x and y undoes itself and halving is undone by doubling, so the inverse holds
    // exactly 2 in the swapped and diagonal places.
    expectMatrixNear(inverse, makeMatrix({ 0, 2, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2 }), 0);
}

TEST(MatrixTest, InverseOfASingularMatrixIsNullAndLeavesTheOutput)
{
    // Here the second column is all zero; in repeatedRow rows 0 and 1 both read 1, 2, 3, 4; the
    // zero matrix and an all-NaN matrix complete the cases.
    const mxMat4 zeroColumn = makeMatrix({ 1, 2, 3, 4, 0, 0, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16 });
    const mxMat4 repeatedRow = makeMatrix({ 1, 1, 3, 4, 2, 2, 7, 8, 3, 3, 11, 12, 4, 4, 15, 1 });
    const mxMat4 zero = {};
    mxMat4 notANumber;
    for (float& v : notANumber.mat)
        v = NAN;

    for (const mxMat4& singular : { zeroColumn, repeatedRow, zero, notANumber }) {
        mxMat4 out = kA;
        EXPECT_EQ(mxMat4Inverse(&out, &singular), nullptr);
        // The output starts as kA and must still equal it after each failing call.
        expectMatrixNear(out, kA, 0);
    }
}

TEST(MatrixTest, PerspectiveProjection)
{
    mxMat4 m;
    ASSERT_EQ(mxMat4PerspectiveProjection(&m, 60, 1.5f, 0.5f, 1500), &m);
    // Half of the 60 degree field of view, converted with the same factor mxDegreesToRadians is
    // tested to use, rounded to float before the double trig.
    const double r = static_cast<float>(30 * 0.017453);
    const float cotangent = static_cast<float>(cos(r) / sin(r));
    for (int i = 0; i < 16; ++i) {
        // Only the x and y scales, the two depth terms and the -1 that copies -z into w may be
        // nonzero.
        if (i == 0 || i == 5 || i == 10 || i == 11 || i == 14)
            continue;
        EXPECT_EQ(m.mat[i], 0) << "element " << i;
    }
    EXPECT_FLOAT_EQ(m.mat[0], cotangent / 1.5f);
    EXPECT_FLOAT_EQ(m.mat[5], cotangent);
    // With near 0.5 and far 1500, the depth terms are -(f + n) / (f - n) and -2fn / (f - n).
    EXPECT_FLOAT_EQ(m.mat[10], -(1500 + 0.5f) / (1500 - 0.5f));
    EXPECT_EQ(m.mat[11], -1);
    EXPECT_FLOAT_EQ(m.mat[14], -2 * 0.5f * 1500 / (1500 - 0.5f));

    mxMat4 untouched = kA;
    // Equal near and far, a zero aspect and a zero field of view each return null.
    EXPECT_EQ(mxMat4PerspectiveProjection(&untouched, 60, 1.5f, 10, 10), nullptr);
    EXPECT_EQ(mxMat4PerspectiveProjection(&untouched, 60, 0, 0.5f, 100), nullptr);
    EXPECT_EQ(mxMat4PerspectiveProjection(&untouched, 0, 1.5f, 0.5f, 100), nullptr);
    expectMatrixNear(untouched, kA, 0);
}

TEST(MatrixTest, DegreeConversionUsesTheShortFactor)
{
    EXPECT_EQ(mxDegreesToRadians(180), static_cast<float>(180 * 0.017453));
    // 180 * 0.017453 is not the same float as M_PI, so the two must differ.
    EXPECT_NE(mxDegreesToRadians(180), static_cast<float>(M_PI));
    EXPECT_EQ(mxSQR(-3), 9);
}

TEST(MatrixTest, OrthographicProjectionMapsTheBoxToTheUnitCube)
{
    mxMat4 m;
    // The box spans x 0 to 480, y 0 to 320 and z -1024 to 1024.
    ASSERT_EQ(mxMat4OrthographicProjection(&m, 0, 480, 0, 320, -1024, 1024), &m);
    const struct {
        mxVec3 in, out;
    } cases[] = {
        { { 480, 320, 0 }, { 1, 1, 0 } },
        { { 0, 0, 0 }, { -1, -1, 0 } },
        { { 240, 160, 1024 }, { 0, 0, -1 } },
    };
    // Corners map to plus and minus 1 in x and y, and z = 1024 maps to -1 because the projection
    // negates z.
    for (const auto& c : cases) {
        mxVec3 p;
        mxVec3TransformCoord(&p, &c.in, &m);
        EXPECT_NEAR(p.x, c.out.x, 1e-6);
        EXPECT_NEAR(p.y, c.out.y, 1e-6);
        EXPECT_NEAR(p.z, c.out.z, 1e-6);
    }
    // The bottom row keeps w at 1: element 3 is 0 and element 15 is 1.
    EXPECT_EQ(m.mat[15], 1);
    EXPECT_EQ(m.mat[3], 0);
}

TEST(MatrixTest, LookAtPutsTheEyeAtTheOriginLookingDownMinusZ)
{
    const mxVec3 eye = { 3, 4, 12 };
    const mxVec3 centre = { 0, 0, 0 };
    const mxVec3 up = { 0, 2, 0 };
    mxMat4 m;
    // The eye is 13 from the centre, since 3² + 4² + 12² = 169, so the centre must land 13 along
    // -z; up has length 2, and only its direction counts.
    ASSERT_EQ(mxMat4LookAt(&m, &eye, &centre, &up), &m);

    mxVec3 p;
    mxVec3TransformCoord(&p, &eye, &m);
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.y, 0, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    mxVec3TransformCoord(&p, &centre, &m);
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.y, 0, 1e-5);
    EXPECT_NEAR(p.z, -13, 1e-5);

    const mxVec3 straight = { 0, 0, 5 };
    mxMat4LookAt(&m, &straight, &centre, &up);
    // An eye on the z axis looking at the origin with y up needs no rotation, only a shift of -5
    // in z.
    expectMatrixNear(m, makeMatrix({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1 }), 1e-6f);
}

TEST(MatrixTest, Vec3Operations)
{
    mxVec3 v;
    EXPECT_EQ(mxVec3Fill(&v, 2, 3, 6), &v);
    // 2² + 3² + 6² = 49, so the length is exactly 7.
    EXPECT_EQ(mxVec3Length(&v), 7);

    mxVec3 n;
    mxVec3Normalize(&n, &v);
    EXPECT_FLOAT_EQ(n.x, 2.f / 7);
    EXPECT_FLOAT_EQ(n.z, 6.f / 7);
    mxVec3Normalize(&v, &v);
    EXPECT_FLOAT_EQ(v.y, 3.f / 7);
    const mxVec3 zero = { 0, 0, 0 };
    // A zero vector divides by its zero length, so the components come out non-finite.
    mxVec3Normalize(&n, &zero);
    EXPECT_FALSE(std::isfinite(n.x));

    const mxVec3 x = { 1, 0, 0 }, y = { 0, 1, 0 };
    mxVec3 z;
    mxVec3Cross(&z, &x, &y);
    EXPECT_EQ(z.x, 0);
    EXPECT_EQ(z.y, 0);
    EXPECT_EQ(z.z, 1);
    mxVec3 a = { 1, 2, 3 };
    const mxVec3 b = { 4, 5, 6 };
    // a is both input and output, yet (1, 2, 3) x (4, 5, 6) = (-3, 6, -3) must still come out.
    mxVec3Cross(&a, &a, &b);
    EXPECT_EQ(a.x, 2 * 6 - 5 * 3);
    EXPECT_EQ(a.y, 4 * 3 - 6 * 1);
    EXPECT_EQ(a.z, 1 * 5 - 4 * 2);

    mxVec3 d;
    // b - y = (4, 5 - 1, 6), so the y component is 4.
    mxVec3Subtract(&d, &b, &y);
    EXPECT_EQ(d.y, 4);
    mxVec3Assign(&d, &x);
    EXPECT_EQ(d.x, 1);
    EXPECT_EQ(mxVec3Assign(&d, &d), &d);
}

TEST(MatrixTest, Vec4TransformAndPerspectiveDivide)
{
    mxVec4 v;
    EXPECT_EQ(mxVec4Fill(&v, 1, 2, 3, 1), &v);
    mxVec4 out;
    mxVec4Transform(&out, &v, &kA);
    // out.x is row 0 of kA, elements 0, 4, 8 and 12, dotted with v: 1 + 10 + 27 + 13 = 51.
    EXPECT_EQ(out.x, 1 * 1 + 2 * 5 + 3 * 9 + 1 * 13);
    EXPECT_EQ(out.y, 1 * 2 + 2 * 6 + 3 * 10 + 1 * 14);
    EXPECT_EQ(out.w, 1 * 4 + 2 * 8 + 3 * 12 + 1 * 16);
    mxVec4Transform(&v, &v, &kA);
    EXPECT_EQ(v.z, out.z);

    const mxMat4 halve = makeMatrix({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2 });
    const mxVec3 p = { 4, 6, 8 };
    mxVec3 q;
    // halve sets w to 2 and the coordinate transform divides by w, so (4, 6, 8) becomes (2, 3, 4).
    mxVec3TransformCoord(&q, &p, &halve);
    EXPECT_EQ(q.x, 2);
    EXPECT_EQ(q.y, 3);
    EXPECT_EQ(q.z, 4);
}

} // namespace
