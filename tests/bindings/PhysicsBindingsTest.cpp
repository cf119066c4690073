/*
 * Exercises the physics bindings from Lua: worlds, bodies, shapes, joints, vectors and collision
 * handlers. SetUp creates a retained global world WORLD and two helpers. meeting places a falling
 * body A above a body B with collision types 1 and 2, and steps advances a world in fixed 1/60
 * steps. TearDown releases WORLD before the base fixture tears down. Most tests compare a chunk's
 * joined return values with a string, while ArgumentErrors searches error text after failure
 * strips the position prefix.
 */
#include "LuaBindingFixture.h"

#include "scene/LKDirector.h"

using namespace lark;
using namespace lark::testing;

namespace {

// WORLD is a world with gravity (0, -100); A (type 1) falls onto B (type 2) within a few steps.
class PhysicsBindingsTest : public LuaBindingTest {
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        // WORLD is retained so it outlives the chunk that made it, and every chunk of the test
        // shares it. In meeting, A sits 12 above B and both radii are 5, leaving a gap of 2. At a
        // speed of 120 and 1/60 per step, A moves 2 each step, so the bodies touch within the
        // first steps.
        ASSERT_EQ("", run("WORLD = LKPhysicsWorld:create(0, -100) WORLD:retain()\n"
                          "function meeting(w)\n"
                          "  local a = w:createCircleBody(1, 5) local b = w:createCircleBody(0, 5)\n"
                          "  a:setPosition(0, 12) a:setVelocity(0, -120) a:setCollisionType(1) b:setCollisionType(2)\n"
                          "  return a, b\n"
                          "end\n"
                          "function steps(w, n) for i = 1, n do w:step(1 / 60) end end"));
    }

    void TearDown() override
    {
        // Runs while the Lua state still exists; the base TearDown comes after it.
        run("WORLD:release() WORLD = nil");
        LuaBindingTest::TearDown();
        LKDirector::sharedDirector()->release();
    }

    // The message of a failing chunk without the position before it.
    std::string failure(const std::string& code)
    {
        std::string message = run(code);
        // For "t:1: invalid ..." the first ": " follows the position, so only the text after it is
        // returned. A message without ": " is returned whole.
        size_t at = message.find(": ");
        return at == std::string::npos ? message : message.substr(at + 2);
    }
};

TEST_F(PhysicsBindingsTest, WorldsAndBodies)
{
    // Extra arguments to getGravity are ignored. Polygon bodies take a flat coordinate list or an
    // LKPointArray. An odd count, a non-number or the five-vertex list gives nil instead of an
    // error. setVelocity accepts a physics vector, a point or two numbers with the same result. A
    // fractional or out-of-range shape index raises no error.
    const ScriptCase cases[] = {
        { "return LKPhysicsWorld:create():getGravity()", "0 0" },
        { "return WORLD:getGravity(5, 7)", "0 -100" },
        { "return lbind.type(WORLD:createDebugNode())", "LKPhysicsDebugNode" },
        { "return PIN_JOINT, SLIDE_JOINT, PIVOT_JOINT, DAMPED_SPRING, SIMPLE_MOTOR", "1 2 3 5 10" },
        { "local b = WORLD:createPolygonBody(1, {0, 0, 0, 10, 10, 0}, 5, 5) "
          "return lbind.type(b), WORLD:getAllBodies():count(), b:getPositionX()",
            "LKPhysicsBody 1 0" },
        { "local p = LKPointArray:create(3) p:add(lkp(0, 0)) p:add(lkp(0, 10)) p:add(lkp(10, 0)) "
          "return lbind.type(WORLD:createPolygonBody(1, p))",
            "LKPhysicsBody" },
        { "return WORLD:createPolygonBody(1, {0, 0, 0})", "nil" },
        { "return WORLD:createPolygonBody(1, {0, 0, 0, 10, 'x', 0})", "nil" },
        { "return WORLD:createPolygonBody(1, {0, 0, 0, 10, 10, 10, 10, 0, 5, 2})", "nil" },
        { "local out = {} for _, v in ipairs({ LKPhysicsVector:create(1, 2), lkp(1, 2) }) do "
          "local b = WORLD:createCircleBody(1, 1) b:setVelocity(v) out[#out + 1] = table.concat({b:getVelocity()}, ',') end "
          "local b = WORLD:createCircleBody(1, 1) b:setVelocity(1, 2) out[#out + 1] = table.concat({b:getVelocity()}, ',') "
          "return table.concat(out, ' ')",
            "1,2 1,2 1,2" },
        { "local w = LKPhysicsWorld:create() local b = LKPhysicsBody:create(w, 1, 10) "
          "local n = w:getAllBodies():count() w:addBody(b) return n, w:getAllBodies():count()",
            "0 1" },
        { "local b = WORLD:createCircleBody(1, 1) b:addCircleShape(2) b:addBoxShape(2, 2) "
          "b:removeShapeAtIndex(1.9) b:removeShapeAtIndex(7) return b:getElasticity(), lbind.type(b:getNode())",
            "0 nil" },
        { "local b = WORLD:createCircleBody(1, 1) local n = LKNode:create() b:bind(n) WORLD:removeBody(b) "
          "local c = WORLD:createCircleBody(1, 1) c:bind(n) WORLD:removeBody(c, false) "
          "return b:getNode() == nil, c:getNode() == n",
            "true true" },
        { "local b = WORLD:createCircleBody(1, 1) b:applyForce(10, 0) return b:getForce()", "10 0" },
        { "local b = WORLD:createBoxBody(1, 2, 2) b:setRotation(90) return math.abs(b:getAngle() - 1.5707963) < 1e-6",
            "true" },
        { "local s = WORLD:createCircleBody(1, 1):addCircleShape(2) "
          "return s:getElasticity(), s:getFriction(), s:isSensor(), s:getCollisionType(), s:getCollisionGroup(), "
          "s:getCollisionLayers()",
            "0 0 false 0 0 -1" },
        { "local b = WORLD:createCircleBody(1, 1) b:setTag(4) return WORLD:getBodyByTag(4) == b, WORLD:getBodyByTag(5)",
            "true nil" },
        { "local s = WORLD:createCircleBody(1, 1):addPolygonShape({0, 0, 0, 10, 10, 0}) return lbind.type(s)",
            "LKPhysicsShape" },
    };
    // removeBody unbinds the node by default but keeps it when passed false. setRotation takes
    // degrees, so 90 reads back as an angle of about 1.5707963 radians. New shapes report
    // collision layers of -1.
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
}

