/*
 * Checks how a Layout places its children when it is visited: in a column or a row by linear
 * parameters, against the layout or a named sibling by relative parameters, and once per change.
 * The fixture builds each layout on the scene. Its two static helpers fetch one kind of parameter
 * from a child. at() compares a widget's position exactly and names the widget on failure. Other
 * tests cover the defaults of a new layout, its hit test, the parameters a layout type supplies,
 * and the scissor rectangles of nested clipping layouts.
 */
#include "WidgetFixture.h"

#include "base/LKArray.h"
#include "ui/Layout.h"

#include <gtest/gtest.h>

using namespace lark;
using namespace lark::ui;
using lark::testing::WidgetFixture;

namespace {

// Counts the positions it is given.
class CountingWidget : public Widget {
public:
    // Builds through init and turns off content-adapted sizing, so that setSize keeps the given
    // size, which the placement checks depend on.
    static CountingWidget* create(float width, float height)
    {
        CountingWidget* widget
            = lkCreateAutoreleased<CountingWidget>([](CountingWidget* w) { return w->init(); });
        widget->ignoreContentAdaptWithSize(false);
        widget->setSize(LKSize(width, height));
        return widget;
    }
    // Counts every call before passing the point on, so a test can tell how many times the layout
    // placed this widget. The using declaration below keeps the base overloads visible, which this
    // override would otherwise hide.
    void setPosition(const LKPoint& position) override
    {
        ++placed;
        Widget::setPosition(position);
    }
    using LKNode::setPosition;
    // Number of setPosition(const LKPoint&) calls so far; tests zero it themselves before they
    // count.
    int placed = 0;
};

// Adds a layout builder and parameter accessors to WidgetFixture; each layout it makes hangs on
// the fixture's scene.
class LayoutTest : public WidgetFixture {
protected:
    // Size and type are set before the layout joins the scene; its children are placed only when
    // it is visited.
    Layout* layout(float width, float height, LayoutType type)
    {
        Layout* layout = Layout::create();
        layout->setSize(LKSize(width, height));
        layout->setLayoutType(type);
        scene->addChild(layout);
        return layout;
    }

    // The cast trusts the key, so it suits only a widget that has a linear parameter; a linear
    // layout supplies one once the widget is its child.
    static LinearLayoutParameter* linearOf(Widget* widget)
    {
        return static_cast<LinearLayoutParameter*>(widget->getLayoutParameter(LAYOUT_PARAMETER_LINEAR));
    }

    // Same lookup for the relative kind; the tests call it only on children of a relative layout.
    static RelativeLayoutParameter* relativeOf(Widget* widget)
    {
        return static_cast<RelativeLayoutParameter*>(widget->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE));
    }

    // A relative child of the layout: its align, the name it goes by and the one it is placed against.
    Widget* relativeChild(Layout* parent, float width, float height, RelativeAlign align,
        const char* name = "", const char* against = "", Margin margin = Margin())
    {
        // The child is added before its parameter is fetched, so relativeOf finds the parameter
        // the relative layout has supplied.
        Widget* child = sized(name, width, height);
        parent->addChild(child);
        RelativeLayoutParameter* parameter = relativeOf(child);
        parameter->setAlign(align);
        parameter->setRelativeName(name);
        // The target is matched against the relative names of siblings; a name no sibling has
        // leaves the child unresolved, as MissingAndCircularReferences shows.
        parameter->setRelativeToWidgetName(against);
        parameter->setMargin(margin);
        return child;
    }
};

