/*
 * Checks the control base class, its colour and rectangle helpers, and the push button against a
 * touch fixture whose fake script engine records each call. ControlTest adds an event log that
 * Listener objects append to, and a filter that pulls handler ids out of the engine's calls.
 * ButtonTest builds a titled button in the scene and taps it with fresh fingers. The tests drive
 * controls through touches or direct setters, then compare the logged control events, the engine
 * calls, and sizes or scales with expected values.
 */
#include "TouchFixture.h"

#include "base/LKArray.h"
#include "base/LKString.h"
#include "controls/LKControl.h"
#include "controls/LKControlButton.h"
#include "controls/LKControlUtils.h"
#include "controls/LKScale9Sprite.h"
#include "controls/LKScrollView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace lark;
using namespace lark::extension;

namespace {

// Records each action call as (target name, event).
class Listener : public LKObject {
public:
    // The listener keeps a pointer to the caller's log without owning it, so the log must outlive
    // every listener that writes to it.
    explicit Listener(std::vector<std::pair<std::string, unsigned int>>* log, const char* name)
        : m_log(log)
        , m_name(name)
    {
    }
    void onEvent(LKObject* sender, LKControlEvent event)
    {
        (void)sender;
        m_log->push_back({ m_name, event });
    }
    void onOther(LKObject* sender, LKControlEvent event)
    {
        (void)sender;
        // The "-other" suffix tells this action apart from onEvent on the same target, which the
        // removal test relies on.
        m_log->push_back({ m_name + "-other", event });
    }

private:
    std::vector<std::pair<std::string, unsigned int>>* m_log;
    std::string m_name;
};

class ControlTest : public lark::testing::TouchFixture {
protected:
    // Only engine calls named executeEvent are kept; their first integer argument is the handler
    // id, so the result lists the script handlers in the order they ran.
    std::vector<int> handlerCalls()
    {
        std::vector<int> handlers;
        for (const auto& call : engine->calls) {
            if (call.name == "executeEvent")
                handlers.push_back(call.a);
        }
        return handlers;
    }
    // All listeners of a test append here; tests clear it between the steps they compare.
    std::vector<std::pair<std::string, unsigned int>> log;
};

TEST_F(ControlTest, StateFollowsEnabling)
{
    LKControl* control = LKControl::create();
    EXPECT_EQ(control->getState(), LKControlStateNormal);
    EXPECT_TRUE(control->isEnabled());
    EXPECT_FALSE(control->isSelected());
    EXPECT_FALSE(control->isHighlighted());
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), LKControlStateDisabled);
    control->setSelected(true);
    control->setHighlighted(true);
    // Setting selected and highlighted does not override the disabled state.
    EXPECT_EQ(control->getState(), LKControlStateDisabled);
    control->setEnabled(true);
    // Re-enabling returns straight to Normal even though selected and highlighted were set while
    // the control was disabled.
    EXPECT_EQ(control->getState(), LKControlStateNormal);
}

TEST_F(ControlTest, TargetActionsRunOncePerBitAndHandlersOnlyForTheWholeMask)
{
    LKControl* control = LKControl::create();
    Listener a(&log, "a");
    // Mask 33 is TouchDown (1) plus TouchUpInside (32), as the logged events below show, so one
    // call registers the target for both bits.
    control->addTargetWithActionForControlEvents(&a, controlevent_selector(Listener::onEvent), 33);
    control->addHandleOfControlEvent(7, 33);

    // Sent one bit at a time, the events reach the target for each bit but reach no handler, since
    // handler 7 was registered for the mask 33 as a whole.
    control->sendActionsForControlEvents(LKControlEventTouchDown);
    control->sendActionsForControlEvents(LKControlEventTouchUpInside);
    EXPECT_EQ(log, (std::vector<std::pair<std::string, unsigned int>> { { "a", 1 }, { "a", 32 } }));
    EXPECT_TRUE(handlerCalls().empty());

    log.clear();
    // Sending the whole mask calls the target once per bit and also runs handler 7 once for each
    // of the two bits, with an empty text and the control as subject.
    control->sendActionsForControlEvents(33);
    EXPECT_EQ(log, (std::vector<std::pair<std::string, unsigned int>> { { "a", 1 }, { "a", 32 } }));
    EXPECT_EQ(handlerCalls(), (std::vector<int> { 7, 7 }));
    ASSERT_FALSE(engine->calls.empty());
    EXPECT_EQ(engine->calls.back().text, "");
    EXPECT_EQ(engine->calls.back().subject, control);

    // A handler id of -1 never runs; a replaced handler is no longer called.
    engine->calls.clear();
    control->addHandleOfControlEvent(-1, LKControlEventValueChanged);
    control->sendActionsForControlEvents(LKControlEventValueChanged);
    // Registering 9 for the same mask 33 replaces 7 rather than adding to it.
    control->addHandleOfControlEvent(9, 33);
    control->sendActionsForControlEvents(33);
    EXPECT_EQ(handlerCalls(), (std::vector<int> { 9, 9 }));

    // Removing the handler of 33 leaves other masks alone.
    engine->calls.clear();
    control->addHandleOfControlEvent(11, LKControlEventValueChanged);
    control->removeHandleOfControlEvent(33);
    // The combined mask matches neither registered mask exactly, so only the plain ValueChanged
    // send runs handler 11; removing the handler for 33 is expected not to ask the engine to free
    // its id.
    control->sendActionsForControlEvents(33 | LKControlEventValueChanged);
    control->sendActionsForControlEvents(LKControlEventValueChanged);
    EXPECT_EQ(handlerCalls(), (std::vector<int> { 11 }));
    EXPECT_EQ(engine->removedHandlers, std::vector<int> {});
}

