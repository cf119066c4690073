/*
 * Implements the container widget: it places its widget children by absolute, linear or relative
 * rules, draws optional background image and color layers beneath them, and can clip them by
 * stencil or scissor. Adding or removing children, resizing, changing the layout type and entering
 * the scene only mark _doLayoutDirty. Placement runs in doLayout, reached from sortAllChildren,
 * and only while that flag is set. supplyLayoutParameter gives children the parameter class their
 * layout type reads. Clipping rectangles are cached and recomputed when the transform, clipping
 * parent or its rectangle changes.
 */
#include "ui/Layout.h"

#include "base/LKArray.h"
#include "base/mxmath/mxGLMatrix.h"
#include "controls/LKScale9Sprite.h"
#include "platform/LKEGLView.h"
#include "render/LKDrawNode.h"
#include "render/LKDrawingPrimitives.h"
#include "render/LKSprite.h"
#include "render/LKStencilLayers.h"
#include "scene/LKLayer.h"
#include "ui/UIHelper.h"

#include <GLES2/gl2.h>
#include <algorithm>
#include <cstring>

namespace lark::ui {

namespace {

// The common part of two rectangles; an empty overlap gives a zero width or height.
LKRect intersection(const LKRect& a, const LKRect& b)
{
    // Example: (0,0,100,100) and (50,80,100,100) give x 50, y 80, width min(100,150) - 50 = 50 and
    // height min(100,180) - 80 = 20.
    const float x = std::max(a.getMinX(), b.getMinX());
    const float y = std::max(a.getMinY(), b.getMinY());
    // Clamping to 0 keeps disjoint rectangles from giving a negative size: (0,0,10,10) and
    // (20,0,10,10) give width 0.
    const float width = std::max(0.0f, std::min(a.getMaxX(), b.getMaxX()) - x);
    const float height = std::max(0.0f, std::min(a.getMaxY(), b.getMaxY()) - y);
    return LKRect(x, y, width, height);
}

bool sameTransform(const LKAffineTransform& a, const LKAffineTransform& b)
{
    // Exact float comparison, so any movement at all counts as a change and invalidates the cached
    // clipping rectangle.
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

bool sameRect(const LKRect& a, const LKRect& b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width
        && a.size.height == b.size.height;
}

LinearLayoutParameter* linearParameterOf(Widget* widget)
{
    // Null when the child has no linear parameter or the stored one is of another class.
    return dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter(LAYOUT_PARAMETER_LINEAR));
}

RelativeLayoutParameter* relativeParameterOf(Widget* widget)
{
    return dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE));
}

} // namespace

Layout::Layout()
    : _clippingEnabled(false)
    , _backGroundScale9Enabled(false)
    , _backGroundImage(nullptr)
    , _colorType(LAYOUT_COLOR_NONE)
    , _bgImageTexType(UI_TEX_TYPE_LOCAL)
    , _colorRender(nullptr)
    , _gradientRender(nullptr)
    , _cColor(lkWHITE)
    , _gStartColor(lkWHITE)
    , _gEndColor(lkWHITE)
    , _alongVector(0.0f, -1.0f)
    , _cOpacity(255)
    , _layoutType(LAYOUT_ABSOLUTE)
    , _clippingType(LAYOUT_CLIPPING_STENCIL)
    , _clippingStencil(nullptr)
    , _handleScissor(false)
    , _clippingParent(nullptr)
    , _doLayoutDirty(true)
    , _clippingRectDirty(true)
    , _backGroundImageColor(lkWHITE)
    , _backGroundImageOpacity(255)
    , _clippingTransform(LKAffineTransformIdentity)
{
    _widgetType = WidgetTypeContainer;
}

Layout::~Layout()
{
    // The stencil is retained in setClippingEnabled and held only through this pointer; it is not
    // added as a child here.
    if (_clippingStencil)
        _clippingStencil->release();
}

Layout* Layout::create()
{
    return lkCreateAutoreleased<Layout>([](Layout* layout) { return layout->init(); });
}

LKObject* Layout::createInstance()
{
    return create();
}

bool Layout::init()
{
    if (!LKNode::init())
        return false;
    initContainers();
    initRenderer();
    setBright(true);
    ignoreContentAdaptWithSize(false);
    setSize(LKSizeZero);
    // Anchor (0,0): a layout's position is its bottom-left corner.
    setAnchorPoint(LKPointZero);
    return true;
}

