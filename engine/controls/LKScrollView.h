#pragma once
// A window onto one larger child, the container: one finger drags and flings it, with bounce at
// the ends; two fingers zoom it. Drawing can be clipped to the view.

#include "actions/LKActionTween.h"
#include "controls/LKTouchRelay.h"
#include "scene/LKLayer.h"

#include <map>

namespace lark {

class LKArray;

namespace extension {

enum LKScrollViewDirection {
    kLKScrollViewDirectionNone = -1,
    kLKScrollViewDirectionHorizontal = 0,
    kLKScrollViewDirectionVertical,
    kLKScrollViewDirectionBoth,
};

// Script handler types kept for the script adapters; the view itself never calls them.
enum {
    kScrollViewScroll = 0,
    kScrollViewZoom,
};

class LKScrollView;

class LKScrollViewDelegate {
public:
    virtual ~LKScrollViewDelegate() { }
    virtual void scrollViewDidScroll(LKScrollView* view) = 0;
    virtual void scrollViewDidZoom(LKScrollView* view) = 0;
};

class LKScrollView : public LKLayer, public LKActionTweenDelegate {
public:
    LKScrollView();
    ~LKScrollView() override;

    // A null container gets a new layer.
    static LKScrollView* create(LKSize size, LKNode* container = nullptr);
    static LKScrollView* create();

    // A 200 x 200 view around a new layer.
    bool init() override;
    bool initWithViewSize(LKSize size, LKNode* container = nullptr);

    // The container's position. Animated offsets move the container over 0.15 s.
    void setContentOffset(LKPoint offset, bool animated = false);
    LKPoint getContentOffset();
    void setContentOffsetInDuration(LKPoint offset, float duration);

    // The container's scale, kept within the zoom limits, around the pinch centre or the view's.
    void setZoomScale(float s);
    void setZoomScale(float s, bool animated);
    float getZoomScale();
    void setZoomScaleInDuration(float s, float duration);

    LKPoint minContainerOffset();
    LKPoint maxContainerOffset();
    // Whether the view's rectangle, in the container's space, meets the node's bounding box.
    bool isNodeVisible(LKNode* node);
    void pause(LKObject* sender);
    void resume(LKObject* sender);

    bool isDragging() const { return m_bDragging; }
    bool isTouchMoved() const { return m_bTouchMoved; }
    bool isBounceable() const { return m_bBounceable; }
    void setBounceable(bool bounceable) { m_bBounceable = bounceable; }
    LKPoint getScrollDistance() const { return m_tScrollDistance; }

    LKSize getViewSize() const { return m_tViewSize; }
    void setViewSize(LKSize size);
    LKNode* getContainer() { return m_pContainer; }
    // Null is ignored; the old container and every other child go.
    void setContainer(LKNode* container);

    LKScrollViewDirection getDirection() const { return m_eDirection; }
    virtual void setDirection(LKScrollViewDirection direction) { m_eDirection = direction; }

    LKScrollViewDelegate* getDelegate() { return m_pDelegate; }
    void setDelegate(LKScrollViewDelegate* delegate) { m_pDelegate = delegate; }

    bool isClippingToBounds() const { return m_bClippingToBounds; }
    void setClippingToBounds(bool clipping) { m_bClippingToBounds = clipping; }

    virtual float getMinScale() { return m_fMinScale; }
    virtual void setMinScale(float minScale) { m_fMinScale = minScale; }
    virtual float getMaxScale() { return m_fMaxScale; }
    virtual void setMaxScale(float maxScale) { m_fMaxScale = maxScale; }

    // Pulls the container back within its offsets, along the view's directions.
    void relocateContainer(bool animated);
    // The bounce limits: the offsets widened by a fifth of the view.
    void updateInset();
    // The view's rectangle in world space.
    LKRect getViewRect();

    // The container's size; the view's own node size is the view size.
    void setContentSize(const LKSize& size) override;
    const LKSize& getContentSize() const override;

    // Children other than the container go into the container.
    void addChild(LKNode* child, int zOrder, int tag) override;
    void addChild(LKNode* child, int zOrder) override;
    void addChild(LKNode* child) override;

    void visit() override;
    // Forgets the touches under way: the scene sends no more of them to a node off the stage.
    void onExit() override;
    void setTouchEnabled(bool enabled) override;
    // A touch runs the view's own handling first, then the node's (current touch, script touch
    // listeners). The view claims the touch when its own handling or a script listener takes it;
    // each side then follows only the touches it took.
    bool lkTouchBegan(LKTouch* touch, LKEvent* event) override;
    void lkTouchMoved(LKTouch* touch, LKEvent* event) override;
    void lkTouchEnded(LKTouch* touch, LKEvent* event) override;
    void lkTouchCancelled(LKTouch* touch, LKEvent* event) override;

    // The answer of the zoom tween for its "zoomScale" key.
    void updateTweenAction(float value, const char* key) override;

    void registerScriptHandler(int handler, int handlerType);
    void unregisterScriptHandler(int handlerType);
    // 0 when none is registered for the type.
    int getScriptHandler(int handlerType);

protected:
    // The view's own touch handling: drag, fling and pinch.
    virtual bool scrollTouchBegan(LKTouch* touch, LKEvent* event);
    virtual void scrollTouchMoved(LKTouch* touch, LKEvent* event);
    virtual void scrollTouchEnded(LKTouch* touch, LKEvent* event);
    virtual void scrollTouchCancelled(LKTouch* touch, LKEvent* event);
    // Empties the touch list and ends the drag; the delegate is not told.
    virtual void forgetTouches();

    // The fling: once per frame, slowed each frame, until it stops or leaves the bounds.
    void deaccelerateScrolling(float dt);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(LKNode* node);
    void beforeDraw();
    void afterDraw();

    LKScrollViewDelegate* m_pDelegate;
    LKScrollViewDirection m_eDirection;
    bool m_bDragging;
    // Retained as well as held as a child, so taking it out of the tree cannot leave it dangling.
    LKNode* m_pContainer;
    bool m_bTouchMoved;
    LKPoint m_fMaxInset;
    LKPoint m_fMinInset;
    bool m_bBounceable;
    bool m_bClippingToBounds;
    LKPoint m_tScrollDistance;
    LKPoint m_tTouchPoint;
    float m_fTouchLength;
    LKArray* m_pTouches;
    LKSize m_tViewSize;
    float m_fMinScale;
    float m_fMaxScale;
    LKRect m_tParentScissorRect;
    bool m_bScissorRestored;
    std::map<int, int> m_mapScriptHandler;

private:
    LKTouchRelay m_touchRelay;
};

} // namespace extension
} // namespace lark
