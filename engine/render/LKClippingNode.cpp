#include "render/LKClippingNode.h"

#include "base/LKArray.h"
#include "base/mxmath/mxGLMatrix.h"
#include "render/LKDrawingPrimitives.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKStencilLayers.h"
#include "scene/LKDirector.h"

#include <GLES2/gl2.h>

namespace lark {

namespace {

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
    LKStencilLayers::readBitsOnce();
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
    // Without a stencil buffer nothing can clip: the window may have none, and a render texture or
    // grid drawn into may lack the window's. There the stencil test passes everything, so the clip's
    // own drawing would reach the colours.
    const int targetBits = LKStencilLayers::targetBits();
    if (targetBits < 1) {
        LKNode::visit();
        return;
    }
    if (!m_pStencil || !m_pStencil->isVisible()) {
        if (m_bInverted)
            LKNode::visit();
        return;
    }
    // Every bit is taken by the clips around this one.
    GLuint layerMask = 0;
    GLuint maskUpToHere = 0;
    if (!LKStencilLayers::enter(targetBits, layerMask, maskUpToHere)) {
        LKNode::visit();
        return;
    }

    LKStencilState saved;
    saved.beginWriting(layerMask);

    // Clear this layer's bit (set it, inverted) over the window, in the parent's space.
    saved.drawInto(layerMask, m_bInverted);
    const LKSize winSize = LKDirector::sharedDirector()->getWinSize();
    lkDrawSolidRect(LKPointZero, LKPoint(winSize.width, winSize.height), lkColor4F { 1, 1, 1, 1 });

    // Write the stencil's shape into the bit.
    saved.drawInto(layerMask, !m_bInverted);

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

    // The content shows where this layer's bit and every outer layer's bit are set.
    saved.showContent(maskUpToHere);
    LKNode::visit();

    saved.restore();
    LKStencilLayers::leave();
}

} // namespace lark
