/*
 * Tests the hand-written Lua setters that accept either two numbers or one point or size value, on
 * LKNode and on three grid effects. SetUp pushes a natively created node as the global `node`.
 * Each test then runs script against it and either reads the node back in C++ or compares the
 * exact error text built by argumentError. The fixture owns the node and releases it in TearDown,
 * before the base drains the pool and removes the engine.
 */
#include "LuaBindingFixture.h"

#include "actions/LKActionGrid3D.h"
#include "scene/LKNode.h"

using namespace lark;
using namespace lark::testing;

namespace {

class ManualBindingsTest : public LuaBindingTest {
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        // The node is made with new, so this fixture holds the reference that TearDown releases.
        node = new LKNode();
        lbind_pushusertype(L, node, "LKNode");
        lua_setglobal(L, "node");
    }

    void TearDown() override
    {
        node->release();
        LuaBindingTest::TearDown();
    }

    LKNode* node = nullptr;
};

TEST_F(ManualBindingsTest, SettersTakeTwoNumbersOrAValue)
{
    // Both calling forms must change the same native state: (0.5, 1) and lkp(0.25, 0.75) are each
    // read back through the node's getters.
    EXPECT_EQ("", run("node:setAnchorPoint(0.5, 1)"));
    EXPECT_FLOAT_EQ(0.5f, node->getAnchorPoint().x);
    EXPECT_FLOAT_EQ(1.0f, node->getAnchorPoint().y);
    EXPECT_EQ("", run("node:setAnchorPoint(lkp(0.25, 0.75))"));
    EXPECT_FLOAT_EQ(0.25f, node->getAnchorPoint().x);
    EXPECT_FLOAT_EQ(0.75f, node->getAnchorPoint().y);
    EXPECT_EQ("", run("node:setContentSize(100, 50)"));
    EXPECT_FLOAT_EQ(100.0f, node->getContentSize().width);
    EXPECT_FLOAT_EQ(50.0f, node->getContentSize().height);
    EXPECT_EQ("", run("node:setContentSize(LKSize(7, 8))"));
    EXPECT_FLOAT_EQ(8.0f, node->getContentSize().height);
}

TEST_F(ManualBindingsTest, MismatchesReportTheValueForm)
{
    // The error text names the argument by its position, counting self as argument 1. A single
    // number, or three numbers, fails at argument 2 expecting LKPoint. A point followed by an
    // extra number fails at argument 3. A nil self gives the shorter "invalid 'self'" message,
    // with no argument number.
    const ScriptCase cases[] = {
        { "node:setAnchorPoint(1)", argumentError("setAnchorPoint", 2, "number", "LKPoint") },
        { "node:setAnchorPoint(1, 2, 3)", argumentError("setAnchorPoint", 2, "number", "LKPoint") },
        { "node:setAnchorPoint(lkp(1, 2), 3)", argumentError("setAnchorPoint", 3, "number", "[no object]") },
        { "node:setAnchorPoint(nil)", argumentError("setAnchorPoint", 2, "nil", "value") },
        { "node:setContentSize(lkp(1, 2))", argumentError("setContentSize", 2, "LKPoint", "const LKSize") },
        { "LKNode.setAnchorPoint(nil, 1, 2)", "t:1: invalid 'self' in function 'setAnchorPoint'" },
        { "LKNode.setContentSize(nil, LKSize(1, 2))", "t:1: invalid 'self' in function 'setContentSize'" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
}

TEST_F(ManualBindingsTest, GridEffectsTakeTwoNumbersOrAPoint)
{
    // The effects are only pushed to Lua and never released here. The ASSERT stops the test before
    // a null pointer could be pushed.
    LKLens3D* lens = LKLens3D::create(1, LKSize(2, 2), LKPoint(0, 0), 10);
    LKRipple3D* ripple = LKRipple3D::create(1, LKSize(2, 2), LKPoint(0, 0), 10, 1, 1);
    LKTwirl* twirl = LKTwirl::create(1, LKSize(2, 2), LKPoint(0, 0), 1, 1);
    ASSERT_TRUE(lens && ripple && twirl);
    lbind_pushusertype(L, lens, "LKLens3D");
    lua_setglobal(L, "lens");
    lbind_pushusertype(L, ripple, "LKRipple3D");
    lua_setglobal(L, "ripple");
    lbind_pushusertype(L, twirl, "LKTwirl");
    lua_setglobal(L, "twirl");

    EXPECT_EQ("", run("lens:setPosition(3, 4) ripple:setPosition(5, 6) twirl:setPosition(7, 8)"));
    EXPECT_TRUE(lens->getPosition().equals(LKPoint(3, 4)));
    EXPECT_TRUE(ripple->getPosition().equals(LKPoint(5, 6)));
    EXPECT_TRUE(twirl->getPosition().equals(LKPoint(7, 8)));
    EXPECT_EQ("", run("lens:setPosition(lkp(9, 10)) ripple:setPosition(lkp(11, 12)) twirl:setPosition(lkp(1, 2))"));
    EXPECT_TRUE(lens->getPosition().equals(LKPoint(9, 10)));
    EXPECT_TRUE(ripple->getPosition().equals(LKPoint(11, 12)));
    EXPECT_TRUE(twirl->getPosition().equals(LKPoint(1, 2)));
    // A lone number is rejected on the effects with the same message as on LKNode.
    EXPECT_EQ(argumentError("setPosition", 2, "number", "LKPoint"), run("twirl:setPosition(1)"));
    EXPECT_EQ("t:1: invalid 'self' in function 'setPosition'", run("LKLens3D.setPosition(nil, 1, 2)"));
}

} // namespace
