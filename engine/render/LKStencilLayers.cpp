/*
 * Hands out stencil bits to nested clips through one shared layer counter, and saves and restores
 * the GL stencil state a clip touches. The window's stencil depth is read once into a static and
 * compared with the bound frame buffer's on each clip. enter and leave must be paired around each
 * clip that enter accepted. LKStencilOuterClips parks the counter and the stencil test while
 * drawing goes to another frame buffer, and puts both back afterwards.
 */
#include "render/LKStencilLayers.h"

#include "platform/LKCommon.h"

#include <GLES2/gl2ext.h>

namespace lark {

namespace {

// Stays -1 until readBits runs; 0 means the window has no stencil.
GLint s_stencilBits = -1;
bool s_stencilBitsRead = false;
// -1 means no clip is active, so the first clip takes bit 0.
GLint s_currentLayer = -1;
bool s_saidNoTargetStencil = false;

GLint boundStencilBits()
{
    GLint bits = 0;
    // In OpenGL ES 2 this reports the frame buffer bound now, not always the window's.
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    return bits;
}

} // namespace

int LKStencilLayers::bits()
{
    return s_stencilBits;
}

void LKStencilLayers::readBits()
{
    s_stencilBits = boundStencilBits();
    s_stencilBitsRead = true;
    // Reading again lets the missing-stencil message in targetBits be logged once more.
    s_saidNoTargetStencil = false;
}

void LKStencilLayers::readBitsOnce()
{
    if (!s_stencilBitsRead)
        readBits();
}

int LKStencilLayers::targetBits()
{
    // A window without stencil never clips, as it always did, without a word.
    if (s_stencilBits < 1)
        return s_stencilBits;
    const GLint bits = boundStencilBits();
    if (bits < 1 && !s_saidNoTargetStencil) {
        s_saidNoTargetStencil = true;
        LKLog("clipping: the framebuffer drawn into has no stencil buffer; what is clipped there is drawn "
              "unclipped");
    }
    return bits;
}

unsigned int LKStencilLayers::copyDepthStencilFormat()
{
    return boundStencilBits() > 0 ? GL_DEPTH24_STENCIL8_OES : 0;
}

bool LKStencilLayers::enter(int targetBits, GLuint& mask, GLuint& maskUpToHere)
{
    // Masks are 32 bits wide, so a deeper stencil buffer is used only that far.
    if (targetBits < 1 || s_currentLayer + 1 >= targetBits || s_currentLayer + 1 >= 32)
        return false;
    ++s_currentLayer;
    mask = 1u << s_currentLayer;
    // All bits up to and including this one: for layer 1, mask 0x2 gives 0x3.
    maskUpToHere = mask | (mask - 1);
    return true;
}

void LKStencilLayers::leave()
{
    // Undoes one accepted enter; calling it after a failed enter would release an outer clip's
    // bit. It never drops below -1.
    if (s_currentLayer >= 0)
        --s_currentLayer;
}

int LKStencilLayers::currentLayer()
{
    return s_currentLayer;
}

void LKStencilState::save()
{
    enabled = glIsEnabled(GL_STENCIL_TEST);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
    glGetIntegerv(GL_STENCIL_FUNC, &func);
    glGetIntegerv(GL_STENCIL_REF, &ref);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &valueMask);
    glGetIntegerv(GL_STENCIL_FAIL, &fail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &passDepthFail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &passDepthPass);
}

void LKStencilState::beginWriting(GLuint mask)
{
    save();
    glEnable(GL_STENCIL_TEST);
    glStencilMask(mask);
    depthWriteMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask);
    glDepthMask(GL_FALSE);
}

void LKStencilState::drawInto(GLuint mask, bool set) const
{
    // GL_NEVER makes every fragment fail the test, so nothing reaches the colour buffer and only
    // the fail operation writes: REPLACE stores the reference value's bit, limited by the write
    // mask, while ZERO clears it.
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
    glStencilOp(set ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
}

void LKStencilState::showContent(GLuint maskUpToHere) const
{
    glDepthMask(depthWriteMask);
    // Passes only where every bit from 0 to this layer is set; higher bits are masked out of the
    // comparison.
    glStencilFunc(GL_EQUAL, static_cast<GLint>(maskUpToHere), maskUpToHere);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void LKStencilState::restore() const
{
    glStencilFunc(static_cast<GLenum>(func), ref, static_cast<GLuint>(valueMask));
    glStencilOp(
        static_cast<GLenum>(fail), static_cast<GLenum>(passDepthFail), static_cast<GLenum>(passDepthPass));
    glStencilMask(static_cast<GLuint>(writeMask));
    // The test is turned off only when it was off before beginWriting; otherwise it is already on.
    // The depth write mask is not touched here because showContent has already restored it.
    if (!enabled)
        glDisable(GL_STENCIL_TEST);
}

void LKStencilOuterClips::suspend()
{
    enabled = glIsEnabled(GL_STENCIL_TEST);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
    // The clips' layer is saved and then reset to -1, so clips in the new target start again at
    // bit 0.
    layer = s_currentLayer;
    if (enabled)
        glDisable(GL_STENCIL_TEST);
    // An all-ones write mask lets a stencil clear in the new target reach every bit.
    glStencilMask(~0u);
    s_currentLayer = -1;
}

void LKStencilOuterClips::resume() const
{
    s_currentLayer = layer;
    glStencilMask(static_cast<GLuint>(writeMask));
    if (enabled)
        glEnable(GL_STENCIL_TEST);
}

} // namespace lark
