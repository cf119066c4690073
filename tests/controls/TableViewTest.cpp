/*
 * Exercises the table view by handing it a Source object that acts as both data source and
 * delegate, so the tests can set cell heights and read back a log of what the table reports. Each
 * test builds a table inside the fixture's running scene, calls reload, scroll, insert or remove,
 * and then compares the table's cell offsets, used cells and free queue with worked numbers.
 * Touches go through the scene, the same route the fixture's touch dispatcher takes, so highlight,
 * tap and drag callbacks come in their real order. The script-engine test puts a logging engine in
 * the same log, which shows where script touch steps fall among the delegate calls.
 */
#include "TouchFixture.h"

#include "controls/LKTableView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace lark;
using namespace lark::extension;

namespace {

// Cells of the given heights; records what the table tells its delegate.
class Source : public LKTableViewDataSource, public LKTableViewDelegate {
public:
    // Heights are indexed by cell index; the number of cells comes from them unless count
    // overrides it.
    explicit Source(std::vector<float> sizes)
        : heights(std::move(sizes))
    {
    }

    LKSize tableCellSizeForIndex(LKTableView* table, unsigned int idx) override
    {
        (void)table;
        // An index past the height list reads as a zero-height cell, so a count larger than the
        // list is still safe to query.
        return LKSize(100, idx < heights.size() ? heights[idx] : 0);
    }
    LKTableViewCell* tableCellAtIndex(LKTableView* table, unsigned int idx) override
    {
        // Cells come from the table's free queue first, so recycling tests see the same cell
        // objects handed out again.
        LKTableViewCell* cell = table->dequeueCell();
        if (!cell)
            cell = LKTableViewCell::create();
        (void)idx;
        return cell;
    }
    unsigned int numberOfCellsInTableView(LKTableView* table) override
    {
        (void)table;
        // Any negative count, such as the default -1, means the height list decides the number; a
        // count of zero or more is reported exactly, even one that disagrees with the list.
        return count >= 0 ? static_cast<unsigned int>(count) : static_cast<unsigned int>(heights.size());
    }
    void scrollViewDidScroll(LKScrollView* view) override { (void)view; }
    void scrollViewDidZoom(LKScrollView* view) override { (void)view; }
    void tableCellTouched(LKTableView* table, LKTableViewCell* cell) override
    {
        (void)table;
        // Each callback logs the cell's current index, so a cell renumbered after an insert or
        // remove logs its new index.
        log.push_back("touched " + std::to_string(cell->getIdx()));
    }
    void tableCellHighlight(LKTableView* table, LKTableViewCell* cell) override
    {
        (void)table;
        log.push_back("highlight " + std::to_string(cell->getIdx()));
    }
    void tableCellUnhighlight(LKTableView* table, LKTableViewCell* cell) override
    {
        (void)table;
        log.push_back("unhighlight " + std::to_string(cell->getIdx()));
    }
    void tableCellWillRecycle(LKTableView* table, LKTableViewCell* cell) override
    {
        (void)table;
        log.push_back("recycle " + std::to_string(cell->getIdx()));
    }

    std::vector<float> heights;
    // Set by tests to give a count that differs from the height list, for example one above the
    // table's cap.
    long long count = -1;
    // Shared with LoggingScriptEngine, so script touch steps and delegate calls appear in a single
    // ordered list.
    std::vector<std::string> log;
};

class TableViewTest : public lark::testing::TouchFixture {
protected:
    // The source must outlive the table because the table keeps only raw pointers to it; adding
    // the table to the scene lets scene touches reach it.
    LKTableView* makeTable(Source& source, LKSize size)
    {
        LKTableView* table = LKTableView::create(&source, size);
        table->setDelegate(&source);
        scene->addChild(table);
        return table;
    }