TEST_F(ControlTest, RemovingInvocations)
{
    LKControl* control = LKControl::create();
    Listener a(&log, "a");
    Listener b(&log, "b");
    // Three matching invocations in a row, between others.
    control->addTargetWithActionForControlEvent(&b, controlevent_selector(Listener::onEvent), 1);
    for (int i = 0; i < 3; ++i)
        control->addTargetWithActionForControlEvent(&a, controlevent_selector(Listener::onEvent), 1);
    control->addTargetWithActionForControlEvent(&a, controlevent_selector(Listener::onOther), 1);
    control->addTargetWithActionForControlEvents(&a, controlevent_selector(Listener::onEvent), 2);

    // All three consecutive copies of a.onEvent go, leaving b.onEvent and a.onOther.
    control->removeTargetWithActionForControlEvent(&a, controlevent_selector(Listener::onEvent), 1);
    EXPECT_EQ(control->dispatchListforControlEvent(1)->count(), 2u);
    control->sendActionsForControlEvents(1);
    EXPECT_EQ(log, (std::vector<std::pair<std::string, unsigned int>> { { "b", 1 }, { "a-other", 1 } }));

    // A null target matches any target.
    control->removeTargetWithActionForControlEvent(nullptr, controlevent_selector(Listener::onOther), 1);
    EXPECT_EQ(control->dispatchListforControlEvent(1)->count(), 1u);

    // A null target with no action empties one list only.
    control->removeTargetWithActionForControlEvents(nullptr, nullptr, 1);
    EXPECT_EQ(control->dispatchListforControlEvent(1)->count(), 0u);
    EXPECT_EQ(control->dispatchListforControlEvent(2)->count(), 1u);
}

TEST_F(ControlTest, TouchGeometryAndVisibleParents)
{
    LKNode* parent = LKNode::create();
    parent->setPosition(LKPoint(100, 100));
    scene->addChild(parent);
    LKControl* control = LKControl::create();
    control->setContentSize(LKSize(40, 20));
    control->setPosition(LKPoint(10, 10));
    parent->addChild(control);

    // The control's corner sits at parent 100 plus position 10, at (110, 110), so (115, 115) is
    // inside, (105, 115) is 5 points to the left, and (115, 125) maps to local (5, 15).
    EXPECT_TRUE(control->isTouchInside(finger(0, 115, 115)));
    EXPECT_FALSE(control->isTouchInside(finger(1, 105, 115)));
    LKPoint local = control->getTouchLocation(finger(2, 115, 125));
    EXPECT_NEAR(local.x, 5, 1e-3);
    EXPECT_NEAR(local.y, 15, 1e-3);

    EXPECT_TRUE(control->hasVisibleParents());
    // Hiding only the parent makes the check fail even though the control itself stays visible.
    parent->setVisible(false);
    EXPECT_FALSE(control->hasVisibleParents());
}

