/*
 * Keeps one record of ratio, offset and child for each parallax child, in a plain array that the
 * node owns and frees. addChild writes the record and places the child once. visit places every
 * recorded child again whenever the node's position, summed with its ancestors' positions, differs
 * from the one seen at the last visit. The removal methods drop the records before the node tree
 * drops the children.
 */
#include "nodes/LKParallaxNode.h"

#include "base/ArrayStorage.h"

namespace lark {

LKPointObject* LKPointObject::pointWithLKPoint(const LKPoint& ratio, const LKPoint& offset)
{
    LKPointObject* point = new LKPointObject(ratio, offset);
    point->autorelease();
    return point;
}

LKPointObject::LKPointObject(const LKPoint& ratio, const LKPoint& offset)
    : m_tRatio(ratio)
    , m_tOffset(offset)
    , m_pChild(nullptr)
{
}

// The array starts with room for five records and grows as records are appended. The last position
// starts at (-100, -100) so that a first visit at any other position places the children.
LKParallaxNode::LKParallaxNode()
    : m_pParallaxArray(lkArrayNew(5))
    , m_tLastPosition(-100, -100)
{
}

LKParallaxNode::~LKParallaxNode()
{
    if (m_pParallaxArray)
        lkArrayFree(m_pParallaxArray);
}

LKParallaxNode* LKParallaxNode::create()
{
    LKParallaxNode* node = new LKParallaxNode();
    node->autorelease();
    return node;
}

void LKParallaxNode::addChild(LKNode* child, unsigned int zOrder, int tag)
{
    (void)child;
    (void)zOrder;
    (void)tag;
}

void LKParallaxNode::addChild(LKNode* child, unsigned int zOrder, const LKPoint& ratio, const LKPoint& offset)
{
    // A child that already has a parent is refused, which keeps at most one record per child.
    if (!child || child->getParent() || !m_pParallaxArray)
        return;
    LKPointObject* point = LKPointObject::pointWithLKPoint(ratio, offset);
    point->setChild(child);
    lkArrayAppendObjectWithResize(m_pParallaxArray, point);

    const LKPoint& position = getPosition();
    child->setPosition(LKPoint(position.x * ratio.x + offset.x, position.y * ratio.y + offset.y));
    LKNode::addChild(child, static_cast<int>(zOrder), child->getTag());
    // A child the node refused (one of its own ancestors) must leave no record behind.
    if (child->getParent() != this)
        lkArrayRemoveObject(m_pParallaxArray, point);
}

void LKParallaxNode::removeChild(LKNode* child, bool cleanup)
{
    // The loop stops at the first record for the child, since addChild makes at most one. A child
    // without a record still goes through the base removal.
    for (unsigned int i = 0; m_pParallaxArray && i < m_pParallaxArray->num; ++i) {
        LKPointObject* point = static_cast<LKPointObject*>(m_pParallaxArray->arr[i]);
        if (point->getChild() == child) {
            lkArrayRemoveObjectAtIndex(m_pParallaxArray, i, true);
            break;
        }
    }
    LKNode::removeChild(child, cleanup);
}

void LKParallaxNode::removeAllChildrenWithCleanup(bool cleanup)
{
    if (m_pParallaxArray)
        lkArrayRemoveAllObjects(m_pParallaxArray);
    LKNode::removeAllChildrenWithCleanup(cleanup);
}

LKPoint LKParallaxNode::absolutePosition()
{
    LKPoint position = m_obPosition;
    // Only plain positions are summed; the ancestors' scale and rotation do not enter.
    for (LKNode* node = this; node->getParent(); node = node->getParent())
        position = position + node->getParent()->getPosition();
    return position;
}

void LKParallaxNode::visit()
{
    const LKPoint position = absolutePosition();
    if (!position.equals(m_tLastPosition)) {
        // With an absolute x of 100, a ratio of 0.5 and an offset of 10, the child gets x = 50 -
        // 100 + 10 = -40. Inside the node at 100 it lands at 60, so it moves half as far as the
        // node.
        for (unsigned int i = 0; m_pParallaxArray && i < m_pParallaxArray->num; ++i) {
            LKPointObject* point = static_cast<LKPointObject*>(m_pParallaxArray->arr[i]);
            const LKPoint& ratio = point->getRatio();
            const LKPoint& offset = point->getOffset();
            // A record whose child is null is skipped.
            if (LKNode* child = point->getChild())
                child->setPosition(LKPoint(position.x * ratio.x - position.x + offset.x,
                    position.y * ratio.y - position.y + offset.y));
        }
        m_tLastPosition = position;
    }
    LKNode::visit();
}

void LKParallaxNode::setParallaxArray(_lkArray* parallaxArray)
{
    // Taking the array it already holds must not free that array.
    if (parallaxArray == m_pParallaxArray)
        return;
    if (m_pParallaxArray)
        lkArrayFree(m_pParallaxArray);
    m_pParallaxArray = parallaxArray;
}

} // namespace lark
