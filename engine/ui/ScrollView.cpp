/*
 * Scrolls content held in an inner container that moves inside this clipping layout, and forwards
 * every child and node call to that container. Touch presses, moves and releases drag the
 * container through scrollChildren, which clamps its edges at the view's bounds or, with bounce
 * on, up to a third of the view beyond them. On release, a pulled-out edge starts a bounce back;
 * otherwise a long enough drag starts a decelerating inertia scroll. update, scheduled in onEnter,
 * steps auto-scrolling and bouncing each frame and times the press. scrollTo calls animate toward
 * a position, while jumpTo calls set it at once.
 */
#include "ui/ScrollView.h"

#include "scene/LKTouch.h"
#include "ui/RetainScope.h"
#include "ui/ScrollInnerContainer.h"

#include <algorithm>
#include <cmath>

namespace lark::ui {

namespace {

// Default deceleration of inertia scrolls, in points per second per second: a flick released at
// 800 stops after 0.8 seconds, 320 points later.
constexpr float kAutoScrollAcceleration = -1000.0f;
// Cap on the inertia speed: a 400-point drag in 0.2 seconds would give 2000, but it starts at
// 1000.
constexpr double kInertiaMaxSpeed = 1000.0;
// A press lasting no longer than this starts no inertia scroll on release.
constexpr float kMinSlideTime = 0.016f;
// A bounce moves at its distance divided by this, so it lasts about this long whatever the
// distance.
constexpr float kBounceTime = 0.2f;
// A child's touch must stray farther than this from its start before the view takes it over and
// scrolls.
constexpr float kChildFocusCancelOffset = 5.0f;

float scrollVectorLength(const LKPoint& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The unit vector along v, (1, 0) for a zero vector.
LKPoint scrollDirectionOf(const LKPoint& v)
{
    const float length = scrollVectorLength(v);
    return length > 0.0f ? LKPoint(v.x / length, v.y / length) : LKPoint(1.0f, 0.0f);
}

} // namespace

// Starts vertical, with inertia on and bounce off; all boundaries stay zero until onSizeChanged
// sets them from the view's size.
ScrollView::ScrollView()
    : _innerContainer(nullptr)
    , _direction(SCROLLVIEW_DIR_VERTICAL)
    , _topBoundary(0.0f)
    , _bottomBoundary(0.0f)
    , _leftBoundary(0.0f)
    , _rightBoundary(0.0f)
    , _bounceTopBoundary(0.0f)
    , _bounceBottomBoundary(0.0f)
    , _bounceLeftBoundary(0.0f)
    , _bounceRightBoundary(0.0f)
    , _autoScroll(false)
    , _autoScrollAddUpTime(0.0f)
    , _autoScrollOriginalSpeed(0.0f)
    , _autoScrollAcceleration(kAutoScrollAcceleration)
    , _isAutoScrollSpeedAttenuated(false)
    , _needCheckAutoScrollDestination(false)
    , _bePressed(false)
    , _slidTime(0.0f)
    , _childFocusCancelOffset(kChildFocusCancelOffset)
    , _leftBounceNeeded(false)
    , _topBounceNeeded(false)
    , _rightBounceNeeded(false)
    , _bottomBounceNeeded(false)
    , _bounceEnabled(false)
    , _bouncing(false)
    , _bounceOriginalSpeed(0.0f)
    , _inertiaScrollEnabled(true)
    , _scrollViewEventListener(nullptr)
    , _scrollViewEventSelector(nullptr)
{
}

ScrollView::~ScrollView()
{
    // The listener is a plain pointer that nothing here retains, so clearing it releases nothing.
    _scrollViewEventListener = nullptr;
    _scrollViewEventSelector = nullptr;
}

ScrollView* ScrollView::create()
{
    return lkCreateAutoreleased<ScrollView>([](ScrollView* view) { return view->init(); });
}

LKObject* ScrollView::createInstance()
{
    return create();
}

bool ScrollView::init()
{
    // _innerContainer must exist by the last step; initRenderer is what makes it.
    if (!Layout::init())
        return false;
    setTouchEnabled(true);
    setClippingEnabled(true);
    // The container takes no touches itself, so drags are handled by this view.
    _innerContainer->setTouchEnabled(false);
    return true;
}

void ScrollView::initRenderer()
{
    Layout::initRenderer();
    _innerContainer = ScrollInnerContainer::create();
    // Layout::addChild is named directly because this class's addChild forwards to
    // _innerContainer, which here would add the container to itself.
    Layout::addChild(_innerContainer, 1, 1);
}

void ScrollView::onEnter()
{
    Layout::onEnter();
    // Without the per-frame update, no auto-scroll, bounce or press timing would advance.
    scheduleUpdate();
}

void ScrollView::onSizeChanged()
{
    Layout::onSizeChanged();
    // The plain boundaries are the view's own edges: content edges are held at bottom 0, left 0,
    // top height and right width.
    _topBoundary = _size.height;
    _rightBoundary = _size.width;
    // Bounce limits sit a third inside: in a 300-high view, the content's top may sink to 200 and
    // its bottom rise to 100 while bounce is enabled.
    const float bounceHeight = _size.height / 3.0f;
    const float bounceWidth = _size.width / 3.0f;
    _bounceTopBoundary = _size.height - bounceHeight;
    _bounceBottomBoundary = bounceHeight;
    _bounceLeftBoundary = bounceWidth;
    _bounceRightBoundary = _size.width - bounceWidth;
    if (!_innerContainer)
        return;
    const LKSize inner = _innerContainer->getSize();
    // The container is never smaller than the view, so both edges on an axis can reach the view's
    // edges.
    const LKSize raised(std::max(inner.width, _size.width), std::max(inner.height, _size.height));
    _innerContainer->setSize(raised);
    // For a container anchored at its bottom-left, this puts its top at the view's top: view 300
    // and content 500 give y -200. Any earlier scroll position is dropped.
    _innerContainer->setPosition(LKPoint(0.0f, _size.height - raised.height));
}

// Children: they live in the inner container.

void ScrollView::addChild(LKNode* child)
{
    // The null check guards the getZOrder and getTag reads; the three-argument form passes a null
    // straight on to the container.
    if (child)
        addChild(child, child->getZOrder(), child->getTag());
}

void ScrollView::addChild(LKNode* child, int zOrder)
{
    if (child)
        addChild(child, zOrder, child->getTag());
}

void ScrollView::addChild(LKNode* child, int zOrder, int tag)
{
    // Children go to the container so they scroll with it; before the container exists they are
    // dropped.
    if (_innerContainer)
        _innerContainer->addChild(child, zOrder, tag);
}

void ScrollView::removeChild(LKNode* child)
{
    removeChild(child, true);
}

void ScrollView::removeChild(LKNode* child, bool cleanup)
{
    if (_innerContainer)
        _innerContainer->removeChild(child, cleanup);
}

void ScrollView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    if (_innerContainer)
        _innerContainer->removeAllChildrenWithCleanup(cleanup);
}

LKArray* ScrollView::getChildren()
{
    return _innerContainer ? _innerContainer->getChildren() : nullptr;
}

unsigned int ScrollView::getChildrenCount() const
{
    return _innerContainer ? _innerContainer->getChildrenCount() : 0;
}

LKNode* ScrollView::getChildByTag(int tag)
{
    return _innerContainer ? _innerContainer->getChildByTag(tag) : nullptr;
}

Widget* ScrollView::getChildByName(const char* name)
{
    return _innerContainer ? _innerContainer->getChildByName(name) : nullptr;
}

void ScrollView::addNode(LKNode* node)
{
    if (node)
        addNode(node, node->getZOrder(), node->getTag());
}

void ScrollView::addNode(LKNode* node, int zOrder)
{
    if (node)
        addNode(node, zOrder, node->getTag());
}

void ScrollView::addNode(LKNode* node, int zOrder, int tag)
{
    if (_innerContainer)
        _innerContainer->addNode(node, zOrder, tag);
}

LKNode* ScrollView::getNodeByTag(int tag)
{
    return _innerContainer ? _innerContainer->getNodeByTag(tag) : nullptr;
}

LKArray* ScrollView::getNodes()
{
    return _innerContainer ? _innerContainer->getNodes() : nullptr;
}

void ScrollView::removeNode(LKNode* node)
{
    if (_innerContainer)
        _innerContainer->removeNode(node);
}

void ScrollView::removeNodeByTag(int tag)
{
    if (_innerContainer)
        _innerContainer->removeNodeByTag(tag);
}

void ScrollView::removeAllNodes()
{
    if (_innerContainer)
        _innerContainer->removeAllNodes();
}

void ScrollView::setLayoutType(LayoutType type)
{
    if (_innerContainer)
        _innerContainer->setLayoutType(type);
}

LayoutType ScrollView::getLayoutType() const
{
    return _innerContainer ? _innerContainer->getLayoutType() : LAYOUT_ABSOLUTE;
}

void ScrollView::doLayout()
{
    // Only clears the flag. The view's own child is the container, which scrolling positions, and
    // the content's layout type belongs to the container.
    _doLayoutDirty = false;
}

// The inner container

Layout* ScrollView::getInnerContainer() const
{
    return _innerContainer;
}

const LKSize& ScrollView::getInnerContainerSize() const
{
    // LKSizeZero is returned by reference, so the reference stays valid without a container.
    return _innerContainer ? _innerContainer->getSize() : LKSizeZero;
}

void ScrollView::setInnerContainerSize(const LKSize& size)
{
    if (!_innerContainer)
        return;
    const float width = _size.width;
    const float height = _size.height;
    const LKSize old = _innerContainer->getSize();
    // Each side is raised to at least the view's: a 200x800 request in a 300x300 view gives
    // 300x800.
    const LKSize raised(
        size.width >= width ? size.width : width, size.height >= height ? size.height : height);
    _innerContainer->setSize(raised);

    // Scrolls by the growth so that the visible edge stays put: for a bottom-anchored container
    // growing from 500 to 800 high, the content moves down 300 and its top stays where it was.
    // scrollChildren also sends its events here.
    switch (_direction) {
    case SCROLLVIEW_DIR_VERTICAL:
        scrollChildren(0.0f, old.height - raised.height);
        break;
    case SCROLLVIEW_DIR_HORIZONTAL:
        // The width growth is undone only while the right edge is at or inside the view's right,
        // which keeps that edge pinned; otherwise the left edge stays put.
        if (_innerContainer->getRightInParent() <= width)
            scrollChildren(old.width - raised.width, 0.0f);
        break;
    case SCROLLVIEW_DIR_BOTH: {
        const float offsetX = _innerContainer->getRightInParent() <= width ? old.width - raised.width : 0.0f;
        scrollChildren(offsetX, old.height - raised.height);
        break;
    }
    default:
        break;
    }

    // These checks pull any edge the resize left inside the view back out to the view's edge. With
    // anchor x a and width w, x = a*w puts the left edge at 0, and x = width - (1-a)*w puts the
    // right edge at width.
    const LKPoint anchor = _innerContainer->getAnchorPoint();
    const LKSize inner = _innerContainer->getSize();
    if (_innerContainer->getLeftInParent() > 0.0f)
        _innerContainer->setPosition(LKPoint(anchor.x * inner.width, _innerContainer->getPosition().y));
    if (_innerContainer->getRightInParent() < width)
        _innerContainer->setPosition(
            LKPoint(width - (1.0f - anchor.x) * inner.width, _innerContainer->getPosition().y));
    // y = a*h likewise puts the bottom edge at 0, and the last check sets y so the top edge lands
    // on the view's height.
    if (_innerContainer->getPosition().y > 0.0f)
        _innerContainer->setPosition(LKPoint(_innerContainer->getPosition().x, anchor.y * inner.height));
    if (_innerContainer->getTopInParent() < height)
        _innerContainer->setPosition(
            LKPoint(_innerContainer->getPosition().x, height - (1.0f - anchor.y) * inner.height));
}

void ScrollView::setDirection(SCROLLVIEW_DIR dir)
{
    // Only stores the direction; the container keeps its position, and later drags and scrolls
    // read the new value.
    _direction = dir;
}

// Moving the content

void ScrollView::moveChildren(float offsetX, float offsetY)
{
    // Moves by the offset without limits, so callers clamp first; _moveChildPoint keeps the
    // resulting position.
    _moveChildPoint = _innerContainer->getPosition() + LKPoint(offsetX, offsetY);
    _innerContainer->setPosition(_moveChildPoint);
}

bool ScrollView::scrollChildren(float touchOffsetX, float touchOffsetY)
{
    // Keeps the view alive across the listener callbacks below, which may release it.
    RetainScope keep(this);
    // SCROLLING is sent on every call, even one that is clamped to no movement or finds no
    // container.
    scrollEvent(SCROLLVIEW_EVENT_SCROLLING);
    if (!_innerContainer)
        return true;
    // With bounce on, the looser limits let content be dragged up to a third of the view past its
    // edges; checkNeedBounce pulls it back later.
    const float top = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    const float bottom = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float left = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    const float right = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    // Returns false once any edge hits its limit, which autoScrollChildren takes as the end of an
    // auto-scroll.
    bool unlimited = true;
    float dx = touchOffsetX;
    float dy = touchOffsetY;
    // Each test compares the edge after the whole step with its limit.
    auto bottomTest = [&]() {
        const float edge = _innerContainer->getBottomInParent();
        // Example: limit 0, bottom edge at -10, step +30. Since -10 + 30 >= 0, the step is cut to
        // 10 and the edge lands exactly on the limit.
        if (edge + touchOffsetY >= bottom) {
            dy = bottom - edge;
            scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_BOTTOM);
            unlimited = false;
        }
    };
    auto topTest = [&]() {
        const float edge = _innerContainer->getTopInParent();
        if (edge + touchOffsetY <= top) {
            dy = top - edge;
            scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_TOP);
            unlimited = false;
        }
    };
    auto rightTest = [&]() {
        const float edge = _innerContainer->getRightInParent();
        if (edge + touchOffsetX <= right) {
            dx = right - edge;
            scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_RIGHT);
            unlimited = false;
        }
    };
    auto leftTest = [&]() {
        const float edge = _innerContainer->getLeftInParent();
        if (edge + touchOffsetX >= left) {
            dx = left - edge;
            scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_LEFT);
            unlimited = false;
        }
    };
    switch (_direction) {
    case SCROLLVIEW_DIR_VERTICAL:
        // Both tests run whatever the step's sign; when both fire, topTest runs second and its
        // correction is the one used.
        bottomTest();
        topTest();
        moveChildren(0.0f, dy);
        break;
    case SCROLLVIEW_DIR_HORIZONTAL:
        rightTest();
        leftTest();
        moveChildren(dx, 0.0f);
        break;
    case SCROLLVIEW_DIR_BOTH:
        // Here only the edge the step moves toward is tested, and a zero component tests nothing
        // on that axis.
        if (touchOffsetX > 0.0f)
            leftTest();
        else if (touchOffsetX < 0.0f)
            rightTest();
        if (touchOffsetY > 0.0f)
            bottomTest();
        else if (touchOffsetY < 0.0f)
            topTest();
        moveChildren(dx, dy);
        break;
    default:
        break;
    }
    return unlimited;
}

