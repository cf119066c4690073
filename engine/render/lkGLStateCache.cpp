#include "render/lkGLStateCache.h"

#include "base/mxmath/mxGLMatrix.h"
#include "platform/LKCommon.h"
#include "render/LKGLProgram.h"
#include "render/lkGLExtensions.h"
#include "scene/LKDirector.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace lark {

namespace {

// Means "not known": no real GL name takes it, so the next change always reaches GL.
const GLuint kUnknown = static_cast<GLuint>(-1);
const GLenum kUnknownFactor = static_cast<GLenum>(-1);

struct StateCache {
    GLuint currentProgram = kUnknown;
    GLenum blendSource = kUnknownFactor;
    GLenum blendDestination = kUnknownFactor;
    GLuint boundTextures[kLKMaxActiveTexture];
    GLuint vao = 0;
    bool attribEnabled[3] = { false, false, false };

    StateCache() { reset(); }

    void reset()
    {
        currentProgram = kUnknown;
        blendSource = kUnknownFactor;
        blendDestination = kUnknownFactor;
        for (GLuint& texture : boundTextures)
            texture = kUnknown;
        vao = 0;
        for (bool& enabled : attribEnabled)
            enabled = false;
    }
};

StateCache s_cache;
lkGLStateCacheCalls s_calls = {};

// 16-bit indices reach 16,384 quads; Mesa's software renderer takes runs of half that about three
// times as fast per quad.
const unsigned int kMaxQuadsPerDraw = 8192;
const unsigned int kFirstBufferQuads = 256;

// Quads gathered for one draw call, already in eye space, and the GL buffers they are sent through.
struct QuadBatch {
    bool gathering = true;
    // GL ran out of memory growing the buffers: every quad is drawn on its own from then on.
    bool buffersFailed = false;
    bool failureLogged = false;
    unsigned int bufferLimitForTesting = 0;

    // The state the gathered quads are drawn with; meaningful while count is not 0.
    LKGLProgram* program = nullptr;
    GLuint texture = 0;
    GLenum blendSource = 0;
    GLenum blendDestination = 0;
    // Sent as "LK_PMatrix" when the batch opened.
    mxMat4 projection {};

    unsigned int count = 0;
    // Grows to the largest batch seen and stays, so that frames allocate nothing.
    std::vector<lkV3F_C4B_T2F_Quad> quads;

    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    // Quads both buffers hold.
    unsigned int bufferQuads = 0;
};

QuadBatch s_batch;

inline void flushQuadsIfAny()
{
    if (s_batch.count)
        lkGLFlushQuads();
}

void setAttribArray(GLuint index, bool enabled)
{
    if (s_cache.attribEnabled[index] == enabled)
        return;
    s_cache.attribEnabled[index] = enabled;
    if (enabled)
        glEnableVertexAttribArray(index);
    else
        glDisableVertexAttribArray(index);
    ++s_calls.vertexAttribArray;
}

} // namespace

void lkGLInvalidateStateCache()
{
    mxGLFreeAll();
    s_cache.reset();
    // The context the gathered quads and the buffers belonged to is gone or no longer known.
    s_batch.count = 0;
    s_batch.program = nullptr;
    s_batch.vertexBuffer = s_batch.indexBuffer = 0;
    s_batch.bufferQuads = 0;
    s_batch.buffersFailed = false;
    s_batch.failureLogged = false;
}

void lkGLUseProgram(GLuint program)
{
    if (program == s_cache.currentProgram)
        return;
    flushQuadsIfAny();
    s_cache.currentProgram = program;
    glUseProgram(program);
    ++s_calls.useProgram;
}

GLuint lkGLCurrentProgram()
{
    return s_cache.currentProgram;
}

void lkGLRestoreProgram(GLuint program)
{
    if (program != kUnknown)
        lkGLUseProgram(program);
}

void lkGLDeleteProgram(GLuint program)
{
    flushQuadsIfAny();
    if (program == s_cache.currentProgram)
        s_cache.currentProgram = kUnknown;
    glDeleteProgram(program);
}

void lkGLBlendFunc(GLenum sfactor, GLenum dfactor)
{
    if (sfactor == s_cache.blendSource && dfactor == s_cache.blendDestination)
        return;
    flushQuadsIfAny();
    s_cache.blendSource = sfactor;
    s_cache.blendDestination = dfactor;
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
    ++s_calls.blendFunc;
}

void lkGLBindTexture2D(GLuint textureId)
{
    lkGLBindTexture2DN(0, textureId);
}

void lkGLBindTexture2DN(GLuint textureUnit, GLuint textureId)
{
    if (textureUnit >= kLKMaxActiveTexture)
        return;
    if (s_cache.boundTextures[textureUnit] == textureId)
        return;
    flushQuadsIfAny();
    s_cache.boundTextures[textureUnit] = textureId;
    glActiveTexture(GL_TEXTURE0 + textureUnit);
    glBindTexture(GL_TEXTURE_2D, textureId);
    ++s_calls.bindTexture;
}

