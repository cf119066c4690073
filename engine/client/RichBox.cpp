/*
 * A layer that shows parsed rich text. initWithString or reparse runs the parser, then resetUi
 * sizes the layer and generateUi rebuilds one label per text run inside m_container. With a locked
 * height, the layer keeps lockHeight; when the text is taller, touches scroll m_container between
 * 0 and m_maxScrollOffset, with a decaying fling driven by onTick. visit clips drawing to the
 * layer's on-screen rect, intersected with any clip already active.
 */
#include "client/RichBox.h"

#include "base/LKArray.h"
#include "base/mxmath/mxGLMatrix.h"
#include "nodes/LKLabelTTF.h"
#include "platform/LKEGLView.h"
#include "scene/LKDirector.h"
#include "scene/LKGrid.h"
#include "scene/LKTouch.h"
#include "scene/LKTouchDispatcher.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

using namespace lark;

RichBox* RichBox::create()
{
    return lkCreateAutoreleased<RichBox>([](RichBox* box) { return box->init(); });
}

RichBox::RichBox()
    : m_scrollDecayRatio(0.93f)
    , m_container(nullptr)
    , m_maxScrollOffset(0)
    , m_scrollVelocity(0)
    , m_registeredForTouches(false)
    , m_restoreScissor(false)
{
}

RichBox::~RichBox() = default;

bool RichBox::init()
{
    if (!LKLayer::init())
        return false;
    // init may run again on a live box; the old container is removed first, so only one container
    // exists.
    if (m_container)
        m_container->removeFromParentAndCleanup(true);
    m_container = LKNode::create();
    m_container->setAnchorPoint(LKPoint(0, 0));
    m_container->setPosition(LKPoint(0, 0));
    m_maxScrollOffset = 0;
    m_scrollVelocity = 0;
    m_scrollDecayRatio = 0.93f;
    addChild(m_container);
    return true;
}

void RichBox::initWithString(const std::string& content)
{
    m_parser.parseRbf(content);
    resetUi();
}

void RichBox::reparse()
{
    m_parser.reParse();
    resetUi();
}

float RichBox::calculateRealWidth(int row)
{
    const vecRbRowElement& rows = *m_parser.getRowElement();
    // The cast to unsigned makes a negative row fail the same check as one past the end, so both
    // return 0.
    if (static_cast<unsigned int>(row) >= rows.size())
        return 0;
    float width = 0;
    for (const auto& run : rows[static_cast<unsigned int>(row)]->elements)
        width += run->size.width;
    return width;
}

float RichBox::calculateRealHeight()
{
    float height = 0;
    for (const auto& row : *m_parser.getRowElement())
        height += static_cast<float>(row->height) + getRbContent()->rowSpace;
    return height;
}

void RichBox::resetUi()
{
    const sRbfContent& content = *getRbContent();
    m_maxScrollOffset = 0;
    if (content.IsLockHeight) {
        setContentSize(LKSize(content.lockWidth, content.lockHeight));
        // The scroll range is how far the text exceeds the box: 250 points of text in a 100-point
        // box may scroll 150. Text that fits gives 0, which the touch handlers treat as nothing to
        // scroll.
        m_maxScrollOffset = std::max(0.0f, calculateRealHeight() - content.lockHeight);
        setTouchEnabled(true);
    } else {
        setContentSize(LKSize(content.lockWidth, calculateRealHeight()));
        // Unlocked, the box grows to its text and never scrolls.
        setTouchEnabled(false);
    }
    if (m_container) {
        // The container goes back to its origin, so a new text starts unscrolled.
        m_container->setAnchorPoint(LKPoint(0, 0));
        m_container->setPosition(LKPoint(0, 0));
    }
    generateUi();
}

