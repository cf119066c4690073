// Key frames of UI editor animations: the action each kind builds, with and without a source frame,
// and the ease each easing number wraps it in.

#include "UIActionFixture.h"

#include "actions/LKActionEase.h"
#include "actions/LKActionEaseExtension.h"
#include "actions/LKPropertyActions.h"
#include "ui/ActionFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>

using namespace lark;
using lark::extension::ActionFadeFrame;
using lark::extension::ActionFrame;
using lark::extension::ActionMoveFrame;
using lark::extension::ActionRotationFrame;
using lark::extension::ActionScaleFrame;
using lark::extension::ActionTintFrame;
using lark::extension::LKEaseBezierAction;
using lark::extension::LKEaseQuadraticActionIn;
using lark::extension::LKEaseQuadraticActionOut;
using lark::extension::LKEaseQuadraticActionInOut;
using lark::extension::LKEaseQuarticActionIn;
using lark::extension::LKEaseQuarticActionInOut;
using lark::extension::LKEaseQuinticActionIn;
using lark::extension::LKEaseQuinticActionOut;
using lark::extension::LKEaseQuinticActionInOut;
using lark::extension::LKEaseCircleActionIn;
using lark::extension::LKEaseCircleActionOut;
using lark::extension::LKEaseCircleActionInOut;
using lark::extension::LKEaseCubicActionIn;
using lark::extension::LKEaseCubicActionOut;
using lark::extension::LKEaseCubicActionInOut;

namespace {

// Frames are reference counted; the tests hand theirs to the pool.
template <class T> std::string typeOf(T& object)
{
    // typeid on a reference to a polymorphic object gives its dynamic type, so an ease wrapping a
    // move reports the ease; callers compare the names.
    return typeid(object).name();
}

template <class Frame> Frame* newFrame()
{
    auto* frame = new Frame();
    // The pool now holds the frame, so no test deletes it.
    frame->autorelease();
    return frame;
}

class ActionFrameTest : public lark::testing::UIActionFixture {
protected:
    // Runs an action once to its end on the mover.
    void finish(LKActionInterval* action)
    {
        action->startWithTarget(mover);
        // update(1) jumps straight to the end of the action, whatever its duration.
        action->update(1);
    }
};

TEST_F(ActionFrameTest, EachKindBuildsItsActionToItsValue)
{
    // Each case gives how the frame is made, the widget's value set before, the exact action class
    // getAction must build, and the value checked after the action runs.
    const struct {
        const char* name;
        std::function<ActionFrame*()> make;
        std::function<void(ui::Widget*)> before;
        std::type_index type;
        std::function<void(ui::Widget*)> check;
    } cases[] = {
        { "new scale frame", [] { return newFrame<ActionScaleFrame>(); },
            [](ui::Widget* w) { w->setScale(3); }, typeid(LKScaleTo),
            [](ui::Widget* w) {
                // A new frame's defaults are scale 1, opacity 255 and a white tint, each set away
                // from beforehand so reaching it proves the action ran.
                EXPECT_FLOAT_EQ(w->getScaleX(), 1);
                EXPECT_FLOAT_EQ(w->getScaleY(), 1);
            } },
        { "new fade frame", [] { return newFrame<ActionFadeFrame>(); },
            [](ui::Widget* w) { w->setOpacity(10); }, typeid(LKFadeTo),
            [](ui::Widget* w) { EXPECT_EQ(w->getOpacity(), 255); } },
        { "new tint frame", [] { return newFrame<ActionTintFrame>(); },
            [](ui::Widget* w) { w->setColor(lkc3(1, 2, 3)); }, typeid(LKTintTo),
            [](ui::Widget* w) {
                EXPECT_EQ(w->getColor().r, 255);
                EXPECT_EQ(w->getColor().g, 255);
                EXPECT_EQ(w->getColor().b, 255);
            } },
        { "fade frame at 128",
            [] {
                auto* frame = newFrame<ActionFadeFrame>();
                // A set opacity replaces the default of 255.
                frame->setOpacity(128);
                return frame;
            },
            [](ui::Widget* w) { w->setOpacity(10); }, typeid(LKFadeTo),
            [](ui::Widget* w) { EXPECT_EQ(w->getOpacity(), 128); } },
        { "fade frame at 300 takes its low byte",
            [] {
                auto* frame = newFrame<ActionFadeFrame>();
                // Opacity is kept in one byte: 300 - 256 = 44.
                frame->setOpacity(300);
                return frame;
            },
            [](ui::Widget* w) { w->setOpacity(10); }, typeid(LKFadeTo),
            [](ui::Widget* w) { EXPECT_EQ(w->getOpacity(), 44); } },
        { "fade frame at -1 takes its low byte",
            [] {
                auto* frame = newFrame<ActionFadeFrame>();
                // -1 wraps to 255 in that byte.
                frame->setOpacity(-1);
                return frame;
            },
            [](ui::Widget* w) { w->setOpacity(10); }, typeid(LKFadeTo),
            [](ui::Widget* w) { EXPECT_EQ(w->getOpacity(), 255); } },
        { "move frame",
            [] {
                auto* frame = newFrame<ActionMoveFrame>();
                // The target is absolute: the widget ends at (10, 20) whatever its start at (-5,
                // -5).
                frame->setPosition(LKPoint(10, 20));
                return frame;
            },
            [](ui::Widget* w) { w->setPosition(LKPoint(-5, -5)); }, typeid(LKMoveTo),
            [](ui::Widget* w) {
                EXPECT_FLOAT_EQ(w->getPositionX(), 10);
                EXPECT_FLOAT_EQ(w->getPositionY(), 20);
            } },
        { "rotation frame without a source turns to its value",
            [] {
                auto* frame = newFrame<ActionRotationFrame>();
                // From 30 to 90 without a source is a turn to 90, not a turn by 60.
                frame->setRotation(90);
                return frame;
            },
            [](ui::Widget* w) { w->setRotation(30); }, typeid(LKRotateTo),
            [](ui::Widget* w) { EXPECT_FLOAT_EQ(w->getRotation(), 90); } },
    };
    // SCOPED_TRACE names the case in any failure inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActionFrame* frame = c.make();
        LKActionInterval* action = frame->getAction(2);
        ASSERT_NE(action, nullptr);
        // The action must be exactly this class, not an ease around it.
        EXPECT_EQ(typeOf(*action), c.type.name());
        EXPECT_FLOAT_EQ(action->getDuration(), 2);
        // The widget is moved away first so that the value checked after proves the action ran.
        c.before(mover);
        finish(action);
        c.check(mover);
        // Without a rotation source the second form is the first.
        LKActionInterval* withSource = frame->getAction(2, nullptr);
        ASSERT_NE(withSource, nullptr);
        EXPECT_EQ(typeOf(*withSource), c.type.name());
    }
}

