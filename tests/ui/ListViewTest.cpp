/*
 * Checks a ListView in several ways. It covers how the refresh at the next visit stacks items with
 * gaps and sizes the scrolled content, and which items the list accepts or refuses. It also covers
 * how the direction picks the layout type and turns list gravities into linear ones, how a touch
 * inside an item selects it, and what a clone copies. The fixture makes a 100 x 200 vertical list
 * that reports to the ScrollFixture's recorder, and 60 x 40 items named by their number. draw()
 * visits the list, and the refresh runs then.
 */
#include "ScrollFixture.h"

#include "base/LKArray.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace lark;
using namespace lark::ui;
using lark::testing::ScrollFixture;

namespace {

class ListViewTest : public ScrollFixture {
protected:
    // A vertical list of 100 x 200 with a 10-point gap, listened to.
    ListView* list(float margin = 10.0f)
    {
        ListView* view = ListView::create();
        view->setItemsMargin(margin);
        show(view, 100, 200);
        // Events go to the fixture's views recorder, which keeps the event codes and the selected
        // indices.
        view->addEventListenerListView(
            views, listvieweventselector(lark::testing::ViewEventRecorder::onList));
        return view;
    }

    // Items 40 high, named by their number.
    static Widget* item(int number) { return sized(std::to_string(number).c_str(), 60, 40); }

    // Refreshes the list and lays the content out, as drawing does.
    static void draw(ListView* view) { view->visit(); }

    // Assumes the item has a linear parameter, which items pushed into these lists carry.
    static float topMargin(Widget* widget)
    {
        return widget->getLayoutParameter(LAYOUT_PARAMETER_LINEAR)->getMargin().top;
    }
};

TEST_F(ListViewTest, ItemsStackFromTheTopWithTheirGaps)
{
    ListView* view = list();
    for (int i = 0; i < 3; ++i)
        view->pushBackCustomItem(item(i));
    // Before any draw the content keeps the view's size. Three items and two gaps make 3 x 40 + 2
    // x 10 = 140, which is below the view's 200, so the content stays at 200.
    EXPECT_TRUE(view->getInnerContainerSize().equals(LKSize(100, 200))) << "nothing before the refresh";
    draw(view);
    EXPECT_TRUE(view->getInnerContainerSize().equals(LKSize(100, 200))) << "140 raised to the view";
    for (int i = 0; i < 3; ++i) {
        Widget* w = view->getItem(i);
        // Item tops step down by 40 + 10 from the content top at 200, and the 60-wide items centre
        // on the 100-wide list at x 50.
        EXPECT_FLOAT_EQ(w->getTopInParent(), 200 - 50 * i) << i;
        EXPECT_FLOAT_EQ(w->getPosition().x, 50) << "centred across";
    }
    for (int i = 3; i < 10; ++i)
        view->pushBackCustomItem(item(i));
    draw(view);
    // Ten items take 10 x 40 + 9 x 10 = 490, so the last bottom is 0, and the content is placed
    // with its top at the view top.
    EXPECT_TRUE(view->getInnerContainerSize().equals(LKSize(100, 490)));
    EXPECT_FLOAT_EQ(view->getItem(9)->getBottomInParent(), 0);
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getTopInParent(), 200) << "the first item shows";

    // The refresh runs once per change: a size set by hand stays until the next change.
    view->setInnerContainerSize(LKSize(100, 900));
    draw(view);
    EXPECT_FLOAT_EQ(view->getInnerContainerSize().height, 900);
    view->setItemsMargin(0);
    draw(view);
    // With no gap the content is 10 x 40 = 400, and item 1 starts at 400 - 40 = 360.
    EXPECT_FLOAT_EQ(view->getInnerContainerSize().height, 400);
    EXPECT_FLOAT_EQ(view->getItem(1)->getTopInParent(), 360) << "new gaps move the items";
}

TEST_F(ListViewTest, TheFirstItemNeverGetsTheGap)
{
    ListView* view = list();
    view->pushBackCustomItem(item(0));
    view->pushBackCustomItem(item(1));
    EXPECT_FLOAT_EQ(topMargin(view->getItem(0)), 0);
    EXPECT_FLOAT_EQ(topMargin(view->getItem(1)), 10);
    Widget* first = item(9);
    // An item inserted at the front gets no gap at once. The former first item is checked after
    // the draw to carry the gap of 10.
    view->insertCustomItem(first, 0);
    EXPECT_FLOAT_EQ(topMargin(first), 0);
    draw(view);
    EXPECT_EQ(view->getIndex(first), 0u);
    EXPECT_FLOAT_EQ(topMargin(view->getItem(1)), 10) << "the former first item";
    // Tops at 200, 150 and 100: each step is 40 high plus the gap of 10.
    EXPECT_FLOAT_EQ(first->getTopInParent(), 200);
    EXPECT_FLOAT_EQ(view->getItem(1)->getTopInParent(), 150);
    EXPECT_FLOAT_EQ(view->getItem(2)->getTopInParent(), 100);

    view->removeItem(0);
    draw(view);
    // After the first item goes, the next draw leaves the new first item at the top with no gap.
    EXPECT_FLOAT_EQ(topMargin(view->getItem(0)), 0);
    EXPECT_FLOAT_EQ(view->getItem(0)->getTopInParent(), 200);
}

