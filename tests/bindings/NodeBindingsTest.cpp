/*
 * Checks from Lua scripts the node, camera and component bindings: tree edits, transforms,
 * colours, touch settings, how method lookups react to peers and class edits, and the exact error
 * texts for bad arguments, gone objects and invalid selves. Each case runs a script through the
 * fixture's eval, which gives back the returned values as one space-separated string, or run,
 * which gives back the error text or an empty string, and compares that with the expected text.
 * Gone objects are made by creating them in one script and draining the frame's pool with
 * drainPool before a later script uses them.
 */
#include "LuaBindingFixture.h"

using namespace lark;
using namespace lark::testing;

namespace {

using NodeBindingsTest = LuaBindingTest;

// Position cases: getPosition ignores arguments given to it (it still answers 3 4), and
// setPosition takes a point or two numbers. Anchor in points is content size times anchor: 100 x
// 50 at 0.5 gives 50 25. With position (100, 50) and scale 2, world = position + 2 * local: 100 +
// 2 * 10 = 120 and 50 + 2 * 10 = 70, and converting (120, 70) back gives 10 10. With a centred
// anchor, the AR conversions treat the anchor as the origin, so (0, 0) maps to 0 0 both ways.
TEST_F(NodeBindingsTest, TreesTransformsAndValues)
{
    // Tree cases: an empty node answers nil for its children, not an empty array. Once it has
    // children, two calls give the same LKArray. addChild defaults the z order to 0, and
    // getChildByTag answers nil for an unknown tag.
    const ScriptCase cases[] = {
        { "local n = LKNode:create() return lbind.type(n), n:getChildren(), n:getChildrenCount()",
            "LKNode nil 0" },
        { "local n, a, b, c = LKNode:create(), LKNode:create(), LKNode:create(), LKNode:create() "
          "n:addChild(a) n:addChild(b, 5) n:addChild(c, 5, 9) "
          "return n:getChildrenCount(), a:getZOrder(), b:getZOrder(), c:getZOrder(), c:getTag(), "
          "n:getChildByTag(9) == c, n:getChildByTag(99), a:getParent() == n, n:getChildren() == "
          "n:getChildren(), "
          "lbind.type(n:getChildren())",
            "3 0 5 5 9 true nil true true LKArray" },
        { "local n = LKNode:create() n:setPosition(lkp(10, 20)) local x, y = n:getPosition() "
          "n:setPosition(3, 4) local p = n:getPositionInLKPoint() local x2, y2 = n:getPosition(1, 2) "
          "return x, y, p.x, p.y, x2, y2, lbind.type(p), n:getPositionX(), n:getPositionY()",
            "10 20 3 4 3 4 LKPoint 3 4" },
        { "local n = LKNode:create() n:setScale(2) n:setScaleY(3) n:setRotation(45) local r = "
          "n:getRotation() "
          "n:setSkewX(10) n:setSkewY(-5) n:setVertexZ(1.5) n:setRotationX(7) n:setRotationY(8) "
          "return n:getScaleX(), n:getScaleY(), r, n:getSkewX(), n:getSkewY(), n:getVertexZ(), "
          "n:getRotationX(), n:getRotationY()",
            "2 3 45 10 -5 1.5 7 8" },
        { "local n = LKNode:create() n:setContentSize(LKSize(100, 50)) n:setAnchorPoint(lkp(0.5, 0.5)) "
          "local a, s = n:getAnchorPointInPoints(), n:getContentSize() "
          "return a.x, a.y, s.width, s.height, n:isIgnoreAnchorPointForPosition()",
            "50 25 100 50 false" },
        { "local n = LKNode:create() n:setIgnoreAnchorPointForPosition(true) local a = "
          "n:isIgnoreAnchorPointForPosition() n:ignoreAnchorPointForPosition(false) "
          "return a, n:isIgnoreAnchorPointForPosition()",
            "true false" },
        // A node at (100, 50) scaled by 2: node space and world space.
        { "local n = LKNode:create() n:setPosition(100, 50) n:setScale(2) "
          "local w = n:convertToWorldSpace(lkp(10, 10)) local l = n:convertToNodeSpace(lkp(120, 70)) "
          "return w.x, w.y, l.x, l.y",
            "120 70 10 10" },
        { "local n = LKNode:create() n:setContentSize(LKSize(20, 10)) n:setAnchorPoint(lkp(0.5, 0.5)) "
          "local w = n:convertToWorldSpaceAR(lkp(0, 0)) local l = n:convertToNodeSpaceAR(lkp(0, 0)) "
          "return w.x, w.y, l.x, l.y",
            "0 0 0 0" },
        { "local n = LKNode:create() n:setContentSize(LKSize(20, 10)) n:setPosition(5, 6) "
          "local b = n:boundingBox() local g = n:getBoundingBox() return b.origin.x, b.origin.y, "
          "b.size.width, g.size.height",
            "5 6 20 10" },
        // The colour result reads the node's own colour.
        { "local n = LKNode:create() local c = n:getColor() n:setColor(lkc3(1, 2, 3)) "
          "return c.r, c.g, c.b, lbind.type(c), n:getColorNormal().g",
            "1 2 3 const lkColor3B 2" },
        { "local n = LKNode:create() n:setOpacity(300) local a = n:getOpacity() n:setOpacity(128) "
          "return a, n:getOpacity(), n:getDisplayedOpacity()",
            "44 128 128" },
        { "local n, c = LKNode:create(), LKNode:create() n:addChild(c) n:setCascadeColorEnabled(true) "
          "c:setColor(lkc3(200, 100, 50)) n:updateDisplayedColor(lkc3(0, 255, 255)) local d = "
          "c:getDisplayedColor() return n:isCascadeColorEnabled(), d.r, d.g, d.b",
            "true 0 100 50" },
        { "local n = LKNode:create() n:setTag('12') n:setVisible(false) return n:getTag(), n:isVisible()",
            "12 false" },
        { "local n = LKNode:create() local o = LKString:create('x') n:setUserObject(o) "
          "return n:getUserObject():getCString(), n:getGrid(), n:isRunning(), n:getScene()",
            "x nil false nil" },
        { "local n = LKNode:create() n:setTouchEnabled(true) n:setTouchMode(kLKTouchesOneByOne) "
          "n:setTouchSwallowEnabled(false) n:setTouchCaptureEnabled(false) "
          "return n:isTouchEnabled(), n:getTouchMode(), n:isTouchSwallowEnabled(), "
          "n:isTouchCaptureEnabled(), "
          "n:getCurrentTouch(), n:getCurrentEvent()",
            "true 1 false false nil nil" },
        { "local n = LKNode:create() local c = LKComponent:create() local added = n:addComponent(c) "
          "return added, n:getComponent(c:getName()) == c, n:removeComponent(c), n:removeComponent('none')",
            "true true true false" },
        { "local c = LKCamera:new() local x, y, z = c:getEyeXYZ(0, 0, 0) c:setEyeXYZ(1, 2, 3) "
          "local a, b, d = c:getEyeXYZ(9, 9, 9) local dirty = c:isDirty() c:setDirty(false) "
          "local after = c:isDirty() c:delete() return x, y, z, a, b, d, dirty, after",
            "0 0 1.1920928955078e-07 1 2 3 true false" },
        { "local c = LKCamera() c:setCenterXYZ(4, 5, 6) c:setUpXYZ(0, 0, 1) local a, b, d = "
          "c:getCenterXYZ(0, 0, 0) "
          "local u, v, w = c:getUpXYZ(0, 0, 0) return a, b, d, u, v, w, LKCamera:getZEye(), "
          "lbind.type(LKNode:create():getCamera())",
            "4 5 6 0 0 1 1.1920928955078e-07 LKCamera" },
    };
    // Colour cases: c is read before setColor yet shows 1 2 3, so getColor gives a const view onto
    // the node's own colour rather than a copy. Opacity is a byte: 300 wraps to 300 - 256 = 44.
    // With cascading on, a child's displayed colour is its own colour scaled by the parent's
    // displayed one, channel by channel: 200 * 0 / 255 = 0, 100 * 255 / 255 = 100, 50 * 255 / 255
    // = 50. The tag string '12' is taken as a number.
    for (const ScriptCase& c : cases) {
        // Camera and component cases: the getters' arguments only fill the argument slots, and the
        // answers do not depend on them (9, 9, 9 still gives 1 2 3). removeComponent answers false
        // for a name the node does not hold.
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

// Lookups a class has already answered still see what changes later: a peer on one object, however
// set (its own members first, for that object only), and a member a script assigns to a base class
// and gives back.
TEST_F(NodeBindingsTest, MethodLookupsFollowPeersAndClassChanges)
{
    // Each case first calls the method so the class has answered the lookup, then changes
    // something. setfenv sets a peer on s alone: t keeps the default tag -1 and has no hello.
    // Assigning a.setTag stores a function in a's peer, so a's tag stays 3 while b still reaches
    // the native setter. Setting the peer to nil brings back the native method. Replacing
    // LKNode.getTag reaches the LKSprite object until resetcfunction restores the native function.
    // A non-function value put on LKSprite is read as a field, and clearing it falls back to the
    // base method.
    const ScriptCase cases[] = {
        // First: no object of the class has had a peer yet.
        { "local s, t = LKSprite:create(), LKSprite:create() s:getTag() t:getTag() "
          "debug.setfenv(s, { hello = 'h', getTag = function() return 'peer' end }) "
          "return s.hello, s:getTag(), t:getTag(), t.hello",
            "h peer -1 nil" },
        { "local a, b = LKSprite:create(), LKSprite:create() for i = 1, 3 do a:setTag(i) b:setTag(i) end "
          "a.setTag = function(self, t) self.kept = t end a:setTag(7) b:setTag(8) "
          "return a.kept, a:getTag(), b:getTag(), b.kept",
            "7 3 8 nil" },
        { "local s, t = LKSprite:create(), LKSprite:create() s:getTag() t:getTag() "
          "lbind.setpeer(s, { getTag = function() return 'peer' end }) local peer = s:getTag() "
          "lbind.setpeer(s, nil) return peer, s:getTag(), t:getTag()",
            "peer -1 -1" },
        { "local s = LKSprite:create() s:setTag(2) s:getTag() local native = LKNode.getTag "
          "LKNode.getTag = function() return 'base' end local replaced = s:getTag() "
          "lbind.resetcfunction(LKNode, 'getTag') return replaced, s:getTag(), LKNode.getTag == native",
            "base 2 true" },
        { "local s = LKSprite:create() s:getTag() LKSprite.getTag = 5 local n = s.getTag "
          "LKSprite.getTag = nil return n, s:getTag(), s.noSuchMember",
            "5 -1 nil" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

TEST_F(NodeBindingsTest, RemovalCleansUpByDefault)
{
    // Cleanup stops the node's actions: an action survives only a removal without cleanup.
    const ScriptCase cases[] = {
        { "local p, c = LKNode:create(), LKNode:create() p:addChild(c) c:retain() c:setTag(3) "
          "p:removeChild(c) local r = c:getParent() c:release() return r, p:getChildrenCount()",
            "nil 0" },
        { "local p, c = LKNode:create(), LKNode:create() p:addChild(c, 0, 3) p:removeChildByTag(3, false) "
          "return p:getChildrenCount()",
            "0" },
        { "local p, c = LKNode:create(), LKNode:create() p:addChild(c) c:removeFromParent() "
          "return p:getChildrenCount()",
            "0" },
        { "local p = LKNode:create() p:addChild(LKNode:create()) p:addChild(LKNode:create()) "
          "p:removeAllChildrenWithCleanup() return p:getChildrenCount()",
            "0" },
        { "local p, c = LKNode:create(), LKNode:create() p:addChild(c) c:removeSelf() return "
          "p:getChildrenCount()",
            "0" },
        // Nil objects are ignored by the tree operations.
        { "local p = LKNode:create() p:addChild(nil) p:removeChild(nil) p:reorderChild(nil, 1) "
          "p:stopAction(nil) return p:getChildrenCount(), p:runAction(nil), p:addComponent(nil)",
            "0 nil false" },
    };
    // retain keeps c alive across removeChild so getParent can still be read, and release balances
    // it. removeChildByTag with false still takes the child out, since the flag only decides
    // cleanup. With nil arguments, runAction gives nil and addComponent gives false instead of
    // raising.
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

TEST_F(NodeBindingsTest, ArgumentAndSelfErrors)
{
    // A node that only the frame's pool held, gone at the end of the frame.
    ASSERT_EQ("", run("dead = LKNode:create()"));
    // dead was held only by the frame's pool, so draining the pool frees it and every later call
    // on it fails on 'self'.
    drainPool();
    // Argument numbers count self as 1, so the first real argument is 2. Alias methods report the
    // function they call: getPositionInLKPoint as getPosition, getColorNormal as getColor, and on
    // a gone self getBoundingBox as boundingBox. lkc3BEqual refuses the const colour that getColor
    // gives back. Calling with '.' and a camera puts the wrong class in slot 1.
    const ScriptCase errors[] = {
        { "local n = LKNode:create() n:addChild(LKNode:create(), 5, 9, 1)",
            argumentError("addChild", 5, "number", "[no object]") },
        { "LKNode:create():addChild()", argumentError("addChild", 2, "[no object]", "LKNode") },
        { "LKNode:create():setPosition(nil)", argumentError("setPosition", 2, "nil", "number") },
        { "LKNode:create():setTag('x')", argumentError("setTag", 2, "string", "number") },
        { "lkc3BEqual(LKNode:create():getColor(), lkc3(0, 0, 0))",
            argumentError("lkc3BEqual", 1, "const lkColor3B", "lkColor3B") },
        { "LKNode:create():setAdditionalTransform(nil)",
            argumentError("setAdditionalTransform", 2, "nil", "value") },
        { "LKCamera():getEyeXYZ()", argumentError("getEyeXYZ", 2, "[no object]", "number") },
        { "LKNode.getPositionInLKPoint(nil)", "t:1: invalid 'self' in function 'getPosition'" },
        { "LKNode.getPositionInLKPoint(LKCamera())",
            argumentError("getPositionInLKPoint", 1, "LKCamera", "LKNode") },
        { "dead:getPositionInLKPoint()", "t:1: invalid 'self' in function 'getPosition'" },
        { "dead:getColorNormal()", "t:1: invalid 'self' in function 'getColor'" },
        { "dead:getBoundingBox()", "t:1: invalid 'self' in function 'boundingBox'" },
        { "dead:setIgnoreAnchorPointForPosition(true)",
            "t:1: invalid 'self' in function 'ignoreAnchorPointForPosition'" },
        { "dead:getNumberOfRunningActions()", "t:1: invalid 'self' in function 'numberOfRunningActions'" },
        { "LKNode:create():getColorNormal(1)", argumentError("getColor", 2, "number", "[no object]") },
        { "LKNode:create():getBoundingBox(1)", argumentError("getBoundingBox", 2, "number", "[no object]") },
        { "LKNode:create():addNodeEventListener(NODE_EVENT, 1)",
            argumentError("addNodeEventListener", 3, "number", "[not function]") },
    };
    // These scripts must fail, so run's error text, with the chunk's position prefix where shown,
    // is the value compared.
    for (const ScriptCase& c : errors) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
}

// An object kept in a Lua variable past the frame that held it is gone: as an argument it raises an
// error naming it, in generated and hand-written wrappers alike, where nil still passes.
TEST_F(NodeBindingsTest, GoneObjectsAsArgumentsRaiseWhereNilPasses)
{
    // The scene, node, array and point array are left to the pool, while deadObject is deleted at
    // once. After the drain, all five are gone but still held by Lua globals.
    ASSERT_EQ("",
        run("deadScene, deadNode = LKScene:create(), LKNode:create() deadArray = LKArray:create() "
            "deadPoints = LKPointArray:create(3) deadObject = Object:new() deadObject:delete()"));
    drainPool();
    // Builds the gone-object message that the wrappers share: it names the function, the argument
    // number counted with self or the class as 1, and the type with its article, after the kAt
    // prefix.
    const auto gone
        = [](const std::string& function, int index, const std::string& article, const std::string& type) {
              return std::string(kAt) + "error in function '" + function + "'.\n     argument #"
                  + std::to_string(index) + " is " + article + " '" + type + "' that is gone.\n";
          };
    // Class calls count the class as argument 1, so replaceScene reports 2 and a create taking
    // (duration, scene) reports 3. A table with '.c_instance' is unwrapped first, so the gone node
    // inside it is still caught. A field assignment has its own message with no function name.
    const ScriptCase errors[] = {
        { "LKDirector:sharedDirector():replaceScene(deadScene)", gone("replaceScene", 2, "an", "LKScene") },
        { "LKTransitionCrossFade:create(1, deadScene)", gone("create", 3, "an", "LKScene") },
        // Every overload of addChild refuses it; the first one's error names it.
        { "LKNode:create():addChild(deadNode)", gone("addChild", 2, "an", "LKNode") },
        { "LKNode:create():addChild(deadNode, 1, 2)", gone("addChild", 2, "an", "LKNode") },
        // A Lua class instance standing for the object.
        { "LKNode:create():addChild({ ['.c_instance'] = deadNode })", gone("addChild", 2, "an", "LKNode") },
        // An argument that may be left out.
        { "LKMenuItemSprite:create(LKNode:create(), LKNode:create(), deadNode)",
            gone("create", 4, "an", "LKNode") },
        { "LKScrollView:create(LKSize(1, 1), deadNode)", gone("create", 3, "an", "LKNode") },
        // Hand-written wrappers.
        { "LKTableView:create(LKSize(1, 1), deadNode)", gone("create", 3, "an", "LKNode") },
        { "WebSocket:createByProtocolArray('ws://127.0.0.1:1/', deadArray)",
            gone("createByProtocolArray", 3, "an", "LKArray") },
        { "LKPhysicsWorld:create(0, 0):createPolygonBody(1, deadPoints)",
            gone("createPolygonBody", 3, "an", "LKPointArray") },
        { "Armature:new(deadObject)", gone("new", 2, "an", "Object") },
        { "local b = Bone:new() b:delete() FrameEvent:new_local('e').bone = b",
            "invalid type in variable assignment.\n     value is a 'Bone' that is gone.\n" },
    };
    for (const ScriptCase& c : errors) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
    // The same slots accept nil: the transition create then answers nil, and the optional
    // arguments leave a working object.
    const ScriptCase nils[] = {
        { "return LKTransitionCrossFade:create(1, nil)", "nil" },
        { "return lbind.type(LKMenuItemSprite:create(LKNode:create(), LKNode:create(), nil))",
            "LKMenuItemSprite" },
        { "return lbind.type(LKScrollView:create(LKSize(1, 1), nil))", "LKScrollView" },
        { "local n = LKNode:create() n:setParent(nil) return n:getParent()", "nil" },
    };
    for (const ScriptCase& c : nils) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

// A binding error names the Lua function that called the binding; a native caller in between
// (pcall, a field access, the call form of a class) leaves the text without a position.
TEST_F(NodeBindingsTest, ErrorsCarryThePositionOfTheCallingLuaFunction)
{
    // The empty last argument builds the message with no position, which the cases then prefix as
    // the caller's position demands.
    const std::string addChild = argumentError("addChild", 2, "[no object]", "LKNode", "");
    const ScriptCase cases[] = {
        { "return select(2, pcall(function() LKNode:create():addChild() end))", "t:1: " + addChild },
        { "local n = LKNode:create()\n\nn:addChild()", "t:3: " + addChild },
        { "local function f(n)\n  n:setTag('x')\nend\nf(LKNode:create())",
            argumentError("setTag", 2, "string", "number", "t:2: ") },
        { "return select(2, pcall(LKNode.addChild, LKNode:create()))", addChild },
        { "local c = lkc3(1, 2, 3)\nc.r = 'x'",
            "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n" },
        { "return select(2, pcall(LKPoint, 'a'))", argumentError("new", 2, "string", "number", "") },
    };
    for (const ScriptCase& c : cases) {
        const std::string error = run(c.script);
        // Cases that catch with pcall do not raise, so run gives an empty string and eval is run
        // to fetch the returned message instead.
        EXPECT_EQ(c.expected, error.empty() ? eval(c.script) : error) << c;
    }
}

} // namespace
