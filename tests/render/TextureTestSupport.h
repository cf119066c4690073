#pragma once
// Texture tests draw into the render fixture's headless view, with the driver's capabilities gathered
// and a 2D projection in pixels (origin bottom left).

#include "base/mxmath/mxGLMatrix.h"
#include "render/lkGLStateCache.h"
#include "scene/LKConfiguration.h"

#include "RenderFixture.h"

#include <GLES2/gl2.h>

namespace lark::testing {

class TextureTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (HasFatalFailure())
            return;
        LKConfiguration::sharedConfiguration()->gatherGPUInfo();
        lkGLBlendFunc(GL_ONE, GL_ZERO);
        mxMat4 projection;
        mxMat4OrthographicProjection(&projection, 0, kSize, 0, kSize, -1, 1);
        mxGLMatrixMode(GL_PROJECTION);
        mxGLLoadIdentity();
        mxGLMultMatrix(&projection);
        mxGLMatrixMode(GL_MODELVIEW);
        mxGLLoadIdentity();
    }

    void TearDown() override
    {
        // Textures go while their context is still current.
        releaseObjects();
        // So does the director, whose statistics labels a change of the content scale made in this
        // context: the next test's context hands out the same names again.
        LKDirector::sharedDirector()->release();
        RenderTest::TearDown();
        LKConfiguration::purgeConfiguration();
        mxGLFreeAll();
    }

    // Called before the view goes.
    virtual void releaseObjects() { }

    static bool samePixel(const Pixel& actual, const Pixel& expected)
    {
        return pixelNear(actual, expected, 0);
    }
};

} // namespace lark::testing
