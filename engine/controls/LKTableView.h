#pragma once
// A scroll view that shows a long list of cells along one axis, keeping only the visible cells
// alive: cells that scroll out of sight wait in a queue for the data source to take back.

#include "controls/LKScrollView.h"
#include "controls/LKTableViewCell.h"

#include <vector>

namespace lark {
namespace extension {

class LKTableView;

enum LKTableViewVerticalFillOrder {
    kLKTableViewFillTopDown = 0,
    kLKTableViewFillBottomUp,
};

// Script handler types a table view keeps for its script adapters.
enum {
    kTableViewScroll = 0,
    kTableViewZoom,
    kTableCellTouched,
    kTableCellHighLight,
    kTableCellUnhighLight,
    kTableCellWillRecycle,
    kTableCellSizeForIndex,
    kTableCellSizeAtIndex,
    kNumberOfCellsInTableView,
};

// The most cells a table view shows; a data source counting more is refused.
constexpr unsigned int kLKTableViewMaxCells = 10000000;

class LKTableViewDelegate : public LKScrollViewDelegate {
public:
    virtual void tableCellTouched(LKTableView* table, LKTableViewCell* cell) = 0;
    virtual void tableCellHighlight(LKTableView* table, LKTableViewCell* cell)
    {
        (void)table;
        (void)cell;
    }
    virtual void tableCellUnhighlight(LKTableView* table, LKTableViewCell* cell)
    {
        (void)table;
        (void)cell;
    }
    virtual void tableCellWillRecycle(LKTableView* table, LKTableViewCell* cell)
    {
        (void)table;
        (void)cell;
    }
};

class LKTableViewDataSource {
public:
    virtual ~LKTableViewDataSource() { }
    virtual LKSize tableCellSizeForIndex(LKTableView* table, unsigned int idx)
    {
        (void)idx;
        return cellSizeForTable(table);
    }
    virtual LKSize cellSizeForTable(LKTableView* table)
    {
        (void)table;
        return LKSize(0, 0);
    }
    virtual LKTableViewCell* tableCellAtIndex(LKTableView* table, unsigned int idx) = 0;
    virtual unsigned int numberOfCellsInTableView(LKTableView* table) = 0;
};

class LKTableView : public LKScrollView, public LKScrollViewDelegate {
public:
    LKTableView();
    ~LKTableView() override;

    static LKTableView* create(LKTableViewDataSource* dataSource, LKSize size);
    // Returns the view whatever its initialiser answered.
    static LKTableView* create(LKTableViewDataSource* dataSource, LKSize size, LKNode* container);

    bool initWithViewSize(LKSize size, LKNode* container = nullptr);

    LKTableViewDataSource* getDataSource() { return m_pDataSource; }
    void setDataSource(LKTableViewDataSource* source) { m_pDataSource = source; }
    LKTableViewDelegate* getDelegate() { return m_pTableViewDelegate; }
    void setDelegate(LKTableViewDelegate* delegate) { m_pTableViewDelegate = delegate; }

    void setVerticalFillOrder(LKTableViewVerticalFillOrder order);
    LKTableViewVerticalFillOrder getVerticalFillOrder() { return m_eVordering; }

    // Ignored for the invalid index and indices past the data source's count.
    void updateCellAtIndex(unsigned int idx);
    void insertCellAtIndex(unsigned int idx);
    void removeCellAtIndex(unsigned int idx);
    // Recycles every cell in use, in index order, and lays the cells out from the start.
    void reloadData();
    // The oldest queued cell, autoreleased; null when none waits.
    LKTableViewCell* dequeueCell();
    // The cell in use at the index, or null.
    LKTableViewCell* cellAtIndex(unsigned int idx);

    // The cell update: recycles cells out of sight and asks for the ones coming in.
    void scrollViewDidScroll(LKScrollView* view) override;
    void scrollViewDidZoom(LKScrollView* view) override;

    void unregisterAllScriptHandler();
    void _updateContentSize();

    // The cell's start offset along the scrolling axis; the last entry is the total length.
    const std::vector<float>& cellPositions() const { return m_vCellsPositions; }
    // The indices in use, ascending.
    const std::vector<unsigned int>& usedIndices() const { return m_indices; }
    LKArrayForObjectSorting* cellsUsed() { return m_pCellsUsed; }
    LKArrayForObjectSorting* cellsFreed() { return m_pCellsFreed; }

    LKPoint _offsetFromIndex(unsigned int index);
    unsigned int _indexFromOffset(LKPoint offset);

protected:
    // The scroll view's handling, plus the touched cell's highlight and touch.
    bool scrollTouchBegan(LKTouch* touch, LKEvent* event) override;
    void scrollTouchMoved(LKTouch* touch, LKEvent* event) override;
    void scrollTouchEnded(LKTouch* touch, LKEvent* event) override;
    void scrollTouchCancelled(LKTouch* touch, LKEvent* event) override;
    // Also lets go of the touched cell, without a word to the delegate.
    void forgetTouches() override;

    // The data source's count, 0 without one or above the cap.
    unsigned int numberOfCells();
    // The data source's size with negative and NaN parts read as 0.
    LKSize cellSize(unsigned int idx);
    LKPoint __offsetFromIndex(unsigned int index);
    int __indexFromOffset(LKPoint offset, unsigned int cellsCount);
    void _moveCellOutOfSight(LKTableViewCell* cell);
    void _setIndexForCell(unsigned int index, LKTableViewCell* cell);
    void _addCellIfNecessary(LKTableViewCell* cell);
    void _updateCellPositions();
    bool usesIndex(unsigned int idx) const;
    void addIndex(unsigned int idx);
    void eraseIndex(unsigned int idx);

    LKTableViewCell* m_pTouchedCell;
    LKTableViewVerticalFillOrder m_eVordering;
    // Kept sorted; a flat set, so the cell update allocates nothing once cells are reused.
    std::vector<unsigned int> m_indices;
    std::vector<float> m_vCellsPositions;
    LKArrayForObjectSorting* m_pCellsUsed;
    LKArrayForObjectSorting* m_pCellsFreed;
    LKTableViewDataSource* m_pDataSource;
    LKTableViewDelegate* m_pTableViewDelegate;
    LKScrollViewDirection m_eOldDirection;
    unsigned int m_uRefusedCount;
};

} // namespace extension
} // namespace lark
