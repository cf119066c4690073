/*
 * Drives move, jump, Bezier, rotate, skew, scale, fade, tint and blink actions frame by frame on
 * nodes through the frame-runner fixture, comparing the node's values after each frame with worked
 * tables. Probe functions read one property as a vector of floats, and arrange functions write a
 * start state. That lets one Case row hold a builder, a start state, a probe and the expected
 * rows. Further tests cover copies, reverses, stacking with outside moves, repeats, spawns, zero
 * and negative durations, null targets, and one action run on two nodes at once.
 */
#include "ActionTestSupport.h"
#include "FrameRunner.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

using namespace lark;

namespace {

using Values = std::vector<float>;
using Probe = std::function<Values(LKNode*)>;
using Arrange = std::function<void(LKNode*)>;
using Builder = std::function<LKFiniteTimeAction*()>;

// Each probe returns its values in a fixed order (x then y, or r, g, b), so the rows of expected
// values line up with it.
Values position(LKNode* node)
{
    return { node->getPosition().x, node->getPosition().y };
}
Values rotation(LKNode* node)
{
    return { node->getRotationX(), node->getRotationY() };
}
Values skew(LKNode* node)
{
    return { node->getSkewX(), node->getSkewY() };
}
Values scale(LKNode* node)
{
    return { node->getScaleX(), node->getScaleY() };
}
Values opacity(LKNode* node)
{
    return { static_cast<float>(node->getOpacity()) };
}
Values color(LKNode* node)
{
    const lkColor3B& c = node->getColor();
    return { static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b) };
}

// Arrange factories capture their arguments by value, so one returned setter can be applied to
// several nodes later, as the copy test does with two.
Arrange at(float x, float y)
{
    return [x, y](LKNode* node) { node->setPosition(LKPoint(x, y)); };
}
Arrange rotatedTo(float angle)
{
    return [angle](LKNode* node) { node->setRotation(angle); };
}
Arrange skewedTo(float x, float y)
{
    return [x, y](LKNode* node) {
        node->setSkewX(x);
        node->setSkewY(y);
    };
}
Arrange scaledTo(float s)
{
    return [s](LKNode* node) { node->setScale(s); };
}
Arrange withOpacity(unsigned char o)
{
    return [o](LKNode* node) { node->setOpacity(o); };
}
Arrange colored(unsigned char r, unsigned char g, unsigned char b)
{
    return [=](LKNode* node) { node->setColor(lkc3(r, g, b)); };
}

// Builds a Bezier configuration from two control points and an end point. The by-actions take them
// relative to the node's start, and the to-actions as absolute positions.
lkBezierConfig bezier(LKPoint c1, LKPoint c2, LKPoint end)
{
    lkBezierConfig config;
    config.controlPoint_1 = c1;
    config.controlPoint_2 = c2;
    config.endPosition = end;
    return config;
}

// Every action lasts one second; frames of 0.25 s give t = 0 (the first step only starts the clock),
// 0.25, 0.5, 0.75 and 1.
struct Case {
    const char* name;
    Builder build;
    Arrange setup;
    Probe probe;
    // One row per frame, five rows for t = 0 to 1, each as long as the probe's result.
    std::vector<Values> expected;
};

