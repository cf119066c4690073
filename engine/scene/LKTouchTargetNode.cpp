/*
 * Wraps a scene node with a reference held for the wrapper's life, the node's touch mode read once
 * when wrapped, and a touch id used to pick the node's touch out of each set.
 */
#include "scene/LKTouchTargetNode.h"

#include "base/LKSet.h"
#include "scene/LKNode.h"
#include "scene/LKTouch.h"

namespace lark {

LKTouchTargetNode::LKTouchTargetNode(LKNode* node)
    : m_node(node)
    , m_touchMode(node->getTouchMode())
    , m_touchId(0)
{
    m_node->retain();
}

LKTouchTargetNode::~LKTouchTargetNode()
{
    m_node->release();
}

LKTouchTargetNode* LKTouchTargetNode::create(LKNode* node)
{
    // Null nodes are refused here, since the constructor reads the node's touch mode.
    if (!node)
        return nullptr;
    LKTouchTargetNode* target = new LKTouchTargetNode(node);
    target->autorelease();
    return target;
}

LKTouch* LKTouchTargetNode::findTouchFromTouchesSet(LKSet* touches, int touchId)
{
    if (!touches)
        return nullptr;
    for (LKObject* object : *touches) {
        LKTouch* touch = static_cast<LKTouch*>(object);
        if (touch && touch->getID() == touchId)
            return touch;
    }
    return nullptr;
}

} // namespace lark
