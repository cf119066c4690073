/*
 * Checks a scroll view's inner container as it is jumped, stepped, dragged, flung and scrolled
 * over time, along with the events each motion sends. Views are shown under the running touch
 * group by the fixture, most through `tall`, a 100 x 200 view over 100 x 500 content starting at
 * the top. Touches go through the scene with `drag` or `finger`, `began`, `moved` and `ended`, and
 * time moves in frames of 1/60 s through `advance`. The shared recorder `views` collects scroll
 * events in the order sent.
 */
#include "ScrollFixture.h"

#include "base/LKArray.h"
#include "ui/ScrollInnerContainer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace lark;
using namespace lark::ui;
using lark::testing::ScrollFixture;

namespace {

class ScrollViewTest : public ScrollFixture {
protected:
    // A vertical view of 100 x 200 over content of 100 x 500, at the top, listened to.
    ScrollView* tall(float contentHeight = 500.0f)
    {
        ScrollView* view = ScrollView::create();
        // Taller content is placed with its top at the view's top: 200 - 500 = -300.
        view->setInnerContainerSize(LKSize(100, contentHeight));
        show(view, 100, 200);
        view->addEventListenerScrollView(
            views, scrollvieweventselector(lark::testing::ViewEventRecorder::onScroll));
        return view;
    }

    // The inner container's position: y -300 at the top of the default content, 0 at the bottom.
    static LKPoint inner(ScrollView* view) { return view->getInnerContainer()->getPosition(); }
};

TEST_F(ScrollViewTest, ContentGoesIntoTheInnerContainer)
{
    ScrollView* view = tall();
    Widget* child = sized("child", 10, 10);
    LKNode* node = LKNode::create();
    // Children and nodes added to the view land in its inner container with their z-order and tag.
    view->addChild(child, 2, 7);
    view->addNode(node, 0, 9);
    Layout* container = view->getInnerContainer();
    EXPECT_EQ(child->getParent(), container);
    EXPECT_EQ(view->getChildren(), container->getChildren());
    // Nodes are kept apart from widget children, so only the widget is counted.
    EXPECT_EQ(view->getChildrenCount(), 1u);
    EXPECT_EQ(view->getChildByTag(7), child);
    EXPECT_EQ(view->getChildByName("child"), child);
    EXPECT_EQ(view->getNodeByTag(9), node);
    // The inner container has z-order 1 and tag 1 and takes no touches; the view takes them.
    EXPECT_EQ(container->getZOrder(), 1);
    EXPECT_EQ(container->getTag(), 1);
    EXPECT_FALSE(container->isTouchEnabled());
    EXPECT_TRUE(view->isTouchEnabled());
    EXPECT_TRUE(view->isClippingEnabled());

    view->setLayoutType(LAYOUT_LINEAR_VERTICAL);
    // The layout type is forwarded to the inner container.
    EXPECT_EQ(container->getLayoutType(), LAYOUT_LINEAR_VERTICAL);
    EXPECT_EQ(view->getLayoutType(), LAYOUT_LINEAR_VERTICAL);
    view->removeNode(node);
    view->removeChild(child);
    EXPECT_EQ(view->getChildrenCount(), 0u);
    EXPECT_EQ(container->getNodes()->count(), 0u);
    EXPECT_EQ(view->getDescription(), "ScrollView");

    // Percentages of the content's children follow the visible area.
    Widget* half = Widget::create();
    half->ignoreContentAdaptWithSize(false);
    half->setSizeType(SIZE_PERCENT);
    half->setSizePercent(LKPoint(0.5f, 0.5f));
    view->addChild(half);
    // Half of the 100 x 200 view, not of the 500-tall content: 50 x 100.
    EXPECT_TRUE(half->getSize().equals(LKSize(50, 100)));
}

TEST_F(ScrollViewTest, SizesJumpsAndTheirLimits)
{
    ScrollView* view = tall();
    EXPECT_TRUE(inner(view).equals(LKPoint(0, -300)));
    // Each jump starts where the previous case left the content. Over 300 points of travel, 50 %
    // gives -300 + 150 = -150, 150 % gives 150 unlimited, and -50 % would give -450 but stops at
    // -300. Corner and point jumps need both directions, so this vertical view stays at -300.
    const struct {
        const char* name;
        std::function<void(ScrollView*)> jump;
        LKPoint expected;
    } cases[] = {
        { "half way", [](ScrollView* v) { v->jumpToPercentVertical(50); }, LKPoint(0, -150) },
        { "bottom", [](ScrollView* v) { v->jumpToBottom(); }, LKPoint(0, 0) },
        { "top", [](ScrollView* v) { v->jumpToTop(); }, LKPoint(0, -300) },
        { "below the bottom is kept", [](ScrollView* v) { v->jumpToPercentVertical(150); }, LKPoint(0, 150) },
        { "above the top is limited", [](ScrollView* v) { v->jumpToPercentVertical(-50); },
            LKPoint(0, -300) },
        { "a corner needs both directions", [](ScrollView* v) { v->jumpToBottomLeft(); }, LKPoint(0, -300) },
        { "so does a point", [](ScrollView* v) { v->jumpToPercentBothDirection(LKPoint(0, 100)); },
            LKPoint(0, -300) },
    };
    for (const auto& c : cases) {
        c.jump(view);
        EXPECT_TRUE(inner(view).equals(c.expected)) << c.name << ": " << inner(view).y;
    }
    // Corner and both-direction scrolls start nothing on a vertical view.
    view->scrollToBottomRight(1, false);
    view->scrollToPercentBothDirection(LKPoint(50, 50), 1, true);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_TRUE(views->events.empty()) << "jumps send nothing";

    // Larger content keeps its top at the view's top; smaller is raised to the view.
    view->jumpToTop();
    view->setInnerContainerSize(LKSize(100, 800));
    // 800 tall gives 200 - 800 = -600, top still at 200.
    EXPECT_TRUE(inner(view).equals(LKPoint(0, -600)));
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getTopInParent(), 200);
    view->setInnerContainerSize(LKSize(40, 50));
    // Content smaller than the view grows to the view's 100 x 200 and sits at the origin.
    EXPECT_TRUE(view->getInnerContainerSize().equals(LKSize(100, 200)));
    EXPECT_TRUE(inner(view).equals(LKPointZero));
}