TEST_F(ActionFrameTest, ARotationAfterASourceTurnsByTheDifference)
{
    auto* source = newFrame<ActionRotationFrame>();
    source->setRotation(30);
    auto* frame = newFrame<ActionRotationFrame>();
    frame->setRotation(90);
    // With a source at 30, the frame builds a relative turn of 90 - 30 = 60.
    LKActionInterval* action = frame->getAction(1.5f, source);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(typeOf(*action), typeid(LKRotateBy).name());
    EXPECT_FLOAT_EQ(action->getDuration(), 1.5f);
    // Starting at 0 rather than 30 shows the turn is relative: it ends at 60, not 90.
    mover->setRotation(0);
    finish(action);
    EXPECT_FLOAT_EQ(mover->getRotation(), 60) << "a turn by 60 from wherever the widget stands";

    // The turn is wrapped in the frame's easing too.
    frame->setEasingType(4);
    // Easing 4 wraps the LKRotateBy in the quadratic-in ease, as in the easing table below.
    action = frame->getAction(1, source);
    ASSERT_NE(dynamic_cast<LKEaseQuadraticActionIn*>(action), nullptr);
    // getInnerAction gives back the wrapped action, whose dynamic class is checked.
    EXPECT_EQ(typeOf(*static_cast<LKActionEase*>(action)->getInnerAction()), typeid(LKRotateBy).name());
}

TEST_F(ActionFrameTest, TheBaseFrameLogsAndBuildsNothing)
{
    auto* frame = newFrame<ActionFrame>();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(frame->getAction(1), nullptr);
    EXPECT_EQ(frame->getAction(1, frame), nullptr);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The captured output is streamed after the check to show what was printed when the message is
    // missing.
    EXPECT_NE(out.find("Need a definition of <getAction> for ActionFrame"), std::string::npos) << out;
    // With no action to wrap, getEasingAction gives null.
    EXPECT_EQ(frame->getEasingAction(nullptr), nullptr);
}