TEST(ControlUtilsTest, ColourConversions)
{
    const double nan = std::nan("");
    // Black is expected to give hue -1 and grey a NaN hue, both with saturation 0. For (1, 0, 0.5)
    // the maximum is red and the delta is 1, so the hue is 60 × (0 − 0.5) = −30, which wraps to
    // 330.
    const struct {
        RGBA rgb;
        double h, s, v;
    } toHSV[] = {
        { { 1, 0, 0, 1 }, 0, 1, 1 },
        { { 0, 1, 0, 1 }, 120, 1, 1 },
        { { 0, 0, 1, 1 }, 240, 1, 1 },
        { { 0, 0, 0, 1 }, -1, 0, 0 },
        { { 0.5, 0.5, 0.5, 1 }, nan, 0, 0.5 },
        { { 1, 0, 0.5, 1 }, 330, 1, 1 },
    };
    for (const auto& c : toHSV) {
        HSV hsv = LKControlUtils::HSVfromRGB(c.rgb);
        // NaN never compares equal, so an undefined hue is checked with isnan instead.
        if (std::isnan(c.h))
            EXPECT_TRUE(std::isnan(hsv.h));
        else
            EXPECT_DOUBLE_EQ(hsv.h, c.h);
        EXPECT_DOUBLE_EQ(hsv.s, c.s);
        EXPECT_DOUBLE_EQ(hsv.v, c.v);
    }

    // Going back, zero saturation gives the grey of the value whatever the hue, and so does the
    // negative saturation in the 200 row. Hue 360 wraps to red, and (60, 0.5, 1) gives (1, 1,
    // 0.5).
    const struct {
        double h, s, v;
        double r, g, b;
    } toRGB[] = {
        { nan, 0, 0.5, 0.5, 0.5, 0.5 },
        // Without saturation a defined hue still gives the grey of the value.
        { 0, 0, 0.5, 0.5, 0.5, 0.5 },
        { 200, -1, 0.25, 0.25, 0.25, 0.25 },
        { 360, 1, 1, 1, 0, 0 },
        { 120, 1, 1, 0, 1, 0 },
        { 240, 1, 1, 0, 0, 1 },
        { 300, 1, 1, 1, 0, 1 },
        { 60, 0.5, 1, 1, 1, 0.5 },
    };
    for (const auto& c : toRGB) {
        HSV hsv;
        hsv.h = c.h;
        hsv.s = c.s;
        hsv.v = c.v;
        RGBA rgb = LKControlUtils::RGBfromHSV(hsv);
        EXPECT_DOUBLE_EQ(rgb.r, c.r) << c.h;
        EXPECT_DOUBLE_EQ(rgb.g, c.g) << c.h;
        EXPECT_DOUBLE_EQ(rgb.b, c.b) << c.h;
        EXPECT_DOUBLE_EQ(rgb.a, 1.0);
    }
}

TEST(ControlUtilsTest, RectUnion)
{
    // The union takes the smaller origin and the larger far edge: 5+10 = 15 and 20+10 = 30 give a
    // 15 × 30 rect from (0, 0).
    LKRect u = LKControlUtils::LKRectUnion(LKRect(0, 0, 10, 10), LKRect(5, 20, 10, 10));
    EXPECT_TRUE(u.equals(LKRect(0, 0, 15, 30)));
    // An empty rect at the origin still counts: the union runs from (−5, 0) to (0, 3), so its size
    // is 5 × 3.
    u = LKControlUtils::LKRectUnion(LKRect(-5, 2, 1, 1), LKRect(0, 0, 0, 0));
    EXPECT_TRUE(u.equals(LKRect(-5, 0, 5, 3)));
    // A frame name missing from the cache gives null instead of a sprite.
    EXPECT_EQ(
        LKControlUtils::addSpriteToTargetWithPosAndAnchor("no such frame.png", nullptr, LKPoint(), LKPoint()),
        nullptr);
}

class ButtonTest : public ControlTest {
protected:
    // A button whose title is a plain 40 x 20 node on an empty nine-slice background.
    LKControlButton* makeButton()
    {
        // The bare node title has no text of its own, so the button's size comes only from the 40
        // × 20 title and the margins.
        LKNode* title = LKNode::create();
        title->setContentSize(LKSize(40, 20));
        LKControlButton* button = LKControlButton::create(title, LKScale9Sprite::create());
        button->setPosition(LKPoint(100, 100));
        scene->addChild(button);
        return button;
    }

