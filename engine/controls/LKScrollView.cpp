/*
 * Shows a container node through a fixed-size window, moving the container's position, the content
 * offset, with one-finger drags and scaling it with two-finger pinches. Touches reach the scroll
 * handlers through a relay, and the held touches live in m_pTouches. A released drag schedules
 * deaccelerateScrolling, which keeps moving the container by a shrinking step until it stops and
 * relocateContainer slides it back into range. Children added to the view go into the container,
 * and visit clips drawing to the view rectangle with the GL scissor, restoring any enclosing
 * scissor afterwards. A delegate, when set, hears of scrolls and zooms.
 */
#include "controls/LKScrollView.h"

#include "actions/LKActionInstant.h"
#include "actions/LKActionInterval.h"
#include "actions/LKActionTween.h"
#include "actions/LKPropertyActions.h"
#include "base/LKArray.h"
#include "base/LKPointExtension.h"
#include "base/ObjectSnapshot.h"
#include "base/mxmath/mxGLMatrix.h"
#include "platform/LKDevice.h"
#include "platform/LKEGLView.h"
#include "scene/LKDirector.h"
#include "scene/LKGrid.h"
#include "scene/LKTouch.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lark {
namespace extension {

namespace {

// Each glide frame multiplies the step by this, so a 20-point step falls to kScrollDeaccelDist or
// below after 59 frames.
constexpr float kScrollDeaccelRate = 0.95f;
// The glide ends once both step components are at most this many points.
constexpr float kScrollDeaccelDist = 1.0f;
// Length of animated offsets and zooms, in seconds.
constexpr float kBounceDuration = 0.15f;
// The smallest drag, in inches, that starts a scroll.
constexpr float kMoveInch = 7.0f / 160.0f;

// Divides the distance, multiplied by the view's mean scale, by the DPI. Example: 14 points at
// scale 2 and 320 dpi give 0.0875 inch, past kMoveInch.
float convertDistanceFromPointToInch(float pointDistance)
{
    float scale = 1.0f;
    if (LKEGLView* view = LKDirector::sharedDirector()->getOpenGLView())
        scale = (view->getScaleX() + view->getScaleY()) / 2.0f;
    const int dpi = LKDevice::getDPI();
    // A device without a DPI cannot tell a drag from a tap; treat every move as a drag.
    if (dpi <= 0)
        return pointDistance >= 0.0f ? kMoveInch : -kMoveInch;
    return pointDistance * scale / static_cast<float>(dpi);
}

} // namespace

LKScrollView::LKScrollView()
    : m_pDelegate(nullptr)
    , m_eDirection(kLKScrollViewDirectionBoth)
    , m_bDragging(false)
    , m_pContainer(nullptr)
    , m_bTouchMoved(false)
    , m_bBounceable(false)
    , m_bClippingToBounds(false)
    , m_fTouchLength(0.0f)
    , m_pTouches(nullptr)
    , m_fMinScale(0.0f)
    , m_fMaxScale(0.0f)
    , m_bScissorRestored(false)
{
}

LKScrollView::~LKScrollView()
{
    // Releases the references taken in initWithViewSize or setContainer.
    if (m_pTouches)
        m_pTouches->release();
    if (m_pContainer)
        m_pContainer->release();
    unregisterScriptHandler(kScrollViewScroll);
    unregisterScriptHandler(kScrollViewZoom);
}

LKScrollView* LKScrollView::create(LKSize size, LKNode* container)
{
    LKScrollView* view = new LKScrollView();
    // Autoreleased on success; a failed init deletes the object and returns null.
    if (view->initWithViewSize(size, container)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

LKScrollView* LKScrollView::create()
{
    LKScrollView* view = new LKScrollView();
    if (view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool LKScrollView::init()
{
    // A 200 x 200 window with a fresh container.
    return initWithViewSize(LKSize(200, 200), nullptr);
}

bool LKScrollView::initWithViewSize(LKSize size, LKNode* container)
{
    if (!LKLayer::init())
        return false;

    // A second init gives up the container held from before.
    if (m_pContainer)
        m_pContainer->release();
    m_pContainer = container;
    // Without a given container, a layer anchored at its lower-left corner is made.
    if (!m_pContainer) {
        m_pContainer = LKLayer::create();
        m_pContainer->ignoreAnchorPointForPosition(false);
        m_pContainer->setAnchorPoint(LKPoint(0.0f, 0.0f));
    }
    // Retained for the member; the destructor or setContainer gives the reference back.
    m_pContainer->retain();

    setViewSize(size);

    setTouchEnabled(true);
    // Touches are not swallowed, so nodes below still receive them.
    setTouchSwallowEnabled(false);

    if (!m_pTouches)
        m_pTouches = new LKArray();
    m_pTouches->removeAllObjects();
    m_pDelegate = nullptr;
    m_bBounceable = true;
    m_bClippingToBounds = true;
    m_eDirection = kLKScrollViewDirectionBoth;

    m_pContainer->setPosition(LKPoint(0.0f, 0.0f));
    m_fTouchLength = 0.0f;
    // addChild sees that the child is the container and attaches it to the view itself rather than
    // into itself.
    addChild(m_pContainer);
    m_fMinScale = m_fMaxScale = 1.0f;
    m_mapScriptHandler.clear();
    return true;
}

// Offsets

LKPoint LKScrollView::getContentOffset()
{
    // The offset is the container's position; it ranges from minContainerOffset up to 0.
    return m_pContainer ? m_pContainer->getPosition() : LKPoint();
}

void LKScrollView::setContentOffset(LKPoint offset, bool animated)
{
    if (animated) {
        setContentOffsetInDuration(offset, kBounceDuration);
        return;
    }
    if (!m_pContainer)
        return;
    // Without bounce the offset is clamped to the scroll range; with bounce it may overshoot and
    // relocateContainer pulls it back later.
    if (!m_bBounceable) {
        const LKPoint minOffset = minContainerOffset();
        const LKPoint maxOffset = maxContainerOffset();
        // Example: a view 200 wide over content 500 wide at scale 1 gives the range -300 to 0, so
        // -350 becomes -300.
        offset.x = std::max(minOffset.x, std::min(maxOffset.x, offset.x));
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, offset.y));
    }
    m_pContainer->setPosition(offset);
    if (m_pDelegate)
        m_pDelegate->scrollViewDidScroll(this);
}

void LKScrollView::setContentOffsetInDuration(LKPoint offset, float duration)
{
    if (!m_pContainer)
        return;
    // The move and the final callback run on the container, while performedAnimatedScroll reports
    // each frame to the delegate.
    LKFiniteTimeAction* scroll = LKMoveTo::create(duration, offset);
    LKFiniteTimeAction* expire
        = LKCallFuncN::create(this, callfuncN_selector(LKScrollView::stoppedAnimatedScroll));
    m_pContainer->runAction(LKSequence::create(scroll, expire, nullptr));
    schedule(schedule_selector(LKScrollView::performedAnimatedScroll));
}

void LKScrollView::performedAnimatedScroll(float dt)
{
    (void)dt;
    // A drag in progress ends the per-frame reports.
    if (m_bDragging) {
        unschedule(schedule_selector(LKScrollView::performedAnimatedScroll));
        return;
    }
    if (m_pDelegate)
        m_pDelegate->scrollViewDidScroll(this);
}

void LKScrollView::stoppedAnimatedScroll(LKNode* node)
{
    (void)node;
    // The animated move has finished, so per-frame reporting stops and the delegate hears once
    // more.
    unschedule(schedule_selector(LKScrollView::performedAnimatedScroll));
    if (m_pDelegate)
        m_pDelegate->scrollViewDidScroll(this);
}

LKPoint LKScrollView::maxContainerOffset()
{
    // The content's lower-left corner cannot be pulled past the view's.
    return LKPoint(0.0f, 0.0f);
}

LKPoint LKScrollView::minContainerOffset()
{
    if (!m_pContainer)
        return LKPoint(0.0f, 0.0f);
    const LKSize& size = m_pContainer->getContentSize();
    // The view size less the content's scaled size. Example: a 200 x 300 view over 500 x 300
    // content at scale 1 gives (-300, 0).
    return LKPoint(m_tViewSize.width - size.width * m_pContainer->getScaleX(),
        m_tViewSize.height - size.height * m_pContainer->getScaleY());
}

void LKScrollView::updateInset()
{
    if (!m_pContainer)
        return;
    // Bounce room is a fifth of the view on each axis: a 200 x 300 view allows 40 and 60 past
    // either end.
    const LKPoint bounce(m_tViewSize.width * 0.2f, m_tViewSize.height * 0.2f);
    // These insets bound the glide in deaccelerateScrolling when bounce is on; they are recomputed
    // only by setContentSize.
    m_fMaxInset = maxContainerOffset() + bounce;
    m_fMinInset = minContainerOffset() - bounce;
}

void LKScrollView::relocateContainer(bool animated)
{
    if (!m_pContainer)
        return;
    const LKPoint minOffset = minContainerOffset();
    const LKPoint maxOffset = maxContainerOffset();
    const LKPoint oldPoint = m_pContainer->getPosition();
    float newX = oldPoint.x;
    float newY = oldPoint.y;
    // Only axes the view scrolls along are clamped; a fixed axis keeps its position.
    if (m_eDirection == kLKScrollViewDirectionBoth || m_eDirection == kLKScrollViewDirectionHorizontal)
        newX = std::min(std::max(newX, minOffset.x), maxOffset.x);
    if (m_eDirection == kLKScrollViewDirectionBoth || m_eDirection == kLKScrollViewDirectionVertical)
        newY = std::max(std::min(newY, maxOffset.y), minOffset.y);
    // Moves only when out of range, so a view at rest makes no delegate call.
    if (newX != oldPoint.x || newY != oldPoint.y)
        setContentOffset(LKPoint(newX, newY), animated);
}

bool LKScrollView::isNodeVisible(LKNode* node)
{
    if (!node || !m_pContainer)
        return false;
    const float scale = getZoomScale();
    // A zero scale would divide by zero below.
    if (scale == 0.0f)
        return false;
    const LKPoint offset = getContentOffset();
    // The visible window in container coordinates. Example: offset (-100, 0) at scale 2 with a 200
    // x 200 view gives (50, 0, 100, 100).
    const LKRect viewRect(
        -offset.x / scale, -offset.y / scale, m_tViewSize.width / scale, m_tViewSize.height / scale);
    return viewRect.intersectsRect(node->boundingBox());
}

void LKScrollView::pause(LKObject* sender)
{
    (void)sender;
    if (!m_pContainer)
        return;
    m_pContainer->pauseSchedulerAndActions();
    ObjectSnapshot children(m_pContainer->getChildren() ? m_pContainer->getChildren()->data : nullptr);
    for (unsigned int i = 0; i < children.count(); ++i)
        static_cast<LKNode*>(children[i])->pauseSchedulerAndActions();
}

void LKScrollView::resume(LKObject* sender)
{
    (void)sender;
    if (!m_pContainer)
        return;
    ObjectSnapshot children(m_pContainer->getChildren() ? m_pContainer->getChildren()->data : nullptr);
    for (unsigned int i = 0; i < children.count(); ++i)
        static_cast<LKNode*>(children[i])->resumeSchedulerAndActions();
    m_pContainer->resumeSchedulerAndActions();
}

// Zoom

float LKScrollView::getZoomScale()
{
    return m_pContainer ? m_pContainer->getScale() : 1.0f;
}

void LKScrollView::setZoomScale(float s)
{
    if (!m_pContainer || m_pContainer->getScale() == s)
        return;

    // The pinch centre, or the view's centre, stays where it is on screen.
    LKPoint center;
    // m_fTouchLength is nonzero only while a pinch is set up, so it tells a pinch from a zoom set
    // by code.
    if (m_fTouchLength == 0.0f)
        center = LKPoint(m_tViewSize.width * 0.5f, m_tViewSize.height * 0.5f);
    else
        center = m_tTouchPoint;
    center = convertToWorldSpace(center);

    // The centre goes into container space before the scale changes and back to world space after;
    // the difference is how far scaling moved that point. Example: container at the origin, centre
    // at world 100, scale 1 to 2: the point lands at 200, so the offset shifts by -100.
    const LKPoint oldCenter = m_pContainer->convertToNodeSpace(center);
    // Clamped between m_fMinScale and m_fMaxScale, both 1 after init, which holds the scale at 1.
    m_pContainer->setScale(std::max(m_fMinScale, std::min(m_fMaxScale, s)));
    const LKPoint newCenter = m_pContainer->convertToWorldSpace(oldCenter);
    const LKPoint offset = center - newCenter;

    if (m_pDelegate)
        m_pDelegate->scrollViewDidZoom(this);
    // Through setContentOffset, so the no-bounce clamp and the scroll callback apply too.
    setContentOffset(m_pContainer->getPosition() + offset, false);
}

void LKScrollView::setZoomScale(float s, bool animated)
{
    if (animated)
        setZoomScaleInDuration(s, kBounceDuration);
    else
        setZoomScale(s);
}

void LKScrollView::setZoomScaleInDuration(float s, float duration)
{
    // A zero or negative duration sets the scale at once.
    if (duration <= 0.0f) {
        setZoomScale(s);
        return;
    }
    if (!m_pContainer || m_pContainer->getScale() == s)
        return;
    // The tween runs from the current scale to s and delivers each value through updateTweenAction
    // under the key zoomScale.
    runAction(LKActionTween::create(duration, "zoomScale", m_pContainer->getScale(), s));
}

void LKScrollView::updateTweenAction(float value, const char* key)
{
    // Any other key is ignored.
    if (key && std::strcmp(key, "zoomScale") == 0)
        setZoomScale(value);
}

// Sizes and children

void LKScrollView::setViewSize(LKSize size)
{
    m_tViewSize = size;
    // The view size is also the node's own content size; getContentSize reports the container's
    // instead.
    LKNode::setContentSize(size);
}

void LKScrollView::setContainer(LKNode* container)
{
    if (!container)
        return;
    // Retained before removeAllChildrenWithCleanup, so a container that was already a child is not
    // lost when the children are removed.
    container->retain();
    // Every other child of the view is removed as well.
    removeAllChildrenWithCleanup(true);
    if (m_pContainer)
        m_pContainer->release();
    m_pContainer = container;
    m_pContainer->ignoreAnchorPointForPosition(false);
    m_pContainer->setAnchorPoint(LKPoint(0.0f, 0.0f));
    addChild(m_pContainer);
    setViewSize(m_tViewSize);
}

void LKScrollView::setContentSize(const LKSize& size)
{
    if (m_pContainer) {
        // Sizes the container, not the view, and recomputes the bounce insets from it; without a
        // container nothing happens.
        m_pContainer->setContentSize(size);
        updateInset();
    }
}

const LKSize& LKScrollView::getContentSize() const
{
    return m_pContainer ? m_pContainer->getContentSize() : LKNode::getContentSize();
}

void LKScrollView::addChild(LKNode* child, int zOrder, int tag)
{
    if (!child)
        return;
    // Each child is anchored at its lower-left corner, so its position names that corner.
    child->ignoreAnchorPointForPosition(false);
    child->setAnchorPoint(LKPoint(0.0f, 0.0f));
    // Only the container itself, or anything added while there is none, becomes a direct child of
    // the view.
    if (!m_pContainer || m_pContainer == child)
        LKLayer::addChild(child, zOrder, tag);
    else
        m_pContainer->addChild(child, zOrder, tag);
}

void LKScrollView::addChild(LKNode* child, int zOrder)
{
    // The child keeps its own tag, and below its own z order too.
    if (child)
        addChild(child, zOrder, child->getTag());
}

void LKScrollView::addChild(LKNode* child)
{
    if (child)
        addChild(child, child->getZOrder(), child->getTag());
}

// Drawing

LKRect LKScrollView::getViewRect()
{
    // Starts from the view's lower-left corner in world space and multiplies the scales of the
    // view and every ancestor to get the on-screen size.
    LKPoint screenPos = convertToWorldSpace(LKPoint(0.0f, 0.0f));
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    for (LKNode* p = m_pParent; p; p = p->getParent()) {
        scaleX *= p->getScaleX();
        scaleY *= p->getScaleY();
    }
    // A mirrored view still has its rectangle on the positive side.
    if (scaleX < 0.0f) {
        // Example: width 200 with scaleX -1 moves x left by 200 and then uses width 200.
        screenPos.x += m_tViewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.0f) {
        screenPos.y += m_tViewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return LKRect(screenPos.x, screenPos.y, m_tViewSize.width * scaleX, m_tViewSize.height * scaleY);
}

void LKScrollView::beforeDraw()
{
    if (!m_bClippingToBounds)
        return;
    // Reset each frame; set again only when afterDraw must put an enclosing scissor back.
    m_bScissorRestored = false;
    LKEGLView* view = LKDirector::sharedDirector()->getOpenGLView();
    if (!view)
        return;
    const LKRect frame = getViewRect();
    if (view->isScissorEnabled()) {
        m_bScissorRestored = true;
        m_tParentScissorRect = view->getScissorRect();
        // Within an enclosing clip, draw only where both boxes overlap.
        if (frame.intersectsRect(m_tParentScissorRect)) {
            const float x = std::max(frame.getMinX(), m_tParentScissorRect.getMinX());
            const float y = std::max(frame.getMinY(), m_tParentScissorRect.getMinY());
            const float xx = std::min(frame.getMaxX(), m_tParentScissorRect.getMaxX());
            const float yy = std::min(frame.getMaxY(), m_tParentScissorRect.getMaxY());
            view->setScissorInPoints(x, y, xx - x, yy - y);
        }
    } else {
        // No clip was active, so the scissor test is turned on here and afterDraw turns it off.
        glEnable(GL_SCISSOR_TEST);
        view->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

void LKScrollView::afterDraw()
{
    if (!m_bClippingToBounds)
        return;
    LKEGLView* view = LKDirector::sharedDirector()->getOpenGLView();
    if (!view)
        return;
    // Relies on the flag beforeDraw set in the same frame to choose between restoring the
    // enclosing clip and disabling the test.
    if (m_bScissorRestored) {
        view->setScissorInPoints(m_tParentScissorRect.origin.x, m_tParentScissorRect.origin.y,
            m_tParentScissorRect.size.width, m_tParentScissorRect.size.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void LKScrollView::visit()
{
    // The draw order counter advances even when the view is hidden.
    m_drawOrder = ++g_drawOrder;
    if (!isVisible())
        return;

    // Paired with the pop at the end; every path past this point reaches it.
    mxGLPushMatrix();
    // Held across the drawing: a script run by a child could replace the grid.
    LKGridBase* grid = getGrid() && getGrid()->isActive() ? getGrid() : nullptr;
    if (grid) {
        grid->retain();
        grid->beforeDraw();
        transformAncestors();
    }
    transform();
    beforeDraw();

    if (m_pChildren && m_pChildren->count() > 0) {
        unsigned int i = 0;
        // Children with negative z order draw before the view's own draw and the rest after; the
        // first child at 0 or above ends this loop, so the list is walked in z order.
        for (; i < m_pChildren->count(); ++i) {
            LKNode* child = static_cast<LKNode*>(m_pChildren->objectAtIndex(i));
            if (child->getZOrder() >= 0)
                break;
            child->visit();
        }
        draw();
        // The count is read again after each child: a visit may change the list.
        for (; m_pChildren && i < m_pChildren->count(); ++i)
            static_cast<LKNode*>(m_pChildren->objectAtIndex(i))->visit();
    } else {
        draw();
    }
    m_uOrderOfArrival = 0;

    // The scissor is undone before the grid draws its result.
    afterDraw();
    if (grid) {
        grid->afterDraw(this);
        grid->release();
    }
    mxGLPopMatrix();
}

// Touches

void LKScrollView::forgetTouches()
{
    // Clears the drag state and every held touch.
    m_bDragging = false;
    m_bTouchMoved = false;
    if (m_pTouches)
        m_pTouches->removeAllObjects();
}

void LKScrollView::onExit()
{
    // The scene stops sending the touches of a node off the stage; without this, a view taken away
    // in the middle of a drag would refuse every touch once back.
    forgetTouches();
    LKLayer::onExit();
}

void LKScrollView::setTouchEnabled(bool enabled)
{
    LKLayer::setTouchEnabled(enabled);
    if (!enabled)
        forgetTouches();
}

bool LKScrollView::lkTouchBegan(LKTouch* touch, LKEvent* event)
{
    // Each touch phase goes through m_touchRelay, which is given the matching scroll handler as a
    // callback.
    return m_touchRelay.began(this, touch, event, [&] { return scrollTouchBegan(touch, event); });
}

void LKScrollView::lkTouchMoved(LKTouch* touch, LKEvent* event)
{
    m_touchRelay.moved(this, touch, event, [&] { scrollTouchMoved(touch, event); });
}

void LKScrollView::lkTouchEnded(LKTouch* touch, LKEvent* event)
{
    m_touchRelay.ended(this, touch, event, [&] { scrollTouchEnded(touch, event); });
}

void LKScrollView::lkTouchCancelled(LKTouch* touch, LKEvent* event)
{
    m_touchRelay.cancelled(this, touch, event, [&] { scrollTouchCancelled(touch, event); });
}

bool LKScrollView::scrollTouchBegan(LKTouch* touch, LKEvent* event)
{
    (void)event;
    if (!touch || !isVisible() || !m_pContainer || !m_pTouches)
        return false;
    // Refuses once three touches are held, or when the current drag has already moved.
    if (m_pTouches->count() > 2 || m_bTouchMoved)
        return false;

    const LKRect frame = getViewRect();
    // Tested in world space against the on-screen view rectangle, so touches outside the visible
    // window are refused.
    if (!frame.containsPoint(m_pContainer->convertToWorldSpace(m_pContainer->convertTouchToNodeSpace(touch))))
        return false;

    // A touch already held is not added twice.
    if (!m_pTouches->containsObject(touch))
        m_pTouches->addObject(touch);

    // First finger: a possible drag begins, with nothing moved yet.
    if (m_pTouches->count() == 1) {
        m_tTouchPoint = convertTouchToNodeSpace(touch);
        m_bTouchMoved = false;
        m_bDragging = true;
        m_tScrollDistance = LKPoint(0.0f, 0.0f);
        m_fTouchLength = 0.0f;
    } else if (m_pTouches->count() == 2) {
        LKTouch* first = static_cast<LKTouch*>(m_pTouches->objectAtIndex(0));
        LKTouch* second = static_cast<LKTouch*>(m_pTouches->objectAtIndex(1));
        m_tTouchPoint = lkpLerp(convertTouchToNodeSpace(first), convertTouchToNodeSpace(second), 0.5f);
        m_fTouchLength = lkpDistance(
            m_pContainer->convertTouchToNodeSpace(first), m_pContainer->convertTouchToNodeSpace(second));
        m_bDragging = false;
    }
    return true;
}

void LKScrollView::scrollTouchMoved(LKTouch* touch, LKEvent* event)
{
    (void)event;
    if (!touch || !isVisible() || !m_pContainer || !m_pTouches || !m_pTouches->containsObject(touch))
        return;

    if (m_pTouches->count() == 1 && m_bDragging) {
        const LKRect frame = getViewRect();
        const LKPoint newPoint = convertTouchToNodeSpace(touch);
        LKPoint moveDistance = newPoint - m_tTouchPoint;

        float dis;
        // Signed distance along the scrolling axis, or the straight-line length when both axes
        // scroll; fabs below drops the sign.
        if (m_eDirection == kLKScrollViewDirectionVertical)
            dis = moveDistance.y;
        else if (m_eDirection == kLKScrollViewDirectionHorizontal)
            dis = moveDistance.x;
        else
            dis = std::sqrt(moveDistance.x * moveDistance.x + moveDistance.y * moveDistance.y);

        // With touch moves disabled by the director, the touch never counts as moved.
        if (!LKDirector::sharedDirector()->getEnableTouchMove()) {
            m_bTouchMoved = false;
            return;
        }

        // Until the threshold is passed m_tTouchPoint stays at the touch's start, so the distance
        // grows with each move.
        if (!m_bTouchMoved) {
            if (std::fabs(convertDistanceFromPointToInch(dis)) < kMoveInch)
                return;
            // The move that passes the threshold only starts the scroll.
            moveDistance = LKPoint(0.0f, 0.0f);
        }

        m_tTouchPoint = newPoint;
        m_bTouchMoved = true;

        // Moves outside the visible window update the touch point but do not scroll.
        if (frame.containsPoint(convertToWorldSpace(newPoint))) {
            switch (m_eDirection) {
            case kLKScrollViewDirectionVertical:
                moveDistance = LKPoint(0.0f, moveDistance.y);
                break;
            case kLKScrollViewDirectionHorizontal:
                moveDistance = LKPoint(moveDistance.x, 0.0f);
                break;
            default:
                break;
            }
            // Kept as the last step, so deaccelerateScrolling carries on at that speed after
            // release.
            m_tScrollDistance = moveDistance;
            setContentOffset(m_pContainer->getPosition() + moveDistance, false);
        }
    } else if (m_pTouches->count() == 2 && !m_bDragging) {
        // Two fingers that began on one spot give no scale to compare with.
        if (m_fTouchLength == 0.0f)
            return;
        LKTouch* first = static_cast<LKTouch*>(m_pTouches->objectAtIndex(0));
        LKTouch* second = static_cast<LKTouch*>(m_pTouches->objectAtIndex(1));
        const float len = lkpDistance(
            m_pContainer->convertTouchToNodeSpace(first), m_pContainer->convertTouchToNodeSpace(second));
        // Both lengths are in container space, so once the scale has caught up the ratio returns
        // to 1. Example: fingers 100 apart at the start and 150 now at scale 1 ask for 1.5; the
        // same fingers then measure 100 in container space and the scale holds.
        setZoomScale(getZoomScale() * len / m_fTouchLength);
    }
}

void LKScrollView::scrollTouchEnded(LKTouch* touch, LKEvent* event)
{
    (void)event;
    if (!touch || !isVisible() || !m_pTouches)
        return;
    if (m_pTouches->containsObject(touch)) {
        // Only a one-finger drag that really moved glides on after release.
        if (m_pTouches->count() == 1 && m_bTouchMoved)
            schedule(schedule_selector(LKScrollView::deaccelerateScrolling));
        m_pTouches->removeObject(touch);
    }
    // Drag state is cleared only once no touch is held, even if this touch was not among them.
    if (m_pTouches->count() == 0) {
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

void LKScrollView::scrollTouchCancelled(LKTouch* touch, LKEvent* event)
{
    (void)event;
    if (!touch || !isVisible() || !m_pTouches)
        return;
    // Cancelling never starts the glide.
    m_pTouches->removeObject(touch);
    if (m_pTouches->count() == 0) {
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

void LKScrollView::deaccelerateScrolling(float dt)
{
    (void)dt;
    // A new drag or a missing container ends the glide.
    if (m_bDragging || !m_pContainer) {
        unschedule(schedule_selector(LKScrollView::deaccelerateScrolling));
        return;
    }

    // The container moves directly first; setContentOffset below then applies the no-bounce clamp
    // and tells the delegate.
    m_pContainer->setPosition(m_pContainer->getPosition() + m_tScrollDistance);

    LKPoint maxInset;
    LKPoint minInset;
    // With bounce the glide may run past the range up to the insets from updateInset; otherwise it
    // stops at the range itself.
    if (m_bBounceable) {
        maxInset = m_fMaxInset;
        minInset = m_fMinInset;
    } else {
        maxInset = maxContainerOffset();
        minInset = minContainerOffset();
    }

    const float newX = m_pContainer->getPosition().x;
    const float newY = m_pContainer->getPosition().y;

    // Example: a step of 20 becomes 19, then 18.05.
    m_tScrollDistance = m_tScrollDistance * kScrollDeaccelRate;
    setContentOffset(LKPoint(newX, newY), false);

    // Stops when the step is small on both axes or the position reaches a bound on either axis,
    // then slides back into range over kBounceDuration.
    if ((std::fabs(m_tScrollDistance.x) <= kScrollDeaccelDist
            && std::fabs(m_tScrollDistance.y) <= kScrollDeaccelDist)
        || newY >= maxInset.y || newY <= minInset.y || newX >= maxInset.x || newX <= minInset.x) {
        unschedule(schedule_selector(LKScrollView::deaccelerateScrolling));
        relocateContainer(true);
    }
}

// Script handlers

void LKScrollView::registerScriptHandler(int handler, int handlerType)
{
    // Only one handler per type is kept; a new one replaces the old.
    unregisterScriptHandler(handlerType);
    m_mapScriptHandler[handlerType] = handler;
}

void LKScrollView::unregisterScriptHandler(int handlerType)
{
    m_mapScriptHandler.erase(handlerType);
}

int LKScrollView::getScriptHandler(int handlerType)
{
    auto found = m_mapScriptHandler.find(handlerType);
    // 0 means no handler is registered for that type.
    return found == m_mapScriptHandler.end() ? 0 : found->second;
}

} // namespace extension
} // namespace lark
