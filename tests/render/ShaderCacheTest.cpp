/*
 * Checks the shared shader cache and the built-in programs it hands out. The first tests look up
 * each built-in key, then check that the program links, where its attributes are bound, and how
 * the cache keeps and releases programs stored under a key. Further tests check that a program is
 * built only when its key is first asked for, and that building one leaves the current program
 * current. The parameterised draw tests render a full-view quad through each program over a 1 x 1
 * texture, then compare the centre pixel with a value worked out by hand.
 */
#include "RenderFixture.h"

#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/lkGLStateCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace lark;
using lark::testing::Pixel;
using lark::testing::pixelNear;
using lark::testing::RenderTest;

namespace {

// Pairs a cache key with the attribute names expected at locations 0, 1 and 2, so the array index
// is the expected location.
struct BuiltinCase {
    const char* key;
    // Attribute names bound at 0, 1 and 2; null where the program has none.
    const char* attributes[3];
};

// Lists every built-in key the first test walks through; each entry's non-null names are checked
// against their index.
const BuiltinCase kBuiltins[] = {
    { "ShaderPositionTextureColor", { "a_position", "a_color", "a_texCoord" } },
    // The grey program ignores the colour, so GL drops the attribute.
    { "ShaderPositionTextureGray", { "a_position", nullptr, "a_texCoord" } },
    { "ShaderPositionTextureColorAlphaTest", { "a_position", "a_color", "a_texCoord" } },
    { "ShaderPositionColor", { "a_position", "a_color", nullptr } },
    { "ShaderPositionTexture", { "a_position", nullptr, "a_texCoord" } },
    { "ShaderPositionTexture_uColor", { "a_position", nullptr, "a_texCoord" } },
    { "ShaderPositionTextureA8Color", { "a_position", "a_color", "a_texCoord" } },
    { "ShaderPosition_uColor", { "a_position", nullptr, nullptr } },
    { "ShaderPositionLengthTextureColor", { "a_position", "a_color", "a_texcoord" } },
    { "Shader_ControlSwitch", { "a_position", "a_color", "a_texCoord" } },
    { "kShader_LabelOutline", { "a_position", "a_color", "a_texCoord" } },
};

class ShaderCacheTest : public RenderTest { };

TEST_F(ShaderCacheTest, EveryBuiltinProgramLinksWithItsAttributesAtTheFixedLocations)
{
    ::testing::internal::CaptureStdout();
    // The cache is fetched while stdout is captured, so any message naming either class while it
    // is set up fails the two checks below.
    LKShaderCache* cache = LKShaderCache::sharedShaderCache();
    std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(log.find("LKGLProgram"), std::string::npos) << log;
    EXPECT_EQ(log.find("LKShaderCache"), std::string::npos) << log;

    for (const BuiltinCase& builtin : kBuiltins) {
        SCOPED_TRACE(builtin.key);
        LKGLProgram* program = cache->programForKey(builtin.key);
        ASSERT_NE(program, nullptr);
        GLint linked = GL_FALSE;
        // A program that failed to link would still be a non-null object, so link status is read
        // from GL itself.
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        GLint attached = -1;
        // Zero attached shaders means the program keeps no shader objects attached once it is
        // linked.
        glGetProgramiv(program->getProgram(), GL_ATTACHED_SHADERS, &attached);
        EXPECT_EQ(attached, 0);
        // The loop index is the expected location; a null name skips that location rather than
        // expecting -1.
        for (GLint index = 0; index < 3; ++index) {
            if (builtin.attributes[index]) {
                EXPECT_EQ(glGetAttribLocation(program->getProgram(), builtin.attributes[index]), index);
            }
        }
        // Every built-in program places its vertices with the combined matrix.
        EXPECT_NE(program->getBuiltinUniformLocation(kLKUniformMVPMatrix), -1);
    }
    // Checked once after all the lookups, so an error raised by any program's build or query shows
    // up here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderCacheTest, ProgramsByKey)
{
    LKShaderCache* cache = LKShaderCache::sharedShaderCache();
    // The shared cache is a single instance, so every call returns the same pointer.
    EXPECT_EQ(LKShaderCache::sharedShaderCache(), cache);
    EXPECT_NE(cache->programForKey("kShader_LabelOutline"), nullptr);
    // Unknown and null keys both give null rather than building anything.
    EXPECT_EQ(cache->programForKey("ShaderNoSuchThing"), nullptr);
    EXPECT_EQ(cache->programForKey(nullptr), nullptr);

    LKGLProgram* program = new LKGLProgram();
    cache->addProgram(program, "MyProgram");
    // Two references: the one from new and the one the cache took in addProgram.
    EXPECT_EQ(program->retainCount(), 2u);
    EXPECT_EQ(cache->programForKey("MyProgram"), program);

    // Replacing a key lets the old program go.
    LKGLProgram* replacement = new LKGLProgram();
    cache->addProgram(replacement, "MyProgram");
    // The cache released the replaced program, so only the test's own reference is left.
    EXPECT_EQ(program->retainCount(), 1u);
    EXPECT_EQ(cache->programForKey("MyProgram"), replacement);

    // A null program or a null key is ignored: the key keeps its program and no count changes.
    cache->addProgram(nullptr, "MyProgram");
    cache->addProgram(program, nullptr);
    EXPECT_EQ(cache->programForKey("MyProgram"), replacement);
    EXPECT_EQ(program->retainCount(), 1u);

    // Purging drops the cache's references, leaving the test as the only owner of both programs.
    LKShaderCache::purgeSharedShaderCache();
    EXPECT_EQ(replacement->retainCount(), 1u);
    program->release();
    replacement->release();

    // After a purge a fresh cache is made; stored programs are gone, but built-in keys still
    // resolve.
    LKShaderCache* again = LKShaderCache::sharedShaderCache();
    EXPECT_EQ(again->programForKey("MyProgram"), nullptr);
    EXPECT_NE(again->programForKey("ShaderPositionColor"), nullptr);
}

TEST_F(ShaderCacheTest, BuiltinProgramsAreCompiledWhenFirstAskedForAndLeaveTheCurrentProgramCurrent)
{
    // The purge makes the next call create a new cache, so no built-in program has been built yet.
    LKShaderCache::purgeSharedShaderCache();
    // Counts the useProgram calls issued through the GL state cache; a build shows up as a rise in
    // this count.
    unsigned int usesBefore = lkGLStateCacheIssuedCalls().useProgram;
    LKShaderCache* cache = LKShaderCache::sharedShaderCache();
    // Nothing is compiled (compiling makes each program current once) until a key is asked for.
    EXPECT_EQ(lkGLStateCacheIssuedCalls().useProgram, usesBefore);

    LKGLProgram* texture = cache->programForKey("ShaderPositionTextureColor");
    ASSERT_NE(texture, nullptr);
    // Makes one program current before another is built, to see whether building it changes the
    // current program.
    texture->use();
    LKGLProgram* colour = cache->programForKey("ShaderPositionColor");
    ASSERT_NE(colour, nullptr);
    EXPECT_NE(colour, texture);
    GLint current = 0;
    // Both GL's answer and the state cache's record must still name the texture program.
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), texture->getProgram());
    EXPECT_EQ(lkGLCurrentProgram(), texture->getProgram());
    // Asked again, the same program comes back without a second build.
    unsigned int usesAfter = lkGLStateCacheIssuedCalls().useProgram;
    // A second lookup returns the stored pointer, and the use count stays the same, so nothing was
    // rebuilt.
    EXPECT_EQ(cache->programForKey("ShaderPositionColor"), colour);
    EXPECT_EQ(lkGLStateCacheIssuedCalls().useProgram, usesAfter);