// Automatic scrolling

void ScrollView::stopAutoScrollChildren()
{
    // Clears speed and elapsed time, but leaves the direction, destination and destination-check
    // flag as they were.
    _autoScroll = false;
    _autoScrollOriginalSpeed = 0.0f;
    _autoScrollAddUpTime = 0.0f;
}

void ScrollView::startAutoScrollChildrenWithOriginalSpeed(
    const LKPoint& dir, float v, bool attenuated, float acceleration)
{
    // Resetting first restarts the elapsed time at zero, which the attenuated formula in
    // autoScrollChildren measures from.
    stopAutoScrollChildren();
    _autoScrollDir = dir;
    _isAutoScrollSpeedAttenuated = attenuated;
    _autoScrollOriginalSpeed = v;
    _autoScroll = true;
    _autoScrollAcceleration = acceleration;
}

void ScrollView::startAutoScrollChildrenWithDestination(const LKPoint& des, float time, bool attenuated)
{
    if (!_innerContainer)
        return;
    // The motion formulas divide by the time: no time means being there at once.
    if (!(time > 0.0f)) {
        // A NaN time also fails the test and jumps.
        stopAutoScrollChildren();
        jumpToDestination(des);
        return;
    }
    // Set again only for the constant-speed case; attenuated scrolls end through their own timing
    // instead.
    _needCheckAutoScrollDestination = false;
    _autoScrollDestination = des;
    // The destination is measured from the container's position, so it is a position to reach, not
    // an offset.
    const LKPoint v = des - _innerContainer->getPosition();
    const float distance = scrollVectorLength(v);
    const LKPoint dir = scrollDirectionOf(v);
    float acceleration = kAutoScrollAcceleration;
    float speed;
    if (attenuated) {
        // Uniform deceleration to rest at the given time: covering d in T needs v0 = 2d/T and a =
        // -2d/T². For 300 points in 1 second that is 600 and -600, and the speed reaches zero at
        // exactly 1 second.
        acceleration = -(2.0f * distance) / (time * time);
        speed = 2.0f * distance / time;
    } else {
        // At constant speed the last frame would overshoot, so checkCustomScrollDestination trims
        // it; the default acceleration goes unused on this path.
        _needCheckAutoScrollDestination = true;
        speed = distance / time;
    }
    startAutoScrollChildrenWithOriginalSpeed(dir, speed, attenuated, acceleration);
}

