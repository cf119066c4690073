#include "scene/LKGrabber.h"

#include "render/LKTexture2D.h"

#include <GLES2/gl2.h>

namespace lark {

LKGrabber::LKGrabber()
    : m_FBO(0)
    , m_oldFBO(0)
    , m_oldClearColor { 0.0f, 0.0f, 0.0f, 0.0f }
{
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
}

bool LKGrabber::grab(LKTexture2D* texture)
{
    if (!texture || !m_FBO)
        return false;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return status == GL_FRAMEBUFFER_COMPLETE;
}

void LKGrabber::beforeRender(LKTexture2D*)
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FBO);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_oldClearColor);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void LKGrabber::afterRender(LKTexture2D*)
{
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFBO));
    glClearColor(m_oldClearColor[0], m_oldClearColor[1], m_oldClearColor[2], m_oldClearColor[3]);
}

} // namespace lark