    void tap(float x, float y)
    {
        // Using the current finger count as the id gives every tap a touch that no earlier touch
        // used.
        LKTouch* touch = finger(static_cast<int>(fingers.size()), x, y);
        began(touch);
        ended(touch);
    }
};

TEST_F(ButtonTest, SizesAroundTheTitleOrToThePreferredSize)
{
    LKControlButton* fresh = LKControlButton::create();
    EXPECT_EQ(fresh->getState(), LKControlStateNormal);
    EXPECT_TRUE(fresh->getZoomOnTouchDown());
    EXPECT_TRUE(fresh->doesAdjustBackgroundImage());
    // The default margins, 8 horizontal and 2 vertical, give the sizes checked below.
    EXPECT_EQ(fresh->getHorizontalOrigin(), 8);
    EXPECT_EQ(fresh->getVerticalMargin(), 2);

    LKControlButton* button = makeButton();
    // 40 + 2×8 = 56 wide and 20 + 2×2 = 24 high.
    EXPECT_EQ(button->getBackgroundSprite()->getContentSize().width, 56);
    EXPECT_EQ(button->getBackgroundSprite()->getContentSize().height, 24);
    EXPECT_EQ(button->getContentSize().width, 56);
    EXPECT_EQ(button->getContentSize().height, 24);

    // A preferred size turns off background adjustment: width 120 is taken, and the zero height is
    // expected to give 20.
    button->setPreferredSize(LKSize(120, 0));
    EXPECT_FALSE(button->doesAdjustBackgroundImage());
    EXPECT_EQ(button->getBackgroundSprite()->getContentSize().width, 120);
    EXPECT_EQ(button->getBackgroundSprite()->getContentSize().height, 20);
    EXPECT_EQ(button->getContentSize().width, 120);

    button->setPreferredSize(LKSize(0, 0));
    button->setMargins(10, 20);
    EXPECT_EQ(button->getHorizontalOrigin(), 10);
    EXPECT_EQ(button->getVerticalMargin(), 20);
    // With margins 10 and 20: 40 + 2×10 = 60 and 20 + 2×20 = 60.
    EXPECT_EQ(button->getContentSize().width, 60);
    EXPECT_EQ(button->getContentSize().height, 60);
}

TEST_F(ButtonTest, PerStateEntriesFallBackToNormal)
{
    LKControlButton* button = LKControlButton::create("Go", "", 12);
    EXPECT_STREQ(button->getTitleForState(LKControlStateHighlighted)->getCString(), "Go");
    button->setTitleForState(LKString::create("Pressed"), LKControlStateHighlighted);
    button->setTitleColorForState(lkc3(1, 2, 3), LKControlStateHighlighted);
    // The current title follows the state, so the highlighted entry shows only after
    // setHighlighted.
    EXPECT_STREQ(button->getCurrentTitle()->getCString(), "Go");
    button->setHighlighted(true);
    EXPECT_EQ(button->getState(), LKControlStateHighlighted);
    EXPECT_STREQ(button->getCurrentTitle()->getCString(), "Pressed");
    EXPECT_EQ(button->getCurrentTitleColor().b, 3);
    // States with no entry of their own fall back to the Normal entry.
    EXPECT_EQ(button->getTitleColorForState(LKControlStateDisabled).r,
        button->getTitleColorForState(LKControlStateNormal).r);
    EXPECT_STREQ(button->getTitleBMFontForState(LKControlStateNormal), "");
    EXPECT_EQ(button->getTitleTTFSizeForState(LKControlStateNormal), 12);

    // Null entries and labels of another kind are harmless.
    button->setTitleLabelForState(nullptr, LKControlStateSelected);
    button->setBackgroundSpriteForState(nullptr, LKControlStateSelected);
    button->setBackgroundSpriteFrameForState(nullptr, LKControlStateSelected);
    button->setTitleForState(nullptr, LKControlStateSelected);
    LKControlButton* bare = LKControlButton::create(nullptr, nullptr);
    EXPECT_EQ(bare->getContentSize().width, 0);
    bare->setHighlighted(true);

    // Highlighting started a press zoom, and the action manager holds a node with actions until it is
    // cleaned up (as removal from a parent does): these buttons were never added to one.
    button->cleanup();
    bare->cleanup();
}

