#pragma once
// A node picked by the scene for the current touch sequence, with the touch it follows when it
// takes touches one by one.

#include "base/LKObject.h"

namespace lark {

class LKNode;
class LKSet;
class LKTouch;

class LKTouchTargetNode : public LKObject {
public:
    explicit LKTouchTargetNode(LKNode* node);
    ~LKTouchTargetNode() override;

    static LKTouchTargetNode* create(LKNode* node);

    LKNode* getNode() { return m_node; }
    int getTouchMode() const { return m_touchMode; }
    int getTouchId() const { return m_touchId; }
    void setTouchId(int touchId) { m_touchId = touchId; }

    // The first touch of the set with the given id, or null.
    static LKTouch* findTouchFromTouchesSet(LKSet* touches, int touchId);
    LKTouch* findTouch(LKSet* touches) { return findTouchFromTouchesSet(touches, m_touchId); }

    LKTouchTargetNode(const LKTouchTargetNode&) = delete;
    LKTouchTargetNode& operator=(const LKTouchTargetNode&) = delete;

private:
    LKNode* m_node;
    int m_touchMode;
    int m_touchId;
};

} // namespace lark
