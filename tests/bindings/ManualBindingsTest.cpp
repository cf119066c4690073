#include "LuaBindingFixture.h"

#include "scene/LKNode.h"

using namespace lark;
using namespace lark::testing;

namespace {

class ManualBindingsTest : public LuaBindingTest {
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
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
    const ScriptCase cases[] = {
        { "node:setAnchorPoint(1)", argumentError("setAnchorPoint", 2, "number", "LKPoint") },
        { "node:setAnchorPoint(1, 2, 3)", argumentError("setAnchorPoint", 2, "number", "LKPoint") },
        { "node:setAnchorPoint(lkp(1, 2), 3)", argumentError("setAnchorPoint", 3, "number", "[no object]") },
        { "node:setAnchorPoint(nil)", argumentError("setAnchorPoint", 2, "nil", "value") },
        { "node:setContentSize(lkp(1, 2))", argumentError("setContentSize", 2, "LKPoint", "const LKSize") },
        { "LKNode.setAnchorPoint(nil, 1, 2)", "invalid 'self' in function 'setAnchorPoint'" },
        { "LKNode.setContentSize(nil, LKSize(1, 2))", "invalid 'self' in function 'setContentSize'" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
}

TEST_F(ManualBindingsTest, MissingClassesAreSkipped)
{
    // The grid effects are not registered yet; the node's functions are installed all the same.
    EXPECT_EQ("nil function", eval("return rawget(_G, 'LKTwirl'), type(LKNode.setAnchorPoint)"));
    EXPECT_EQ(0, register_all_lark_manual(L));
}

} // namespace