    // Reads the index of each cell in the table's cellsUsed array, in array order, so tests can
    // compare it with usedIndices.
    static std::vector<unsigned int> usedCellIndices(LKTableView* table)
    {
        std::vector<unsigned int> out;
        for (unsigned int i = 0; i < table->cellsUsed()->count(); ++i)
            out.push_back(static_cast<LKTableViewCell*>(table->cellsUsed()->objectAtIndex(i))->getIdx());
        return out;
    }
};

TEST_F(TableViewTest, PositionsOffsetsAndFillOrder)
{
    Source source({ 10, 20, 30 });
    LKTableView* table = makeTable(source, LKSize(100, 60));
    // Offsets are running sums of the heights with the total at the end: 0, 0+10, 10+20, 30+30.
    EXPECT_EQ(table->cellPositions(), (std::vector<float> { 0, 10, 30, 60 }));
    EXPECT_EQ(table->getContainer()->getContentSize().height, 60);
    EXPECT_EQ(table->getDirection(), kLKScrollViewDirectionVertical);
    EXPECT_EQ(table->getVerticalFillOrder(), kLKTableViewFillBottomUp);

    // An offset maps to the cell whose span holds it: 10 starts cell 1, 45 falls in cell 2 (30 to
    // 60), -5 lies below and maps to 0, and 70 lies past the content height of 60.
    const struct {
        float y;
        unsigned int index;
    } offsets[] = { { 10, 1 }, { -5, 0 }, { 70, kLKInvalidIndex }, { 0, 0 }, { 45, 2 } };
    for (const auto& o : offsets)
        EXPECT_EQ(table->_indexFromOffset(LKPoint(0, o.y)), o.index) << o.y;

    table->reloadData();
    ASSERT_NE(table->cellAtIndex(0), nullptr);
    EXPECT_EQ(table->cellAtIndex(0)->getPositionY(), 0);
    // Top-down places cell i at the content height minus its end offset: cell 0 at 60-10=50, cell
    // 2 at 60-60=0.
    table->setVerticalFillOrder(kLKTableViewFillTopDown);
    ASSERT_NE(table->cellAtIndex(0), nullptr);
    EXPECT_EQ(table->cellAtIndex(0)->getPositionY(), 50);
    EXPECT_EQ(table->cellAtIndex(2)->getPositionY(), 0);
    // Index 7 is past the three cells, so no cell comes back.
    EXPECT_EQ(table->cellAtIndex(7), nullptr);
}

TEST_F(TableViewTest, RecyclingAndReuseOrder)
{
    Source source(std::vector<float>(20, 10));
    LKTableView* table = makeTable(source, LKSize(100, 40));
    table->reloadData();
    // Bottom-up: the view shows the top of the content, 160 to 200; a cell touching an edge counts.
    EXPECT_EQ(usedCellIndices(table), (std::vector<unsigned int> { 15, 16, 17, 18, 19 }));
    EXPECT_EQ(table->usedIndices(), (std::vector<unsigned int> { 15, 16, 17, 18, 19 }));

    // Scrolling up past cell 19 recycles it once, at the end of the queue.
    source.log.clear();
    // An offset of -150 shows content 150 to 190, so cell 19 (190 to 200) leaves and cell 14 (140
    // to 150) comes in.
    table->setContentOffset(LKPoint(0, -150));
    EXPECT_EQ(source.log, (std::vector<std::string> { "recycle 19" }));
    EXPECT_EQ(usedCellIndices(table), (std::vector<unsigned int> { 14, 15, 16, 17, 18 }));

    // The queue hands out its oldest cell first.
    LKTableViewCell* first = LKTableViewCell::create();
    LKTableViewCell* second = LKTableViewCell::create();
    // Drains the free queue so that only the two new cells are in it.
    while (table->dequeueCell()) { }
    table->cellsFreed()->addObject(first);
    table->cellsFreed()->addObject(second);
    EXPECT_EQ(table->dequeueCell(), first);
    EXPECT_EQ(table->dequeueCell(), second);
    EXPECT_EQ(table->dequeueCell(), nullptr);

    // A reload recycles every cell in use, in index order.
    source.log.clear();
    table->reloadData();
    // Only the first five entries are checked, since the reload goes on after recycling the five
    // cells in use.
    ASSERT_GE(source.log.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(source.log.begin(), source.log.begin() + 5),
        (std::vector<std::string> { "recycle 14", "recycle 15", "recycle 16", "recycle 17", "recycle 18" }));
    // Recycled cells lose their index, so none in the free queue can be confused with a cell in
    // use.
    for (unsigned int i = 0; i < table->cellsFreed()->count(); ++i)
        EXPECT_EQ(
            static_cast<LKTableViewCell*>(table->cellsFreed()->objectAtIndex(i))->getIdx(), kLKInvalidIndex);
}

TEST_F(TableViewTest, InsertAndRemoveRenumberTheCellsInUse)
{
    Source source(std::vector<float>(8, 10));
    LKTableView* table = makeTable(source, LKSize(100, 40));
    table->setVerticalFillOrder(kLKTableViewFillTopDown);
    table->reloadData();
    table->setContentOffset(LKPoint(0, -10));
    // Top-down, content 80 high: an offset of -10 shows cells 3 to 6.
    EXPECT_EQ(usedCellIndices(table), (std::vector<unsigned int> { 3, 4, 5, 6 }));

    // The data source must already report seven cells when the table is told of the removal.
    source.heights.pop_back();
    table->removeCellAtIndex(4);
    // Cell 4 goes and the cells after it shift down, so old cells 5 and 6 now hold indices 4 and
    // 5.
    EXPECT_EQ(usedCellIndices(table), (std::vector<unsigned int> { 3, 4, 5 }));
    EXPECT_EQ(table->usedIndices(), (std::vector<unsigned int> { 3, 4, 5 }));

    source.heights.push_back(10);
    // Restores eight cells; the cells from index 4 on shift up and the view fills back to four
    // cells.
    table->insertCellAtIndex(4);
    EXPECT_EQ(usedCellIndices(table), (std::vector<unsigned int> { 3, 4, 5, 6 }));
    EXPECT_EQ(table->usedIndices(), (std::vector<unsigned int> { 3, 4, 5, 6 }));

    // Indices past the end and the invalid index are ignored.
    table->updateCellAtIndex(100);
    table->insertCellAtIndex(kLKInvalidIndex);
    table->removeCellAtIndex(100);
    EXPECT_EQ(table->usedIndices(), (std::vector<unsigned int> { 3, 4, 5, 6 }));
}

TEST_F(TableViewTest, BadDataSourcesAreReadSafely)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Source source({ -10, nan, 20, std::numeric_limits<float>::infinity() });
    LKTableView* table = makeTable(source, LKSize(100, 40));
    // Negative, NaN and infinite heights each count as zero, so only the 20-high cell moves the
    // offsets.
    EXPECT_EQ(table->cellPositions(), (std::vector<float> { 0, 0, 0, 20, 20 }));
    table->reloadData();
    EXPECT_FALSE(table->usedIndices().empty());

