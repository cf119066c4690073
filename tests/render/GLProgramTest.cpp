/*
 * Tests LKGLProgram against a live GLES2 context. It checks compiling and linking, attribute
 * binding, uniform lookup, the setters' per-location value cache, the built-in matrix, time and
 * random uniforms, and the state cache's glUseProgram count. Programs are made with new, recorded
 * in the fixture's list and released in its tear-down. A test that releases one itself must first
 * take it off the list. build() runs init, binds the position attribute, links and calls
 * updateUniforms, which the tests expect to leave the program current. Values are read back with
 * glGetUniform* to see what actually reached GL, not what the program thinks it sent.
 */
#include "RenderFixture.h"

#include "base/LKAutoreleasePool.h"
#include "base/mxmath/mxGLMatrix.h"
#include "render/LKGLProgram.h"
#include "render/lkGLStateCache.h"
#include "render/lkShaders.h"
#include "scene/LKDirector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

using namespace lark;
using lark::testing::DirectorClock;
using lark::testing::RenderTest;

namespace {

// Binds only the position attribute, which build binds to kLKVertexAttrib_Position. Which uniforms
// exist is decided by the fragment shader paired with it.
const char* const kPlainVertex = "attribute vec4 a_position;\n"
                                 "void main() { gl_Position = LK_MVPMatrix * a_position; }\n";

// One uniform of each kind the setters send; each is used so that it keeps its location.
const char* const kUniformsFragment = "uniform int u_int;\n"
                                      "uniform float u_float;\n"
                                      "uniform vec2 u_vec2;\n"
                                      "uniform vec4 u_vec4;\n"
                                      "uniform vec4 u_vec4s[2];\n"
                                      "uniform mat4 u_mat4s[2];\n"
                                      "void main() {\n"
                                      "    gl_FragColor = vec4(float(u_int) + u_float, u_vec2.x, u_vec4.y,\n"
                                      "        u_vec4s[1].z + u_mat4s[1][3].w);\n"
                                      "}\n";

// All four built-ins are summed into the output so that each stays active. GL gives unused
// uniforms no location, and then nothing would be sent to them.
const char* const kTimeFragment = "void main() {\n"
                                  "    gl_FragColor = LK_Time + LK_SinTime + LK_CosTime + LK_Random01;\n"
                                  "}\n";

class GLProgramTest : public RenderTest {
protected:
    // Programs are released before the base tear-down runs.
    void TearDown() override
    {
        for (LKGLProgram* program : programs)
            program->release();
        RenderTest::TearDown();
    }

    // A linked program with its built-in uniforms looked up, current, released by the fixture.
    LKGLProgram* build(const char* vertex, const char* fragment)
    {
        LKGLProgram* program = new LKGLProgram();
        programs.push_back(program);
        // EXPECT rather than ASSERT, so a failed build still returns the program, which is already
        // listed for release.
        EXPECT_TRUE(program->initWithVertexShaderByteArray(vertex, fragment));
        program->addAttribute(kLKAttributeNamePosition, kLKVertexAttrib_Position);
        EXPECT_TRUE(program->link());
        program->updateUniforms();
        return program;
    }

    static std::vector<float> uniformFloats(LKGLProgram* program, const char* name, int count)
    {
        // The sentinel stays in place if GL writes nothing, for example for location -1. A missing
        // uniform then shows up as a mismatch rather than as a plausible zero.
        std::vector<float> values(count, -12345.0f);
        glGetUniformfv(program->getProgram(), program->getUniformLocationForName(name), values.data());
        return values;
    }

    static void expectFloats(const std::vector<float>& actual, const std::vector<float>& expected)
    {
        // ASSERT stops the test before the loop could index past the shorter vector.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
    }