bool ScrollView::checkCustomScrollDestination(float* touchOffsetX, float* touchOffsetY)
{
    bool unlimited = true;
    const float left = _innerContainer->getLeftInParent();
    const float bottom = _innerContainer->getBottomInParent();
    const LKPoint& des = _autoScrollDestination;
    // The destination is the content's bottom-left corner: its left and bottom edges are compared
    // whichever way the step goes.
    switch (_direction) {
    case SCROLLVIEW_DIR_VERTICAL:
        // Example: bottom at -60, destination -50, rising step 20. Since -40 >= -50, the step
        // becomes 10, and the false return ends the scroll.
        if ((_autoScrollDir.y > 0.0f && bottom + *touchOffsetY >= des.y)
            || (_autoScrollDir.y <= 0.0f && bottom + *touchOffsetY <= des.y)) {
            *touchOffsetY = des.y - bottom;
            unlimited = false;
        }
        break;
    case SCROLLVIEW_DIR_HORIZONTAL:
        if ((_autoScrollDir.x > 0.0f && left + *touchOffsetX >= des.x)
            || (_autoScrollDir.x <= 0.0f && left + *touchOffsetX <= des.x)) {
            *touchOffsetX = des.x - left;
            unlimited = false;
        }
        break;
    case SCROLLVIEW_DIR_BOTH:
        // In both directions each axis uses its own step's sign, so an axis with a zero step is
        // never trimmed.
        if ((*touchOffsetX > 0.0f && left + *touchOffsetX >= des.x)
            || (*touchOffsetX < 0.0f && left + *touchOffsetX <= des.x)) {
            *touchOffsetX = des.x - left;
            unlimited = false;
        }
        if ((*touchOffsetY > 0.0f && bottom + *touchOffsetY >= des.y)
            || (*touchOffsetY < 0.0f && bottom + *touchOffsetY <= des.y)) {
            *touchOffsetY = des.y - bottom;
            unlimited = false;
        }
        break;
    default:
        break;
    }
    return unlimited;
}

