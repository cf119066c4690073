/*
 * Implements the base widget. Child widgets go into a retained widget list and other child nodes
 * into a node list, both beside the node's own children. Each add or remove calls the node first,
 * then updates a list according to where the child's parent ended up. Size and position are
 * recomputed from the parent in updateSizeAndPosition, which onEnter and each parent's
 * onSizeChanged call, so a size change cascades down the widget tree. Touch handlers hit-test the
 * size rectangle and clipping ancestors, move focus (which drives the press-look hooks), report
 * each phase up through checkChildInfo, then call the listener.
 */
#include "ui/Widget.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/ObjectSnapshot.h"
#include "scene/LKTouch.h"
#include "ui/Layout.h"
#include "ui/RetainScope.h"

namespace lark::ui {

namespace {

// Insertion sort by z-order, ties by order of arrival: the rule of the node's own children.
void sortByZOrder(LKArray* array)
{
    // Works in place on the array's raw storage: moving pointers this way retains or releases
    // nothing.
    LKObject** x = array->data->arr;
    int length = static_cast<int>(array->data->num);
    for (int i = 1; i < length; ++i) {
        LKNode* item = static_cast<LKNode*>(x[i]);
        int j = i - 1;
        while (j >= 0) {
            LKNode* other = static_cast<LKNode*>(x[j]);
            // Shifts while the item sorts before its neighbour: lower z first, and on equal z the
            // earlier arrival first. Example: z [2,1,1] with arrivals 5,6,7 ends as z 1(6), 1(7),
            // 2(5).
            if (item->getZOrder() < other->getZOrder()
                || (item->getZOrder() == other->getZOrder()
                    && item->getOrderOfArrival() < other->getOrderOfArrival())) {
                x[j + 1] = x[j];
                --j;
            } else {
                break;
            }
        }
        x[j + 1] = item;
    }
}

LKPoint fractionOf(const LKPoint& point, const LKSize& size)
{
    // A zero or negative extent gives 0 on that axis instead of a division.
    return LKPoint(
        size.width > 0.0f ? point.x / size.width : 0.0f, size.height > 0.0f ? point.y / size.height : 0.0f);
}

} // namespace

// The containers stay null until init. Until then, addChild and addNode attach nothing, lookups
// find nothing and getChildren returns null.
Widget::Widget()
    : _enabled(true)
    , _bright(true)
    , _touchEnabled(false)
    , _focus(false)
    , _brightStyle(BRIGHT_NONE)
    , _touchEventListener(nullptr)
    , _touchEventSelector(nullptr)
    , _name("default")
    , _widgetType(WidgetTypeWidget)
    , _actionTag(0)
    , _ignoreSize(false)
    , _sizeType(SIZE_ABSOLUTE)
    , _positionType(POSITION_ABSOLUTE)
    , _widgetChildrenDirty(true)
    , _hitted(false)
    , _widgetChildren(nullptr)
    , _layoutParameterDictionary(nullptr)
    , _nodes(nullptr)
    , _color(lkWHITE)
    , _opacity(255)
    , _flippedX(false)
    , _flippedY(false)
    , _scriptObjectDict(nullptr)
{
}

// Releases the containers initContainers made and the retained script dictionary. The listener
// target was never retained, so it is only cleared.
Widget::~Widget()
{
    _touchEventListener = nullptr;
    _touchEventSelector = nullptr;
    if (_widgetChildren) {
        _widgetChildren->removeAllObjects();
        _widgetChildren->release();
    }
    if (_layoutParameterDictionary) {
        _layoutParameterDictionary->removeAllObjects();
        _layoutParameterDictionary->release();
    }
    if (_nodes) {
        _nodes->removeAllObjects();
        _nodes->release();
    }
    if (_scriptObjectDict)
        _scriptObjectDict->release();
}

Widget* Widget::create()
{
    return lkCreateAutoreleased<Widget>([](Widget* widget) { return widget->init(); });
}

LKObject* Widget::createInstance()
{
    return create();
}

void Widget::initContainers()
{
    // Each container is created only when missing, so a second call keeps the existing ones.
    if (!_widgetChildren)
        _widgetChildren = new LKArray(4);
    if (!_layoutParameterDictionary)
        _layoutParameterDictionary = new LKDictionary();
    if (!_nodes)
        _nodes = new LKArray(4);
}

bool Widget::init()
{
    if (!LKNode::init())
        return false;
    // The containers exist before initRenderer and the press-look hooks run.
    initContainers();
    initRenderer();
    setBright(true);
    // _ignoreSize starts false, so this call takes effect. From then on _size is left as it is
    // rather than taken from _customSize.
    ignoreContentAdaptWithSize(true);
    setAnchorPoint(LKPoint(0.5f, 0.5f));
    return true;
}

void Widget::onEnter()
{
    updateSizeAndPosition();
    LKNode::onEnter();
}

void Widget::onExit()
{
    unscheduleUpdate();
    LKNode::onExit();
}

void Widget::visit()
{
    if (_enabled)
        LKNode::visit();
}

// State

void Widget::setEnabled(bool enabled)
{
    // Recurses through the whole widget subtree, so enabling a parent also re-enables children
    // that were disabled on their own.
    _enabled = enabled;
    LKObject* child = nullptr;
    LKARRAY_FOREACH(_widgetChildren, child)
    {
        static_cast<Widget*>(child)->setEnabled(enabled);
    }
}

void Widget::setBright(bool bright)
{
    _bright = bright;
    // Unlike setBrightStyle, this calls a hook every time. Going not bright leaves _brightStyle as
    // it was.
    if (_bright) {
        _brightStyle = BRIGHT_NORMAL;
        onPressStateChangedToNormal();
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style)
{
    // The hooks fire only on a change of style. BRIGHT_NONE is stored but calls no hook.
    if (_brightStyle == style)
        return;
    _brightStyle = style;
    switch (_brightStyle) {
    case BRIGHT_NORMAL:
        onPressStateChangedToNormal();
        break;
    case BRIGHT_HIGHLIGHT:
        onPressStateChangedToPressed();
        break;
    default:
        break;
    }
}

void Widget::setFocused(bool focused)
{
    if (focused == _focus)
        return;
    _focus = focused;
    // While not bright, every focus change shows the disabled look instead of switching between
    // normal and highlight.
    if (_bright)
        setBrightStyle(_focus ? BRIGHT_HIGHLIGHT : BRIGHT_NORMAL);
    else
        onPressStateChangedToDisabled();
}

void Widget::setTouchEnabled(bool enabled)
{
    _touchEnabled = enabled;
}

bool Widget::isTouchEnabled()
{
    return _touchEnabled;
}

float Widget::getLeftInParent()
{
    // Example: position x 100, anchor x 0.5 and width 40 give left 80 and right 120.
    return getPosition().x - getAnchorPoint().x * _size.width;
}

float Widget::getBottomInParent()
{
    return getPosition().y - getAnchorPoint().y * _size.height;
}

float Widget::getRightInParent()
{
    return getLeftInParent() + _size.width;
}

float Widget::getTopInParent()
{
    return getBottomInParent() + _size.height;
}

// Children and nodes

void Widget::addChild(LKNode* child)
{
    if (child)
        addChild(child, child->getZOrder(), child->getTag());
}

void Widget::addChild(LKNode* child, int zOrder)
{
    if (child)
        addChild(child, zOrder, child->getTag());
}

void Widget::addChild(LKNode* child, int zOrder, int tag)
{
    if (!child)
        return;
    // Lookups, layout and touch treat every entry of the widget list as a widget.
    if (!dynamic_cast<Widget*>(child)) {
        addNode(child, zOrder, tag);
        return;
    }
    // Before init the child is dropped without being attached to the node.
    if (!_widgetChildren)
        return;
    LKNode::addChild(child, zOrder, tag);
    // Refused (a second parent, a cycle), or taken out again by its enter scripts.
    if (child->getParent() == this && !_widgetChildren->containsObject(child))
        _widgetChildren->addObject(child);
}

LKNode* Widget::getChildByTag(int tag)
{
    LKObject* child = nullptr;
    // Plain nodes are not searched here; getNodeByTag covers them. The first match in list order
    // wins.
    LKARRAY_FOREACH(_widgetChildren, child)
    {
        if (static_cast<LKNode*>(child)->getTag() == tag)
            return static_cast<LKNode*>(child);
    }
    return nullptr;
}

LKArray* Widget::getChildren()
{
    return _widgetChildren;
}

unsigned int Widget::getChildrenCount() const
{
    return _widgetChildren ? _widgetChildren->count() : 0;
}

void Widget::removeFromParent()
{
    removeFromParentAndCleanup(true);
}

void Widget::removeFromParentAndCleanup(bool cleanup)
{
    LKNode::removeFromParentAndCleanup(cleanup);
}

void Widget::removeChild(LKNode* child)
{
    removeChild(child, true);
}

void Widget::removeChild(LKNode* child, bool cleanup)
{
    if (!child)
        return;
    // The lists hold a reference of their own, so the child lives until it leaves them.
    LKNode::removeChild(child, cleanup);
    // A child the base call left attached stays in the lists, so the lists keep matching the node
    // children.
    if (child->getParent() == this)
        return;
    if (_widgetChildren)
        _widgetChildren->removeObject(child);
    if (_nodes)
        _nodes->removeObject(child);
}

void Widget::removeChildByTag(int tag, bool cleanup)
{
    if (LKNode* child = getChildByTag(tag))
        removeChild(child, cleanup);
}

void Widget::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void Widget::removeAllChildrenWithCleanup(bool cleanup)
{
    if (!_widgetChildren)
        return;
    // Children that exit scripts add meanwhile stay.
    ObjectSnapshot children(_widgetChildren->data);
    for (unsigned int i = 0; i < children.count(); ++i) {
        LKNode* child = static_cast<LKNode*>(children[i]);
        // Calls the base removeChild directly, bypassing this class's removeChild. Only the widget
        // list is walked, so plain nodes stay attached.
        LKNode::removeChild(child, cleanup);
        if (child->getParent() != this)
            _widgetChildren->removeObject(child);
    }
}

void Widget::sortAllChildren()
{
    // The node's reorder flag is read before the base sort runs, so the widget list is sorted only
    // when the node children needed it.
    _widgetChildrenDirty = m_bReorderChildDirty;
    LKNode::sortAllChildren();
    if (_widgetChildrenDirty && _widgetChildren)
        sortByZOrder(_widgetChildren);
    _widgetChildrenDirty = false;
}

Widget* Widget::getChildByName(const char* name)
{
    if (!name)
        return nullptr;
    LKObject* child = nullptr;
    LKARRAY_FOREACH(_widgetChildren, child)
    {
        Widget* widget = static_cast<Widget*>(child);
        // Exact, case-sensitive comparison of the stored string with the given text.
        if (widget->_name == name)
            return widget;
    }
    return nullptr;
}

void Widget::addNode(LKNode* node)
{
    if (node)
        addNode(node, node->getZOrder(), node->getTag());
}

void Widget::addNode(LKNode* node, int zOrder)
{
    if (node)
        addNode(node, zOrder, node->getTag());
}

void Widget::addNode(LKNode* node, int zOrder, int tag)
{
    if (!node || !_nodes)
        return;
    // Any node can be added here, widgets included. Such a widget goes only into the node list, so
    // widget lookups, layout and cloning skip it.
    LKNode::addChild(node, zOrder, tag);
    if (node->getParent() == this && !_nodes->containsObject(node))
        _nodes->addObject(node);
}

LKNode* Widget::getNodeByTag(int tag)
{
    LKObject* node = nullptr;
    LKARRAY_FOREACH(_nodes, node)
    {
        if (static_cast<LKNode*>(node)->getTag() == tag)
            return static_cast<LKNode*>(node);
    }
    return nullptr;
}

LKArray* Widget::getNodes()
{
    return _nodes;
}

void Widget::removeNode(LKNode* node)
{
    if (!node || !_nodes)
        return;
    LKNode::removeChild(node);
    // As in removeChild, a node the base call left attached stays listed.
    if (node->getParent() != this)
        _nodes->removeObject(node);
}

void Widget::removeNodeByTag(int tag)
{
    if (LKNode* node = getNodeByTag(tag))
        removeNode(node);
}

void Widget::removeAllNodes()
{
    if (!_nodes)
        return;
    ObjectSnapshot nodes(_nodes->data);
    for (unsigned int i = 0; i < nodes.count(); ++i) {
        LKNode* node = static_cast<LKNode*>(nodes[i]);
        // Same snapshot pattern as removeAllChildrenWithCleanup, with the base removeChild's
        // default cleanup.
        LKNode::removeChild(node);
        if (node->getParent() != this)
            _nodes->removeObject(node);
    }
}

Widget* Widget::getWidgetParent()
{
    // Null both without a parent and when the parent is not a widget.
    return dynamic_cast<Widget*>(m_pParent);
}

// Size and position

LKSize Widget::parentSize()
{
    // Reads the parent's _size directly, while updateSizeAndPosition() asks the parent's
    // getLayoutSize.
    if (Widget* parent = getWidgetParent())
        return parent->_size;
    return m_pParent ? m_pParent->getContentSize() : LKSizeZero;
}

void Widget::setPosition(const LKPoint& position)
{
    // Example: a parent of 200x100 and position (50,25) give a percent of (0.25,0.25). When not
    // running, or with no widget parent, the percent keeps its old value.
    if (m_bRunning) {
        if (Widget* parent = getWidgetParent()) {
            const LKSize& size = parent->_size;
            _positionPercent = size.width <= 0.0f || size.height <= 0.0f
                ? LKPointZero
                : LKPoint(position.x / size.width, position.y / size.height);
        }
    }
    LKNode::setPosition(position);
}

void Widget::setPositionPercent(const LKPoint& percent)
{
    // Stored even when not running. It turns into a position at the next update only under
    // POSITION_PERCENT.
    _positionPercent = percent;
    if (m_bRunning) {
        if (Widget* parent = getWidgetParent()) {
            const LKSize& size = parent->_size;
            // setPosition recomputes the percent from this position. If the parent has zero width
            // or height, that overwrites the stored percent with (0,0).
            setPosition(LKPoint(size.width * percent.x, size.height * percent.y));
        }
    }
}

void Widget::setPositionType(PositionType type)
{
    _positionType = type;
}

void Widget::setSize(const LKSize& size)
{
    // _customSize always takes the request, and _size follows it only while content adaptation is
    // not ignored. Example: a parent of 400x200 and size 100x50 give a percent of (0.25,0.25).
    _customSize = size;
    _size = _ignoreSize ? getContentSize() : size;
    if (m_bRunning) {
        const LKSize parent = parentSize();
        _sizePercent = LKPoint(parent.width > 0.0f ? _customSize.width / parent.width : 0.0f,
            parent.height > 0.0f ? _customSize.height / parent.height : 0.0f);
    }
    onSizeChanged();
}

void Widget::setSizePercent(const LKPoint& percent)
{
    _sizePercent = percent;
    LKSize candidate = _customSize;
    // When not running, the candidate stays the old custom size. Example when running: a parent of
    // 400x200 and percent (0.5,0.5) give 200x100.
    if (m_bRunning) {
        const LKSize parent = parentSize();
        candidate = LKSize(parent.width * percent.x, parent.height * percent.y);
    }
    _size = _ignoreSize ? getContentSize() : candidate;
    _customSize = candidate;
    onSizeChanged();
}

void Widget::setSizeType(SizeType type)
{
    _sizeType = type;
}

const LKSize& Widget::getLayoutSize()
{
    return _size;
}

const LKSize& Widget::getContentSize() const
{
    // Returns _size, so with ignore on, the base code's assignments from getContentSize keep the
    // current size unless a subclass overrides this.
    return _size;
}

void Widget::ignoreContentAdaptWithSize(bool ignore)
{
    if (_ignoreSize == ignore)
        return;
    _ignoreSize = ignore;
    // Switching ignore off brings back the last custom size.
    _size = _ignoreSize ? getContentSize() : _customSize;
    onSizeChanged();
}

void Widget::updateSizeAndPosition()
{
    if (!m_pParent)
        return;
    Widget* parent = getWidgetParent();
    updateSizeAndPosition(parent ? parent->getLayoutSize() : m_pParent->getContentSize());
}

void Widget::updateSizeAndPosition(const LKSize& parentSize)
{
    // The parent's size may be this widget's own storage through a subclass: copy it first.
    const LKSize parent = parentSize;
    switch (_sizeType) {
    case SIZE_PERCENT: {
        // Example: percent (0.5,0.25) under a parent of 400x200 gives a custom size of 200x50.
        const LKSize candidate(_sizePercent.x * parent.width, _sizePercent.y * parent.height);
        _size = _ignoreSize ? getContentSize() : candidate;
        _customSize = candidate;
        break;
    }
    case SIZE_ABSOLUTE:
        _size = _ignoreSize ? getContentSize() : _customSize;
        // The percent is refreshed, so a later switch to SIZE_PERCENT starts from the same size.
        _sizePercent = LKPoint(parent.width > 0.0f ? _customSize.width / parent.width : 0.0f,
            parent.height > 0.0f ? _customSize.height / parent.height : 0.0f);
        break;
    default:
        break;
    }
    // Children update against the new size before this widget's own position changes.
    onSizeChanged();
    LKPoint position = getPosition();
    switch (_positionType) {
    case POSITION_PERCENT:
        // Example: percent (0.25,0.5) under 400x200 gives position (100,100).
        position = LKPoint(_positionPercent.x * parent.width, _positionPercent.y * parent.height);
        break;
    case POSITION_ABSOLUTE:
        _positionPercent
            = parent.width <= 0.0f || parent.height <= 0.0f ? LKPointZero : fractionOf(position, parent);
        break;
    default:
        break;
    }
    // Going through setPosition lets the position percent follow the final position again while
    // running under a widget.
    setPosition(position);
}

void Widget::updateAnchorPoint()
{
    // Re-applies the current anchor so that setAnchorPoint, and any override of it, runs again.
    const LKPoint anchor = getAnchorPoint();
    setAnchorPoint(anchor);
}

LKPoint Widget::getWorldPosition()
{
    return convertToWorldSpace(LKPointZero);
}

void Widget::onSizeChanged()
{
    // Each child widget updates against this widget's new layout size. The child's own update
    // calls this again, so the change reaches the whole subtree.
    LKObject* child = nullptr;
    LKARRAY_FOREACH(_widgetChildren, child)
    {
        static_cast<Widget*>(child)->updateSizeAndPosition();
    }
}

// Colour, opacity and flips

void Widget::setColor(const lkColor3B& color)
{
    _color = color;
    // The base hook does nothing; subclasses push the stored colour into their renderers.
    updateTextureColor();
}

const lkColor3B& Widget::getColor()
{
    return _color;
}

void Widget::setOpacity(unsigned char opacity)
{
    _opacity = opacity;
    updateTextureOpacity();
}

unsigned char Widget::getOpacity()
{
    return _opacity;
}

void Widget::setFlipX(bool flipX)
{
    _flippedX = flipX;
    updateFlippedX();
}

bool Widget::isFlipX()
{
    return _flippedX;
}

void Widget::setFlipY(bool flipY)
{
    _flippedY = flipY;
    updateFlippedY();
}

bool Widget::isFlipY()
{
    return _flippedY;
}

void Widget::updateColorToRenderer(LKNode* renderer)
{
    // A null renderer is skipped.
    if (renderer)
        renderer->setColor(_color);
}

void Widget::updateOpacityToRenderer(LKNode* renderer)
{
    if (renderer)
        renderer->setOpacity(_opacity);
}

void Widget::updateRGBAToRenderer(LKNode* renderer)
{
    updateColorToRenderer(renderer);
    updateOpacityToRenderer(renderer);
}

void Widget::setName(const char* name)
{
    _name = name ? name : "";
}

// Touch

bool Widget::hitTest(const LKPoint& point)
{
    const LKPoint local = convertToNodeSpace(point);
    const LKPoint& anchor = getAnchorPoint();
    // Example: size 100x40 with anchor (0.5,0.5) gives a box from (-50,-20) to (50,20) in node
    // space.
    const LKRect box(-_size.width * anchor.x, -_size.height * anchor.y, _size.width, _size.height);
    return box.containsPoint(local);
}

bool Widget::clippingParentAreaContainPoint(const LKPoint& point)
{
    // Every widget ancestor is checked, not only the nearest. The walk stops at the first parent
    // that is not a widget.
    for (Widget* parent = getWidgetParent(); parent; parent = parent->getWidgetParent()) {
        Layout* layout = dynamic_cast<Layout*>(parent);
        if (layout && layout->isClippingEnabled() && !layout->hitTest(point))
            return false;
    }
    return true;
}

void Widget::didNotSelectSelf() { }

void Widget::checkChildInfo(int handleState, Widget* sender, const LKPoint& touchPoint)
{
    // The base only forwards, so a report climbs the widget ancestors. Overrides can act on it on
    // the way.
    if (Widget* parent = getWidgetParent())
        parent->checkChildInfo(handleState, sender, touchPoint);
}

bool Widget::onTouchBegan(LKTouch* touch, LKEvent* event)
{
    (void)event;
    // Cleared first, so isHit reflects this touch even when the handler returns early.
    _hitted = false;
    if (!_enabled || !touch)
        return false;
    // A widget with touch disabled never counts as hit and refuses the touch.
    if (_touchEnabled) {
        _touchStartPos = touch->getLocation();
        _hitted = hitTest(_touchStartPos) && clippingParentAreaContainPoint(_touchStartPos);
    }
    if (!_hitted)
        return false;
    // Holds a reference across the parent report and the listener call, so the widget stays alive
    // while they run.
    RetainScope keep(this);
    setFocused(true);
    if (Widget* parent = getWidgetParent())
        parent->checkChildInfo(0, this, _touchStartPos);
    pushTouchEvent(TOUCH_EVENT_BEGAN);
    return true;
}

void Widget::onTouchMoved(LKTouch* touch, LKEvent* event)
{
    (void)event;
    if (!touch)
        return;
    RetainScope keep(this);
    _touchMovePos = touch->getLocation();
    // Focus follows whether the finger is over the widget, without the clipping check. Because
    // setFocused ignores repeats, the look changes only when the finger crosses the edge.
    setFocused(hitTest(_touchMovePos));
    if (Widget* parent = getWidgetParent())
        parent->checkChildInfo(1, this, _touchMovePos);
    pushTouchEvent(TOUCH_EVENT_MOVED);
}

void Widget::onTouchEnded(LKTouch* touch, LKEvent* event)
{
    (void)event;
    if (!touch)
        return;
    RetainScope keep(this);
    _touchEndPos = touch->getLocation();
    // Read before focus is cleared. It is true only if the finger was over the widget at its last
    // report, which makes the phase ENDED rather than CANCELED.
    const bool releasedOver = _focus;
    setFocused(false);
    if (Widget* parent = getWidgetParent())
        parent->checkChildInfo(2, this, _touchEndPos);
    pushTouchEvent(releasedOver ? TOUCH_EVENT_ENDED : TOUCH_EVENT_CANCELED);
}

void Widget::onTouchCancelled(LKTouch* touch, LKEvent* event)
{
    (void)touch;
    (void)event;
    // Cancellation is not reported to the parent widget; only the listener hears of it.
    RetainScope keep(this);
    setFocused(false);
    pushTouchEvent(TOUCH_EVENT_CANCELED);
}

void Widget::addTouchEventListener(LKObject* target, SEL_TouchEvent selector)
{
    _touchEventListener = target;
    _touchEventSelector = selector;
}

void Widget::pushTouchEvent(TouchEventType type)
{
    // The listener is called only when both target and selector are set.
    if (_touchEventListener && _touchEventSelector)
        (_touchEventListener->*_touchEventSelector)(this, type);
}

// Layout parameters

void Widget::setLayoutParameter(LayoutParameter* parameter)
{
    if (!parameter || !_layoutParameterDictionary)
        return;
    // Keyed by the parameter's own layout type, which is how getLayoutParameter finds it.
    _layoutParameterDictionary->setObject(parameter, static_cast<int>(parameter->getLayoutType()));
}

LayoutParameter* Widget::getLayoutParameter(LayoutParameterType type)
{
    if (!_layoutParameterDictionary)
        return nullptr;
    return static_cast<LayoutParameter*>(_layoutParameterDictionary->objectForKey(static_cast<int>(type)));
}

// Hooks of subclasses

LKNode* Widget::getVirtualRenderer()
{
    return this;
}

std::string Widget::getDescription() const
{
    return "Widget";
}

LKDictionary* Widget::getScriptObjectDict() const
{
    return _scriptObjectDict;
}

void Widget::setScriptObjectDict(LKDictionary* dictionary)
{
    // Retained before the old one is released, so setting the same dictionary again does not free
    // it.
    if (dictionary)
        dictionary->retain();
    if (_scriptObjectDict)
        _scriptObjectDict->release();
    _scriptObjectDict = dictionary;
}

void Widget::initRenderer() { }
void Widget::onPressStateChangedToNormal() { }
void Widget::onPressStateChangedToPressed() { }
void Widget::onPressStateChangedToDisabled() { }
void Widget::updateTextureColor() { }
void Widget::updateTextureOpacity() { }
void Widget::updateTextureRGBA() { }
void Widget::updateFlippedX() { }
void Widget::updateFlippedY() { }
void Widget::copySpecialProperties(Widget* model)
{
    (void)model;
}

// Cloning

Widget* Widget::clone()
{
    // createCloneInstance is what subclasses override so that the clone has their class. The base
    // one returns an autoreleased widget.
    Widget* widget = createCloneInstance();
    if (!widget)
        return nullptr;
    widget->copyProperties(this);
    widget->copyClonedWidgetChildren(this);
    return widget;
}

Widget* Widget::createCloneInstance()
{
    return Widget::create();
}

void Widget::copyClonedWidgetChildren(Widget* model)
{
    LKObject* child = nullptr;
    LKARRAY_FOREACH(model->getChildren(), child)
    {
        // Each child widget clones its own subtree. addChild then takes the clone's z-order and
        // tag, which copyProperties copied from the model child.
        if (Widget* clone = static_cast<Widget*>(child)->clone())
            addChild(clone);
    }
}

void Widget::copyProperties(Widget* model)
{
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    // The same steps as setBright, run without the call.
    _bright = model->_bright;
    if (_bright) {
        _brightStyle = BRIGHT_NORMAL;
        onPressStateChangedToNormal();
    } else {
        onPressStateChangedToDisabled();
    }
    setTouchEnabled(model->_touchEnabled);
    setZOrder(model->getZOrder());
    setTag(model->getTag());
    _name = model->_name;
    _actionTag = model->_actionTag;
    _ignoreSize = model->_ignoreSize;
    _size = model->_size;
    _customSize = model->_customSize;
    // Subclass properties are copied once the size fields are set and before the position and
    // transform are.
    copySpecialProperties(model);
    _sizeType = model->_sizeType;
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationX(model->getRotationX());
    setRotationY(model->getRotationY());
    setFlipX(model->isFlipX());
    setFlipY(model->isFlipY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    LKDictElement* element = nullptr;
    LKDICT_FOREACH(model->_layoutParameterDictionary, element)
    {
        // Each parameter of the model goes in as its own clone, so model and clone never share
        // one.
        if (auto* parameter = dynamic_cast<LayoutParameter*>(element->getObject()))
            setLayoutParameter(parameter->clone());
    }
    onSizeChanged();
}

} // namespace lark::ui