TEST_F(ListViewTest, ItemsFromTheModelAndTheLimits)
{
    ListView* view = list();
    // Without a model the default-item calls add nothing, and a null model does not replace a
    // model that is set.
    view->pushBackDefaultItem();
    view->insertDefaultItem(0);
    EXPECT_EQ(view->getItems()->count(), 0u) << "no model, no items";
    Widget* model = item(7);
    view->setItemModel(model);
    view->setItemModel(nullptr);
    EXPECT_EQ(view->getItemModel(), model);
    view->pushBackDefaultItem();
    // Index 1 equals the count and appends. Index 3 lies past the end and -1 before it, so both
    // are refused. That leaves two copies of the model, and the model itself is not added.
    view->insertDefaultItem(1);
    view->insertDefaultItem(3);
    view->insertDefaultItem(-1);
    ASSERT_EQ(view->getItems()->count(), 2u);
    EXPECT_NE(view->getItem(0), model);
    EXPECT_STREQ(view->getItem(1)->getName(), "7");
    EXPECT_EQ(model->getParent(), nullptr);

    Widget* custom = item(1);
    view->pushBackCustomItem(custom);
    // A second push of the same widget, the null push, the insert past the end and a widget that
    // already has a parent are all refused, so three items remain.
    view->pushBackCustomItem(custom);
    view->pushBackCustomItem(nullptr);
    view->insertCustomItem(item(2), 9);
    Widget* elsewhere = item(3);
    Widget::create()->addChild(elsewhere);
    view->pushBackCustomItem(elsewhere);
    EXPECT_EQ(view->getItems()->count(), 3u) << "no doubles, nulls, bad indices or widgets held elsewhere";

    // Out-of-range indices give null, and an unknown or null widget gives UINT_MAX. The two
    // out-of-range removals do nothing, and removeLastItem detaches the custom widget, which is
    // the last item.
    EXPECT_EQ(view->getItem(3), nullptr);
    EXPECT_EQ(view->getItem(UINT_MAX), nullptr);
    EXPECT_EQ(view->getIndex(nullptr), UINT_MAX);
    EXPECT_EQ(view->getIndex(elsewhere), UINT_MAX);
    view->removeItem(5);
    view->removeItem(-1);
    view->removeLastItem();
    EXPECT_EQ(view->getItems()->count(), 2u);
    EXPECT_EQ(custom->getParent(), nullptr);

    // Every child of the content goes, items or not.
    view->addChild(sized("plain", 10, 10));
    // removeAllItems also clears the plain child, and removeLastItem on the empty list is expected
    // to do nothing.
    view->removeAllItems();
    EXPECT_EQ(view->getItems()->count(), 0u);
    EXPECT_EQ(view->getChildrenCount(), 0u);
    view->removeLastItem();
}

TEST_F(ListViewTest, DirectionsAndGravities)
{
    ListView* view = list();
    // Neither none nor both is taken, so the list stays vertical with a vertical linear layout.
    view->setDirection(SCROLLVIEW_DIR_NONE);
    view->setDirection(SCROLLVIEW_DIR_BOTH);
    EXPECT_EQ(view->getDirection(), SCROLLVIEW_DIR_VERTICAL);
    EXPECT_EQ(view->getLayoutType(), LAYOUT_LINEAR_VERTICAL);

    const struct {
        SCROLLVIEW_DIR direction;
        ListViewGravity gravity;
        LinearGravity expected;
    } cases[] = {
        { SCROLLVIEW_DIR_VERTICAL, LISTVIEW_GRAVITY_LEFT, LINEAR_GRAVITY_LEFT },
        { SCROLLVIEW_DIR_VERTICAL, LISTVIEW_GRAVITY_RIGHT, LINEAR_GRAVITY_RIGHT },
        { SCROLLVIEW_DIR_VERTICAL, LISTVIEW_GRAVITY_CENTER_HORIZONTAL, LINEAR_GRAVITY_CENTER_HORIZONTAL },
        { SCROLLVIEW_DIR_VERTICAL, LISTVIEW_GRAVITY_TOP, LINEAR_GRAVITY_NONE },
        { SCROLLVIEW_DIR_HORIZONTAL, LISTVIEW_GRAVITY_TOP, LINEAR_GRAVITY_TOP },
        { SCROLLVIEW_DIR_HORIZONTAL, LISTVIEW_GRAVITY_BOTTOM, LINEAR_GRAVITY_BOTTOM },
        { SCROLLVIEW_DIR_HORIZONTAL, LISTVIEW_GRAVITY_CENTER_VERTICAL, LINEAR_GRAVITY_CENTER_VERTICAL },
        { SCROLLVIEW_DIR_HORIZONTAL, LISTVIEW_GRAVITY_LEFT, LINEAR_GRAVITY_NONE },
    };
    // Each case uses a fresh list. A vertical list keeps only horizontal gravities and a
    // horizontal one only vertical ones; a gravity on the other axis becomes no linear gravity.
    for (const auto& c : cases) {
        ListView* v = ListView::create();
        v->setDirection(c.direction);
        v->setGravity(c.gravity);
        v->pushBackCustomItem(item(0));
        auto* parameter
            = static_cast<LinearLayoutParameter*>(v->getItem(0)->getLayoutParameter(LAYOUT_PARAMETER_LINEAR));
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getGravity(), c.expected) << c.direction << " " << c.gravity;
    }

    // A horizontal list puts the gap on the left and sizes its content along x.
    view->pushBackCustomItem(item(0));
    view->pushBackCustomItem(item(1));
    // Switching the filled list to horizontal moves the existing gaps to the left margin, and the
    // item pushed afterwards follows. Three 60-wide items and two gaps make exactly 200, and item
    // 2 starts at 60 + 10 + 60 + 10 = 140.
    view->setDirection(SCROLLVIEW_DIR_HORIZONTAL);
    EXPECT_EQ(view->getLayoutType(), LAYOUT_LINEAR_HORIZONTAL);
    view->pushBackCustomItem(item(2));
    draw(view);
    EXPECT_TRUE(view->getInnerContainerSize().equals(LKSize(200, 200)));
    const Margin& margin = view->getItem(1)->getLayoutParameter(LAYOUT_PARAMETER_LINEAR)->getMargin();
    EXPECT_FLOAT_EQ(margin.left, 10);
    EXPECT_FLOAT_EQ(margin.top, 0);
    EXPECT_FLOAT_EQ(view->getItem(2)->getLeftInParent(), 140);
}

