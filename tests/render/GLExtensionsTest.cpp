#include "RenderFixture.h"

#include "base/LKAutoreleasePool.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "render/lkGLExtensions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace lark;
using lark::testing::RenderTest;

namespace {

class GLExtensionsTest : public RenderTest { };

TEST_F(GLExtensionsTest, MesaOffersVertexArrayObjectsAndBufferMapping)
{
    ASSERT_TRUE(lkGLLoadExtensions());
    GLuint vao = 0;
    lkGLGenVertexArrays(1, &vao);
    EXPECT_NE(vao, 0u);
    lkGLDeleteVertexArrays(1, &vao);

    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_DYNAMIC_DRAW);
    void* mapped = lkGLMapBuffer(GL_ARRAY_BUFFER, 0x88B9 /* GL_WRITE_ONLY_OES */);
    EXPECT_NE(mapped, nullptr);
    EXPECT_EQ(lkGLUnmapBuffer(GL_ARRAY_BUFFER), GL_TRUE);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Mesa hides extensions named in MESA_EXTENSION_OVERRIDE, read once per process, so the driver
// without them is tried in a process of its own. It exits with 0 when everything that needs them
// refused to run: no vertex array object, no mapping, no atlas.
void runWithoutExtension(const char* override)
{
    setenv("MESA_EXTENSION_OVERRIDE", override, 1);
    lark::testing::requireGLES2();
    auto view = EAGLView::viewWithSurface(
        LKGLSurface::create(LKGLSurface::kHeadless, 4, 4, nullptr), kEAGLColorFormatRGBA8, 0);
    // The log goes to standard output; the death test reads standard error.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    if (!view || lkGLLoadExtensions())
        std::exit(1);
    GLuint vao = 7;
    lkGLGenVertexArrays(1, &vao);
    if (vao != 0 || lkGLMapBuffer(GL_ARRAY_BUFFER, 0x88B9))
        std::exit(1);

    LKPoolManager::sharedPoolManager()->push();
    const unsigned char pixel[4] = { 1, 2, 3, 4 };
    LKTexture2D* texture = new LKTexture2D();
    texture->initWithData(pixel, sizeof(pixel), kLKTexture2DPixelFormat_RGBA8888, 1, 1, LKSize(1, 1));
    const bool made = LKTextureAtlas::createWithTexture(texture, 4) != nullptr;
    // exit() unwinds nothing: the texture goes first, or the leak check at exit finds it.
    texture->release();
    std::exit(made ? 1 : 0);
}

TEST(GLExtensionsDeathTest, MissingVertexArrayObjectsAreReportedClearly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runWithoutExtension("-GL_OES_vertex_array_object"), ::testing::ExitedWithCode(0),
        "OpenGL ES extension GL_OES_vertex_array_object is required");
}

TEST(GLExtensionsDeathTest, MissingBufferMappingIsReportedClearly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runWithoutExtension("-GL_OES_mapbuffer"), ::testing::ExitedWithCode(0),
        "OpenGL ES extension GL_OES_mapbuffer is required");
}

} // namespace