TEST_F(ScrollViewTest, StepsStopAtTheEndsWithTheirEvents)
{
    ScrollView* view = tall();
    // A step of 50 within range moves the content from -300 to -250 and returns true.
    EXPECT_TRUE(view->scrollChildren(0, 50));
    EXPECT_EQ(views->events, (std::vector<int> { SCROLLVIEW_EVENT_SCROLLING }));
    EXPECT_FLOAT_EQ(inner(view).y, -250);

    views->events.clear();
    // 400 more would reach 150; the step stops at 0, returns false and adds the bottom event.
    EXPECT_FALSE(view->scrollChildren(0, 400));
    EXPECT_EQ(
        views->events, (std::vector<int> { SCROLLVIEW_EVENT_SCROLLING, SCROLLVIEW_EVENT_SCROLL_TO_BOTTOM }));
    EXPECT_FLOAT_EQ(inner(view).y, 0);

    // With bounce the content goes a third of the view past an end.
    view->setBounceEnabled(true);
    view->jumpToTop();
    EXPECT_FALSE(view->scrollChildren(0, -150));
    // A third of 200 is about 66.7, so the step of -150 stops at 200 - 66.7.
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getTopInParent(), 200 - 200 / 3.0f);
    view->jumpToBottom();
    EXPECT_FALSE(view->scrollChildren(0, 150));
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getBottomInParent(), 200 / 3.0f);

    // Content no taller than the view meets both ends: the top test comes last and wins.
    view->setBounceEnabled(false);
    view->getInnerContainer()->setSize(LKSize(100, 100));
    view->getInnerContainer()->setPosition(LKPoint(0, 10));
    views->events.clear();
    EXPECT_FALSE(view->scrollChildren(0, 10));
    EXPECT_EQ(views->events,
        (std::vector<int> {
            SCROLLVIEW_EVENT_SCROLLING, SCROLLVIEW_EVENT_SCROLL_TO_BOTTOM, SCROLLVIEW_EVENT_SCROLL_TO_TOP }));
    // The top test places the top at the view's top, 200.
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getTopInParent(), 200);

    // Without a direction nothing moves, but the scrolling event still goes out.
    view->setDirection(SCROLLVIEW_DIR_NONE);
    views->events.clear();
    const LKPoint before = inner(view);
    // With no direction the step still returns true while the container keeps its place.
    EXPECT_TRUE(view->scrollChildren(30, 30));
    EXPECT_TRUE(inner(view).equals(before));
    EXPECT_EQ(views->events, (std::vector<int> { SCROLLVIEW_EVENT_SCROLLING }));
}

