/*
 * Keeps an LKArray of item widgets that are also children of the inner container, in the same
 * order. Adding, removing or changing the gap, gravity, direction or size only sets
 * _refreshViewDirty. The next sortAllChildren then runs refreshView once: it gives each item a
 * z-order equal to its index, re-applies its layout parameter and sizes the content to the items'
 * summed lengths plus the gaps. A touch passed up from any widget inside an item is mapped back to
 * that item's index and sent to the registered listener.
 */
#include "ui/ListView.h"

#include "base/LKArray.h"
#include "ui/RetainScope.h"
#include "ui/ScrollInnerContainer.h"

#include <climits>

namespace lark::ui {

// The dirty flag starts set, so the first sort sizes the content even before any item is added.
ListView::ListView()
    : _model(nullptr)
    , _gravity(LISTVIEW_GRAVITY_CENTER_HORIZONTAL)
    , _itemsMargin(0.0f)
    , _listViewEventListener(nullptr)
    , _listViewEventSelector(nullptr)
    , _curSelectedIndex(0)
    , _refreshViewDirty(true)
    , _items(nullptr)
{
}

ListView::~ListView()
{
    _listViewEventListener = nullptr;
    _listViewEventSelector = nullptr;
    // _items stays null if init failed before creating it.
    if (_items) {
        _items->removeAllObjects();
        _items->release();
    }
    if (_model)
        _model->release();
}

ListView* ListView::create()
{
    return lkCreateAutoreleased<ListView>([](ListView* view) { return view->init(); });
}

LKObject* ListView::createInstance()
{
    return create();
}

bool ListView::init()
{
    if (!ScrollView::init())
        return false;
    // The array is created only after ScrollView::init succeeds. Every method that uses _items
    // therefore checks it for null.
    _items = new LKArray(4);
    setLayoutType(LAYOUT_LINEAR_VERTICAL);
    return true;
}

void ListView::setItemModel(Widget* model)
{
    // Null is ignored, so a model, once set, can be replaced but never cleared.
    if (!model || model == _model)
        return;
    model->retain();
    if (_model)
        _model->release();
    _model = model;
}

// Items

void ListView::remedyLayoutParameter(Widget* item, unsigned int index)
{
    // Main axis: a vertical list, index 2, gap 5 gives a top margin of 5 and leaves every other
    // side as Margin() sets it. Cross axis: a gravity that belongs to the other axis, such as LEFT
    // in a horizontal list, stays NONE.
    LinearGravity gravity = LINEAR_GRAVITY_NONE;
    Margin margin;
    switch (_direction) {
    case SCROLLVIEW_DIR_VERTICAL:
        if (index != 0)
            margin.top = _itemsMargin;
        switch (_gravity) {
        case LISTVIEW_GRAVITY_LEFT:
            gravity = LINEAR_GRAVITY_LEFT;
            break;
        case LISTVIEW_GRAVITY_RIGHT:
            gravity = LINEAR_GRAVITY_RIGHT;
            break;
        case LISTVIEW_GRAVITY_CENTER_HORIZONTAL:
            gravity = LINEAR_GRAVITY_CENTER_HORIZONTAL;
            break;
        default:
            break;
        }
        break;
    case SCROLLVIEW_DIR_HORIZONTAL:
        if (index != 0)
            margin.left = _itemsMargin;
        switch (_gravity) {
        case LISTVIEW_GRAVITY_TOP:
            gravity = LINEAR_GRAVITY_TOP;
            break;
        case LISTVIEW_GRAVITY_BOTTOM:
            gravity = LINEAR_GRAVITY_BOTTOM;
            break;
        case LISTVIEW_GRAVITY_CENTER_VERTICAL:
            gravity = LINEAR_GRAVITY_CENTER_VERTICAL;
            break;
        default:
            break;
        }
        break;
    default:
        // With any other direction, the item's layout parameter is left as it is.
        return;
    }
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter(LAYOUT_PARAMETER_LINEAR));
    // An existing parameter always gets its margin overwritten, but keeps its own gravity when the
    // mapped one is NONE.
    if (parameter) {
        parameter->setMargin(margin);
        if (gravity != LINEAR_GRAVITY_NONE)
            parameter->setGravity(gravity);
        return;
    }
    // A new parameter takes the mapped gravity, NONE included.
    parameter = LinearLayoutParameter::create();
    parameter->setGravity(gravity);
    parameter->setMargin(margin);
    item->setLayoutParameter(parameter);
}

