#pragma once
// Moves its target (normally a layer) so that another node stays in the middle of the screen,
// optionally kept within a world rectangle.

#include "actions/LKAction.h"
#include "base/LKGeometry.h"

namespace lark {

class LKNode;

class LKFollow : public LKAction {
public:
    LKFollow();
    ~LKFollow() override;

    // The zero rectangle means no boundary. Null for a null followed node.
    static LKFollow* create(LKNode* followedNode, const LKRect& rect = LKRectZero);
    bool initWithTarget(LKNode* followedNode, const LKRect& rect = LKRectZero);

    bool isBoundarySet() const { return m_bBoundarySet; }
    // Setting it on an action made without a rectangle bounds the target by the boundaries as they
    // stand.
    void setBoudarySet(bool value) { m_bBoundarySet = value; }

    LKObject* copyWithZone(LKZone* zone) override;
    // True once the followed node has left the running scene.
    bool isDone() override;
    void stop() override;
    void step(float dt) override;

protected:
    LKNode* m_pobFollowedNode;
    bool m_bBoundarySet;
    // The world fits the screen both ways, so the target never moves.
    bool m_bBoundaryFullyCovered;
    LKPoint m_obHalfScreenSize;
    LKPoint m_obFullScreenSize;
    float m_fLeftBoundary;
    float m_fRightBoundary;
    float m_fTopBoundary;
    float m_fBottomBoundary;
};

} // namespace lark