TEST_F(ActionFrameTest, EasingNumbersPickTheirEase)
{
    // easing is the number set on the frame, parameters its easing parameters, and ease the class
    // getAction must return around the LKMoveTo.
    const struct {
        int easing;
        std::vector<float> parameters;
        const std::type_info* ease; // null: the action itself
    } cases[] = {
        { -1, { 0, 0, 1, 1 }, &typeid(LKEaseBezierAction) },
        { -1, { 0, 0, 1 }, nullptr },
        { -1, {}, nullptr },
        { 0, {}, nullptr },
        { 1, {}, &typeid(LKEaseSineIn) },
        { 2, {}, &typeid(LKEaseSineOut) },
        { 3, {}, &typeid(LKEaseSineInOut) },
        { 4, {}, &typeid(LKEaseQuadraticActionIn) },
        { 5, {}, &typeid(LKEaseQuadraticActionOut) },
        { 6, {}, &typeid(LKEaseQuadraticActionInOut) },
        { 7, {}, &typeid(LKEaseCubicActionIn) },
        { 8, {}, &typeid(LKEaseCubicActionOut) },
        { 9, {}, &typeid(LKEaseCubicActionInOut) },
        { 10, {}, &typeid(LKEaseQuarticActionIn) },
        { 11, {}, &typeid(LKEaseQuadraticActionOut) },
        { 12, {}, &typeid(LKEaseQuarticActionInOut) },
        { 13, {}, &typeid(LKEaseQuinticActionIn) },
        { 14, {}, &typeid(LKEaseQuinticActionOut) },
        { 15, {}, &typeid(LKEaseQuinticActionInOut) },
        { 16, {}, &typeid(LKEaseExponentialIn) },
        { 17, {}, &typeid(LKEaseExponentialOut) },
        { 18, {}, &typeid(LKEaseExponentialInOut) },
        { 19, {}, &typeid(LKEaseCircleActionIn) },
        { 20, {}, &typeid(LKEaseCircleActionOut) },
        { 21, {}, &typeid(LKEaseCircleActionInOut) },
        { 22, {}, &typeid(LKEaseElasticIn) },
        { 23, {}, &typeid(LKEaseElasticOut) },
        { 24, {}, &typeid(LKEaseElasticInOut) },
        { 25, {}, &typeid(LKEaseBackIn) },
        { 26, {}, &typeid(LKEaseBackOut) },
        { 27, {}, &typeid(LKEaseBackInOut) },
        { 28, {}, &typeid(LKEaseBounceIn) },
        { 29, {}, &typeid(LKEaseBounceOut) },
        { 30, {}, &typeid(LKEaseBounceInOut) },
        { 31, {}, nullptr },
        { -2, {}, nullptr },
    };
    // -1 picks the Bézier only with at least four parameters; 0, 31 and -2 leave the move
    // unwrapped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.easing);
        auto* frame = newFrame<ActionMoveFrame>();
        frame->setPosition(LKPoint(100, 0));
        frame->setEasingType(c.easing);
        frame->setEasingParameter(c.parameters);
        LKActionInterval* action = frame->getAction(1);
        ASSERT_NE(action, nullptr);
        // No ease expected: the move itself comes back, not wrapped.
        if (!c.ease) {
            EXPECT_EQ(typeOf(*action), std::string((typeid(LKMoveTo)).name()));
            continue;
        }
        EXPECT_EQ(typeOf(*action), std::string((*c.ease).name()));
        // With an ease, the move must sit inside it.
        EXPECT_EQ(typeOf(*static_cast<LKActionEase*>(action)->getInnerAction()), typeid(LKMoveTo).name());
    }

    // The Bézier takes the first four parameters as its control values: (0, 0, 1, 1) is half way at
    // half time, (0, 0, 0, 0) never leaves the start.
    const struct {
        // The expected x at half time for a move from 0 to 100; (0, 0, 0, 0, 1) shows that a fifth
        // parameter is ignored.
        std::vector<float> parameters;
        float x;
    } beziers[] = { { { 0, 0, 1, 1 }, 50 }, { { 0, 0, 0, 0, 1 }, 0 }, { { 1, 1, 1, 1 }, 100 } };
    for (const auto& b : beziers) {
        auto* frame = newFrame<ActionMoveFrame>();
        frame->setPosition(LKPoint(100, 0));
        frame->setEasingType(-1);
        frame->setEasingParameter(b.parameters);
        LKActionInterval* action = frame->getAction(1);
        // The widget starts at the origin, so the x read after update(0.5) is 100 times the eased
        // fraction at half time.
        mover->setPosition(LKPointZero);
        action->startWithTarget(mover);
        action->update(0.5f);
        EXPECT_FLOAT_EQ(mover->getPositionX(), b.x);
    }
}

} // namespace