    std::vector<LKGLProgram*> programs;
};

// Checks two things. Init leaves both shaders attached, and link leaves none attached. The three
// attributes then sit at the fixed locations 0, 1 and 2 named by the kLKVertexAttrib constants.
TEST_F(GLProgramTest, LinkedProgramHoldsNoShadersAndFixedAttributeLocations)
{
    LKGLProgram* program = new LKGLProgram();
    programs.push_back(program);
    ASSERT_TRUE(
        program->initWithVertexShaderByteArray(lkPositionTextureColor_vert, lkPositionTextureColor_frag));
    GLint attached = 0;
    glGetProgramiv(program->getProgram(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 2);

    // Bound against GL's own choice: texture coordinates would otherwise be free to land anywhere.
    program->addAttribute(kLKAttributeNameTexCoord, kLKVertexAttrib_TexCoords);
    // Added in a different order from their locations, so the result cannot come from insertion
    // order.
    program->addAttribute(kLKAttributeNameColor, kLKVertexAttrib_Color);
    program->addAttribute(kLKAttributeNamePosition, kLKVertexAttrib_Position);
    ASSERT_TRUE(program->link());
    glGetProgramiv(program->getProgram(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 0);
    EXPECT_EQ(glGetAttribLocation(program->getProgram(), "a_position"), 0);
    EXPECT_EQ(glGetAttribLocation(program->getProgram(), "a_color"), 1);
    EXPECT_EQ(glGetAttribLocation(program->getProgram(), "a_texCoord"), 2);
}

TEST_F(GLProgramTest, UpdateUniformsMakesTheProgramCurrentAndPointsTheSamplerAtUnitZero)
{
    LKGLProgram* program = build(lkPositionTextureColor_vert, lkPositionTextureColor_frag);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, static_cast<GLint>(program->getProgram()));

    // The sampler location must match a lookup by the name LK_Texture0, and GL must read unit 0
    // from it.
    GLint sampler = program->getBuiltinUniformLocation(kLKUniformSampler);
    ASSERT_NE(sampler, -1);
    EXPECT_EQ(sampler, program->getUniformLocationForName("LK_Texture0"));
    GLint unit = -1;
    glGetUniformiv(program->getProgram(), sampler, &unit);
    EXPECT_EQ(unit, 0);
    // The shader does not use the time uniform, so its slot is -1. The table bound and -1 itself
    // are out of range and must also give -1.
    EXPECT_EQ(program->getBuiltinUniformLocation(kLKUniformTime), -1);
    EXPECT_EQ(program->getBuiltinUniformLocation(kLKUniform_MAX), -1);
    EXPECT_EQ(program->getBuiltinUniformLocation(-1), -1);
}

struct BadSourceCase {
    const char* name;
    const char* vertex;
    const char* fragment;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const BadSourceCase& c, std::ostream* out)
{
    *out << c.name;
}

class GLProgramBadSourceTest : public GLProgramTest, public ::testing::WithParamInterface<BadSourceCase> { };

TEST_P(GLProgramBadSourceTest, ShaderThatDoesNotCompileLogsAndAttachesNothing)
{
    const BadSourceCase& c = GetParam();
    LKGLProgram* program = new LKGLProgram();
    programs.push_back(program);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(program->initWithVertexShaderByteArray(c.vertex, c.fragment));
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("does not compile"), std::string::npos) << log;
    // The compiler's own words name the offending identifier.
    EXPECT_NE(log.find("undeclared_thing"), std::string::npos) << log;

    GLint attached = -1;
    glGetProgramiv(program->getProgram(), GL_ATTACHED_SHADERS, &attached);
    // After a failed compile, no shader from the failed init stays attached to the program.
    EXPECT_EQ(attached, 0);
}

// One case per stage: the other stage gets a valid built-in shader, so only the named stage fails.
// The name generator turns each case's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Sources, GLProgramBadSourceTest,
    ::testing::Values(
        BadSourceCase { "Vertex", "void main() { gl_Position = undeclared_thing; }", lkPositionColor_frag },
        BadSourceCase {
            "Fragment", lkPositionColor_vert, "void main() { gl_FragColor = undeclared_thing; }" }),
    [](const ::testing::TestParamInfo<BadSourceCase>& info) { return std::string(info.param.name); });

TEST_F(GLProgramTest, ProgramThatDoesNotLinkLogsAndGivesFalse)
{
    LKGLProgram* program = new LKGLProgram();
    programs.push_back(program);
    // OpenGL ES programs need both stages.
    ASSERT_TRUE(program->initWithVertexShaderByteArray(nullptr, lkPositionColor_frag));
    GLint attached = -1;
    glGetProgramiv(program->getProgram(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 1);

    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(program->link());
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("does not link"), std::string::npos) << log;
}