    // A program stored under a built-in key before first use wins over the built-in one.
    LKGLProgram* mine = new LKGLProgram();
    // This key was not asked for since the purge, so the stored program takes its place.
    cache->addProgram(mine, "ShaderPositionTexture");
    EXPECT_EQ(cache->programForKey("ShaderPositionTexture"), mine);
    // Drops the test's reference; the cache still holds its own.
    mine->release();
}

// Each built-in program draws a quad over the whole view from a 1 x 1 texture; the centre pixel
// shows what its fragment source computes.
struct DrawCase {
    // Cache key of the program to draw with.
    const char* key;
    // Vertex colour, copied to all four vertices.
    float colour[4];
    // Texture coordinates run from this value at the bottom left to 1 at the top right.
    float texCoordStart;
    // Optional; it runs after the program is made current and before the draw.
    std::function<void(LKGLProgram*)> setUniforms;
    // Expected RGBA of the centre pixel, allowed to differ by 2 per channel.
    Pixel centre;
};

// Lets gtest print a case by its key instead of dumping raw bytes.
void PrintTo(const DrawCase& c, std::ostream* out)
{
    *out << c.key;
}

// The single texel of the texture made for unit 0; its alpha 128 is about 0.502.
const unsigned char kTexel[4] = { 200, 100, 50, 128 };
// The opaque blue that glClear leaves, expected where a fragment is discarded.
const Pixel kCleared { { 0, 0, 255, 255 } };

