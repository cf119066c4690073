#include "TouchFixture.h"

#include "base/LKArray.h"
#include "controls/LKScrollView.h"
#include "scene/LKLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace lark;
using namespace lark::extension;

namespace {

class RecordingDelegate : public LKScrollViewDelegate {
public:
    void scrollViewDidScroll(LKScrollView* view) override
    {
        calls.push_back("scroll " + std::to_string(static_cast<int>(view->getContentOffset().y)));
    }
    void scrollViewDidZoom(LKScrollView* view) override
    {
        calls.push_back("zoom " + std::to_string(view->getZoomScale()).substr(0, 4));
    }
    std::vector<std::string> calls;
};

class ScrollViewTest : public lark::testing::TouchFixture {
protected:
    // A view of the given size at the scene's origin around a container of the given size.
    LKScrollView* makeView(LKSize viewSize, LKSize contentSize)
    {
        LKScrollView* view = LKScrollView::create(viewSize, nullptr);
        view->setContentSize(contentSize);
        scene->addChild(view);
        return view;
    }
};

TEST_F(ScrollViewTest, InitialStateAndContainer)
{
    LKScrollView* view = LKScrollView::create();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getViewSize().width, 200);
    EXPECT_EQ(view->getViewSize().height, 200);
    EXPECT_EQ(view->getDirection(), kLKScrollViewDirectionBoth);
    EXPECT_TRUE(view->isBounceable());
    EXPECT_TRUE(view->isClippingToBounds());
    EXPECT_TRUE(view->isTouchEnabled());
    EXPECT_FALSE(view->isTouchSwallowEnabled());
    EXPECT_EQ(view->getMinScale(), 1.0f);
    EXPECT_EQ(view->getMaxScale(), 1.0f);

    LKNode* container = view->getContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->getParent(), view);
    EXPECT_FALSE(container->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(container->getAnchorPoint().x, 0.0f);

    // Other children go into the container, anchored at their lower left.
    LKNode* child = LKNode::create();
    child->setAnchorPoint(LKPoint(0.5f, 0.5f));
    view->addChild(child, 3, 7);
    EXPECT_EQ(child->getParent(), container);
    EXPECT_EQ(child->getZOrder(), 3);
    EXPECT_EQ(child->getTag(), 7);
    EXPECT_EQ(child->getAnchorPoint().x, 0.0f);
    view->addChild(nullptr);

    // The content size is the container's; the view keeps its own size.
    view->setContentSize(LKSize(300, 500));
    EXPECT_EQ(container->getContentSize().height, 500);
    EXPECT_EQ(view->getContentSize().height, 500);
    EXPECT_EQ(view->getViewSize().height, 200);

    // A new container replaces every child.
    LKNode* other = LKNode::create();
    view->setContainer(other);
    EXPECT_EQ(view->getContainer(), other);
    EXPECT_EQ(view->getChildrenCount(), 1u);
    EXPECT_EQ(container->getParent(), nullptr);
    view->setContainer(nullptr);
    EXPECT_EQ(view->getContainer(), other);

    // Taking the container out of the view leaves the view usable.
    view->removeAllChildren();
    view->setContentOffset(LKPoint(0, -10));
    EXPECT_EQ(view->getContentOffset().y, -10);
}

TEST_F(ScrollViewTest, OffsetsAreClampedOnlyWhenNotBounceable)
{
    struct Case {
        bool bounceable;
        LKPoint asked;
        LKPoint expected;
    };
    const Case cases[] = {
        { false, LKPoint(0, 50), LKPoint(0, 0) },
        { false, LKPoint(0, -500), LKPoint(0, -400) },
        { false, LKPoint(30, -100), LKPoint(0, -100) },
        { true, LKPoint(0, 50), LKPoint(0, 50) },
        { true, LKPoint(0, -500), LKPoint(0, -500) },
    };
    for (const Case& c : cases) {
        LKScrollView* view = makeView(LKSize(200, 200), LKSize(200, 600));
        view->setBounceable(c.bounceable);
        view->setContentOffset(c.asked);
        EXPECT_EQ(view->getContentOffset().x, c.expected.x) << c.asked.x << "," << c.asked.y;
        EXPECT_EQ(view->getContentOffset().y, c.expected.y) << c.asked.x << "," << c.asked.y;
        view->removeFromParent();
    }

    LKScrollView* view = makeView(LKSize(200, 200), LKSize(200, 600));
    EXPECT_EQ(view->minContainerOffset().y, -400);
    EXPECT_EQ(view->maxContainerOffset().y, 0);
}

