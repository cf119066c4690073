/*
 * Shows a data source's cells as a scrolling list on top of the scroll view, creating only the
 * cells that fall within the view and recycling the rest. _updateCellPositions builds a table of
 * cell start offsets from cellSize, and both _offsetFromIndex and _indexFromOffset read it, so it
 * must be rebuilt whenever the count or sizes change. The table makes itself the scroll view's
 * delegate, so every scroll runs scrollViewDidScroll, which recycles cells outside the visible
 * index range and asks the data source for the missing ones. Shown cells live in m_pCellsUsed
 * sorted by index, with m_indices mirroring their indices; recycled cells wait in m_pCellsFreed
 * for dequeueCell. The touch overrides add highlighting and tap reports for a single finger on a
 * cell.
 */
#include "controls/LKTableView.h"

#include "base/LKArray.h"
#include "platform/LKCommon.h"
#include "scene/LKTouch.h"

#include <algorithm>
#include <cmath>

namespace lark {
namespace extension {

// Starting from kLKScrollViewDirectionNone makes the first _updateContentSize reset the content
// offset.
LKTableView::LKTableView()
    : m_pTouchedCell(nullptr)
    , m_eVordering(kLKTableViewFillBottomUp)
    , m_pCellsUsed(new LKArrayForObjectSorting())
    , m_pCellsFreed(new LKArrayForObjectSorting())
    , m_pDataSource(nullptr)
    , m_pTableViewDelegate(nullptr)
    , m_eOldDirection(kLKScrollViewDirectionNone)
    , m_uRefusedCount(0)
{
}

LKTableView::~LKTableView()
{
    if (m_pCellsUsed)
        m_pCellsUsed->release();
    if (m_pCellsFreed)
        m_pCellsFreed->release();
    unregisterAllScriptHandler();
}

LKTableView* LKTableView::create(LKTableViewDataSource* dataSource, LKSize size)
{
    return create(dataSource, size, nullptr);
}

// The data source is set before the positions and content size are built, since with none
// numberOfCells is 0 and both would come out empty.
LKTableView* LKTableView::create(LKTableViewDataSource* dataSource, LKSize size, LKNode* container)
{
    LKTableView* table = new LKTableView();
    table->initWithViewSize(size, container);
    table->autorelease();
    table->setDataSource(dataSource);
    table->_updateCellPositions();
    table->_updateContentSize();
    return table;
}

bool LKTableView::initWithViewSize(LKSize size, LKNode* container)
{
    if (!LKScrollView::initWithViewSize(size, container))
        return false;
    m_indices.clear();
    m_eVordering = kLKTableViewFillBottomUp;
    setDirection(kLKScrollViewDirectionVertical);
    // With itself as the scroll delegate, the base view's scroll reports land in
    // scrollViewDidScroll, which keeps the visible cells filled.
    LKScrollView::setDelegate(this);
    return true;
}

void LKTableView::setVerticalFillOrder(LKTableViewVerticalFillOrder order)
{
    if (m_eVordering == order)
        return;
    m_eVordering = order;
    // Only a table already showing cells needs rebuilding for the new order.
    if (m_pCellsUsed && m_pCellsUsed->count() > 0)
        reloadData();
}

unsigned int LKTableView::numberOfCells()
{
    if (!m_pDataSource)
        return 0;
    unsigned int count = m_pDataSource->numberOfCellsInTableView(this);
    // A count above the limit is treated as zero cells, so every caller sees an empty table rather
    // than building a huge position table.
    if (count > kLKTableViewMaxCells) {
        // Once per refused count, not at every scroll.
        if (count != m_uRefusedCount)
            LKLog("LKTableView: a count of %u cells is above the limit of %u; the table shows none", count,
                kLKTableViewMaxCells);
        m_uRefusedCount = count;
        return 0;
    }
    return count;
}

LKSize LKTableView::cellSize(unsigned int idx)
{
    // Sizes that are negative, zero, NaN or infinite become 0, so the position table stays finite
    // and never decreases.
    LKSize size = m_pDataSource ? m_pDataSource->tableCellSizeForIndex(this, idx) : LKSize();
    if (!(size.width > 0.0f) || !std::isfinite(size.width))
        size.width = 0.0f;
    if (!(size.height > 0.0f) || !std::isfinite(size.height))
        size.height = 0.0f;
    return size;
}

bool LKTableView::usesIndex(unsigned int idx) const
{
    // The binary search relies on addIndex and eraseIndex keeping m_indices sorted and free of
    // duplicates.
    return std::binary_search(m_indices.begin(), m_indices.end(), idx);
}

void LKTableView::addIndex(unsigned int idx)
{
    auto it = std::lower_bound(m_indices.begin(), m_indices.end(), idx);
    // Inserting at the lower bound keeps the order, and an index already present is not added
    // twice.
    if (it == m_indices.end() || *it != idx)
        m_indices.insert(it, idx);
}

void LKTableView::eraseIndex(unsigned int idx)
{
    auto it = std::lower_bound(m_indices.begin(), m_indices.end(), idx);
    if (it != m_indices.end() && *it == idx)
        m_indices.erase(it);
}

void LKTableView::reloadData()
{
    // Resetting the old direction makes _updateContentSize move the offset back to the start.
    m_eOldDirection = kLKScrollViewDirectionNone;
    for (unsigned int i = 0; i < m_pCellsUsed->count(); ++i) {
        auto* cell = static_cast<LKTableViewCell*>(m_pCellsUsed->objectAtIndex(i));
        if (m_pTableViewDelegate)
            m_pTableViewDelegate->tableCellWillRecycle(this, cell);
        // Each shown cell goes to the freed list for reuse after the delegate is told, as
        // _moveCellOutOfSight does for one cell.
        m_pCellsFreed->addObject(cell);
        cell->reset();
        if (getContainer() && cell->getParent() == getContainer())
            getContainer()->removeChild(cell, true);
    }
    m_indices.clear();
    m_pCellsUsed->release();
    m_pCellsUsed = new LKArrayForObjectSorting();

    _updateCellPositions();
    _updateContentSize();
    // With cells present, a scroll report is made by hand to fill the visible range at the
    // restored offset.
    if (numberOfCells() > 0)
        scrollViewDidScroll(this);
}

LKTableViewCell* LKTableView::cellAtIndex(unsigned int idx)
{
    // The m_indices check skips the sorted-array lookup for indices not shown; dynamic_cast yields
    // null for an object that is not a cell.
    if (!usesIndex(idx))
        return nullptr;
    return dynamic_cast<LKTableViewCell*>(m_pCellsUsed->objectWithObjectID(idx));
}

void LKTableView::updateCellAtIndex(unsigned int idx)
{
    if (idx == kLKInvalidIndex)
        return;
    unsigned int count = numberOfCells();
    // Indices at or past the data source's current count, and any index of an empty table, are
    // ignored.
    if (count == 0 || idx > count - 1)
        return;
    // A cell already shown at idx is recycled before the data source is asked, so a dequeueCell
    // call inside tableCellAtIndex can hand it back.
    if (LKTableViewCell* cell = cellAtIndex(idx))
        _moveCellOutOfSight(cell);
    // m_pDataSource is non-null here, because a table without one has a count of 0.
    LKTableViewCell* cell = m_pDataSource->tableCellAtIndex(this, idx);
    if (!cell)
        return;
    // The index is set before _addCellIfNecessary, whose sorted insert and addIndex both read it.
    _setIndexForCell(idx, cell);
    _addCellIfNecessary(cell);
}

void LKTableView::insertCellAtIndex(unsigned int idx)
{
    if (idx == kLKInvalidIndex)
        return;
    unsigned int count = numberOfCells();
    // The data source must already count the new cell: with 5 cells before, inserting at 5 needs a
    // count of 6.
    if (count == 0 || idx > count - 1)
        return;
    // Only when a cell is shown at idx do the shown cells from it onward move up by one; newIdx is
    // that cell's place in the sorted list.
    if (dynamic_cast<LKTableViewCell*>(m_pCellsUsed->objectWithObjectID(idx))) {
        unsigned int newIdx = m_pCellsUsed->indexOfSortedObject(cellAtIndex(idx));
        // Renumber from the end so the used indices never hold two cells of one index.
        for (unsigned int i = m_pCellsUsed->count(); i-- > newIdx;) {
            auto* cell = static_cast<LKTableViewCell*>(m_pCellsUsed->objectAtIndex(i));
            eraseIndex(cell->getIdx());
            _setIndexForCell(cell->getIdx() + 1, cell);
            addIndex(cell->getIdx());
        }
    }
    LKTableViewCell* cell = m_pDataSource->tableCellAtIndex(this, idx);
    if (cell) {
        _setIndexForCell(idx, cell);
        _addCellIfNecessary(cell);
    }
    // Rebuilt after the insert, since the new cell's size shifts every later start and the total.
    _updateCellPositions();
    _updateContentSize();
}

void LKTableView::removeCellAtIndex(unsigned int idx)
{
    if (idx == kLKInvalidIndex)
        return;
    unsigned int count = numberOfCells();
    if (count == 0 || idx > count - 1)
        return;
    // Only a shown cell is removed; an index that is off screen changes nothing here.
    LKTableViewCell* cell = cellAtIndex(idx);
    if (!cell)
        return;
    // Taken before the cell leaves the list, so afterwards newIdx is the place of the first later
    // cell.
    unsigned int newIdx = m_pCellsUsed->indexOfSortedObject(cell);
    _moveCellOutOfSight(cell);
    eraseIndex(idx);
    // Rebuilt before the renumbering, so each later cell is placed from the new table.
    _updateCellPositions();
    // Going forward is safe here: each cell moves down onto the index its predecessor has just
    // left, so 6 becomes 5 after 5 became 4.
    for (unsigned int i = newIdx; i < m_pCellsUsed->count(); ++i) {
        auto* later = static_cast<LKTableViewCell*>(m_pCellsUsed->objectAtIndex(i));
        eraseIndex(later->getIdx());
        _setIndexForCell(later->getIdx() - 1, later);
        addIndex(later->getIdx());
    }
}

LKTableViewCell* LKTableView::dequeueCell()
{
    if (m_pCellsFreed->count() == 0)
        return nullptr;
    // The oldest freed cell is handed out first, since recycling appends to the list.
    auto* cell = static_cast<LKTableViewCell*>(m_pCellsFreed->objectAtIndex(0));
    // Retained before leaving the freed list and autoreleased after, so removal from the list
    // cannot free it and the caller gets a cell that lives until the pool drains.
    cell->retain();
    m_pCellsFreed->removeObjectAtIndex(0);
    cell->autorelease();
    return cell;
}

void LKTableView::_updateContentSize()
{
    LKSize size(0, 0);
    unsigned int count = numberOfCells();
    // The total is the last table entry; a table not yet rebuilt for the current count gives a
    // zero size.
    if (count > 0 && m_vCellsPositions.size() > count) {
        float total = m_vCellsPositions[count];
        if (getDirection() == kLKScrollViewDirectionHorizontal)
            size = LKSize(total, m_tViewSize.height);
        else
            size = LKSize(m_tViewSize.width, total);
    }
    setContentSize(size);
    // The offset moves only on the first call, after a reload or after a direction change:
    // horizontal tables start at x 0, vertical ones at minContainerOffset().y.
    if (m_eOldDirection != getDirection()) {
        if (getDirection() == kLKScrollViewDirectionHorizontal)
            setContentOffset(LKPoint(0, 0));
        else
            setContentOffset(LKPoint(0, minContainerOffset().y));
        m_eOldDirection = getDirection();
    }
}

LKPoint LKTableView::_offsetFromIndex(unsigned int index)
{
    LKPoint offset = __offsetFromIndex(index);
    // Top-down order mirrors y in the container: with a container 300 high, a cell that starts at
    // 100 and is 50 high is placed at 300 - 100 - 50 = 150.
    if (m_eVordering == kLKTableViewFillTopDown && getContainer())
        offset.y = getContainer()->getContentSize().height - offset.y - cellSize(index).height;
    return offset;
}

LKPoint LKTableView::__offsetFromIndex(unsigned int index)
{
    // An index past the table gives 0 instead of reading out of range.
    float position = index < m_vCellsPositions.size() ? m_vCellsPositions[index] : 0.0f;
    if (getDirection() == kLKScrollViewDirectionHorizontal)
        return LKPoint(position, 0);
    return LKPoint(0, position);
}

unsigned int LKTableView::_indexFromOffset(LKPoint offset)
{
    unsigned int count = numberOfCells();
    if (count == 0)
        return kLKInvalidIndex;
    // Mirrors y as _offsetFromIndex does, so the search runs in fill order.
    if (m_eVordering == kLKTableViewFillTopDown && getContainer())
        offset.y = getContainer()->getContentSize().height - offset.y;
    int index = __indexFromOffset(offset, count);
    if (index != -1) {
        index = std::max(0, index);
        if (static_cast<unsigned int>(index) > count - 1)
            index = -1;
    }
    return index == -1 ? kLKInvalidIndex : static_cast<unsigned int>(index);
}

int LKTableView::__indexFromOffset(LKPoint offset, unsigned int cellsCount)
{
    // A table not yet rebuilt for cellsCount cannot be searched.
    if (m_vCellsPositions.size() <= cellsCount)
        return -1;
    int low = 0;
    int high = static_cast<int>(cellsCount) - 1;
    float search = getDirection() == kLKScrollViewDirectionHorizontal ? offset.x : offset.y;
    while (high >= low) {
        int index = low + (high - low) / 2;
        float cellStart = m_vCellsPositions[index];
        float cellEnd = m_vCellsPositions[index + 1];
        // Both ends are inclusive, so a point on the border of two cells matches whichever cell
        // the search probes first.
        if (search >= cellStart && search <= cellEnd)
            return index;
        if (search < cellStart)
            high = index - 1;
        else
            low = index + 1;
    }
    // A miss before the first cell gives 0 and one past the last gives -1: with starts [0, 40,
    // 100, 130] and 3 cells, 70 gives 1, -10 gives 0 and 150 gives -1.
    return low <= 0 ? 0 : -1;
}

void LKTableView::_moveCellOutOfSight(LKTableViewCell* cell)
{
    if (m_pTableViewDelegate)
        m_pTableViewDelegate->tableCellWillRecycle(this, cell);
    m_pCellsFreed->addObject(cell);
    m_pCellsUsed->removeSortedObject(cell);
    eraseIndex(cell->getIdx());
    cell->reset();
    if (getContainer() && cell->getParent() == getContainer())
        getContainer()->removeChild(cell, true);
}

void LKTableView::_setIndexForCell(unsigned int index, LKTableViewCell* cell)
{
    // A zero anchor makes the position the cell's lower-left corner, which is what the table's
    // start offsets describe.
    cell->setAnchorPoint(LKPoint(0, 0));
    cell->setPosition(_offsetFromIndex(index));
    cell->setIdx(index);
}

void LKTableView::_addCellIfNecessary(LKTableViewCell* cell)
{
    // A cell handed back while still in the container is not added twice.
    if (getContainer() && cell->getParent() != getContainer())
        getContainer()->addChild(cell);
    m_pCellsUsed->insertSortedObject(cell);
    addIndex(cell->getIdx());
}

void LKTableView::_updateCellPositions()
{
    unsigned int count = numberOfCells();
    // There are count + 1 entries: entry i is where cell i starts and the last is the total, so
    // heights 40, 60 and 30 give [0, 40, 100, 130].
    m_vCellsPositions.resize(count + 1, 0.0f);
    float current = 0.0f;
    for (unsigned int i = 0; i < count; ++i) {
        m_vCellsPositions[i] = current;
        LKSize size = cellSize(i);
        // The both and vertical directions stack by height; only horizontal uses width.
        current += getDirection() == kLKScrollViewDirectionHorizontal ? size.width : size.height;
    }
    m_vCellsPositions[count] = current;
}

void LKTableView::scrollViewDidScroll(LKScrollView* view)
{
    (void)view;
    unsigned int count = numberOfCells();
    if (count == 0 || !getContainer())
        return;
    // A data source that changed its count without a reload would read past the positions.
    if (m_vCellsPositions.size() != count + 1)
        _updateCellPositions();

    // The delegate hears of the scroll before the cells are updated.
    if (m_pTableViewDelegate)
        m_pTableViewDelegate->scrollViewDidScroll(this);

    float scaleX = getContainer()->getScaleX();
    float scaleY = getContainer()->getScaleY();
    LKPoint offset = getContentOffset();
    // The negated offset serves as the view's lower-left corner in the container's coordinates.
    offset = LKPoint(-offset.x, -offset.y);
    // In top-down order the first visible cell sits at the view's top edge, which becomes the
    // lowest mirrored offset.
    if (m_eVordering == kLKTableViewFillTopDown)
        offset.y += m_tViewSize.height / scaleY;
    unsigned int startIdx = _indexFromOffset(offset);
    // An offset past the last cell shows the last one.
    if (startIdx == kLKInvalidIndex)
        startIdx = count - 1;

    // The end is the opposite edge: the bottom for top-down, the top for bottom-up. With bottom-up
    // order, a view 100 high at scale 1, content offset y -20 and starts [0, 40, 100, 130], the
    // point 20 gives cell 0 and the point 120 gives cell 2.
    if (m_eVordering == kLKTableViewFillTopDown)
        offset.y -= m_tViewSize.height / scaleY;
    else
        offset.y += m_tViewSize.height / scaleY;
    offset.x += m_tViewSize.width / scaleX;
    unsigned int endIdx = _indexFromOffset(offset);
    if (endIdx == kLKInvalidIndex)
        endIdx = count - 1;

    // The used list is sorted by index, so cells before the range come off the front.
    while (m_pCellsUsed->count() > 0) {
        auto* cell = static_cast<LKTableViewCell*>(m_pCellsUsed->objectAtIndex(0));
        if (cell->getIdx() >= startIdx)
            break;
        _moveCellOutOfSight(cell);
    }
    // Cells after the range come off the back; a cell whose index is at or past count stops the
    // loop.
    while (m_pCellsUsed->count() > 0) {
        auto* cell = static_cast<LKTableViewCell*>(m_pCellsUsed->lastObject());
        unsigned int idx = cell->getIdx();
        if (!(idx <= count - 1 && idx > endIdx))
            break;
        _moveCellOutOfSight(cell);
    }
    // Only indices without a shown cell are asked for; the kLKInvalidIndex test ends the loop if i
    // wraps round to it.
    for (unsigned int i = startIdx; i <= endIdx && i != kLKInvalidIndex; ++i) {
        if (usesIndex(i))
            continue;
        updateCellAtIndex(i);
    }
}

void LKTableView::scrollViewDidZoom(LKScrollView* view)
{
    (void)view;
}

bool LKTableView::scrollTouchBegan(LKTouch* touch, LKEvent* event)
{
    // An invisible table refuses the touch without running the scroll view's handling.
    if (!isVisible())
        return false;
    bool touchResult = LKScrollView::scrollTouchBegan(touch, event);
    // After the base handling, only a lone finger picks a cell, found in container space so the
    // fill-order mirroring matches the cells.
    if (m_pTouches && m_pTouches->count() == 1 && getContainer()) {
        LKPoint point = getContainer()->convertTouchToNodeSpace(touch);
        unsigned int index = _indexFromOffset(point);
        m_pTouchedCell = index == kLKInvalidIndex ? nullptr : cellAtIndex(index);
        if (m_pTouchedCell && m_pTableViewDelegate)
            m_pTableViewDelegate->tableCellHighlight(this, m_pTouchedCell);
    } else if (m_pTouchedCell) {
        if (m_pTableViewDelegate)
            m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
        m_pTouchedCell = nullptr;
    }
    return touchResult;
}

void LKTableView::scrollTouchMoved(LKTouch* touch, LKEvent* event)
{
    LKScrollView::scrollTouchMoved(touch, event);
    // Once the base view counts the touch as moved it is a drag, and no tap will be reported.
    if (m_pTouchedCell && isTouchMoved()) {
        if (m_pTableViewDelegate)
            m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
        m_pTouchedCell = nullptr;
    }
}

void LKTableView::scrollTouchEnded(LKTouch* touch, LKEvent* event)
{
    if (!isVisible())
        return;
    if (m_pTouchedCell) {
        // The table's box, with its origin moved to world space, is tested against the touch's
        // location.
        LKRect bb = boundingBox();
        if (LKNode* parent = getParent())
            bb.origin = parent->convertToWorldSpace(bb.origin);
        // The tap counts only when the touch lifts inside that box; the cell is dropped either
        // way.
        if (bb.containsPoint(touch->getLocation()) && m_pTableViewDelegate) {
            m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
            m_pTableViewDelegate->tableCellTouched(this, m_pTouchedCell);
        }
        m_pTouchedCell = nullptr;
    }
    // The base view's handling runs after the tap report.
    LKScrollView::scrollTouchEnded(touch, event);
}

void LKTableView::scrollTouchCancelled(LKTouch* touch, LKEvent* event)
{
    LKScrollView::scrollTouchCancelled(touch, event);
    if (m_pTouchedCell) {
        if (m_pTableViewDelegate)
            m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
        m_pTouchedCell = nullptr;
    }
}

void LKTableView::forgetTouches()
{
    // As in the base, the delegate is not told, so no unhighlight is sent.
    LKScrollView::forgetTouches();
    m_pTouchedCell = nullptr;
}

void LKTableView::unregisterAllScriptHandler()
{
    // Clears every type from kTableViewScroll through kNumberOfCellsInTableView; the destructor
    // calls this to drop all handlers.
    for (int type = kTableViewScroll; type <= kNumberOfCellsInTableView; ++type)
        unregisterScriptHandler(type);
}

} // namespace extension
} // namespace lark
