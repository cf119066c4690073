/*
 * Tests EAGLView over a headless GL surface, and the LKES2Renderer framebuffer it builds: a colour
 * renderbuffer, plus a packed depth-stencil renderbuffer when one is asked for. The tests read GL
 * state back to check attachment formats and sizes. They also check that readPixels returns rows
 * from the top down, and that swapBuffers captures frames only when enabled. Touches must reach an
 * LKTouchSink in surface pixels, scaled by the content scale factor and cut to ten per event. The
 * shared view is the newest live one. A surface that cannot make an OpenGL ES 2 context, or one
 * with non-positive sides, yields no view.
 */
#include "platform/EAGLView.h"
#include "platform/LKES2Renderer.h"
#include "platform/LKGLSurface.h"
#include "platform/LKHeadlessGLSurface.h"
#include "platform/LKTouchSink.h"

#include "GLTestSetup.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace lark;

namespace {

// One call to the sink, with its arrays copied so they outlive the view's buffers.
struct TouchCall {
    std::string phase;
    std::vector<int> ids;
    std::vector<float> xs;
    std::vector<float> ys;
};

class RecordingTouchSink : public LKTouchSink {
public:
    void handleTouchesBegin(int num, int ids[], float xs[], float ys[]) override
    {
        record("begin", num, ids, xs, ys);
    }
    void handleTouchesMove(int num, int ids[], float xs[], float ys[]) override
    {
        record("move", num, ids, xs, ys);
    }
    void handleTouchesEnd(int num, int ids[], float xs[], float ys[]) override
    {
        record("end", num, ids, xs, ys);
    }
    void handleTouchesCancel(int num, int ids[], float xs[], float ys[]) override
    {
        record("cancel", num, ids, xs, ys);
    }

    std::vector<TouchCall> calls;

private:
    // Copies the first num entries of each array. The calls with zero or negative counts below are
    // recorded with empty arrays, so the view passes a count of zero in those cases.
    void record(const char* phase, int num, int ids[], float xs[], float ys[])
    {
        calls.push_back({ phase, std::vector<int>(ids, ids + num), std::vector<float>(xs, xs + num),
            std::vector<float>(ys, ys + num) });
    }
};

class EAGLViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lark::testing::requireGLES2(); }

    // The surface size is in pixels at scale 1. A depth format of 0 asks for no depth buffer.
    static std::unique_ptr<EAGLView> makeView(
        int width, int height, const char* pixelFormat, unsigned int depthFormat)
    {
        return EAGLView::viewWithSurface(
            LKGLSurface::create(LKGLSurface::kHeadless, width, height, nullptr), pixelFormat, depthFormat);
    }

    // Reads from whichever framebuffer is bound; -1 remains if the query sets nothing.
    static GLint attachment(GLenum point, GLenum parameter)
    {
        GLint value = -1;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, parameter, &value);
        return value;
    }

    // Binds the renderbuffer to query it and leaves it bound.
    static GLint renderbufferParameter(GLuint renderbuffer, GLenum parameter)
    {
        GLint value = -1;
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, parameter, &value);
        return value;
    }
};