TEST_F(ScrollViewTest, ADragPastAnEndBouncesBackIn02Seconds)
{
    ScrollView* view = tall();
    // Dragging the content down past its top leaves it at -300 when bounce is off.
    LKTouch* touch = drag({ LKPoint(50, 160), LKPoint(50, 100) });
    ended(touch);
    EXPECT_FLOAT_EQ(inner(view).y, -300) << "without bounce the top stays put";
    EXPECT_FALSE(view->isBouncing());

    view->setBounceEnabled(true);
    views->events.clear();
    touch = drag({ LKPoint(50, 190), LKPoint(50, 90) });
    // The 100-point drag is held to a third of the view, 66.7 points past the top.
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getTopInParent(), 200 - 200 / 3.0f);
    ended(touch);
    ASSERT_TRUE(view->isBouncing());
    EXPECT_EQ(views->count(SCROLLVIEW_EVENT_SCROLL_TO_TOP), 2) << "while dragged and when released";
    // 11 frames, about 0.183 s, fall short of the 0.2 s bounce; 13 frames, about 0.217 s, finish
    // it.
    advance(kFrame, 11);
    EXPECT_TRUE(view->isBouncing());
    EXPECT_LT(inner(view).y, -300);
    advance(kFrame, 2);
    EXPECT_FALSE(view->isBouncing());
    EXPECT_FLOAT_EQ(inner(view).y, -300);
    EXPECT_EQ(views->count(SCROLLVIEW_EVENT_BOUNCE_TOP), 1);
    // One bounce-top event, sent last.
    EXPECT_EQ(views->events.back(), SCROLLVIEW_EVENT_BOUNCE_TOP);
}

TEST_F(ScrollViewTest, InertiaAfterARelease)
{
    const struct {
        const char* name;
        float pressTime; // one frame of this length between press and move
        bool inertia;
        bool expected;
    } cases[] = {
        { "no time pressed", 0.0f, true, false },
        { "a press of 0.016 s", 0.016f, true, false },
        { "a press of 0.017 s", 0.017f, true, true },
        { "inertia disabled", 0.1f, false, false },
    };
    for (const auto& c : cases) {
        // 2000-point content leaves room for inertia without reaching an end.
        ScrollView* view = tall(2000);
        view->setInertiaScrollEnabled(c.inertia);
        scene->visit();
        LKTouch* touch = finger(1, 50, 50);
        began(touch);
        // A press time of 0 is skipped, so press and move fall in the same instant.
        if (c.pressTime > 0.0f)
            advance(c.pressTime);
        moved(touch, 50, 60);
        ended(touch);
        // Only the press held 0.017 s with inertia on goes on scrolling after release.
        EXPECT_EQ(view->isAutoScrolling(), c.expected) << c.name;
        // Removing the view keeps the next case's touch off it.
        group->removeWidget(view);
    }

    // A fast flick runs at the 1000 points/s cap and falls at 1000 points/s².
    ScrollView* view = tall(2000);
    // 100 points in one 1/60 s frame is 6000 points/s, above the 1000 cap.
    LKTouch* touch = drag({ LKPoint(50, 50), LKPoint(50, 150) }, 1);
    ended(touch);
    // The drag moved the content up 100 from 200 - 2000 = -1800.
    EXPECT_FLOAT_EQ(inner(view).y, -1700);
    advance(kFrame, 6);
    // 6 frames are 0.1 s: 1000 x 0.1 - 500 x 0.1² = 95 points more, -1605.
    EXPECT_NEAR(inner(view).y, -1700 + 1000 * 0.1 - 500 * 0.1 * 0.1, 0.01);
    advance(kFrame, 60);
    EXPECT_FALSE(view->isAutoScrolling());
    // 1000² / (2 x 1000) = 500 points, reached after 1 s.
    EXPECT_NEAR(inner(view).y, -1200, 0.01) << "500 points to a stop";
}