::testing::AssertionResult at(Widget* widget, float x, float y)
{
    // Exact comparison: a position off by any fraction fails, and the message gives the widget's
    // name with both points.
    const LKPoint& p = widget->getPosition();
    if (p.equals(LKPoint(x, y)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << widget->getName() << " at (" << p.x << ", " << p.y << "), not (" << x << ", " << y << ")";
}

TEST_F(LayoutTest, NewLayoutState)
{
    Layout* fresh = Layout::create();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->getAnchorPoint().equals(LKPointZero));
    EXPECT_TRUE(fresh->getSize().equals(LKSizeZero));
    EXPECT_FALSE(fresh->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(fresh->getLayoutType(), LAYOUT_ABSOLUTE);
    EXPECT_FALSE(fresh->isClippingEnabled());
    EXPECT_EQ(fresh->getClippingType(), LAYOUT_CLIPPING_STENCIL);
    EXPECT_EQ(fresh->getBackGroundColorType(), LAYOUT_COLOR_NONE);
    EXPECT_EQ(fresh->getBackGroundImageRenderer(), nullptr);
    EXPECT_EQ(fresh->getColorRenderer(), nullptr);
    EXPECT_TRUE(fresh->getBackGroundColorVector().equals(LKPoint(0, -1)));
    EXPECT_EQ(fresh->getWidgetType(), WidgetTypeContainer);
    EXPECT_EQ(fresh->getDescription(), "Layout");
    // setSize on a layout also writes the node's content size, which is read here through the
    // qualified base call rather than the widget getter.
    fresh->setSize(LKSize(30, 40));
    EXPECT_TRUE(fresh->LKNode::getContentSize().equals(LKSize(30, 40))) << "the node takes the size too";
}

// With the anchor in the middle, the 50 x 50 box centred on (10, 10) covers -15 to 35 on each
// axis. Both edges count as hits, and x 36 falls outside.
TEST_F(LayoutTest, HitTestIgnoresTheAnchor)
{
    Layout* box = layout(50, 50, LAYOUT_ABSOLUTE);
    box->setPosition(LKPoint(10, 10));
    box->setAnchorPoint(LKPoint(0.5f, 0.5f));
    EXPECT_TRUE(box->hitTest(LKPoint(-15, -15)));
    EXPECT_TRUE(box->hitTest(LKPoint(35, 35)));
    EXPECT_FALSE(box->hitTest(LKPoint(36, 10)));
}

// Two 20 x 30 children with a top margin of 5 in a 100-high column. The first child's top is 95,
// so its centre is at 80. The second starts 5 below the first's bottom at 65, so its centre is at
// 45. x is the half width, 10.
TEST_F(LayoutTest, VerticalLine)
{
    Layout* column = layout(100, 100, LAYOUT_LINEAR_VERTICAL);
    Widget* first = sized("first", 20, 30);
    Widget* second = sized("second", 20, 30);
    column->addChild(first);
    column->addChild(second);
    linearOf(first)->setMargin(Margin(0, 5, 0, 0));
    linearOf(second)->setMargin(Margin(0, 5, 0, 0));
    column->visit();
    EXPECT_TRUE(at(first, 10, 80));
    EXPECT_TRUE(at(second, 10, 45));

    const struct {
        LinearGravity gravity;
        float x;
    } gravities[] = {
        { LINEAR_GRAVITY_NONE, 13 },
        { LINEAR_GRAVITY_LEFT, 13 },
        { LINEAR_GRAVITY_CENTER_HORIZONTAL, 53 },
        { LINEAR_GRAVITY_RIGHT, 93 },
    };
    // Each case gives the first child a left margin of 3 and no top margin, so y is 100 - 15 = 85.
    // x is the gravity's spot plus 3: 10 + 3 for left or no gravity, 50 + 3 centred, and 90 + 3 on
    // the right.
    for (const auto& g : gravities) {
        linearOf(first)->setGravity(g.gravity);
        linearOf(first)->setMargin(Margin(3, 0, 0, 0));
        // The request makes the next visit lay the column out again with the edited parameter.
        column->requestDoLayout();
        column->visit();
        EXPECT_TRUE(at(first, g.x, 85)) << g.gravity;
    }
}

TEST_F(LayoutTest, HorizontalLine)
{
    Layout* row = layout(100, 100, LAYOUT_LINEAR_HORIZONTAL);
    Widget* first = sized("first", 30, 20);
    Widget* second = sized("second", 30, 20);
    row->addChild(first);
    row->addChild(second);
    // Bottom gravity: the bottom margin is ignored and the top margin still counts.
    linearOf(first)->setGravity(LINEAR_GRAVITY_BOTTOM);
    // Margins run left, top, right, bottom; here the child is 30 x 20. x is 2 + 15 = 17 and y is
    // 10 - 4 = 6. The second child starts after the first's right edge 32 and its right margin 5,
    // so its centre is at 37 + 15 = 52. With no gravity it hangs from the top at 100 - 10 = 90.
    linearOf(first)->setMargin(Margin(2, 4, 5, 10));
    row->visit();
    EXPECT_TRUE(at(first, 17, 6));
    EXPECT_TRUE(at(second, 52, 90));

    linearOf(second)->setGravity(LINEAR_GRAVITY_CENTER_VERTICAL);
    row->requestDoLayout();
    row->visit();
    EXPECT_TRUE(at(second, 52, 50));
}

TEST_F(LayoutTest, AlignmentsAgainstTheLayout)
{
    // A 40 x 20 child in a 200 x 100 layout with margins left 1, top 2, right 3 and bottom 4. Left
    // gives 1 + 20 = 21, right 200 - 3 - 20 = 177, top 100 - 2 - 10 = 88 and bottom 4 + 10 = 14.
    // Centred axes take no margin, and no align places the child as top left. The last case casts
    // a bare number to the align type and expects the origin.
    const Margin margin(1, 2, 3, 4);
    const struct {
        RelativeAlign align;
        float x, y;
    } cases[] = {
        { RELATIVE_ALIGN_NONE, 21, 88 },
        { RELATIVE_ALIGN_PARENT_TOP_LEFT, 21, 88 },
        { RELATIVE_ALIGN_PARENT_TOP_CENTER_HORIZONTAL, 100, 88 },
        { RELATIVE_ALIGN_PARENT_TOP_RIGHT, 177, 88 },
        { RELATIVE_ALIGN_PARENT_LEFT_CENTER_VERTICAL, 21, 50 },
        { RELATIVE_CENTER_IN_PARENT, 100, 50 },
        { RELATIVE_ALIGN_PARENT_RIGHT_CENTER_VERTICAL, 177, 50 },
        { RELATIVE_ALIGN_PARENT_LEFT_BOTTOM, 21, 14 },
        { RELATIVE_ALIGN_PARENT_BOTTOM_CENTER_HORIZONTAL, 100, 14 },
        { RELATIVE_ALIGN_PARENT_RIGHT_BOTTOM, 177, 14 },
        { static_cast<RelativeAlign>(22), 0, 0 },
    };
    Layout* parent = layout(200, 100, LAYOUT_RELATIVE);
    for (const auto& c : cases) {
        Widget* child = relativeChild(parent, 40, 20, c.align, "", "", margin);
        parent->visit();
        EXPECT_TRUE(at(child, c.x, c.y)) << c.align;
        // Removing the child keeps a single child in the layout for each case.
        parent->removeChild(child);
    }
}

TEST_F(LayoutTest, AlignmentsAgainstASibling)
{
    // A 10 x 10 child with margins left 1, top 2, right 3 and bottom 4. Above gives 60 + 4 + 5 =
    // 69 and below 40 - 2 - 5 = 33. Left of gives 80 - 3 - 5 = 72 and right of 120 + 1 + 5 = 126.
    // Left-aligned gives 80 + 1 + 5 = 86, right-aligned 120 - 3 - 5 = 112, top-aligned 60 - 2 - 5
    // = 53 and bottom-aligned 40 + 4 + 5 = 49.
    const Margin margin(1, 2, 3, 4);
    // The sibling is centred: left 80, right 120, bottom 40, top 60.
    const struct {
        RelativeAlign align;
        float x, y;
    } cases[] = {
        { RELATIVE_LOCATION_ABOVE_LEFTALIGN, 86, 69 },
        { RELATIVE_LOCATION_ABOVE_CENTER, 100, 69 },
        { RELATIVE_LOCATION_ABOVE_RIGHTALIGN, 112, 69 },
        { RELATIVE_LOCATION_LEFT_OF_TOPALIGN, 72, 53 },
        { RELATIVE_LOCATION_LEFT_OF_CENTER, 72, 50 },
        { RELATIVE_LOCATION_LEFT_OF_BOTTOMALIGN, 72, 49 },
        { RELATIVE_LOCATION_RIGHT_OF_TOPALIGN, 126, 53 },
        { RELATIVE_LOCATION_RIGHT_OF_CENTER, 126, 50 },
        { RELATIVE_LOCATION_RIGHT_OF_BOTTOMALIGN, 126, 49 },
        { RELATIVE_LOCATION_BELOW_LEFTALIGN, 86, 33 },
        { RELATIVE_LOCATION_BELOW_CENTER, 100, 33 },
        { RELATIVE_LOCATION_BELOW_RIGHTALIGN, 112, 33 },
    };
    Layout* parent = layout(200, 100, LAYOUT_RELATIVE);
    for (const auto& c : cases) {
        // The child comes first, so it waits one sweep for its sibling.
        Widget* child = relativeChild(parent, 10, 10, c.align, "child", "centre", margin);
        Widget* centre = relativeChild(parent, 40, 20, RELATIVE_CENTER_IN_PARENT, "centre");
        parent->visit();
        EXPECT_TRUE(at(centre, 100, 50));
        EXPECT_TRUE(at(child, c.x, c.y)) << c.align;
        // Both children go before the next case, so each name appears once in the layout.
        parent->removeAllChildren();
    }
}

// The targets here are absent, point back at each other or point at the child itself, so they stay
// unresolved. One visit places each child at the origin, moved only by the margin its align uses:
// 4 right, 6 up, 3 left and 2 down, and 1 right and 1 down.
TEST_F(LayoutTest, MissingAndCircularReferences)
{
    Layout* parent = layout(200, 100, LAYOUT_RELATIVE);
    Widget* lost = relativeChild(
        parent, 10, 10, RELATIVE_LOCATION_RIGHT_OF_CENTER, "lost", "nobody", Margin(4, 0, 0, 0));
    Widget* d = relativeChild(parent, 10, 10, RELATIVE_LOCATION_ABOVE_CENTER, "d", "e", Margin(0, 0, 0, 6));
    Widget* e
        = relativeChild(parent, 10, 10, RELATIVE_LOCATION_LEFT_OF_TOPALIGN, "e", "d", Margin(0, 2, 3, 0));
    Widget* self = relativeChild(
        parent, 10, 10, RELATIVE_LOCATION_BELOW_LEFTALIGN, "self", "self", Margin(1, 1, 0, 0));
    parent->visit();
    EXPECT_TRUE(at(lost, 4, 0));
    EXPECT_TRUE(at(d, 0, 6));
    EXPECT_TRUE(at(e, -3, -2));
    EXPECT_TRUE(at(self, 1, -1));
}

TEST_F(LayoutTest, ChildrenArePlacedOncePerChangeAtTheNextVisit)
{
    Layout* column = layout(100, 100, LAYOUT_LINEAR_VERTICAL);
    CountingWidget* first = CountingWidget::create(10, 10);
    CountingWidget* second = CountingWidget::create(10, 10);
    column->addChild(first);
    column->addChild(second);
    // The counts restart here, so only placements made by visits are counted.
    first->placed = second->placed = 0;
    EXPECT_TRUE(first->getPosition().equals(LKPointZero)) << "nothing moves before the visit";
    column->visit();
    // The second visit finds nothing changed, so each child is placed once. The 10 x 10 first
    // child sits half its size in from the top left, at (5, 95).
    column->visit();
    EXPECT_EQ(first->placed, 1);
    EXPECT_EQ(second->placed, 1);
    EXPECT_TRUE(at(first, 5, 95));

    const struct {
        const char* change;
        void (*apply)(Layout*, Widget*);
    } changes[] = {
        { "request", [](Layout* l, Widget*) { l->requestDoLayout(); } },
        { "size", [](Layout* l, Widget*) { l->setSize(LKSize(100, 200)); } },
        { "new child", [](Layout* l, Widget*) { l->addChild(Widget::create()); } },
        { "removed child", [](Layout* l, Widget* w) { l->removeChild(w); } },
        { "layout type", [](Layout* l, Widget*) { l->setLayoutType(LAYOUT_LINEAR_VERTICAL); } },
    };
    // Each change, even setting the type the column already has, gives exactly one more placement
    // over two visits. The removed child is the plain widget that the previous case added.
    for (const auto& c : changes) {
        // The last child is the one the "new child" change adds.
        c.apply(column, static_cast<Widget*>(column->getChildren()->lastObject()));
        const int beforeVisits = first->placed;
        column->visit();
        column->visit();
        EXPECT_EQ(first->placed, beforeVisits + 1) << c.change;
    }
}

TEST_F(LayoutTest, LayoutTypeSuppliesMissingParameters)
{
    Layout* parent = layout(100, 100, LAYOUT_ABSOLUTE);
    Widget* plain = Widget::create();
    Widget* kept = Widget::create();
    RelativeLayoutParameter* own = RelativeLayoutParameter::create();
    kept->setLayoutParameter(own);
    parent->addChild(plain);
    parent->addChild(kept);
    EXPECT_EQ(plain->getLayoutParameter(LAYOUT_PARAMETER_LINEAR), nullptr);
    EXPECT_EQ(plain->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE), nullptr);
    parent->setLayoutType(LAYOUT_LINEAR_HORIZONTAL);
    EXPECT_NE(plain->getLayoutParameter(LAYOUT_PARAMETER_LINEAR), nullptr);
    parent->setLayoutType(LAYOUT_RELATIVE);
    EXPECT_NE(plain->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE), nullptr);
    EXPECT_EQ(kept->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE), own);
    // A plain node added as a child gets none and is not laid out.
    LKNode* node = LKNode::create();
    parent->addChild(node);
    // The plain node has the layout as its parent but is left out of the count, which stays at the
    // two widgets.
    EXPECT_EQ(parent->getChildrenCount(), 2u);
    EXPECT_EQ(node->getParent(), parent);
}