void lkGLDeleteTexture(GLuint textureId)
{
    flushQuadsIfAny();
    // GL unbinds it from every unit, and may hand its name to the next new texture: a binding left
    // cached on any unit would then skip binding that texture there.
    for (GLuint& bound : s_cache.boundTextures) {
        if (bound == textureId)
            bound = kUnknown;
    }
    glDeleteTextures(1, &textureId);
}

void lkGLBindVAO(GLuint vaoId)
{
    if (s_cache.vao == vaoId)
        return;
    flushQuadsIfAny();
    s_cache.vao = vaoId;
    lkGLBindVertexArray(vaoId);
    ++s_calls.bindVAO;
}

void lkGLEnableVertexAttribs(unsigned int flags)
{
    // The caller is about to point the arrays elsewhere and draw.
    flushQuadsIfAny();
    lkGLBindVAO(0);
    setAttribArray(kLKVertexAttrib_Position, (flags & kLKVertexAttribFlag_Position) != 0);
    setAttribArray(kLKVertexAttrib_Color, (flags & kLKVertexAttribFlag_Color) != 0);
    setAttribArray(kLKVertexAttrib_TexCoords, (flags & kLKVertexAttribFlag_TexCoords) != 0);
}

void lkGLEnable(lkGLServerState) { }

void lkSetProjectionMatrixDirty() { }

// Gathering quads