TEST_F(ButtonTest, TouchesSendTheirEventsAndDropASecondTapWithinHalfASecond)
{
    LKControlButton* button = makeButton();
    Listener a(&log, "a");
    // 0x1FF covers the nine lowest event bits, so every control event reaches the log.
    button->addTargetWithActionForControlEvents(&a, controlevent_selector(Listener::onEvent), 0x1FF);

    tap(100, 100);
    // The second tap comes within half a second and is cut short after TouchDown, so no second
    // TouchUpInside is logged.
    tap(100, 100);
    EXPECT_EQ(log,
        (std::vector<std::pair<std::string, unsigned int>> { { "a", LKControlEventTouchDown },
            { "a", LKControlEventTouchUpInside }, { "a", LKControlEventTouchDown } }));

    // Advancing the clock past the half-second guard lets the next tap complete.
    advance(0.25f, 3);
    log.clear();
    tap(100, 100);
    EXPECT_EQ(log.back().second, static_cast<unsigned int>(LKControlEventTouchUpInside));

    // Leaving the scene clears the guard at once.
    log.clear();
    button->onExit();
    button->onEnter();
    tap(100, 100);
    EXPECT_EQ(log.back().second, static_cast<unsigned int>(LKControlEventTouchUpInside));

    // A drag out and back, then a release outside.
    log.clear();
    LKTouch* touch = finger(20, 100, 100);
    began(touch);
    // A move to 102 stays inside (DragInside); 200 leaves (DragExit); 210 stays out (DragOutside);
    // 100 comes back (DragEnter); 200 leaves again (DragExit); the release outside sends
    // UpOutside.
    moved(touch, 102, 100);
    moved(touch, 200, 200);
    moved(touch, 210, 200);
    moved(touch, 100, 100);
    moved(touch, 200, 200);
    ended(touch);
    std::vector<unsigned int> events;
    for (const auto& entry : log)
        events.push_back(entry.second);
    EXPECT_EQ(events,
        (std::vector<unsigned int> { LKControlEventTouchDown, LKControlEventTouchDragInside,
            LKControlEventTouchDragExit, LKControlEventTouchDragOutside, LKControlEventTouchDragEnter,
            LKControlEventTouchDragExit, LKControlEventTouchUpOutside }));

    // Disabled or hidden buttons refuse touches.
    log.clear();
    button->setEnabled(false);
    tap(100, 100);
    button->setEnabled(true);
    button->setVisible(false);
    tap(100, 100);
    // Neither the disabled tap nor the hidden tap logs anything.
    EXPECT_TRUE(log.empty());
}

TEST_F(ButtonTest, RefusesTouchesOutsideAnEnclosingScrollView)
{
    // The view shows only 100 × 100 of its 100 × 400 content.
    LKScrollView* view = LKScrollView::create(LKSize(100, 100), nullptr);
    view->setContentSize(LKSize(100, 400));
    scene->addChild(view);
    LKNode* title = LKNode::create();
    title->setContentSize(LKSize(40, 20));
    LKControlButton* button = LKControlButton::create(title, LKScale9Sprite::create());
    button->setPosition(LKPoint(50, 150));
    view->addChild(button);
    button->setPosition(LKPoint(50, 150));

    // Children of the view are anchored at their lower left.
    EXPECT_TRUE(button->isTouchInside(finger(0, 60, 160)));
    // The touch lies on the button but outside the view's visible area, so began is refused; after
    // the move to (50, 50) the same kind of touch is taken.
    EXPECT_FALSE(button->lkTouchBegan(finger(1, 60, 160), event));
    button->setPosition(LKPoint(50, 50));
    EXPECT_TRUE(button->lkTouchBegan(finger(2, 60, 60), event));
}