    // A count above the cap shows nothing.
    source.count = 20000000;
    // With a count above the cap the table loads no cells and its container gets zero height.
    table->reloadData();
    EXPECT_TRUE(table->usedIndices().empty());
    EXPECT_EQ(table->getContainer()->getContentSize().height, 0);

    // A count that grows without a reload is picked up at the next scroll, not read past.
    source.count = -1;
    // The table is loaded with three cells, then the list grows to 50 without telling it.
    source.heights.assign(3, 10);
    table->reloadData();
    source.heights.assign(50, 10);
    table->setContentOffset(LKPoint(0, -5));
    // The scroll reads the new count of 50, giving 50 cell offsets plus the end offset.
    EXPECT_EQ(table->cellPositions().size(), 51u);

    // A table without a data source or container does nothing.
    LKTableView* empty = new LKTableView();
    empty->autorelease();
    // A default-built table has no data source, and reload, scroll and dequeue must still return
    // without cells.
    empty->reloadData();
    empty->scrollViewDidScroll(empty);
    EXPECT_EQ(empty->dequeueCell(), nullptr);
}

TEST_F(TableViewTest, TapsAndDrags)
{
    Source source(std::vector<float>(4, 10));
    LKTableView* table = makeTable(source, LKSize(100, 40));
    table->reloadData();
    source.log.clear();

    // Four 10-high cells fill the 40-high view bottom-up, so y=15 lands in cell 1 (10 to 20).
    LKTouch* tap = finger(0, 50, 15);
    began(tap);
    ended(tap);
    // A tap highlights on press, then unhighlights and reports the touch on release.
    EXPECT_EQ(source.log, (std::vector<std::string> { "highlight 1", "unhighlight 1", "touched 1" }));

    source.log.clear();
    LKTouch* drag = finger(1, 50, 15);
    began(drag);
    // A 20-point move passes the 7.13-point scroll threshold, so the cell is unhighlighted and the
    // release reports no touch.
    moved(drag, 50, 35);
    moved(drag, 50, 36);
    ended(drag);
    EXPECT_EQ(source.log, (std::vector<std::string> { "highlight 1", "unhighlight 1" }));

    source.log.clear();
    LKTouch* cancel = finger(2, 50, 5);
    began(cancel);
    cancelled(cancel);
    // A cancel unhighlights cell 0 (0 to 5 lies within 0 to 10) but never reports it as touched.
    EXPECT_EQ(source.log, (std::vector<std::string> { "highlight 0", "unhighlight 0" }));
}

