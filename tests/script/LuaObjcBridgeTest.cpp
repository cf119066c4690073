// Scripts calling registered native static methods through LKLuaObjcBridge.callStaticMethod.

#include "LuaStackFixture.h"
#include "TemporarySettings.h"
#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKDouble.h"
#include "base/LKString.h"
#include "script/LKLuaBridge.h"
#include "script/LKLuaObjcBridge.h"
#include "script/LuaOCHelper.h"
#include "script/OCandCppHelper.h"

#include <stdexcept>

using namespace lark;
using namespace luatest;

namespace {

// What the probe's recording method last received.
struct SeenArgument {
    // The type letter the bridge gave the argument.
    char type;
    // The argument's value as text, in the form the tests compare.
    std::string text;
};
// A function-local static shared by the registered function and the tests; SetUp clears it, and
// each recorded call replaces it.
std::vector<SeenArgument>& seen()
{
    static std::vector<SeenArgument> arguments;
    return arguments;
}

// Integers, booleans and floats are rendered by value. Objects are rendered by kind, checked in
// the order string, dictionary, array, so a string is never reported as a plain object.
LKBridgeResult recordArguments(const std::vector<LKBridgeArgument>& arguments)
{
    seen().clear();
    for (const LKBridgeArgument& argument : arguments) {
        std::string text;
        switch (argument.type) {
        case 'c':
            text = argument.boolValue ? "true" : "false";
            break;
        case 'i':
            text = std::to_string(argument.intValue);
            break;
        case 'f':
            // std::to_string prints six decimals, hence "2.500000" in the expectations.
            text = std::to_string(argument.floatValue);
            break;
        default:
            // A '__nil__' string in a Lua table arrives as a null object, recorded as "null".
            if (!argument.object)
                text = "null";
            else if (LKString* string = argument.toString())
                text = std::string("string ") + string->getCString();
            else if (argument.toDictionary())
                text = "dictionary";
            else if (argument.toArray())
                text = "array";
            else
                text = "object";
        }
        seen().push_back({ argument.type, text });
    }
    return LKBridgeResult();
}

// Each selector is registered with its return type letter; colons in the name mark how many
// arguments the method takes.
void registerProbe()
{
    using Arguments = std::vector<LKBridgeArgument>;
    LKLuaObjcBridge::registerStaticMethod("BridgeProbe", "f:g:h:", 'v', recordArguments);
    LKLuaObjcBridge::registerStaticMethod("BridgeProbe", "record:", 'v', recordArguments);
    LKLuaObjcBridge::registerStaticMethod("BridgeProbe", "pair:second:", 'v', recordArguments);
    // Hands the first argument's object back, so a table's conversion to native objects and back
    // can be checked.
    LKLuaObjcBridge::registerStaticMethod("BridgeProbe", "echo:", '@',
        [](const Arguments& a) { return LKBridgeResult::ofObject(a[0].object); });
    LKLuaObjcBridge::registerStaticMethod(
        "BridgeProbe", "yes", 'c', [](const Arguments&) { return LKBridgeResult::ofBool(true); });
    LKLuaObjcBridge::registerStaticMethod(
        "BridgeProbe", "half", 'f', [](const Arguments&) { return LKBridgeResult::ofFloat(0.5f); });
    LKLuaObjcBridge::registerStaticMethod(
        "BridgeProbe", "nothing", '@', [](const Arguments&) { return LKBridgeResult::ofObject(nullptr); });
    // 16777217 is 2^24 + 1, which single precision cannot hold, so it comes back as 16777216.
    LKLuaObjcBridge::registerStaticMethod("BridgeProbe", "wide", '@',
        [](const Arguments&) { return LKBridgeResult::ofObject(LKDouble::create(16777217.0)); });
    // 'd' is a return type with no conversion, so the script gets nil.
    LKLuaObjcBridge::registerStaticMethod(
        "BridgeProbe", "precise", 'd', [](const Arguments&) { return LKBridgeResult::ofFloat(1.0f); });
    // Throws, so the bridge's handling of a native exception can be checked.
    LKLuaObjcBridge::registerStaticMethod("BridgeProbe", "fails", 'v',
        [](const Arguments&) -> LKBridgeResult { throw std::runtime_error("probe failed"); });
}

class ObjcBridgeTest : public LuaStackTest {
protected:
    void SetUp() override
    {
        LuaStackTest::SetUp();
        registerProbe();
        seen().clear();
    }

