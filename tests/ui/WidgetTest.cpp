/*
 * Exercises the UI widget base class inside a fixture that supplies a scene, a touch event, a
 * listener recorder and helpers that build sized widgets and fingers. Most tests build a small
 * widget tree, attach it to the scene so it runs, and then check what the widget derives from its
 * parent: size and position shares, edges, hit areas and touch handling. Order matters in several
 * places, because shares are only derived once a widget runs under its parent. Other tests cover
 * press-look hooks, the split between widget children and plain nodes, cloning, and the retain
 * count of the script dictionary.
 */
#include "WidgetFixture.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "ui/Layout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lark;
using namespace lark::ui;
using lark::testing::WidgetFixture;

namespace {

// An empty subclass, so every TEST_F below is grouped under WidgetTest while reusing the fixture's
// setup.
class WidgetTest : public WidgetFixture { };

// Counts the press-look hooks and the reports passed up by child widgets.
class HookWidget : public Widget {
public:
    // Builds through the autoreleased create pattern with init as the callback, so the hook
    // counters already see what init does; PressLookHooks relies on this to find normal at 1 right
    // after creation.
    static HookWidget* create()
    {
        return lkCreateAutoreleased<HookWidget>([](HookWidget* w) { return w->init(); });
    }
    // Stores each report as "state name x", with x rounded to the nearest whole number, so tests
    // can compare exact strings such as "1 leaf 60".
    void checkChildInfo(int handleState, Widget* sender, const LKPoint& point) override
    {
        reports.push_back(std::to_string(handleState) + " " + sender->getName() + " "
            + std::to_string(std::lround(point.x)));
    }

