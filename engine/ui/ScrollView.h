#pragma once
// The editor UI's scrolling container: a clipping layout that shows part of a larger inner
// container. Children given to the view go into the inner container; the user drags the content,
// which keeps moving with inertia after release, may be pulled past its ends and springs back, and
// code can scroll or jump to the ends, the corners or a percentage. Scrolling moves only the inner
// container. Not the extension scroll view of the controls: its own constants, motion and events.

#include "ui/Layout.h"
#include "ui/UIScrollInterface.h"

namespace lark::ui {

class ScrollInnerContainer;

enum SCROLLVIEW_DIR {
    SCROLLVIEW_DIR_NONE,
    SCROLLVIEW_DIR_VERTICAL,
    SCROLLVIEW_DIR_HORIZONTAL,
    SCROLLVIEW_DIR_BOTH,
};

enum ScrollviewEventType {
    SCROLLVIEW_EVENT_SCROLL_TO_TOP,
    SCROLLVIEW_EVENT_SCROLL_TO_BOTTOM,
    SCROLLVIEW_EVENT_SCROLL_TO_LEFT,
    SCROLLVIEW_EVENT_SCROLL_TO_RIGHT,
    SCROLLVIEW_EVENT_SCROLLING,
    SCROLLVIEW_EVENT_BOUNCE_TOP,
    SCROLLVIEW_EVENT_BOUNCE_BOTTOM,
    SCROLLVIEW_EVENT_BOUNCE_LEFT,
    SCROLLVIEW_EVENT_BOUNCE_RIGHT,
};

typedef void (LKObject::*SEL_ScrollViewEvent)(LKObject*, ScrollviewEventType);
#define scrollvieweventselector(_SELECTOR) (lark::ui::SEL_ScrollViewEvent)(&_SELECTOR)

class ScrollView : public Layout, public UIScrollInterface {
public:
    ScrollView();
    ~ScrollView() override;

    // Autoreleased; null when init fails.
    static ScrollView* create();
    static LKObject* createInstance();

    // Touch enabled and clipped; the inner container takes no touches of its own.
    bool init() override;
    // Runs the per-frame update while in the running scene.
    void onEnter() override;
    // Drives automatic scrolls and bounces, and times the press.
    void update(float dt) override;

    // Children, plain nodes and their lookups act on the inner container.
    void addChild(LKNode* child) override;
    void addChild(LKNode* child, int zOrder) override;
    void addChild(LKNode* child, int zOrder, int tag) override;
    void removeChild(LKNode* child) override;
    void removeChild(LKNode* child, bool cleanup) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    LKArray* getChildren() override;
    unsigned int getChildrenCount() const override;
    LKNode* getChildByTag(int tag) override;
    Widget* getChildByName(const char* name) override;
    void addNode(LKNode* node) override;
    void addNode(LKNode* node, int zOrder) override;
    void addNode(LKNode* node, int zOrder, int tag) override;
    LKNode* getNodeByTag(int tag) override;
    LKArray* getNodes() override;
    void removeNode(LKNode* node) override;
    void removeNodeByTag(int tag) override;
    void removeAllNodes() override;

    // The content is laid out, not the view.
    void setLayoutType(LayoutType type) override;
    LayoutType getLayoutType() const override;

    // Null on a view that was not initialised.
    Layout* getInnerContainer() const;
    // Raised to at least the view's size; the content stays anchored at its top (and left).
    void setInnerContainerSize(const LKSize& size);
    // The inner container's effective size (zero on a view that was not initialised).
    const LKSize& getInnerContainerSize() const;

    // Stored only.
    virtual void setDirection(SCROLLVIEW_DIR dir);
    SCROLLVIEW_DIR getDirection() const { return _direction; }
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }

    // Animated scrolls over time seconds: attenuated ones slow down evenly to a stop at the
    // destination, the others keep one speed. A time of 0 or less jumps. The corner and
    // both-direction forms do nothing unless the direction is SCROLLVIEW_DIR_BOTH.
    void scrollToBottom(float time, bool attenuated);
    void scrollToTop(float time, bool attenuated);
    void scrollToLeft(float time, bool attenuated);
    void scrollToRight(float time, bool attenuated);
    void scrollToTopLeft(float time, bool attenuated);
    void scrollToTopRight(float time, bool attenuated);
    void scrollToBottomLeft(float time, bool attenuated);
    void scrollToBottomRight(float time, bool attenuated);
    // Percentages in hundredths: 0 shows the top (or left), 100 the bottom (or right).
    void scrollToPercentVertical(float percent, float time, bool attenuated);
    void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    void scrollToPercentBothDirection(const LKPoint& percent, float time, bool attenuated);