bool ListView::addItem(Widget* item, unsigned int index)
{
    // An index equal to the count appends. A duplicate is refused before anything is inserted.
    if (!item || !_items || index > _items->count() || _items->containsObject(item))
        return false;
    // Keeps the item alive through the insert, addChild and a possible removeObject.
    RetainScope keep(item);
    _items->insertObject(item, index);
    remedyLayoutParameter(item, index);
    addChild(item);
    // Refused by the content (it has another parent), or taken out again by its enter scripts.
    if (item->getParent() != _innerContainer) {
        _items->removeObject(item);
        return false;
    }
    _refreshViewDirty = true;
    return true;
}

void ListView::pushBackDefaultItem()
{
    if (_model && _items)
        addItem(_model->clone(), _items->count());
}

void ListView::insertDefaultItem(int index)
{
    if (_model && _items && index >= 0 && static_cast<unsigned int>(index) <= _items->count())
        addItem(_model->clone(), static_cast<unsigned int>(index));
}

void ListView::pushBackCustomItem(Widget* item)
{
    if (_items)
        addItem(item, _items->count());
}

void ListView::insertCustomItem(Widget* item, int index)
{
    if (index >= 0)
        addItem(item, static_cast<unsigned int>(index));
}

void ListView::removeItem(int index)
{
    Widget* item = index >= 0 ? getItem(static_cast<unsigned int>(index)) : nullptr;
    if (!item)
        return;
    RetainScope keep(item);
    _items->removeObject(item);
    // The array and the content both drop the item. The retain scope keeps it alive until both are
    // done.
    removeChild(item, true);
    _refreshViewDirty = true;
}

void ListView::removeLastItem()
{
    // For an empty list this passes -1, which removeItem ignores.
    if (_items)
        removeItem(static_cast<int>(_items->count()) - 1);
}

void ListView::removeAllItems()
{
    if (!_items)
        return;
    _items->removeAllObjects();
    removeAllChildren();
    _refreshViewDirty = true;
}

Widget* ListView::getItem(unsigned int index)
{
    if (!_items || index >= _items->count())
        return nullptr;
    return static_cast<Widget*>(_items->objectAtIndex(index));
}

unsigned int ListView::getIndex(Widget* item) const
{
    if (!item || !_items)
        return UINT_MAX;
    return _items->indexOfObject(item);
}

void ListView::setGravity(ListViewGravity gravity)
{
    if (_gravity == gravity)
        return;
    _gravity = gravity;
    _refreshViewDirty = true;
}

void ListView::setItemsMargin(float margin)
{
    // An exact float comparison: only a changed value marks the view dirty.
    if (_itemsMargin == margin)
        return;
    _itemsMargin = margin;
    _refreshViewDirty = true;
}

void ListView::setDirection(SCROLLVIEW_DIR dir)
{
    switch (dir) {
    case SCROLLVIEW_DIR_VERTICAL:
        setLayoutType(LAYOUT_LINEAR_VERTICAL);
        break;
    case SCROLLVIEW_DIR_HORIZONTAL:
        setLayoutType(LAYOUT_LINEAR_HORIZONTAL);
        break;
    default:
        return;
    }
    // Items already listed take the gaps and the content size of the new direction.
    if (dir != _direction)
        _refreshViewDirty = true;
    // The base call comes after the layout type is switched.
    ScrollView::setDirection(dir);
}

// Refresh

void ListView::sortAllChildren()
{
    // The base sort runs first. The flag is cleared after refreshView, so one refresh serves every
    // change since the last one.
    ScrollView::sortAllChildren();
    if (_refreshViewDirty) {
        refreshView();
        _refreshViewDirty = false;
    }
}

