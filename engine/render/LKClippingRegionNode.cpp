/*
 * Clips the node's children to a rectangle by turning on the GL scissor test around the ordinary
 * child visit and turning it off afterwards. visit converts the region's origin to world space and
 * scales the region's size by the product of the node's own scale and the scale of each ancestor,
 * then hands that box to the GL view.
 */
#include "render/LKClippingRegionNode.h"

#include "platform/LKEGLView.h"
#include "scene/LKDirector.h"

#include <GLES2/gl2.h>

namespace lark {

LKClippingRegionNode* LKClippingRegionNode::create()
{
    LKClippingRegionNode* node = new LKClippingRegionNode();
    node->autorelease();
    return node;
}

LKClippingRegionNode* LKClippingRegionNode::create(const LKRect& clippingRegion)
{
    LKClippingRegionNode* node = create();
    node->setClippingRegion(clippingRegion);
    return node;
}

LKClippingRegionNode::LKClippingRegionNode()
    : m_clippingRegion(LKRectZero)
    , m_clippingEnabled(true)
{
}

void LKClippingRegionNode::setClippingRegion(const LKRect& clippingRegion)
{
    m_clippingRegion = clippingRegion;
    setContentSize(clippingRegion.size);
}

void LKClippingRegionNode::visit()
{
    if (m_clippingEnabled) {
        glEnable(GL_SCISSOR_TEST);

        float scaleX = getScaleX();
        float scaleY = getScaleY();
        // Example: a node of scale 2 under a parent of scale 1.5 makes a region 100 wide cover 300
        // points.
        for (LKNode* parent = getParent(); parent; parent = parent->getParent()) {
            scaleX *= parent->getScaleX();
            scaleY *= parent->getScaleY();
        }

        const LKPoint corner = convertToWorldSpace(m_clippingRegion.origin);
        if (LKEGLView* view = LKDirector::sharedDirector()->getOpenGLView())
            view->setScissorInPoints(corner.x * getScaleX(), corner.y * getScaleY(),
                m_clippingRegion.size.width * scaleX, m_clippingRegion.size.height * scaleY);
    }

    LKNode::visit();

    if (m_clippingEnabled) {
        glDisable(GL_SCISSOR_TEST);
    }
}

} // namespace lark