namespace {

bool isAffine(const float* m)
{
    return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

inline void moveVertex(const float* m, const lkV3F_C4B_T2F& in, lkV3F_C4B_T2F& out)
{
    const float x = in.vertices.x;
    const float y = in.vertices.y;
    const float z = in.vertices.z;
    out.vertices.x = m[0] * x + m[4] * y + m[8] * z + m[12];
    out.vertices.y = m[1] * x + m[5] * y + m[9] * z + m[13];
    out.vertices.z = m[2] * x + m[6] * y + m[10] * z + m[14];
    out.colors = in.colors;
    out.texCoords = in.texCoords;
}

// Quads from client memory, one draw call each, with the current program, textures and blending.
void drawQuadsOneByOne(const lkV3F_C4B_T2F_Quad* quads, unsigned int count)
{
    const GLsizei stride = sizeof(lkV3F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(quads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(
        kLKVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(lkV3F_C4B_T2F, vertices));
    glVertexAttribPointer(
        kLKVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(lkV3F_C4B_T2F, texCoords));
    glVertexAttribPointer(
        kLKVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(lkV3F_C4B_T2F, colors));
    for (unsigned int i = 0; i < count; ++i) {
        // Top-left, bottom-left, top-right, bottom-right make a strip.
        glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(i * 4), 4);
        ++g_uNumberOfDraws;
    }
}

void drawQuadAlone(
    LKGLProgram* program, GLenum blendSource, GLenum blendDestination, GLuint textureId, const lkV3F_C4B_T2F_Quad& quad)
{
    lkGLFlushQuads();
    program->use();
    program->setUniformsForBuiltins();
    lkGLBlendFunc(blendSource, blendDestination);
    lkGLBindTexture2D(textureId);
    lkGLEnableVertexAttribs(kLKVertexAttribFlag_PosColorTex);
    drawQuadsOneByOne(&quad, 1);
}

// Makes the state the next gathered quads are drawn with current: their vertices are in eye space,
// so the model-view is the identity.
void openBatch(LKGLProgram* program, GLenum blendSource, GLenum blendDestination, GLuint textureId,
    const mxMat4& projection)
{
    program->use();
    mxMat4 identity;
    mxMat4Identity(&identity);
    program->setUniformsForBuiltins(projection, identity);
    lkGLBlendFunc(blendSource, blendDestination);
    lkGLBindTexture2D(textureId);
    lkGLEnableVertexAttribs(kLKVertexAttribFlag_PosColorTex);

    s_batch.program = program;
    s_batch.texture = textureId;
    s_batch.blendSource = blendSource;
    s_batch.blendDestination = blendDestination;
    s_batch.projection = projection;
}

// Buffers that hold at least count quads, grown by doubling; false when GL has no memory for them.
bool reserveBuffers(unsigned int count)
{
    QuadBatch& batch = s_batch;
    if (count <= batch.bufferQuads)
        return true;
    unsigned int quads = std::max(kFirstBufferQuads, batch.bufferQuads);
    while (quads < count)
        quads *= 2;
    quads = std::min(quads, kMaxQuadsPerDraw);

    bool outOfMemory = batch.bufferLimitForTesting && quads > batch.bufferLimitForTesting;
    if (!outOfMemory) {
        if (!batch.vertexBuffer)
            glGenBuffers(1, &batch.vertexBuffer);
        if (!batch.indexBuffer)
            glGenBuffers(1, &batch.indexBuffer);
        std::vector<GLushort> indices(static_cast<size_t>(quads) * 6);
        for (unsigned int i = 0; i < quads; ++i) {
            const GLushort first = static_cast<GLushort>(i * 4);
            GLushort* six = &indices[static_cast<size_t>(i) * 6];
            six[0] = first;
            six[1] = static_cast<GLushort>(first + 1);
            six[2] = static_cast<GLushort>(first + 2);
            six[3] = static_cast<GLushort>(first + 3);
            six[4] = static_cast<GLushort>(first + 2);
            six[5] = static_cast<GLushort>(first + 1);
        }
        // An error left by earlier calls would hide the one asked about below.
        while (glGetError() != GL_NO_ERROR) { }
        glBindBuffer(GL_ARRAY_BUFFER, batch.vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads * sizeof(lkV3F_C4B_T2F_Quad)), nullptr,
            GL_STREAM_DRAW);
        outOfMemory = glGetError() == GL_OUT_OF_MEMORY;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
            indices.data(), GL_STATIC_DRAW);
        outOfMemory = glGetError() == GL_OUT_OF_MEMORY || outOfMemory;
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    if (outOfMemory) {
        if (!batch.failureLogged) {
            batch.failureLogged = true;
            LKLog("lkGLFlushQuads: no GL memory for a buffer of %u quads; quads are drawn one by one from now on",
                quads);
        }
        return false;
    }
    batch.bufferQuads = quads;
    return true;
}

} // namespace

void lkGLDrawQuad(LKGLProgram* program, GLenum blendSource, GLenum blendDestination, GLuint textureId,
    const lkV3F_C4B_T2F_Quad& quad)
{
    if (!program)
        return;
    QuadBatch& batch = s_batch;
    mxMat4 modelView;
    mxGLGetMatrix(GL_MODELVIEW, &modelView);
    const float* m = modelView.mat;
    if (!batch.gathering || batch.buffersFailed || !program->gathersQuads() || !isAffine(m)) {
        drawQuadAlone(program, blendSource, blendDestination, textureId, quad);
        return;
    }

    // Code that loads another projection need not touch GL until it draws.
    mxMat4 projection;
    mxGLGetMatrix(GL_PROJECTION, &projection);
    if (batch.count == 0 || batch.count == kMaxQuadsPerDraw || program != batch.program
        || textureId != batch.texture || blendSource != batch.blendSource
        || blendDestination != batch.blendDestination
        || std::memcmp(projection.mat, batch.projection.mat, sizeof(projection.mat)) != 0) {
        lkGLFlushQuads();
        openBatch(program, blendSource, blendDestination, textureId, projection);
    }

    if (batch.count == batch.quads.size())
        batch.quads.resize(std::max<size_t>(kFirstBufferQuads, batch.quads.size() * 2));
    lkV3F_C4B_T2F_Quad& out = batch.quads[batch.count++];
    moveVertex(m, quad.tl, out.tl);
    moveVertex(m, quad.bl, out.bl);
    moveVertex(m, quad.tr, out.tr);
    moveVertex(m, quad.br, out.br);
}

void lkGLFlushQuads()
{
    QuadBatch& batch = s_batch;
    if (batch.count == 0)
        return;
    // Closed before anything reaches GL, so that nothing below sends it again. The state it needs is
    // current: whatever changes it flushes first.
    const unsigned int count = batch.count;
    batch.count = 0;

    if (!batch.buffersFailed && !reserveBuffers(count))
        batch.buffersFailed = true;
    if (batch.buffersFailed) {
        drawQuadsOneByOne(batch.quads.data(), count);
        return;
    }

    const GLsizei stride = sizeof(lkV3F_C4B_T2F);
    glBindBuffer(GL_ARRAY_BUFFER, batch.vertexBuffer);
    // A fresh store each time, so that GL need not wait for the draw that reads the last one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.bufferQuads * sizeof(lkV3F_C4B_T2F_Quad)),
        nullptr, GL_STREAM_DRAW);
    glBufferSubData(
        GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(lkV3F_C4B_T2F_Quad)), batch.quads.data());
    glVertexAttribPointer(kLKVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
        reinterpret_cast<const void*>(offsetof(lkV3F_C4B_T2F, vertices)));
    glVertexAttribPointer(kLKVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
        reinterpret_cast<const void*>(offsetof(lkV3F_C4B_T2F, texCoords)));
    glVertexAttribPointer(kLKVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
        reinterpret_cast<const void*>(offsetof(lkV3F_C4B_T2F, colors)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.indexBuffer);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr);
    // Others point arrays at client memory and draw unindexed without unbinding first.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ++g_uNumberOfDraws;
}

void lkGLSetQuadGathering(bool enabled)
{
    lkGLFlushQuads();
    s_batch.gathering = enabled;
}

bool lkGLIsQuadGathering()
{
    return s_batch.gathering;
}

unsigned int lkGLPendingQuads()
{
    return s_batch.count;
}

void lkGLSetQuadBufferLimitForTesting(unsigned int quads)
{
    s_batch.bufferLimitForTesting = quads;
}

const lkGLStateCacheCalls& lkGLStateCacheIssuedCalls()
{
    return s_calls;
}

} // namespace lark
