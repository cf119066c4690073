/*
 * Tests the Lua bindings of the action classes. The fixture creates an LKActionManager, two nodes
 * and a sprite, and exposes them to Lua as globals. Scripts create actions and add them to the
 * manager, the test steps the manager with a fixed frame time, and then it reads node properties.
 * The cases cover which class each create function returns, the frame-by-frame effect of actions,
 * base getters and setters, nil arguments, manager methods, how LKCallFunc handlers are called and
 * let go, and the wording of argument errors. TearDown removes every action before releasing the
 * objects the fixture created with new.
 */
#include "LuaBindingFixture.h"

#include "actions/LKActionEase.h"
#include "actions/LKActionInterval.h"
#include "actions/LKActionManager.h"
#include "actions/LKPropertyActions.h"
#include "base/LKArray.h"
#include "render/LKAnimation.h"
#include "render/LKSprite.h"
#include "render/LKSpriteFrame.h"
#include "scene/LKNode.h"

#include <cmath>
#include <functional>

using namespace lark;
using namespace lark::testing;

namespace {

// With 0.25 s per frame, a one-second action takes four frames; a MoveBy of 40 over one second is
// at x = 20 after two frames.
constexpr float kFrame = 0.25f;

// Scripts run actions on `node` (and `sprite`) through `manager`, which the test steps with a fixed
// frame time.
class ActionBindingsTest : public LuaBindingTest {
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        manager = new LKActionManager();
        node = new LKNode();
        other = new LKNode();
        sprite = new LKSprite();
        push("manager", manager, "LKActionManager");
        push("node", node, "LKNode");
        push("other", other, "LKNode");
        push("sprite", sprite, "LKSprite");
    }

    void TearDown() override
    {
        // Removing every action first means no action left in the manager still points at a node
        // that the following lines release.
        manager->removeAllActions();
        manager->release();
        node->release();
        other->release();
        sprite->release();
        LuaBindingTest::TearDown();
    }

    void push(const char* global, LKObject* object, const char* type)
    {
        // The object is pushed under the given Lua class name, and lua_setglobal then pops it into
        // the named global.
        engine->getLuaStack()->pushLKObject(object, type);
        lua_setglobal(L, global);
    }

    // The first step of a new action only starts its clock, so count + 1 steps advance it by count frames.
    void frames(int count)
    {
        // For example, frames(2) calls update with 0, 0.25 and 0.25, so the action's clock reaches
        // 0.5 s.
        manager->update(0);
        for (int i = 0; i < count; ++i) {
            manager->update(kFrame);
        }
    }

    LKActionManager* manager = nullptr;
    LKNode* node = nullptr;
    LKNode* other = nullptr;
    LKSprite* sprite = nullptr;
};

