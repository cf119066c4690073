/*
 * Tests the touch group, which holds widgets under a root widget and routes single touches to
 * them. The widget drawn last under a point takes the touch and then gets its moves and its end. A
 * touch that no widget takes goes on to the nodes below. Each widget that took a touch ends once,
 * even if it was removed from the tree in the meantime. BelowNode and EndCountingWidget count what
 * reaches them. The fixture adds 40x40 recorded widgets to the group, and tap visits the scene
 * first, because hit order uses the drawing numbers that a visit assigns.
 */
#include "WidgetFixture.h"

#include "ui/TouchGroup.h"

#include <gtest/gtest.h>

using namespace lark;
using namespace lark::ui;
using lark::testing::WidgetFixture;

namespace {

// A window-sized touch target under the touch group, to see what the group lets through.
class BelowNode : public LKNode {
public:
    static BelowNode* create()
    {
        BelowNode* node = lkCreateAutoreleased<BelowNode>([](BelowNode* n) { return n->init(); });
        // The 480x320 size covers every point the tests touch, so any touch the group passes on
        // lands here.
        node->setContentSize(LKSize(480, 320));
        return node;
    }
    bool lkTouchBegan(LKTouch*, LKEvent*) override
    {
        // Claims every touch it is offered, so a touch the group passes on shows up as a count.
        ++began;
        return true;
    }
    int began = 0;
};

// Counts the ends it is sent.
class EndCountingWidget : public Widget {
public:
    static EndCountingWidget* create()
    {
        return lkCreateAutoreleased<EndCountingWidget>([](EndCountingWidget* w) { return w->init(); });
    }
    void onTouchEnded(LKTouch* touch, LKEvent* event) override
    {
        // Counts before calling the base, so a second end would show even if the base ignored it.
        ++ended;
        Widget::onTouchEnded(touch, event);
    }
    int ended = 0;
};

class TouchGroupTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        group = TouchGroup::create();
        scene->addChild(group);
    }

    // Gives the widget a fixed 40x40 size, enables touch, records its events under its name and
    // puts it under the group's root; a widget passed in replaces the new one, so counting
    // subclasses are set up the same way.
    Widget* touchable(const char* name, float x, float y, Widget* widget = nullptr)
    {
        if (!widget)
            widget = Widget::create();
        widget->ignoreContentAdaptWithSize(false);
        widget->setSize(LKSize(40, 40));
        widget->setPosition(LKPoint(x, y));
        widget->setName(name);
        widget->setTouchEnabled(true);
        recorder->listenTo(widget);
        group->addWidget(widget);
        return widget;
    }

    // Touches in drawing order need the drawing numbers of a visit.
    void tap(float x, float y)
    {
        scene->visit();
        LKTouch* touch = finger(1, x, y);
        began(touch);
        ended(touch);
    }

    TouchGroup* group = nullptr;
};

TEST_F(TouchGroupTest, TheWidgetOnTopTakesTheTouch)
{
    touchable("under", 100, 100);
    touchable("over", 110, 110);
    // (105, 105) lies in both boxes and goes to "over", which was added later and so is drawn on
    // top; (85, 85) lies in "under" alone.
    tap(105, 105);
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "over 0", "over 2" }));
    recorder->events.clear();
    tap(85, 85);
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "under 0", "under 2" }));
}

TEST_F(TouchGroupTest, MovesReachTheWidgetThatTookTheTouch)
{
    touchable("w", 100, 100);
    scene->visit();
    LKTouch* touch = finger(1, 100, 100);
    began(touch);
    // The move to (300, 300) lies outside the widget but is still sent to it, because the widget
    // that took a touch keeps it until the end; this gives the two "w 1" entries.
    moved(touch, 300, 300);
    moved(touch, 101, 101);
    ended(touch);
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "w 0", "w 1", "w 1", "w 2" }));
}

TEST_F(TouchGroupTest, ATouchOnNoWidgetGoesOnToTheNodesBelow)
{
    // Drawn before the group, so asked after it.
    BelowNode* below = BelowNode::create();
    // Z order -1 draws the node before the group, so the group is asked first and the node only
    // gets touches the group refuses.
    scene->addChild(below, -1);
    below->setTouchEnabled(true);
    touchable("w", 100, 100);

    // (300, 300) misses the widget, so the group refuses the touch and the node counts one began.
    tap(300, 300);
    EXPECT_EQ(below->began, 1);
    EXPECT_TRUE(recorder->events.empty());
    tap(100, 100);
    EXPECT_EQ(below->began, 1) << "a touch a widget took is not passed on";
    // The widget's began and ended are the only two events; the node never saw the touch.
    EXPECT_EQ(recorder->events.size(), 2u);
}