// A script touch listener on a control gets the touch after the control has handled it; a touch
// either side takes is claimed, and each side follows only the touches it took.
TEST_F(ButtonTest, ScriptTouchListenersRunBesideTheButton)
{
    LKControlButton* button = makeButton();
    Listener a(&log, "a");
    button->addTargetWithActionForControlEvents(&a, controlevent_selector(Listener::onEvent), 0x1FF);
    const int listener = button->addScriptEventListener(NODE_TOUCH_EVENT, 77);
    // Capture-phase answers let the touch through.
    engine->result = 1;
    // Control events paired with the number of script touch calls made before each.
    auto touchCalls = [&] {
        // Counts target-phase script touch calls made so far, so each control event can be tagged
        // with how many the script had seen.
        unsigned int n = 0;
        for (const auto& call : engine->calls)
            n += call.name == "executeNodeTouchEvent" && call.b == kLKTouchPhaseTarget;
        return n;
    };
    std::vector<std::pair<unsigned int, unsigned int>> order;
    struct Snoop : LKObject {
        std::function<void(unsigned int)> seen;
        void onEvent(LKObject*, LKControlEvent e) { seen(e); }
    } snoop;
    // Each control event is paired with the script call count at that moment, which shows whether
    // the script heard the same step first.
    snoop.seen = [&](unsigned int e) { order.push_back({ e, touchCalls() }); };
    button->addTargetWithActionForControlEvents(&snoop, controlevent_selector(Snoop::onEvent), 0x1FF);

    struct Case {
        const char* name;
        bool enabled;
        bool listening;
        std::vector<std::pair<int, int>> script; // (touch event code, phase)
        std::vector<unsigned int> events;
    };
    // The cases run in order, and the third one depends on removeScriptEventListener having run,
    // which stays in force, so their order matters.
    const std::vector<Case> cases = {
        { "enabled", true, true, { { 0, 1 }, { 1, 1 }, { 2, 1 } },
            { LKControlEventTouchDown, LKControlEventTouchDragInside, LKControlEventTouchUpInside } },
        // Disabled, the button refuses, but the listener still takes the touch to its end.
        { "disabled", false, true, { { 0, 1 }, { 1, 1 }, { 2, 1 } }, {} },
        // Without the listener a disabled button lets the touch pass (the engine is still asked about
        // began, as the node keeps its emptied listener list).
        { "disabled, no listener", false, false, { { 0, 1 } }, {} },
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        button->setEnabled(c.enabled);
        if (!c.listening)
            button->removeScriptEventListener(listener);
        engine->calls.clear();
        log.clear();
        // A full second passes before each touch so that the previous case's tap cannot trip the
        // half-second double-tap guard.
        advance(1.0f);
        LKTouch* touch = finger(static_cast<int>(30 + i), 100, 100);
        began(touch);
        moved(touch, 101, 100);
        ended(touch);
        std::vector<std::pair<int, int>> script;
        for (const auto& call : engine->calls) {
            if (call.name == "executeNodeTouchEvent" && call.b == kLKTouchPhaseTarget) {
                EXPECT_EQ(call.subject, button);
                script.push_back({ call.a, call.b });
            }
        }
        EXPECT_EQ(script, c.script);
        std::vector<unsigned int> events;
        for (const auto& entry : log)
            events.push_back(entry.second);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(button->getState(), c.enabled ? LKControlStateNormal : LKControlStateDisabled);
        // After the touch ends, the button is not highlighted in any case, whether or not it took
        // the touch.
        EXPECT_FALSE(button->isHighlighted());
    }
    // The button sends its event before the listener hears of the same touch step.
    EXPECT_EQ(order,
        (std::vector<std::pair<unsigned int, unsigned int>> { { LKControlEventTouchDown, 0 },
            { LKControlEventTouchDragInside, 1 }, { LKControlEventTouchUpInside, 2 } }));
}

TEST_F(ButtonTest, PressZoom)
{
    LKControlButton* button = makeButton();
    button->setHighlighted(true);
    // The tag identifies the press-zoom action that highlighting starts.
    ASSERT_NE(button->getActionByTag(static_cast<int>(0xCCCB0001)), nullptr);
    advance(0.1f, 3);
    EXPECT_NEAR(button->getScale(), 1.1f, 1e-4);
    button->setHighlighted(false);
    advance(0.1f, 3);
    // Highlighting zooms the button to 1.1 and unhighlighting returns it to 1.0, each within the
    // advanced time.
    EXPECT_NEAR(button->getScale(), 1.0f, 1e-4);

    button->setSelected(true);
    button->setHighlighted(true);
    advance(0.1f, 3);
    // A selected button is expected to stay at scale 1.0 when highlighted.
    EXPECT_NEAR(button->getScale(), 1.0f, 1e-4);

    button->setSelected(false);
    button->setZoomOnTouchDown(false);
    button->setHighlighted(true);
    // With zoom on touch down turned off, highlighting starts no zoom action at all.
    EXPECT_EQ(button->getActionByTag(static_cast<int>(0xCCCB0001)), nullptr);
}

} // namespace
