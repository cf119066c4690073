/*
 * Holds menu items as children of a layer the size of the window, tracks one touch at a time to
 * select and activate them, and lays them out in a line or a grid. A touch goes through
 * lkTouchBegan, lkTouchMoved, and then lkTouchEnded or lkTouchCancelled. m_eState, m_pSelectedItem
 * and m_pTouchBeganItem carry the touch between these calls, and removeChild,
 * removeAllChildrenWithCleanup and onExit reset them when children or the menu go. A drag inside
 * an ancestor scroll view cancels activation. The align methods set each child's position around
 * the menu's (0, 0), in child order.
 */
#include "nodes/LKMenu.h"

#include "base/LKArray.h"
#include "base/LKInteger.h"
#include "controls/LKScrollView.h"
#include "nodes/LKMenuItem.h"
#include "scene/LKDirector.h"
#include "scene/LKTouch.h"

#include <algorithm>

namespace lark {

namespace {

// Gap between items when alignItemsVertically or alignItemsHorizontally is called without one.
constexpr float kDefaultPadding = 5.0f;

// Retains an object for the life of a scope and releases it at the end, including on an early
// return.
class RetainScope {
public:
    explicit RetainScope(LKObject* object)
        : m_object(object)
    {
        m_object->retain();
    }
    ~RetainScope() { m_object->release(); }

