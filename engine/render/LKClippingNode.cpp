#include "render/LKClippingNode.h"

#include "base/LKArray.h"
#include "base/mxmath/mxGLMatrix.h"
#include "render/LKDrawingPrimitives.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/lkGLStateCache.h"
#include "scene/LKDirector.h"

#include <GLES2/gl2.h>

namespace lark {

namespace {

// The frame buffer's stencil bits, read when the first clipping node is initialised.
GLint s_stencilBits = -1;
bool s_stencilBitsRead = false;
// The stencil bit of the innermost clipping node being drawn.
GLint s_currentLayer = -1;

// The replacement program stays on the stencil's subtree after the frame.
void setProgram(LKNode* node, LKGLProgram* program)
{
    node->setShaderProgram(program);
    LKArray* children = node->getChildren();
    if (!children)
        return;
    LKObject* child = nullptr;
    LKARRAY_FOREACH(children, child)
    {
        setProgram(static_cast<LKNode*>(child), program);
    }
}

// What the clipping node changes and puts back afterwards.
struct StencilState {
    GLboolean enabled;
    GLint writeMask;
    GLint func;
    GLint ref;
    GLint valueMask;
    GLint fail;
    GLint passDepthFail;
    GLint passDepthPass;

    void save()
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

    void restore() const
    {
        glStencilFunc(static_cast<GLenum>(func), ref, static_cast<GLuint>(valueMask));
        glStencilOp(static_cast<GLenum>(fail), static_cast<GLenum>(passDepthFail),
            static_cast<GLenum>(passDepthPass));
        glStencilMask(static_cast<GLuint>(writeMask));
        if (!enabled)
            glDisable(GL_STENCIL_TEST);
    }
};

} // namespace

LKClippingNode* LKClippingNode::create()
{
    return create(nullptr);
}

LKClippingNode* LKClippingNode::create(LKNode* stencil)
{
    LKClippingNode* node = new LKClippingNode();
    if (node->init(stencil)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

LKClippingNode::LKClippingNode()
    : m_pStencil(nullptr)
    , m_fAlphaThreshold(0.0f)
    , m_bInverted(false)
{
}

LKClippingNode::~LKClippingNode()
{
    if (m_pStencil)
        m_pStencil->release();
}

bool LKClippingNode::init()
{
    return init(nullptr);
}

bool LKClippingNode::init(LKNode* stencil)
{
    setStencil(stencil);
    m_fAlphaThreshold = 1.0f;
    m_bInverted = false;
    if (!s_stencilBitsRead) {
        glGetIntegerv(GL_STENCIL_BITS, &s_stencilBits);
        s_stencilBitsRead = true;
    }
    return true;
}

void LKClippingNode::setStencil(LKNode* stencil)
{
    if (stencil)
        stencil->retain();
    if (m_pStencil)
        m_pStencil->release();
    m_pStencil = stencil;
}

void LKClippingNode::onEnter()
{
    LKNode::onEnter();
    if (m_pStencil)
        m_pStencil->onEnter();
}

void LKClippingNode::onEnterTransitionDidFinish()
{
    LKNode::onEnterTransitionDidFinish();
    if (m_pStencil)
        m_pStencil->onEnterTransitionDidFinish();
}

void LKClippingNode::onExitTransitionDidStart()
{
    if (m_pStencil)
        m_pStencil->onExitTransitionDidStart();
    LKNode::onExitTransitionDidStart();
}

void LKClippingNode::onExit()
{
    if (m_pStencil)
        m_pStencil->onExit();
    LKNode::onExit();
}

void LKClippingNode::visit()
{
    // Without a stencil buffer nothing can clip.
    if (s_stencilBits < 1) {
        LKNode::visit();
        return;
    }
    if (!m_pStencil || !m_pStencil->isVisible()) {
        if (m_bInverted)
            LKNode::visit();
        return;
    }
    // Every bit is taken by the clipping nodes around this one. Masks are 32 bits wide, so a deeper
    // stencil buffer is used only that far.
    if (s_currentLayer + 1 >= s_stencilBits || s_currentLayer + 1 >= 32) {
        LKNode::visit();
        return;
    }

    ++s_currentLayer;
    const GLuint layerMask = 1u << s_currentLayer;
    const GLuint maskUpToHere = layerMask | (layerMask - 1);

    // What was drawn before is drawn without this node's stencil steps.
    lkGLFlushQuads();
    StencilState saved;
    saved.save();

    glEnable(GL_STENCIL_TEST);
    glStencilMask(layerMask);

    GLboolean depthWriteMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask);
    glDepthMask(GL_FALSE);

    // Clear this layer's bit (set it, inverted) over the window, in the parent's space.
    glStencilFunc(GL_NEVER, static_cast<GLint>(layerMask), layerMask);
    glStencilOp(m_bInverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    const LKSize winSize = LKDirector::sharedDirector()->getWinSize();
    lkDrawSolidRect(LKPointZero, LKPoint(winSize.width, winSize.height), lkColor4F { 1, 1, 1, 1 });

    // Write the stencil's shape into the bit.
    glStencilFunc(GL_NEVER, static_cast<GLint>(layerMask), layerMask);
    glStencilOp(m_bInverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);

    if (m_fAlphaThreshold < 1.0f) {
        if (LKGLProgram* program
            = LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColorAlphaTest)) {
            const GLint alphaValueLocation = program->getUniformLocationForName(kLKUniformAlphaTestValue);
            program->use();
            program->setUniformLocationWith1f(alphaValueLocation, m_fAlphaThreshold);
            setProgram(m_pStencil, program);
        }
    }

    mxGLPushMatrix();
    transform();
    m_pStencil->visit();
    mxGLPopMatrix();

    lkGLFlushQuads();
    glDepthMask(depthWriteMask);

    // The content shows where this layer's bit and every outer layer's bit are set.
    glStencilFunc(GL_EQUAL, static_cast<GLint>(maskUpToHere), maskUpToHere);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    LKNode::visit();

    lkGLFlushQuads();
    saved.restore();
    --s_currentLayer;
}

} // namespace lark