TEST_F(EAGLViewTest, LaunchConfigurationHasOneFramebufferWithColourAndDepthStencil)
{
    auto view = makeView(320, 240, kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(view, nullptr);
    // The newest view becomes the shared one.
    EXPECT_EQ(EAGLView::sharedEGLView(), view.get());
    LKES2Renderer* renderer = view->renderer();
    ASSERT_NE(renderer->defaultFrameBuffer(), 0u);
    ASSERT_NE(renderer->colorRenderBuffer(), 0u);
    ASSERT_NE(renderer->depthBuffer(), 0u);
    // Multisampling is off, so there is no separate MSAA framebuffer.
    EXPECT_EQ(renderer->msaaFrameBuffer(), 0u);
    EXPECT_FALSE(view->multiSampling());
    std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // rfind at position 0 checks that the version string starts with "OpenGL ES 2.0".
    EXPECT_EQ(version.rfind("OpenGL ES 2.0", 0), 0u) << version;

    // The checks that follow read from this framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, renderer->defaultFrameBuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
        static_cast<GLint>(renderer->colorRenderBuffer()));
    // One renderbuffer serves as both depth and stencil.
    EXPECT_EQ(attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
        static_cast<GLint>(renderer->depthBuffer()));
    // The same renderbuffer is bound at both the depth and the stencil attachment points.
    EXPECT_EQ(attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
        static_cast<GLint>(renderer->depthBuffer()));
    GLint depthBits = 0;
    GLint stencilBits = 0;
    GLint redBits = 0;
    GLint alphaBits = 0;
    // Bit counts of the bound framebuffer: 24 of depth, 8 of stencil and 8 for each colour
    // channel.
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glGetIntegerv(GL_RED_BITS, &redBits);
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    EXPECT_EQ(depthBits, 24);
    EXPECT_EQ(stencilBits, 8);
    EXPECT_EQ(redBits, 8);
    EXPECT_EQ(alphaBits, 8);

    EXPECT_EQ(
        renderbufferParameter(renderer->colorRenderBuffer(), GL_RENDERBUFFER_INTERNAL_FORMAT), GL_RGBA8_OES);
    EXPECT_EQ(renderbufferParameter(renderer->depthBuffer(), GL_RENDERBUFFER_INTERNAL_FORMAT),
        GL_DEPTH24_STENCIL8_OES);
    // The depth buffer matches the surface's pixel size.
    EXPECT_EQ(renderbufferParameter(renderer->depthBuffer(), GL_RENDERBUFFER_WIDTH), 320);
    EXPECT_EQ(renderbufferParameter(renderer->depthBuffer(), GL_RENDERBUFFER_HEIGHT), 240);

    EXPECT_EQ(view->getWidth(), 320);
    EXPECT_EQ(view->getHeight(), 240);
    EXPECT_FLOAT_EQ(view->surfaceSize().width, 320.0f);
    EXPECT_FLOAT_EQ(view->surfaceSize().height, 240.0f);
    // No GL error is left behind by the setup or the queries.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(EAGLViewTest, DefaultViewIsSixteenBitColourWithoutDepth)
{
    // Without formats, the view is RGB565 with no depth or stencil attachment.
    auto view = EAGLView::viewWithSurface(LKGLSurface::create(LKGLSurface::kHeadless, 64, 32, nullptr));
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->pixelFormat(), kEAGLColorFormatRGB565);
    EXPECT_EQ(view->depthFormat(), 0u);
    LKES2Renderer* renderer = view->renderer();
    EXPECT_EQ(renderer->depthBuffer(), 0u);
    glBindFramebuffer(GL_FRAMEBUFFER, renderer->defaultFrameBuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
    EXPECT_EQ(attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
    EXPECT_EQ(
        renderbufferParameter(renderer->colorRenderBuffer(), GL_RENDERBUFFER_INTERNAL_FORMAT), GL_RGB565);
    GLint greenBits = 0;
    glGetIntegerv(GL_GREEN_BITS, &greenBits);
    // RGB565 has 6 green bits.
    EXPECT_EQ(greenBits, 6);
}

TEST_F(EAGLViewTest, ClearReadsBackExactlyWithRowsFromTheTop)
{
    auto view = makeView(8, 6, kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(view, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, view->renderer()->defaultFrameBuffer());
    glViewport(0, 0, 8, 6);
    // The colour 51, 102, 153 divided by 255 reads back exactly as those bytes.
    glClearColor(51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // GL's bottom row (y = 0) in red: the bottom row of the picture.
    glEnable(GL_SCISSOR_TEST);
    // The scissor confines the red clear to GL's row y = 0.
    glScissor(0, 0, 8, 1);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
    // Rows come back from the top down, so GL's bottom row is the last row, y = 5.
    ASSERT_TRUE(view->readPixels(pixels, width, height));
    ASSERT_EQ(width, 8);
    ASSERT_EQ(height, 6);
    ASSERT_EQ(pixels.size(), 8u * 6u * 4u);
    auto pixel = [&](int x, int y) {
        // The pixels are tightly packed RGBA: byte (y × 8 + x) × 4 starts pixel x, y.
        const unsigned char* p = &pixels[(static_cast<size_t>(y) * 8 + static_cast<size_t>(x)) * 4];
        return std::vector<int> { p[0], p[1], p[2], p[3] };
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pixel(x, y), (std::vector<int> { 51, 102, 153, 255 })) << x << "," << y;
    for (int x = 0; x < 8; ++x)
        ASSERT_EQ(pixel(x, 5), (std::vector<int> { 255, 0, 0, 255 })) << x;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The host makes the context on another thread while it builds the scripts' engine; the next view
// takes it, and a view after that makes its own.
TEST_F(EAGLViewTest, AContextMadeAheadOnAnotherThreadServesTheNextView)
{
    bool prepared = false;
    // The context is made on another thread, and the thread is joined before any view is built.
    std::thread preparation([&prepared] { prepared = LKHeadlessGLSurface::prepareContext(); });
    preparation.join();
    ASSERT_TRUE(prepared);
    // The first view takes the prepared context and the second makes its own. Both must draw and
    // read back alike.
    for (int view = 0; view < 2; ++view) {
        auto made = makeView(4, 2, kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES);
        ASSERT_NE(made, nullptr) << view;
        glBindFramebuffer(GL_FRAMEBUFFER, made->renderer()->defaultFrameBuffer());
        glViewport(0, 0, 4, 2);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        std::vector<unsigned char> pixels;
        int width = 0;
        int height = 0;
        ASSERT_TRUE(made->readPixels(pixels, width, height)) << view;
        ASSERT_EQ(pixels.size(), 4u * 2u * 4u) << view;
        // The top-left pixel holds the green clear colour.
        EXPECT_EQ((std::vector<int> { pixels[0], pixels[1], pixels[2], pixels[3] }),
            (std::vector<int> { 0, 255, 0, 255 }))
            << view;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << view;
    }
}

TEST_F(EAGLViewTest, SwapBuffersCapturesTheFrameOnlyWhenAsked)
{
    auto view = makeView(4, 4, kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(view, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, view->renderer()->defaultFrameBuffer());
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    view->swapBuffers();
    // Capturing is off by default, so a swap stores nothing.
    EXPECT_TRUE(view->capturedFrame().empty());

    view->setCapturesFrames(true);
    view->swapBuffers();
    ASSERT_EQ(view->capturedWidth(), 4);
    ASSERT_EQ(view->capturedHeight(), 4);
    // Opaque black in RGBA is every fourth byte, from index 3, set to 255.
    std::vector<unsigned char> opaqueBlack(4 * 4 * 4, 0);
    for (size_t i = 3; i < opaqueBlack.size(); i += 4)
        opaqueBlack[i] = 255;
    EXPECT_EQ(view->capturedFrame(), opaqueBlack);
}

TEST_F(EAGLViewTest, TouchesReachTheSinkInSurfacePixelsAtMostTenPerEvent)
{
    auto view = makeView(100, 50, kEAGLColorFormatRGBA8, 0);
    ASSERT_NE(view, nullptr);
    RecordingTouchSink sink;
    view->setTouchSink(&sink);

    // Eleven touches, one more than a single event passes on.
    LKSurfaceTouch touches[11];
    for (int i = 0; i < 11; ++i)
        touches[i] = { 100 + i, static_cast<float>(i), static_cast<float>(2 * i) };
    // Only the first ten go through: ids 100 to 109.
    view->touchesBegan(touches, 11);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].phase, "begin");
    ASSERT_EQ(sink.calls[0].ids.size(), 10u);
    EXPECT_EQ(sink.calls[0].ids.front(), 100);
    EXPECT_EQ(sink.calls[0].ids.back(), 109);
    // At scale 1, coordinates pass unchanged: touch 9 is at x 9 and y 18.
    EXPECT_FLOAT_EQ(sink.calls[0].xs[9], 9.0f);
    EXPECT_FLOAT_EQ(sink.calls[0].ys[9], 18.0f);

    view->touchesMoved(touches + 1, 2);
    view->touchesEnded(touches, 1);
    view->touchesCancelled(touches + 2, 1);
    // An event without touches still reaches the sink, which decides what an empty end means.
    view->touchesEnded(nullptr, 0);
    // A negative count also reaches the sink, as an event with no touches.
    view->touchesEnded(touches, -3);
    ASSERT_EQ(sink.calls.size(), 6u);
    EXPECT_EQ(sink.calls[1].phase, "move");
    EXPECT_EQ(sink.calls[1].ids, (std::vector<int> { 101, 102 }));
    EXPECT_EQ(sink.calls[2].phase, "end");
    EXPECT_EQ(sink.calls[3].phase, "cancel");
    EXPECT_EQ(sink.calls[3].ids, (std::vector<int> { 102 }));
    EXPECT_TRUE(sink.calls[4].ids.empty());
    EXPECT_TRUE(sink.calls[5].ids.empty());

    // Without a sink, touches are dropped and nothing more is recorded.
    view->setTouchSink(nullptr);
    view->touchesBegan(touches, 1);
    EXPECT_EQ(sink.calls.size(), 6u);
}

TEST_F(EAGLViewTest, ContentScaleFactorResizesTheSurfaceAndScalesTouches)
{
    auto view = makeView(100, 50, kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(view, nullptr);
    int drawn = 0;
    view->setDrawSceneHandler([&] { ++drawn; });
    // Scale 2 turns the 100 × 50 point view into a 200 × 100 pixel surface and rebuilds the
    // buffers at that size.
    view->setContentScaleFactor(2.0f);
    // The layout draws one frame at once.
    EXPECT_EQ(drawn, 1);
    EXPECT_FLOAT_EQ(view->contentScaleFactor(), 2.0f);
    EXPECT_EQ(view->getWidth(), 200);
    EXPECT_EQ(view->getHeight(), 100);
    EXPECT_FLOAT_EQ(view->surfaceSize().width, 200.0f);
    EXPECT_FLOAT_EQ(view->surfaceSize().height, 100.0f);
    EXPECT_EQ(renderbufferParameter(view->renderer()->depthBuffer(), GL_RENDERBUFFER_WIDTH), 200);
    glBindFramebuffer(GL_FRAMEBUFFER, view->renderer()->defaultFrameBuffer());
    // The framebuffer is still complete after the resize.
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // View points are multiplied by the scale: 10, 20 becomes 20, 40.
    LKPoint point = view->convertPointFromViewToSurface(LKPoint(10.0f, 20.0f));
    EXPECT_FLOAT_EQ(point.x, 20.0f);
    EXPECT_FLOAT_EQ(point.y, 40.0f);
    LKRect rect = view->convertRectFromViewToSurface(LKRect(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_FLOAT_EQ(rect.origin.x, 2.0f);
    EXPECT_FLOAT_EQ(rect.origin.y, 4.0f);
    EXPECT_FLOAT_EQ(rect.size.width, 6.0f);
    EXPECT_FLOAT_EQ(rect.size.height, 8.0f);

    RecordingTouchSink sink;
    view->setTouchSink(&sink);
    LKSurfaceTouch touch = { 7, 10.5f, 20.25f };
    // The touch at 10.5, 20.25 reaches the sink as 21, 40.5.
    view->touchesBegan(&touch, 1);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_FLOAT_EQ(sink.calls[0].xs[0], 21.0f);
    EXPECT_FLOAT_EQ(sink.calls[0].ys[0], 40.5f);

    // Factors that no surface can take leave the size as it is.
    for (float bad : { 0.0f, -1.0f, 1e9f }) {
        // Zero, negative and huge factors leave the surface at 200 pixels wide.
        view->setContentScaleFactor(bad);
        EXPECT_EQ(view->getWidth(), 200) << bad;
    }
}

TEST_F(EAGLViewTest, SharedViewIsTheLastOneMadeUntilItGoes)
{
    auto first = makeView(4, 4, kEAGLColorFormatRGBA8, 0);
    auto second = makeView(4, 4, kEAGLColorFormatRGBA8, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(EAGLView::sharedEGLView(), second.get());
    // Each view keeps its own context.
    EXPECT_TRUE(first->makeContextCurrent());
    EXPECT_TRUE(first->context()->isCurrent());
    EXPECT_FALSE(second->context()->isCurrent());
    // Dropping a view that is not the shared one leaves the shared view as it was.
    first.reset();
    EXPECT_EQ(EAGLView::sharedEGLView(), second.get());
    EXPECT_TRUE(second->makeContextCurrent());
    second.reset();
    // Dropping the shared view leaves no shared view.
    EXPECT_EQ(EAGLView::sharedEGLView(), nullptr);
}

TEST_F(EAGLViewTest, RendererDescription)
{
    auto view = makeView(32, 16, kEAGLColorFormatRGBA8, 0);
    ASSERT_NE(view, nullptr);
    std::string text = view->renderer()->description();
    // The description starts with the class tag and ends with the pixel size.
    EXPECT_EQ(text.rfind("<LKES2Renderer = ", 0), 0u) << text;
    EXPECT_NE(text.find(" | size = 32x16>"), std::string::npos) << text;
}

TEST_F(EAGLViewTest, RemoveFromSuperviewAsksTheSurfaceToClose)
{
    auto view = makeView(4, 4, kEAGLColorFormatRGBA8, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->context()->isCloseRequested());
    // Removing the view marks its context as asked to close.
    view->removeFromSuperview();
    EXPECT_TRUE(view->context()->isCloseRequested());
}

// A surface whose platform can make no OpenGL ES 2 context.
class ContextlessSurface : public LKGLSurface {
public:
    Kind kind() const override { return kHeadless; }
    // Context creation fails, so no view can be built on this surface.
    bool createContext(const LKGLSurfaceFormat&) override { return false; }
    bool makeCurrent() override { return false; }
    bool isCurrent() const override { return false; }
    void destroyContext() override { }
    bool hasOwnFramebuffer() const override { return false; }
    float boundsWidth() const override { return 10; }
    float boundsHeight() const override { return 10; }
    int pixelWidth() const override { return 10; }
    int pixelHeight() const override { return 10; }
    float contentScaleFactor() const override { return 1; }
    void setContentScaleFactor(float) override { }
    void present() override { }
};

TEST_F(EAGLViewTest, NoViewWithoutAnOpenGLES2Context)
{
    ::testing::internal::CaptureStderr();
    auto view = EAGLView::viewWithSurface(std::make_unique<ContextlessSurface>(), kEAGLColorFormatRGBA8);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(view, nullptr);
    // The failure is reported on standard error.
    EXPECT_NE(log.find("OpenGL ES 2.O is required."), std::string::npos) << log;
    // A failed view is never made the shared one.
    EXPECT_EQ(EAGLView::sharedEGLView(), nullptr);
    // A null surface also yields no view.
    EXPECT_EQ(EAGLView::viewWithSurface(nullptr), nullptr);
}

TEST_F(EAGLViewTest, SurfacesNeedPositiveSides)
{
    // A zero or negative side gives no surface, whether it is headless or a window.
    EXPECT_EQ(LKGLSurface::create(LKGLSurface::kHeadless, 0, 10, nullptr), nullptr);
    EXPECT_EQ(LKGLSurface::create(LKGLSurface::kHeadless, 10, -1, nullptr), nullptr);
    EXPECT_EQ(LKGLSurface::create(LKGLSurface::kWindow, 0, 0, "lark"), nullptr);
}

} // namespace