// Worked rows: a jump's height is height · 4 f (1 - f), with f the fractional part of t times the
// count, so two jumps at t = 0.25 give f = 0.5 and the full 50. The jump-to adds 20 t on top,
// giving 55. Rotate to 10 from 350 takes 10 - 350 = -340, wrapped to +20, while 720 is first
// reduced to 0. Skew to 400 from 0 wraps to 40.
std::vector<Case> propertyCases()
{
    return {
        { "move by", [] { return LKMoveBy::create(1, LKPoint(100, -40)); }, at(10, 20), position,
            { { 10, 20 }, { 35, 10 }, { 60, 0 }, { 85, -10 }, { 110, -20 } } },
        { "move to", [] { return LKMoveTo::create(1, LKPoint(110, -20)); }, at(10, 20), position,
            { { 10, 20 }, { 35, 10 }, { 60, 0 }, { 85, -10 }, { 110, -20 } } },
        { "jump by: two jumps touch the line at 0, 0.5 and 1",
            [] { return LKJumpBy::create(1, LKPoint(100, 0), 50, 2); }, at(0, 0), position,
            { { 0, 0 }, { 25, 50 }, { 50, 0 }, { 75, 50 }, { 100, 0 } } },
        { "jump to", [] { return LKJumpTo::create(1, LKPoint(100, 20), 50, 2); }, at(0, 0), position,
            { { 0, 0 }, { 25, 55 }, { 50, 10 }, { 75, 65 }, { 100, 20 } } },
        { "jump to with a negative count moves straight",
            [] { return LKJumpTo::create(1, LKPoint(100, 20), 50, -3); }, at(0, 0), position,
            { { 0, 0 }, { 25, 5 }, { 50, 10 }, { 75, 15 }, { 100, 20 } } },
        { "bezier by",
            [] { return LKBezierBy::create(1, bezier(LKPoint(0, 100), LKPoint(100, 100), LKPoint(100, 0))); },
            at(0, 0), position,
            { { 0, 0 }, { 15.625f, 56.25f }, { 50, 75 }, { 84.375f, 56.25f }, { 100, 0 } } },
        { "bezier to",
            [] {
                // Same curve as the Bezier by row moved by (10, 10). That row's x at t = 0.25 is 3
                // · 0.75 · 0.25² · 100 + 0.25³ · 100 = 14.0625 + 1.5625 = 15.625, so here it is
                // 25.625.
                return LKBezierTo::create(1, bezier(LKPoint(10, 110), LKPoint(110, 110), LKPoint(110, 10)));
            },
            at(10, 10), position,
            { { 10, 10 }, { 25.625f, 66.25f }, { 60, 85 }, { 94.375f, 66.25f }, { 110, 10 } } },
        { "rotate to from 350 to 10 turns +20", [] { return LKRotateTo::create(1, 10); }, rotatedTo(350),
            rotation, { { 350, 350 }, { 355, 355 }, { 360, 360 }, { 365, 365 }, { 370, 370 } } },
        { "rotate to from -350 to 10 does not turn", [] { return LKRotateTo::create(1, 10); },
            rotatedTo(-350), rotation,
            { { -350, -350 }, { -350, -350 }, { -350, -350 }, { -350, -350 }, { -350, -350 } } },
        { "rotate to from 720 to 90 reduces the start first", [] { return LKRotateTo::create(1, 90, -90); },
            rotatedTo(720), rotation,
            { { 0, 0 }, { 22.5f, -22.5f }, { 45, -45 }, { 67.5f, -67.5f }, { 90, -90 } } },
        { "rotate by", [] { return LKRotateBy::create(1, 90, 45); }, rotatedTo(30), rotation,
            { { 30, 30 }, { 52.5f, 41.25f }, { 75, 52.5f }, { 97.5f, 63.75f }, { 120, 75 } } },
        { "skew to reduces x modulo 180 and wraps the differences",
            [] { return LKSkewTo::create(1, 30, 400); }, skewedTo(200, 0), skew,
            { { 20, 0 }, { 22.5f, 10 }, { 25, 20 }, { 27.5f, 30 }, { 30, 40 } } },
        { "skew by reduces x modulo 180 and y modulo 360", [] { return LKSkewBy::create(1, 10, 10); },
            skewedTo(200, 200), skew,
            { { 20, 200 }, { 22.5f, 202.5f }, { 25, 205 }, { 27.5f, 207.5f }, { 30, 210 } } },
        { "scale to", [] { return LKScaleTo::create(1, 2, 3); }, scaledTo(1), scale,
            { { 1, 1 }, { 1.25f, 1.5f }, { 1.5f, 2 }, { 1.75f, 2.5f }, { 2, 3 } } },
        { "scale by", [] { return LKScaleBy::create(1, 2); }, scaledTo(1.5f), scale,
            { { 1.5f, 1.5f }, { 1.875f, 1.875f }, { 2.25f, 2.25f }, { 2.625f, 2.625f }, { 3, 3 } } },
        { "fade in truncates", [] { return LKFadeIn::create(1); }, withOpacity(0), opacity,
            { { 0 }, { 63 }, { 127 }, { 191 }, { 255 } } },
        { "fade out", [] { return LKFadeOut::create(1); }, withOpacity(255), opacity,
            { { 255 }, { 191 }, { 127 }, { 63 }, { 0 } } },
        { "fade to from 0 to 255 gives 127 half-way", [] { return LKFadeTo::create(1, 255); }, withOpacity(0),
            opacity, { { 0 }, { 63 }, { 127 }, { 191 }, { 255 } } },
        { "fade to down", [] { return LKFadeTo::create(1, 55); }, withOpacity(255), opacity,
            { { 255 }, { 205 }, { 155 }, { 105 }, { 55 } } },
        { "tint to", [] { return LKTintTo::create(1, 0, 128, 255); }, colored(255, 0, 100), color,
            { { 255, 0, 100 }, { 191, 32, 138 }, { 127, 64, 177 }, { 63, 96, 216 }, { 0, 128, 255 } } },
        { "tint by wraps past 255", [] { return LKTintBy::create(1, 100, -50, 0); }, colored(200, 100, 7),
            color, { { 200, 100, 7 }, { 225, 87, 7 }, { 250, 75, 7 }, { 19, 62, 7 }, { 44, 50, 7 } } },
        { "tint by wraps below 0", [] { return LKTintBy::create(1, -100, 0, 0); }, colored(50, 0, 0), color,
            { { 50, 0, 0 }, { 25, 0, 0 }, { 0, 0, 0 }, { 231, 0, 0 }, { 206, 0, 0 } } },
    };
}

