#include "render/lkGLStateCache.h"

#include "base/mxmath/mxGLMatrix.h"
#include "platform/LKCommon.h"
#include "render/LKGLProgram.h"
#include "render/lkGLExtensions.h"
#include "scene/LKDirector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
const unsigned int kMaxQuadsPerDraw = kLKMaxGatheredQuadsPerDraw;
static_assert(kMaxQuadsPerDraw * 4 <= 65536, "16-bit indices");
const unsigned int kFirstBufferQuads = 256;

// A gathered vertex: its position already in clip coordinates, computed from the quad's vertex
// exactly as the vertex shader would have computed it, so that the quad covers the same pixels and
// samples the same texels as when drawn on its own. Perspective needs w.
struct GatheredVertex {
    GLfloat position[4];
    lkColor4B colors;
    lkTex2F texCoords;
};

struct GatheredQuad {
    GatheredVertex tl;
    GatheredVertex bl;
    GatheredVertex tr;
    GatheredVertex br;
};

// Quads gathered for one draw call and the GL buffers they are sent through.
struct QuadBatch {
    bool gathering = true;
    // GL ran out of memory for the buffers: every quad is drawn on its own from then on.
    bool buffersFailed = false;
    bool failureLogged = false;
    unsigned int bufferLimitForTesting = 0;

    // The state the gathered quads are drawn with; meaningful while count is not 0.
    LKGLProgram* program = nullptr;
    GLuint texture = 0;
    GLenum blendSource = 0;
    GLenum blendDestination = 0;

    unsigned int count = 0;
    // Grows to the largest batch seen and stays, so that frames allocate nothing.
    std::vector<GatheredQuad> quads;

    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    // Quads both buffers hold.
    unsigned int bufferQuads = 0;
};

QuadBatch s_batch;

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
    lkGLFlushQuads();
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
    lkGLFlushQuads();
    if (program == s_cache.currentProgram)
        s_cache.currentProgram = kUnknown;
    glDeleteProgram(program);
}

void lkGLBlendFunc(GLenum sfactor, GLenum dfactor)
{
    if (sfactor == s_cache.blendSource && dfactor == s_cache.blendDestination)
        return;
    lkGLFlushQuads();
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
    lkGLFlushQuads();
    s_cache.boundTextures[textureUnit] = textureId;
    glActiveTexture(GL_TEXTURE0 + textureUnit);
    glBindTexture(GL_TEXTURE_2D, textureId);
    ++s_calls.bindTexture;
}

void lkGLDeleteTexture(GLuint textureId)
{
    lkGLFlushQuads();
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
    lkGLFlushQuads();
    s_cache.vao = vaoId;
    lkGLBindVertexArray(vaoId);
    ++s_calls.bindVAO;
}

void lkGLEnableVertexAttribs(unsigned int flags)
{
    // The caller is about to point the arrays elsewhere and draw.
    lkGLFlushQuads();
    lkGLBindVAO(0);
    setAttribArray(kLKVertexAttrib_Position, (flags & kLKVertexAttribFlag_Position) != 0);
    setAttribArray(kLKVertexAttrib_Color, (flags & kLKVertexAttribFlag_Color) != 0);
    setAttribArray(kLKVertexAttrib_TexCoords, (flags & kLKVertexAttribFlag_TexCoords) != 0);
}

void lkGLEnable(lkGLServerState) { }

void lkSetProjectionMatrixDirty() { }

// Gathering quads