TEST_F(TouchGroupTest, EveryTakerEndsOnceEvenWhenRemovedMeanwhile)
{
    EndCountingWidget* leaving = EndCountingWidget::create();
    touchable("leaving", 100, 100, leaving);
    recorder->onEvent = [](Widget* sender, TouchEventType type) {
        if (type == TOUCH_EVENT_MOVED)
            sender->removeFromParent();
    };
    scene->visit();
    LKTouch* touch = finger(1, 100, 100);
    began(touch);
    moved(touch, 105, 105);
    EXPECT_EQ(leaving->getParent(), nullptr);
    ended(touch);
    // The move listener took the widget out of the tree, yet the group still ends it exactly once
    // and the listener records code 2.
    EXPECT_EQ(leaving->ended, 1);
    EXPECT_EQ(recorder->events.back(), "leaving 2");

    // Two takers found by hand: each ends once and the list is empty afterwards.
    recorder->onEvent = nullptr;
    EndCountingWidget* one = EndCountingWidget::create();
    EndCountingWidget* two = EndCountingWidget::create();
    touchable("one", 100, 100, one);
    touchable("two", 300, 100, two);
    scene->visit();
    // Two began touches without an end between them leave both widgets listed as takers.
    EXPECT_TRUE(group->lkTouchBegan(finger(2, 100, 100), event));
    EXPECT_TRUE(group->lkTouchBegan(finger(3, 300, 100), event));
    // Ending only the last finger ends both takers, not just the one under it.
    group->lkTouchEnded(fingers.back(), event);
    EXPECT_EQ(one->ended, 1);
    EXPECT_EQ(two->ended, 1);
    // A second end finds the list empty and ends no one again.
    group->lkTouchEnded(fingers.back(), event);
    EXPECT_EQ(one->ended, 1);
}

TEST_F(TouchGroupTest, AListenerMayRemoveItsWidgetWhenTheTouchBegins)
{
    touchable("gone", 100, 100);
    recorder->onEvent = [](Widget* sender, TouchEventType type) {
        if (type == TOUCH_EVENT_BEGAN)
            sender->removeFromParent();
    };
    tap(100, 100);
    // Removing the widget on began still lets the listener get the end, code 2, and leaves the
    // root with no children.
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "gone 0", "gone 2" }));
    EXPECT_EQ(group->getRootWidget()->getChildrenCount(), 0u);
}

TEST_F(TouchGroupTest, WidgetsUnderTheRoot)
{
    Widget* root = group->getRootWidget();
    ASSERT_NE(root, nullptr);
    root->setTag(5);
    Widget* a = touchable("a", 10, 10);
    a->setTag(6);
    Widget* b = Widget::create();
    b->setName("b");
    a->addChild(b);
    // A tag search starts at the root itself, so tag 5 returns the root.
    EXPECT_EQ(group->getWidgetByTag(5), root);
    EXPECT_EQ(group->getWidgetByTag(6), a);
    // b was added straight under a, not through addWidget, and is still found by name.
    EXPECT_EQ(group->getWidgetByName("b"), b);
    EXPECT_EQ(group->getWidgetByName("nobody"), nullptr);
    group->removeWidget(a);
    EXPECT_EQ(a->getParent(), nullptr);
    group->addWidget(a);
    // clear removes every widget under the root but keeps the root.
    group->clear();
    EXPECT_EQ(root->getChildrenCount(), 0u);

    EXPECT_TRUE(group->isTouchEnabled());
    EXPECT_EQ(group->getTouchMode(), kLKTouchesOneByOne);
    group->removeFromParent();
    // Leaving the scene turns touch off.
    EXPECT_FALSE(group->isTouchEnabled());

    // Built with new instead of create, the group has no root widget; addWidget still returns, and
    // the group refuses the touch.
    TouchGroup* raw = new TouchGroup();
    EXPECT_EQ(raw->getRootWidget(), nullptr);
    raw->addWidget(a);
    EXPECT_FALSE(raw->lkTouchBegan(finger(1, 10, 10), event));
    raw->release();
}

} // namespace