void Layout::onEnter()
{
    Widget::onEnter();
    // The stencil is not a child, so it gets onEnter and onExit by hand to match the layout's
    // running state.
    if (_clippingStencil)
        _clippingStencil->onEnter();
    // Changes made while off the scene are picked up: layout and clipping rectangle are recomputed
    // on the next pass.
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit()
{
    Widget::onExit();
    if (_clippingStencil)
        _clippingStencil->onExit();
}

// Children

void Layout::supplyLayoutParameter(Widget* child)
{
    // Gives a child the parameter class its layout type reads, keeping any it already has;
    // absolute layouts add nothing.
    switch (_layoutType) {
    case LAYOUT_RELATIVE:
        if (!relativeParameterOf(child))
            child->setLayoutParameter(RelativeLayoutParameter::create());
        break;
    case LAYOUT_LINEAR_VERTICAL:
    case LAYOUT_LINEAR_HORIZONTAL:
        if (!linearParameterOf(child))
            child->setLayoutParameter(LinearLayoutParameter::create());
        break;
    default:
        break;
    }
}

void Layout::addChild(LKNode* child)
{
    if (child)
        addChild(child, child->getZOrder(), child->getTag());
}

void Layout::addChild(LKNode* child, int zOrder)
{
    if (child)
        addChild(child, zOrder, child->getTag());
}

void Layout::addChild(LKNode* child, int zOrder, int tag)
{
    // Only widgets get a parameter; other nodes are added as they are.
    if (auto* widget = dynamic_cast<Widget*>(child))
        supplyLayoutParameter(widget);
    Widget::addChild(child, zOrder, tag);
    _doLayoutDirty = true;
}

void Layout::removeChild(LKNode* child)
{
    removeChild(child, true);
}

void Layout::removeChild(LKNode* child, bool cleanup)
{
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void Layout::removeAllChildrenWithCleanup(bool cleanup)
{
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

void Layout::sortAllChildren()
{
    Widget::sortAllChildren();
    // Placement is attempted on every sort, but doLayout returns at once unless something has
    // marked the layout dirty.
    doLayout();
}

bool Layout::hitTest(const LKPoint& point)
{
    const LKPoint local = convertToNodeSpace(point);
    // The hit area is the layout's own size in local space, whatever its children cover.
    return LKRect(0.0f, 0.0f, _size.width, _size.height).containsPoint(local);
}

std::string Layout::getDescription() const
{
    return "Layout";
}

void Layout::setLayoutType(LayoutType type)
{
    _layoutType = type;
    LKObject* child = nullptr;
    // Existing children get the new type's parameter as well, so the next doLayout can place them.
    LKARRAY_FOREACH(_widgetChildren, child)
    {
        supplyLayoutParameter(static_cast<Widget*>(child));
    }
    _doLayoutDirty = true;
}

LayoutType Layout::getLayoutType() const
{
    return _layoutType;
}

void Layout::requestDoLayout()
{
    _doLayoutDirty = true;
}

void Layout::onSizeChanged()
{
    Widget::onSizeChanged();
    // Keeps the node's content size equal to the widget size.
    LKNode::setContentSize(_size);
    setStencilClippingSize(_size);
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    if (_backGroundImage) {
        // The background stays centered; only a nine-slice background is stretched to the new
        // size.
        _backGroundImage->setPosition(LKPoint(_size.width / 2.0f, _size.height / 2.0f));
        if (_backGroundScale9Enabled)
            static_cast<extension::LKScale9Sprite*>(_backGroundImage)->setPreferredSize(_size);
    }
    if (_colorRender)
        _colorRender->setContentSize(_size);
    if (_gradientRender)
        _gradientRender->setContentSize(_size);
}

// Clipping

void Layout::setClippingEnabled(bool enabled)
{
    // A repeated call with the same value does nothing, so the stencil is not created twice.
    if (enabled == _clippingEnabled)
        return;
    _clippingEnabled = enabled;
    // Scissor clipping needs no node: only the flag changes.
    if (_clippingType != LAYOUT_CLIPPING_STENCIL)
        return;
    if (enabled) {
        LKStencilLayers::readBits();
        _clippingStencil = LKDrawNode::create();
        // A stencil made while the layout is already running must be entered by hand, as onEnter
        // will not come again.
        if (m_bRunning)
            _clippingStencil->onEnter();
        // Retained because it is not added as a child; released when clipping is switched off or
        // the layout is destroyed.
        _clippingStencil->retain();
        setStencilClippingSize(_size);
    } else if (_clippingStencil) {
        if (m_bRunning)
            _clippingStencil->onExit();
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

bool Layout::isClippingEnabled()
{
    return _clippingEnabled;
}

void Layout::setClippingType(LayoutClippingType type)
{
    if (type == _clippingType)
        return;
    // Switching off and back on under the new type frees a stencil that scissor clipping does not
    // use, or makes one for stencil clipping.
    const bool enabled = _clippingEnabled;
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(enabled);
}

void Layout::setStencilClippingSize(const LKSize& size)
{
    (void)size;
    if (!_clippingEnabled || _clippingType != LAYOUT_CLIPPING_STENCIL || !_clippingStencil)
        return;
    // The layout's rectangle in its own space, from (0,0) to (width,height), drawn from _size.
    const LKPoint rect[] = { LKPoint(0, 0), LKPoint(_size.width, 0), LKPoint(_size.width, _size.height),
        LKPoint(0, _size.height) };
    const lkColor4F green = { 0, 1, 0, 1 };
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(rect, 4, green, 0, green);
}

const LKRect& Layout::getClippingRect()
{
    // The nearest clipping layout above, and whether a scissor one is among them.
    Layout* clippingParent = nullptr;
    bool handleScissor = true;
    // Walks up only through consecutive Layout ancestors; the first parent that is not a layout
    // ends the search.
    for (LKNode* parent = m_pParent; parent; parent = parent->getParent()) {
        Layout* layout = dynamic_cast<Layout*>(parent);
        if (!layout)
            break;
        if (layout->_clippingEnabled) {
            if (!clippingParent)
                clippingParent = layout;
            // A scissor ancestor clears handleScissor and ends the walk; ancestors above it are
            // not examined.
            if (layout->_clippingType == LAYOUT_CLIPPING_SCISSOR) {
                handleScissor = false;
                break;
            }
        }
    }
    // Recursive: each clipping ancestor resolves its own rectangle first, so a chain of nested
    // clips resolves from the top down.
    const LKRect parentRect = clippingParent ? clippingParent->getClippingRect() : LKRectZero;
    // A layout moved or scrolled since, or under a clip that changed, clips at its new place.
    const LKAffineTransform world = nodeToWorldTransform();
    // The cached rectangle is reused only when none of its inputs changed; otherwise all four are
    // stored for the next call.
    if (!_clippingRectDirty && clippingParent == _clippingParent && sameTransform(world, _clippingTransform)
        && sameRect(parentRect, _clippingParentRect))
        return _clippingRect;

    _handleScissor = handleScissor;
    _clippingParent = clippingParent;
    _clippingTransform = world;
    _clippingParentRect = parentRect;
    // Origin is the layout's position in world space, and world.a and world.d scale the size.
    // Example: 200x100 under scale 0.5 gives 100x50, and anchor (0.5,0.5) moves the origin by 50
    // and 25 to the lower-left corner.
    LKPoint origin = m_pParent ? m_pParent->convertToWorldSpace(getPosition()) : getPosition();
    const float scissorWidth = world.a * _size.width;
    const float scissorHeight = world.d * _size.height;
    if (!isIgnoreAnchorPointForPosition()) {
        origin.x -= scissorWidth * getAnchorPoint().x;
        origin.y -= scissorHeight * getAnchorPoint().y;
    }
    const LKRect own(origin.x, origin.y, scissorWidth, scissorHeight);
    // Cut by the parent's rectangle, so a nested clip is kept inside the outer one; disjoint
    // rectangles give an empty one.
    _clippingRect = clippingParent ? intersection(own, parentRect) : own;
    _clippingRectDirty = false;
    return _clippingRect;
}

void Layout::visit()
{
    // A disabled layout draws nothing, children included.
    if (!_enabled)
        return;
    // An unclipped or invisible layout takes the plain node visit.
    if (!_clippingEnabled || !isVisible()) {
        LKNode::visit();
        return;
    }
    if (_clippingType == LAYOUT_CLIPPING_STENCIL)
        stencilClippingVisit();
    else
        scissorClippingVisit();
}

void Layout::stencilClippingVisit()
{
    GLuint mask = 0;
    GLuint maskUpToHere = 0;
    // Without a visible stencil, or without a free stencil bit in the target drawn into, the content
    // draws unclipped.
    if (!_clippingStencil || !_clippingStencil->isVisible()
        || !LKStencilLayers::enter(LKStencilLayers::targetBits(), mask, maskUpToHere)) {
        LKNode::visit();
        return;
    }
    LKStencilState saved;
    // saved holds the previous stencil state so that restore can put it back after the content.
    saved.beginWriting(mask);

    // Clear this layer's bit over the whole screen.
    saved.drawInto(mask, false);
    // With identity matrices, the rectangle from (-1,-1) to (1,1) covers the whole viewport.
    mxGLMatrixMode(GL_MODELVIEW);
    mxGLPushMatrix();
    mxGLLoadIdentity();
    mxGLMatrixMode(GL_PROJECTION);
    mxGLPushMatrix();
    mxGLLoadIdentity();
    lkDrawSolidRect(LKPoint(-1, -1), LKPoint(1, 1), lkColor4F { 1, 1, 1, 1 });
    mxGLMatrixMode(GL_PROJECTION);
    mxGLPopMatrix();
    mxGLMatrixMode(GL_MODELVIEW);
    mxGLPopMatrix();

    // Set it where the layout's rectangle lies.
    saved.drawInto(mask, true);
    mxGLPushMatrix();
    // Drawn under the layout's own transform, so the stencil polygon lands on the layout's
    // rectangle.
    transform();
    _clippingStencil->visit();
    mxGLPopMatrix();

    // The content shows where this bit and every outer clip's bit are set.
    saved.showContent(maskUpToHere);
    LKNode::visit();

    // restore, then leave, undo beginWriting and enter; without them this bit stays claimed and
    // the test stays set for later drawing.
    saved.restore();
    LKStencilLayers::leave();
}

void Layout::scissorClippingVisit()
{
    // The world-space rectangle from getClippingRect, already cut by any outer layout clips.
    LKRect rect = getClippingRect();
    LKEGLView* view = LKEGLView::sharedOpenGLView();
    // Inside another scissor clip (an outer layout's, a scroll view's) the box narrows and is put
    // back afterwards; only the clip that switched the test on switches it off.
    const bool testWasOn = glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
    GLint outerBox[4] = {};
    if (testWasOn) {
        // The outer box is saved in pixels, as GL holds it, so it can be restored exactly
        // afterwards.
        glGetIntegerv(GL_SCISSOR_BOX, outerBox);
        if (view)
            rect = intersection(rect, view->getScissorRect());
    } else {
        glEnable(GL_SCISSOR_TEST);
    }
    if (view)
        view->setScissorInPoints(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    LKNode::visit();
    if (testWasOn)
        glScissor(outerBox[0], outerBox[1], outerBox[2], outerBox[3]);
    else
        glDisable(GL_SCISSOR_TEST);
}

// Placement of the children

void Layout::doLayout()
{
    // Skipped unless something marked the layout dirty; an absolute layout only clears the flag.
    if (!_doLayoutDirty)
        return;
    switch (_layoutType) {
    case LAYOUT_LINEAR_VERTICAL:
        doLinearVertical();
        break;
    case LAYOUT_LINEAR_HORIZONTAL:
        doLinearHorizontal();
        break;
    case LAYOUT_RELATIVE:
        doRelative();
        break;
    default:
        break;
    }
    _doLayoutDirty = false;
}

void Layout::doLinearVertical()
{
    const LKSize layoutSize = _size;
    // Children stack from the top in child order; each starts below the previous one's bottom edge
    // less that child's bottom margin.
    float topBoundary = layoutSize.height;
    LKObject* object = nullptr;
    LKARRAY_FOREACH(_widgetChildren, object)
    {
        Widget* child = static_cast<Widget*>(object);
        LinearLayoutParameter* parameter = linearParameterOf(child);
        if (!parameter)
            continue;
        const LKPoint anchor = child->getAnchorPoint();
        const LKSize size = child->getSize();
        float x;
        switch (parameter->getGravity()) {
        case LINEAR_GRAVITY_CENTER_HORIZONTAL:
            // Example: layout width 300, child width 100, anchor 0.5: x = 150 - 100 * 0 = 150, the
            // child's center on the layout's center.
            x = layoutSize.width * 0.5f - size.width * (0.5f - anchor.x);
            break;
        case LINEAR_GRAVITY_RIGHT:
            // Example: right gravity with anchor 0 gives x = 300 - 100 = 200, the child's right
            // edge at 300.
            x = layoutSize.width - size.width * (1.0f - anchor.x);
            break;
        default:
            // Left and any other gravity put the child's left edge at 0 before the margin.
            x = anchor.x * size.width;
            break;
        }
        const Margin& margin = parameter->getMargin();
        // Puts the child's top at topBoundary less the top margin: layout height 400, child height
        // 50, anchor 0.5 gives y = 400 - 25 = 375.
        child->setPosition(
            LKPoint(x + margin.left, topBoundary - size.height * (1.0f - anchor.y) - margin.top));
        // The next child's top starts below this child's bottom edge and its bottom margin, so
        // neighbours' margins add up.
        topBoundary = child->getBottomInParent() - margin.bottom;
    }
}

void Layout::doLinearHorizontal()
{
    const LKSize layoutSize = _size;
    // Children run from x 0 in child order; the default gravity puts each child's top at the
    // layout's top.
    float leftBoundary = 0.0f;
    LKObject* object = nullptr;
    LKARRAY_FOREACH(_widgetChildren, object)
    {
        Widget* child = static_cast<Widget*>(object);
        LinearLayoutParameter* parameter = linearParameterOf(child);
        if (!parameter)
            continue;
        const LKPoint anchor = child->getAnchorPoint();
        const LKSize size = child->getSize();
        float y;
        switch (parameter->getGravity()) {
        case LINEAR_GRAVITY_CENTER_VERTICAL:
            y = layoutSize.height * 0.5f - size.height * (0.5f - anchor.y);
            break;
        case LINEAR_GRAVITY_BOTTOM:
            y = anchor.y * size.height;
            break;
        default:
            y = layoutSize.height - (1.0f - anchor.y) * size.height;
            break;
        }
        const Margin& margin = parameter->getMargin();
        // Example: anchor 0.5, width 80, previous right edge 100, left margin 10: x = 40 + 100 +
        // 10 = 150. The top margin lowers the child whatever the gravity.
        child->setPosition(LKPoint(anchor.x * size.width + leftBoundary + margin.left, y - margin.top));
        // The next child starts after this child's right edge plus its right margin.
        leftBoundary = child->getRightInParent() + margin.right;
    }
}

void Layout::doRelative()
{
    // Every child with a relative parameter starts unplaced; the count drives the sweeps below.
    int unplaced = 0;
    LKObject* object = nullptr;
    LKARRAY_FOREACH(_widgetChildren, object)
    {
        if (RelativeLayoutParameter* parameter = relativeParameterOf(static_cast<Widget*>(object))) {
            parameter->setPut(false);
            ++unplaced;
        }
    }
    const LKSize layoutSize = _size;
    const float W = layoutSize.width;
    const float H = layoutSize.height;
    // Children whose references form a cycle can never be placed against them: after a sweep that
    // placed nothing, the rest are placed as if their reference were missing.
    bool ignoreReferences = false;
    // Each sweep places children whose reference is already placed, not found or not a relative
    // child; if B is beside A and A comes later in the list, B is placed in the second sweep.
    while (unplaced > 0) {
        const int before = unplaced;
        LKARRAY_FOREACH(_widgetChildren, object)
        {
            Widget* child = static_cast<Widget*>(object);
            RelativeLayoutParameter* parameter = relativeParameterOf(child);
            if (!parameter || parameter->isPut())
                continue;
            const int align = parameter->getAlign();
            const bool besideSibling
                = align >= RELATIVE_LOCATION_ABOVE_LEFTALIGN && align <= RELATIVE_LOCATION_BELOW_RIGHTALIGN;
            Widget* reference = nullptr;
            const char* referenceName = parameter->getRelativeToWidgetName();
            // Only the beside-sibling alignments look up the named reference; parent alignments
            // ignore the name.
            if (besideSibling && !ignoreReferences && referenceName[0] != '\0') {
                reference = UIHelper::seekWidgetByRelativeName(this, referenceName);
                RelativeLayoutParameter* referenceParameter
                    = reference ? relativeParameterOf(reference) : nullptr;
                // A reference without a relative parameter counts as placed; a name found nowhere
                // leaves reference null.
                if (referenceParameter && !referenceParameter->isPut())
                    continue;
            }
            const LKPoint a = child->getAnchorPoint();
            const float w = child->getSize().width;
            const float h = child->getSize().height;
            float left = 0, right = 0, bottom = 0, top = 0, rw = 0, rh = 0;
            if (reference) {
                left = reference->getLeftInParent();
                right = reference->getRightInParent();
                bottom = reference->getBottomInParent();
                top = reference->getTopInParent();
                rw = reference->getSize().width;
                rh = reference->getSize().height;
            }
            LKPoint p;
            switch (align) {
            case RELATIVE_ALIGN_NONE:
            case RELATIVE_ALIGN_PARENT_TOP_LEFT:
                // Example: layout 300x200, child 100x50 with anchor (0,1): p = (0, 200), the
                // child's top-left corner on the layout's.
                p = LKPoint(a.x * w, H - (1 - a.y) * h);
                break;
            case RELATIVE_ALIGN_PARENT_TOP_CENTER_HORIZONTAL:
                p = LKPoint(W * 0.5f - (0.5f - a.x) * w, H - (1 - a.y) * h);
                break;
            case RELATIVE_ALIGN_PARENT_TOP_RIGHT:
                p = LKPoint(W - (1 - a.x) * w, H - (1 - a.y) * h);
                break;
            case RELATIVE_ALIGN_PARENT_LEFT_CENTER_VERTICAL:
                p = LKPoint(a.x * w, H * 0.5f - (0.5f - a.y) * h);
                break;
            case RELATIVE_CENTER_IN_PARENT:
                // Example: same layout, child anchor 0.5: p = (150, 100), the child centered.
                p = LKPoint(W * 0.5f - (0.5f - a.x) * w, H * 0.5f - (0.5f - a.y) * h);
                break;
            case RELATIVE_ALIGN_PARENT_RIGHT_CENTER_VERTICAL:
                p = LKPoint(W - (1 - a.x) * w, H * 0.5f - (0.5f - a.y) * h);
                break;
            case RELATIVE_ALIGN_PARENT_LEFT_BOTTOM:
                p = LKPoint(a.x * w, a.y * h);
                break;
            case RELATIVE_ALIGN_PARENT_BOTTOM_CENTER_HORIZONTAL:
                p = LKPoint(W * 0.5f - (0.5f - a.x) * w, a.y * h);
                break;
            case RELATIVE_ALIGN_PARENT_RIGHT_BOTTOM:
                p = LKPoint(W - (1 - a.x) * w, a.y * h);
                break;
            default:
                break;
            }
            if (besideSibling && reference) {
                switch (align) {
                case RELATIVE_LOCATION_ABOVE_LEFTALIGN:
                    // Example: reference left 30, top 120, child anchor 0: p = (30, 120), the
                    // child resting on the reference with left edges aligned.
                    p = LKPoint(left + a.x * w, top + a.y * h);
                    break;
                case RELATIVE_LOCATION_ABOVE_CENTER:
                    p = LKPoint(left + rw * 0.5f + a.x * w - w * 0.5f, top + a.y * h);
                    break;
                case RELATIVE_LOCATION_ABOVE_RIGHTALIGN:
                    p = LKPoint(right - (1 - a.x) * w, top + a.y * h);
                    break;
                case RELATIVE_LOCATION_LEFT_OF_TOPALIGN:
                    p = LKPoint(left - (1 - a.x) * w, top - (1 - a.y) * h);
                    break;
                case RELATIVE_LOCATION_LEFT_OF_CENTER:
                    p = LKPoint(left - (1 - a.x) * w, bottom + rh * 0.5f + a.y * h - h * 0.5f);
                    break;
                case RELATIVE_LOCATION_LEFT_OF_BOTTOMALIGN:
                    p = LKPoint(left - (1 - a.x) * w, bottom + a.y * h);
                    break;
                case RELATIVE_LOCATION_RIGHT_OF_TOPALIGN:
                    p = LKPoint(right + a.x * w, top - (1 - a.y) * h);
                    break;
                case RELATIVE_LOCATION_RIGHT_OF_CENTER:
                    p = LKPoint(right + a.x * w, bottom + rh * 0.5f + a.y * h - h * 0.5f);
                    break;
                case RELATIVE_LOCATION_RIGHT_OF_BOTTOMALIGN:
                    p = LKPoint(right + a.x * w, bottom + a.y * h);
                    break;
                case RELATIVE_LOCATION_BELOW_LEFTALIGN:
                    p = LKPoint(left + a.x * w, bottom - (1 - a.y) * h);
                    break;
                case RELATIVE_LOCATION_BELOW_CENTER:
                    p = LKPoint(left + rw * 0.5f + a.x * w - w * 0.5f, bottom - (1 - a.y) * h);
                    break;
                case RELATIVE_LOCATION_BELOW_RIGHTALIGN:
                    p = LKPoint(right - (1 - a.x) * w, bottom - (1 - a.y) * h);
                    break;
                default:
                    break;
                }
            }
            const Margin& m = parameter->getMargin();
            // Margins apply only on the sides the alignment pins: top-right moves x by -right and
            // y by -top, while a centered child gets none.
            switch (align) {
            case RELATIVE_ALIGN_NONE:
            case RELATIVE_ALIGN_PARENT_TOP_LEFT:
            case RELATIVE_LOCATION_RIGHT_OF_TOPALIGN:
            case RELATIVE_LOCATION_BELOW_LEFTALIGN:
                p.x += m.left;
                p.y -= m.top;
                break;
            case RELATIVE_ALIGN_PARENT_TOP_CENTER_HORIZONTAL:
            case RELATIVE_LOCATION_BELOW_CENTER:
                p.y -= m.top;
                break;
            case RELATIVE_ALIGN_PARENT_TOP_RIGHT:
            case RELATIVE_LOCATION_LEFT_OF_TOPALIGN:
            case RELATIVE_LOCATION_BELOW_RIGHTALIGN:
                p.x -= m.right;
                p.y -= m.top;
                break;
            case RELATIVE_ALIGN_PARENT_LEFT_CENTER_VERTICAL:
            case RELATIVE_LOCATION_RIGHT_OF_CENTER:
                p.x += m.left;
                break;
            case RELATIVE_ALIGN_PARENT_RIGHT_CENTER_VERTICAL:
            case RELATIVE_LOCATION_LEFT_OF_CENTER:
                p.x -= m.right;
                break;
            case RELATIVE_ALIGN_PARENT_LEFT_BOTTOM:
            case RELATIVE_LOCATION_ABOVE_LEFTALIGN:
            case RELATIVE_LOCATION_RIGHT_OF_BOTTOMALIGN:
                p.x += m.left;
                p.y += m.bottom;
                break;
            case RELATIVE_ALIGN_PARENT_BOTTOM_CENTER_HORIZONTAL:
            case RELATIVE_LOCATION_ABOVE_CENTER:
                p.y += m.bottom;
                break;
            case RELATIVE_ALIGN_PARENT_RIGHT_BOTTOM:
            case RELATIVE_LOCATION_ABOVE_RIGHTALIGN:
            case RELATIVE_LOCATION_LEFT_OF_BOTTOMALIGN:
                p.x -= m.right;
                p.y += m.bottom;
                break;
            default:
                break;
            }
            child->setPosition(p);
            // Marked placed so later sweeps skip it and children referencing it can go ahead.
            parameter->setPut(true);
            --unplaced;
        }
        // Every sweep after this one places all remaining children, so the loop ends after at most
        // one more sweep.
        if (unplaced == before)
            ignoreReferences = true;
    }
}

// Background

void Layout::addBackGroundImage()
{
    // A nine-slice sprite takes the layout size as its preferred size; a plain sprite keeps its
    // texture's size.
    if (_backGroundScale9Enabled) {
        extension::LKScale9Sprite* sprite = extension::LKScale9Sprite::create();
        sprite->setPreferredSize(_size);
        _backGroundImage = sprite;
    } else {
        _backGroundImage = LKSprite::create();
    }
    // At z -1 the image sits above the color layers at -2 and below children at z 0 or more.
    LKNode::addChild(_backGroundImage, -1, -1);
    _backGroundImage->setPosition(LKPoint(_size.width / 2.0f, _size.height / 2.0f));
}

void Layout::setBackGroundImageScale9Enabled(bool enabled)
{
    if (_backGroundScale9Enabled == enabled)
        return;
    if (_backGroundImage) {
        // The old node is of the other class, so it is removed and a new one built; the stored
        // file, type and insets are then applied again.
        LKNode::removeChild(_backGroundImage, true);
        _backGroundImage = nullptr;
    }
    _backGroundScale9Enabled = enabled;
    addBackGroundImage();
    const std::string fileName = _backGroundImageFileName;
    // With no stored file name, setBackGroundImage returns at once and the new node stays without
    // a texture.
    setBackGroundImage(fileName.c_str(), _bgImageTexType);
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImage(const char* fileName, TextureResType texType)
{
    // A null or empty name changes nothing; removeBackGroundImage is what drops the image.
    if (!fileName || fileName[0] == '\0')
        return;
    const std::string name = fileName;
    if (!_backGroundImage)
        addBackGroundImage();
    _backGroundImageFileName = name;
    _bgImageTexType = texType;
    if (_backGroundScale9Enabled) {
        auto* sprite = static_cast<extension::LKScale9Sprite*>(_backGroundImage);
        if (texType == UI_TEX_TYPE_LOCAL)
            sprite->initWithFile(name.c_str());
        else if (texType == UI_TEX_TYPE_PLIST)
            sprite->initWithSpriteFrameName(name.c_str());
        sprite->setPreferredSize(_size);
    } else {
        auto* sprite = static_cast<LKSprite*>(_backGroundImage);
        if (texType == UI_TEX_TYPE_LOCAL)
            sprite->initWithFile(name.c_str());
        else if (texType == UI_TEX_TYPE_PLIST)
            sprite->initWithSpriteFrameName(name.c_str());
    }
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    _backGroundImage->setPosition(LKPoint(_size.width / 2.0f, _size.height / 2.0f));
    // The stored color and opacity are applied again because the sprite was just initialised anew.
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::removeBackGroundImage()
{
    if (!_backGroundImage)
        return;
    LKNode::removeChild(_backGroundImage, true);
    _backGroundImage = nullptr;
    // Clearing the name means a clone made later copies no image.
    _backGroundImageFileName.clear();
    _backGroundImageTextureSize = LKSizeZero;
}

void Layout::setBackGroundImageCapInsets(const LKRect& capInsets)
{
    _backGroundImageCapInsets = capInsets;
    // Insets are kept even without a nine-slice image, so switching nine-slice on later applies
    // them.
    if (_backGroundScale9Enabled && _backGroundImage)
        static_cast<extension::LKScale9Sprite*>(_backGroundImage)->setCapInsets(capInsets);
}

void Layout::setBackGroundImageColor(const lkColor3B& color)
{
    _backGroundImageColor = color;
    if (_backGroundImage)
        _backGroundImage->setColor(color);
}

void Layout::setBackGroundImageOpacity(unsigned char opacity)
{
    _backGroundImageOpacity = opacity;
    if (_backGroundImage)
        _backGroundImage->setOpacity(opacity);
}

void Layout::setBackGroundColorType(LayoutBackGroundColorType type)
{
    if (_colorType == type)
        return;
    // A layer is dropped when leaving NONE or its own type: SOLID to GRADIENT removes the color
    // layer and builds a gradient.
    const bool dropColor = _colorType == LAYOUT_COLOR_NONE || _colorType == LAYOUT_COLOR_SOLID;
    const bool dropGradient = _colorType == LAYOUT_COLOR_NONE || _colorType == LAYOUT_COLOR_GRADIENT;
    if (dropColor && _colorRender) {
        LKNode::removeChild(_colorRender, true);
        _colorRender = nullptr;
    }
    if (dropGradient && _gradientRender) {
        LKNode::removeChild(_gradientRender, true);
        _gradientRender = nullptr;
    }
    _colorType = type;
    switch (_colorType) {
    case LAYOUT_COLOR_SOLID:
        // New layers take the stored size, opacity and colors, so values set while another type
        // was active carry over.
        _colorRender = LKLayerColor::create();
        _colorRender->setContentSize(_size);
        _colorRender->setOpacity(_cOpacity);
        _colorRender->setColor(_cColor);
        // z -2 puts the color layers under the background image at -1.
        LKNode::addChild(_colorRender, -2, -1);
        break;
    case LAYOUT_COLOR_GRADIENT:
        _gradientRender = LKLayerGradient::create();
        _gradientRender->setContentSize(_size);
        _gradientRender->setOpacity(_cOpacity);
        _gradientRender->setStartColor(_gStartColor);
        _gradientRender->setEndColor(_gEndColor);
        _gradientRender->setVector(_alongVector);
        LKNode::addChild(_gradientRender, -2, -1);
        break;
    default:
        break;
    }
}

void Layout::setBackGroundColor(const lkColor3B& color)
{
    _cColor = color;
    if (_colorRender)
        _colorRender->setColor(color);
}

void Layout::setBackGroundColor(const lkColor3B& startColor, const lkColor3B& endColor)
{
    _gStartColor = startColor;
    _gEndColor = endColor;
    if (_gradientRender) {
        _gradientRender->setStartColor(startColor);
        _gradientRender->setEndColor(endColor);
    }
}

void Layout::setBackGroundColorOpacity(unsigned char opacity)
{
    _cOpacity = opacity;
    // Opacity is stored for both kinds but reaches only the active layer; the other gets it when
    // created.
    switch (_colorType) {
    case LAYOUT_COLOR_SOLID:
        if (_colorRender)
            _colorRender->setOpacity(opacity);
        break;
    case LAYOUT_COLOR_GRADIENT:
        if (_gradientRender)
            _gradientRender->setOpacity(opacity);
        break;
    default:
        break;
    }
}

void Layout::setBackGroundColorVector(const LKPoint& vector)
{
    _alongVector = vector;
    if (_gradientRender)
        _gradientRender->setVector(vector);
}

// Cloning

Widget* Layout::createCloneInstance()
{
    return Layout::create();
}

void Layout::copyClonedWidgetChildren(Widget* model)
{
    Widget::copyClonedWidgetChildren(model);
}

void Layout::copySpecialProperties(Widget* model)
{
    auto* layout = dynamic_cast<Layout*>(model);
    if (!layout)
        return;
    // Nine-slice first so the image below loads into the right node class; the color type before
    // the colors so they reach the new layer.
    setBackGroundImageScale9Enabled(layout->_backGroundScale9Enabled);
    setBackGroundImage(layout->_backGroundImageFileName.c_str(), layout->_bgImageTexType);
    setBackGroundImageCapInsets(layout->_backGroundImageCapInsets);
    setBackGroundColorType(layout->_colorType);
    setBackGroundColor(layout->_cColor);
    setBackGroundColor(layout->_gStartColor, layout->_gEndColor);
    setBackGroundColorOpacity(layout->_cOpacity);
    setBackGroundColorVector(layout->_alongVector);
    // Setting the type also supplies parameters to any children the clone already has.
    setLayoutType(layout->_layoutType);
    // Enabled before type: setClippingType then switches off and back on under the model's type,
    // so a stencil exists only when that type uses one.
    setClippingEnabled(layout->_clippingEnabled);
    setClippingType(layout->_clippingType);
}

} // namespace lark::ui
