/*
 * Checks that the lk GL state-cache wrappers send a call to GL only when the cached state really
 * changes, by reading the cache's issued-call counters alongside the live GL state. The fixture
 * snapshots the counters in SetUp, and each count helper subtracts that snapshot, so a test sees
 * only its own calls. The tests cover programs, blend factors, per-unit 2D texture bindings,
 * vertex attribute arrays, vertex array objects and invalidation, including how deleting a program
 * or texture makes the cache forget it. A director fixture checks that alpha blending goes through
 * the same cache.
 */
#include "RenderFixture.h"

#include "base/LKAutoreleasePool.h"
#include "base/mxmath/mxGLMatrix.h"
#include "render/lkGLExtensions.h"
#include "render/lkGLStateCache.h"
#include "scene/LKDirector.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

using namespace lark;
using lark::testing::RenderTest;

namespace {

// The snapshot is taken after the base SetUp, so any state-cache calls made while setting up
// rendering are left out of every test's counts.
class GLStateCacheTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        before = lkGLStateCacheIssuedCalls();
    }

    static GLint integer(GLenum name)
    {
        // Starts at -1 so that a query which writes nothing can't pass for a real binding of 0.
        GLint value = -1;
        glGetIntegerv(name, &value);
        return value;
    }

    static bool attribEnabled(GLuint index)
    {
        GLint enabled = -1;
        // This flag belongs to whichever vertex array object is bound at the time of the query,
        // and the VAO test relies on that.
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        return enabled == GL_TRUE;
    }

    static GLuint makeProgram()
    {
        // GL makes only a linked program current.
        static const char* vertex = "void main() { gl_Position = vec4(0.0); }";
        static const char* fragment = "void main() { gl_FragColor = vec4(1.0); }";
        // Each shader object is deleted right after it is attached; GL keeps it while the program
        // still holds it, so linking still works.
        GLuint program = glCreateProgram();
        for (auto [type, source] :
            { std::pair { GL_VERTEX_SHADER, vertex }, { GL_FRAGMENT_SHADER, fragment } }) {
            GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        return program;
    }

    unsigned int useProgramCalls() const
    {
        // Each of these helpers gives how many calls of one kind reached GL since SetUp.
        return lkGLStateCacheIssuedCalls().useProgram - before.useProgram;
    }
    unsigned int blendCalls() const { return lkGLStateCacheIssuedCalls().blendFunc - before.blendFunc; }
    unsigned int textureCalls() const { return lkGLStateCacheIssuedCalls().bindTexture - before.bindTexture; }
    unsigned int vaoCalls() const { return lkGLStateCacheIssuedCalls().bindVAO - before.bindVAO; }
    unsigned int attribCalls() const
    {
        return lkGLStateCacheIssuedCalls().vertexAttribArray - before.vertexAttribArray;
    }

    // Zero until SetUp fills it.
    lkGLStateCacheCalls before {};
};

TEST_F(GLStateCacheTest, UsingTheSameProgramTwiceReachesGLOnce)
{
    GLuint first = makeProgram();
    GLuint second = makeProgram();

    // The first use reaches GL and the repeat is served by the cache, so the count is 1.
    lkGLUseProgram(first);
    lkGLUseProgram(first);
    EXPECT_EQ(useProgramCalls(), 1u);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(first));

    lkGLUseProgram(second);
    EXPECT_EQ(useProgramCalls(), 2u);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(second));

    // Deleting a program that is not current keeps what the cache knows.
    lkGLDeleteProgram(first);
    // second is still the cached program, so this use is skipped and the count stays at 2.
    lkGLUseProgram(second);
    EXPECT_EQ(useProgramCalls(), 2u);

    // Deleting the current one makes the next use of any program reach GL.
    lkGLDeleteProgram(second);
    GLuint third = makeProgram();
    lkGLUseProgram(third);
    EXPECT_EQ(useProgramCalls(), 3u);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(third));
    lkGLDeleteProgram(third);
    // glGetError reports a flag left by any call above, so this check covers the whole sequence.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLStateCacheTest, OneZeroTurnsBlendingOffAndAnyOtherPairTurnsItOn)
{
    // The second call switches to the one-zero pair, which turns blending off; each call changes
    // the pair, so both reach GL.
    lkGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    lkGLBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(blendCalls(), 2u);

    // Leaving one-zero turns blending back on and sets both factors, all in a single counted call.
    lkGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(blendCalls(), 3u);

    lkGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(blendCalls(), 3u);

    // Only the pair counts: a change of either factor reaches GL.
    lkGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(blendCalls(), 4u);
}