// Computes the outline program's expected pixel in floats. Red: texel alpha 0.502 gives an alpha
// sum of 3.514, so red becomes 0.137 * 3.514 = 0.481. Mixed with the texel's 0.784, that gives
// 0.481 * 0.498 + 0.784 * 0.502 = 0.633, which rounds to 162.
Pixel labelOutline()
{
    float centre[4];
    for (int i = 0; i < 4; ++i)
        centre[i] = kTexel[i] / 255.0f;
    // Four neighbours of a one-texel texture all read that texel.
    float sum[4];
    for (int i = 0; i < 4; ++i)
        sum[i] = 4 * centre[i] * 1.75f;
    // Replaces the colour channels with a fixed fraction of the summed alpha; the alpha channel
    // keeps its sum.
    for (int i = 0; i < 3; ++i)
        sum[i] = 0.137f * sum[3];
    const float colour[4] = { 1.0f, 0.5f, 0.25f, 1.0f };
    Pixel pixel {};
    for (int i = 0; i < 4; ++i) {
        // Blends outline and texel by the texel's alpha, then scales by the vertex colour; alpha
        // reaches 2.0 here and is clamped below.
        float value = (sum[i] * (1.0f - centre[3]) + centre[i] * centre[3]) * colour[i];
        // Clamps to 1 and rounds to the nearest 8-bit step, as the framebuffer stores it.
        pixel.channel[i] = static_cast<int>(std::min(value, 1.0f) * 255.0f + 0.5f);
    }
    return pixel;
}

