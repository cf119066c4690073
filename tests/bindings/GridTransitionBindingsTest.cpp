/*
 * Drives grid effects and scene transitions from Lua and checks the results on the engine side.
 * kShow puts the script's global s on screen and draws one frame, and the tests run it before
 * building an effect or transition. Creation tests read lbind.type of each created object, and
 * error tests compare run's message with argumentError. The rendering test runs an effect on a red
 * layer, samples the centre pixel, and then reads the layer back through lbind_tousertype to
 * inspect its grid. Transition tests replace the running scene and draw frames until the
 * destination scene is the running one.
 */
#include "LuaSceneFixture.h"

#include "scene/LKGrid.h"
#include "scene/LKTransition.h"

using namespace lark;
using namespace lark::testing;

namespace {

// Shows the scene s at the next frame, whether or not one runs already.
constexpr const char* kShow
    = "local director = LKDirector:sharedDirector() "
      "if director:getRunningScene() then director:replaceScene(s) else director:runWithScene(s) end "
      "drawFrame() ";

// Opaque pixel colours used by the rendering test: the layer's own red, and black where tiles have
// faded away.
constexpr lark::testing::RGBA kGridRed { 255, 0, 0, 255 };
constexpr lark::testing::RGBA kGridBlack { 0, 0, 0, 255 };

using GridActionBindingsTest = LuaSceneTest;
using TransitionBindingsTest = LuaSceneTest;

// Each expected string is the class name that lbind.type reports for the returned object. Two
// LKTurnOffTiles entries cover the form without and the form with the extra number.
TEST_F(GridActionBindingsTest, EveryEffectIsCreatedUnderItsOwnClass)
{
    const ScriptCase cases[] = {
        { "return LKTiledGrid3DAction:create(1, LKSizeMake(4, 4))", "LKTiledGrid3DAction" },
        { "return LKAccelDeccelAmplitude:create(LKWaves3D:create(1, LKSizeMake(4, 4), 2, 5), 1)",
            "LKAccelDeccelAmplitude" },
        { "return LKAccelAmplitude:create(LKLiquid:create(1, LKSizeMake(4, 4), 2, 5), 1)",
            "LKAccelAmplitude" },
        { "return LKDeccelAmplitude:create(LKRipple3D:create(1, LKSizeMake(4, 4), lkp(8, 8), 10, 2, 5), 1)",
            "LKDeccelAmplitude" },
        { "return LKStopGrid:create()", "LKStopGrid" },
        { "return LKReuseGrid:create(2)", "LKReuseGrid" },
        { "return LKWaves3D:create(1, LKSizeMake(4, 4), 2, 5)", "LKWaves3D" },
        { "return LKFlipX3D:create(1)", "LKFlipX3D" },
        { "return LKFlipY3D:create(1)", "LKFlipY3D" },
        { "return LKLens3D:create(1, LKSizeMake(4, 4), lkp(8, 8), 10)", "LKLens3D" },
        { "return LKRipple3D:create(1, LKSizeMake(4, 4), lkp(8, 8), 10, 2, 5)", "LKRipple3D" },
        { "return LKShaky3D:create(1, LKSizeMake(4, 4), 3, true)", "LKShaky3D" },
        { "return LKLiquid:create(1, LKSizeMake(4, 4), 2, 5)", "LKLiquid" },
        { "return LKWaves:create(1, LKSizeMake(4, 4), 2, 5, true, false)", "LKWaves" },
        { "return LKTwirl:create(1, LKSizeMake(4, 4), lkp(8, 8), 1, 2)", "LKTwirl" },
        { "return LKPageTurn3D:create(1, LKSizeMake(4, 4))", "LKPageTurn3D" },
        { "return LKShakyTiles3D:create(1, LKSizeMake(4, 4), 3, false)", "LKShakyTiles3D" },
        { "return LKShatteredTiles3D:create(1, LKSizeMake(4, 4), 3, true)", "LKShatteredTiles3D" },
        { "return LKShuffleTiles:create(1, LKSizeMake(4, 4), 7)", "LKShuffleTiles" },
        { "return LKFadeOutTRTiles:create(1, LKSizeMake(4, 4))", "LKFadeOutTRTiles" },
        { "return LKFadeOutBLTiles:create(1, LKSizeMake(4, 4))", "LKFadeOutBLTiles" },
        { "return LKFadeOutUpTiles:create(1, LKSizeMake(4, 4))", "LKFadeOutUpTiles" },
        { "return LKFadeOutDownTiles:create(1, LKSizeMake(4, 4))", "LKFadeOutDownTiles" },
        { "return LKTurnOffTiles:create(1, LKSizeMake(4, 4))", "LKTurnOffTiles" },
        { "return LKTurnOffTiles:create(1, LKSizeMake(4, 4), 9)", "LKTurnOffTiles" },
        { "return LKWavesTiles3D:create(1, LKSizeMake(4, 4), 2, 5)", "LKWavesTiles3D" },
        { "return LKJumpTiles3D:create(1, LKSizeMake(4, 4), 2, 5)", "LKJumpTiles3D" },
        { "return LKSplitRows:create(1, 3)", "LKSplitRows" },
        { "return LKSplitCols:create(1, 3)", "LKSplitCols" },
    };
    for (const ScriptCase& c : cases) {
        // The script is wrapped in a function that is called at once, so its return statement
        // supplies lbind.type's argument.
        EXPECT_EQ(c.expected, eval("return lbind.type((function() " + std::string(c.script) + " end)())"))
            << c;
    }
    // The generic action functions reach every effect; a grid effect reverses by running backwards.
    EXPECT_EQ("1.5 LKWaves3D LKReverseTime",
        eval("local w = LKWaves3D:create(1.5, LKSizeMake(4, 4), 2, 5) "
             "return w:getDuration(), lbind.type(w:copy():autorelease()), "
             "lbind.type(LKShuffleTiles:create(1, LKSizeMake(2, 2), 3):reverse())"));
}

// Positions count the class as argument 1. In LKWaves3D:create(1, nil, 2, 5), position 2 is the
// duration and position 3 is the size, so the nil is reported at 3. In the dot form
// LKLens3D.create, the duration lands in position 1, where the class is expected.
TEST_F(GridActionBindingsTest, BadArgumentsRaiseTheCreateErrorOrGiveNil)
{
    const ScriptCase errors[] = {
        { "LKWaves3D:create(1, nil, 2, 5)", argumentError("create", 3, "nil", "value") },
        { "LKWaves3D:create(1, lkp(1, 1), 2, 5)", argumentError("create", 3, "LKPoint", "LKSize") },
        { "LKSplitRows:create(1)", argumentError("create", 3, "[no object]", "number") },
        { "LKShuffleTiles:create(1, LKSizeMake(4, 4))", argumentError("create", 4, "[no object]", "number") },
        // Both forms fail: the error is the three-argument form's, registered first.
        { "LKTurnOffTiles:create(1, LKSizeMake(4, 4), 'x')", argumentError("create", 4, "string", "number") },
        { "LKLens3D.create(1, LKSizeMake(4, 4), lkp(0, 0), 5)",
            argumentError("create", 1, "number", "LKLens3D") },
    };
    for (const ScriptCase& c : errors) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
    // A nil action to modulate and an empty grid are refused by the engine: nil, no crash.
    EXPECT_EQ("nil", eval("return LKAccelAmplitude:create(nil, 1)"));
}

// Runs a tile effect from Lua on a red layer filling the window and probes the centre pixel.
TEST_F(GridActionBindingsTest, EffectRunFromLuaDeformsTheNodeUntilTheGridStops)
{
    // action is the Lua expression that builds the effect. centreAfter is the pixel expected once
    // the effect has ended. gridActive is the grid state expected at that point.
    struct Case {
        const char* action;
        lark::testing::RGBA centreAfter;
        bool gridActive;
    };
    const Case cases[] = {
        // Every tile has faded out at the end and the grid keeps showing that.
        { "LKFadeOutTRTiles:create(0.25, LKSizeMake(4, 4))", kGridBlack, true },
        { "LKFadeOutDownTiles:create(0.25, LKSizeMake(4, 4))", kGridBlack, true },
        // Stopping the grid draws the node plainly again.
        { "LKSequence:createWithTwoActions(LKFadeOutBLTiles:create(0.25, LKSizeMake(4, 4)), "
          "LKStopGrid:create())",
            kGridRed, false },
        // The waves only lift vertices along z: the flat view still shows the layer.
        { "LKWaves3D:create(0.25, LKSizeMake(4, 4), 2, 5)", kGridRed, true },
    };
    // Each case creates a new scene, shows it with kShow and starts the effect on the global
    // layer.
    for (const Case& c : cases) {
        ASSERT_EQ("",
            run(std::string("s = LKScene:create() layer = LKLayerColor:create(lkc4(255, 0, 0, 255)) "
                            "s:addChild(layer) ")
                + kShow + "action = " + c.action + " layer:runAction(action)"))
            << c.action;
        // Three frames into the 0.25 s effect, the layer already has a grid and exactly one
        // running action.
        EXPECT_EQ("true 1",
            eval("drawFrame(3) return layer:getGrid() ~= nil, "
                 "LKDirector:sharedDirector():getActionManager():"
                 "numberOfRunningActionsInTarget(layer)"))
            << c.action;
        Framebuffer frame = render(nullptr, 20);
        EXPECT_EQ(c.centreAfter, frame.at(32, 32)) << c.action;
        // The expected count is zero: the effect, or the whole sequence, has finished by the time
        // render returns.
        EXPECT_EQ("0",
            eval("return LKDirector:sharedDirector():getActionManager():"
                 "numberOfRunningActionsInTarget(layer)"))
            << c.action;
        // The layer is read from the Lua global, and the value is popped straight away to keep the
        // Lua stack balanced.
        lua_getglobal(L, "layer");
        auto* layer = static_cast<LKNode*>(lbind_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        ASSERT_NE(nullptr, layer);
        // The grid object stays on the layer after the effect ends. Only isActive distinguishes a
        // stopped grid from one that is still showing the last frame.
        ASSERT_NE(nullptr, layer->getGrid()) << c.action;
        EXPECT_EQ(c.gridActive, layer->getGrid()->isActive()) << c.action;
    }
}

// The transition that a script's global t holds.
LKTransitionScene* transitionIn(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    auto* t = static_cast<LKTransitionScene*>(lbind_tousertype(L, -1, nullptr));
    // Popping after the read leaves the Lua stack as it was before the call.
    lua_pop(L, 1);
    return t;
}

// Every transition gets 0.1 s. Some entries also pass an orientation, a colour or the page-turn
// flag.
TEST_F(TransitionBindingsTest, EveryTransitionReplacesTheSceneAndReachesTheNewOne)
{
    const char* const transitions[] = {
        "LKTransitionRotoZoom:create(0.1, b)",
        "LKTransitionJumpZoom:create(0.1, b)",
        "LKTransitionMoveInL:create(0.1, b)",
        "LKTransitionMoveInR:create(0.1, b)",
        "LKTransitionMoveInT:create(0.1, b)",
        "LKTransitionMoveInB:create(0.1, b)",
        "LKTransitionSlideInL:create(0.1, b)",
        "LKTransitionSlideInR:create(0.1, b)",
        "LKTransitionSlideInB:create(0.1, b)",
        "LKTransitionSlideInT:create(0.1, b)",
        "LKTransitionShrinkGrow:create(0.1, b)",
        "LKTransitionFlipX:create(0.1, b)",
        "LKTransitionFlipY:create(0.1, b, kLKTransitionOrientationDownOver)",
        "LKTransitionFlipAngular:create(0.1, b)",
        "LKTransitionZoomFlipX:create(0.1, b, kLKTransitionOrientationLeftOver)",
        "LKTransitionZoomFlipY:create(0.1, b)",
        "LKTransitionZoomFlipAngular:create(0.1, b)",
        "LKTransitionFade:create(0.1, b)",
        "LKTransitionFade:create(0.1, b, lkc3(255, 255, 255))",
        "LKTransitionCrossFade:create(0.1, b)",
        "LKTransitionTurnOffTiles:create(0.1, b)",
        "LKTransitionSplitCols:create(0.1, b)",
        "LKTransitionSplitRows:create(0.1, b)",
        "LKTransitionFadeTR:create(0.1, b)",
        "LKTransitionFadeBL:create(0.1, b)",
        "LKTransitionFadeUp:create(0.1, b)",
        "LKTransitionFadeDown:create(0.1, b)",
        "LKTransitionPageTurn:create(0.1, b, false)",
        "LKTransitionPageTurn:create(0.1, b, true)",
        "LKTransitionProgressRadialCCW:create(0.1, b)",
        "LKTransitionProgressRadialCW:create(0.1, b)",
        "LKTransitionProgressHorizontal:create(0.1, b)",
        "LKTransitionProgressVertical:create(0.1, b)",
        "LKTransitionProgressInOut:create(0.1, b)",
        "LKTransitionProgressOutIn:create(0.1, b)",
    };
    for (const char* create : transitions) {
        // The expected class name is the text before the colon, for example "LKTransitionFade".
        const std::string name = std::string(create).substr(0, std::string(create).find(':'));
        // a is shown first through kShow's s. b is the destination, and t is created without being
        // started.
        ASSERT_EQ("",
            run(std::string("a, b = LKScene:create(), LKScene:create() s = a ") + kShow
                + "d = LKDirector:sharedDirector() t = " + create))
            << create;
        // One frame after replaceScene, the transition itself is the running scene, and b is
        // already running inside it.
        EXPECT_EQ(name + " true true",
            eval("d:replaceScene(t) drawFrame() local running = d:getRunningScene() "
                 "return lbind.type(running), running == t, b:isRunning()"))
            << create;
        // Twenty frames later, b has become the running scene and a has stopped running.
        EXPECT_EQ("true false", eval("drawFrame(20) return d:getRunningScene() == b, a:isRunning()"))
            << create;
    }
}

// Each script stores its transition in the global t. dynamic_cast returns null unless the object
// is an LKTransitionSceneOriented, which the assertion then catches. Short forms default to
// RightOver for the X and angular flips and to UpOver for the Y flips.
TEST_F(TransitionBindingsTest, ShorterFormsPassTheEngineDefaults)
{
    struct Case {
        const char* create;
        tOrientation orientation;
    };
    const Case cases[] = {
        { "LKTransitionSceneOriented:create(0.5, LKScene:create(), kLKTransitionOrientationDownOver)",
            kLKTransitionOrientationDownOver },
        { "LKTransitionFlipX:create(0.5, LKScene:create())", kLKTransitionOrientationRightOver },
        { "LKTransitionFlipY:create(0.5, LKScene:create())", kLKTransitionOrientationUpOver },
        { "LKTransitionFlipAngular:create(0.5, LKScene:create())", kLKTransitionOrientationRightOver },
        { "LKTransitionZoomFlipX:create(0.5, LKScene:create())", kLKTransitionOrientationRightOver },
        { "LKTransitionZoomFlipY:create(0.5, LKScene:create())", kLKTransitionOrientationUpOver },
        { "LKTransitionZoomFlipAngular:create(0.5, LKScene:create())", kLKTransitionOrientationRightOver },
        { "LKTransitionFlipX:create(0.5, LKScene:create(), kLKTransitionOrientationLeftOver)",
            kLKTransitionOrientationLeftOver },
        { "LKTransitionZoomFlipY:create(0.5, LKScene:create(), kLKTransitionOrientationDownOver)",
            kLKTransitionOrientationDownOver },
    };
    for (const Case& c : cases) {
        ASSERT_EQ("", run(std::string("t = ") + c.create)) << c.create;
        auto* oriented = dynamic_cast<LKTransitionSceneOriented*>(transitionIn(L, "t"));
        ASSERT_NE(nullptr, oriented) << c.create;
        EXPECT_EQ(c.orientation, oriented->getOrientation()) << c.create;
        // The duration is compared as a float because the engine stores 0.5 in that type.
        EXPECT_FLOAT_EQ(0.5f, oriented->getDuration()) << c.create;
    }
    // A transition passes wherever a scene is checked: one transition may lead into another.
    EXPECT_EQ("LKTransitionCrossFade LKTransitionFade",
        eval("local inner = LKTransitionFade:create(1, LKScene:create()) "
             "return lbind.type(LKTransitionCrossFade:create(1, inner)), lbind.type(inner)"));
}

// With the class at position 1 and the duration at 2, the scene is argument 3 and any extra option
// is argument 4. Passing an LKNode where a scene is expected fails on type. Omitting the page-turn
// boolean fails at position 4.
TEST_F(TransitionBindingsTest, BadArgumentsRaiseTheCreateErrorOrGiveNil)
{
    const ScriptCase errors[] = {
        { "LKTransitionFade:create(1)", argumentError("create", 3, "[no object]", "LKScene") },
        { "LKTransitionFade:create(1, LKScene:create(), 5)",
            argumentError("create", 4, "number", "lkColor3B") },
        { "LKTransitionFlipX:create(1, LKScene:create(), 'left')",
            argumentError("create", 4, "string", "number") },
        { "LKTransitionSlideInL:create(1, LKNode:create())",
            argumentError("create", 3, "LKNode", "LKScene") },
        { "LKTransitionPageTurn:create(1, LKScene:create())",
            argumentError("create", 4, "[no object]", "boolean") },
        { "LKTransitionCrossFade.create(1, LKScene:create())",
            argumentError("create", 1, "number", "LKTransitionCrossFade") },
    };
    for (const ScriptCase& c : errors) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
    // Without a scene to go to, and towards the running scene, the engine refuses: nil.
    EXPECT_EQ("nil nil nil",
        eval(std::string("s = LKScene:create() ") + kShow
            + "return LKTransitionFade:create(1, nil), LKTransitionPageTurn:create(1, nil, "
              "true), LKTransitionFade:create(1, s)"));
}

} // namespace