TEST_F(GLStateCacheTest, TextureBindingsAreKeptPerUnit)
{
    GLuint textures[2] = { 0, 0 };
    glGenTextures(2, textures);

    // With no unit given, the bind goes to unit 0; the repeat finds the same texture already
    // cached there.
    lkGLBindTexture2D(textures[0]);
    lkGLBindTexture2D(textures[0]);
    EXPECT_EQ(textureCalls(), 1u);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[0]));

    // The active unit stays at the last unit bound.
    lkGLBindTexture2DN(3, textures[1]);
    EXPECT_EQ(textureCalls(), 2u);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[1]));

    // Unit 0 still holds its texture, so binding it again is skipped even with unit 3 active.
    lkGLBindTexture2D(textures[0]);
    EXPECT_EQ(textureCalls(), 2u);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE3);

    // A unit at kLKMaxActiveTexture is ignored: no call is counted and GL reports no error.
    lkGLBindTexture2DN(kLKMaxActiveTexture, textures[0]);
    EXPECT_EQ(textureCalls(), 2u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(2, textures);
}

TEST_F(GLStateCacheTest, DeletingABoundTextureMakesTheNextBindReachGL)
{
    GLuint textures[2] = { 0, 0 };
    glGenTextures(2, textures);
    lkGLBindTexture2D(textures[0]);
    lkGLBindTexture2DN(2, textures[1]);
    // Counts the calls from the two set-up binds, so the checks below measure only the later ones.
    unsigned int bound = textureCalls();

    // After the delete, binding textures[1] on unit 0 reaches GL exactly once.
    lkGLDeleteTexture(textures[0]);
    lkGLBindTexture2D(textures[1]);
    EXPECT_EQ(textureCalls(), bound + 1);

    // GL unbinds a deleted texture from every unit and may give its name to a new texture, so unit 2
    // forgets it too.
    lkGLDeleteTexture(textures[1]);
    GLuint again = 0;
    glGenTextures(1, &again);
    lkGLBindTexture2DN(2, again);
    EXPECT_EQ(textureCalls(), bound + 2);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(again));
    lkGLDeleteTexture(again);
}

// from and to are attribute flag masks, and calls is the number of arrays that change state, which
// is the number of set bits in from XOR to. For 5 to 2, 5 ^ 2 = 7 has three bits, so three calls;
// for 5 to 5 the result is 0.
struct AttribCase {
    unsigned int from;
    unsigned int to;
    unsigned int calls;
};

// Lets gtest name a failing case as its from and to masks instead of dumping its bytes.
void PrintTo(const AttribCase& c, std::ostream* out)
{
    *out << c.from << " to " << c.to;
}

class VertexAttribTest : public GLStateCacheTest, public ::testing::WithParamInterface<AttribCase> { };

TEST_P(VertexAttribTest, OnlyArraysWhoseStateChangesReachGL)
{
    const AttribCase& c = GetParam();
    // Reaching the starting mask may issue calls of its own, so only the calls made after start
    // are compared.
    lkGLEnableVertexAttribs(c.from);
    unsigned int start = attribCalls();
    lkGLEnableVertexAttribs(c.to);
    EXPECT_EQ(attribCalls() - start, c.calls);
    EXPECT_EQ(attribEnabled(kLKVertexAttrib_Position), (c.to & kLKVertexAttribFlag_Position) != 0);
    EXPECT_EQ(attribEnabled(kLKVertexAttrib_Color), (c.to & kLKVertexAttribFlag_Color) != 0);
    EXPECT_EQ(attribEnabled(kLKVertexAttrib_TexCoords), (c.to & kLKVertexAttribFlag_TexCoords) != 0);
}

INSTANTIATE_TEST_SUITE_P(Transitions, VertexAttribTest,
    ::testing::Values(AttribCase { 7, 5, 1 }, // only the colour array goes off
        AttribCase { 0, 7, 3 }, AttribCase { 5, 5, 0 }, AttribCase { 5, 2, 3 }, AttribCase { 3, 0, 2 },
        AttribCase { 1, 4, 2 }));