class PropertyActionsTest : public lark::testing::FrameRunnerTest {
protected:
    // Runs the action on the node, one 0.25 s frame at a time, and probes after each frame.
    std::vector<Values> probeFrames(LKAction* action, LKNode* target, const Probe& probe, int count = 5)
    {
        std::vector<Values> seen;
        run(action, target);
        for (int i = 0; i < count; ++i) {
            frame();
            seen.push_back(probe(target));
        }
        return seen;
    }

    static void expectNear(
        const std::vector<Values>& seen, const std::vector<Values>& expected, const std::string& name)
    {
        // A size mismatch stops with ASSERT, since indexing on would read past the shorter vector.
        ASSERT_EQ(seen.size(), expected.size()) << name;
        for (size_t i = 0; i < seen.size(); ++i) {
            ASSERT_EQ(seen[i].size(), expected[i].size()) << name;
            for (size_t j = 0; j < seen[i].size(); ++j)
                EXPECT_NEAR(seen[i][j], expected[i][j], 1e-3f) << name << ", frame " << i << ", value " << j;
        }
    }
};

TEST_F(PropertyActionsTest, ValuesAfterEachFrame)
{
    for (const Case& c : propertyCases()) {
        // Each row builds its own node and releases it at the end, so no state carries over
        // between rows; the fixture's node is not used.
        LKNode* target = new LKNode();
        c.setup(target);
        LKFiniteTimeAction* action = c.build();
        ASSERT_NE(action, nullptr) << c.name;
        EXPECT_FLOAT_EQ(action->getDuration(), 1.0f) << c.name;
        std::vector<Values> seen = probeFrames(action, target, c.probe);
        expectNear(seen, c.expected, c.name);
        EXPECT_EQ(running(target), 0u) << c.name << ": done after the frame that reaches t = 1";
        target->release();
    }
}

TEST_F(PropertyActionsTest, CopiesRunAlikeOnAnotherNodeAndOutliveTheOriginal)
{
    for (const Case& c : propertyCases()) {
        LKNode* first = new LKNode();
        LKNode* second = new LKNode();
        c.setup(first);
        c.setup(second);
        LKFiniteTimeAction* action = c.build();
        action->setTag(7);
        // Retained because the manager drops the action after its last frame; the copy below is
        // taken from it after that.
        action->retain();
        probeFrames(action, first, c.probe);

        // A copy of an action that already ran starts afresh from its creation parameters.
        auto* copy = static_cast<LKFiniteTimeAction*>(action->copy());
        EXPECT_EQ(typeid(*copy), typeid(*action)) << c.name;
        EXPECT_EQ(copy->getTag(), 7) << c.name;
        EXPECT_EQ(copy->getTarget(), nullptr) << c.name;
        // Releasing the original before the copy runs shows the copy needs nothing from it.
        action->release();
        expectNear(probeFrames(copy, second, c.probe), c.expected, std::string(c.name) + " (copy)");
        copy->release();
        first->release();
        second->release();
    }
}