TEST_F(ActionBindingsTest, CreateFunctionsReturnActionsOfTheirOwnClass)
{
    const ScriptCase cases[] = {
        { "return LKShow:create()", "LKShow" },
        { "return LKHide:create()", "LKHide" },
        { "return LKToggleVisibility:create()", "LKToggleVisibility" },
        { "return LKRemoveSelf:create()", "LKRemoveSelf" },
        { "return LKFlipX:create(true)", "LKFlipX" },
        { "return LKFlipY:create(false)", "LKFlipY" },
        { "return LKPlace:create(lkp(1, 2))", "LKPlace" },
        { "return LKCallFunc:create(function() end)", "LKCallFunc" },
        { "return LKCallFuncN:create(function() end)", "LKCallFuncN" },
        { "return LKSequence:createWithTwoActions(LKDelayTime:create(1), LKShow:create())", "LKSequence" },
        { "return LKRepeat:create(LKDelayTime:create(1), 2)", "LKRepeat" },
        { "return LKRepeatForever:create(LKDelayTime:create(1))", "LKRepeatForever" },
        { "return LKSpawn:createWithTwoActions(LKDelayTime:create(1), LKShow:create())", "LKSpawn" },
        { "return LKRotateTo:create(1, 90)", "LKRotateTo" },
        { "return LKRotateBy:create(1, 90, 45)", "LKRotateBy" },
        { "return LKMoveBy:create(1, lkp(1, 2))", "LKMoveBy" },
        { "return LKMoveTo:create(1, lkp(1, 2))", "LKMoveTo" },
        { "return LKSkewTo:create(1, 10, 20)", "LKSkewTo" },
        { "return LKSkewBy:create(1, 10, 20)", "LKSkewBy" },
        { "return LKJumpBy:create(1, lkp(1, 2), 10, 3)", "LKJumpBy" },
        { "return LKJumpTo:create(1, lkp(1, 2), 10, 3)", "LKJumpTo" },
        { "return LKBezierBy:create(1, lkBezierConfig())", "LKBezierBy" },
        { "return LKBezierTo:create(1, lkBezierConfig())", "LKBezierTo" },
        { "return LKScaleTo:create(1, 2)", "LKScaleTo" },
        { "return LKScaleBy:create(1, 2, 3)", "LKScaleBy" },
        { "return LKBlink:create(1, 3)", "LKBlink" },
        { "return LKFadeIn:create(1)", "LKFadeIn" },
        { "return LKFadeOut:create(1)", "LKFadeOut" },
        { "return LKFadeTo:create(1, 128)", "LKFadeTo" },
        { "return LKTintTo:create(1, 1, 2, 3)", "LKTintTo" },
        { "return LKTintBy:create(1, -1, 2, 3)", "LKTintBy" },
        { "return LKDelayTime:create(1)", "LKDelayTime" },
        { "return LKReverseTime:create(LKDelayTime:create(1))", "LKReverseTime" },
        { "return LKTargetedAction:create(other, LKDelayTime:create(1))", "LKTargetedAction" },
        { "return LKActionEase:create(LKDelayTime:create(1))", "LKActionEase" },
        { "return LKEaseRateAction:create(LKDelayTime:create(1), 2)", "LKEaseRateAction" },
        { "return LKEaseIn:create(LKDelayTime:create(1), 2)", "LKEaseIn" },
        { "return LKEaseOut:create(LKDelayTime:create(1), 2)", "LKEaseOut" },
        { "return LKEaseInOut:create(LKDelayTime:create(1), 2)", "LKEaseInOut" },
        { "return LKEaseExponentialIn:create(LKDelayTime:create(1))", "LKEaseExponentialIn" },
        { "return LKEaseExponentialOut:create(LKDelayTime:create(1))", "LKEaseExponentialOut" },
        { "return LKEaseExponentialInOut:create(LKDelayTime:create(1))", "LKEaseExponentialInOut" },
        { "return LKEaseSineIn:create(LKDelayTime:create(1))", "LKEaseSineIn" },
        { "return LKEaseSineOut:create(LKDelayTime:create(1))", "LKEaseSineOut" },
        { "return LKEaseSineInOut:create(LKDelayTime:create(1))", "LKEaseSineInOut" },
        { "return LKEaseElastic:create(LKDelayTime:create(1))", "LKEaseElastic" },
        { "return LKEaseElasticIn:create(LKDelayTime:create(1), 0.5)", "LKEaseElasticIn" },
        { "return LKEaseElasticOut:create(LKDelayTime:create(1))", "LKEaseElasticOut" },
        { "return LKEaseElasticInOut:create(LKDelayTime:create(1))", "LKEaseElasticInOut" },
        { "return LKEaseBounce:create(LKDelayTime:create(1))", "LKEaseBounce" },
        { "return LKEaseBounceIn:create(LKDelayTime:create(1))", "LKEaseBounceIn" },
        { "return LKEaseBounceOut:create(LKDelayTime:create(1))", "LKEaseBounceOut" },
        { "return LKEaseBounceInOut:create(LKDelayTime:create(1))", "LKEaseBounceInOut" },
        { "return LKEaseBackIn:create(LKDelayTime:create(1))", "LKEaseBackIn" },
        { "return LKEaseBackOut:create(LKDelayTime:create(1))", "LKEaseBackOut" },
        { "return LKEaseBackInOut:create(LKDelayTime:create(1))", "LKEaseBackInOut" },
        { "return LKSpeed:create(LKDelayTime:create(1), 2)", "LKSpeed" },
        { "return LKFollow:create(other)", "LKFollow" },
        { "return LKOrbitCamera:create(1, 1, 0, 0, 90, 0, 0)", "LKOrbitCamera" },
        { "return LKCardinalSplineTo:create(1, LKPointArray:create(2), 0.5)", "LKCardinalSplineTo" },
        { "return LKCardinalSplineBy:create(1, LKPointArray:create(2), 0.5)", "LKCardinalSplineBy" },
        { "return LKCatmullRomTo:create(1, LKPointArray:create(2))", "LKCatmullRomTo" },
        { "return LKCatmullRomBy:create(1, LKPointArray:create(2))", "LKCatmullRomBy" },
        { "return LKProgressTo:create(1, 50)", "LKProgressTo" },
        { "return LKProgressFromTo:create(1, 10, 50)", "LKProgressFromTo" },
    };
    for (const ScriptCase& c : cases) {
        // Wrapping the case in a function lets it be a plain return statement; lbind.type then
        // yields the class name the binding reports for the result.
        std::string script
            = std::string("local a = (function() ") + c.script + " end)() return lbind.type(a)";
        EXPECT_EQ(c.expected, eval(script)) << c;
    }
}