namespace {

typedef GLfloat Column __attribute__((vector_size(16)));

// "LK_MVPMatrix * a_position" with w = 1, as the shader computes it: each column times its
// coordinate, summed from the first column on, every step rounded on its own (this file is built
// without fused multiply-adds). A different order or the model-view and projection applied one after
// the other round differently, and an edge or texel boundary on a pixel centre then moves a pixel.
inline void moveVertex(const Column* mvp, const lkV3F_C4B_T2F& in, GatheredVertex& out)
{
    const Column position
        = ((mvp[0] * in.vertices.x + mvp[1] * in.vertices.y) + mvp[2] * in.vertices.z) + mvp[3];
    std::memcpy(out.position, &position, sizeof(out.position));
    out.colors = in.colors;
    out.texCoords = in.texCoords;
}

// Where a vertex keeps what the three arrays read.
struct VertexLayout {
    GLsizei stride;
    GLint positionSize;
    size_t position;
    size_t colors;
    size_t texCoords;
};

const VertexLayout kQuadLayout = { sizeof(lkV3F_C4B_T2F), 3, offsetof(lkV3F_C4B_T2F, vertices),
    offsetof(lkV3F_C4B_T2F, colors), offsetof(lkV3F_C4B_T2F, texCoords) };
const VertexLayout kGatheredLayout = { sizeof(GatheredVertex), 4, offsetof(GatheredVertex, position),
    offsetof(GatheredVertex, colors), offsetof(GatheredVertex, texCoords) };

// Points the arrays at vertices from base: a client address, or null for the bound array buffer.
void pointArrays(const VertexLayout& layout, const char* base)
{
    // An offset from null names a place in the buffer; pointer arithmetic on null is not allowed.
    const auto at = [base](size_t offset) {
        return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + offset);
    };
    glVertexAttribPointer(kLKVertexAttrib_Position, layout.positionSize, GL_FLOAT, GL_FALSE, layout.stride,
        at(layout.position));
    glVertexAttribPointer(
        kLKVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, layout.stride, at(layout.texCoords));
    glVertexAttribPointer(
        kLKVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, layout.stride, at(layout.colors));
}

// Quads from client memory, one draw call each, with the current program, textures and blending.
void drawQuadsOneByOne(const VertexLayout& layout, const void* quads, unsigned int count)
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    pointArrays(layout, static_cast<const char*>(quads));
    for (unsigned int i = 0; i < count; ++i) {
        // Top-left, bottom-left, top-right, bottom-right make a strip.
        glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(i * 4), 4);
        ++g_uNumberOfDraws;
    }
}

void drawQuadAlone(LKGLProgram* program, GLenum blendSource, GLenum blendDestination, GLuint textureId,
    const lkV3F_C4B_T2F_Quad& quad)
{
    lkGLFlushQuads();
    program->use();
    program->setUniformsForBuiltins();
    lkGLBlendFunc(blendSource, blendDestination);
    lkGLBindTexture2D(textureId);
    lkGLEnableVertexAttribs(kLKVertexAttribFlag_PosColorTex);
    drawQuadsOneByOne(kQuadLayout, &quad, 1);
}

// Makes the state the next gathered quads are drawn with current: their vertices are in clip
// coordinates, so the projection and the model-view are the identity.
void openBatch(LKGLProgram* program, GLenum blendSource, GLenum blendDestination, GLuint textureId)
{
    program->use();
    mxMat4 identity;
    mxMat4Identity(&identity);
    program->setUniformsForBuiltins(identity, identity);
    lkGLBlendFunc(blendSource, blendDestination);
    lkGLBindTexture2D(textureId);
    lkGLEnableVertexAttribs(kLKVertexAttribFlag_PosColorTex);

    s_batch.program = program;
    s_batch.texture = textureId;
    s_batch.blendSource = blendSource;
    s_batch.blendDestination = blendDestination;
}

// Clears what earlier calls left, which would hide the error asked about next. Bounded: a lost
// context may report itself on every call.
void clearGLErrors()
{
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) { }
}

// Every quad is drawn on its own from now on; said once.
void noMemoryForBuffers(unsigned int quads)
{
    s_batch.buffersFailed = true;
    if (s_batch.failureLogged)
        return;
    s_batch.failureLogged = true;
    LKLog("lkGLFlushQuads: no GL memory for a buffer of %u quads; quads are drawn one by one from now on",
        quads);
}