TEST_F(PropertyActionsTest, ByActionsFollowedByTheirReverseComeBack)
{
    const struct {
        const char* name;
        Builder build;
        Arrange setup;
        Probe probe;
        // The type the reverse must have; every by-action here reverses into its own kind.
        const std::type_info& reverseType;
    } cases[] = {
        { "move by", [] { return LKMoveBy::create(1, LKPoint(100, -40)); }, at(10, 20), position,
            typeid(LKMoveBy) },
        { "jump by", [] { return LKJumpBy::create(1, LKPoint(100, 10), 50, 3); }, at(10, 20), position,
            typeid(LKJumpBy) },
        { "bezier by",
            [] { return LKBezierBy::create(1, bezier(LKPoint(0, 100), LKPoint(100, 50), LKPoint(100, 0))); },
            at(10, 20), position, typeid(LKBezierBy) },
        { "rotate by", [] { return LKRotateBy::create(1, 90, -30); }, rotatedTo(30), rotation,
            typeid(LKRotateBy) },
        { "skew by", [] { return LKSkewBy::create(1, 40, -20); }, skewedTo(10, 5), skew, typeid(LKSkewBy) },
        { "scale by", [] { return LKScaleBy::create(1, 2, 4); }, scaledTo(1.5f), scale, typeid(LKScaleBy) },
        { "tint by", [] { return LKTintBy::create(1, 50, -50, 20); }, colored(100, 100, 100), color,
            typeid(LKTintBy) },
        { "blink", [] { return LKBlink::create(1, 3); }, [](LKNode* node) { node->setVisible(true); },
            [](LKNode* node) { return Values { node->isVisible() ? 1.0f : 0.0f }; }, typeid(LKBlink) },
    };
    for (const auto& c : cases) {
        // All rows share the fixture's node; each probe reads only the property its setup wrote,
        // so values left by earlier rows do not matter.
        c.setup(node);
        const Values start = c.probe(node);
        LKFiniteTimeAction* action = c.build();
        LKFiniteTimeAction* reverse = action->reverse();
        ASSERT_NE(reverse, nullptr) << c.name;
        EXPECT_EQ(typeid(*reverse), c.reverseType) << c.name;
        EXPECT_FLOAT_EQ(reverse->getDuration(), 1.0f) << c.name;
        // The sequence lasts 2 s. Ten frames of 0.25 s cover it, with one frame to start the clock
        // and one to spare.
        run(LKSequence::createWithTwoActions(action, reverse));
        frames(10);
        EXPECT_EQ(running(), 0u) << c.name;
        const Values end = c.probe(node);
        ASSERT_EQ(end.size(), start.size());
        for (size_t i = 0; i < end.size(); ++i)
            EXPECT_NEAR(end[i], start[i], 1e-3f) << c.name << ", value " << i;
    }
}

TEST_F(PropertyActionsTest, ReversesOfOtherForms)
{
    // Fades reverse into each other.
    EXPECT_EQ(typeid(*LKFadeIn::create(2)->reverse()), typeid(LKFadeOut));
    EXPECT_EQ(typeid(*LKFadeOut::create(2)->reverse()), typeid(LKFadeIn));
    EXPECT_FLOAT_EQ(LKFadeIn::create(2)->reverse()->getDuration(), 2.0f);

    // To-actions other than move, jump and Bezier have none; a scale by 0 cannot be undone.
    const Builder none[] = {
        [] { return LKRotateTo::create(1, 10); },
        [] { return LKSkewTo::create(1, 10, 10); },
        [] { return LKScaleTo::create(1, 2); },
        [] { return LKFadeTo::create(1, 10); },
        [] { return LKTintTo::create(1, 1, 2, 3); },
        [] { return LKScaleBy::create(1, 0, 2); },
    };
    for (const Builder& build : none)
        EXPECT_EQ(build()->reverse(), nullptr);

    // A scale by 2 reversed is a scale by 0.5.
    node->setScale(2);
    run(LKScaleBy::create(1, 2)->reverse());
    frames(5);
    EXPECT_EQ(scale(node), (Values { 1, 1 }));
}