void RichBox::generateUi()
{
    if (!m_container)
        return;
    m_container->removeAllChildrenWithCleanup(true);
    const sRbfContent& content = *getRbContent();
    // Rows are placed from the top edge down; y grows upward, so top decreases row by row.
    float top = getContentSize().height;
    const vecRbRowElement& rows = *m_parser.getRowElement();
    for (size_t r = 0; r < rows.size(); ++r) {
        const srbRowElement& row = *rows[r];
        const float width = calculateRealWidth(static_cast<int>(r));
        float x = 0;
        // Any hAlignment other than right or center lays out from the left edge.
        if (row.hAlignment == rbfHorizontalAlignment_right)
            x = content.lockWidth - width;
        else if (row.hAlignment == rbfHorizontalAlignment_center)
            x = (content.lockWidth - width) * 0.5f;
        for (const auto& run : row.elements) {
            if (run->type != rbElementType_text)
                continue;
            LKLabelTTF* label = LKLabelTTF::create(run->text.c_str(), run->fontName.c_str(), run->fontSize, LKSize(0, 0),
                kLKTextAlignmentLeft, kLKVerticalTextAlignmentTop);
            if (!label)
                continue;
            // Red, green and blue come from bits 16-23, 8-15 and 0-7 through truncating casts, and
            // bits 24-31 become the opacity.
            label->setColor(lkc3(static_cast<GLubyte>(run->argb >> 16), static_cast<GLubyte>(run->argb >> 8),
                static_cast<GLubyte>(run->argb)));
            label->setOpacity(static_cast<GLubyte>(run->argb >> 24));
            label->setAnchorPoint(LKPoint(0, 1));
            // drop is the gap between the row's tallest character and this run. Centered runs move
            // down half of it, and any value other than top or center moves down all of it; in a
            // 20-point row, a 14-point centered run moves down 3.
            const float drop = static_cast<float>(row.height) - run->size.height;
            float y = top;
            if (run->vAlignment == rbfVerticalAlignment_center)
                y = top - drop * 0.5f;
            else if (run->vAlignment != rbfVerticalAlignment_top)
                y = top - drop;
            label->setPosition(LKPoint(x, std::trunc(y)));
            m_container->addChild(label);
            x += run->size.width;
        }
        // The next row starts below this row's height plus the row space.
        top -= static_cast<float>(row.height) + content.rowSpace;
    }
}

// Touches

void RichBox::registerWithTouchDispatcher()
{
    if (m_registeredForTouches)
        return;
    if (LKTouchDispatcher* dispatcher = LKDirector::sharedDirector()->getTouchDispatcher()) {
        // The flag keeps a second call from adding the box twice; it is set only when a dispatcher
        // exists.
        dispatcher->addTargetedDelegate(this, 1, false);
        m_registeredForTouches = true;
    }
}