    RetainScope(const RetainScope&) = delete;
    RetainScope& operator=(const RetainScope&) = delete;

private:
    LKObject* m_object;
};

// A length cut to a whole number; nothing below zero.
unsigned int whole(float value)
{
    // NaN also fails the comparison and gives 0.
    return value > 0.0f ? static_cast<unsigned int>(value) : 0u;
}

LKNode* childAt(LKArray* children, unsigned int i)
{
    return static_cast<LKNode*>(children->objectAtIndex(i));
}

} // namespace

LKMenu::LKMenu()
    : m_bEnabled(false)
    , m_eState(kLKMenuStateWaiting)
    , m_pSelectedItem(nullptr)
    , m_pTouchBeganItem(nullptr)
    , m_bTouchCancelledByScroll(false)
    , m_bSwallowsTouches(true)
{
}

LKMenu::~LKMenu() { }

LKMenu* LKMenu::create()
{
    return createWithArray(nullptr);
}

// The item list must end with a null pointer, because va_arg reads until it finds one.
LKMenu* LKMenu::create(LKMenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    LKMenu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

LKMenu* LKMenu::createWithItem(LKMenuItem* item)
{
    return create(item, nullptr);
}

// A null first item makes no array at all, and createWithArray then gives an empty menu.
LKMenu* LKMenu::createWithItems(LKMenuItem* firstItem, va_list args)
{
    LKArray* items = nullptr;
    if (firstItem) {
        items = LKArray::create();
        items->addObject(firstItem);
        for (LKMenuItem* item = va_arg(args, LKMenuItem*); item; item = va_arg(args, LKMenuItem*))
            items->addObject(item);
    }
    return createWithArray(items);
}

LKMenu* LKMenu::createWithArray(LKArray* arrayOfItems)
{
    LKMenu* menu = new LKMenu();
    if (menu->initWithArray(arrayOfItems)) {
        menu->autorelease();
        return menu;
    }
    delete menu;
    return nullptr;
}

bool LKMenu::init()
{
    return initWithArray(nullptr);
}

bool LKMenu::initWithArray(LKArray* arrayOfItems)
{
    if (!LKLayer::init())
        return false;

    // Swallowing starts off and is switched per touch in lkTouchBegan.
    setTouchMode(kLKTouchesOneByOne);
    setTouchEnabled(true);
    setTouchSwallowEnabled(false);

    m_bTouchCancelledByScroll = false;
    m_bSwallowsTouches = true;
    m_bEnabled = true;

    // The menu covers the window and stands at its centre, and the align methods place items
    // around the menu's (0, 0).
    const LKSize winSize = LKDirector::sharedDirector()->getWinSize();
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(LKPoint(0.5f, 0.5f));
    setContentSize(winSize);
    setPosition(LKPoint(winSize.width / 2, winSize.height / 2));

    if (arrayOfItems) {
        // z is the item's place among the accepted nodes, so skipped objects leave no gaps; each
        // item keeps its own tag.
        int z = 0;
        for (unsigned int i = 0; i < arrayOfItems->count(); ++i) {
            // Arrays made by scripts may hold objects that are not nodes.
            LKNode* item = dynamic_cast<LKNode*>(arrayOfItems->objectAtIndex(i));
            if (!item)
                continue;
            addChild(item, z, item->getTag());
            ++z;
        }
    }

    m_pSelectedItem = nullptr;
    m_pTouchBeganItem = nullptr;
    m_eState = kLKMenuStateWaiting;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void LKMenu::addChild(LKNode* child)
{
    LKLayer::addChild(child);
}

void LKMenu::addChild(LKNode* child, int zOrder)
{
    LKLayer::addChild(child, zOrder);
}

void LKMenu::addChild(LKNode* child, int zOrder, int tag)
{
    LKLayer::addChild(child, zOrder, tag);
}

// Forgetting the child first keeps a touch that is still tracked from reaching it after removal.
void LKMenu::removeChild(LKNode* child, bool cleanup)
{
    if (child && child == m_pSelectedItem)
        m_pSelectedItem = nullptr;
    if (child && child == m_pTouchBeganItem)
        m_pTouchBeganItem = nullptr;
    LKLayer::removeChild(child, cleanup);
}

void LKMenu::removeAllChildrenWithCleanup(bool cleanup)
{
    // The pointers would dangle once the children go.
    m_pSelectedItem = nullptr;
    m_pTouchBeganItem = nullptr;
    LKLayer::removeAllChildrenWithCleanup(cleanup);
}

void LKMenu::onExit()
{
    // An item still selected when the menu leaves would stay highlighted, so it is unselected and
    // the menu waits again.
    if (m_eState == kLKMenuStateTrackingTouch) {
        if (m_pSelectedItem) {
            m_pSelectedItem->unselected();
            m_pSelectedItem = nullptr;
        }
        m_eState = kLKMenuStateWaiting;
    }
    LKLayer::onExit();
}

// Touches

LKMenuItem* LKMenu::itemForTouch(LKTouch* touch)
{
    // Children are tried in array order, and the first visible, enabled menu item containing the
    // point wins. The rect's origin is set to 0 because the touch is converted into the item's own
    // space, where its box starts at (0, 0).
    if (!touch || !m_pChildren)
        return nullptr;
    const LKPoint location = touch->getLocation();
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        LKMenuItem* item = dynamic_cast<LKMenuItem*>(m_pChildren->objectAtIndex(i));
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        const LKPoint local = item->convertToNodeSpace(location);
        LKRect r = item->rect();
        r.origin = LKPoint(0.0f, 0.0f);
        if (r.containsPoint(local))
            return item;
    }
    return nullptr;
}

// A touch is taken only while no other is tracked, the menu is visible and enabled, every ancestor
// is visible, and the point lies inside the view rect of each ancestor scroll view. This way a
// touch on a part scrolled out of view does nothing. The touch must also land on an item.
bool LKMenu::lkTouchBegan(LKTouch* touch, LKEvent* event)
{
    (void)event;
    m_bTouchCancelledByScroll = false;

    bool accept = touch && m_eState == kLKMenuStateWaiting && m_bVisible && m_bEnabled;
    for (LKNode* c = m_pParent; accept && c; c = c->getParent()) {
        if (!c->isVisible()) {
            accept = false;
        } else if (auto* scrollView = dynamic_cast<extension::LKScrollView*>(c)) {
            if (!scrollView->getViewRect().containsPoint(touch->getLocation()))
                accept = false;
        }
    }

    if (accept) {
        // Both pointers start at the hit item; m_pTouchBeganItem stays fixed while m_pSelectedItem
        // follows the finger.
        m_pSelectedItem = m_pTouchBeganItem = itemForTouch(touch);
        if (m_pSelectedItem) {
            m_eState = kLKMenuStateTrackingTouch;
            m_pSelectedItem->selected();
            // Swallowing only after an item is hit lets touches on empty menu space reach the
            // nodes below.
            if (m_bSwallowsTouches)
                setTouchSwallowEnabled(true);
            return true;
        }
    }
    // A refused touch goes on to the nodes below.
    setTouchSwallowEnabled(false);
    return false;
}

void LKMenu::lkTouchMoved(LKTouch* touch, LKEvent* event)
{
    (void)event;
    if (m_eState != kLKMenuStateTrackingTouch)
        return;
    // The item under the finger becomes the selected one, possibly none, so dragging off an item
    // unhighlights it.
    LKMenuItem* item = itemForTouch(touch);
    if (item != m_pSelectedItem) {
        if (m_pSelectedItem)
            m_pSelectedItem->unselected();
        m_pSelectedItem = item;
        if (m_pSelectedItem)
            m_pSelectedItem->selected();
    }

    // Once an ancestor scroll view reports a move, the flag stays set until the touch ends; the
    // walk stops at the first invisible ancestor.
    if (m_bTouchCancelledByScroll)
        return;
    for (LKNode* c = m_pParent; c && c->isVisible(); c = c->getParent()) {
        auto* scrollView = dynamic_cast<extension::LKScrollView*>(c);
        if (scrollView && scrollView->isTouchMoved()) {
            m_bTouchCancelledByScroll = true;
            break;
        }
    }
}

// When the touch ends, the item under the finger is activated unless a scroll view drag cancelled
// it. Without the director's touch-move setting, it must also be the item the touch began on:
// pressing on A and releasing on B activates nothing. The state is reset before activate, so the
// menu is already waiting when the item's listeners run.
void LKMenu::lkTouchEnded(LKTouch* touch, LKEvent* event)
{
    (void)touch;
    (void)event;
    if (m_eState != kLKMenuStateTrackingTouch)
        return;
    if (LKMenuItem* item = m_pSelectedItem) {
        // The item's listeners may take the menu or the item out of the tree.
        RetainScope keepMenu(this);
        RetainScope keepItem(item);
        item->unselected();
        // A cancelled touch unselects the item but does not activate it, and the flag is cleared
        // for the next touch.
        if (m_bTouchCancelledByScroll) {
            m_bTouchCancelledByScroll = false;
        } else if (LKDirector::sharedDirector()->getEnableTouchMove() || item == m_pTouchBeganItem) {
            m_pTouchBeganItem = nullptr;
            m_eState = kLKMenuStateWaiting;
            item->activate();
            return;
        }
    }
    m_pTouchBeganItem = nullptr;
    m_eState = kLKMenuStateWaiting;
}

// No item is activated, and the scroll flag is cleared only when an item was selected.
void LKMenu::lkTouchCancelled(LKTouch* touch, LKEvent* event)
{
    (void)touch;
    (void)event;
    if (m_eState != kLKMenuStateTrackingTouch)
        return;
    if (m_pSelectedItem) {
        m_pSelectedItem->unselected();
        m_bTouchCancelledByScroll = false;
    }
    m_pTouchBeganItem = nullptr;
    m_eState = kLKMenuStateWaiting;
}

// Layouts

void LKMenu::alignItemsVertically()
{
    alignItemsVerticallyWithPadding(kDefaultPadding);
}

// The first pass sums the scaled heights plus one padding between each pair; starting at -padding
// drops the extra one. The second pass walks down from half that total and centres each child on
// its slice. Heights 20 and 40 with padding 5 give a total of 65, y starts at 32.5, and the
// children sit at 22.5 and -12.5.
void LKMenu::alignItemsVerticallyWithPadding(float padding)
{
    if (!m_pChildren)
        return;
    float height = -padding;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        LKNode* child = childAt(m_pChildren, i);
        height += child->getContentSize().height * child->getScaleY() + padding;
    }
    float y = height / 2.0f;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        LKNode* child = childAt(m_pChildren, i);
        const float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(LKPoint(0.0f, y - h / 2.0f));
        y -= h + padding;
    }
}

