#pragma once
// A node that moves each child it was given with a ratio by that ratio of the node's accumulated
// position, plus a fixed offset, so that children with smaller ratios seem further away. The
// children are placed again while the node is visited, only after that position changed.

#include "base/LKGeometry.h"
#include "scene/LKNode.h"

namespace lark {

struct _lkArray;

// A child's ratio and offset.
class LKPointObject : public LKObject {
public:
    // Autoreleased, with no child.
    static LKPointObject* pointWithLKPoint(const LKPoint& ratio, const LKPoint& offset);
    LKPointObject(const LKPoint& ratio, const LKPoint& offset);

    const LKPoint& getRatio() const { return m_tRatio; }
    void setRatio(const LKPoint& ratio) { m_tRatio = ratio; }
    const LKPoint& getOffset() const { return m_tOffset; }
    void setOffset(const LKPoint& offset) { m_tOffset = offset; }
    // Not retained: the node tree holds the child.
    LKNode* getChild() const { return m_pChild; }
    void setChild(LKNode* child) { m_pChild = child; }

private:
    LKPoint m_tRatio;
    LKPoint m_tOffset;
    LKNode* m_pChild;
};

class LKParallaxNode : public LKNode {
public:
    LKParallaxNode();
    ~LKParallaxNode() override;

    static LKParallaxNode* create();

    using LKNode::addChild;
    // A child that follows the parallax; a null child is refused.
    virtual void addChild(LKNode* child, unsigned int zOrder, const LKPoint& ratio, const LKPoint& offset);
    // Takes no child: a parallax child needs its ratio and offset.
    virtual void addChild(LKNode* child, unsigned int zOrder, int tag);
    using LKNode::removeChild;
    void removeChild(LKNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit() override;

    virtual _lkArray* getParallaxArray() const { return m_pParallaxArray; }
    // The node frees the array it holds and takes this one (it then frees it).
    virtual void setParallaxArray(_lkArray* parallaxArray);

    LKParallaxNode(const LKParallaxNode&) = delete;
    LKParallaxNode& operator=(const LKParallaxNode&) = delete;

protected:
    // The node's position plus those of all its ancestors.
    LKPoint absolutePosition();

    _lkArray* m_pParallaxArray;
    LKPoint m_tLastPosition;
};

} // namespace lark