// A script starts an action on the node (an expression, or a chunk that returns it); after some frames a
// property has the value.
struct RunCase {
    const char* script;
    int frames;
    std::function<float(LKNode*)> read;
    float expected;
};

float positionX(LKNode* n)
{
    return n->getPositionX();
}
float positionY(LKNode* n)
{
    return n->getPositionY();
}

TEST_F(ActionBindingsTest, ActionsStartedFromScriptsChangeTheNodeFrameByFrame)
{
    // Colours and opacity are turned into floats, and visibility into 1 or 0, so every case can
    // share one float comparison.
    auto rotation = [](LKNode* n) { return n->getRotation(); };
    auto opacity = [](LKNode* n) { return static_cast<float>(n->getOpacity()); };
    auto visible = [](LKNode* n) { return n->isVisible() ? 1.0f : 0.0f; };
    // Worked examples: a MoveBy of 40 after 2 frames (0.5 s) gives x = 20, and a ScaleTo 3 from 1
    // at half time gives 2. For the Bezier at t = 0.5, y = 3·0.25·0.5·100 + 3·0.5·0.25·100 = 75.
    // For the sequence, 5 frames is 1.25 s, so the second MoveBy is a quarter done and y = 10. The
    // Repeat runs 3 s, giving x = 30. The ReverseTime after 0.25 s is at 0.75 of the move, giving
    // x = 30. EaseIn with rate 2 at t = 0.5 gives 0.25, so x = 25. The TargetedAction moves other,
    // so node stays at 0.
    const RunCase cases[] = {
        { "LKMoveBy:create(1, lkp(40, 20))", 2, positionX, 20 },
        { "LKMoveTo:create(1, lkp(100, 60))", 4, positionY, 60 },
        { "LKMoveBy:create(1, lkp(40, 0)):reverse()", 4, positionX, -40 },
        { "LKRotateTo:create(1, 90)", 2, rotation, 45 },
        { "LKRotateTo:create(1, 90, 45)", 4, [](LKNode* n) { return n->getRotationY(); }, 45 },
        { "LKRotateBy:create(1, 40)", 2, rotation, 20 },
        { "LKRotateBy:create(1, 40, 80)", 4, [](LKNode* n) { return n->getRotationY(); }, 80 },
        { "LKScaleTo:create(1, 3)", 2, [](LKNode* n) { return n->getScaleX(); }, 2 },
        { "LKScaleBy:create(1, 2, 5)", 4, [](LKNode* n) { return n->getScaleY(); }, 5 },
        { "LKSkewTo:create(1, 20, 40)", 2, [](LKNode* n) { return n->getSkewY(); }, 20 },
        { "LKSkewBy:create(1, 20, 40)", 4, [](LKNode* n) { return n->getSkewX(); }, 20 },
        { "LKJumpBy:create(1, lkp(100, 0), 50, 1)", 2, positionY, 50 },
        { "LKJumpTo:create(1, lkp(100, 0), 50, 2)", 4, positionX, 100 },
        { "local c = lkBezierConfig() c.endPosition = lkp(100, 0) c.controlPoint_1 = lkp(0, 100) "
          "c.controlPoint_2 = lkp(100, 100) return LKBezierBy:create(1, c)",
            2, positionY, 75 },
        { "LKFadeTo:create(1, 128)", 4, opacity, 128 },
        { "LKFadeOut:create(1)", 4, opacity, 0 },
        { "LKTintTo:create(1, 0, 100, 200)", 4, [](LKNode* n) { return static_cast<float>(n->getColor().b); },
            200 },
        { "LKTintBy:create(1, -255, 0, 0)", 4, [](LKNode* n) { return static_cast<float>(n->getColor().r); },
            0 },
        { "LKBlink:create(1, 2)", 1, visible, 0 },
        { "LKHide:create()", 1, visible, 0 },
        { "LKToggleVisibility:create()", 1, visible, 0 },
        { "LKPlace:create(lkp(7, 8))", 1, positionX, 7 },
        { "LKSequence:createWithTwoActions(LKMoveBy:create(1, lkp(40, 0)), LKMoveBy:create(1, lkp(0, 40)))",
            5, positionY, 10 },
        { "local a = LKArray:create() a:addObject(LKMoveBy:create(1, lkp(40, 0))) "
          "return LKSequence:create(a)",
            4, positionX, 40 },
        { "LKSpawn:createWithTwoActions(LKMoveBy:create(1, lkp(40, 0)), LKMoveBy:create(2, lkp(0, 40)))", 4,
            positionY, 20 },
        { "LKRepeat:create(LKMoveBy:create(1, lkp(10, 0)), 3)", 12, positionX, 30 },
        { "LKRepeatForever:create(LKMoveBy:create(1, lkp(10, 0)))", 10, positionX, 25 },
        { "LKSequence:createWithTwoActions(LKDelayTime:create(1), LKMoveBy:create(1, lkp(40, 0)))", 4,
            positionX, 0 },
        { "LKReverseTime:create(LKMoveBy:create(1, lkp(40, 0)))", 1, positionX, 30 },
        { "LKSpeed:create(LKMoveBy:create(1, lkp(40, 0)), 2)", 1, positionX, 20 },
        { "LKEaseIn:create(LKMoveBy:create(1, lkp(100, 0)), 2)", 2, positionX, 25 },
        { "LKEaseOut:create(LKMoveBy:create(1, lkp(100, 0)), 2)", 2, positionX, 100 * std::pow(0.5f, 0.5f) },
        { "LKEaseSineIn:create(LKMoveBy:create(1, lkp(100, 0)))", 4, positionX, 100 },
        { "LKTargetedAction:create(other, LKMoveBy:create(1, lkp(40, 0)))", 4, positionX, 0 },
        // A zero duration and a rate of 0 end at once, on the end value.
        { "LKEaseIn:create(LKMoveBy:create(0, lkp(10, 0)), 0)", 1, positionX, 10 },
        { "LKCatmullRomTo:create(1, (function() local p = LKPointArray:create(3) p:add(lkp(0, "
          "0)) "
          "p:add(lkp(50, 50)) p:add(lkp(100, 0)) return p end)())",
            4, positionX, 100 },
    };
    // The same node serves every case, so each property any case reads is reset first.
    for (const RunCase& c : cases) {
        node->setPosition(LKPointZero);
        node->setRotation(0);
        node->setRotationY(0);
        node->setScale(1);
        node->setSkewX(0);
        node->setSkewY(0);
        node->setOpacity(255);
        node->setColor(lkColor3B { 255, 255, 255 });
        node->setVisible(true);
        std::string script = std::string(c.script);
        // A chunk that starts with "local" already returns its action, while a bare expression
        // needs the "return" prepended.
        if (script.rfind("local ", 0) != 0) {
            script = "return " + script;
        }
        // run returns the Lua error text, so an empty string means the script ran.
        EXPECT_EQ("", run("manager:addAction((function() " + script + " end)(), node, false)")) << c.script;
        frames(c.frames);
        EXPECT_NEAR(c.expected, c.read(node), 1e-3f) << c.script;
        // This keeps the action from going on into the next case.
        manager->removeAllActions();
    }
}