TEST_F(ListViewTest, PressAndReleaseInsideAnItemSelectIt)
{
    ListView* view = list();
    // Each item is a 100 x 40 holder with a button in its middle, so a press inside an item lands
    // on that item's button.
    for (int i = 0; i < 3; ++i) {
        Layout* holder = Layout::create();
        holder->setSize(LKSize(100, 40));
        holder->addChild(button(("button" + std::to_string(i)).c_str(), 40, 30, LKPoint(50, 20)));
        view->pushBackCustomItem(holder);
    }
    view->addChild(button("loose", 10, 10, LKPoint(5, 5)));
    draw(view);
    // The second item spans 110 to 150.
    LKTouch* touch = drag({ LKPoint(50, 130), LKPoint(52, 131), LKPoint(53, 129) });
    EXPECT_EQ(views->events, (std::vector<int> { LISTVIEW_ONSELECTEDITEM_START }));
    ended(touch);
    EXPECT_EQ(
        views->events, (std::vector<int> { LISTVIEW_ONSELECTEDITEM_START, LISTVIEW_ONSELECTEDITEM_END }));
    EXPECT_EQ(views->selected, (std::vector<int> { 1, 1 }));
    EXPECT_EQ(view->getCurSelectedIndex(), 1);
    EXPECT_EQ(recorder->events.back(), "button1 2");

    // Senders the list cannot place are ignored.
    views->events.clear();
    // A null sender, a child of the content that is not an item, and a widget outside the list
    // send nothing and keep the selection.
    view->interceptTouchEvent(0, nullptr, LKPoint(50, 130));
    view->interceptTouchEvent(2, static_cast<Widget*>(view->getChildByName("loose")), LKPoint(5, 5));
    view->interceptTouchEvent(0, item(5), LKPoint(5, 5));
    EXPECT_TRUE(views->events.empty());
    EXPECT_EQ(view->getCurSelectedIndex(), 1);
}

TEST_F(ListViewTest, ClonesCopyTheItemsOnly)
{
    ListView* view = list();
    view->setDirection(SCROLLVIEW_DIR_HORIZONTAL);
    view->setGravity(LISTVIEW_GRAVITY_BOTTOM);
    Widget* model = item(4);
    view->setItemModel(model);
    view->pushBackDefaultItem();
    view->pushBackCustomItem(item(1));
    view->addChild(sized("plain", 10, 10));
    // The copy keeps the same model object and the list settings, but it rebuilds only the two
    // items. The plain child is not copied, and each item is a new widget with the same name.
    auto* copy = dynamic_cast<ListView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "ListView");
    EXPECT_EQ(copy->getItemModel(), model);
    EXPECT_FLOAT_EQ(copy->getItemsMargin(), 10);
    EXPECT_EQ(copy->getGravity(), LISTVIEW_GRAVITY_BOTTOM);
    EXPECT_EQ(copy->getDirection(), SCROLLVIEW_DIR_HORIZONTAL);
    EXPECT_EQ(copy->getLayoutType(), LAYOUT_LINEAR_HORIZONTAL);
    ASSERT_EQ(copy->getItems()->count(), 2u);
    EXPECT_EQ(copy->getChildrenCount(), 2u);
    EXPECT_STREQ(copy->getItem(1)->getName(), "1");
    EXPECT_NE(copy->getItem(1), view->getItem(1));
}

} // namespace