TEST_F(ScrollViewTest, InsetsWidenTheOffsetsByAFifthOfTheView)
{
    LKScrollView* view = makeView(LKSize(200, 200), LKSize(200, 600));
    view->updateInset();
    // Seen through a fling that runs into the top: it stops beyond 40 at the latest.
    view->setContentOffset(LKPoint(0, 39));
    LKTouch* touch = finger(0, 100, 100);
    began(touch);
    moved(touch, 100, 110);
    moved(touch, 100, 112);
    ended(touch);
    // A new timer starts counting at its first frame.
    advance(1.0f / 60, 2);
    // 39 + 2 + 2 passed 40: the deceleration stopped and the container springs back to 0.
    EXPECT_FLOAT_EQ(view->getContentOffset().y, 43);
    advance(0.2f, 3);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, 0);
}

TEST_F(ScrollViewTest, RelocateFollowsTheDirections)
{
    struct Case {
        LKScrollViewDirection direction;
        LKSize content;
        LKPoint start;
        LKPoint expected;
    };
    const Case cases[] = {
        // Content smaller than the view: pinned to the left edge and the top.
        { kLKScrollViewDirectionBoth, LKSize(200, 100), LKPoint(30, 30), LKPoint(0, 100) },
        { kLKScrollViewDirectionBoth, LKSize(400, 400), LKPoint(-300, 20), LKPoint(-200, 0) },
        { kLKScrollViewDirectionHorizontal, LKSize(400, 400), LKPoint(-300, 20), LKPoint(-200, 20) },
        { kLKScrollViewDirectionVertical, LKSize(400, 400), LKPoint(-300, 20), LKPoint(-300, 0) },
    };
    for (const Case& c : cases) {
        LKScrollView* view = makeView(LKSize(200, 200), c.content);
        view->setDirection(c.direction);
        view->setContentOffset(c.start);
        view->relocateContainer(false);
        EXPECT_EQ(view->getContentOffset().x, c.expected.x) << c.direction;
        EXPECT_EQ(view->getContentOffset().y, c.expected.y) << c.direction;
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, DragStartsAfterTheThresholdAndTheFirstMoveDoesNotScroll)
{
    LKScrollView* view = makeView(LKSize(200, 200), LKSize(200, 600));
    view->setDirection(kLKScrollViewDirectionVertical);
    view->setContentOffset(LKPoint(0, -200));
    LKTouch* touch = finger(0, 100, 100);
    began(touch);
    EXPECT_TRUE(view->isDragging());

    moved(touch, 100, 105);
    EXPECT_FALSE(view->isTouchMoved());
    EXPECT_EQ(view->getContentOffset().y, -200);

    moved(touch, 100, 110);
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_EQ(view->getContentOffset().y, -200);

    moved(touch, 100, 130);
    EXPECT_EQ(view->getContentOffset().y, -180);
    EXPECT_EQ(view->getScrollDistance().y, 20);

    // A vertical view ignores the horizontal part of a move.
    moved(touch, 140, 135);
    EXPECT_EQ(view->getContentOffset().x, 0);
    EXPECT_EQ(view->getContentOffset().y, -175);

    // A move that ends outside the view only moves the touch point.
    moved(touch, 300, 150);
    EXPECT_EQ(view->getContentOffset().y, -175);

    ended(touch);
    EXPECT_FALSE(view->isDragging());
    EXPECT_FALSE(view->isTouchMoved());
}

TEST_F(ScrollViewTest, ThresholdMeasuresAlongTheDirection)
{
    struct Case {
        LKScrollViewDirection direction;
        LKPoint move;
        bool passes;
    };
    // 7/160 inch at 163 dots per inch is 7.13 points.
    const Case cases[] = {
        { kLKScrollViewDirectionVertical, LKPoint(20, 0), false },
        { kLKScrollViewDirectionVertical, LKPoint(0, -8), true },
        { kLKScrollViewDirectionHorizontal, LKPoint(0, 20), false },
        { kLKScrollViewDirectionHorizontal, LKPoint(-8, 0), true },
        { kLKScrollViewDirectionBoth, LKPoint(5, 5), false },
        { kLKScrollViewDirectionBoth, LKPoint(6, 6), true },
    };
    for (const Case& c : cases) {
        LKScrollView* view = makeView(LKSize(200, 200), LKSize(600, 600));
        view->setDirection(c.direction);
        LKTouch* touch = finger(0, 100, 100);
        began(touch);
        moved(touch, 100 + c.move.x, 100 + c.move.y);
        EXPECT_EQ(view->isTouchMoved(), c.passes) << c.direction << " " << c.move.x << "," << c.move.y;
        ended(touch);
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, DirectorSwitchStopsEveryDrag)
{
    LKScrollView* view = makeView(LKSize(200, 200), LKSize(200, 600));
    director->setEnableTouchMove(false);
    LKTouch* touch = finger(0, 100, 100);
    began(touch);
    moved(touch, 100, 120);
    moved(touch, 100, 160);
    EXPECT_FALSE(view->isTouchMoved());
    EXPECT_EQ(view->getContentOffset().y, 0);
    ended(touch);
    director->setEnableTouchMove(true);
}

TEST_F(ScrollViewTest, TouchesThatAreRefused)
{
    LKScrollView* view = makeView(LKSize(200, 200), LKSize(600, 600));
    view->setPosition(LKPoint(100, 50));

    // Outside the view.
    EXPECT_FALSE(view->lkTouchBegan(finger(0, 50, 100), event));
    EXPECT_FALSE(view->lkTouchBegan(finger(0, 350, 100), event));
    // Three fingers are taken, a fourth is not.
    EXPECT_TRUE(view->lkTouchBegan(finger(0, 150, 100), event));
    EXPECT_TRUE(view->lkTouchBegan(finger(1, 200, 100), event));
    EXPECT_TRUE(view->lkTouchBegan(finger(2, 250, 100), event));
    EXPECT_FALSE(view->lkTouchBegan(finger(3, 260, 100), event));

    // Switching touch off forgets every touch.
    view->setTouchEnabled(false);
    EXPECT_FALSE(view->isDragging());
    view->setTouchEnabled(true);
    EXPECT_TRUE(view->lkTouchBegan(finger(4, 150, 100), event));
    EXPECT_TRUE(view->isDragging());

    // While a drag is moving, no new touch is taken.
    LKTouch* drag = fingers.back();
    moveTo(drag, 150, 120);
    view->lkTouchMoved(drag, event);
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_FALSE(view->lkTouchBegan(finger(1, 160, 100), event));

    // A hidden view takes nothing.
    view->lkTouchEnded(drag, event);
    view->setVisible(false);
    EXPECT_FALSE(view->lkTouchBegan(finger(0, 150, 100), event));
}

// A script touch listener on the view hears each touch step after the view has handled it, and
// the view still scrolls and flings. A touch the view refuses (outside its rectangle) is still the
// listener's to its end, and the view leaves it alone.
TEST_F(ScrollViewTest, ScriptTouchListenersRunBesideTheView)
{
    LKScrollView* view = makeView(LKSize(200, 200), LKSize(200, 600));
    view->setDirection(kLKScrollViewDirectionVertical);
    const int listener = view->addScriptEventListener(NODE_TOUCH_EVENT, 77);
    // Capture-phase answers let the touch through.
    engine->result = 1;
    auto scriptCodes = [&] {
        std::vector<int> codes;
        for (const auto& call : engine->calls) {
            if (call.name == "executeNodeTouchEvent" && call.b == kLKTouchPhaseTarget) {
                EXPECT_EQ(call.subject, view);
                codes.push_back(call.a);
            }
        }
        return codes;
    };
    // Each scroll the view reports, with the number of touch steps the listener had heard by then.
    struct Stamp : LKScrollViewDelegate {
        std::function<void()> seen;
        void scrollViewDidScroll(LKScrollView*) override { seen(); }
        void scrollViewDidZoom(LKScrollView*) override { }
    } stamp;
    std::vector<std::pair<int, size_t>> scrolls;
    stamp.seen = [&] {
        scrolls.push_back({ static_cast<int>(view->getContentOffset().y), scriptCodes().size() });
    };

    struct Case {
        const char* name;
        float x;
        std::vector<std::pair<int, size_t>> scrolls;
        // Two frames later (a timer starts counting at its first): the fling goes on.
        float offsetAfterFrame;
    };
    const Case cases[] = {
        { "outside", 300, {}, -200 },
        // The threshold move starts the drag without moving; the next one scrolls by 20, each before
        // the listener hears of it.
        { "inside", 100, { { -200, 1 }, { -180, 2 } }, -160 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setDelegate(nullptr);
        view->setContentOffset(LKPoint(0, -200));
        view->setDelegate(&stamp);
        engine->calls.clear();
        scrolls.clear();
        LKTouch* touch = finger(0, c.x, 100);
        began(touch);
        moved(touch, c.x, 110);
        moved(touch, c.x, 130);
        ended(touch);
        EXPECT_EQ(scriptCodes(),
            (std::vector<int> {
                kLKTouchEventBegan, kLKTouchEventMoved, kLKTouchEventMoved, kLKTouchEventEnded }));
        EXPECT_EQ(scrolls, c.scrolls);
        EXPECT_FALSE(view->isDragging());
        advance(1.0f / 60, 2);
        EXPECT_EQ(view->getContentOffset().y, c.offsetAfterFrame);
    }

    // The listener claims what the view refuses, a fourth finger here; once the listener is gone,
    // the view still holds its three.
    view->setDelegate(nullptr);
    for (int id = 0; id < 3; ++id)
        EXPECT_TRUE(view->lkTouchBegan(finger(id, 150, 100), event));
    LKTouch* fourth = finger(3, 160, 100);
    EXPECT_TRUE(view->lkTouchBegan(fourth, event));
    view->lkTouchEnded(fourth, event);
    view->removeScriptEventListener(listener);
    EXPECT_FALSE(view->lkTouchBegan(finger(4, 170, 100), event));
}

// The scene stops sending the touches of a view off the stage: a view whose layer leaves in the
// middle of a drag (a scene pushed over it, say) takes new drags once back.
TEST_F(ScrollViewTest, ViewTakenAwayInTheMiddleOfADragScrollsOnceBack)
{
    LKNode* layer = LKNode::create();
    scene->addChild(layer);
    LKScrollView* view = LKScrollView::create(LKSize(200, 200), nullptr);
    view->setContentSize(LKSize(200, 600));
    layer->addChild(view);
    view->setDirection(kLKScrollViewDirectionVertical);
    view->setContentOffset(LKPoint(0, -200));
    LKTouch* touch = finger(0, 100, 100);
    began(touch);
    moved(touch, 100, 110);
    moved(touch, 100, 130);
    ASSERT_EQ(view->getContentOffset().y, -180);

    layer->retain();
    layer->removeFromParent();
    ended(touch);
    scene->addChild(layer);
    layer->release();
    EXPECT_FALSE(view->isDragging());
    EXPECT_FALSE(view->isTouchMoved());

    LKTouch* again = finger(1, 100, 100);
    began(again);
    EXPECT_TRUE(view->isDragging());
    moved(again, 100, 110);
    moved(again, 100, 130);
    ended(again);
    EXPECT_EQ(view->getContentOffset().y, -160);
}

TEST_F(ScrollViewTest, FlingSlowsDownAndSpringsBackFromTheEnd)
{
    LKScrollView* view = makeView(LKSize(200, 200), LKSize(200, 600));
    view->setContentOffset(LKPoint(0, -200));
    LKTouch* touch = finger(0, 100, 100);
    began(touch);
    moved(touch, 100, 110);
    moved(touch, 100, 130);
    ended(touch);
    ASSERT_EQ(view->getContentOffset().y, -180);
    // A new timer starts counting at its first frame.
    advance(1.0f / 60);
    ASSERT_EQ(view->getContentOffset().y, -180);

    // Each frame moves by the last step times 0.95, until the bounce limit at 40 is passed.
    std::vector<float> positions { -180 };
    for (int frame = 0; frame < 40; ++frame) {
        advance(1.0f / 60);
        const float y = view->getContentOffset().y;
        if (positions.back() >= 40)
            break;
        positions.push_back(y);
    }
    ASSERT_GT(positions.size(), 3u);
    float step = 20;
    for (size_t i = 1; i < positions.size() - 1; ++i) {
        EXPECT_NEAR(positions[i] - positions[i - 1], step, 1e-3) << "frame " << i;
        step *= 0.95f;
    }
    EXPECT_GE(positions.back(), 40);
    // Then back to the top within 0.15 s.
    advance(0.05f, 4);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, 0);
    advance(1.0f / 60, 10);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, 0);
}

TEST_F(ScrollViewTest, FlingStopsWhenTheStepFallsToOnePoint)
{
    LKScrollView* view = makeView(LKSize(200, 200), LKSize(200, 100000));
    view->setContentOffset(LKPoint(0, -50000));
    LKTouch* touch = finger(0, 100, 100);
    began(touch);
    moved(touch, 100, 110);
    moved(touch, 100, 130);
    ended(touch);

    float expected = -50000 + 20;
    float step = 20;
    // The step falls to 1 after 59 frames.
    for (int i = 0; i < 59; ++i) {
        expected += step;
        step *= 0.95f;
    }
    advance(1.0f / 60, 100);
    EXPECT_NEAR(view->getContentOffset().y, expected, 0.05);
}

TEST_F(ScrollViewTest, FlingWithoutBounceStopsAtOnceOnABound)
{
    // Only horizontal room: y sits on its bound, 0, from the start.
    LKScrollView* view = makeView(LKSize(200, 200), LKSize(600, 200));
    view->setBounceable(false);
    view->setDirection(kLKScrollViewDirectionHorizontal);
    view->setContentOffset(LKPoint(-200, 0));
    LKTouch* touch = finger(0, 100, 100);
    began(touch);
    moved(touch, 110, 100);
    moved(touch, 130, 100);
    ended(touch);
    EXPECT_EQ(view->getContentOffset().x, -180);
    advance(1.0f / 60, 10);
    EXPECT_EQ(view->getContentOffset().x, -160);
}

TEST_F(ScrollViewTest, NewDragStopsTheFling)
{
    LKScrollView* view = makeView(LKSize(200, 200), LKSize(200, 100000));
    view->setContentOffset(LKPoint(0, -50000));
    LKTouch* touch = finger(0, 100, 100);
    began(touch);
    moved(touch, 100, 110);
    moved(touch, 100, 130);
    ended(touch);
    advance(1.0f / 60);
    const float y = view->getContentOffset().y;
    LKTouch* again = finger(0, 100, 100);
    began(again);
    advance(1.0f / 60, 5);
    EXPECT_EQ(view->getContentOffset().y, y);
    ended(again);
    advance(1.0f / 60, 5);
    EXPECT_EQ(view->getContentOffset().y, y);
}

TEST_F(ScrollViewTest, ZoomKeepsTheCentreAndTheLimits)
{
    struct Case {
        float maxScale;
        float asked;
        float scale;
        LKPoint offset;
    };
    const Case cases[] = {
        // The default limits disable zoom.
        { 1, 3, 1, LKPoint(0, 0) },
        // The view's centre (100, 100) stays where it is.
        { 2, 2, 2, LKPoint(-100, -100) },
        { 2, 4, 2, LKPoint(-100, -100) },
    };
    for (const Case& c : cases) {
        LKScrollView* view = makeView(LKSize(200, 200), LKSize(400, 400));
        view->setMaxScale(c.maxScale);
        view->setZoomScale(c.asked);
        EXPECT_EQ(view->getZoomScale(), c.scale) << c.asked;
        EXPECT_EQ(view->getContentOffset().x, c.offset.x) << c.asked;
        EXPECT_EQ(view->getContentOffset().y, c.offset.y) << c.asked;
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, AnimatedZoomReachesItsScaleAfterTheDuration)
{
    LKScrollView* view = makeView(LKSize(200, 200), LKSize(400, 400));
    view->setMaxScale(2);
    view->setZoomScale(2, true);
    EXPECT_EQ(view->getZoomScale(), 1);
    advance(0.05f);
    advance(0.05f);
    const float halfway = view->getZoomScale();
    EXPECT_GT(halfway, 1);
    EXPECT_LT(halfway, 2);
    advance(0.05f, 2);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2);
    EXPECT_NEAR(view->getContentOffset().x, -100, 1e-3);

    // A duration of 0 zooms at once; the same scale starts nothing.
    view->setZoomScaleInDuration(1, 0);
    EXPECT_EQ(view->getZoomScale(), 1);
    view->setZoomScaleInDuration(1, 0.5f);
    EXPECT_EQ(view->numberOfRunningActions(), 0u);
}

TEST_F(ScrollViewTest, PinchZoomsAroundTheFingers)
{
    LKScrollView* view = makeView(LKSize(200, 200), LKSize(400, 400));
    view->setMaxScale(3);
    LKTouch* first = finger(0, 50, 100);
    LKTouch* second = finger(1, 150, 100);
    ASSERT_TRUE(view->lkTouchBegan(first, event));
    ASSERT_TRUE(view->lkTouchBegan(second, event));
    EXPECT_FALSE(view->isDragging());

    moveTo(second, 250, 100);
    view->lkTouchMoved(second, event);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2);
    // The midpoint (100, 100) stays put.
    EXPECT_NEAR(view->getContentOffset().x, -100, 1e-3);
    EXPECT_NEAR(view->getContentOffset().y, -100, 1e-3);

    // Two fingers on one spot give no zoom.
    view->lkTouchEnded(first, event);
    view->lkTouchEnded(second, event);
    LKTouch* a = finger(2, 60, 60);
    LKTouch* b = finger(3, 60, 60);
    ASSERT_TRUE(view->lkTouchBegan(a, event));
    ASSERT_TRUE(view->lkTouchBegan(b, event));
    moveTo(b, 100, 60);
    view->lkTouchMoved(b, event);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2);
}