TEST_F(ActionBindingsTest, ElasticEasesUseTheDefaultPeriodUnlessGivenOne)
{
    // The same ease built natively with an explicit period gives the expected position.
    auto nativeX = [this](float period) {
        LKNode* probe = new LKNode();
        manager->addAction(
            LKEaseElasticOut::create(LKMoveBy::create(1, LKPoint(100, 0)), period), probe, false);
        frames(1);
        float x = probe->getPositionX();
        manager->removeAllActionsFromTarget(probe);
        probe->release();
        return x;
    };
    // The 0.3 run stands for the default period, and the assert makes sure the two periods really
    // lead to different positions.
    const float withDefault = nativeX(0.3f);
    const float withHalf = nativeX(0.5f);
    ASSERT_NE(withDefault, withHalf);
    const struct {
        const char* script;
        float expected;
    } cases[] = {
        { "LKEaseElasticOut:create(LKMoveBy:create(1, lkp(100, 0)))", withDefault },
        { "LKEaseElasticOut:create(LKMoveBy:create(1, lkp(100, 0)), 0.5)", withHalf },
    };
    for (const auto& c : cases) {
        node->setPosition(LKPointZero);
        EXPECT_EQ("", run(std::string("manager:addAction(") + c.script + ", node, false)")) << c.script;
        frames(1);
        EXPECT_FLOAT_EQ(c.expected, node->getPositionX()) << c.script;
        manager->removeAllActions();
    }
}