TEST_F(PropertyActionsTest, ToActionsReverseTheDeltaOfTheirLastStart)
{
    // Before any start the derived delta is zero.
    node->setPosition(LKPoint(10, 10));
    // Kept past the frames that drop them from the manager, to ask for their reverse afterwards.
    LKMoveTo* move = LKMoveTo::create(1, LKPoint(50, 30));
    move->retain();
    run(move->reverse());
    frames(5);
    EXPECT_EQ(position(node), (Values { 10, 10 }));

    run(move);
    frames(5);
    EXPECT_EQ(position(node), (Values { 50, 30 }));
    // After the run from (10, 10) to (50, 30) the reverse is a move by (-40, -20).
    LKFiniteTimeAction* back = move->reverse();
    EXPECT_EQ(typeid(*back), typeid(LKMoveBy));
    run(back);
    frames(5);
    EXPECT_EQ(position(node), (Values { 10, 10 }));

    // From (10, 10) the jump to (0, 0) records a delta of (-10, -10), so its reverse jumps by (10,
    // 10) back.
    LKJumpTo* jump = LKJumpTo::create(1, LKPoint(0, 0), 20, 1);
    jump->retain();
    run(jump);
    frames(5);
    run(jump->reverse());
    frames(5);
    EXPECT_EQ(position(node), (Values { 10, 10 }));

    LKBezierTo* curve = LKBezierTo::create(1, bezier(LKPoint(0, 50), LKPoint(40, 50), LKPoint(40, 0)));
    curve->retain();
    run(curve);
    frames(5);
    EXPECT_EQ(position(node), (Values { 40, 0 }));
    run(curve->reverse());
    // Three frames are the start frame plus t = 0.25 and 0.5.
    frames(3);
    // Half-way back along the same curve: its middle point, 0.125·(start) + 0.375·(c1 + c2) + 0.125·end.
    EXPECT_NEAR(position(node)[0], 0.125f * 10 + 0.375f * 40 + 0.125f * 40, 1e-3f);
    EXPECT_NEAR(position(node)[1], 0.125f * 10 + 0.375f * 100 + 0, 1e-3f);
    frames(2);
    EXPECT_EQ(position(node), (Values { 10, 10 }));
    move->release();
    jump->release();
    curve->release();
}

TEST_F(PropertyActionsTest, PositionActionsStackWithOutsideMoves)
{
    // Two moves over the same second each keep the other's movement.
    node->setPosition(LKPoint(5, 5));
    // Each move must add to whatever the node holds, so the end is (5, 5) + (100, 0) + (0, 100) =
    // (105, 105).
    run(LKMoveBy::create(1, LKPoint(100, 0)));
    run(LKMoveBy::create(1, LKPoint(0, 100)));
    frames(5);
    EXPECT_EQ(position(node), (Values { 105, 105 }));

    // A script moving the node in the middle of a jump or a Bezier curve shifts the rest of it.
    const Builder movers[] = {
        [] { return LKJumpBy::create(1, LKPoint(40, 0), 10, 2); },
        [] { return LKBezierBy::create(1, bezier(LKPoint(0, 10), LKPoint(40, 10), LKPoint(40, 0))); },
        [] { return LKMoveTo::create(1, LKPoint(45, 5)); },
    };
    for (const Builder& build : movers) {
        node->setPosition(LKPoint(5, 5));
        run(build());
        frames(3);
        // After three frames, at t = 0.5, the node is pushed 7 up. The last two frames must keep
        // the push, so each mover ends at (45, 5) shifted to (45, 12), the move-to included.
        node->setPosition(LKPoint(node->getPosition().x, node->getPosition().y + 7));
        frames(2);
        EXPECT_EQ(position(node), (Values { 45, 12 }));
    }
}

TEST_F(PropertyActionsTest, BlinkHidesTheFirstHalfOfEachSliceAndRestoresVisibility)
{
    // 4 blinks over 1 s with frames of 1/32 s: each slice of 8 frames is hidden for 5 and shown for 3
    // (a time exactly at half a slice is still hidden).
    for (bool visible : { true, false }) {
        // Both start states are tried, so the final visibility check cannot pass merely because
        // the blink leaves the node shown.
        node->setVisible(visible);
        run(LKBlink::create(1, 4));
        std::string seen;
        // The first frame only starts the clock, so the 32 recorded frames cover t = 0 to 31/32
        // and the 33rd reaches t = 1.
        for (int i = 0; i < 32; ++i) {
            frame(1.0f / 32);
            seen += node->isVisible() ? 'o' : '-';
        }
        EXPECT_EQ(seen, "-----ooo-----ooo-----ooo-----ooo");
        frame(1.0f / 32);
        // That 33rd frame ends the blink, which must put back the visibility set before the run.
        EXPECT_EQ(running(), 0u);
        EXPECT_EQ(node->isVisible(), visible);
    }
}