void ScrollView::autoScrollChildren(float dt)
{
    // previous is the elapsed time at the start of this frame; the step covers previous to
    // previous + dt.
    const float previous = _autoScrollAddUpTime;
    _autoScrollAddUpTime += dt;
    if (_isAutoScrollSpeedAttenuated) {
        const float v0 = _autoScrollOriginalSpeed;
        const float a = _autoScrollAcceleration;
        // The speed at the frame's end, v0 + a·t, being at or below zero means the motion stops
        // inside this frame.
        if (v0 + a * _autoScrollAddUpTime <= 0.0f) {
            // The speed reached zero within this frame: cover the rest of the way up to that
            // moment, so a timed scroll ends where it was aimed.
            const float stopTime = a < 0.0f ? -v0 / a : previous;
            const float span = stopTime - previous;
            if (span > 0.0f) {
                const float offset = (v0 + a * (2.0f * previous + span) * 0.5f) * span;
                scrollChildren(offset * _autoScrollDir.x, offset * _autoScrollDir.y);
            }
            stopAutoScrollChildren();
            // Stopping is followed by a bounce check, so content left past an edge springs back.
            checkNeedBounce();
            return;
        }
        // Distance under constant acceleration from previous to previous + dt: the speed at the
        // frame's midpoint, v0 + a·(2·previous + dt)/2, times dt.
        const float offset = (v0 + a * (2.0f * previous + dt) * 0.5f) * dt;
        // Hitting a boundary ends the scroll even though speed remains.
        if (!scrollChildren(offset * _autoScrollDir.x, offset * _autoScrollDir.y)) {
            stopAutoScrollChildren();
            checkNeedBounce();
        }
        return;
    }
    float dx = _autoScrollDir.x * dt * _autoScrollOriginalSpeed;
    float dy = _autoScrollDir.y * dt * _autoScrollOriginalSpeed;
    // The destination trim runs before scrollChildren, which may cut the step again at a boundary;
    // either cut ends the scroll after this frame's move.
    const bool notReached = _needCheckAutoScrollDestination ? checkCustomScrollDestination(&dx, &dy) : true;
    const bool unlimited = scrollChildren(dx, dy);
    if (!notReached || !unlimited) {
        stopAutoScrollChildren();
        checkNeedBounce();
    }
}