    // The two results of callStaticMethod with the Lua argument list, as "true 1" or "false -2".
    std::string call(const std::string& arguments)
    {
        // Stores both results as one string in the global `result`, so a boolean, number or nil
        // all compare as text.
        std::string code = "local ok, value = LKLuaObjcBridge.callStaticMethod(" + arguments
            + ")\nresult = tostring(ok) .. ' ' .. tostring(value)";
        std::string error = run(code);
        // A raised Lua error is returned prefixed with "error ", so it can never be mistaken for a
        // result pair.
        if (!error.empty())
            return "error " + error;
        // Reads and pops the global so the stack stays empty for the lua_gettop check.
        lua_getglobal(L, "result");
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }
};

TEST_F(ObjcBridgeTest, CallsGiveTwoResults)
{
    struct Case {
        const char* arguments;
        const char* expected;
    };
    // Failures give false and a negative code. In these cases -2 means an unregistered class name,
    // the number 12 included. -1 means a wrong argument count or type, a table as the class, or a
    // table with no conversion. -3 means an empty method name, and -5 means no method under the
    // selector asked for.
    const Case cases[] = {
        { "'LuaOCHelper', 'getAppVersionCode', nil", "true 1" },
        { "'LuaOCHelper', 'needInitPlatform', nil", "true false" },
        { "'LuaOCHelper', 'initPlatform', { platform = 'x' }", "true nil" },
        { "'BridgeProbe', 'yes', 'not a table'", "true true" },
        { "'BridgeProbe', 'half', nil", "true 0.5" },
        { "'BridgeProbe', 'nothing', nil", "true nil" },
        // Whole numbers wider than an int arrive through their single-precision value.
        { "'BridgeProbe', 'wide', nil", "true 16777216" },
        // A return type with no conversion gives nil.
        { "'BridgeProbe', 'precise', nil", "true nil" },
        { "'NoSuchClass', 'getAppVersionCode', nil", "false -2" },
        { "12, 'getAppVersionCode', nil", "false -2" },
        { "'LuaOCHelper', 'getAppVersionCode'", "false -1" },
        { "'LuaOCHelper', 'getAppVersionCode', nil, nil", "false -1" },
        { "", "false -1" },
        { "{}, 'getAppVersionCode', nil", "false -1" },
        { "'LuaOCHelper', true, nil", "false -1" },
        { "'LuaOCHelper', '', nil", "false -3" },
        { "'LuaOCHelper', 'noSuchMethod', nil", "false -5" },
        // A table argument asks for the selector with a colon.
        { "'LuaOCHelper', 'getAppVersionCode', { 1 }", "false -5" },
        { "'LuaOCHelper', 'initPlatform', nil", "false -5" },
        // Array elements must match the parts of the method name.
        { "'BridgeProbe', 'f:g:h', { 1, 2 }", "false -1" },
        { "'BridgeProbe', 'f:g:h', { 1, 2, 3, 4 }", "false -1" },
        { "'LuaOCHelper', 'initPlatform', {}", "false -1" },
        // A table that holds itself has no conversion.
        { "'BridgeProbe', 'record', (function() local t = {} t.self = t return t end)()", "false -1" },
        { "'BridgeProbe', 'record', { (function() local t = {} t[1] = t return t end)() }", "false -1" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(call(c.arguments), c.expected) << c.arguments;
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ObjcBridgeTest, ArrayElementsBecomeArgumentsByKind)
{
    struct Case {
        const char* arguments;
        std::vector<std::string> expected;
    };
    // Whole numbers within int range arrive as 'i', other numbers (2.5, 2^40) as 'f', booleans as
    // 'c' and strings as objects. '__nil__' becomes null while 'nil' stays a string. An empty
    // table arrives as an array, and a table with any key that is not in a list arrives as a
    // dictionary.
    const Case cases[] = {
        { "'BridgeProbe', 'f:g:h', { 1, 'x', true }", { "i 1", "@ string x", "c true" } },
        { "'BridgeProbe', 'f:g:h', { 2.5, '__nil__', 2^40 }",
            { "f 2.500000", "@ null", "f 1099511627776.000000" } },
        { "'BridgeProbe', 'f:g:h', { {}, { a = 1 }, 'z' }", { "@ array", "@ dictionary", "@ string z" } },
        { "'BridgeProbe', 'f:g:h', { -7, false, 'nil' }", { "i -7", "c false", "@ string nil" } },
        // A dictionary is the one argument; later ones stay null.
        { "'BridgeProbe', 'pair:second', { a = 1 }", { "@ dictionary", "@ null" } },
        { "'BridgeProbe', 'record', { [1] = 1, x = 2 }", { "@ dictionary" } },
    };
    for (const Case& c : cases) {
        seen().clear();
        // Every probe method here returns 'v', which the script sees as nil.
        EXPECT_EQ(call(c.arguments), "true nil") << c.arguments;
        std::vector<std::string> got;
        for (const SeenArgument& argument : seen())
            got.push_back(std::string(1, argument.type) + " " + argument.text);
        EXPECT_EQ(got, c.expected) << c.arguments;
    }
}

TEST_F(ObjcBridgeTest, TablesRoundTripThroughConversions)
{
    // Numeric key 3 comes back as the string '3'. The '__nil__' value is dropped. 0.25 survives
    // exactly, while 0.1 returns only as its single-precision neighbour.
    EXPECT_EQ(run("local ok, t = LKLuaObjcBridge.callStaticMethod('BridgeProbe', 'echo', {\n"
                  "  a = 1, b = { 10, 'x', false }, c = { y = 'z' }, [3] = 'three', d = false, e = 0.25,\n"
                  "  n = '__nil__', s = 'text' })\n"
                  "assert(ok == true and type(t) == 'table')\n"
                  "assert(t.a == 1 and t['3'] == 'three' and t[3] == nil and t.d == false and t.e == 0.25)\n"
                  "assert(t.b[1] == 10 and t.b[2] == 'x' and t.b[3] == false and #t.b == 3)\n"
                  "assert(t.c.y == 'z' and t.n == nil and t.s == 'text')\n"
                  "local ok2, a = LKLuaObjcBridge.callStaticMethod('BridgeProbe', 'echo', { { 1, 'two' } })\n"
                  "assert(ok2 and a[1] == 1 and a[2] == 'two' and #a == 2)\n"
                  "local ok3, f = LKLuaObjcBridge.callStaticMethod('BridgeProbe', 'echo', { x = 0.1 })\n"
                  "assert(ok3 and f.x ~= 0.1 and math.abs(f.x - 0.1) < 1e-6)"),
        "");
}

TEST_F(ObjcBridgeTest, FunctionsInArgumentsBecomeBridgeIds)
{
    ASSERT_EQ(run("function callback(v) calledWith = v return 7 end"), "");
    ASSERT_EQ(call("'BridgeProbe', 'record', { callback }"), "true nil");
    ASSERT_EQ(seen().size(), 1u);
    ASSERT_EQ(seen()[0].type, 'i');
    // The function reaches native code as an integer id; passing the same function again yields
    // the same id.
    int functionId = std::stoi(seen()[0].text);
    ASSERT_EQ(call("'BridgeProbe', 'record', { callback }"), "true nil");
    EXPECT_EQ(std::stoi(seen()[0].text), functionId);

    // Two passes hold it twice.
    EXPECT_EQ(LKLuaBridge::releaseLuaFunctionById(functionId), 1);
    // While a hold remains, the function is pushed and the call returns -1, leaving it on the
    // stack for executeFunction.
    ASSERT_EQ(LKLuaBridge::pushLuaFunctionById(functionId), -1);
    lua_pushinteger(L, 5);
    // The one argument is the 5 pushed above, and the callback's 7 is the result.
    EXPECT_EQ(stack->executeFunction(1), 7);
    // Removes whatever the call left, so the stack is empty for the checks below.
    stack->clean();
    EXPECT_EQ(run("assert(calledWith == 5)"), "");
    // The second release drops the count to 0, after which the id pushes nothing and gives 0.
    EXPECT_EQ(LKLuaBridge::releaseLuaFunctionById(functionId), 0);
    EXPECT_EQ(LKLuaBridge::pushLuaFunctionById(functionId), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ObjcBridgeTest, MethodFailuresBecomeLuaErrors)
{
    // The runtime_error's message surfaces as a Lua error raised from the call.
    EXPECT_NE(call("'BridgeProbe', 'fails', nil").find("probe failed"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
}

// A boolean isLockSceen sets the flag; a missing key leaves it as it was; the string 'yes' does
// not turn it on.
TEST_F(ObjcBridgeTest, LockScreenFollowsTheFlag)
{
    struct Case {
        const char* arguments;
        bool before;
        bool after;
    };
    const Case cases[] = {
        { "{ isLockSceen = true }", false, true },
        { "{ isLockSceen = false }", true, false },
        { "{ other = true }", true, true },
        { "{ isLockSceen = 'yes' }", false, false },
    };
    for (const Case& c : cases) {
        LuaOCHelper::setIdleTimerDisabled(c.before);
        EXPECT_EQ(call(std::string("'LuaOCHelper', 'setLockSceen', ") + c.arguments), "true nil");
        EXPECT_EQ(LuaOCHelper::isIdleTimerDisabled(), c.after) << c.arguments;
    }
    // The idle-timer flag is global, so it is put back to false for later tests.
    LuaOCHelper::setIdleTimerDisabled(false);
}

TEST_F(ObjcBridgeTest, VersionComesFromTheSettings)
{
    // With no version stored, the method returns an empty string, so the result text ends in a
    // space.
    TemporarySettings settings;
    EXPECT_EQ(call("'LuaOCHelper', 'getAppVersion', nil"), "true ");
    settings.settings()->setStringForKey("CFBundleShortVersionString", "2.3.1");
    EXPECT_EQ(call("'LuaOCHelper', 'getAppVersion', nil"), "true 2.3.1");
    EXPECT_EQ(OCandCppHelper::getVersion(), "2.3.1");
}

TEST(OCandCppHelperTest, DeviceTokenIsStored)
{
    // Setting a null token stores an empty string.
    OCandCppHelper::setDeviceTocken("abc123");
    EXPECT_EQ(OCandCppHelper::m_strDeviceTocken, "abc123");
    OCandCppHelper::setDeviceTocken(nullptr);
    EXPECT_EQ(OCandCppHelper::m_strDeviceTocken, "");
}

} // namespace