    // At once, without events; positive coordinates are not limited.
    void jumpToBottom();
    void jumpToTop();
    void jumpToLeft();
    void jumpToRight();
    void jumpToTopLeft();
    void jumpToTopRight();
    void jumpToBottomLeft();
    void jumpToBottomRight();
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const LKPoint& percent);

    // Moves the content by the offset, kept within the ends (or a third of the view past them with
    // bounce). Sends SCROLLVIEW_EVENT_SCROLLING, then an event for each end reached; false when
    // the step had to be shortened.
    virtual bool scrollChildren(float touchOffsetX, float touchOffsetY);
    // Starts the bounce back or the inertia of a released drag.
    virtual void endRecordSlidAction();

    // The target is not retained; a later call replaces the pair.
    void addEventListenerScrollView(LKObject* target, SEL_ScrollViewEvent selector);

    bool onTouchBegan(LKTouch* touch, LKEvent* event) override;
    void onTouchMoved(LKTouch* touch, LKEvent* event) override;
    void onTouchEnded(LKTouch* touch, LKEvent* event) override;
    void onTouchCancelled(LKTouch* touch, LKEvent* event) override;
    // Scrolls for the children; not passed further up.
    void checkChildInfo(int handleState, Widget* sender, const LKPoint& touchPoint) override;

    void handlePressLogic(const LKPoint& touchPoint) override;
    void handleMoveLogic(const LKPoint& touchPoint) override;
    void handleReleaseLogic(const LKPoint& touchPoint) override;
    // A child's move scrolls once it is more than 5 points from where its touch began; the child
    // then loses focus, so its release is a cancel.
    void interceptTouchEvent(int handleState, Widget* sender, const LKPoint& touchPoint) override;

    std::string getDescription() const override;

    // What runs, for callers that watch the motion.
    bool isAutoScrolling() const { return _autoScroll; }
    bool isBouncing() const { return _bouncing; }

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    // Only clears the flag: the inner container lays the content out.
    void doLayout() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void moveChildren(float offsetX, float offsetY);
    void autoScrollChildren(float dt);
    void bounceChildren(float dt);
    bool bounceScrollChildren(float touchOffsetX, float touchOffsetY);
    bool checkNeedBounce();
    void checkBounceBoundary();
    // Shortens the step so the content stops exactly at the destination; false when it did.
    bool checkCustomScrollDestination(float* touchOffsetX, float* touchOffsetY);
    void startAutoScrollChildrenWithOriginalSpeed(
        const LKPoint& dir, float v, bool attenuated, float acceleration);
    void startAutoScrollChildrenWithDestination(const LKPoint& des, float time, bool attenuated);
    void jumpToDestination(const LKPoint& des);
    void stopAutoScrollChildren();
    void startBounceChildren(float v);
    void stopBounceChildren();
    void scrollEvent(ScrollviewEventType type);
    // Whether the corner and both-direction operations apply.
    bool isBoth() const { return _direction == SCROLLVIEW_DIR_BOTH; }

    ScrollInnerContainer* _innerContainer;
    SCROLLVIEW_DIR _direction;
    LKPoint _touchBeganPoint;
    LKPoint _touchMovedPoint;
    LKPoint _touchEndedPoint;
    LKPoint _touchMovingPoint;
    LKPoint _autoScrollDir;
    float _topBoundary;
    float _bottomBoundary;
    float _leftBoundary;
    float _rightBoundary;
    float _bounceTopBoundary;
    float _bounceBottomBoundary;
    float _bounceLeftBoundary;
    float _bounceRightBoundary;
    bool _autoScroll;
    float _autoScrollAddUpTime;
    float _autoScrollOriginalSpeed;
    float _autoScrollAcceleration;
    bool _isAutoScrollSpeedAttenuated;
    bool _needCheckAutoScrollDestination;
    LKPoint _autoScrollDestination;
    bool _bePressed;
    float _slidTime;
    LKPoint _moveChildPoint;
    float _childFocusCancelOffset;
    bool _leftBounceNeeded;
    bool _topBounceNeeded;
    bool _rightBounceNeeded;
    bool _bottomBounceNeeded;
    bool _bounceEnabled;
    bool _bouncing;
    LKPoint _bounceDir;
    float _bounceOriginalSpeed;
    bool _inertiaScrollEnabled;
    LKObject* _scrollViewEventListener;
    SEL_ScrollViewEvent _scrollViewEventSelector;
};

} // namespace lark::ui