TEST_F(PropertyActionsTest, BlinkWithoutBlinksLeavesTheNodeAlone)
{
    node->setVisible(true);
    // A count of 0 must leave visibility alone over the whole run and still finish within five
    // frames.
    run(LKBlink::create(1, 0));
    for (int i = 0; i < 5; ++i) {
        frame();
        EXPECT_TRUE(node->isVisible());
    }
    EXPECT_EQ(running(), 0u);
}

TEST_F(PropertyActionsTest, RepeatAndSpawnOfMoves)
{
    // A repeat of a 1-second move-by 3 times lasts 3 seconds and ends three deltas away.
    node->setPosition(LKPoint(1, 2));
    LKRepeat* repeat = LKRepeat::create(LKMoveBy::create(1, LKPoint(10, -5)), 3);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 3.0f);
    run(repeat);
    // Twelve frames are the start frame plus 2.75 s, so the repeat still runs; the thirteenth
    // reaches 3 s. The end is (1, 2) + 3 · (10, -5) = (31, -13).
    frames(12);
    EXPECT_EQ(running(), 1u);
    frame();
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(position(node), (Values { 31, -13 }));

    // A spawn lasts as its longest action; the shorter one idles once it is done.
    node->setPosition(LKPoint(0, 0));
    LKSpawn* spawn = LKSpawn::createWithTwoActions(
        LKMoveBy::create(1, LKPoint(10, 0)), LKMoveBy::create(3, LKPoint(0, 30)));
    EXPECT_FLOAT_EQ(spawn->getDuration(), 3.0f);
    run(spawn);
    // Five frames reach 1 s: the short move is done at x = 10 and the long one is a third of its
    // way, y = 10.
    frames(5);
    EXPECT_EQ(position(node), (Values { 10, 10 }));
    frames(7);
    EXPECT_EQ(running(), 1u);
    frame();
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(position(node), (Values { 10, 30 }));

    // A jump-to repeated lands on its destination both times.
    node->setPosition(LKPoint(0, 0));
    // The second run sets out from (100, 0), where the first landed, so it jumps in place. Nine
    // frames cover both 1 s runs.
    run(LKRepeat::create(LKJumpTo::create(1, LKPoint(100, 0), 10, 1), 2));
    frames(9);
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(position(node), (Values { 100, 0 }));
}

// Run lengths whose sum does not round to the whole (0.1 / 0.3 lies just below 1/3), frame steps from
// a display's to one longer than the whole action.
const float kRunLengths[] = { 0.05f, 0.1f, 1.0f / 3, 0.7f };
// The 0.25 s step already exceeds the shortest run of 0.05 s, so one frame can span several runs.
const float kShortSteps[] = { 1.0f / 60, 1.0f / 30, 0.25f };

// A repeat of n runs runs its action exactly n times: the last frame neither starts a run again nor
// leaves one out.
TEST_F(PropertyActionsTest, RepeatRunsItsActionExactlyItsCountWhateverTheSteps)
{
    lark::testing::Log calls;
    for (float length : kRunLengths) {
        for (unsigned int count : { 1u, 2u, 3u, 7u, 100u }) {
            const float whole = length * static_cast<float>(count);
            std::vector<float> steps(std::begin(kShortSteps), std::end(kShortSteps));
            // One step longer than the whole repeat, so a single frame after the start must finish
            // every run at once.
            steps.push_back(whole + 0.5f);
            for (float step : steps) {
                SCOPED_TRACE("runs of " + std::to_string(length) + " s, " + std::to_string(count)
                    + " times, frames of " + std::to_string(step) + " s");
                // The first frame only starts the clock; a frame or so more for rounding.
                const int expectedFrames = static_cast<int>(std::ceil(whole / step)) + 1;
                // Counts frames until nothing runs, capped at expectedFrames + 2, so a repeat that
                // never ends cannot hang the test.
                auto framesToFinish = [&] {
                    int used = 0;
                    while (running() > 0 && used <= expectedFrames + 1) {
                        frame(step);
                        ++used;
                    }
                    return used;
                };

                node->setPosition(LKPoint(0, 0));
                run(LKRepeat::create(LKMoveBy::create(length, LKPoint(10, 0)), count));
                // Example: runs of 0.1 s three times with frames of 0.25 s give whole = 0.3, and
                // ceil(1.2) + 1 = 3 frames.
                EXPECT_NEAR(framesToFinish(), expectedFrames, 1);
                EXPECT_EQ(running(), 0u);
                // Each run moves 10, so the end position counts the runs: a skipped or doubled run
                // would be 10 off.
                EXPECT_NEAR(node->getPosition().x, 10.0f * static_cast<float>(count), 0.01f);

                calls.clear();
                // The delay fills each run and the instant logs one call at its end, so the log
                // size counts the runs exactly.
                run(LKRepeat::create(LKSequence::create(LKDelayTime::create(length),
                                         lark::testing::TracingInstant::create("call", &calls), nullptr),
                    count));
                EXPECT_NEAR(framesToFinish(), expectedFrames, 1);
                EXPECT_EQ(running(), 0u);
                EXPECT_EQ(calls.size(), count);
            }
        }
    }
}