TEST_F(PhysicsBindingsTest, ArgumentErrors)
{
    // Each message is looked for inside the text that failure returns. The last case expects a
    // joint to reject further calls as an invalid self once breakJoint has run.
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        { "LKPhysicsWorld:create(1)", "error in function 'create'." },
        { "WORLD:createPolygonBody(1, 3)", "error in function 'createPolygonBody'." },
        { "WORLD:createCircleBody(1, 1):addPolygonShape(3)", "error in function 'addPolygonShape'." },
        { "WORLD:createCircleBody(1, 1):setVelocity(1)", "error in function 'setVelocity'." },
        { "WORLD:createCircleBody(1, 1):setVelocity(nil)", "invalid 'velocity' in function 'setVelocity'" },
        { "WORLD:addBody(nil)", "invalid 'body' in function 'addBody'" },
        { "LKPhysicsBody:create(nil, 1, 1)", "invalid 'world' in function 'create'" },
        { "WORLD:createCircleBody(1, 1):pinJoint(nil)", "invalid 'other' in function 'pinJoint'" },
        { "LKPhysicsVector:create(1, 2):add(nil)", "invalid 'other' in function 'add'" },
        { "local a = WORLD:createCircleBody(1, 1) local j = a:pinJoint(WORLD:createCircleBody(1, 1)) "
          "j:breakJoint() j:getJointType()",
            "invalid 'self' in function 'getJointType'" },
    };
    // On a mismatch the script runs a second time to print its message.
    for (const auto& c : cases)
        EXPECT_NE(std::string::npos, failure(c.script).find(c.message)) << c.script << "\n" << failure(c.script);
}