void ScrollView::jumpToDestination(const LKPoint& des)
{
    if (!_innerContainer)
        return;
    const LKSize inner = _innerContainer->getSize();
    float x = des.x;
    float y = des.y;
    const bool vertical = _direction == SCROLLVIEW_DIR_VERTICAL || _direction == SCROLLVIEW_DIR_BOTH;
    const bool horizontal = _direction == SCROLLVIEW_DIR_HORIZONTAL || _direction == SCROLLVIEW_DIR_BOTH;
    // Only the lower side is limited: a non-positive coordinate is raised to no less than view
    // size minus content size. For example, view 300 and content 800 limit y to -500, while a
    // positive value is set as given.
    if (vertical && des.y <= 0.0f)
        y = std::max(des.y, _size.height - inner.height);
    if (horizontal && des.x <= 0.0f)
        x = std::max(des.x, _size.width - inner.width);
    // Sets the position without sending events and without stopping a running auto-scroll or
    // bounce.
    _innerContainer->setPosition(LKPoint(x, y));
}

// Bouncing

void ScrollView::checkBounceBoundary()
{
    RetainScope keep(this);
    // Uses the plain boundaries, not the bounce ones: a bottom edge above 0 leaves a gap under the
    // content. An event is sent for each flagged edge.
    _bottomBounceNeeded = _innerContainer->getBottomInParent() > _bottomBoundary;
    if (_bottomBounceNeeded)
        scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_BOTTOM);
    _topBounceNeeded = _innerContainer->getTopInParent() < _topBoundary;
    if (_topBounceNeeded)
        scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_TOP);
    _rightBounceNeeded = _innerContainer->getRightInParent() < _rightBoundary;
    if (_rightBounceNeeded)
        scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_RIGHT);
    _leftBounceNeeded = _innerContainer->getLeftInParent() > _leftBoundary;
    if (_leftBounceNeeded)
        scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_LEFT);
}

bool ScrollView::checkNeedBounce()
{
    // Returns false with bounce off, so endRecordSlidAction then goes on to inertia.
    if (!_bounceEnabled || !_innerContainer)
        return false;
    checkBounceBoundary();
    const float width = _size.width;
    const float height = _size.height;
    const float left = _innerContainer->getLeftInParent();
    const float right = _innerContainer->getRightInParent();
    const float top = _innerContainer->getTopInParent();
    const float bottom = _innerContainer->getBottomInParent();
    LKPoint v;
    // v is the move that puts the offending edges back on the view's edges; corner pairs come
    // first so one diagonal move fixes both. Example: a top edge at 250 in a 300-high view gives v
    // (0, 50).
    if (_topBounceNeeded && _leftBounceNeeded)
        v = LKPoint(0.0f - left, height - top);
    else if (_topBounceNeeded && _rightBounceNeeded)
        v = LKPoint(width - right, height - top);
    else if (_bottomBounceNeeded && _leftBounceNeeded)
        v = LKPoint(0.0f - left, 0.0f - bottom);
    else if (_bottomBounceNeeded && _rightBounceNeeded)
        v = LKPoint(width - right, 0.0f - bottom);
    else if (_topBounceNeeded)
        v = LKPoint(0.0f, height - top);
    else if (_bottomBounceNeeded)
        v = LKPoint(0.0f, 0.0f - bottom);
    else if (_leftBounceNeeded)
        v = LKPoint(0.0f - left, 0.0f);
    else if (_rightBounceNeeded)
        v = LKPoint(width - right, 0.0f);
    else
        return false;
    _bounceDir = scrollDirectionOf(v);
    // Speed is length over kBounceTime: 50 points gives 250 per second, about 0.2 seconds of
    // bouncing.
    startBounceChildren(scrollVectorLength(v) / kBounceTime);
    return true;
}

void ScrollView::startBounceChildren(float v)
{
    // The bounce keeps this speed with no deceleration until bounceScrollChildren reports reaching
    // a boundary.
    _bounceOriginalSpeed = v;
    _bouncing = true;
}

void ScrollView::stopBounceChildren()
{
    _bouncing = false;
    _bounceOriginalSpeed = 0.0f;
    _leftBounceNeeded = false;
    _rightBounceNeeded = false;
    _topBounceNeeded = false;
    _bottomBounceNeeded = false;
}

void ScrollView::bounceChildren(float dt)
{
    // A zero speed stops the bounce; the step below then asks for no offset, which returns true
    // without moving.
    if (_bounceOriginalSpeed <= 0.0f)
        stopBounceChildren();
    // Reaching a boundary returns false and ends the bounce on the frame the edge lands exactly on
    // it.
    if (!bounceScrollChildren(
            _bounceDir.x * dt * _bounceOriginalSpeed, _bounceDir.y * dt * _bounceOriginalSpeed))
        stopBounceChildren();
}

