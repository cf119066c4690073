/*
 * Checks LKCamera, which multiplies the GL modelview matrix by a look-at matrix built from its
 * eye, center and up vectors. It covers the vectors a new camera holds, the dirty flag that
 * setters raise and locate clears, and what restore puts back. Each test starts from an identity
 * modelview and a new camera. Results are compared with a look-at matrix built directly by
 * mxMat4LookAt.
 */
#include "lark.h"

#include <gtest/gtest.h>

using namespace lark;

namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mxGLMatrixMode(GL_MODELVIEW);
        mxGLLoadIdentity();
        camera = new LKCamera();
    }

    void TearDown() override
    {
        camera->release();
        mxGLFreeAll();
    }

    // Reads the top of the modelview stack, so a test can see what locate multiplied in.
    static mxMat4 modelview()
    {
        mxMat4 m;
        mxGLGetMatrix(GL_MODELVIEW, &m);
        return m;
    }

    // Builds the matrix locate should apply for the same eye, center and up, as an independent
    // reference.
    static mxMat4 lookAt(
        float ex, float ey, float ez, float cx, float cy, float cz, float ux, float uy, float uz)
    {
        mxVec3 eye { ex, ey, ez };
        mxVec3 center { cx, cy, cz };
        mxVec3 up { ux, uy, uz };
        mxMat4 m;
        mxMat4LookAt(&m, &eye, &center, &up);
        return m;
    }

    // Compares element by element within 1e-5, because the look-at math is float and may round
    // differently; a failure names the element index.
    static void expectMatrix(const mxMat4& actual, const mxMat4& expected)
    {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(actual.mat[i], expected.mat[i], 1e-5f) << "element " << i;
    }

    static mxMat4 identity()
    {
        mxMat4 m;
        mxMat4Identity(&m);
        return m;
    }

    LKCamera* camera = nullptr;
};

TEST_F(CameraTest, FreshCameraLooksDownZFromJustInFront)
{
    float x = -1, y = -1, z = -1;
    camera->getEyeXYZ(&x, &y, &z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, FLT_EPSILON);
    EXPECT_EQ(LKCamera::getZEye(), FLT_EPSILON);
    camera->getCenterXYZ(&x, &y, &z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, 0.0f);
    camera->getUpXYZ(&x, &y, &z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(z, 0.0f);
    EXPECT_FALSE(camera->isDirty());
}

// The translation makes the modelview non-identity, so any multiplication by a non-identity matrix
// would change it; a fresh camera must leave it exactly as it was.
TEST_F(CameraTest, FreshCameraLocateLeavesTheModelviewAlone)
{
    mxGLTranslatef(3.0f, 4.0f, 5.0f);
    mxMat4 before = modelview();
    camera->locate();
    expectMatrix(modelview(), before);
}

TEST_F(CameraTest, LocateUsesTheLastVectorsSetBeforeIt)
{
    camera->setEyeXYZ(1.0f, 2.0f, 3.0f);
    // Overwrites the first eye, so the expected matrix shows that only the last value set before
    // locate counts.
    camera->setEyeXYZ(0.0f, 0.0f, 10.0f);
    camera->setCenterXYZ(0.0f, 1.0f, 0.0f);
    camera->setUpXYZ(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(camera->isDirty());

    camera->locate();
    EXPECT_FALSE(camera->isDirty());
    mxMat4 expected = lookAt(0, 0, 10, 0, 1, 0, 1, 0, 0);
    expectMatrix(modelview(), expected);

    // A second locate multiplies by the same matrix again.
    camera->locate();
    mxMat4 twice;
    // The second locate multiplies the modelview, which already holds expected, by expected again,
    // so the result is expected times itself.
    mxMat4Multiply(&twice, &expected, &expected);
    expectMatrix(modelview(), twice);
}

TEST_F(CameraTest, RestoreResetsVectorsAndLeavesIdentityForTheNextLocate)
{
    camera->setEyeXYZ(5.0f, 5.0f, 5.0f);
    camera->locate();
    // A setter after locate raises the dirty flag again, which restore must clear.
    camera->setCenterXYZ(1.0f, 1.0f, 1.0f);

    camera->restore();
    EXPECT_FALSE(camera->isDirty());
    float x = -1, y = -1, z = -1;
    camera->getEyeXYZ(&x, &y, &z);
    EXPECT_EQ(z, FLT_EPSILON);
    camera->getCenterXYZ(&x, &y, &z);
    EXPECT_EQ(x, 0.0f);

    // The earlier locate left its matrix on the stack, so identity is reloaded; a restored
    // camera's locate must then leave identity unchanged.
    mxGLLoadIdentity();
    camera->locate();
    expectMatrix(modelview(), identity());
}

TEST_F(CameraTest, GettersSkipNullPointers)
{
    camera->setUpXYZ(7.0f, 8.0f, 9.0f);
    float y = 0;
    camera->getUpXYZ(nullptr, &y, nullptr);
    EXPECT_EQ(y, 8.0f);
    // All-null calls must not write through any pointer; the test only needs them to return.
    camera->getEyeXYZ(nullptr, nullptr, nullptr);
    camera->getCenterXYZ(nullptr, nullptr, nullptr);
}

} // namespace
