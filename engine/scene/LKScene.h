#pragma once
// The root of a running tree of nodes and of its touch handling: a window-sized node centred on
// its anchor, which the director visits each frame and which hands each touch sequence to the
// touch-enabled nodes it hits, topmost first.

#include "scene/LKLayer.h"

#include <set>

namespace lark {

class LKArray;

class LKScene : public LKLayer {
public:
    LKScene();
    ~LKScene() override;

    // A scene the size of the director's window.
    static LKScene* create();
    bool init() override;

    LKScene* getScene() override { return this; }
    // Numbers the tree in drawing order from the scene on (carrying on when drawn inside another
    // scene's visit), then draws it.
    void visit() override;
    // Leaves the touch dispatcher and forgets every touchable node and target.
    void cleanup() override;

    // Nodes register here when they enable touch; the scene joins the dispatcher on the first.
    virtual void addTouchableNode(LKNode* node);
    virtual void removeTouchableNode(LKNode* node);
    LKArray* getTouchableNodes() { return m_touchableNodes; }
    LKArray* getTouchingTargets() { return m_touchingTargets; }
    bool isTouchDispatchingEnabled() const { return m_touchDispatchingEnabled; }

    // The scene itself is always the touch root and never a target.
    void registerWithTouchDispatcher() override { }
    void unregisterWithTouchDispatcher() override { }
    bool isTouchCaptureEnabled() override { return true; }
    void setTouchCaptureEnabled(bool) override { }
    bool isTouchSwallowEnabled() override { return false; }
    void setTouchSwallowEnabled(bool) override { }
    bool isTouchEnabled() override { return true; }
    void setTouchEnabled(bool) override { }
    int getTouchMode() override { return kLKTouchesAllAtOnce; }
    void setTouchMode(int) override { }

    bool lkTouchBegan(LKTouch*, LKEvent*) override { return true; }
    void lkTouchMoved(LKTouch*, LKEvent*) override { }
    void lkTouchEnded(LKTouch*, LKEvent*) override { }
    void lkTouchCancelled(LKTouch*, LKEvent*) override { }
    void lkTouchesBegan(LKSet* touches, LKEvent* event) override;
    void lkTouchesMoved(LKSet* touches, LKEvent* event) override;
    void lkTouchesEnded(LKSet* touches, LKEvent* event) override;
    void lkTouchesCancelled(LKSet* touches, LKEvent* event) override;

    // Passes a following event of the current sequence to its targets.
    void dispatchingTouchEvent(LKSet* touches, LKEvent* event, int touchEvent);

protected:
    void enableTouchDispatching();
    // Drawn last first; equal draw orders keep their order.
    static void sortAllTouchableNodes(LKArray* nodes);
    // The node and every ancestor up to the root are running, visible and capture touches.
    static bool isEligibleTarget(LKNode* node);

    std::set<int> m_touchingIds;
    LKArray* m_touchableNodes;
    LKArray* m_touchingTargets;
    bool m_touchDispatchingEnabled;
    bool m_registeredWithDispatcher;
};

} // namespace lark