TEST_F(ScrollViewTest, TimedScrollsReachTheirDestination)
{
    ScrollView* view = tall();
    view->scrollToBottom(1, false);
    advance(kFrame, 30);
    // At constant speed, 30 frames, half the second, cover half of 300: -150.
    EXPECT_NEAR(inner(view).y, -150, 0.01) << "one speed";
    // Past the second the scroll ends exactly at 0.
    advance(kFrame, 31);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_EQ(inner(view).y, 0);

    view->jumpToTop();
    view->scrollToBottom(1, true);
    advance(kFrame, 30);
    EXPECT_NEAR(inner(view).y, -300 + 300 * 0.75, 0.01) << "three quarters of the way in half the time";
    advance(kFrame, 31);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_NEAR(inner(view).y, 0, 0.001);

    // No time jumps there.
    for (bool attenuated : { false, true }) {
        view->jumpToBottom();
        // A time of 0 moves straight to the top, with or without attenuation, and leaves no scroll
        // running.
        view->scrollToTop(0, attenuated);
        EXPECT_FALSE(view->isAutoScrolling());
        EXPECT_EQ(inner(view).y, -300);
    }

    // A press stops a running scroll.
    view->scrollToBottom(1, false);
    advance(kFrame, 6);
    // The single-point drag only presses, which stops the scroll after 0.1 s.
    drag({ LKPoint(50, 50) });
    EXPECT_FALSE(view->isAutoScrolling());
}

TEST_F(ScrollViewTest, CornerScrollsStopAtTheirDestinations)
{
    ScrollView* view = ScrollView::create();
    view->setDirection(SCROLLVIEW_DIR_BOTH);
    view->setInnerContainerSize(LKSize(300, 300));
    show(view, 100, 100);
    // 300 x 300 content in 100 x 100 gives 200 points of travel each way, starting at (0, -200).
    EXPECT_TRUE(inner(view).equals(LKPoint(0, -200)));
    const struct {
        const char* name;
        std::function<void(ScrollView*)> scroll;
        LKPoint expected;
    } cases[] = {
        { "bottom right", [](ScrollView* v) { v->scrollToBottomRight(0.5f, false); }, LKPoint(-200, 0) },
        { "middle", [](ScrollView* v) { v->scrollToPercentBothDirection(LKPoint(50, 50), 0.5f, false); },
            LKPoint(-100, -100) },
        { "top left", [](ScrollView* v) { v->scrollToTopLeft(0.5f, false); }, LKPoint(0, -200) },
        { "middle again",
            [](ScrollView* v) { v->scrollToPercentBothDirection(LKPoint(50, 50), 0.5f, false); },
            LKPoint(-100, -100) },
        { "bottom left", [](ScrollView* v) { v->scrollToBottomLeft(0.5f, true); }, LKPoint(0, 0) },
        { "top right", [](ScrollView* v) { v->scrollToTopRight(0.5f, true); }, LKPoint(-200, -200) },
    };
    // Cases run in sequence, each from where the last stopped; 50 % each way is -100, halfway
    // along 200.
    for (const auto& c : cases) {
        c.scroll(view);
        // 40 frames, about 0.67 s, outlast each 0.5 s scroll.
        advance(kFrame, 40);
        EXPECT_FALSE(view->isAutoScrolling()) << c.name;
        EXPECT_NEAR(inner(view).x, c.expected.x, 0.01) << c.name;
        EXPECT_NEAR(inner(view).y, c.expected.y, 0.01) << c.name;
    }
    // 100 % across and 0 % down is the right edge at the top: (-200, -200).
    view->jumpToPercentBothDirection(LKPoint(100, 0));
    EXPECT_TRUE(inner(view).equals(LKPoint(-200, -200)));
}