bool failsForTesting(unsigned int quads)
{
    return s_batch.bufferLimitForTesting && quads > s_batch.bufferLimitForTesting;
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

    bool outOfMemory = failsForTesting(quads);
    if (!outOfMemory) {
        if (!batch.vertexBuffer)
            glGenBuffers(1, &batch.vertexBuffer);
        if (!batch.indexBuffer)
            glGenBuffers(1, &batch.indexBuffer);
        std::vector<GLushort> indices(static_cast<size_t>(quads) * 6);
        for (unsigned int i = 0; i < quads; ++i) {
            const GLushort first = static_cast<GLushort>(i * 4);
            GLushort* six = &indices[static_cast<size_t>(i) * 6];
            // The two triangles of the quad's strip, each with its vertices in the strip's order: the
            // rasteriser interpolates from a triangle's first vertex, and another order rounds texture
            // coordinates differently.
            six[0] = first;
            six[1] = static_cast<GLushort>(first + 1);
            six[2] = static_cast<GLushort>(first + 2);
            six[3] = static_cast<GLushort>(first + 2);
            six[4] = static_cast<GLushort>(first + 1);
            six[5] = static_cast<GLushort>(first + 3);
        }
        clearGLErrors();
        glBindBuffer(GL_ARRAY_BUFFER, batch.vertexBuffer);
        glBufferData(
            GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads * sizeof(GatheredQuad)), nullptr, GL_STREAM_DRAW);
        outOfMemory = glGetError() == GL_OUT_OF_MEMORY;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
            indices.data(), GL_STATIC_DRAW);
        outOfMemory = glGetError() == GL_OUT_OF_MEMORY || outOfMemory;
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    if (outOfMemory) {
        noMemoryForBuffers(quads);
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
    if (!batch.gathering || batch.buffersFailed || !program->gathersQuads()) {
        drawQuadAlone(program, blendSource, blendDestination, textureId, quad);
        return;
    }

    if (batch.count == 0 || batch.count == kMaxQuadsPerDraw || program != batch.program
        || textureId != batch.texture || blendSource != batch.blendSource
        || blendDestination != batch.blendDestination) {
        lkGLFlushQuads();
        openBatch(program, blendSource, blendDestination, textureId);
    }

    // The matrix the quad's own draw call would send as "LK_MVPMatrix", made the same way.
    mxMat4 projection;
    mxMat4 modelView;
    mxMat4 modelViewProjection;
    mxGLGetMatrix(GL_PROJECTION, &projection);
    mxGLGetMatrix(GL_MODELVIEW, &modelView);
    mxMat4Multiply(&modelViewProjection, &projection, &modelView);
    Column mvp[4];
    std::memcpy(mvp, modelViewProjection.mat, sizeof(mvp));

    if (batch.count == batch.quads.size())
        batch.quads.resize(std::max<size_t>(kFirstBufferQuads, batch.quads.size() * 2));
    GatheredQuad& out = batch.quads[batch.count++];
    moveVertex(mvp, quad.tl, out.tl);
    moveVertex(mvp, quad.bl, out.bl);
    moveVertex(mvp, quad.tr, out.tr);
    moveVertex(mvp, quad.br, out.br);
}

namespace {

// Kept out of line: lkGLFlushQuads runs before every GL call that draws or changes state, and with
// nothing gathered it should cost a test and a return.
__attribute__((noinline)) void sendQuads()
{
    QuadBatch& batch = s_batch;
    // Closed before anything reaches GL, so that nothing below sends it again. The state it needs is
    // current: whatever changes it flushes first.
    const unsigned int count = batch.count;
    batch.count = 0;

    if (!batch.buffersFailed && reserveBuffers(count)) {
        glBindBuffer(GL_ARRAY_BUFFER, batch.vertexBuffer);
        // A fresh store each time, so that GL need not wait for the draw that reads the last one. It is
        // an allocation like any other, and may fail.
        bool outOfMemory = failsForTesting(batch.bufferQuads);
        if (!outOfMemory) {
            clearGLErrors();
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.bufferQuads * sizeof(GatheredQuad)),
                nullptr, GL_STREAM_DRAW);
            outOfMemory = glGetError() == GL_OUT_OF_MEMORY;
        }
        if (outOfMemory) {
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            noMemoryForBuffers(batch.bufferQuads);
        }
    }
    if (batch.buffersFailed) {
        drawQuadsOneByOne(kGatheredLayout, batch.quads.data(), count);
        return;
    }

    glBufferSubData(
        GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(GatheredQuad)), batch.quads.data());
    pointArrays(kGatheredLayout, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.indexBuffer);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr);
    // Others point arrays at client memory and draw unindexed without unbinding first.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ++g_uNumberOfDraws;
}

} // namespace

void lkGLFlushQuads()
{
    if (s_batch.count)
        sendQuads();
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