TEST_F(LayoutTest, NestedScissorRectanglesIntersectAndFollowMoves)
{
    Layout* outer = layout(100, 100, LAYOUT_ABSOLUTE);
    outer->setPosition(LKPoint(10, 10));
    outer->setClippingType(LAYOUT_CLIPPING_SCISSOR);
    outer->setClippingEnabled(true);
    Layout* inner = Layout::create();
    inner->setSize(LKSize(100, 100));
    inner->setPosition(LKPoint(50, 50));
    inner->setClippingType(LAYOUT_CLIPPING_SCISSOR);
    inner->setClippingEnabled(true);
    outer->addChild(inner);

    auto rectIs = [](Layout* l, float x, float y, float w, float h) -> ::testing::AssertionResult {
        const LKRect& r = l->getClippingRect();
        if (r.equals(LKRect(x, y, w, h)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << r.origin.x << "," << r.origin.y << " " << r.size.width << "x" << r.size.height;
    };
    // Both anchors are zero, so positions are corners. The outer rectangle is its own frame in
    // world points, (10, 10) and 100 x 100. The inner one starts at world (60, 60) and is cut at
    // the outer's right and top edge, 110, which leaves 50 x 50.
    EXPECT_TRUE(rectIs(outer, 10, 10, 100, 100));
    EXPECT_TRUE(rectIs(inner, 60, 60, 50, 50));
    // A moved or scrolled layout clips at its new place, and so do the layouts inside it.
    inner->setPosition(LKPoint(20, 30));
    // The inner layout at world (30, 40) reaches 130 and 140 and is cut to 110, giving 80 x 70.
    // Moving the outer layout to the origin moves the inner one by -10, and the cut stays 80 x 70
    // because the outer edge moves with it.
    EXPECT_TRUE(rectIs(inner, 30, 40, 80, 70));
    outer->setPosition(LKPoint(0, 0));
    EXPECT_TRUE(rectIs(inner, 20, 30, 80, 70));
    outer->setScale(0.5f);
    // At scale 0.5 the outer layout covers 0 to 50. The inner (20, 30) becomes world (10, 15), and
    // its scaled 50 x 50 is cut at 50, which leaves 40 x 35.
    EXPECT_TRUE(rectIs(outer, 0, 0, 50, 50));
    EXPECT_TRUE(rectIs(inner, 10, 15, 40, 35));
    // No overlap at all leaves an empty rectangle.
    outer->setScale(1);
    inner->setPosition(LKPoint(200, 0));
    // At (200, 0) the inner layout lies right of the outer frame, so the intersection has zero
    // width.
    EXPECT_EQ(inner->getClippingRect().size.width, 0);
}

} // namespace
