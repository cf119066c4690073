#pragma once
// Renders scenes through the director into one headless view per test program and returns the
// framebuffer. Frames come with a fixed frame time on a manual clock, so what a scene shows after
// N frames does not depend on the machine.

#include "GLTestSetup.h"
#include "ManualClock.h"
#include "OffStageTrees.h"
#include "SharedEngineState.h"

#include "base/LKAutoreleasePool.h"
#include "base/LKNotificationCenter.h"
#include "platform/EAGLView.h"
#include "platform/LKDirectorCaller.h"
#include "platform/LKEGLView.h"
#include "platform/LKES2Renderer.h"
#include "platform/LKGLSurface.h"
#include "render/LKShaderCache.h"
#include "render/LKTextureCache.h"
#include "render/lkGLStateCache.h"
#include "scene/LKConfiguration.h"
#include "scene/LKDirector.h"
#include "scene/LKScene.h"
#include "scene/LKScriptSupport.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace lark::testing {

// RGBA 0 to 255.
struct RGBA {
    int r, g, b, a;
    bool operator==(const RGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream& operator<<(std::ostream& out, const RGBA& p)
{
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

inline ::testing::AssertionResult rgbaNear(const RGBA& actual, const RGBA& expected, int tolerance)
{
    int d[4] = { actual.r - expected.r, actual.g - expected.g, actual.b - expected.b, actual.a - expected.a };
    for (int v : d) {
        if (v > tolerance || v < -tolerance)
            return ::testing::AssertionFailure()
                << actual << " is not within " << tolerance << " of " << expected;
    }
    return ::testing::AssertionSuccess();
}

// A read-back framebuffer, rows from the top as GL hands them over.
struct Framebuffer {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    // (x, y) from the bottom left, as points count in a 2D projection; (-1, ...) outside.
    RGBA at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return { -1, -1, -1, -1 };
        const unsigned char* p = &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
        return { p[0], p[1], p[2], p[3] };
    }
};

class SceneRendererTest : public ::testing::Test {
protected:
    // The shared view reads its size once per process.
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;
    // Microseconds per frame: 60 frames a second.
    static constexpr int64_t kFrameTime = 16667;

    // One surface view serves every suite of the program and lives until it ends. It must be the
    // shared one, which the engine draws through: a suite that made a view of its own and let it go
    // leaves none, and this one is made again.
    static void SetUpTestSuite()
    {
        requireGLES2();
        if (!surfaceView() || EAGLView::sharedEGLView() != surfaceView().get())
            surfaceView() = EAGLView::viewWithSurface(
                LKGLSurface::create(LKGLSurface::kHeadless, kWidth, kHeight, nullptr), kEAGLColorFormatRGBA8,
                0);
    }

    void SetUp() override
    {
        ASSERT_NE(surfaceView(), nullptr);
        ASSERT_TRUE(surfaceView()->makeContextCurrent());
        // The view's own framebuffer, bound as when the view was made: a test may leave another bound.
        glBindFramebuffer(GL_FRAMEBUFFER, surfaceView()->renderer()->defaultFrameBuffer());
        // A test without this fixture may have left a director and caches behind.
        releaseSharedEngine();
        LKPoolManager::sharedPoolManager()->push();
        director = LKDirector::sharedDirector();
        director->setOpenGLView(LKEGLView::sharedOpenGLView());
        resetGLView();
        director->setProjection(kLKDirectorProjection2D);
    }

    void TearDown() override
    {
        offStage.cleanUp();
        releaseSharedEngine();
    }

    // Runs the scene (or replaces the running one) and draws the frames, each one frame time later.
    Framebuffer render(LKScene* scene, int frames = 1, int64_t frameTime = kFrameTime)
    {
        if (scene && scene != director->getRunningScene()) {
            if (director->getRunningScene())
                director->replaceScene(scene);
            else
                director->runWithScene(scene);
        }
        for (int i = 0; i < frames; ++i) {
            clock.advance(frameTime);
            director->drawScene();
        }
        Framebuffer frame;
        surfaceView()->readPixels(frame.rgba, frame.width, frame.height);
        return frame;
    }

    // The shared view is made without one; a packed depth and stencil buffer is added once, before
    // the first clipping node reads the stencil bits.
    static void giveTheViewAStencil()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, surfaceView()->renderer()->defaultFrameBuffer());
        GLint bits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &bits);
        // Once per surface view: the view is made again after a suite's view of its own.
        if (bits == 0) {
            GLuint buffer = 0;
            glGenRenderbuffers(1, &buffer);
            glBindRenderbuffer(GL_RENDERBUFFER, buffer);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, kWidth, kHeight);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffer);
            ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
            glClearStencil(0);
            glClear(GL_STENCIL_BUFFER_BIT);
            glGetIntegerv(GL_STENCIL_BITS, &bits);
        }
        ASSERT_EQ(bits, 8);
    }

    static std::unique_ptr<EAGLView>& surfaceView()
    {
        static std::unique_ptr<EAGLView> view;
        return view;
    }

    ManualClock clock { 1700000000000000 };
    LKDirector* director = nullptr;
    // Trees read or built off the stage, cleaned up before the director goes.
    OffStageTrees offStage;
};

} // namespace lark::testing