void LKMenu::alignItemsHorizontally()
{
    alignItemsHorizontallyWithPadding(kDefaultPadding);
}

// The same scheme runs along x from the left. Widths 30 and 50 with padding 5 give a total of 85,
// x starts at -42.5, and the children sit at -27.5 and 17.5.
void LKMenu::alignItemsHorizontallyWithPadding(float padding)
{
    if (!m_pChildren)
        return;
    float width = -padding;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        LKNode* child = childAt(m_pChildren, i);
        width += child->getContentSize().width * child->getScaleX() + padding;
    }
    float x = -width / 2.0f;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        LKNode* child = childAt(m_pChildren, i);
        const float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(LKPoint(x + w / 2.0f, 0.0f));
        x += w + padding;
    }
}

// Turns an array of LKInteger counts into item numbers per row or column. Every entry must be a
// positive LKInteger and together they must equal the number of children; anything else gives an
// empty result, which the align methods take as doing nothing. Comparing n with the children still
// unclaimed keeps the total from ever passing the count. With 5 children, [2, 3] passes, [3, 3]
// fails at the second entry since 3 > 5 - 3, and [2, 2] fails at the end.
std::vector<unsigned int> LKMenu::readCounts(LKArray* counts)
{
    std::vector<unsigned int> result;
    if (!counts || !m_pChildren)
        return result;
    unsigned int total = 0;
    result.reserve(counts->count());
    for (unsigned int i = 0; i < counts->count(); ++i) {
        auto* value = dynamic_cast<LKInteger*>(counts->objectAtIndex(i));
        if (!value || value->getValue() <= 0)
            return {};
        const unsigned int n = static_cast<unsigned int>(value->getValue());
        if (n > m_pChildren->count() - total)
            return {};
        total += n;
        result.push_back(n);
    }
    if (total != m_pChildren->count())
        return {};
    return result;
}