bool ScrollView::bounceScrollChildren(float touchOffsetX, float touchOffsetY)
{
    // A zero step is reported as unlimited and sends no events.
    if (!_innerContainer || (touchOffsetX == 0.0f && touchOffsetY == 0.0f))
        return true;
    RetainScope keep(this);
    bool unlimited = true;
    float dx = touchOffsetX;
    float dy = touchOffsetY;
    // A step to the right brings an inset right edge back out, so each test faces the opposite
    // edge from scrollChildren's. The plain boundaries are the targets, and the step is cut to
    // land exactly on one.
    if (touchOffsetX > 0.0f) {
        const float edge = _innerContainer->getRightInParent();
        if (edge + touchOffsetX >= _rightBoundary) {
            dx = _rightBoundary - edge;
            scrollEvent(SCROLLVIEW_EVENT_BOUNCE_RIGHT);
            unlimited = false;
        }
    } else if (touchOffsetX < 0.0f) {
        const float edge = _innerContainer->getLeftInParent();
        if (edge + touchOffsetX <= _leftBoundary) {
            dx = _leftBoundary - edge;
            scrollEvent(SCROLLVIEW_EVENT_BOUNCE_LEFT);
            unlimited = false;
        }
    }
    if (touchOffsetY > 0.0f) {
        const float edge = _innerContainer->getTopInParent();
        if (edge + touchOffsetY >= _topBoundary) {
            dy = _topBoundary - edge;
            scrollEvent(SCROLLVIEW_EVENT_BOUNCE_TOP);
            unlimited = false;
        }
    } else if (touchOffsetY < 0.0f) {
        const float edge = _innerContainer->getBottomInParent();
        if (edge + touchOffsetY <= _bottomBoundary) {
            dy = _bottomBoundary - edge;
            scrollEvent(SCROLLVIEW_EVENT_BOUNCE_BOTTOM);
            unlimited = false;
        }
    }
    // Both axes move in one step, so a diagonal bounce can send two events in one frame.
    moveChildren(dx, dy);
    return unlimited;
}

// Inertia

void ScrollView::endRecordSlidAction()
{
    // A pending bounce takes priority over inertia; checkNeedBounce starts it and returns true.
    if (!_innerContainer || checkNeedBounce())
        return;
    // For short presses or with inertia disabled, _slidTime stays as it is until the next press
    // resets it.
    if (!_inertiaScrollEnabled || _slidTime <= kMinSlideTime)
        return;
    // Speed comes from the whole drag, press point to release point, over the press time, not from
    // the last movement.
    float totalDistance = 0.0f;
    LKPoint dir(0.0f, 0.0f);
    switch (_direction) {
    case SCROLLVIEW_DIR_VERTICAL:
        totalDistance = _touchEndedPoint.y - _touchBeganPoint.y;
        // A zero distance picks the positive direction, but its zero speed makes the started
        // scroll stop on its first frame.
        dir = totalDistance < 0.0f ? LKPoint(0.0f, -1.0f) : LKPoint(0.0f, 1.0f);
        break;
    case SCROLLVIEW_DIR_HORIZONTAL:
        totalDistance = _touchEndedPoint.x - _touchBeganPoint.x;
        dir = totalDistance < 0.0f ? LKPoint(-1.0f, 0.0f) : LKPoint(1.0f, 0.0f);
        break;
    case SCROLLVIEW_DIR_BOTH: {
        const LKPoint v = _touchEndedPoint - _touchBeganPoint;
        totalDistance = scrollVectorLength(v);
        dir = scrollDirectionOf(v);
        break;
    }
    default:
        break;
    }
    // Example: 400 points over 0.5 seconds gives 800; over 0.2 seconds, 2000 is capped to 1000.
    const double speed
        = std::min(std::fabs(static_cast<double>(totalDistance)) / _slidTime, kInertiaMaxSpeed);
    // Always attenuated, so the content slows to rest under the default deceleration.
    startAutoScrollChildrenWithOriginalSpeed(dir, static_cast<float>(speed), true, kAutoScrollAcceleration);
    _slidTime = 0.0f;
}

void ScrollView::update(float dt)
{
    RetainScope keep(this);
    // Order matters: an auto-scroll that ends this frame may start a bounce, which then takes its
    // first step in the same frame.
    if (_autoScroll)
        autoScrollChildren(dt);
    if (_bouncing)
        bounceChildren(dt);
    // The press time feeds the inertia speed in endRecordSlidAction.
    if (_bePressed)
        _slidTime += dt;
}

// Scrolling by program

void ScrollView::scrollToBottom(float time, bool attenuated)
{
    if (_innerContainer)
        startAutoScrollChildrenWithDestination(
            LKPoint(_innerContainer->getPosition().x, 0.0f), time, attenuated);
}

void ScrollView::scrollToTop(float time, bool attenuated)
{
    if (_innerContainer)
        startAutoScrollChildrenWithDestination(
            LKPoint(_innerContainer->getPosition().x, _size.height - _innerContainer->getSize().height), time,
            attenuated);
}

void ScrollView::scrollToLeft(float time, bool attenuated)
{
    if (_innerContainer)
        startAutoScrollChildrenWithDestination(
            LKPoint(0.0f, _innerContainer->getPosition().y), time, attenuated);
}

void ScrollView::scrollToRight(float time, bool attenuated)
{
    if (_innerContainer)
        startAutoScrollChildrenWithDestination(
            LKPoint(_size.width - _innerContainer->getSize().width, _innerContainer->getPosition().y), time,
            attenuated);
}