// A repeat-forever carries the time run past a run's end into as many runs as it covers: after T
// seconds a move of 10 a run is 10 T / length away and a call at each run's end was made floor(T /
// length) times.
TEST_F(PropertyActionsTest, RepeatForeverNeitherSkipsNorDoublesARun)
{
    lark::testing::Log calls;
    for (float length : kRunLengths) {
        std::vector<float> steps(std::begin(kShortSteps), std::end(kShortSteps));
        steps.push_back(1.3f);
        for (float step : steps) {
            SCOPED_TRACE(
                "runs of " + std::to_string(length) + " s, frames of " + std::to_string(step) + " s");
            node->setPosition(LKPoint(0, 0));
            calls.clear();
            // Two repeat-forevers run side by side on the node: one moves it, the other logs a
            // call at the end of each run.
            run(LKRepeatForever::create(LKMoveBy::create(length, LKPoint(10, 0))));
            run(LKRepeatForever::create(LKSequence::create(LKDelayTime::create(length),
                lark::testing::TracingInstant::create("call", &calls), nullptr)));
            // The first frame only starts the clock, so count - 1 frames cover at least 4 s. For a
            // step of 0.25 that is 17 frames and 4 s; for 1.3 it is 5 frames and 5.2 s.
            const int count = static_cast<int>(std::ceil(4.0f / step)) + 1;
            frames(count, step);
            // Repeat-forevers never finish, so they are removed before the next step size reuses
            // the node.
            manager->removeAllActionsFromTarget(node);

            // Example: runs of 0.7 s over 4 s make 5.714 runs, so x is near 57.14 and 5 calls were
            // logged.
            const double runs = (count - 1) * static_cast<double>(step) / length;
            EXPECT_NEAR(node->getPosition().x, 10 * runs, 0.01);
            // A run ending right on a frame may count on either side of it.
            EXPECT_GE(calls.size(), static_cast<size_t>(std::floor(runs - 1e-3)));
            EXPECT_LE(calls.size(), static_cast<size_t>(std::floor(runs + 1e-3)));
        }
    }
}

TEST_F(PropertyActionsTest, ZeroAndNegativeDurationsFinishWithoutNonsense)
{
    // A zero duration takes two frames and ends on the target value.
    node->setPosition(LKPoint(0, 0));
    run(LKMoveBy::create(0, LKPoint(10, 20)));
    // The first frame only starts the clock and leaves (0, 0); the second applies t = 1.
    frame();
    EXPECT_EQ(position(node), (Values { 0, 0 }));
    frame();
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(position(node), (Values { 10, 20 }));

    // A negative duration is done after its first frame, which only applied t = 0.
    const Builder negative[] = {
        [] { return LKMoveBy::create(-1, LKPoint(10, 20)); },
        [] { return LKFadeTo::create(-1, 0); },
        [] { return LKScaleTo::create(-2, 5); },
        [] { return LKBlink::create(-1, 3); },
    };
    // Position (10, 20) is what the zero-duration move left. The negative move-by applies only t =
    // 0, so the node keeps it, and the fade, scale and blink likewise leave opacity 255, scale 1
    // and visibility as they were.
    for (const Builder& build : negative) {
        node->setVisible(true);
        run(build());
        frame();
        EXPECT_EQ(running(), 0u);
        EXPECT_EQ(position(node), (Values { 10, 20 }));
        EXPECT_EQ(node->getOpacity(), 255);
        EXPECT_EQ(scale(node), (Values { 1, 1 }));
        EXPECT_TRUE(node->isVisible());
    }
}

