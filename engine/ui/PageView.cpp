/*
 * Lays out a row of page layouts side by side, each the size of the view, and slides them with
 * touches. Page i sits at x = width × (i − _curPageIdx), so the current page rests at 0, and
 * addPage, insertPage and updateChildrenPosition keep that spacing. _pages mirrors the page
 * children, and its first and last entries are cached as boundary pages that limit a drag. A drag
 * moves every page by the finger's step through scrollPages; on release the current page's x picks
 * a target, scrollToPage sets up an animation, and update plays it out each frame, once onEnter
 * has scheduled it, before firing the turning event.
 */
#include "ui/PageView.h"

#include "base/LKArray.h"
#include "scene/LKTouch.h"
#include "ui/RetainScope.h"

#include <cmath>

namespace lark::ui {

namespace {

// Duration of every animated turn: scrollToPage divides the distance by it, so a turn takes about
// 0.2 s whatever its length.
constexpr float kPageTurnTime = 0.2f;
constexpr float kPageChildFocusCancelOffset = 5.0f;

} // namespace

// Starts with no page array; init creates it, and most page methods check _pages for null before
// using it.
PageView::PageView()
    : _curPageIdx(0)
    , _pages(nullptr)
    , _touchMoveDir(PAGEVIEW_TOUCHLEFT)
    , _touchStartLocation(0.0f)
    , _touchMoveStartLocation(0.0f)
    , _leftBoundaryChild(nullptr)
    , _rightBoundaryChild(nullptr)
    , _leftBoundary(0.0f)
    , _rightBoundary(0.0f)
    , _isAutoScrolling(false)
    , _autoScrollDistance(0.0f)
    , _autoScrollSpeed(0.0f)
    , _autoScrollDir(0)
    , _childFocusCancelOffset(kPageChildFocusCancelOffset)
    , _pageViewEventListener(nullptr)
    , _pageViewEventSelector(nullptr)
{
}

// Clears the listener, then empties and releases the page array that init created with new.
PageView::~PageView()
{
    _pageViewEventListener = nullptr;
    _pageViewEventSelector = nullptr;
    if (_pages) {
        _pages->removeAllObjects();
        _pages->release();
    }
}

PageView* PageView::create()
{
    return lkCreateAutoreleased<PageView>([](PageView* view) { return view->init(); });
}

LKObject* PageView::createInstance()
{
    return create();
}

bool PageView::init()
{
    if (!Layout::init())
        return false;
    // Owned by the view; it holds the pages in index order, next to their place among the
    // children.
    _pages = new LKArray(4);
    setClippingEnabled(true);
    setTouchEnabled(true);
    return true;
}

void PageView::onEnter()
{
    Layout::onEnter();
    // Without this, update never runs and a turn set up by scrollToPage would never move.
    scheduleUpdate();
}

// Pages

void PageView::addWidgetToPage(Widget* widget, int pageIdx, bool forceCreate)
{
    if (!widget || pageIdx < 0 || !_pages)
        return;
    // An existing page just takes the widget as another child.
    if (static_cast<unsigned int>(pageIdx) < _pages->count()) {
        static_cast<Layout*>(_pages->objectAtIndex(static_cast<unsigned int>(pageIdx)))->addChild(widget);
        return;
    }
    if (!forceCreate)
        return;
    // The new page is appended, so its index is the current count whatever pageIdx was: with two
    // pages, pageIdx 5 makes page 2.
    Layout* page = Layout::create();
    if (!page)
        return;
    page->setSize(_size);
    page->addChild(widget);
    addPage(page);
}

void PageView::addPage(Layout* page)
{
    if (!page || !_pages || page->getWidgetType() != WidgetTypeContainer || _pages->containsObject(page))
        return;
    if (!page->getSize().equals(_size))
        page->setSize(_size);
    // Places the page one width right of the last one, relative to the current page: width 320,
    // three pages, current page 1 gives x = 320 × (3 − 1) = 640.
    const float count = static_cast<float>(_pages->count());
    page->setPosition(LKPoint(_size.width * (count - static_cast<float>(_curPageIdx)), 0.0f));
    _pages->addObject(page);
    // Added both to _pages and as a child; the removeChild override keeps the two in step.
    addChild(page);
    updateBoundaryPages();
}

void PageView::insertPage(Layout* page, int idx)
{
    if (idx < 0 || !page || !_pages || page->getWidgetType() != WidgetTypeContainer
        || _pages->containsObject(page))
        return;
    const unsigned int count = _pages->count();
    // At or past the end the page is appended.
    if (static_cast<unsigned int>(idx) >= count) {
        addPage(page);
        return;
    }
    _pages->insertObject(page, static_cast<unsigned int>(idx));
    // Takes the x of the page now at idx, which moves right with the rest below; _curPageIdx is
    // not changed.
    page->setPosition(LKPoint(_size.width * static_cast<float>(idx - _curPageIdx), 0.0f));
    addChild(page);
    if (!page->getSize().equals(_size))
        page->setSize(_size);
    const unsigned int now = _pages->count();
    // Every page after the inserted one moves one width right: width 320, current 0, inserting at
    // 1 puts the new page at 320 and moves the old pages 1 and 2 from 320 and 640 to 640 and 960.
    for (unsigned int i = static_cast<unsigned int>(idx) + 1; i < now; ++i) {
        auto* later = static_cast<Layout*>(_pages->objectAtIndex(i));
        const LKPoint& p = later->getPosition();
        later->setPosition(LKPoint(p.x + _size.width, p.y));
    }
    updateBoundaryPages();
}

void PageView::removePage(Layout* page)
{
    if (!page)
        return;
    // The override drops the page from _pages; the rest then close the gap around the current
    // index, which is clamped if it now points past the end.
    removeChild(page);
    updateChildrenPosition();
    updateBoundaryPages();
}

void PageView::removePageAtIndex(int index)
{
    if (Layout* page = getPage(index))
        removePage(page);
}

void PageView::removeAllPages()
{
    // Goes through the override, which clears _pages and the boundary pages before the children
    // go.
    removeAllChildren();
    _curPageIdx = 0;
    updateBoundaryPages();
}

Layout* PageView::getPage(int index)
{
    if (index < 0 || !_pages || static_cast<unsigned int>(index) >= _pages->count())
        return nullptr;
    return static_cast<Layout*>(_pages->objectAtIndex(static_cast<unsigned int>(index)));
}

void PageView::removeChild(LKNode* child)
{
    removeChild(child, true);
}

void PageView::removeChild(LKNode* child, bool cleanup)
{
    if (!child)
        return;
    // Holds the child while _pages drops its reference, which may be the last one, because
    // Layout::removeChild still uses the node afterwards.
    RetainScope keep(child);
    const bool wasPage = _pages && _pages->containsObject(child);
    if (wasPage)
        _pages->removeObject(child);
    Layout::removeChild(child, cleanup);
    // The boundary pages are not retained: none may outlive its place in the pages.
    if (wasPage)
        updateBoundaryPages();
}

void PageView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void PageView::removeAllChildrenWithCleanup(bool cleanup)
{
    // _pages and the boundary pointers are cleared before the base removes the children, so none
    // of them points at a page that has gone.
    if (_pages)
        _pages->removeAllObjects();
    updateBoundaryPages();
    Layout::removeAllChildrenWithCleanup(cleanup);
}

void PageView::updateChildrenPosition()
{
    if (!_pages)
        return;
    const unsigned int count = _pages->count();
    // With no pages the index returns to 0.
    if (count == 0) {
        _curPageIdx = 0;
        return;
    }
    // Clamps the index after a removal at the end: three pages, current 2, page 2 removed gives
    // current 1.
    if (_curPageIdx >= static_cast<int>(count))
        _curPageIdx = static_cast<int>(count) - 1;
    // Re-lays the whole row: width 320, current 1, three pages give x = −320, 0 and 320.
    for (unsigned int i = 0; i < count; ++i) {
        auto* page = static_cast<Layout*>(_pages->objectAtIndex(i));
        page->setPosition(LKPoint(_size.width * static_cast<float>(static_cast<int>(i) - _curPageIdx), 0.0f));
    }
}

void PageView::updateBoundaryPages()
{
    if (!_pages || _pages->count() == 0) {
        _leftBoundaryChild = nullptr;
        _rightBoundaryChild = nullptr;
        return;
    }
    // The first and last pages are the ones scrollPages stops at the view's edges.
    _leftBoundaryChild = static_cast<Widget*>(_pages->objectAtIndex(0));
    _rightBoundaryChild = static_cast<Widget*>(_pages->lastObject());
}

void PageView::onSizeChanged()
{
    Layout::onSizeChanged();
    // The last page's right edge may not go left of the view's width, and the left edge stays 0,
    // so the row's ends never leave a gap inside the view.
    _rightBoundary = _size.width;
    LKObject* object = nullptr;
    LKARRAY_FOREACH(_pages, object)
    {
        static_cast<Layout*>(object)->setSize(_size);
    }
    updateChildrenPosition();
}

// The type is ignored so that the base layout never arranges the pages.
void PageView::setLayoutType(LayoutType type)
{
    (void)type;
}

LayoutType PageView::getLayoutType() const
{
    return LAYOUT_ABSOLUTE;
}

void PageView::doLayout()
{
    // Only clears the dirty flag; page positions come from the page methods, not from a layout
    // pass.
    _doLayoutDirty = false;
}

// Moving the pages

void PageView::movePages(float offset)
{
    // Shifts every page by the same amount, which keeps their spacing; _movePagePoint is only
    // scratch.
    LKObject* object = nullptr;
    LKARRAY_FOREACH(_pages, object)
    {
        auto* page = static_cast<Layout*>(object);
        _movePagePoint = LKPoint(page->getPosition().x + offset, page->getPosition().y);
        page->setPosition(_movePagePoint);
    }
}

bool PageView::scrollPages(float touchOffset)
{
    if (!_pages || _pages->count() == 0 || !_leftBoundaryChild || !_rightBoundaryChild)
        return false;
    // The clamp is chosen by _touchMoveDir, the direction of the last drag, not by the sign of
    // touchOffset, and it applies to the animated moves from update too.
    float offset = touchOffset;
    bool unlimited = true;
    switch (_touchMoveDir) {
    // Dragging left, the last page's right edge stops at _rightBoundary: width 320, last page at x
    // 0 (edge 320), offset −50 gives 320 ≥ 270, so the offset becomes 0 and false is returned.
    case PAGEVIEW_TOUCHLEFT: {
        const float edge = _rightBoundaryChild->getRightInParent();
        if (_rightBoundary >= edge + touchOffset) {
            offset = _rightBoundary - edge;
            unlimited = false;
        }
        break;
    }
    // Dragging right, the first page's left edge stops at _leftBoundary (0): first page at −20,
    // offset 50 gives 0 ≤ 30, so the offset becomes 20 and the first page lands at 0.
    case PAGEVIEW_TOUCHRIGHT: {
        const float edge = _leftBoundaryChild->getLeftInParent();
        if (_leftBoundary <= edge + touchOffset) {
            offset = _leftBoundary - edge;
            unlimited = false;
        }
        break;
    }
    default:
        break;
    }
    movePages(offset);
    return unlimited;
}

void PageView::scrollToPage(int idx)
{
    Layout* page = getPage(idx);
    if (!page)
        return;
    // The index changes at once; the pages catch up over the next frames.
    _curPageIdx = idx;
    const float x = page->getPosition().x;
    // Pages move right (direction 1) when the target lies left of 0. Target at x −320 gives
    // direction 1, distance 320 and speed 320 / 0.2 = 1600 per second. A target already at 0 gives
    // speed 0, and the next update ends the turn at once and still fires the event.
    _autoScrollDir = x < 0.0f ? 1 : 0;
    _autoScrollDistance = -x;
    _autoScrollSpeed = std::fabs(x) / kPageTurnTime;
    _isAutoScrolling = true;
}

void PageView::update(float dt)
{
    if (!_isAutoScrolling)
        return;
    // The turning listener may release the view; the scope keeps it alive until update returns.
    RetainScope keep(this);
    const float step = dt * _autoScrollSpeed;
    if (_autoScrollDir == 1) {
        float move = step;
        // The last step moves only what is left and then stops: distance 10, step 26.7 gives a
        // move of 10.
        if (_autoScrollDistance - step <= 0.0f) {
            move = _autoScrollDistance;
            _autoScrollDistance = 0.0f;
            _isAutoScrolling = false;
        } else {
            _autoScrollDistance -= step;
        }
        scrollPages(move);
    } else {
        // Here the distance is zero or negative and rises toward 0, and the pages move left by
        // move at each step.
        float move = step;
        if (_autoScrollDistance + step >= 0.0f) {
            move = -_autoScrollDistance;
            _autoScrollDistance = 0.0f;
            _isAutoScrolling = false;
        } else {
            _autoScrollDistance += step;
        }
        scrollPages(-move);
    }
    // The event fires once, after the final move of the animation.
    if (!_isAutoScrolling)
        pageTurningEvent();
}

// Touch

void PageView::handlePressLogic(const LKPoint& touchPoint)
{
    // Both values are in the view's own space; _touchMoveStartLocation is what the next move
    // measures from.
    const LKPoint local = convertToNodeSpace(touchPoint);
    _touchStartLocation = local.x;
    _touchMoveStartLocation = local.x;
}

void PageView::handleMoveLogic(const LKPoint& touchPoint)
{
    const float x = convertToNodeSpace(touchPoint).x;
    // The offset is measured from the previous move, not from the press.
    const float offset = x - _touchMoveStartLocation;
    _touchMoveStartLocation = x;
    // A zero offset keeps the previous direction.
    if (offset < 0.0f)
        _touchMoveDir = PAGEVIEW_TOUCHLEFT;
    else if (offset > 0.0f)
        _touchMoveDir = PAGEVIEW_TOUCHRIGHT;
    scrollPages(offset);
}

void PageView::handleReleaseLogic(const LKPoint& touchPoint)
{
    (void)touchPoint;
    // The touch point is not used; the decision rests on where the current page sits.
    if (!_pages || _pages->count() == 0)
        return;
    const int count = static_cast<int>(_pages->count());
    // A page taken out by removeChild may have left the index past the end.
    if (_curPageIdx >= count)
        _curPageIdx = count - 1;
    Layout* page = getPage(_curPageIdx);
    if (!page)
        return;
    const float p = page->getPosition().x;
    const float w = _size.width;
    // Past half a width the view turns: width 320 and the current page at −170 ≤ −160 give the
    // next page. At the first or last page, scrollPages(−p) snaps the row back at once, with no
    // animation and no event.
    if (p <= -w / 2.0f) {
        if (_curPageIdx + 1 < count)
            scrollToPage(_curPageIdx + 1);
        else
            scrollPages(-p);
    } else if (p >= w / 2.0f) {
        if (_curPageIdx > 0)
            scrollToPage(_curPageIdx - 1);
        else
            scrollPages(-p);
    } else {
        // Otherwise the current page slides back to 0.
        scrollToPage(_curPageIdx);
    }
}

bool PageView::onTouchBegan(LKTouch* touch, LKEvent* event)
{
    RetainScope keep(this);
    const bool pass = Layout::onTouchBegan(touch, event);
    // The press is recorded only when the base reports that this view was hit.
    if (_hitted && touch)
        handlePressLogic(touch->getLocation());
    return pass;
}

void PageView::onTouchMoved(LKTouch* touch, LKEvent* event)
{
    (void)event;
    if (!touch)
        return;
    RetainScope keep(this);
    _touchMovePos = touch->getLocation();
    // The base move handler is not called; the view moves its pages, tells its parent widget with
    // state 1 (move), then sends its own moved event.
    handleMoveLogic(_touchMovePos);
    if (Widget* parent = getWidgetParent())
        parent->checkChildInfo(1, this, _touchMovePos);
    pushTouchEvent(TOUCH_EVENT_MOVED);
}

void PageView::onTouchEnded(LKTouch* touch, LKEvent* event)
{
    if (!touch)
        return;
    RetainScope keep(this);
    Layout::onTouchEnded(touch, event);
    // The end point is passed, but the release logic does not read it.
    handleReleaseLogic(_touchEndPos);
}

void PageView::onTouchCancelled(LKTouch* touch, LKEvent* event)
{
    RetainScope keep(this);
    Layout::onTouchCancelled(touch, event);
    if (touch)
        handleReleaseLogic(touch->getLocation());
}

void PageView::checkChildInfo(int handleState, Widget* sender, const LKPoint& touchPoint)
{
    interceptTouchEvent(handleState, sender, touchPoint);
}

void PageView::interceptTouchEvent(int handleState, Widget* sender, const LKPoint& touchPoint)
{
    switch (handleState) {
    // States 0, 1 and 2 are press, move and release; onTouchMoved sends 1 the same way.
    case 0:
        handlePressLogic(touchPoint);
        break;
    case 1:
        // Without a sender there is no start to measure from.
        if (sender && std::fabs(sender->getTouchStartPos().x - touchPoint.x) > _childFocusCancelOffset) {
            // A child's touch began at x 100 and is now at 106: 6 > 5, so the child loses focus
            // and the pages move. That first move measures from the press point recorded in state
            // 0, so all 6 points are applied at once; at 104 nothing moves.
            sender->setFocused(false);
            handleMoveLogic(touchPoint);
        }
        break;
    case 2:
        handleReleaseLogic(touchPoint);
        break;
    default:
        break;
    }
}

// Events

void PageView::addEventListenerPageView(LKObject* target, SEL_PageViewEvent selector)
{
    _pageViewEventListener = target;
    _pageViewEventSelector = selector;
}

void PageView::pageTurningEvent()
{
    // Needs both a target and a selector; it calls the target's member with this view and
    // PAGEVIEW_EVENT_TURNING.
    if (_pageViewEventListener && _pageViewEventSelector)
        (_pageViewEventListener->*_pageViewEventSelector)(this, PAGEVIEW_EVENT_TURNING);
}

// Cloning

std::string PageView::getDescription() const
{
    return "PageView";
}

Widget* PageView::createCloneInstance()
{
    return PageView::create();
}

void PageView::copySpecialProperties(Widget* model)
{
    // Only a PageView model passes its layout properties on.
    if (dynamic_cast<PageView*>(model))
        Layout::copySpecialProperties(model);
}

void PageView::copyClonedWidgetChildren(Widget* model)
{
    auto* view = dynamic_cast<PageView*>(model);
    if (!view || !view->_pages)
        return;
    LKObject* object = nullptr;
    LKARRAY_FOREACH(view->_pages, object)
    {
        // Each model page is cloned and added through addPage, so it is resized to this view and
        // placed by this view's current index; a clone that is not a Layout is skipped.
        if (auto* page = dynamic_cast<Layout*>(static_cast<Layout*>(object)->clone()))
            addPage(page);
    }
}

} // namespace lark::ui
