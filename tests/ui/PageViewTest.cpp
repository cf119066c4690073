/*
 * Drives a page view through scripted touches and fixed 1/60 s frames, then checks where its pages
 * sit, which page is current and which page events it sends. Each test builds its pager with the
 * fixture helper, which shows a 300 x 200 view under the touch group and registers the shared
 * recorder `views` for page events. Page positions are read relative to the view, so the page on
 * screen is at x 0 and the others sit at multiples of the width. Tests that loop over cases remove
 * each view before building the next.
 */
#include "ScrollFixture.h"

#include "base/LKArray.h"

#include <gtest/gtest.h>

#include <string>

using namespace lark;
using namespace lark::ui;
using lark::testing::ScrollFixture;

namespace {

class PageViewTest : public ScrollFixture {
protected:
    // A view of 300 x 200 with that many pages, listened to.
    PageView* pager(int pages)
    {
        PageView* view = PageView::create();
        show(view, 300, 200);
        for (int i = 0; i < pages; ++i)
            view->addPage(Layout::create());
        // Page events go to `views`, whose list the turn tests compare with
        // PAGEVIEW_EVENT_TURNING.
        view->addEventListenerPageView(
            views, pagevieweventselector(lark::testing::ViewEventRecorder::onPage));
        return view;
    }

    // A page's x in the view: 0 for the page on screen, 300 for the one to its right.
    static float x(PageView* view, int page) { return view->getPage(page)->getPosition().x; }

    // The x positions of every page.
    static std::vector<float> row(PageView* view)
    {
        std::vector<float> xs;
        for (unsigned int i = 0; i < view->getPages()->count(); ++i)
            xs.push_back(x(view, static_cast<int>(i)));
        return xs;
    }
};

TEST_F(PageViewTest, ReleaseTurnsOrSpringsBackIn02Seconds)
{
    const struct {
        float drag;
        int page;
    } cases[] = { { -160, 1 }, { -140, 0 } };
    for (const auto& c : cases) {
        PageView* view = pager(3);
        EXPECT_EQ(row(view), (std::vector<float> { 0, 300, 600 }));
        views->events.clear();
        LKTouch* touch = drag({ LKPoint(200, 100), LKPoint(200 + c.drag, 100) });
        ended(touch);
        // The current index is already set at release, before any frame runs.
        EXPECT_EQ(view->getCurPageIndex(), c.page) << c.drag;
        // 11 frames, about 0.183 s, fall short of the 0.2 s move, so no event yet; two more frames
        // reach about 0.217 s.
        advance(kFrame, 11);
        EXPECT_TRUE(views->events.empty()) << c.drag;
        advance(kFrame, 2);
        EXPECT_FALSE(view->isAutoScrolling());
        EXPECT_EQ(views->events, (std::vector<int> { PAGEVIEW_EVENT_TURNING })) << c.drag;
        EXPECT_NEAR(x(view, c.page), 0, 0.001) << c.drag;
        // Page 2 ends at 300 x (2 - page): 300 after turning to page 1, 600 after springing back
        // to page 0.
        EXPECT_NEAR(x(view, 2), 300 * (2 - c.page), 0.001) << c.drag;
        advance(kFrame, 5);
        EXPECT_EQ(views->events.size(), 1u);
        group->removeWidget(view);
    }
}

TEST_F(PageViewTest, TheEndPagesStopAtTheViewsEdges)
{
    PageView* view = pager(3);
    // A drag to the right on the first page leaves the row unchanged, its left edge held at the
    // view's left.
    LKTouch* touch = drag({ LKPoint(100, 100), LKPoint(180, 100) });
    EXPECT_EQ(row(view), (std::vector<float> { 0, 300, 600 }));
    ended(touch);

    view->scrollToPage(2);
    advance(kFrame, 20);
    EXPECT_NEAR(x(view, 2), 0, 0.001);
    touch = drag({ LKPoint(200, 100), LKPoint(150, 100), LKPoint(100, 100) });
    // Dragging the last page left holds its right edge at the view's width, 300.
    EXPECT_FLOAT_EQ(view->getPage(2)->getRightInParent(), 300);
    ended(touch);
    EXPECT_EQ(view->getCurPageIndex(), 2);

    // A drag back and forth follows the finger.
    touch = drag({ LKPoint(100, 100), LKPoint(160, 100), LKPoint(140, 100) });
    // +60 then -20 leaves page 2 at the net 40 points.
    EXPECT_FLOAT_EQ(x(view, 2), 40);
    ended(touch);
}

TEST_F(PageViewTest, AChildsDragTurnsPagesAfterFivePointsSideways)
{
    PageView* view = pager(0);
    // With no pages, adding a widget to index 0 with true creates page 0 to hold it; the second
    // page gives the drag somewhere to turn.
    view->addWidgetToPage(button("child", 100, 100, LKPoint(150, 100)), 0, true);
    view->addPage(Layout::create());
    scene->visit();
    LKTouch* touch = finger(1, 150, 100);
    began(touch);
    moved(touch, 146, 140);
    EXPECT_FLOAT_EQ(x(view, 0), 0) << "4 points sideways, 40 up: nothing";
    // 10 points sideways passes the 5-point threshold and the whole 10 points is applied, putting
    // page 0 at -10.
    moved(touch, 140, 140);
    EXPECT_NEAR(x(view, 0), -10, 0.001);
    ended(touch);
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "child 0", "child 1", "child 1", "child 3" }));
    // 13 frames, about 0.217 s, cover the 0.2 s spring back.
    advance(kFrame, 13);
    EXPECT_FLOAT_EQ(x(view, 0), 0) << "sprung back";

    // The view's own moves leave its focus alone, and a press does not stop a turn.
    view->setName("pager");
    recorder->listenTo(view);
    recorder->events.clear();
    // At y 190 the press misses the child, so the pager itself is pressed and the 180-point drag
    // turns to page 1.
    touch = drag({ LKPoint(280, 190), LKPoint(100, 190) });
    EXPECT_TRUE(view->isFocused());
    ended(touch);
    EXPECT_TRUE(view->isAutoScrolling());
    // A new press during the turn leaves it running.
    drag({ LKPoint(280, 190) });
    EXPECT_TRUE(view->isAutoScrolling());
    advance(kFrame, 13);
    EXPECT_EQ(view->getCurPageIndex(), 1);
    EXPECT_EQ(recorder->events.front(), "pager 0");
    EXPECT_EQ(recorder->events[1], "pager 1");

    // The test only needs this call with a null sender to return.
    view->interceptTouchEvent(1, nullptr, LKPoint(0, 0));
}