TEST_F(PropertyActionsTest, RunsWithoutATargetDoNothing)
{
    const Builder actions[] = {
        [] { return LKMoveBy::create(1, LKPoint(1, 1)); },
        [] { return LKMoveTo::create(1, LKPoint(1, 1)); },
        [] { return LKRotateTo::create(1, 1); },
        [] { return LKRotateBy::create(1, 1); },
        [] { return LKSkewTo::create(1, 1, 1); },
        [] { return LKSkewBy::create(1, 1, 1); },
        [] { return LKJumpBy::create(1, LKPoint(1, 1), 1, 1); },
        [] { return LKJumpTo::create(1, LKPoint(1, 1), 1, 1); },
        [] { return LKBezierBy::create(1, bezier(LKPoint(1, 1), LKPoint(1, 1), LKPoint(1, 1))); },
        [] { return LKBezierTo::create(1, bezier(LKPoint(1, 1), LKPoint(1, 1), LKPoint(1, 1))); },
        [] { return LKScaleTo::create(1, 2); },
        [] { return LKScaleBy::create(1, 2); },
        [] { return LKBlink::create(1, 2); },
        [] { return LKFadeIn::create(1); },
        [] { return LKFadeOut::create(1); },
        [] { return LKFadeTo::create(1, 3); },
        [] { return LKTintTo::create(1, 1, 1, 1); },
        [] { return LKTintBy::create(1, 1, 1, 1); },
        [] { return LKEaseSineInOut::create(LKMoveBy::create(1, LKPoint(1, 1))); },
        [] { return LKOrbitCamera::create(1, 1, 0, 0, 90, 0, 0); },
        [] { return LKActionTween::create(1, "zoom", 0, 1); },
        [] {
            LKPointArray* points = LKPointArray::create(2);
            points->add(LKPoint(1, 1));
            points->add(LKPoint(2, 2));
            return LKCardinalSplineBy::create(1, points, 0.5f);
        },
    };
    // Each action gets an update before any start, a start with a null target, two steps, another
    // update and a stop. All calls must return and leave the target null.
    for (const Builder& build : actions) {
        LKFiniteTimeAction* action = build();
        action->update(0.5f);
        action->startWithTarget(nullptr);
        action->step(0);
        action->step(0.5f);
        action->update(1);
        action->stop();
        EXPECT_EQ(action->getTarget(), nullptr);
    }
}

} // namespace

namespace {

// The same frame-runner fixture, under its own name for the shared-action test.
class SharedActionTest : public lark::testing::FrameRunnerTest { };

// One action object belongs on one node at a time. Run on two at once, it ends on the node it was
// started on last; the manager keeps stepping it in the first node's list, where it must no longer
// touch any node.
TEST_F(SharedActionTest, AnActionRunOnTwoNodesAtOnceEndsHarmlessly)
{
    const std::function<LKAction*()> builders[] = {
        [] { return LKMoveBy::create(1, LKPoint(10, 0)); },
        [] { return LKJumpTo::create(1, LKPoint(10, 0), 5, 2); },
        [] { return LKBlink::create(1, 3); },
        [] { return LKTintBy::create(1, 10, 10, 10); },
        [] { return LKEaseBounceInOut::create(LKScaleBy::create(1, 2)); },
        [] { return LKSequence::createWithTwoActions(LKFadeOut::create(0.5f), LKFadeIn::create(0.5f)); },
        [] { return LKOrbitCamera::create(1, 1, 0, 0, 90, 0, 0); },
        [] { return LKActionTween::create(1, "zoom", 0, 1); },
        [] {
            LKPointArray* points = LKPointArray::create(2);
            points->add(LKPoint(0, 0));
            points->add(LKPoint(10, 10));
            return LKCatmullRomBy::create(1, points);
        },
    };
    for (const auto& build : builders) {
        // The second node is made here and released at the end of each case; node is the fixture's
        // own.
        LKNode* other = new LKNode();
        LKAction* action = build();
        run(action, node);
        // Starting on other second makes it the node the action ends on.
        run(action, other);
        frames(12);
        // Twelve frames outlast every one-second builder, so other's action list must be empty.
        EXPECT_EQ(running(other), 0u);
        const LKPoint position = node->getPosition();
        // Two more frames must not move the first node, though the manager still steps the action
        // in its list.
        frames(2);
        EXPECT_EQ(node->getPosition().x, position.x);
        EXPECT_EQ(node->getPosition().y, position.y);
        // Clears the first node's list so the next builder starts with nothing left over.
        manager->removeAllActionsFromTarget(node);
        other->release();
    }
}

} // namespace