TEST_F(ScrollViewTest, ADragOnAChildScrollsAfterFivePointsAndCancelsTheChild)
{
    // The view sits inside another scroll view, which must not see the child's touch.
    ScrollView* outer = ScrollView::create();
    outer->setInnerContainerSize(LKSize(300, 600));
    show(outer, 300, 300);
    ScrollView* view = ScrollView::create();
    view->setInnerContainerSize(LKSize(100, 500));
    view->setSize(LKSize(100, 200));
    outer->addChild(view);
    // The outer content starts at 300 - 600 = -300, so y 300 puts this view at the outer view's
    // bottom, under the press at y 100.
    view->setPosition(LKPoint(0, 300));
    view->addChild(button("child", 100, 100, LKPoint(50, 400)));
    const LKPoint outerStart = inner(outer);

    scene->visit();
    LKTouch* touch = finger(1, 50, 100);
    began(touch);
    moved(touch, 50, 104);
    EXPECT_FLOAT_EQ(inner(view).y, -300) << "4 points: nothing yet";
    moved(touch, 50, 110);
    EXPECT_FLOAT_EQ(inner(view).y, -290) << "past 5 points the whole way counts";
    ended(touch);
    // The child's events close with code 3 after this drag and with code 2 after the tap below.
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "child 0", "child 1", "child 1", "child 3" }));
    // The outer view never moves.
    EXPECT_TRUE(inner(outer).equals(outerStart));

    // A tap is the child's own.
    recorder->events.clear();
    touch = finger(2, 50, 120);
    began(touch);
    ended(touch);
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "child 0", "child 2" }));

    // A sender the view cannot read is ignored.
    view->interceptTouchEvent(1, nullptr, LKPoint(50, 300));
    // The position stays at -290 from the drag above.
    EXPECT_FLOAT_EQ(inner(view).y, -290);
}

TEST_F(ScrollViewTest, ClonesKeepTheirSettingsAndContent)
{
    ScrollView* view = tall();
    view->setBounceEnabled(true);
    view->setInertiaScrollEnabled(false);
    // The settings are changed so the clone is seen to copy them.
    view->setDirection(SCROLLVIEW_DIR_HORIZONTAL);
    view->setLayoutType(LAYOUT_LINEAR_VERTICAL);
    view->addChild(sized("a", 10, 10));
    auto* copy = dynamic_cast<ScrollView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_FALSE(copy->isInertiaScrollEnabled());
    EXPECT_EQ(copy->getDirection(), SCROLLVIEW_DIR_HORIZONTAL);
    EXPECT_EQ(copy->getLayoutType(), LAYOUT_LINEAR_VERTICAL);
    EXPECT_TRUE(copy->getInnerContainerSize().equals(LKSize(100, 500)));
    ASSERT_EQ(copy->getChildrenCount(), 1u);
    EXPECT_NE(copy->getChildByName("a"), nullptr);
    // The copied child lands in the copy's own inner container.
    EXPECT_EQ(copy->getChildByName("a")->getParent(), copy->getInnerContainer());
}

TEST_F(ScrollViewTest, AViewThatWasNotInitialisedDoesNothing)
{
    // Built with new and no init, so no inner container exists.
    ScrollView* view = new ScrollView();
    view->addChild(Widget::create());
    view->setInnerContainerSize(LKSize(10, 10));
    view->scrollToBottom(1, true);
    view->jumpToTop();
    // Each call returns without effect on the uninitialised view.
    view->update(kFrame);
    EXPECT_EQ(view->getInnerContainer(), nullptr);
    EXPECT_EQ(view->getChildren(), nullptr);
    EXPECT_TRUE(view->getInnerContainerSize().equals(LKSizeZero));
    // Releases the reference new gave.
    view->release();
}

} // namespace
