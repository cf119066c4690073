/*
 * Opens the generated Probe module and checks the binding forms it exposes: const reference
 * results, optional out parameters, class-scoped constants, static and hand-written members, const
 * selves, enumeration values, string arguments and base parts. Errors are compared as whole
 * messages built by argumentError from the function name, argument position, the type given and
 * the type wanted.
 */
#include "LuaBindingFixture.h"

#include "Probe.h"
#include "script/lbind.h"

using namespace lark;
using namespace lark::testing;

namespace lark {
int lbind_Probe_open(lua_State* L);
}

// A hand-written Lua function returning one string; Probe():describe() is expected to return the
// same text.
int probeDescribe(lua_State* L)
{
    lua_pushstring(L, "a probe");
    return 1;
}

namespace {

class GeneratorFormsTest : public LuaBindingTest {
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        lbind_Probe_open(L);
    }
};

TEST_F(GeneratorFormsTest, ConstReferenceResultsAliasAndAreConst)
{
    // The result is typed const and aliases the probe's colour: c, read before setColor, shows the
    // new 9 and 8 afterwards.
    const ScriptCase cases[] = {
        { "local p = Probe() return lbind.type(p:getColor()), p:getColor().b", "const lkColor3B 3" },
        { "local p = Probe() local c = p:getColor() p:setColor(lkc3(9, 8, 7)) return c.r, c.g", "9 8" },
        { "local p, q = Probe(), Probe() q:setColor(lkc3(5, 5, 5)) p:setColor(q:getColor()) return "
          "p:getColor().r",
            "5" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
    // A const colour is refused where a mutable one is wanted.
    EXPECT_EQ(argumentError("lkc3BEqual", 1, "const lkColor3B", "lkColor3B"),
        run("local p = Probe() lkc3BEqual(p:getColor(), lkc3(1, 2, 3))"));
    EXPECT_EQ(argumentError("setColor", 2, "nil", "value"), run("Probe():setColor(nil)"));
}

TEST_F(GeneratorFormsTest, OptionalOutParametersOnlySeedTheResults)
{
    // Whatever numbers are passed, the results are 4 and 5, but a nil in their place is still
    // refused as not a number.
    const ScriptCase cases[] = {
        { "return Probe():getXY()", "4 5" },
        { "return Probe():getXY(5, 6)", "4 5" },
        { "return Probe():getXY(5)", "4 5" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
    EXPECT_EQ(argumentError("getXY", 2, "nil", "number"), run("Probe():getXY(nil)"));
}

TEST_F(GeneratorFormsTest, ClassConstantsFunctionsAndHandWrittenMembers)
{
    // Constants live on the class table rather than in _G, ProbeTag gets its own table, and twice
    // takes the string '21' as 21.
    const ScriptCase cases[] = {
        { "return Probe.kProbeLimit, rawget(_G, 'kProbeLimit')", "8 nil" },
        // Listed with the class in the module list, wherever they fall among its members.
        { "return Probe.kProbeFirst, Probe.kProbeAfterColor, Probe.kProbeAfterColorToo, Probe.kProbeLast",
            "1 2 3 4" },
        { "return rawget(_G, 'kProbeFirst'), rawget(_G, 'kProbeLast')", "nil nil" },
        { "return ProbeTag.kProbeTagOne, rawget(_G, 'kProbeTagOne')", "1 nil" },
        { "return Probe:twice('21')", "42" },
        { "return Probe():describe()", "a probe" },
        { "local p = Probe:new() local r = p:getColor().r p:delete() return r", "1" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
    // Called with a dot, twice sees 2 at argument 1, where the class was wanted.
    EXPECT_EQ(argumentError("twice", 1, "number", "Probe"), run("Probe.twice(2)"));
}

TEST_F(GeneratorFormsTest, ConstSelvesEnumerationValuesStringOutputsAndBaseParts)
{
    // Each getAlign call gives a new value object, so two reads compare unequal though both are
    // left; a plain number is refused where a ProbeAlign is wanted.
    const ScriptCase cases[] = {
        { "return Probe():isLeft()", "true" },
        { "return lbind.type(Probe():getAlign())", "ProbeAlign" },
        { "local p, q = Probe(), Probe() q:setAlign(p:getAlign()) return q:isLeft()", "true" },
        { "local p = Probe() return p:getAlign() ~= p:getAlign()", "true" },
        { "return Probe():describeInto('hi')", "hi!" },
        { "return Probe():describeInto(nil)", "!" },
        { "return Probe():keep(print) > 0", "true" },
        { "return lbind.type(Probe().__ProbeBase__)", "ProbeBase" },
        { "return Probe:baseValueOf(Probe().__ProbeBase__)", "11" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
    EXPECT_EQ(argumentError("isLeft", 1, "[no object]", "const Probe"), run("Probe.isLeft()"));
    EXPECT_EQ(argumentError("setAlign", 2, "number", "ProbeAlign"), run("Probe():setAlign(1)"));
    // A nil string gives '!' but an absent one is refused, and keep wants a function.
    EXPECT_EQ(argumentError("describeInto", 2, "[no object]", "string"), run("Probe():describeInto()"));
    EXPECT_EQ(argumentError("keep", 2, "nil", "[not function]"), run("Probe():keep(nil)"));
}

// The string overload is tried first; only a string value takes it, a number goes on to the number form.
TEST_F(GeneratorFormsTest, LuaStringArgumentsRefuseNumbers)
{
    // Even '5', a string that reads as a number, takes the string form and gives -1.
    const ScriptCase cases[] = {
        { "return Probe:pick('walk')", "-1" },
        { "return Probe:pick('5')", "-1" },
        { "return Probe:pick(5)", "5" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
    // Position 2, because the colon call puts the class at position 1.
    EXPECT_EQ(argumentError("pick", 2, "boolean", "number"), run("Probe:pick(true)"));
}

} // namespace