void ListView::refreshView()
{
    if (!_items || !_innerContainer)
        return;
    const unsigned int count = _items->count();
    float length = 0.0f;
    for (unsigned int i = 0; i < count; ++i) {
        Widget* item = static_cast<Widget*>(_items->objectAtIndex(i));
        // For example, items 0, 1 and 2 get z-orders 0, 1 and 2, so the children sort back into
        // list order.
        item->setZOrder(static_cast<int>(i));
        remedyLayoutParameter(item, i);
        const LKSize& size = item->getSize();
        length += _direction == SCROLLVIEW_DIR_HORIZONTAL ? size.width : size.height;
    }
    // New gaps or gravities move items even when the content keeps its size.
    _innerContainer->requestDoLayout();
    // With 3 items 40, 50 and 60 high and a gap of 10, a vertical list's content is 150 + 20 = 170
    // high. The count is tested first because count - 1 on an unsigned zero would wrap.
    const float gaps = count > 0 ? _itemsMargin * static_cast<float>(count - 1) : 0.0f;
    switch (_direction) {
    case SCROLLVIEW_DIR_HORIZONTAL:
        setInnerContainerSize(LKSize(gaps + length, _size.height));
        break;
    case SCROLLVIEW_DIR_VERTICAL:
        setInnerContainerSize(LKSize(_size.width, gaps + length));
        break;
    // Other directions keep the current content size.
    default:
        break;
    }
}

void ListView::onSizeChanged()
{
    ScrollView::onSizeChanged();
    _refreshViewDirty = true;
}

// Selection

void ListView::interceptTouchEvent(int handleState, Widget* sender, const LKPoint& touchPoint)
{
    // The listener callback could release this view, so it is held for the whole call.
    RetainScope keep(this);
    ScrollView::interceptTouchEvent(handleState, sender, touchPoint);
    // State 1 sends nothing. State 0 sends START and any other state sends END.
    if (handleState == 1 || !_innerContainer)
        return;
    // The item that holds the touched widget; a sender outside every item sends nothing.
    Widget* item = sender;
    while (item && item->getParent() != _innerContainer)
        item = item->getWidgetParent();
    // A child of the content that is not in _items also gets UINT_MAX and is skipped.
    const unsigned int index = item ? getIndex(item) : UINT_MAX;
    if (index == UINT_MAX)
        return;
    _curSelectedIndex = static_cast<int>(index);
    selectedItemEvent(handleState == 0 ? LISTVIEW_ONSELECTEDITEM_START : LISTVIEW_ONSELECTEDITEM_END);
}

void ListView::addEventListenerListView(LKObject* target, SEL_ListViewEvent selector)
{
    _listViewEventListener = target;
    _listViewEventSelector = selector;
}

void ListView::selectedItemEvent(ListViewEventType type)
{
    // Both halves of the pair are needed. The member-function pointer is invoked on the listener.
    if (_listViewEventListener && _listViewEventSelector)
        (_listViewEventListener->*_listViewEventSelector)(this, type);
}

// Cloning

std::string ListView::getDescription() const
{
    return "ListView";
}

Widget* ListView::createCloneInstance()
{
    return ListView::create();
}

void ListView::copySpecialProperties(Widget* model)
{
    auto* view = dynamic_cast<ListView*>(model);
    // A model that is not a ListView copies nothing, not even the scroll view's properties.
    if (!view)
        return;
    ScrollView::copySpecialProperties(model);
    // The model itself is shared and retained, not cloned.
    setItemModel(view->_model);
    setItemsMargin(view->_itemsMargin);
    setGravity(view->_gravity);
}

void ListView::copyClonedWidgetChildren(Widget* model)
{
    auto* view = dynamic_cast<ListView*>(model);
    if (!view || !view->_items)
        return;
    LKObject* object = nullptr;
    LKARRAY_FOREACH(view->_items, object)
    {
        // Each item of the model is cloned and appended in order. A clone that cannot be added is
        // dropped without notice.
        if (_items)
            addItem(static_cast<Widget*>(object)->clone(), _items->count());
    }
}

} // namespace lark::ui