TEST_F(GLStateCacheTest, VertexArrayObjectBindsOnceAndEnablingAttribsUnbindsIt)
{
    // The vertex array object functions come from an extension; without it the test stops here.
    ASSERT_TRUE(lkGLLoadExtensions());
    GLuint vao = 0;
    lkGLGenVertexArrays(1, &vao);
    ASSERT_NE(vao, 0u);

    lkGLBindVAO(vao);
    lkGLBindVAO(vao);
    EXPECT_EQ(vaoCalls(), 1u);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), static_cast<GLint>(vao));

    // Enabling arrays first unbinds the vertex array object, which counts as the second VAO call.
    lkGLEnableVertexAttribs(kLKVertexAttribFlag_Position);
    EXPECT_EQ(vaoCalls(), 2u);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), 0);
    // The array went on in the default vertex array object, not in the one unbound.
    EXPECT_TRUE(attribEnabled(kLKVertexAttrib_Position));

    // Nothing bound: enabling again leaves the vertex array objects alone.
    lkGLEnableVertexAttribs(kLKVertexAttribFlag_Position);
    EXPECT_EQ(vaoCalls(), 2u);

    // Rebinding shows the object's own array state, which the enable above never touched.
    lkGLBindVAO(vao);
    EXPECT_FALSE(attribEnabled(kLKVertexAttrib_Position));
    lkGLBindVAO(0);
    lkGLDeleteVertexArrays(1, &vao);
}

TEST_F(GLStateCacheTest, InvalidatingMakesEveryNextChangeReachGLAndResetsTheMatrixStacks)
{
    GLuint program = makeProgram();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    lkGLUseProgram(program);
    lkGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    lkGLBindTexture2D(texture);
    lkGLEnableVertexAttribs(kLKVertexAttribFlag_Position);
    // A pushed and translated modelview matrix lets the test see whether invalidation resets the
    // matrix stacks.
    mxGLMatrixMode(GL_MODELVIEW);
    mxGLPushMatrix();
    mxGLTranslatef(5, 6, 7);

    // The snapshot is taken before invalidating, so each difference below is exactly the one call
    // that follows.
    lkGLStateCacheCalls start = lkGLStateCacheIssuedCalls();
    lkGLInvalidateStateCache();
    lkGLUseProgram(program);
    lkGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    lkGLBindTexture2D(texture);
    const lkGLStateCacheCalls& after = lkGLStateCacheIssuedCalls();
    EXPECT_EQ(after.useProgram - start.useProgram, 1u);
    EXPECT_EQ(after.blendFunc - start.blendFunc, 1u);
    EXPECT_EQ(after.bindTexture - start.bindTexture, 1u);

    // The arrays count as off again, so the position array is enabled anew.
    unsigned int attribs = after.vertexAttribArray;
    lkGLEnableVertexAttribs(kLKVertexAttribFlag_Position);
    EXPECT_EQ(lkGLStateCacheIssuedCalls().vertexAttribArray - attribs, 1u);

    // After invalidation the top modelview matrix is the identity, which shows that the push and
    // the translate were dropped.
    mxMat4 top;
    mxGLGetMatrix(GL_MODELVIEW, &top);
    mxMat4 identity;
    mxMat4Identity(&identity);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(top.mat[i], identity.mat[i]) << i;

    lkGLDeleteProgram(program);
    lkGLDeleteTexture(texture);
}

// Pushes an autorelease pool for each test, and in TearDown releases the shared director before
// purging the pool manager.
class DirectorBlendingTest : public GLStateCacheTest {
protected:
    void SetUp() override
    {
        GLStateCacheTest::SetUp();
        LKPoolManager::sharedPoolManager()->push();
        director = LKDirector::sharedDirector();
    }

    void TearDown() override
    {
        director->release();
        LKPoolManager::purgePoolManager();
        GLStateCacheTest::TearDown();
    }

    LKDirector* director = nullptr;
};

TEST_F(DirectorBlendingTest, AlphaBlendingGoesThroughTheStateCache)
{
    // Turning alpha blending on enables GL_BLEND with the factors one and one-minus-source-alpha;
    // asking again changes nothing, so the count stays at one call.
    director->setAlphaBlending(true);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    director->setAlphaBlending(true);
    EXPECT_EQ(blendCalls(), 1u);

    // Turning it off disables blending through the cache, as a second counted call.
    director->setAlphaBlending(false);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(blendCalls(), 2u);
}

} // namespace