TEST_F(ScrollViewTest, DelegateHearsScrollsAndZooms)
{
    LKScrollView* view = makeView(LKSize(200, 200), LKSize(400, 400));
    RecordingDelegate delegate;
    view->setDelegate(&delegate);
    view->setMaxScale(2);

    view->setContentOffset(LKPoint(0, -10));
    view->setZoomScale(2);
    // Same scale: nothing.
    view->setZoomScale(2);
    EXPECT_EQ(delegate.calls, (std::vector<std::string> { "scroll -10", "zoom 2.00", "scroll -120" }));

    // An animated offset reports every frame and once more at its end.
    delegate.calls.clear();
    view->setContentOffset(LKPoint(0, -200), true);
    advance(0.05f, 5);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -200);
    ASSERT_GE(delegate.calls.size(), 2u);
    EXPECT_EQ(delegate.calls.back(), "scroll -200");
    const size_t reported = delegate.calls.size();
    advance(0.05f, 5);
    EXPECT_EQ(delegate.calls.size(), reported);
    view->setDelegate(nullptr);
}

TEST_F(ScrollViewTest, ViewRectInWorldSpace)
{
    struct Case {
        float parentScaleX;
        float parentScaleY;
        LKRect expected;
    };
    const Case cases[] = {
        { 1, 1, LKRect(10, 20, 200, 100) },
        { 2, 2, LKRect(20, 40, 400, 200) },
        // A mirrored parent: the rectangle still has a positive size.
        { -1, 1, LKRect(-210, 20, 200, 100) },
        { 1, -1, LKRect(10, -120, 200, 100) },
    };
    for (const Case& c : cases) {
        LKNode* parent = LKNode::create();
        parent->setScaleX(c.parentScaleX);
        parent->setScaleY(c.parentScaleY);
        scene->addChild(parent);
        LKScrollView* view = LKScrollView::create(LKSize(200, 100), nullptr);
        view->setPosition(LKPoint(10, 20));
        parent->addChild(view);
        const LKRect r = view->getViewRect();
        EXPECT_FLOAT_EQ(r.origin.x, c.expected.origin.x) << c.parentScaleX << " " << c.parentScaleY;
        EXPECT_FLOAT_EQ(r.origin.y, c.expected.origin.y) << c.parentScaleX << " " << c.parentScaleY;
        EXPECT_FLOAT_EQ(r.size.width, c.expected.size.width);
        EXPECT_FLOAT_EQ(r.size.height, c.expected.size.height);
        parent->removeFromParent();
    }
}