TEST_F(PhysicsBindingsTest, Joints)
{
    // A new pin joint's anchor A is expected at (0, 0). breakJointByType(PIN_JOINT) removes the
    // joint from a:getJointsWith(b). The slide, pivot and damped spring joints report the type
    // numbers 2, 3 and 5 that their constants hold in WorldsAndBodies.
    const ScriptCase cases[] = {
        { "local a, b = WORLD:createCircleBody(1, 1), WORLD:createCircleBody(1, 1) b:setPosition(10, 0) "
          "local j = a:pinJoint(b) local before = j:getAnchrA() j:setAnchrA(LKPhysicsVector:create(5, 0)) "
          "local listed = a:getJointsWith(b):containsObject(j) a:breakJointByType(PIN_JOINT) "
          "return lbind.type(j), before:equal(0, 0), listed, a:getJointsWith(b):count()",
            "LKPinJoint true true 0" },
        { "local a, b = WORLD:createCircleBody(1, 1), WORLD:createCircleBody(1, 1) b:setPosition(10, 0) "
          "local j = a:pinJoint(b) j:setAnchrA(LKPhysicsVector:create(5, 0)) return j:getAnchrA():getValue()",
            "5 0" },
        { "local a, b = WORLD:createCircleBody(1, 1), WORLD:createCircleBody(1, 1) "
          "local s = a:slideJoint(b, 1, 2) local p = a:pivotJoint(b, LKPhysicsVector:create(0, 0)) "
          "local d = a:dampedSpringJoint(b, 3) "
          "return s:getJointType(), p:getJointType(), d:getJointType(), lbind.type(s:getConstraint()), "
          "s:getBodyA() == a, s:getBodyB() == b",
            "2 3 5 cpConstraint true true" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
}

TEST_F(PhysicsBindingsTest, VectorsFromLua)
{
    // For (3, 4) the length is 5, the squared length 25, the sum of components 7 and the distance
    // to the origin 5. A rotation of 90 is expected to give (0, -1); x is rounded to six places
    // because it is not exactly 0. Lua prints perp's negative zero as -0.
    const ScriptCase cases[] = {
        { "local v = LKPhysicsVector:create(3, 4) return v:length(), v:lengthsq(), v:sum(), v:dist(0, 0)", "5 25 7 5" },
        { "local v = LKPhysicsVector:create(3, 4) v:negate() return v:getValue()", "-3 -4" },
        { "local v, w = LKPhysicsVector:create(lkp(1, 0)), LKPhysicsVector:create(1, 1) v:add(w) "
          "return v:equal(2, 1), w:equal(1, 1)",
            "true true" },
        { "local v = LKPhysicsVector:createForRotation(90) local x, y = v:getValue() "
          "return math.floor(x * 1e6 + 0.5) / 1e6, y, v:rotation()",
            "0 -1 90" },
        { "return LKPhysicsVector:create(1, 0):perp():getValue()", "-0 1" },
        { "return LKPhysicsVector:create(1, 0):cross(LKPhysicsVector:create(0, 1))", "1" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
}

// In the first chunk the first listener's count stays 0, and the second listener checks its event
// only in the begin phase. The extra numbers given to getNormal do not change the result. The
// event kept after the callback reports a count of 0. Returning 1 in begin makes the bodies
// collide, so A stays above B.
TEST_F(PhysicsBindingsTest, CollisionHandlers)
{
    // The second handler for a pair replaces the first; "begin" returning nothing lets A through.
    EXPECT_EQ("0 1 true true true 0 true",
        eval("local a, b = meeting(WORLD) local calls = { f = 0, g = 0 } local seen = {}\n"
             "WORLD:addCollisionScriptListener(function() calls.f = calls.f + 1 end, 1, 2)\n"
             "WORLD:addCollisionScriptListener(function(phase, e)\n"
             "  calls.g = calls.g + 1\n"
             "  if phase == 'begin' then\n"
             "    seen.body1 = e:getBody1() == a\n"
             "    local p = e:getNormal(0) local x, y = e:getNormal(0, 7, 7)\n"
             "    seen.normal = lbind.type(p) == 'LKPoint' and x == p.x and y == p.y and not (x == 7 and y == 7)\n"
             "    e:setUserData(nil) seen.data = e:getUserData() == nil\n"
             "    seen.event = e\n"
             "  end\n"
             "end, 1, 2)\n"
             "steps(WORLD, 30)\n"
             "return calls.f, math.min(calls.g, 1), seen.body1, seen.normal, seen.data, seen.event:getCount(), "
             "a:getPositionY() < b:getPositionY()"));
    // Returning true (or 1) makes them collide.
    EXPECT_EQ("true",
        eval("local w = LKPhysicsWorld:create() local a, b = meeting(w)\n"
             "w:addCollisionScriptListener(function(phase) if phase == 'begin' then return 1 end return true end, 1, 2)\n"
             "steps(w, 30) return a:getPositionY() > b:getPositionY()"));
    // Called with no arguments, getSurfaceVelocities yields an LKPoint. pcall captures the error
    // it raises when given an extra argument.
    EXPECT_EQ("LKPoint true",
        eval("local w = LKPhysicsWorld:create() local a, b = meeting(w) local kind, message\n"
             "w:addCollisionScriptListener(function(p, e)\n"
             "  kind = lbind.type(e:getSurfaceVelocities())\n"
             "  message = select(2, pcall(e.getSurfaceVelocities, e, 1))\n"
             "end, 1, 2) steps(w, 30)\n"
             "return kind, string.find(message, \"error in function 'getSurfaceVelocities'.\", 1, true) ~= nil"));
}

} // namespace
