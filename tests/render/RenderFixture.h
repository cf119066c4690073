#pragma once
// A headless OpenGL ES 2 view for render tests, with the GL state cache and the shader cache
// started afresh for its context, and helpers to draw and probe pixels.

#include "base/mxmath/mxGLMatrix.h"
#include "platform/EAGLView.h"
#include "platform/LKES2Renderer.h"
#include "platform/LKGLSurface.h"
#include "render/LKShaderCache.h"
#include "render/lkGLStateCache.h"
#include "scene/LKDirector.h"

#include "GLTestSetup.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace lark::testing {

// One read-back pixel, RGBA 0 to 255.
struct Pixel {
    int channel[4];
    int operator[](int i) const { return channel[i]; }
};

inline std::ostream& operator<<(std::ostream& out, const Pixel& pixel)
{
    return out << "(" << pixel[0] << ", " << pixel[1] << ", " << pixel[2] << ", " << pixel[3] << ")";
}

// Every channel within the tolerance.
inline ::testing::AssertionResult pixelNear(const Pixel& actual, const Pixel& expected, int tolerance)
{
    for (int i = 0; i < 4; ++i) {
        int difference = actual[i] - expected[i];
        if (difference > tolerance || difference < -tolerance)
            return ::testing::AssertionFailure()
                << actual << " is not within " << tolerance << " of " << expected;
    }
    return ::testing::AssertionSuccess();
}

// Sets fields the director keeps to itself: its frame driver is not part of these tests.
struct DirectorClock : LKDirector {
    static void set(LKDirector* director, unsigned int totalFrames, double animationInterval)
    {
        director->*(&DirectorClock::m_uTotalFrames) = totalFrames;
        director->*(&DirectorClock::m_dAnimationInterval) = animationInterval;
    }
};

class RenderTest : public ::testing::Test {
protected:
    static constexpr int kSize = 16;

    static void SetUpTestSuite() { requireGLES2(); }

    void SetUp() override
    {
        view = EAGLView::viewWithSurface(
            LKGLSurface::create(LKGLSurface::kHeadless, kSize, kSize, nullptr), kEAGLColorFormatRGBA8, 0);
        ASSERT_NE(view, nullptr);
        // A new context: nothing the cache remembers holds for it.
        lkGLInvalidateStateCache();
        glBindFramebuffer(GL_FRAMEBUFFER, view->renderer()->defaultFrameBuffer());
        glViewport(0, 0, kSize, kSize);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override
    {
        LKShaderCache::purgeSharedShaderCache();
        lkGLInvalidateStateCache();
        view.reset();
    }

    // (x, y) from the bottom left, as GL counts.
    Pixel pixelAt(int x, int y)
    {
        std::vector<unsigned char> rgba;
        int width = 0;
        int height = 0;
        if (!view->readPixels(rgba, width, height) || x < 0 || y < 0 || x >= width || y >= height)
            return Pixel { { -1, -1, -1, -1 } };
        const unsigned char* at = &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
        return Pixel { { at[0], at[1], at[2], at[3] } };
    }

    // A texture of w x h RGBA texels, bound on the given unit through the state cache.
    static GLuint makeTexture(const std::vector<uint8_t>& rgba, int w, int h, GLuint unit = 0)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        lkGLBindTexture2DN(unit, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return texture;
    }

    static void loadIdentityMatrices()
    {
        mxGLMatrixMode(GL_PROJECTION);
        mxGLLoadIdentity();
        mxGLMatrixMode(GL_MODELVIEW);
        mxGLLoadIdentity();
    }

    std::unique_ptr<EAGLView> view;
};

} // namespace lark::testing
