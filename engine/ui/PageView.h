#pragma once
// A horizontal pager: a clipping layout holding a row of page layouts, each as large as the view,
// side by side. The user drags the row sideways; on release the view turns to the next page, the
// previous one or back to the current one over 0.2 s and reports that a page was turned. A drag
// that starts on a widget inside a page turns pages too.

#include "ui/Layout.h"
#include "ui/UIScrollInterface.h"

namespace lark::ui {

enum PageViewEventType {
    PAGEVIEW_EVENT_TURNING,
};

enum PVTouchDir {
    PAGEVIEW_TOUCHLEFT,
    PAGEVIEW_TOUCHRIGHT,
};

typedef void (LKObject::*SEL_PageViewEvent)(LKObject*, PageViewEventType);
#define pagevieweventselector(_SELECTOR) (lark::ui::SEL_PageViewEvent)(&_SELECTOR)

class PageView : public Layout, public UIScrollInterface {
public:
    PageView();
    ~PageView() override;

    // Autoreleased; null when init fails.
    static PageView* create();
    static LKObject* createInstance();

    // Clipped and touch enabled.
    bool init() override;
    // Runs the per-frame update while in the running scene.
    void onEnter() override;
    // Runs the turn animation.
    void update(float dt) override;

    // Nothing for a null widget or a negative index. An existing page takes the widget; past the
    // last page, with forceCreate, a new page of the view's size is made for it.
    void addWidgetToPage(Widget* widget, int pageIdx, bool forceCreate);
    // Null, a widget that is not a container and a page already in the view are refused.
    void addPage(Layout* page);
    // An index at or past the end appends; later pages move one view width to the right.
    void insertPage(Layout* page, int idx);
    void removePage(Layout* page);
    // Out of range does nothing.
    void removePageAtIndex(int index);
    // The current page index returns to 0.
    void removeAllPages();
    // Animates to the page; out of range does nothing.
    void scrollToPage(int idx);
    int getCurPageIndex() const { return _curPageIdx; }
    LKArray* getPages() const { return _pages; }
    // Null out of range.
    Layout* getPage(int index);

    // The target is not retained; a later call replaces the pair.
    void addEventListenerPageView(LKObject* target, SEL_PageViewEvent selector);

    // A removed page leaves the pages too.
    void removeChild(LKNode* child) override;
    void removeChild(LKNode* child, bool cleanup) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // The view places its pages itself: the layout type is always LAYOUT_ABSOLUTE.
    void setLayoutType(LayoutType type) override;
    LayoutType getLayoutType() const override;

    bool onTouchBegan(LKTouch* touch, LKEvent* event) override;
    // Drags without updating the focus.
    void onTouchMoved(LKTouch* touch, LKEvent* event) override;
    void onTouchEnded(LKTouch* touch, LKEvent* event) override;
    void onTouchCancelled(LKTouch* touch, LKEvent* event) override;
    // Turns pages for the children; not passed further up.
    void checkChildInfo(int handleState, Widget* sender, const LKPoint& touchPoint) override;

    void handlePressLogic(const LKPoint& touchPoint) override;
    void handleMoveLogic(const LKPoint& touchPoint) override;
    void handleReleaseLogic(const LKPoint& touchPoint) override;
    // A child's move turns pages once it is more than 5 points sideways from where its touch
    // began; the child then loses focus.
    void interceptTouchEvent(int handleState, Widget* sender, const LKPoint& touchPoint) override;
    // Moves the pages, the first and last stopping at the view's edges; false when they stopped.
    virtual bool scrollPages(float touchOffset);

    std::string getDescription() const override;
    bool isAutoScrolling() const { return _isAutoScrolling; }

protected:
    void onSizeChanged() override;
    void doLayout() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    void updateChildrenPosition();
    void updateBoundaryPages();
    void movePages(float offset);
    void pageTurningEvent();

    int _curPageIdx;
    LKArray* _pages;
    int _touchMoveDir;
    float _touchStartLocation;
    float _touchMoveStartLocation;
    LKPoint _movePagePoint;
    Widget* _leftBoundaryChild;
    Widget* _rightBoundaryChild;
    float _leftBoundary;
    float _rightBoundary;
    bool _isAutoScrolling;
    float _autoScrollDistance;
    float _autoScrollSpeed;
    int _autoScrollDir;
    float _childFocusCancelOffset;
    LKObject* _pageViewEventListener;
    SEL_PageViewEvent _pageViewEventSelector;
};

} // namespace lark::ui