// Each entry is the number of items in one row, top row first. The first pass finds the total
// height: each row adds its tallest child, in whole pixels, plus 5, from a start of -5. Rows whose
// tallest children are 30 and 20 give 55, so the top row is placed from y = 27, the integer half.
void LKMenu::alignItemsInColumnsWithArray(LKArray* rows)
{
    const std::vector<unsigned int> columns = readCounts(rows);
    if (columns.empty())
        return;

    int height = -5;
    unsigned int row = 0;
    unsigned int rowHeight = 0;
    unsigned int columnsOccupied = 0;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        LKNode* child = childAt(m_pChildren, i);
        rowHeight = std::max(rowHeight, whole(child->getContentSize().height));
        if (++columnsOccupied >= columns[row]) {
            height += static_cast<int>(rowHeight) + 5;
            columnsOccupied = 0;
            rowHeight = 0;
            ++row;
        }
    }

    const LKSize winSize = LKDirector::sharedDirector()->getWinSize();
    row = 0;
    rowHeight = 0;
    unsigned int rowColumns = 0;
    float w = 0.0f;
    float x = 0.0f;
    float y = static_cast<float>(height / 2);
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        LKNode* child = childAt(m_pChildren, i);
        if (rowColumns == 0) {
            rowColumns = columns[row];
            // A row of n items splits the window width into n + 1 equal gaps. With a width of 480
            // and 3 items, w is 120 and x runs 120, 240, 360; subtracting half the width gives
            // -120, 0 and 120.
            w = winSize.width / (1 + rowColumns);
            x = w;
        }
        rowHeight = std::max(rowHeight, whole(child->getContentSize().height));
        // Each child's centre lies half its height below the row's y.
        child->setPosition(LKPoint(x - winSize.width / 2, y - child->getContentSize().height / 2));
        x += w;
        if (++columnsOccupied >= rowColumns) {
            y -= static_cast<float>(rowHeight + 5);
            columnsOccupied = 0;
            rowColumns = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

// Each entry is the number of items in one column, left column first. The first pass records each
// column's widest child, in whole pixels, and a height of -5 plus each child's height and 5. The
// total width starts at -10 and adds each column's width plus 10.
void LKMenu::alignItemsInRowsWithArray(LKArray* columns)
{
    const std::vector<unsigned int> rows = readCounts(columns);
    if (rows.empty())
        return;

    std::vector<unsigned int> columnWidths;
    std::vector<int> columnHeights;
    columnWidths.reserve(rows.size());
    columnHeights.reserve(rows.size());

    int width = -10;
    int columnHeight = -5;
    unsigned int column = 0;
    unsigned int columnWidth = 0;
    unsigned int rowsOccupied = 0;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        LKNode* child = childAt(m_pChildren, i);
        columnWidth = std::max(columnWidth, whole(child->getContentSize().width));
        columnHeight += static_cast<int>(child->getContentSize().height + 5);
        if (++rowsOccupied >= rows[column]) {
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += static_cast<int>(columnWidth) + 10;
            rowsOccupied = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }

    const LKSize winSize = LKDirector::sharedDirector()->getWinSize();
    column = 0;
    columnWidth = 0;
    unsigned int columnRows = 0;
    float x = static_cast<float>(-width / 2);
    float y = 0.0f;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        LKNode* child = childAt(m_pChildren, i);
        if (columnRows == 0) {
            columnRows = rows[column];
            // Each column starts from its own recorded height, so columns of different heights are
            // placed independently.
            y = static_cast<float>(columnHeights[column]);
        }
        columnWidth = std::max(columnWidth, whole(child->getContentSize().width));
        // columnWidths[column] / 2 is integer division, so a column 45 wide puts its items 22
        // right of the column's x.
        child->setPosition(LKPoint(x + static_cast<float>(columnWidths[column] / 2), y - winSize.height / 2));
        y -= child->getContentSize().height + 10;
        if (++rowsOccupied >= columnRows) {
            x += static_cast<float>(columnWidth + 5);
            columnRows = 0;
            rowsOccupied = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

} // namespace lark
