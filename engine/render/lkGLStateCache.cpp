#include "render/lkGLStateCache.h"

#include "base/mxmath/mxGLMatrix.h"
#include "render/lkGLExtensions.h"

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
}

void lkGLUseProgram(GLuint program)
{
    if (program == s_cache.currentProgram)
        return;
    s_cache.currentProgram = program;
    glUseProgram(program);
    ++s_calls.useProgram;
}

void lkGLDeleteProgram(GLuint program)
{
    if (program == s_cache.currentProgram)
        s_cache.currentProgram = kUnknown;
    glDeleteProgram(program);
}

void lkGLBlendFunc(GLenum sfactor, GLenum dfactor)
{
    if (sfactor == s_cache.blendSource && dfactor == s_cache.blendDestination)
        return;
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
    s_cache.boundTextures[textureUnit] = textureId;
    glActiveTexture(GL_TEXTURE0 + textureUnit);
    glBindTexture(GL_TEXTURE_2D, textureId);
    ++s_calls.bindTexture;
}

void lkGLDeleteTexture(GLuint textureId)
{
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
    s_cache.vao = vaoId;
    lkGLBindVertexArray(vaoId);
    ++s_calls.bindVAO;
}

void lkGLEnableVertexAttribs(unsigned int flags)
{
    lkGLBindVAO(0);
    setAttribArray(kLKVertexAttrib_Position, (flags & kLKVertexAttribFlag_Position) != 0);
    setAttribArray(kLKVertexAttrib_Color, (flags & kLKVertexAttribFlag_Color) != 0);
    setAttribArray(kLKVertexAttrib_TexCoords, (flags & kLKVertexAttribFlag_TexCoords) != 0);
}

void lkGLEnable(lkGLServerState) { }

void lkSetProjectionMatrixDirty() { }

const lkGLStateCacheCalls& lkGLStateCacheIssuedCalls()
{
    return s_calls;
}

} // namespace lark