void ScrollView::scrollToTopLeft(float time, bool attenuated)
{
    // Corner scrolls act only in both-directions mode and do nothing otherwise.
    if (isBoth() && _innerContainer)
        startAutoScrollChildrenWithDestination(
            LKPoint(0.0f, _size.height - _innerContainer->getSize().height), time, attenuated);
}

void ScrollView::scrollToTopRight(float time, bool attenuated)
{
    if (isBoth() && _innerContainer) {
        const LKSize& inner = _innerContainer->getSize();
        startAutoScrollChildrenWithDestination(
            LKPoint(_size.width - inner.width, _size.height - inner.height), time, attenuated);
    }
}

void ScrollView::scrollToBottomLeft(float time, bool attenuated)
{
    // The null container is handled by startAutoScrollChildrenWithDestination, which returns
    // without one.
    if (isBoth())
        startAutoScrollChildrenWithDestination(LKPointZero, time, attenuated);
}

void ScrollView::scrollToBottomRight(float time, bool attenuated)
{
    if (isBoth() && _innerContainer)
        startAutoScrollChildrenWithDestination(
            LKPoint(_size.width - _innerContainer->getSize().width, 0.0f), time, attenuated);
}

void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated)
{
    if (!_innerContainer)
        return;
    // minY is zero or negative. y runs from minY at 0 percent (the top) to 0 at 100 percent (the
    // bottom): with view 300, content 800 and 40 percent, -500 + 200 = -300.
    const float minY = _size.height - _innerContainer->getSize().height;
    const float y = minY - percent * minY / 100.0f;
    startAutoScrollChildrenWithDestination(LKPoint(_innerContainer->getPosition().x, y), time, attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated)
{
    if (!_innerContainer)
        return;
    // w is the hidden width: 0 percent gives x 0 (the left) and 100 percent gives -w (the right).
    // Percent is not limited to 0 to 100.
    const float w = _innerContainer->getSize().width - _size.width;
    startAutoScrollChildrenWithDestination(
        LKPoint(-(percent * w / 100.0f), _innerContainer->getPosition().y), time, attenuated);
}

void ScrollView::scrollToPercentBothDirection(const LKPoint& percent, float time, bool attenuated)
{
    if (!isBoth() || !_innerContainer)
        return;
    const float minY = _size.height - _innerContainer->getSize().height;
    const float w = _innerContainer->getSize().width - _size.width;
    startAutoScrollChildrenWithDestination(
        LKPoint(-(percent.x * w / 100.0f), minY - percent.y * minY / 100.0f), time, attenuated);
}

void ScrollView::jumpToBottom()
{
    // The jump forms use the same destinations as the scrollTo forms but set them at once through
    // jumpToDestination.
    if (_innerContainer)
        jumpToDestination(LKPoint(_innerContainer->getPosition().x, 0.0f));
}

void ScrollView::jumpToTop()
{
    if (_innerContainer)
        jumpToDestination(
            LKPoint(_innerContainer->getPosition().x, _size.height - _innerContainer->getSize().height));
}

void ScrollView::jumpToLeft()
{
    if (_innerContainer)
        jumpToDestination(LKPoint(0.0f, _innerContainer->getPosition().y));
}

void ScrollView::jumpToRight()
{
    if (_innerContainer)
        jumpToDestination(
            LKPoint(_size.width - _innerContainer->getSize().width, _innerContainer->getPosition().y));
}

void ScrollView::jumpToTopLeft()
{
    if (isBoth() && _innerContainer)
        jumpToDestination(LKPoint(0.0f, _size.height - _innerContainer->getSize().height));
}

void ScrollView::jumpToTopRight()
{
    if (isBoth() && _innerContainer) {
        const LKSize& inner = _innerContainer->getSize();
        jumpToDestination(LKPoint(_size.width - inner.width, _size.height - inner.height));
    }
}

void ScrollView::jumpToBottomLeft()
{
    if (isBoth())
        jumpToDestination(LKPointZero);
}

void ScrollView::jumpToBottomRight()
{
    if (isBoth() && _innerContainer)
        jumpToDestination(LKPoint(_size.width - _innerContainer->getSize().width, 0.0f));
}

void ScrollView::jumpToPercentVertical(float percent)
{
    if (!_innerContainer)
        return;
    const float minY = _size.height - _innerContainer->getSize().height;
    jumpToDestination(LKPoint(_innerContainer->getPosition().x, minY - percent * minY / 100.0f));
}

void ScrollView::jumpToPercentHorizontal(float percent)
{
    if (!_innerContainer)
        return;
    const float w = _innerContainer->getSize().width - _size.width;
    jumpToDestination(LKPoint(-(percent * w / 100.0f), _innerContainer->getPosition().y));
}

void ScrollView::jumpToPercentBothDirection(const LKPoint& percent)
{
    if (!isBoth() || !_innerContainer)
        return;
    const float minY = _size.height - _innerContainer->getSize().height;
    const float w = _innerContainer->getSize().width - _size.width;
    jumpToDestination(LKPoint(-(percent.x * w / 100.0f), minY - percent.y * minY / 100.0f));
}

// Touch

void ScrollView::handlePressLogic(const LKPoint& touchPoint)
{
    // Stored in node space, like every later touch point, so the deltas and the inertia distance
    // compare like with like.
    _touchBeganPoint = convertToNodeSpace(touchPoint);
    // The first move then measures its delta from the press point.
    _touchMovingPoint = _touchBeganPoint;
    // A press catches moving content: auto-scroll and bounce stop where they are.
    if (_autoScroll)
        stopAutoScrollChildren();
    if (_bouncing)
        stopBounceChildren();
    _slidTime = 0.0f;
    _bePressed = true;
}

void ScrollView::handleMoveLogic(const LKPoint& touchPoint)
{
    _touchMovedPoint = convertToNodeSpace(touchPoint);
    // Incremental: each move scrolls by the distance since the previous one, and only along the
    // axes the direction allows.
    const LKPoint delta = _touchMovedPoint - _touchMovingPoint;
    _touchMovingPoint = _touchMovedPoint;
    switch (_direction) {
    case SCROLLVIEW_DIR_VERTICAL:
        scrollChildren(0.0f, delta.y);
        break;
    case SCROLLVIEW_DIR_HORIZONTAL:
        scrollChildren(delta.x, 0.0f);
        break;
    case SCROLLVIEW_DIR_BOTH:
        scrollChildren(delta.x, delta.y);
        break;
    default:
        break;
    }
}

void ScrollView::handleReleaseLogic(const LKPoint& touchPoint)
{
    // The end point must be stored before endRecordSlidAction reads it; _bePressed is cleared
    // afterwards, which stops update timing the press.
    _touchEndedPoint = convertToNodeSpace(touchPoint);
    endRecordSlidAction();
    _bePressed = false;
}

bool ScrollView::onTouchBegan(LKTouch* touch, LKEvent* event)
{
    RetainScope keep(this);
    // Layout's handler decides the hit and records _touchStartPos; only a hit starts a press.
    const bool pass = Layout::onTouchBegan(touch, event);
    if (_hitted)
        handlePressLogic(_touchStartPos);
    return pass;
}

void ScrollView::onTouchMoved(LKTouch* touch, LKEvent* event)
{
    if (!touch)
        return;
    RetainScope keep(this);
    Layout::onTouchMoved(touch, event);
    handleMoveLogic(_touchMovePos);
}

void ScrollView::onTouchEnded(LKTouch* touch, LKEvent* event)
{
    if (!touch)
        return;
    RetainScope keep(this);
    Layout::onTouchEnded(touch, event);
    handleReleaseLogic(_touchEndPos);
}

void ScrollView::onTouchCancelled(LKTouch* touch, LKEvent* event)
{
    RetainScope keep(this);
    Layout::onTouchCancelled(touch, event);
    // A cancel releases like an end, so inertia or a bounce can still start, using the touch's
    // location rather than a stored field.
    if (touch)
        handleReleaseLogic(touch->getLocation());
}

void ScrollView::checkChildInfo(int handleState, Widget* sender, const LKPoint& touchPoint)
{
    interceptTouchEvent(handleState, sender, touchPoint);
}

void ScrollView::interceptTouchEvent(int handleState, Widget* sender, const LKPoint& touchPoint)
{
    // handleState 0 is a press, 1 a move, and 2 and 3 releases; any other value is ignored.
    switch (handleState) {
    case 0:
        handlePressLogic(touchPoint);
        break;
    case 1: {
        // Without a sender there is no start to measure from.
        if (!sender)
            break;
        // Only a move farther than _childFocusCancelOffset from the child's start scrolls. From
        // (100,100), (103,104) is 5 away and does nothing, while (103,105) is about 5.8 away, so
        // the child loses focus and the view scrolls by everything since the press.
        const float offset = scrollVectorLength(sender->getTouchStartPos() - touchPoint);
        if (offset > _childFocusCancelOffset) {
            sender->setFocused(false);
            handleMoveLogic(touchPoint);
        }
        break;
    }
    case 2:
    case 3:
        handleReleaseLogic(touchPoint);
        break;
    default:
        break;
    }
}

// Events

void ScrollView::addEventListenerScrollView(LKObject* target, SEL_ScrollViewEvent selector)
{
    // One listener at a time: a new call replaces the previous pair.
    _scrollViewEventListener = target;
    _scrollViewEventSelector = selector;
}

void ScrollView::scrollEvent(ScrollviewEventType type)
{
    // Nothing is sent unless both the target and the selector are set.
    if (_scrollViewEventListener && _scrollViewEventSelector)
        (_scrollViewEventListener->*_scrollViewEventSelector)(this, type);
}

// Cloning

std::string ScrollView::getDescription() const
{
    return "ScrollView";
}

Widget* ScrollView::createCloneInstance()
{
    // A bare view; copySpecialProperties then copies the model's settings onto it.
    return ScrollView::create();
}

void ScrollView::copySpecialProperties(Widget* model)
{
    auto* view = dynamic_cast<ScrollView*>(model);
    // A model that is not a ScrollView is ignored, its Layout properties included.
    if (!view)
        return;
    Layout::copySpecialProperties(model);
    // The layout copy takes the view's own type; the content's is the one that counts.
    setLayoutType(view->getLayoutType());
    // The size is copied before the direction, so the scroll setInnerContainerSize makes follows
    // this view's current direction.
    setInnerContainerSize(view->getInnerContainerSize());
    setDirection(view->_direction);
    // Copied as plain fields; the bounce boundaries come from this view's own size.
    _bounceEnabled = view->_bounceEnabled;
    _inertiaScrollEnabled = view->_inertiaScrollEnabled;
}

} // namespace lark::ui