TEST_F(PageViewTest, AddingInsertingAndRemovingPages)
{
    PageView* view = pager(3);
    Layout* second = view->getPage(1);
    Layout* inserted = Layout::create();
    // Inserting at 1 shifts the old second page to index 2 and every later page right by 300.
    view->insertPage(inserted, 1);
    EXPECT_EQ(row(view), (std::vector<float> { 0, 300, 600, 900 }));
    EXPECT_EQ(view->getPage(2), second);
    EXPECT_TRUE(inserted->getSize().equals(LKSize(300, 200)));

    // Refused: null, doubles and negative indices.
    view->addPage(nullptr);
    view->addPage(inserted);
    view->insertPage(Layout::create(), -1);
    view->addWidgetToPage(nullptr, 0, true);
    view->addWidgetToPage(Widget::create(), -1, true);
    view->addWidgetToPage(Widget::create(), 9, false);
    EXPECT_EQ(view->getPages()->count(), 4u);

    Widget* lone = Widget::create();
    // With true, an index past the end appends one page, at index 4 rather than 9, and puts the
    // widget in it.
    view->addWidgetToPage(lone, 9, true);
    ASSERT_EQ(view->getPages()->count(), 5u);
    EXPECT_EQ(lone->getParent(), view->getPage(4));
    EXPECT_TRUE(view->getPage(4)->getSize().equals(LKSize(300, 200)));
    EXPECT_FLOAT_EQ(x(view, 4), 1200);
    // Insertion past the end also appends, at index 5 and x 1500.
    view->insertPage(Layout::create(), 7);
    EXPECT_FLOAT_EQ(x(view, 5), 1500);

    view->scrollToPage(2);
    advance(kFrame, 20);
    // Index 9 is ignored; removing page 0 takes the six pages down to five.
    view->removePageAtIndex(9);
    view->removePage(view->getPage(0));
    EXPECT_EQ(view->getPages()->count(), 5u);
    // The current index stays 2 after a removal in front of it, and the page now at index 2 sits
    // at x 0.
    EXPECT_EQ(view->getCurPageIndex(), 2);
    EXPECT_FLOAT_EQ(x(view, 2), 0);
    EXPECT_EQ(view->getPage(-1), nullptr);
    EXPECT_EQ(view->getPage(5), nullptr);

    // A page removed as a child leaves the pages and the ends; dragging afterwards is safe.
    view->removeChild(view->getPage(4));
    view->removeChild(view->getPage(0));
    EXPECT_EQ(view->getPages()->count(), 3u);
    LKTouch* touch = drag({ LKPoint(200, 100), LKPoint(50, 100) });
    ended(touch);
    advance(kFrame, 20);

    view->removeAllPages();
    EXPECT_EQ(view->getCurPageIndex(), 0);
    EXPECT_EQ(view->getChildrenCount(), 0u);
    ended(drag({ LKPoint(200, 100), LKPoint(50, 100) }));
    view->addPage(Layout::create());
    EXPECT_FLOAT_EQ(x(view, 0), 0);

    // The layout type stays absolute whatever is set.
    view->setLayoutType(LAYOUT_LINEAR_VERTICAL);
    EXPECT_EQ(view->getLayoutType(), LAYOUT_ABSOLUTE);
    EXPECT_EQ(view->getDescription(), "PageView");
}

TEST_F(PageViewTest, SizeChangesAndClones)
{
    PageView* view = pager(2);
    view->getPage(1)->addChild(sized("inside", 10, 10));
    // Every page takes the new size and the pages are laid out again at multiples of the 200-point
    // width.
    view->setSize(LKSize(200, 100));
    EXPECT_EQ(row(view), (std::vector<float> { 0, 200 }));
    EXPECT_TRUE(view->getPage(1)->getSize().equals(LKSize(200, 100)));

    auto* copy = dynamic_cast<PageView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getPages()->count(), 2u);
    // The clone has its own pages, with their children and positions copied.
    EXPECT_NE(copy->getPage(1), view->getPage(1));
    EXPECT_NE(copy->getPage(1)->getChildByName("inside"), nullptr);
    EXPECT_FLOAT_EQ(copy->getPage(1)->getPosition().x, 200);
}

} // namespace