TEST_F(GLProgramTest, UnknownUniformNamesGiveMinusOneAndAreSkipped)
{
    LKGLProgram* program = build(kPlainVertex, kUniformsFragment);
    EXPECT_EQ(program->getUniformLocationForName("u_missing"), -1);
    EXPECT_EQ(program->getUniformLocationForName(nullptr), -1);
    // Setters given -1 return without touching GL. The null arrays are never read, and no GL error
    // is raised.
    program->setUniformLocationWith1f(-1, 1.0f);
    program->setUniformLocationWith4fv(-1, nullptr, 1);
    program->setUniformLocationWithMatrix4fv(program->getUniformLocationForName("u_missing"), nullptr, 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A program that never got made has no locations.
    LKGLProgram empty;
    EXPECT_EQ(empty.getUniformLocationForName("u_float"), -1);
}

// Each setter sends a first value, skips the same value again and sends a changed one. To see what
// was skipped, the test changes the uniform behind the cache's back before repeating the value.
struct UniformSetterCase {
    const char* name;
    const char* uniform;
    int floats;
    std::function<void(LKGLProgram*, GLint, float)> set;
    std::function<void(GLint)> setBehindTheCache;
};

void PrintTo(const UniformSetterCase& c, std::ostream* out)
{
    *out << c.name;
}

class UniformValueCacheTest : public GLProgramTest,
                              public ::testing::WithParamInterface<UniformSetterCase> { };

// Traced: 3 is sent and read back as 3. GL is then zeroed behind the cache. Sending 3 again must
// be skipped, leaving 0. Sending 4 differs from the cache and reads back as 4.
TEST_P(UniformValueCacheTest, SendsOnlyChangedValues)
{
    const UniformSetterCase& c = GetParam();
    LKGLProgram* program = build(kPlainVertex, kUniformsFragment);
    GLint location = program->getUniformLocationForName(c.uniform);
    ASSERT_NE(location, -1);

    auto read = [&] {
        std::vector<float> values(c.floats);
        // u_int is the only integer uniform and must be read with glGetUniformiv. Its value is
        // converted so that every case compares floats.
        if (std::string(c.uniform) == "u_int") {
            GLint value = 0;
            glGetUniformiv(program->getProgram(), location, &value);
            values[0] = static_cast<float>(value);
        } else {
            glGetUniformfv(program->getProgram(), location, values.data());
        }
        return values;
    };

    c.set(program, location, 3.0f);
    // Only the first element is compared. filled() keeps the rest at 0.5 in every call, so the
    // first element alone tells the values apart.
    EXPECT_EQ(read()[0], 3.0f);

    c.setBehindTheCache(location);
    c.set(program, location, 3.0f);
    EXPECT_EQ(read()[0], 0.0f) << "the unchanged value was sent again";

    c.set(program, location, 4.0f);
    EXPECT_EQ(read()[0], 4.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// For example, filled(8, 3) gives {3, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}.
std::vector<float> filled(int count, float first)
{
    std::vector<float> values(count, 0.5f);
    values[0] = first;
    return values;
}

// The array cases send 2 elements: 2 vec4s are 8 floats, and 2 mat4s are 32.
INSTANTIATE_TEST_SUITE_P(Setters, UniformValueCacheTest,
    ::testing::Values(
        UniformSetterCase { "Int", "u_int", 1,
            [](LKGLProgram* p, GLint l, float v) { p->setUniformLocationWith1i(l, static_cast<GLint>(v)); },
            [](GLint l) { glUniform1i(l, 0); } },
        UniformSetterCase { "Float", "u_float", 1,
            [](LKGLProgram* p, GLint l, float v) { p->setUniformLocationWith1f(l, v); },
            [](GLint l) { glUniform1f(l, 0); } },
        UniformSetterCase { "Vec2", "u_vec2", 2,
            [](LKGLProgram* p, GLint l, float v) { p->setUniformLocationWith2f(l, v, 0.5f); },
            [](GLint l) { glUniform2f(l, 0, 0); } },
        UniformSetterCase { "Vec4", "u_vec4", 4,
            [](LKGLProgram* p, GLint l, float v) { p->setUniformLocationWith4f(l, v, 0.5f, 0.5f, 0.5f); },
            [](GLint l) { glUniform4f(l, 0, 0, 0, 0); } },
        UniformSetterCase { "Vec4Array", "u_vec4s", 8,
            [](LKGLProgram* p, GLint l, float v) { p->setUniformLocationWith4fv(l, filled(8, v).data(), 2); },
            [](GLint l) {
                std::vector<float> zeros(8, 0.0f);
                glUniform4fv(l, 2, zeros.data());
            } },
        UniformSetterCase { "Matrix4Array", "u_mat4s", 32,
            [](LKGLProgram* p, GLint l, float v) {
                p->setUniformLocationWithMatrix4fv(l, filled(32, v).data(), 2);
            },
            [](GLint l) {
                std::vector<float> zeros(32, 0.0f);
                glUniformMatrix4fv(l, 2, GL_FALSE, zeros.data());
            } }),
    [](const ::testing::TestParamInfo<UniformSetterCase>& info) { return std::string(info.param.name); });

// The first vec4 of `two` equals `one`. The two-vector send must still reach GL because the count
// differs, and u_vec4s[1] then reads back as 5 to 8.
TEST_F(GLProgramTest, ArrayOfAnotherLengthIsSentEvenWhenItBeginsTheSame)
{
    LKGLProgram* program = build(kPlainVertex, kUniformsFragment);
    GLint location = program->getUniformLocationForName("u_vec4s");
    const float one[4] = { 1, 2, 3, 4 };
    const float two[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    program->setUniformLocationWith4fv(location, one, 1);
    program->setUniformLocationWith4fv(location, two, 2);
    GLint second = program->getUniformLocationForName("u_vec4s[1]");
    float values[4] = {};
    glGetUniformfv(program->getProgram(), second, values);
    EXPECT_EQ(values[0], 5.0f);
    EXPECT_EQ(values[3], 8.0f);

    // And back to one vector: its first equals the stored start, but the length differs.
    glUniform4f(location, 0, 0, 0, 0);
    program->setUniformLocationWith4fv(location, one, 1);
    glGetUniformfv(program->getProgram(), location, values);
    EXPECT_EQ(values[0], 1.0f);
}

TEST_F(GLProgramTest, BuiltinMatricesComeFromTheMatrixStacks)
{
    LKGLProgram* program = new LKGLProgram();
    programs.push_back(program);
    ASSERT_TRUE(program->initWithVertexShaderByteArray(
        "attribute vec4 a_position;\n"
        "void main() { gl_Position = LK_PMatrix * LK_MVMatrix * a_position + LK_MVPMatrix[0]; }\n",
        "void main() { gl_FragColor = vec4(1.0); }\n"));
    ASSERT_TRUE(program->link());
    program->updateUniforms();

    // Sets up a 480 by 320 orthographic projection and a model-view translated by (10, 20).
    // setUniformsForBuiltins must read these from the matrix stacks.
    mxGLMatrixMode(GL_PROJECTION);
    mxGLLoadIdentity();
    mxMat4 ortho;
    mxMat4OrthographicProjection(&ortho, 0, 480, 0, 320, -1024, 1024);
    mxGLMultMatrix(&ortho);
    mxGLMatrixMode(GL_MODELVIEW);
    mxGLLoadIdentity();
    mxGLTranslatef(10, 20, 0);
    program->setUniformsForBuiltins();

    mxMat4 projection;
    mxMat4 modelView;
    mxMat4 product;
    mxGLGetMatrix(GL_PROJECTION, &projection);
    mxGLGetMatrix(GL_MODELVIEW, &modelView);
    // The expected MVP is projection times model-view, read back from the same stacks.
    mxMat4Multiply(&product, &projection, &modelView);
    expectFloats(
        uniformFloats(program, "LK_PMatrix", 16), std::vector<float>(projection.mat, projection.mat + 16));
    expectFloats(
        uniformFloats(program, "LK_MVMatrix", 16), std::vector<float>(modelView.mat, modelView.mat + 16));
    expectFloats(
        uniformFloats(program, "LK_MVPMatrix", 16), std::vector<float>(product.mat, product.mat + 16));
    // Not transposed: the translation sits in the last column.
    EXPECT_FLOAT_EQ(uniformFloats(program, "LK_MVMatrix", 16)[12], 10.0f);
}

// Pins the director's clock at frame 120 with a step of 1/60, which is 2 seconds. The time
// uniforms then have known values.
class BuiltinTimeTest : public GLProgramTest {
protected:
    void SetUp() override
    {
        GLProgramTest::SetUp();
        // A pool is pushed before the director is created. Tear-down releases the director and
        // then purges the pools.
        LKPoolManager::sharedPoolManager()->push();
        director = LKDirector::sharedDirector();
        DirectorClock::set(director, 120, 1.0 / 60);
    }

    void TearDown() override
    {
        director->release();
        LKPoolManager::purgePoolManager();
        GLProgramTest::TearDown();
    }

    LKDirector* director = nullptr;
};

TEST_F(BuiltinTimeTest, TimeUniformsAtFrame120)
{
    LKGLProgram* program = build(kPlainVertex, kTimeFragment);
    program->setUniformsForBuiltins();
    const float t = 2.0f;
    expectFloats(uniformFloats(program, "LK_Time", 4), { 0.2f, 2.0f, 4.0f, 8.0f });
    expectFloats(uniformFloats(program, "LK_SinTime", 4), { t / 8, t / 4, t / 2, std::sin(t) });
    expectFloats(uniformFloats(program, "LK_CosTime", 4), { t / 8, t / 4, t / 2, std::cos(t) });

    // The next frame moves time on.
    DirectorClock::set(director, 121, 1.0 / 60);
    program->setUniformsForBuiltins();
    EXPECT_NEAR(uniformFloats(program, "LK_Time", 4)[1], 121.0f / 60, 1e-5f);
}

TEST_F(BuiltinTimeTest, OnlyTheTimeUniformsTheProgramUsesAreLookedUpAndSent)
{
    // The shader uses only LK_SinTime, so the other two time uniforms get no location. Sending the
    // built-ins must skip them without a GL error.
    LKGLProgram* program = build(kPlainVertex, "void main() { gl_FragColor = LK_SinTime; }\n");
    EXPECT_EQ(program->getBuiltinUniformLocation(kLKUniformTime), -1);
    EXPECT_EQ(program->getBuiltinUniformLocation(kLKUniformCosTime), -1);
    ASSERT_NE(program->getBuiltinUniformLocation(kLKUniformSinTime), -1);
    program->setUniformsForBuiltins();
    expectFloats(uniformFloats(program, "LK_SinTime", 4), { 0.25f, 0.5f, 1.0f, std::sin(2.0f) });
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BuiltinTimeTest, RandomUniformTakesFourValuesOfRandOnlyWhenUsed)
{
    // Four rand() values from seed 7, each divided by RAND_MAX, are what LK_Random01 should hold.
    std::srand(7);
    std::vector<float> expected;
    for (int i = 0; i < 4; ++i)
        expected.push_back(static_cast<float>(std::rand()) / RAND_MAX);

    LKGLProgram* withRandom = build(kPlainVertex, kTimeFragment);
    // Reseeding just before the send makes the program draw the same four values.
    std::srand(7);
    withRandom->setUniformsForBuiltins();
    expectFloats(uniformFloats(withRandom, "LK_Random01", 4), expected);

    LKGLProgram* without = build(kPlainVertex, "void main() { gl_FragColor = vec4(1.0); }\n");
    // After reseeding, the first rand() once the send is done must still be the seed's first
    // value. That shows a program without LK_Random01 used up no random numbers.
    std::srand(7);
    without->use();
    without->setUniformsForBuiltins();
    EXPECT_EQ(static_cast<float>(std::rand()) / RAND_MAX, expected[0]);
}

TEST_F(GLProgramTest, ReleasingTheCurrentProgramMakesTheNextUseReachGL)
{
    LKGLProgram* first = build(kPlainVertex, kTimeFragment);
    LKGLProgram* second = build(kPlainVertex, kTimeFragment);
    second->use();
    // Taken off the list first so that tear-down does not release it a second time.
    programs.pop_back();
    second->release();

    // Counting from here: the first use of `first` must reach GL, and the repeated one must be
    // skipped, giving exactly 1.
    unsigned int calls = lkGLStateCacheIssuedCalls().useProgram;
    first->use();
    first->use();
    EXPECT_EQ(lkGLStateCacheIssuedCalls().useProgram - calls, 1u);
}

} // namespace