// A table whose layer leaves while a cell is held lets go of that cell: a touch the table refuses
// once back tells the delegate nothing of it.
TEST_F(TableViewTest, TableOffTheStageLetsGoOfTheTouchedCell)
{
    // The table sits in an extra layer so that it can leave the stage while the scene stays
    // running.
    Source source(std::vector<float>(4, 10));
    LKNode* layer = LKNode::create();
    scene->addChild(layer);
    LKTableView* table = LKTableView::create(&source, LKSize(100, 40));
    table->setDelegate(&source);
    layer->addChild(table);
    table->reloadData();
    source.log.clear();

    LKTouch* held = finger(0, 50, 15);
    began(held);
    // The extra retain keeps the layer alive between removeFromParent and being added back to the
    // scene.
    layer->retain();
    layer->removeFromParent();
    // The release arrives while the table is off the stage, so cell 1 gets neither an unhighlight
    // nor a touch.
    ended(held);
    scene->addChild(layer);
    layer->release();

    // y=60 is above the 40-high table, so the table refuses this touch and logs nothing.
    LKTouch* outside = finger(1, 50, 60);
    began(outside);
    ended(outside);
    LKTouch* tap = finger(2, 50, 5);
    began(tap);
    ended(tap);
    // After coming back, the table handles a tap on cell 0 in full, and no late callback for cell
    // 1 shows up.
    EXPECT_EQ(source.log,
        (std::vector<std::string> { "highlight 1", "highlight 0", "unhighlight 0", "touched 0" }));
}

// Writes each script touch step of the target phase into a log that the delegate writes too.
class LoggingScriptEngine : public lark::testing::RecordingScriptEngine {
public:
    explicit LoggingScriptEngine(std::vector<std::string>* log)
        : m_log(log)
    {
        // Capture-phase answers let the touch through.
        result = 1;
    }
    // Only target-phase steps are logged, so capture-phase calls do not double the entries; every
    // call still reaches the recording base.
    int executeNodeTouchEvent(LKNode* node, int eventType, LKTouch* touch, int phase) override
    {
        if (phase == kLKTouchPhaseTarget)
            m_log->push_back("script " + std::to_string(eventType));
        return RecordingScriptEngine::executeNodeTouchEvent(node, eventType, touch, phase);
    }

private:
    std::vector<std::string>* m_log;
};