TEST_F(ScrollViewTest, NodeVisibilityInTheContainer)
{
    LKScrollView* view = makeView(LKSize(200, 200), LKSize(1000, 1000));
    view->setMaxScale(2);
    view->setContentOffset(LKPoint(-100, 0));
    struct Case {
        LKRect node;
        bool visible;
    };
    const Case cases[] = {
        { LKRect(0, 0, 50, 50), false },
        { LKRect(250, 10, 50, 50), true },
        { LKRect(310, 10, 50, 50), false },
        { LKRect(150, 250, 50, 50), false },
    };
    for (const Case& c : cases) {
        LKNode* node = LKNode::create();
        node->setContentSize(c.node.size);
        node->setPosition(c.node.origin);
        view->addChild(node);
        EXPECT_EQ(view->isNodeVisible(node), c.visible) << c.node.origin.x << "," << c.node.origin.y;
    }
    EXPECT_FALSE(view->isNodeVisible(nullptr));
}

TEST_F(ScrollViewTest, ScriptHandlersAreStoredByType)
{
    LKScrollView* view = LKScrollView::create();
    EXPECT_EQ(view->getScriptHandler(kScrollViewScroll), 0);
    view->registerScriptHandler(11, kScrollViewScroll);
    view->registerScriptHandler(12, kScrollViewZoom);
    view->registerScriptHandler(13, kScrollViewScroll);
    EXPECT_EQ(view->getScriptHandler(kScrollViewScroll), 13);
    EXPECT_EQ(view->getScriptHandler(kScrollViewZoom), 12);
    view->unregisterScriptHandler(kScrollViewZoom);
    view->unregisterScriptHandler(5);
    EXPECT_EQ(view->getScriptHandler(kScrollViewZoom), 0);
    // The engine is not told: the bindings own the ids.
    EXPECT_TRUE(engine->removedHandlers.empty());
}

TEST_F(ScrollViewTest, PauseAndResumeReachTheContainersChildren)
{
    LKScrollView* view = makeView(LKSize(200, 200), LKSize(400, 400));
    LKNode* child = LKNode::create();
    view->addChild(child);
    view->setContentOffset(LKPoint(0, 0), true);
    view->pause(nullptr);
    advance(0.05f);
    EXPECT_EQ(view->getContentOffset().y, 0);
    view->setContentOffset(LKPoint(0, -100), true);
    EXPECT_EQ(child->getParent(), view->getContainer());
    view->resume(nullptr);
    advance(0.05f, 5);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -100);
}

} // namespace
