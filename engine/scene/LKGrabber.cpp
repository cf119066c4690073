/*
 * Renders into a texture by binding a framebuffer object the grabber owns, with the texture as its
 * colour attachment and, when a stencil format is called for, a depth and stencil renderbuffer of
 * the texture's size. grab sets up the attachments once and leaves the earlier binding in place.
 * beforeRender and afterRender then bracket each redirected drawing pass, saving and restoring the
 * prior framebuffer binding, the clear colour and the outer clips. The two must be called in
 * pairs, since a second beforeRender would overwrite the saved binding and colour.
 */
#include "scene/LKGrabber.h"

#include "render/LKStencilLayers.h"
#include "render/LKTexture2D.h"

#include <GLES2/gl2.h>

namespace lark {

LKGrabber::LKGrabber()
    : m_FBO(0)
    , m_oldFBO(0)
    , m_oldClearColor { 0.0f, 0.0f, 0.0f, 0.0f }
    , m_depthStencilBuffer(0)
    , m_outerClips {}
{
    // A name of 0 from a failed generation makes grab refuse every texture.
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    m_FBO = framebuffer;
}

LKGrabber::~LKGrabber()
{
    if (m_FBO) {
        GLuint framebuffer = m_FBO;
        glDeleteFramebuffers(1, &framebuffer);
    }
    if (m_depthStencilBuffer) {
        GLuint renderbuffer = m_depthStencilBuffer;
        glDeleteRenderbuffers(1, &renderbuffer);
    }
}

bool LKGrabber::grab(LKTexture2D* texture)
{
    if (!texture || !m_FBO)
        return false;
    // The binding is restored before returning, so grab never changes which framebuffer later
    // drawing goes to.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // Clips in the grabbed drawing need a stencil of their own when the frame buffer it stands in
    // for has one.
    const unsigned int depthStencil = LKStencilLayers::copyDepthStencilFormat();
    glBindFramebuffer(GL_FRAMEBUFFER, m_FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    // Must follow the bind: attachDepthStencil attaches to whatever framebuffer is bound.
    attachDepthStencil(depthStencil, texture);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // A driver that cannot draw into that format still grabs, without clips.
    if (status != GL_FRAMEBUFFER_COMPLETE && m_depthStencilBuffer) {
        attachDepthStencil(0, texture);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return status == GL_FRAMEBUFFER_COMPLETE;
}

void LKGrabber::attachDepthStencil(unsigned int format, LKTexture2D* texture)
{
    GLuint renderbuffer = m_depthStencilBuffer;
    // Both attachment points are cleared before the old renderbuffer is deleted, so a retry with
    // format 0 leaves the framebuffer with colour only.
    if (renderbuffer) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &renderbuffer);
        m_depthStencilBuffer = 0;
    }
    if (!format)
        return;
    // The renderbuffer binding is saved and restored so other code keeps its bound renderbuffer.
    GLint oldRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRenderbuffer);
    glGenRenderbuffers(1, &renderbuffer);
    m_depthStencilBuffer = renderbuffer;
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // Every attachment takes the texture's whole size.
    glRenderbufferStorage(GL_RENDERBUFFER, format, static_cast<GLsizei>(texture->getPixelsWide()),
        static_cast<GLsizei>(texture->getPixelsHigh()));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRenderbuffer));
}

void LKGrabber::beforeRender(LKTexture2D*)
{
    // Saved here rather than in grab, so afterRender returns to whatever was bound at the start of
    // this pass.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FBO);
    m_outerClips.suspend();
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_oldClearColor);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | (m_depthStencilBuffer ? GL_STENCIL_BUFFER_BIT : 0));
}

void LKGrabber::afterRender(LKTexture2D*)
{
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFBO));
    m_outerClips.resume();
    glClearColor(m_oldClearColor[0], m_oldClearColor[1], m_oldClearColor[2], m_oldClearColor[3]);
}

} // namespace lark