    // Counts of each press-look hook call; the tests read them to tell which look the widget last
    // applied and how often.
    int normal = 0;
    int pressed = 0;
    int disabled = 0;
    // Reports relayed up from any widget below, oldest first.
    std::vector<std::string> reports;

protected:
    void onPressStateChangedToNormal() override { ++normal; }
    void onPressStateChangedToPressed() override { ++pressed; }
    void onPressStateChangedToDisabled() override { ++disabled; }
};

// Pins the defaults of a fresh widget; the colour check sums three channels at 255 each, 3 x 255 =
// 765, so any channel below full fails it.
TEST_F(WidgetTest, NewWidgetState)
{
    Widget* widget = Widget::create();
    ASSERT_NE(widget, nullptr);
    EXPECT_STREQ(widget->getName(), "default");
    EXPECT_TRUE(widget->getAnchorPoint().equals(LKPoint(0.5f, 0.5f)));
    EXPECT_TRUE(widget->getSize().equals(LKSizeZero));
    EXPECT_EQ(widget->getColor().r + widget->getColor().g + widget->getColor().b, 765);
    EXPECT_EQ(widget->getOpacity(), 255);
    EXPECT_TRUE(widget->isEnabled());
    EXPECT_TRUE(widget->isBright());
    EXPECT_FALSE(widget->isTouchEnabled());
    EXPECT_FALSE(widget->isFocused());
    EXPECT_TRUE(widget->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(widget->getWidgetType(), WidgetTypeWidget);
    EXPECT_EQ(widget->getDescription(), "Widget");
    // The base widget renders itself, so its virtual renderer is the widget.
    EXPECT_EQ(widget->getVirtualRenderer(), widget);
    ASSERT_NE(widget->getChildren(), nullptr);
    EXPECT_EQ(widget->getChildrenCount(), 0u);

    // Touch enabling is the widget's own: the scene never hears of it.
    scene->addChild(widget);
    // The qualified LKNode call below skips Widget's override, which shows that setTouchEnabled
    // does not switch on node-level touch.
    widget->setTouchEnabled(true);
    EXPECT_TRUE(widget->isTouchEnabled());
    EXPECT_FALSE(widget->LKNode::isTouchEnabled());
}

// A widget made with new and never initialised has no child or node lists; adding a child, a node
// or a layout parameter is dropped without crashing.
TEST_F(WidgetTest, ConstructedWithoutInitHasNoListsAndAddsNothing)
{
    Widget* raw = new Widget();
    Widget* child = Widget::create();
    EXPECT_EQ(raw->getChildren(), nullptr);
    EXPECT_EQ(raw->getNodes(), nullptr);
    EXPECT_EQ(raw->getChildrenCount(), 0u);
    EXPECT_FALSE(raw->isInitialized());
    raw->addChild(child);
    raw->addNode(LKNode::create());
    raw->setLayoutParameter(LinearLayoutParameter::create());
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(raw->LKNode::getChildrenCount(), 0u);
    EXPECT_EQ(raw->getLayoutParameter(LAYOUT_PARAMETER_LINEAR), nullptr);
    // The widget came from new rather than create, so the test drops its reference itself.
    raw->release();
}

TEST_F(WidgetTest, SizeAgainstTheParent)
{
    // Set before entering: the percentage is derived once the widget runs under its parent.
    Widget* parent = sized("parent", 200, 200);
    Widget* child = sized("child", 100, 50);
    EXPECT_TRUE(child->getSizePercent().equals(LKPointZero));
    parent->addChild(child);
    EXPECT_TRUE(child->getSizePercent().equals(LKPointZero));
    scene->addChild(parent);
    // Once running, the share is child over parent per axis: 100 / 200 = 0.5 and 50 / 200 = 0.25.
    EXPECT_TRUE(child->getSizePercent().equals(LKPoint(0.5f, 0.25f)));

    // A parent without width gives a width share of 0.
    Widget* flat = sized("flat", 0, 100);
    flat->addChild(sized("inner", 50, 50));
    scene->addChild(flat);
    // Width share is 0 because the parent is 0 wide; height share is 50 / 100 = 0.5.
    EXPECT_TRUE(flat->getChildByName("inner")->getSizePercent().equals(LKPoint(0, 0.5f)));

    // Percentage sizes follow a parent that grows.
    Widget* wide = sized("wide", 300, 100);
    Widget* half = sized("half", 1, 1);
    half->setSizeType(SIZE_PERCENT);
    half->setSizePercent(LKPoint(0.5f, 0.5f));
    wide->addChild(half);
    scene->addChild(wide);
    // SIZE_PERCENT under a 300 x 100 parent: 0.5 x 300 = 150 and 0.5 x 100 = 50.
    EXPECT_TRUE(half->getSize().equals(LKSize(150, 50))) << half->getSize().width;
    wide->setSize(LKSize(400, 100));
    // Resizing the parent re-derives the child: 0.5 x 400 = 200.
    EXPECT_TRUE(half->getSize().equals(LKSize(200, 50)));
    // While running, a new percentage applies at once.
    half->setSizePercent(LKPoint(0.25f, 1));
    // 0.25 x 400 = 100 and 1 x 100 = 100; the custom size is updated to the same value.
    EXPECT_TRUE(half->getSize().equals(LKSize(100, 100)));
    EXPECT_TRUE(half->getCustomSize().equals(LKSize(100, 100)));

    // A widget that ignores its custom size keeps it aside.
    Widget* plain = Widget::create();
    plain->setSize(LKSize(100, 50));
    EXPECT_TRUE(plain->getCustomSize().equals(LKSize(100, 50)));
    // While the widget ignores its custom size, the size it reports stays zero.
    EXPECT_TRUE(plain->getSize().equals(LKSizeZero));
    plain->ignoreContentAdaptWithSize(false);
    EXPECT_TRUE(plain->getSize().equals(LKSize(100, 50)));
}

TEST_F(WidgetTest, PositionAgainstTheParent)
{
    Widget* parent = sized("parent", 200, 100);
    Widget* child = sized("child", 10, 10);
    child->setPosition(LKPoint(50, 25));
    EXPECT_TRUE(child->getPositionPercent().equals(LKPointZero)) << "not running yet";
    parent->addChild(child);
    scene->addChild(parent);
    // Position share is position over parent size: 50 / 200 = 0.25 and 25 / 100 = 0.25.
    EXPECT_TRUE(child->getPositionPercent().equals(LKPoint(0.25f, 0.25f)));

    child->setPosition(LKPoint(100, 75));
    // A new absolute position re-derives the share: 100 / 200 = 0.5 and 75 / 100 = 0.75.
    EXPECT_TRUE(child->getPositionPercent().equals(LKPoint(0.5f, 0.75f)));
    child->setPositionPercent(LKPoint(0.1f, 0.2f));
    // Setting a share derives the position: 0.1 x 200 = 20 and 0.2 x 100 = 20.
    EXPECT_TRUE(child->getPosition().equals(LKPoint(20, 20)));

    child->setPositionType(POSITION_PERCENT);
    parent->setSize(LKSize(400, 200));
    // With POSITION_PERCENT the position follows the resize: 0.1 x 400 = 40 and 0.2 x 200 = 40.
    EXPECT_TRUE(child->getPosition().equals(LKPoint(40, 40)));

    // A parent without height resets the share instead of dividing by zero.
    child->setPositionType(POSITION_ABSOLUTE);
    parent->setSize(LKSize(400, 0));
    EXPECT_TRUE(child->getPositionPercent().equals(LKPointZero));
    // The absolute position is kept, and only the share is reset.
    EXPECT_TRUE(child->getPosition().equals(LKPoint(40, 40)));
}

// Edges come from the position minus the anchor's share of the size. For a 40 x 20 widget at (100,
// 50) with anchor (0.25, 0.5): left = 100 - 10 = 90, right = 130, bottom = 50 - 10 = 40, top = 60.
TEST_F(WidgetTest, EdgesInTheParent)
{
    Widget* widget = sized("w", 40, 20, LKPoint(100, 50));
    widget->setAnchorPoint(LKPoint(0.25f, 0.5f));
    EXPECT_FLOAT_EQ(widget->getLeftInParent(), 90);
    EXPECT_FLOAT_EQ(widget->getBottomInParent(), 40);
    EXPECT_FLOAT_EQ(widget->getRightInParent(), 130);
    EXPECT_FLOAT_EQ(widget->getTopInParent(), 60);
}

TEST_F(WidgetTest, HitTestIncludesTheEdges)
{
    // With the default anchor of 0.5, the 40 x 20 box at (100, 100) spans x 80..120 and y 90..110.
    // Both ends count as hits, and points 0.1 beyond an edge miss.
    Widget* widget = sized("w", 40, 20, LKPoint(100, 100));
    scene->addChild(widget);
    const struct {
        LKPoint point;
        bool hit;
    } cases[] = {
        { LKPoint(80, 90), true },
        { LKPoint(120, 110), true },
        { LKPoint(100, 100), true },
        { LKPoint(79.9f, 100), false },
        { LKPoint(100, 110.1f), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(widget->hitTest(c.point), c.hit) << c.point.x << "," << c.point.y;
}

// Checks the event numbers the recorder receives for each touch sequence. Begin gives 0, a move
// gives 1, a release inside gives 2, and a release outside reports 3, the same as a cancel. Moving
// out and back in before release still ends with 2.
TEST_F(WidgetTest, TouchPhasesReachTheListener)
{
    struct Step {
        char phase; // m moved, e ended, c cancelled
        float x, y;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> events;
    } cases[] = {
        { "tap", { { 'e', 100, 100 } }, { "w 0", "w 2" } },
        { "released after leaving", { { 'm', 200, 200 }, { 'e', 200, 200 } }, { "w 0", "w 1", "w 3" } },
        { "back before release", { { 'm', 200, 200 }, { 'm', 110, 105 }, { 'e', 110, 105 } },
            { "w 0", "w 1", "w 1", "w 2" } },
        { "cancelled", { { 'c', 100, 100 } }, { "w 0", "w 3" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh widget and removes it at the end, so hit and focus state do not
        // carry over to the next case.
        Widget* widget = sized("w", 40, 20, LKPoint(100, 100));
        widget->setTouchEnabled(true);
        scene->addChild(widget);
        // Cleared before listening, so only this case's events are compared.
        recorder->events.clear();
        recorder->listenTo(widget);
        LKTouch* touch = finger(1, 100, 100);
        ASSERT_TRUE(widget->onTouchBegan(touch, event));
        EXPECT_TRUE(widget->isHit());
        EXPECT_TRUE(widget->isFocused());
        for (const Step& s : c.steps) {
            moveTo(touch, s.x, s.y);
            if (s.phase == 'm')
                widget->onTouchMoved(touch, event);
            else if (s.phase == 'e')
                widget->onTouchEnded(touch, event);
            else
                widget->onTouchCancelled(touch, event);
        }
        EXPECT_EQ(recorder->events, c.events);
        // Focus is dropped however the touch ends.
        EXPECT_FALSE(widget->isFocused());
        // Touch locations come through the projection's inverse.
        EXPECT_NEAR(widget->getTouchStartPos().x, 100, 0.01);
        EXPECT_NEAR(widget->getTouchStartPos().y, 100, 0.01);
        widget->removeFromParent();
    }
}

// The leaf's touch reports pass through a plain middle widget up to the HookWidget at the top,
// carrying the leaf as sender and the touch x at each phase: 50 on begin, 60 on move, 65 on end.
TEST_F(WidgetTest, ParentsRelayTouchReports)
{
    HookWidget* top = HookWidget::create();
    Widget* middle = Widget::create();
    Widget* leaf = sized("leaf", 40, 40, LKPoint(50, 50));
    leaf->setTouchEnabled(true);
    top->addChild(middle);
    middle->addChild(leaf);
    scene->addChild(top);
    LKTouch* touch = finger(1, 50, 50);
    leaf->onTouchBegan(touch, event);
    moveTo(touch, 60, 50);
    leaf->onTouchMoved(touch, event);
    moveTo(touch, 65, 50);
    leaf->onTouchEnded(touch, event);
    EXPECT_EQ(top->reports, (std::vector<std::string> { "0 leaf 50", "1 leaf 60", "2 leaf 65" }));
    // The widget also stores the last move and end locations separately from the start.
    EXPECT_NEAR(leaf->getTouchMovePos().x, 60, 0.01);
    EXPECT_NEAR(leaf->getTouchEndPos().x, 65, 0.01);
}

// Each case rebuilds a 50 x 50 scissor-clipped layout holding a 40 x 40 widget centred at (60,
// 60), which covers 40..80. (30, 30) misses the widget, (70, 70) hits it but lies outside the
// clip's 0..50, and only (45, 45) is inside both.
TEST_F(WidgetTest, TouchesTheWidgetRefuses)
{
    // A clipping layout 50 x 50 at the origin; the widget reaches out of it.
    const struct {
        const char* name;
        bool enabled, touchEnabled;
        float x, y;
        bool taken;
    } cases[] = {
        { "disabled", false, true, 45, 45, false },
        { "touch not enabled", true, false, 45, 45, false },
        { "outside the widget", true, true, 30, 30, false },
        { "outside the clipping parent", true, true, 70, 70, false },
        { "inside both", true, true, 45, 45, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* clip = Layout::create();
        clip->setSize(LKSize(50, 50));
        clip->setClippingType(LAYOUT_CLIPPING_SCISSOR);
        clip->setClippingEnabled(true);
        Widget* widget = sized("w", 40, 40, LKPoint(60, 60));
        widget->setEnabled(c.enabled);
        widget->setTouchEnabled(c.touchEnabled);
        clip->addChild(widget);
        scene->addChild(clip);
        recorder->events.clear();
        recorder->listenTo(widget);
        // A refused touch returns false, leaves the widget unhit and sends no event; a taken one
        // sends exactly one, the begin.
        EXPECT_EQ(widget->onTouchBegan(finger(1, c.x, c.y), event), c.taken);
        EXPECT_EQ(widget->isHit(), c.taken);
        EXPECT_EQ(recorder->events.size(), c.taken ? 1u : 0u);
        clip->removeFromParent();
    }
}

TEST_F(WidgetTest, PressLookHooks)
{
    HookWidget* widget = HookWidget::create();
    // The first normal call comes from creation itself.
    EXPECT_EQ(widget->normal, 1);
    widget->setFocused(true);
    // Focusing twice runs the pressed hook once, because a repeat of the current look is skipped.
    widget->setFocused(true);
    EXPECT_EQ(widget->pressed, 1);
    widget->setFocused(false);
    EXPECT_EQ(widget->normal, 2);
    // setBright(true) re-applies the normal look even though the widget was already bright.
    widget->setBright(true);
    EXPECT_EQ(widget->normal, 3) << "bright again shows the normal look again";
    // Asking for BRIGHT_NORMAL while already normal runs no hook.
    widget->setBrightStyle(BRIGHT_NORMAL);
    EXPECT_EQ(widget->normal, 3);
    widget->setBright(false);
    EXPECT_EQ(widget->disabled, 1);
    // While not bright, focusing runs the disabled hook again instead of the pressed one.
    widget->setFocused(true);
    EXPECT_EQ(widget->disabled, 2);
    EXPECT_EQ(widget->pressed, 1);
}

// setEnabled(false) reaches grandchildren as well, but does not change brightness or run any
// press-look hook.
TEST_F(WidgetTest, DisablingReachesEveryWidgetBelowButKeepsTheirLook)
{
    Widget* top = Widget::create();
    HookWidget* leaf = HookWidget::create();
    Widget* middle = Widget::create();
    top->addChild(middle);
    middle->addChild(leaf);
    top->setEnabled(false);
    EXPECT_FALSE(middle->isEnabled());
    EXPECT_FALSE(leaf->isEnabled());
    EXPECT_TRUE(leaf->isBright());
    EXPECT_EQ(leaf->disabled, 0);
}

// A widget keeps widget children and plain nodes in separate lists. addChild with a non-widget
// node files it as a node, so the children count is 2 (a and b) and the node count is 2 (plain and
// node). Tag lookups search only their own list.
TEST_F(WidgetTest, ChildWidgetsAndPlainNodes)
{
    Widget* parent = Widget::create();
    Widget* a = sized("a", 1, 1);
    Widget* b = sized("b", 1, 1);
    LKNode* plain = LKNode::create();
    LKNode* node = LKNode::create();
    parent->addChild(a, 2, 10);
    parent->addChild(b, 1, 11);
    parent->addChild(plain, 0, 12);
    parent->addNode(node, 0, 13);

    // A node that is not a widget is kept as a plain node.
    EXPECT_EQ(parent->getChildrenCount(), 2u);
    EXPECT_EQ(parent->getNodes()->count(), 2u);
    EXPECT_EQ(parent->getChildByTag(10), a);
    EXPECT_EQ(parent->getChildByTag(12), nullptr);
    EXPECT_EQ(parent->getNodeByTag(12), plain);
    EXPECT_EQ(parent->getChildByName("b"), b);
    EXPECT_EQ(parent->getChildByName(nullptr), nullptr);

    // The widget list follows the z-order once sorted.
    EXPECT_EQ(parent->getChildren()->objectAtIndex(0), a);
    // Before sorting, the list is in insertion order; sorting by z puts b (z 1) before a (z 2).
    parent->sortAllChildren();
    EXPECT_EQ(parent->getChildren()->objectAtIndex(0), b);

    // A widget that already has a parent is refused and not listed.
    Widget* other = Widget::create();
    // a is still under parent, so other refuses it.
    other->addChild(a);
    EXPECT_EQ(other->getChildrenCount(), 0u);

    parent->removeNodeByTag(13);
    EXPECT_EQ(node->getParent(), nullptr);
    // removeChild also finds a plain node and takes it out of the node list.
    parent->removeChild(plain);
    EXPECT_EQ(parent->getNodes()->count(), 0u);

    parent->addNode(node);
    // removeAllChildren detaches widgets only; plain nodes stay attached.
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(node->getParent(), parent) << "plain nodes stay";

    parent->addChild(a);
    a->removeFromParent();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    parent->addChild(b, 0, 4);
    // Removal by tag with cleanup empties the widget list.
    parent->removeChildByTag(4, true);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    parent->removeAllNodes();
    EXPECT_EQ(parent->getNodes()->count(), 0u);
}

// The clone copies name, tags, size, position, colour, opacity, scale, touch flag, a new layout
// parameter with the same values, and the widget subtree as new objects. Plain nodes are not
// copied, and neither is the listener.
TEST_F(WidgetTest, CloneCopiesPropertiesAndChildrenButNotTheListener)
{
    Widget* model = sized("model", 30, 20, LKPoint(5, 6));
    model->setTag(7);
    model->setActionTag(3);
    model->setColor(lkColor3B { 1, 2, 3 });
    model->setOpacity(40);
    model->setTouchEnabled(true);
    model->setScaleX(2);
    LinearLayoutParameter* parameter = LinearLayoutParameter::create();
    parameter->setGravity(LINEAR_GRAVITY_RIGHT);
    parameter->setMargin(Margin(1, 2, 3, 4));
    model->setLayoutParameter(parameter);
    Widget* kid = sized("kid", 1, 1);
    kid->addChild(sized("grandkid", 1, 1));
    model->addChild(kid);
    model->addNode(LKNode::create());
    recorder->listenTo(model);

    Widget* copy = model->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getName(), "model");
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getActionTag(), 3);
    EXPECT_TRUE(copy->getSize().equals(LKSize(30, 20)));
    EXPECT_TRUE(copy->getPosition().equals(LKPoint(5, 6)));
    EXPECT_EQ(copy->getColor().b, 3);
    EXPECT_EQ(copy->getOpacity(), 40);
    EXPECT_EQ(copy->getScaleX(), 2);
    EXPECT_TRUE(copy->isTouchEnabled());
    ASSERT_NE(copy->getChildByName("kid"), nullptr);
    EXPECT_NE(copy->getChildByName("kid"), kid);
    EXPECT_NE(copy->getChildByName("kid")->getChildByName("grandkid"), nullptr);
    EXPECT_EQ(copy->getNodes()->count(), 0u);
    auto* copied = dynamic_cast<LinearLayoutParameter*>(copy->getLayoutParameter(LAYOUT_PARAMETER_LINEAR));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, parameter);
    EXPECT_EQ(copied->getGravity(), LINEAR_GRAVITY_RIGHT);
    EXPECT_EQ(copied->getMargin().bottom, 4);

    scene->addChild(copy);
    // (5, 6) is the centre of the copy, so the touch is taken, yet the recorder hears nothing
    // because the listener was not copied.
    EXPECT_TRUE(copy->onTouchBegan(finger(1, 5, 6), event));
    EXPECT_TRUE(recorder->events.empty());

    Layout* layout = Layout::create();
    layout->setLayoutType(LAYOUT_RELATIVE);
    // Cloning a Layout yields a Layout that keeps its layout type.
    Widget* layoutCopy = layout->clone();
    ASSERT_NE(dynamic_cast<Layout*>(layoutCopy), nullptr);
    EXPECT_EQ(static_cast<Layout*>(layoutCopy)->getLayoutType(), LAYOUT_RELATIVE);
}

// Setting the dictionary retains it once, and setting null releases it back to the starting count.
TEST_F(WidgetTest, ScriptDictionaryIsRetained)
{
    Widget* widget = Widget::create();
    LKDictionary* dictionary = LKDictionary::create();
    const unsigned int count = dictionary->retainCount();
    widget->setScriptObjectDict(dictionary);
    EXPECT_EQ(dictionary->retainCount(), count + 1);
    widget->setScriptObjectDict(nullptr);
    EXPECT_EQ(dictionary->retainCount(), count);
}

} // namespace