void RichBox::unregisterWithTouchDispatcher()
{
    // The dispatcher holds the box while it is registered: off stage or with touch off it goes.
    if (!m_registeredForTouches)
        return;
    m_registeredForTouches = false;
    if (LKTouchDispatcher* dispatcher = LKDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->removeDelegate(this);
}

LKRect RichBox::hitRect()
{
    float scaleX = 1;
    float scaleY = 1;
    // Scales are multiplied up the parent chain, so the rect has the box's on-screen size.
    for (LKNode* node = this; node; node = node->getParent()) {
        scaleX *= node->getScaleX();
        scaleY *= node->getScaleY();
    }
    const LKPoint origin = convertToWorldSpace(LKPoint(0, 0));
    const LKSize& size = getContentSize();
    return LKRect(origin.x, origin.y, size.width * scaleX, size.height * scaleY);
}

bool RichBox::lkTouchBegan(LKTouch* touch, LKEvent*)
{
    // Only the touch with ID 0 scrolls, and only when the box is visible, height-locked and has
    // something to scroll; a touch outside the rect is left to other handlers.
    if (!isVisible() || m_maxScrollOffset <= 0 || !getRbContent()->IsLockHeight || touch->getID() != 0)
        return false;
    const LKPoint location = convertToWorldSpace(convertToNodeSpace(touch->getLocation()));
    if (!hitRect().containsPoint(location))
        return false;
    // Catching the content stops any fling in progress.
    unschedule(schedule_selector(RichBox::onTick));
    return true;
}

void RichBox::lkTouchMoved(LKTouch* touch, LKEvent*)
{
    if (m_maxScrollOffset <= 0 || !getRbContent()->IsLockHeight || touch->getID() != 0)
        return;
    const float dy = touch->getLocation().y - touch->getPreviousLocation().y;
    contentMove(dy);
    // Half of the last move becomes the fling speed for onTick.
    m_scrollVelocity = dy * 0.5f;
}

void RichBox::lkTouchEnded(LKTouch* touch, LKEvent*)
{
    if (m_maxScrollOffset <= 0 || !getRbContent()->IsLockHeight || touch->getID() != 0)
        return;
    // Interval 0 runs onTick every frame until the speed decays.
    schedule(schedule_selector(RichBox::onTick), 0);
}

void RichBox::onTick(float)
{
    // The speed decays per frame, not per second: at the default 0.93, a fling of 10 points per
    // frame falls below 2 after 23 ticks and stops.
    m_scrollVelocity *= m_scrollDecayRatio;
    contentMove(m_scrollVelocity);
    if (m_scrollVelocity > -2 && m_scrollVelocity < 2)
        unschedule(schedule_selector(RichBox::onTick));
}

bool RichBox::contentMove(float dy)
{
    if (!m_container)
        return false;
    // Container y runs from 0, where the first rows show, to m_maxScrollOffset, where the bottom
    // is reached; raising the container brings later rows into view.
    float y = m_container->getPositionY() + dy;
    y = std::max(y, 0.0f);
    y = std::min(y, m_maxScrollOffset);
    m_container->setPositionY(y);
    // True only while strictly inside the range, and false when pinned at either end.
    return y > 0 && y < m_maxScrollOffset;
}

// Drawing

void RichBox::beforeDraw()
{
    // Reset on every draw, so afterDraw restores only a rect saved during this draw.
    m_restoreScissor = false;
    if (!getRbContent()->IsLockHeight)
        return;
    LKEGLView* view = LKDirector::sharedDirector()->getOpenGLView();
    if (!view)
        return;
    LKRect clip = hitRect();
    // Inside an enclosing clip (a scroll view, another box) draw only where both overlap, and give
    // the enclosing box back afterwards.
    if (view->isScissorEnabled()) {
        m_restoreScissor = true;
        m_enclosingScissor = view->getScissorRect();
        const float x = std::max(clip.getMinX(), m_enclosingScissor.getMinX());
        const float y = std::max(clip.getMinY(), m_enclosingScissor.getMinY());
        const float xx = std::min(clip.getMaxX(), m_enclosingScissor.getMaxX());
        const float yy = std::min(clip.getMaxY(), m_enclosingScissor.getMaxY());
        // Rects that do not overlap give a zero-size clip, so none of the box is drawn.
        clip = LKRect(x, y, std::max(0.0f, xx - x), std::max(0.0f, yy - y));
    } else {
        // With no enclosing clip, the test is switched on here and switched off again in
        // afterDraw.
        glEnable(GL_SCISSOR_TEST);
    }
    view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
}

void RichBox::afterDraw()
{
    if (!getRbContent()->IsLockHeight)
        return;
    LKEGLView* view = LKDirector::sharedDirector()->getOpenGLView();
    if (!view)
        return;
    if (m_restoreScissor) {
        // Puts the enclosing clip back and leaves the scissor test on for it.
        view->setScissorInPoints(m_enclosingScissor.origin.x, m_enclosingScissor.origin.y,
            m_enclosingScissor.size.width, m_enclosingScissor.size.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void RichBox::visit()
{
    // Every visit takes the next draw order, even when the box is invisible.
    m_drawOrder = ++g_drawOrder;
    if (!isVisible())
        return;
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
    unsigned int i = 0;
    // The count is read again after each child: a visit may change the list.
    for (; m_pChildren && i < m_pChildren->count(); ++i) {
        auto* child = static_cast<LKNode*>(m_pChildren->objectAtIndex(i));
        // Children with a negative z are drawn before the box's own draw; the break leaves i at
        // the first child of z 0 or more, where the second loop resumes.
        if (child->getZOrder() >= 0)
            break;
        child->visit();
    }
    draw();
    for (; m_pChildren && i < m_pChildren->count(); ++i)
        static_cast<LKNode*>(m_pChildren->objectAtIndex(i))->visit();
    // The clip is undone before the grid's afterDraw and the matrix pop, in reverse of the order
    // in which they were set up.
    afterDraw();
    if (grid) {
        grid->afterDraw(this);
        grid->release();
    }
    mxGLPopMatrix();
}