// Adds a helper that draws one full-view quad through a given program from client-side arrays.
class BuiltinDrawTest : public ShaderCacheTest, public ::testing::WithParamInterface<DrawCase> {
protected:
    void draw(LKGLProgram* program, const float colour[4], float texCoordStart)
    {
        // Clip-space corners of a triangle strip covering the view, which the identity matrices
        // leave unchanged.
        static const float positions[] = { -1, -1, 1, -1, -1, 1, 1, 1 };
        // With a start of 0 the centre reads coordinates (0.5, 0.5); with -1 it reads (0, 0).
        const float texCoords[] = { texCoordStart, texCoordStart, 1, texCoordStart, texCoordStart, 1, 1, 1 };
        // Four vertices with four floats each, so index i takes channel i % 4.
        float colours[16];
        for (int i = 0; i < 16; ++i)
            colours[i] = colour[i % 4];

        // Enables all three attributes, even for programs whose shaders do not read some of them.
        lkGLEnableVertexAttribs(kLKVertexAttribFlag_PosColorTex);
        program->use();
        // Loads the built-in matrices into the program just made current.
        program->setUniformsForBuiltins();
        glVertexAttribPointer(kLKVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(kLKVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, colours);
        glVertexAttribPointer(kLKVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
};

TEST_P(BuiltinDrawTest, CentrePixel)
{
    const DrawCase& c = GetParam();
    // Every case starts from opaque blue, so a discarded fragment leaves kCleared.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    loadIdentityMatrices();
    // ONE, ZERO writes the fragment as is, alpha included, with nothing of the blue mixed in.
    lkGLBlendFunc(GL_ONE, GL_ZERO);
    // The mask texture, whose only alpha is 64, is made for unit 1, where the switch program is
    // told to read it.
    GLuint mask = makeTexture({ 0, 0, 0, 64 }, 1, 1, 1);
    GLuint texture = makeTexture({ kTexel[0], kTexel[1], kTexel[2], kTexel[3] }, 1, 1, 0);

    LKGLProgram* program = LKShaderCache::sharedShaderCache()->programForKey(c.key);
    ASSERT_NE(program, nullptr);
    // The program is made current first, so the uniform calls in setUniforms apply to this
    // program.
    program->use();
    if (c.setUniforms)
        c.setUniforms(program);
    draw(program, c.colour, c.texCoordStart);

    // Colour channels go through 8 bits on the way in and out.
    EXPECT_TRUE(pixelNear(pixelAt(kSize / 2, kSize / 2), c.centre, 2));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Deletes the textures after the check, so the next case starts without them.
    lkGLDeleteTexture(texture);
    lkGLDeleteTexture(mask);
}

// Same vertex colour most cases use; the corner test below draws with it.
const float kColour[4] = { 1.0f, 0.5f, 0.25f, 1.0f };

// Worked values for the expected pixels. Colour times texel: 200*1, 100*0.5, 50*0.25 gives 200,
// 50, 12. Premultiplied alpha 0.5 gives 128, 64, 32, 128. The switch alpha is 128 * 64 / 255,
// which is about 32. u_color (0.25, 0.5, 0.75) gives 64, 128, 191.
INSTANTIATE_TEST_SUITE_P(Programs, BuiltinDrawTest,
    ::testing::Values(
        // Vertex colour times texel.
        DrawCase {
            "ShaderPositionTextureColor", { 1.0f, 0.5f, 0.25f, 1.0f }, 0, nullptr, { { 200, 50, 12, 128 } } },
        // Luminance of the texel, its own alpha, the vertex colour ignored.
        DrawCase { "ShaderPositionTextureGray", { 1.0f, 0.5f, 0.25f, 1.0f }, 0, nullptr,
            { { 124, 124, 124, 128 } } },
        // Texel alpha 0.502 at or under the threshold is discarded; above it is drawn.
        DrawCase { "ShaderPositionTextureColorAlphaTest", { 1.0f, 0.5f, 0.25f, 1.0f }, 0,
            [](LKGLProgram* p) {
                // A threshold of 0.6 is above the texel's 0.502, so the fragment is discarded and
                // the blue clear shows.
                p->setUniformLocationWith1f(p->getUniformLocationForName("LK_alpha_value"), 0.6f);
            },
            kCleared },
        DrawCase { "ShaderPositionTextureColorAlphaTest", { 1.0f, 0.5f, 0.25f, 1.0f }, 0,
            [](LKGLProgram* p) {
                // A threshold of 0.4 is below 0.502, so the fragment is drawn as colour times
                // texel.
                p->setUniformLocationWith1f(p->getUniformLocationForName("LK_alpha_value"), 0.4f);
            },
            { { 200, 50, 12, 128 } } },
        DrawCase {
            "ShaderPositionColor", { 1.0f, 0.5f, 0.25f, 1.0f }, 0, nullptr, { { 255, 128, 64, 255 } } },
        DrawCase {
            "ShaderPositionTexture", { 1.0f, 0.5f, 0.25f, 1.0f }, 0, nullptr, { { 200, 100, 50, 128 } } },
        DrawCase { "ShaderPositionTexture_uColor", { 1.0f, 0.5f, 0.25f, 1.0f }, 0,
            [](LKGLProgram* p) {
                // u_color (0.5, 1, 1, 1) halves red: 200 becomes 100, and the other channels keep
                // the texel's values.
                p->setUniformLocationWith4f(p->getUniformLocationForName("u_color"), 0.5f, 1.0f, 1.0f, 1.0f);
            },
            { { 100, 100, 50, 128 } } },
        // Vertex colour with its alpha times the texel's alpha.
        DrawCase { "ShaderPositionTextureA8Color", { 1.0f, 0.5f, 0.25f, 1.0f }, 0, nullptr,
            { { 255, 128, 64, 128 } } },
        DrawCase { "ShaderPosition_uColor", { 1.0f, 0.5f, 0.25f, 1.0f }, 0,
            [](LKGLProgram* p) {
                // The texture is ignored here, so the pixel is u_color scaled to 8 bits.
                p->setUniformLocationWith4f(
                    p->getUniformLocationForName("u_color"), 0.25f, 0.5f, 0.75f, 1.0f);
                p->setUniformLocationWith1f(p->getUniformLocationForName("u_pointSize"), 1.0f);
            },
            { { 64, 128, 191, 255 } } },
        // Premultiplied vertex colour inside the unit circle of the texture coordinates.
        DrawCase { "ShaderPositionLengthTextureColor", { 1.0f, 0.5f, 0.25f, 0.5f }, -1, nullptr,
            { { 128, 64, 32, 128 } } },
        // Texel colour with the mask's alpha times its own, unit 1 holding the mask.
        DrawCase { "Shader_ControlSwitch", { 1.0f, 0.5f, 0.25f, 1.0f }, 0,
            [](LKGLProgram* p) { p->setUniformLocationWith1i(p->getUniformLocationForName("u_mask"), 1); },
            { { 200, 50, 12, 32 } } },
        DrawCase { "kShader_LabelOutline", { 1.0f, 0.5f, 0.25f, 1.0f }, 0, nullptr, labelOutline() }),
    [](const ::testing::TestParamInfo<DrawCase>& info) {
        // The key plus the index keeps names unique, since the alpha-test key appears twice.
        return std::string(info.param.key) + "_" + std::to_string(info.index);
    });

// With a texture start of -1, the corners sit at a distance of sqrt(2) from (0, 0), outside the
// unit circle.
TEST_F(BuiltinDrawTest, CircleProgramLeavesTheCornersTransparent)
{
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    loadIdentityMatrices();
    lkGLBlendFunc(GL_ONE, GL_ZERO);
    draw(LKShaderCache::sharedShaderCache()->programForKey("ShaderPositionLengthTextureColor"), kColour, -1);
    // The corners are exactly transparent black, not the blue clear, so the program writes zero
    // there rather than discarding.
    EXPECT_TRUE(pixelNear(pixelAt(0, 0), Pixel { { 0, 0, 0, 0 } }, 0));
    EXPECT_TRUE(pixelNear(pixelAt(kSize - 1, kSize - 1), Pixel { { 0, 0, 0, 0 } }, 0));
    // Near the middle of one edge the coordinates stay inside the circle, so the opaque vertex
    // colour is drawn.
    EXPECT_TRUE(pixelNear(pixelAt(kSize / 2, 1), Pixel { { 255, 128, 64, 255 } }, 2));
}

} // namespace
