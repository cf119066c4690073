/*
 * Runs scripts against the single shared GL view, built once for the suite on a 320 x 240 headless
 * surface, and checks frame size, design resolution, visible area and scissor results. The cases
 * run in order on that same view, so the third case's 160 x 120 visible size depends on the design
 * resolution the second case sets.
 */
#include "LuaBindingFixture.h"

#include "GLTestSetup.h"
#include "platform/EAGLView.h"
#include "platform/LKEGLView.h"
#include "platform/LKGLSurface.h"

#include <memory>

using namespace lark;
using namespace lark::testing;

namespace {

// The GL view is one per process and reads its surface view once: a 320 x 240 headless one.
class GLViewBindingsTest : public LuaBindingTest {
protected:
    static void SetUpTestSuite()
    {
        requireGLES2();
        s_surfaceView = EAGLView::viewWithSurface(
            LKGLSurface::create(LKGLSurface::kHeadless, 320, 240, nullptr), kEAGLColorFormatRGBA8, 0x88F0);
    }
    static void TearDownTestSuite() { s_surfaceView.reset(); }

    static std::unique_ptr<EAGLView> s_surfaceView;
};

std::unique_ptr<EAGLView> GLViewBindingsTest::s_surfaceView;

TEST_F(GLViewBindingsTest, FrameDesignResolutionAndViewport)
{
    ASSERT_NE(s_surfaceView, nullptr);
    // Exact fit stretches 160 x 120 over 320 x 240, so both scales are 320 / 160 = 240 / 120 = 2.
    const ScriptCase cases[] = {
        { "local v = LKEGLView:sharedOpenGLView() local s = v:getFrameSize() return s.width, s.height",
            "320 240" },
        { "local v = LKEGLView:sharedOpenGLView() v:setDesignResolutionSize(160, 120, kResolutionExactFit) "
          "local d = v:getDesignResolutionSize() return d.width, d.height, v:getScaleX(), v:getScaleY()",
            "160 120 2 2" },
        { "local v = LKEGLView:sharedOpenGLView() local s = v:getVisibleSize() local o = "
          "v:getVisibleOrigin() "
          "return s.width, s.height, o.x, o.y",
            "160 120 0 0" },
        { "local v = LKEGLView:sharedOpenGLView() v:setScissorInPoints(0, 0, 10, 10) "
          "return type(v:isScissorEnabled()), lbind.type(v:getScissorRect()), "
          "lbind.type(v:getViewPortRect())",
            "boolean LKRect LKRect" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

} // namespace