TEST_F(ActionBindingsTest, BaseMethodsReadAndWriteTheAction)
{
    const ScriptCase cases[] = {
        { "local a = LKMoveBy:create(2, lkp(1, 0)) a:setTag(7) return a:getTag(), a:getDuration()", "7 2" },
        { "local a = LKMoveBy:create(2, lkp(1, 0)) a:setTag('12') return a:getTag()", "12" },
        { "local a = LKMoveBy:create(1, lkp(1, 0)) return lbind.type(a:reverse()), a:isDone()",
            "LKMoveBy false" },
        { "local c = LKMoveTo:create(3, lkp(1, 0)):copy() local r = lbind.type(c), c:getDuration(), "
          "c:retainCount() c:release() return r",
            "LKMoveTo" },
        { "local c = LKFadeIn:create(3):copy() local t, d, n = lbind.type(c), c:getDuration(), "
          "c:retainCount() "
          "c:release() return t, d, n",
            "LKFadeIn 3 1" },
        { "local s = LKSpeed:create(LKDelayTime:create(1), 2) s:setSpeed(0.5) return s:getSpeed()", "0.5" },
        { "return LKFollow:create(other):isBoundarySet()", "false" },
        { "return LKFollow:create(other, LKRectMake(0, 0, 960, 640)):isBoundarySet()", "true" },
        { "local f = LKFollow:create(other) f:setBoudarySet(true) return f:isBoundarySet()", "true" },
        { "return LKSequence:create(LKArray:create())", "nil" },
        { "local a = LKArray:create() a:addObject(LKMoveBy:create(1, lkp(1, 0))) "
          "return LKSequence:create(a):getDuration()",
            "1" },
        { "return LKSequence:createWithTwoActions(LKDelayTime:create(1), "
          "LKDelayTime:create(2)):getDuration()",
            "3" },
        { "return LKSpawn:createWithTwoActions(LKDelayTime:create(1), LKDelayTime:create(2)):getDuration()",
            "2" },
        { "local c = LKRemoveSelf:create():copy() local d = c:getDuration() c:release() return d", "0" },
        { "local c = lkBezierConfig() c.endPosition = lkp(100, 0) return c.endPosition.x", "100" },
        { "local c = lkBezierConfig:new() c.controlPoint_2 = lkp(3, 4) local y = c.controlPoint_2.y "
          "c:delete() "
          "return y",
            "4" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

TEST_F(ActionBindingsTest, AnimateLastsAsTheAnimationTimesItsLoops)
{
    // Two frames of 0.5 s make a one-second animation, and with 3 loops LKAnimate must last 3 s.
    // The frames have no texture.
    LKArray* frames = LKArray::create();
    frames->addObject(LKSpriteFrame::createWithTexture(nullptr, LKRect(0, 0, 1, 1)));
    frames->addObject(LKSpriteFrame::createWithTexture(nullptr, LKRect(1, 0, 1, 1)));
    LKAnimation* animation = LKAnimation::createWithSpriteFrames(frames, 0.5f);
    animation->setLoops(3);
    push("animation", animation, "LKAnimation");
    EXPECT_EQ("LKAnimate 3 LKAnimate",
        eval("local a = LKAnimate:create(animation) "
             "return lbind.type(a), a:getDuration(), lbind.type(a:reverse())"));
}

TEST_F(ActionBindingsTest, RemoveSelfCleansUpUnlessToldNot)
{
    // Cleaning up stops the actions the child runs on its own manager.
    const ScriptCase cases[] = {
        { "LKRemoveSelf:create()", "0" },
        { "LKRemoveSelf:create(true)", "0" },
        { "LKRemoveSelf:create(false)", "1" },
    };
    // Each case re-adds other under node and gives it a 10 s delay on its own manager. frames(0)
    // is a single update(0), which runs the instant RemoveSelf. Cleanup stops the delay, leaving a
    // count of 0, while passing false leaves it running with a count of 1.
    for (const ScriptCase& c : cases) {
        node->addChild(other);
        other->runAction(LKDelayTime::create(10));
        EXPECT_EQ("", run(std::string("manager:addAction(") + c.script + ", other, false)")) << c;
        frames(0);
        EXPECT_EQ(nullptr, other->getParent()) << c;
        EXPECT_EQ(c.expected, std::to_string(other->numberOfRunningActions())) << c;
        // This drops any delay that is still running before the next case starts it again.
        other->stopAllActions();
    }
}

TEST_F(ActionBindingsTest, OneActionAddedToTwoNodesRunsSafely)
{
    EXPECT_EQ("",
        run("local a = LKMoveBy:create(1, lkp(40, 0)) manager:addAction(a, node, false) "
            "manager:addAction(a, other, false)"));
    frames(8);
    // The action moves the node it was last started on, and finishes there.
    EXPECT_FLOAT_EQ(40, other->getPositionX());
    EXPECT_FLOAT_EQ(0, node->getPositionX());
    EXPECT_EQ(0u, manager->numberOfRunningActionsInTarget(other));
    // Removing actions from node after the shared action has finished must run without error, as
    // must the frame after it.
    EXPECT_EQ("", run("manager:removeAllActionsFromTarget(node)"));
    frames(1);
}

TEST_F(ActionBindingsTest, CopiesOutliveTheFrameUntilTheScriptReleasesThem)
{
    // kept is a copy, which the script must release itself; made is only autoreleased. Clearing
    // the pool frees made, so calling a method on it reports an invalid self, while kept still
    // answers.
    EXPECT_EQ("", run("kept = LKFadeIn:create(3):copy() made = LKFadeIn:create(3)"));
    LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
    EXPECT_EQ("3", eval("return kept:getDuration()"));
    EXPECT_EQ("t:1: invalid 'self' in function 'getDuration'", run("return made:getDuration()"));
    EXPECT_EQ("", run("kept:release() kept = nil made = nil"));
}

TEST_F(ActionBindingsTest, StepAndUpdateDriveTheActionDirectly)
{
    EXPECT_EQ("",
        run("local a = LKMoveBy:create(1, lkp(40, 0)) manager:addAction(a, node, false) "
            "a:update(0.5) held = a"));
    EXPECT_FLOAT_EQ(20, node->getPositionX());
    EXPECT_EQ("true", eval("held:step(0) held:step(2) return held:isDone()"));
}

TEST_F(ActionBindingsTest, NilObjectsGiveNilOrNothingInsteadOfACrash)
{
    // Every create given a nil object returns nil. The manager methods accept nil targets or
    // actions and do nothing, so the lookup returns nil and the count 0.
    const ScriptCase cases[] = {
        { "return LKSequence:create(nil)", "nil" },
        { "return LKSequence:createWithTwoActions(nil, LKShow:create())", "nil" },
        { "return LKSpawn:createWithTwoActions(LKShow:create(), nil)", "nil" },
        { "return LKRepeat:create(nil, 3)", "nil" },
        { "return LKRepeatForever:create(nil)", "nil" },
        { "return LKReverseTime:create(nil)", "nil" },
        { "return LKSpeed:create(nil, 2)", "nil" },
        { "return LKFollow:create(nil)", "nil" },
        { "return LKTargetedAction:create(other, nil)", "nil" },
        { "return LKAnimate:create(nil)", "nil" },
        { "return LKEaseIn:create(nil, 2)", "nil" },
        { "return LKEaseElastic:create(nil)", "nil" },
        { "return LKCardinalSplineTo:create(1, nil, 0)", "nil" },
        { "return LKCatmullRomBy:create(1, nil)", "nil" },
        { "manager:addAction(nil, node, false) manager:addAction(LKShow:create(), nil, false) "
          "manager:removeAction(nil) manager:removeAllActionsFromTarget(nil) manager:pauseTarget(nil) "
          "manager:resumeTarget(nil) manager:resumeTargets(nil) manager:removeActionByTag(1, nil) "
          "return manager:getActionByTag(1, nil), manager:numberOfRunningActionsInTarget(nil)",
            "nil 0" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

TEST_F(ActionBindingsTest, ActionManagerMethodsActOnTheTargetsActions)
{
    // Two actions run on node, the tag-5 lookup finds the LKMoveBy, and removing it by tag leaves
    // 1.
    EXPECT_EQ("2 LKMoveBy 1",
        eval("local a = LKMoveBy:create(1, lkp(40, 0)) a:setTag(5) manager:addAction(a, node, false) "
             "manager:addAction(LKDelayTime:create(1), node, false) "
             "local n = manager:numberOfRunningActionsInTarget(node) local t = "
             "lbind.type(manager:getActionByTag(5, "
             "node)) manager:removeActionByTag(5, node) return n, t, "
             "manager:numberOfRunningActionsInTarget(node)"));
    EXPECT_EQ("",
        run("manager:removeAllActions() manager:addAction(LKMoveBy:create(1, lkp(40, 0)), node, false) "
            "manager:pauseTarget(node)"));
    // While node is paused two frames move nothing. After resuming, two frames make 0.5 s, giving
    // x = 20.
    frames(2);
    EXPECT_FLOAT_EQ(0, node->getPositionX());
    EXPECT_EQ("", run("manager:resumeTarget(node)"));
    frames(2);
    EXPECT_FLOAT_EQ(20, node->getPositionX());
    // pauseAllRunningActions returns an LKSet of the paused targets, kept in a global so
    // resumeTargets can hand it back. x stays at 20 until then, and two more frames reach 40.
    EXPECT_EQ("LKSet", eval("paused = manager:pauseAllRunningActions() return lbind.type(paused)"));
    frames(2);
    EXPECT_FLOAT_EQ(20, node->getPositionX());
    EXPECT_EQ("", run("manager:resumeTargets(paused) paused = nil"));
    frames(2);
    EXPECT_FLOAT_EQ(40, node->getPositionX());
    EXPECT_EQ("0",
        eval("manager:removeAllActionsFromTarget(node) return manager:numberOfRunningActionsInTarget(node)"));
}

TEST_F(ActionBindingsTest, CallFuncActionsCallLuaFunctionsByHandlerId)
{
    const ScriptCase cases[] = {
        // The plain form passes nothing; the node form passes the node under its own class.
        { "calls = {} manager:addAction(LKCallFunc:create(function(...) calls[#calls + 1] = select('#', ...) "
          "end), "
          "sprite, false)",
            "" },
        { "return #calls, calls[1]", "1 0" },
        { "manager:addAction(LKCallFuncN:create(function(n) got = n end), sprite, false)", "" },
        { "return lbind.type(got), got == sprite", "LKSprite true" },
        // A copy calls the same function under a handler of its own.
        { "count = 0 local a = LKCallFunc:create(function() count = count + 1 end) "
          "local c = a:copy() manager:addAction(a, node, false) manager:addAction(c, other, false) "
          "c:release()",
            "" },
        { "return count", "2" },
        // An error in the handler stays in the handler.
        { "manager:addAction(LKCallFunc:create(function() error('boom') end), node, false)", "" },
        { "return 1", "1" },
        // A handler that removes the actions of its own target, the running sequence included.
        { "after = false manager:addAction(LKSequence:createWithTwoActions(LKCallFuncN:create(function(n) "
          "manager:removeAllActionsFromTarget(n) end), "
          "LKSequence:createWithTwoActions(LKDelayTime:create(0.25), "
          "LKCallFunc:create(function() after = true end))), node, false)",
            "" },
        { "return after, manager:numberOfRunningActionsInTarget(node)", "false 0" },
    };
    // After each script one frame runs, so the actions a case adds have fired before the next case
    // reads their effect.
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
        frames(1);
    }
}

TEST_F(ActionBindingsTest, DestroyedCallFuncActionsLetGoOfTheirFunction)
{
    // The weak-keyed table lets the test see whether f is still referenced. The sequence and its
    // reverse both hold f through an LKCallFunc and an LKCallFuncN, and after they run, are
    // removed, and the pool is cleared, two collections must leave the table empty.
    EXPECT_EQ("",
        run("weak = setmetatable({}, { __mode = 'k' }) local f = function() end weak[f] = true "
            "local a = LKSequence:createWithTwoActions(LKCallFunc:create(f), LKCallFuncN:create(f)) "
            "manager:addAction(a:reverse(), node, false) manager:addAction(a, other, false)"));
    frames(2);
    manager->removeAllActions();
    LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
    EXPECT_EQ("nil", eval("collectgarbage() collectgarbage() return next(weak)"));
}

TEST_F(ActionBindingsTest, OrbitCameraAndSplineMethods)
{
    // Without a running target there is no camera to read: the engine reports zeros.
    EXPECT_EQ("0 0 0", eval("return LKOrbitCamera:create(1, 1, 0, 0, 90, 0, 0):sphericalRadius(5, 6, 7)"));
    EXPECT_EQ(
        "", run("orbit = LKOrbitCamera:create(1, 10, 0, 0, 0, 0, 0) manager:addAction(orbit, node, false)"));
    frames(1);
    std::string radius = eval("local r, z, a = orbit:sphericalRadius(0, 0, 0) orbit = nil return r > 0");
    EXPECT_EQ("true", radius);
    // getPoints hands back the same array given to create. setPoints keeps the new array with one
    // extra retain (held = 1), and the old array is left at a retain count of 1.
    EXPECT_EQ("true true 1 1",
        eval("local p = LKPointArray:create(2) p:add(lkp(0, 0)) p:add(lkp(10, 0)) "
             "local s = LKCardinalSplineTo:create(1, p, 0.5) local same = s:getPoints() == p "
             "local q = LKPointArray:create(2) q:add(lkp(1, 1)) local before = q:retainCount() "
             "s:setPoints(q) local held = q:retainCount() - before "
             "return same, s:getPoints() == q, held, p:retainCount()"));
}

TEST_F(ActionBindingsTest, ArgumentErrorsNameTheFailingArgument)
{
    // argumentError builds the message from the function name, the argument index (self is 1), the
    // type given, and the type expected. "[no object]" marks an argument that is missing or
    // surplus. Calling with "." instead of ":" makes the first number the self argument, and a
    // deleted lkBezierConfig reports an invalid self on field access.
    const std::string at = kAt;
    const ScriptCase cases[] = {
        { "LKRotateTo:create(1)", argumentError("create", 3, "[no object]", "number", at) },
        { "LKRotateTo:create(1, 2, 3, 4)", argumentError("create", 5, "number", "[no object]", at) },
        { "LKCallFunc:create(nil)", argumentError("create", 2, "nil", "value", at) },
        { "LKCallFunc:create(42)", argumentError("create", 2, "number", "[not function]", at) },
        { "LKCallFuncN:create(function() end, 1)", argumentError("create", 3, "number", "[no object]", at) },
        { "LKMoveTo.create(1, lkp(1, 2))", argumentError("create", 1, "number", "LKMoveTo", at) },
        { "LKMoveTo:create(1, nil)", argumentError("create", 3, "nil", "value", at) },
        { "LKMoveTo:create(1, LKSizeMake(1, 2))", argumentError("create", 3, "LKSize", "LKPoint", at) },
        { "LKSequence:createWithTwoActions(LKShow:create(), node)",
            argumentError("createWithTwoActions", 3, "LKNode", "LKFiniteTimeAction", at) },
        { "LKRepeatForever:create(LKShow:create())",
            argumentError("create", 2, "LKShow", "LKActionInterval", at) },
        { "LKFadeTo:create('x', 1)", argumentError("create", 2, "string", "number", at) },
        { "LKFollow:create()", argumentError("create", 2, "[no object]", "LKNode", at) },
        { "LKFollow:create(other, LKRectMake(0, 0, 1, 1), 1)",
            argumentError("create", 3, "LKRect", "[no object]", at) },
        { "LKEaseElastic:create(LKDelayTime:create(1), 1, 2)",
            argumentError("create", 4, "number", "[no object]", at) },
        { "LKOrbitCamera:create(1, 1, 0, 0, 90, 0, 0):sphericalRadius()",
            argumentError("sphericalRadius", 2, "[no object]", "number", at) },
        { "LKAction.getTag(nil)", "t:1: invalid 'self' in function 'getTag'" },
        { "LKFollow.setBoudarySet(nil, true)", "t:1: invalid 'self' in function 'setBoudarySet'" },
        { "LKActionManager.removeAllActions(nil)", "t:1: invalid 'self' in function 'removeAllActions'" },
        { "LKMoveBy:create(1, lkp(1, 0)):setTag()", argumentError("setTag", 2, "[no object]", "number", at) },
        { "local c = lkBezierConfig() c.endPosition = nil",
            "invalid type in variable assignment.\n     value is 'nil'; 'value' expected.\n" },
        { "local c = lkBezierConfig:new() c:delete() return c.endPosition",
            "invalid 'self' in accessing variable 'endPosition'" },
        { "local c = lkBezierConfig:new() c:delete() c.controlPoint_2 = lkp(1, 2)",
            "invalid 'self' in accessing variable 'controlPoint_2'" },
        { "local c = lkBezierConfig() c.controlPoint_1 = 3",
            "invalid type in variable assignment.\n     value is 'number'; 'LKPoint' expected.\n" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
}

} // namespace