// A script touch listener on the table hears each touch step after the table has told its
// delegate, and the cells are still highlighted and touched as without it.
TEST_F(TableViewTest, ScriptTouchListenersRunBesideTheCells)
{
    Source source(std::vector<float>(4, 10));
    LKTableView* table = makeTable(source, LKSize(100, 40));
    table->reloadData();
    engine = new LoggingScriptEngine(&source.log);
    LKScriptEngineManager::sharedManager()->setScriptEngine(engine);
    table->addScriptEventListener(NODE_TOUCH_EVENT, 9);
    // Each case starts from this offset, so a drag in one case cannot shift the cells for the
    // next.
    const float start = table->getContentOffset().y;

    struct Case {
        const char* name;
        std::vector<float> moves;
        bool cancel;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        { "tap", {}, false, { "highlight 1", "script 0", "unhighlight 1", "touched 1", "script 2" } },
        { "drag", { 35, 38 }, false,
            { "highlight 1", "script 0", "unhighlight 1", "script 1", "script 1", "script 2" } },
        { "cancel", {}, true, { "highlight 1", "script 0", "unhighlight 1", "script 3" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the offset can recycle cells, and those entries are left out of the comparison
        // below.
        table->setContentOffset(LKPoint(0, start));
        source.log.clear();
        LKTouch* touch = finger(0, 50, 15);
        began(touch);
        for (float y : c.moves)
            moved(touch, 50, y);
        if (c.cancel)
            cancelled(touch);
        else
            ended(touch);
        std::vector<std::string> log;
        // Drops recycle entries, since scrolling during the drag case also recycles cells, and
        // that is not what this test checks.
        for (const std::string& entry : source.log) {
            if (entry.compare(0, 7, "recycle") != 0)
                log.push_back(entry);
        }
        EXPECT_EQ(log, c.log);
    }
    // The table still scrolls by the moves after the threshold.
    table->setDelegate(nullptr);
    // With no delegate the table has nothing to tell, so only the scroll itself is checked.
    LKTouch* drag = finger(1, 50, 15);
    began(drag);
    moved(drag, 50, 35);
    moved(drag, 50, 38);
    // The move to 35 crosses the threshold without scrolling, and only the 3-point move from 35 to
    // 38 moves the content.
    EXPECT_NEAR(table->getContentOffset().y, start + 3, 1e-3);
    ended(drag);
}

TEST(TableViewCellTest, IndexAndSortedArray)
{
    LKTableViewCell cell;
    EXPECT_EQ(cell.getIdx(), kLKInvalidIndex);
    // The index doubles as the object ID that the sorted array orders by.
    cell.setIdx(4);
    EXPECT_EQ(cell.getObjectID(), 4u);
    // reset discards the index set above.
    cell.reset();
    EXPECT_EQ(cell.getIdx(), 4294967295u);

    LKArrayForObjectSorting* array = new LKArrayForObjectSorting();
    EXPECT_EQ(array->indexOfSortedObject(nullptr), kLKInvalidIndex);
    EXPECT_EQ(array->objectWithObjectID(1), nullptr);
    std::vector<LKTableViewCell*> cells;
    // Cells go in out of order to show that insertSortedObject keeps ascending IDs.
    for (unsigned int id : { 5u, 1u, 9u, 3u }) {
        LKTableViewCell* c = new LKTableViewCell();
        c->setIdx(id);
        array->insertSortedObject(c);
        // The array's own reference keeps each cell alive after the test gives up its own.
        c->release();
        cells.push_back(c);
    }
    std::vector<unsigned int> ids;
    for (unsigned int i = 0; i < array->count(); ++i)
        ids.push_back(static_cast<LKTableViewCell*>(array->objectAtIndex(i))->getIdx());
    EXPECT_EQ(ids, (std::vector<unsigned int> { 1, 3, 5, 9 }));
    // cells[0] is the cell inserted with ID 5.
    EXPECT_EQ(array->objectWithObjectID(5), cells[0]);
    EXPECT_EQ(array->objectWithObjectID(4), nullptr);
    LKSortedObject missing;
    missing.setObjectID(4);
    // Removing by an ID that no stored object has leaves the array unchanged.
    array->removeSortedObject(&missing);
    EXPECT_EQ(array->count(), 4u);
    array->removeSortedObject(cells[0]);
    EXPECT_EQ(array->count(), 3u);
    array->release();
}

} // namespace
