// The Lua stack against its real state: print, protected calls, pushes, key and sign.

#include "CappedLuaAllocator.h"
#include "LuaStackFixture.h"
#include "ManualClock.h"
#include "TemporaryFolder.h"
#include "TemporarySettings.h"
#include "base/LKArray.h"
#include "base/LKBool.h"
#include "base/LKDouble.h"
#include "base/LKFileUtils.h"
#include "base/LKString.h"
#include "base/LKXXTEAState.h"

#include <climits>
#include <functional>

using namespace lark;
using namespace luatest;

namespace {

// Splits "Lark: [s.ffff] text" into its text; false when the stamp is not of that form.
bool splitStampedLine(const std::string& line, std::string& text)
{
    // The expected form is "Lark: [<digits>.<4 digits>] <text>". For example, "Lark: [12.0345] hi"
    // yields "hi".
    const std::string head = "Lark: [";
    if (line.compare(0, head.size(), head) != 0)
        return false;
    size_t i = head.size();
    const size_t digitsStart = i;
    while (i < line.size() && isdigit(static_cast<unsigned char>(line[i])))
        ++i;
    // At least one whole-second digit is required. The size check comes before line[i] is read.
    if (i == digitsStart || i >= line.size() || line[i] != '.')
        return false;
    ++i;
    // Exactly four fraction digits are allowed. A fifth would fail the "] " comparison below.
    for (int k = 0; k < 4; ++k, ++i) {
        if (i >= line.size() || !isdigit(static_cast<unsigned char>(line[i])))
            return false;
    }
    // With i equal to the size, compare reads an empty range and reports a mismatch; it does not
    // throw.
    if (line.compare(i, 2, "] ") != 0)
        return false;
    // The compare above matched two characters, so i + 2 never exceeds the size. An empty print
    // still leaves "] " and yields "".
    text = line.substr(i + 2);
    return true;
}

// Lines written to standard output while the call runs.
template <class F> std::vector<std::string> capturedLines(F&& call)
{
    ::testing::internal::CaptureStdout();
    call();
    std::string out = ::testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    // A trailing newline adds no empty last line, but an empty line between two newlines is kept.
    // "a\nb\n" gives ["a", "b"], and no output gives no lines.
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        lines.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

int pushLightUserdata(lua_State* L)
{
    // The address is static, so the pointer stays valid after the call returns.
    static int anything;
    lua_pushlightuserdata(L, &anything);
    return 1;
}

// Asserts through the engine, as native code reached from a binding does.
int assertNow(lua_State* L)
{
    // lua_tostring gives null for a nil argument. HandleAssertOnlyDuringACall expects the handler
    // to report that as "unknown".
    const char* message = lua_tostring(L, 1);
    // The engine installed by the fixture forwards this call to the stack's handleAssert.
    LKScriptEngineManager::sharedManager()->getScriptEngine()->handleAssert(message);
    lua_pushstring(L, "assert returned");
    return 1;
}

// What the host's signal handler does, called from inside running Lua code.
int interruptNow(lua_State*)
{
    // interruptAll is static. The test below shows it also reaches a stack created after it is
    // raised.
    LKLuaStack::interruptAll();
    return 0;
}

class StackTest : public LuaStackTest {
protected:
    int refGlobal(const char* name)
    {
        lua_getglobal(L, name);
        // The handler id refers to the function; it is not a copy on the stack. Popping the
        // function leaves the stack as it was, and the id stays usable with
        // executeFunctionByHandler and executeFunctionReturnArray.
        int id = lbindfix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return id;
    }
};

TEST_F(StackTest, OpensLibrariesHostGlobalsAndLoaders)
{
    const char* checks[] = {
        "assert(string and table and math and io and os and coroutine and debug and package)",
        "assert(type(lbind) == 'table' and type(lbind.resetcfunction) == 'function')",
        "assert(type(LKLuaLoadChunksFromZIP) == 'function')",
        "assert(debug.getinfo(print).what == 'C')",
        // Lua's own file searcher is gone: it would read package.path from the current folder.
        "assert(#package.loaders == 4 and package.path == './?.lua' and package.cpath == '')",
    };
    for (const char* code : checks)
        EXPECT_EQ(run(code), "") << code;
    // The three mapping tables must exist in the registry as soon as the stack is made.
    for (const char* table :
        { "lbindfix_refid_ptr_mapping", "lbindfix_refid_type_mapping", "lbindfix_refid_function_mapping" }) {
        lua_getfield(L, LUA_REGISTRYINDEX, table);
        EXPECT_TRUE(lua_istable(L, -1)) << table;
        lua_pop(L, 1);
    }
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    // Loader 2 is the host's lark_lua_loader, placed just after the first loader.
    lua_rawgeti(L, -1, 2);
    EXPECT_EQ(lua_tocfunction(L, -1), lark_lua_loader);
    lua_settop(L, 0);
    // s_map lets code that holds only a lua_State find its stack. at() throws if the state is
    // missing.
    EXPECT_EQ(LKLuaStack::s_map.at(L), stack);
}

TEST_F(StackTest, PrintWritesOneLogLine)
{
    lua_register(L, "light", pushLightUserdata);
    struct Case {
        const char* code;
        const char* text;
    };
    // Arguments are joined by two spaces, and values other than strings and numbers print as their
    // type name only. An embedded NUL ends the whole line, dropping -0.25 as well.
    const Case cases[] = {
        { "print(1, nil, true, {})", "1  nil  true  table" },
        { "print('a', 2.5, false, print)", "a  2.5  false  function" },
        { "print(coroutine.create(function() end), light(), newproxy())", "thread  lightuserdata  userdata" },
        { "print(TestNode.create())", "userdata" },
        { "print(nil)", "nil" },
        { "print('x\\0y', -0.25)", "x" },
        { "print()", "" },
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = capturedLines([&] { EXPECT_EQ(stack->executeString(c.code), 0); });
        ASSERT_EQ(lines.size(), 1u) << c.code;
        std::string text;
        ASSERT_TRUE(splitStampedLine(lines[0], text)) << lines[0];
        EXPECT_EQ(text, c.text) << c.code;
    }
}

TEST_F(StackTest, PrintTimeCountsFromTheOrigin)
{
    // A zero m_lasttime counts as unset, so the next print takes its time as the origin.
    LKLuaStack::m_lasttime = { 0, 0 };
    std::vector<std::string> lines = capturedLines([&] { stack->executeString("print('a') print('b')"); });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Lark: [0.0000] a") << "an unset origin is set by the first print";
    EXPECT_NE(LKLuaStack::m_lasttime.tv_sec, 0);

    // Moving the static origin back two seconds makes the next stamp start at "2.".
    LKLuaStack::m_lasttime.tv_sec -= 2;
    lines = capturedLines([&] { stack->executeString("print('late')"); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Lark: [2.", 0), 0u) << lines[0];
}

TEST_F(StackTest, CallResultIsReadAsAnInteger)
{
    struct Case {
        const char* returned;
        int expected;
    };
    // The first result is read as an integer. Numeric strings convert, including hex with spaces.
    // Floats truncate toward zero, booleans give 1 or 0, and other types give 0. Values out of
    // range clamp to INT_MAX or INT_MIN, NaN gives 0, and later results are ignored.
    const Case cases[] = {
        { "'abc'", 0 },
        { "'12'", 12 },
        { "' 0x10 '", 16 },
        { "3.9", 3 },
        { "-3.9", -3 },
        { "true", 1 },
        { "false", 0 },
        { "{}", 0 },
        { "nil", 0 },
        { "", 0 },
        { "print", 0 },
        { "1e300", INT_MAX },
        { "-1e300", INT_MIN },
        { "0/0", 0 },
        { "7, 8", 7 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stack->executeString((std::string("return ") + c.returned).c_str()), c.expected)
            << c.returned;
        EXPECT_EQ(lua_gettop(L), 0) << c.returned;
    }
}

TEST_F(StackTest, ProtectedCallKeepsTheStackBelowTheFunction)
{
    recordTracebacks();
    ASSERT_EQ(run("function add(a, b) return a * 10 + b end function fail() error('boom') end"), "");
    // "below" marks the part of the stack a call must not touch. add(1, 2) gives 1 * 10 + 2 = 12.
    lua_pushstring(L, "below");
    lua_getglobal(L, "add");
    lua_pushinteger(L, 1);
    lua_pushinteger(L, 2);
    EXPECT_EQ(stack->executeFunction(2), 12);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_getglobal(L, "fail");
    EXPECT_EQ(stack->executeFunction(0), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    // Not a function: it and its arguments are dropped.
    lua_pushinteger(L, 5);
    // Here 5 sits where the function should be and 6 is its argument.
    lua_pushinteger(L, 6);
    EXPECT_EQ(stack->executeFunction(1), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(lua_tostring(L, 1), "below");
    // More arguments claimed than the stack holds.
    EXPECT_EQ(stack->executeFunction(5), 0);
    EXPECT_EQ(stack->executeFunction(-1), 0);
    EXPECT_EQ(stack->getCallDepth(), 0);
    lua_settop(L, 0);
}

// Without a handler of the scripts' a failed call is logged with its traceback, once for each
// distinct error a second; a chunk that fails to compile is no failed call and reports nothing.
TEST_F(StackTest, ErrorsWithoutTheScriptsHandlerAreLoggedOnceASecond)
{
    // Each case first advances the clock by kErrorLogInterval, so the log of an earlier case
    // cannot suppress it.
    lark::testing::ManualClock clock(1000000000000);
    ASSERT_EQ(run("function fail() error('boom') end\n"
                  "function failWithTable() error({}) end\n"
                  "function deep(n) if n == 0 then error('deep down') end deep(n - 1) end"),
        "");
    // One handler id serves both handler cases.
    const int failing = refGlobal("fail");
    const struct {
        const char* name;
        std::function<int()> call;
        const char* message;
        const char* traceback;
    } cases[] = {
        { "a global function", [&] { return stack->executeGlobalFunction("fail"); },
            "Lua error (no __G__TRACKBACK__ defined): [string \"function fail() error('boom') end...\"]:1: "
            "boom",
            "stack traceback:\n\t[C]: in function 'error'\n\t[string \"function fail() error('boom') "
            "end...\"]:1: "
            "in function <[string \"function fail() error('boom') end...\"]:1>" },
        { "a chunk", [&] { return stack->executeString("local x = nil; x.field = 1"); },
            "attempt to index local 'x' (a nil value)",
            "stack traceback:\n\t[string \"\"]:1: in main chunk" },
        { "a handler id", [&] { return stack->executeFunctionByHandler(failing, 0); }, "]:1: boom",
            "stack traceback:" },
        { "a handler id with results",
            [&] {
                LKArray* results = LKArray::create();
                return stack->executeFunctionReturnArray(failing, 0, 2, results);
            },
            "]:1: boom", "stack traceback:" },
        { "an error that is no text", [&] { return stack->executeGlobalFunction("failWithTable"); },
            "Lua error (no __G__TRACKBACK__ defined): (error object is a table value)", "stack traceback:" },
        { "a deep stack keeps its top and its bottom", [&] { return stack->executeString("deep(100)"); },
            "deep down", "\n\t...\n" },
    };
    // Every case calls twice within one clock reading. The check below looks for a second "Lua
    // error" after the first to show the repeat was held back.
    for (const auto& c : cases) {
        clock.advance(lark::LKLuaStack::kErrorLogInterval);
        std::vector<std::string> lines = capturedLines([&] {
            EXPECT_EQ(c.call(), 0) << c.name;
            EXPECT_EQ(c.call(), 0) << c.name;
        });
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        EXPECT_NE(text.find(c.message), std::string::npos) << c.name << "\n" << text;
        EXPECT_NE(text.find(c.traceback), std::string::npos) << c.name << "\n" << text;
        EXPECT_EQ(text.find("Lua error", text.find("Lua error") + 1), std::string::npos)
            << c.name << ": the same error twice in one second is logged once\n"
            << text;
        EXPECT_EQ(lua_gettop(L), 0) << c.name;
    }

    // A second later the same error is logged again; another error is logged at once.
    clock.advance(lark::LKLuaStack::kErrorLogInterval);
    auto logged = [&](const std::function<void()>& call) {
        std::vector<std::string> lines = capturedLines(call);
        return !lines.empty() && lines[0].find("Lua error") != std::string::npos;
    };
    EXPECT_TRUE(logged([&] { stack->executeGlobalFunction("fail"); }));
    clock.advance(lark::LKLuaStack::kErrorLogInterval - 1);
    EXPECT_FALSE(logged([&] { stack->executeGlobalFunction("fail"); }));
    EXPECT_TRUE(logged([&] { stack->executeString("error('another')"); }));
    clock.advance(1);
    EXPECT_TRUE(logged([&] { stack->executeGlobalFunction("fail"); }));

    clock.advance(lark::LKLuaStack::kErrorLogInterval);
    // The syntax error prints nothing and leaves lastCallError empty.
    EXPECT_TRUE(capturedLines([&] { EXPECT_EQ(stack->executeString("this is not lua"), 0); }).empty());
    EXPECT_EQ(stack->lastCallError(), "");
    EXPECT_EQ(lua_gettop(L), 0);
}

// With the scripts' handler defined, errors reach it alone: the host logs nothing.
TEST_F(StackTest, ErrorsReachOnlyTheScriptsHandlerWhenItIsDefined)
{
    ASSERT_EQ(run("function fail() error('boom') end"), "");
    // The handler is installed after fail is defined, so it only catches the errors raised below.
    recordTracebacks();
    std::vector<std::string> lines = capturedLines([&] {
        EXPECT_EQ(stack->executeGlobalFunction("fail"), 0);
        EXPECT_EQ(stack->executeString("this is not lua"), 0);
    });
    EXPECT_TRUE(lines.empty());
    std::vector<std::string> errors = tracebacks();
    ASSERT_EQ(errors.size(), 1u) << "a chunk that fails to compile reports nothing";
    EXPECT_NE(errors[0].find("boom"), std::string::npos) << errors[0];
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(StackTest, HandlerCallsWithArguments)
{
    ASSERT_EQ(run("function sub(a, b) return a - b end"), "");
    int id = refGlobal("sub");
    // The arguments are pushed without a function. The handler id supplies it, and 9 - 4 = 5.
    stack->pushInt(9);
    stack->pushInt(4);
    EXPECT_EQ(stack->executeFunctionByHandler(id, 2), 5);
    EXPECT_EQ(lua_gettop(L), 0);

    // An unknown handler leaves the arguments for the caller.
    stack->pushInt(1);
    stack->pushString("two");
    // Unlike executeFunctionReturnArray, an unknown id here leaves the pushed arguments in place.
    EXPECT_EQ(stack->executeFunctionByHandler(id + 1000, 2), 0);
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_tointeger(L, 1), 1);
    EXPECT_STREQ(lua_tostring(L, 2), "two");
    lua_settop(L, 0);
}

TEST_F(StackTest, GlobalFunctionCalls)
{
    ASSERT_EQ(run("function twice(a) return a * 2 end notAFunction = 3"), "");
    stack->pushInt(21);
    EXPECT_EQ(stack->executeGlobalFunction("twice", 1), 42);
    EXPECT_EQ(lua_gettop(L), 0);
    // Whether the global exists but is not a function, or does not exist at all, its argument
    // stays for the caller.
    for (const char* name : { "notAFunction", "missing" }) {
        stack->pushInt(1);
        EXPECT_EQ(stack->executeGlobalFunction(name, 1), 0) << name;
        EXPECT_EQ(lua_gettop(L), 1) << name;
        lua_settop(L, 0);
    }
    EXPECT_EQ(stack->executeGlobalFunction(nullptr, 0), 0);
}

TEST_F(StackTest, ReturnArrayTakesTheLastResultFirst)
{
    ASSERT_EQ(run("function three() return 1, 'a', false end"), "");
    int id = refGlobal("three");
    LKArray* results = LKArray::create();
    // Results are read from the top of the stack down. (1, 'a', false) becomes [false, "a", 1.0],
    // with numbers as LKDouble, strings as LKString and booleans as LKBool. The return value is 1
    // on success.
    EXPECT_EQ(stack->executeFunctionReturnArray(id, 0, 3, results), 1);
    ASSERT_EQ(results->count(), 3u);
    auto* first = dynamic_cast<LKBool*>(results->objectAtIndex(0));
    auto* second = dynamic_cast<LKString*>(results->objectAtIndex(1));
    auto* third = dynamic_cast<LKDouble*>(results->objectAtIndex(2));
    ASSERT_TRUE(first && second && third);
    EXPECT_FALSE(first->getValue());
    EXPECT_EQ(second->m_sString, "a");
    EXPECT_EQ(third->getValue(), 1.0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(StackTest, ReturnArrayConvertsObjectsAndSkipsOtherValues)
{
    // The node is made with new and released by the test at the end.
    auto* node = new TestNode();
    stack->pushLKObject(node, "TestNode");
    setGlobal("node");
    ASSERT_EQ(run("function mixed(x) return node, nil, {}, newproxy(), x end"), "");
    int id = refGlobal("mixed");
    LKArray* results = LKArray::create();
    stack->pushString("arg");
    // The results are node, nil, a table, a proxy userdata and "arg". Only the string and the
    // pushed object are converted, and last-first order puts "arg" first.
    EXPECT_EQ(stack->executeFunctionReturnArray(id, 1, 5, results), 1);
    ASSERT_EQ(results->count(), 2u);
    auto* text = dynamic_cast<LKString*>(results->objectAtIndex(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_sString, "arg");
    EXPECT_EQ(results->objectAtIndex(1), node);
    EXPECT_EQ(lua_gettop(L), 0);
    node->release();
}

TEST_F(StackTest, ReturnArrayFailures)
{
    recordTracebacks();
    ASSERT_EQ(run("function fail() error('inside') end function one() return 1 end"), "");
    LKArray* results = LKArray::create();
    int fail = refGlobal("fail");
    int one = refGlobal("one");

    // A null result array is refused at once.
    EXPECT_EQ(stack->executeFunctionReturnArray(one, 0, 1, nullptr), 0);

    lua_pushstring(L, "kept");
    EXPECT_EQ(stack->executeFunctionReturnArray(fail, 0, 1, results), 0);
    EXPECT_EQ(lua_gettop(L), 1) << "an error leaves the rest of the stack";
    EXPECT_EQ(tracebacks().size(), 1u);

    // Asking for zero results is refused.
    EXPECT_EQ(stack->executeFunctionReturnArray(one, 0, 0, results), 0);
    lua_settop(L, 0);

    lua_pushstring(L, "dropped");
    // An unknown handler still returns 1 and adds nothing. It also clears the stack, including
    // "dropped", which was pushed before the call.
    EXPECT_EQ(stack->executeFunctionReturnArray(one + 1000, 0, 1, results), 1);
    EXPECT_EQ(lua_gettop(L), 0) << "an unknown handler empties the stack";
    EXPECT_EQ(results->count(), 0u);
}

TEST_F(StackTest, ManyValuesFitOrAreRefused)
{
    ASSERT_EQ(run("function one() return 1 end function count(...) return select('#', ...) end"), "");
    LKArray* results = LKArray::create();
    // The 199 missing results are nil and are skipped. A count of 1 << 30 is refused and leaves
    // the array as it was.
    EXPECT_EQ(stack->executeFunctionReturnArray(refGlobal("one"), 0, 200, results), 1);
    ASSERT_EQ(results->count(), 1u) << "missing results are nil and left out";
    EXPECT_EQ(stack->executeFunctionReturnArray(refGlobal("one"), 0, 1 << 30, results), 0);
    EXPECT_EQ(results->count(), 1u);
    EXPECT_EQ(lua_gettop(L), 0);

    // Native code may push far more than Lua's minimum before a call.
    for (int i = 0; i < 500; ++i)
        stack->pushInt(i);
    // Five hundred arguments is well over the LUA_MINSTACK of 20 that a C function is guaranteed.
    // count returns select('#'), which is 500.
    EXPECT_EQ(stack->executeFunctionByHandler(refGlobal("count"), 500), 500);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(StackTest, HandleAssertOnlyDuringACall)
{
    // Outside a call there is nothing to fail, so handleAssert returns false.
    EXPECT_FALSE(stack->handleAssert("outside"));
    recordTracebacks();
    lua_register(L, "assertNow", assertNow);
    EXPECT_EQ(stack->executeString("return assertNow('bad value') == nil"), 0);
    EXPECT_EQ(stack->executeString("assertNow(nil)"), 0);
    std::vector<std::string> errors = tracebacks();
    ASSERT_EQ(errors.size(), 2u);
    // The handler receives the assert text with a fixed prefix. Both chunks count as failed calls
    // and return 0.
    EXPECT_EQ(errors[0], "ASSERT FAILED ON LUA EXECUTE: bad value");
    EXPECT_EQ(errors[1], "ASSERT FAILED ON LUA EXECUTE: unknown");
    EXPECT_EQ(stack->getCallDepth(), 0);
    EXPECT_FALSE(stack->handleAssert("after"));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(StackTest, PushesPlainValues)
{
    stack->pushInt(-3);
    // The float is widened, so the check compares against static_cast<double>(0.1f) and not 0.1.
    stack->pushFloat(0.1f);
    stack->pushBoolean(true);
    stack->pushString("text");
    stack->pushString(nullptr);
    stack->pushString("a\0b", 3);
    stack->pushNil();
    PlainSprite stray;
    // An unregistered class name pushes nil and leaves the object's script id at 0, so the stack
    // count still rises by one.
    stack->pushLKObject(&stray, "NoSuchClass");
    ASSERT_EQ(lua_gettop(L), 8);
    EXPECT_EQ(lua_tonumber(L, 1), -3);
    EXPECT_EQ(lua_tonumber(L, 2), static_cast<double>(0.1f));
    EXPECT_TRUE(lua_toboolean(L, 3));
    EXPECT_STREQ(lua_tostring(L, 4), "text");
    EXPECT_TRUE(lua_isnil(L, 5));
    size_t length = 0;
    const char* bytes = lua_tolstring(L, 6, &length);
    EXPECT_EQ(std::string(bytes, length), std::string("a\0b", 3));
    EXPECT_TRUE(lua_isnil(L, 7));
    EXPECT_TRUE(lua_isnil(L, 8)) << "an unregistered class name still pushes one value";
    EXPECT_EQ(stray.m_nScriptID, 0);

    stack->copyValue(4);
    EXPECT_STREQ(lua_tostring(L, -1), "text");
    // An index beyond the top pushes nil. A negative settop is ignored, and clean() empties the
    // stack.
    stack->copyValue(100);
    EXPECT_TRUE(lua_isnil(L, -1));
    stack->settop(2);
    EXPECT_EQ(lua_gettop(L), 2);
    stack->settop(-100);
    EXPECT_EQ(lua_gettop(L), 2);
    stack->clean();
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(StackTest, KeyAndSignAreSharedWithTheResourceReader)
{
    struct Case {
        const char* key;
        int keyLength;
        const char* sign;
        int signLength;
        bool enabled;
    };
    const Case cases[] = {
        { "hoxlirent", 9, "XT", 2, true },
        { "hoxlirent", 9, "", 0, false },
        { "hoxlirent", 9, nullptr, 2, false },
        { nullptr, 9, "XT", 2, false },
        { "hoxlirent", 0, "XT", 2, false },
    };
    for (const Case& c : cases) {
        // Each case first sets a valid key, so a refused set shows it clears the old key; it does
        // not keep it. The key is enabled only with a non-null key, a positive key length, a
        // non-null sign and a positive sign length. LKXXTEAState mirrors each outcome.
        stack->setXXTEAKeyAndSign("old", 3, "OS", 2);
        stack->setXXTEAKeyAndSign(c.key, c.keyLength, c.sign, c.signLength);
        EXPECT_EQ(stack->isXXTEAEnabled(), c.enabled) << c.keyLength << "/" << c.signLength;
        EXPECT_EQ(LKXXTEAState::isEnabled(), c.enabled);
        if (c.enabled) {
            EXPECT_EQ(LKXXTEAState::getKey(), std::string(c.key, c.keyLength));
            EXPECT_EQ(LKXXTEAState::getSign(), std::string(c.sign, c.signLength));
        }
    }
    stack->setXXTEAKeyAndSign("hoxlirent", 9, "XT", 2);
    stack->cleanupXXTEAKeyAndSign();
    EXPECT_FALSE(stack->isXXTEAEnabled());
    EXPECT_FALSE(LKXXTEAState::isEnabled());
}

TEST_F(StackTest, SearchPathsAndLoaders)
{
    ASSERT_EQ(run("package.path = './?.lua'"), "");
    // Each path is appended as ";<path>/?.lua", and a null path is ignored.
    stack->addSearchPath("/games/scripts");
    stack->addSearchPath(nullptr);
    EXPECT_EQ(run("assert(package.path == './?.lua;/games/scripts/?.lua', package.path)"), "");

    ASSERT_EQ(run("before = {} for i, f in ipairs(package.loaders) do before[i] = f end"), "");
    stack->addLuaLoader(nullptr);
    EXPECT_EQ(run("assert(#package.loaders == #before)"), "");
    lua_CFunction extra = [](lua_State*) { return 0; };
    // A new loader goes in at index 2. Index 1 stays put and the others shift up by one.
    stack->addLuaLoader(extra);
    EXPECT_EQ(run("assert(#package.loaders == #before + 1 and package.loaders[1] == before[1])\n"
                  "for i = 2, #before do assert(package.loaders[i + 1] == before[i]) end"),
        "");
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    lua_rawgeti(L, -1, 2);
    EXPECT_EQ(lua_tocfunction(L, -1), extra);
    lua_settop(L, 0);
}

TEST_F(StackTest, DebuggerConnectsOnlyForItsKind)
{
    TemporarySettings settings;
    settings.settings()->setBoolForKey("LarkDebuggerEnabled", true);
    settings.settings()->setStringForKey("LarkDebuggerKey", "s3cret");
    // The preloaded fake module records the arguments it is called with, so no real debugger is
    // needed.
    ASSERT_EQ(run("package.preload.ldt_debugger = function()\n"
                  "  return function(...) debuggerArgs = { n = select('#', ...), ... } end\n"
                  "end"),
        "");
    // Type 2 is recorded, but the debugger module is not loaded.
    stack->connectDebugger(2, "host", 1, "k", "w");
    EXPECT_EQ(stack->getDebuggerType(), 2);
    EXPECT_EQ(run("assert(debuggerArgs == nil and DEBUG_DISABLE_LARK_LUA_LOADER == nil)"), "");

    stack->connectDebugger(1, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(stack->getDebuggerType(), 1);
    EXPECT_EQ(run("assert(DEBUG_DISABLE_LARK_LUA_LOADER == true)\n"
                  "local a = debuggerArgs\n"
                  "assert(a.n == 6 and a[1] == '127.0.0.1' and a[2] == 10000 and a[3] == 's3cret')\n"
                  "assert(a[4] == nil and a[5] == nil and a[6] == '')"),
        "");

    stack->connectDebugger(1, "10.0.0.2", 8172, "key", "/work");
    EXPECT_EQ(run("local a = debuggerArgs\n"
                  "assert(a[1] == '10.0.0.2' and a[2] == 8172 and a[3] == 'key' and a[6] == '/work')"),
        "");

    // Texts reach the debugger as they are, whatever they hold; none of them runs as code.
    const std::string longDirectory(600, 'd');
    const std::string texts[] = { "x'); os.exit(3); ('", "a\\", "line\nbreak]]", longDirectory };
    for (const std::string& text : texts) {
        ASSERT_EQ(run("debuggerArgs = nil"), "");
        stack->connectDebugger(1, text.c_str(), 1, text.c_str(), text.c_str());
        // Setting expected with lua_pushlstring keeps the exact bytes, so any change in quoting or
        // length shows as a mismatch.
        lua_pushlstring(L, text.data(), text.size());
        setGlobal("expected");
        EXPECT_EQ(run("local a = debuggerArgs\n"
                      "assert(a[1] == expected and a[2] == 1 and a[3] == expected and a[6] == expected)"),
            "")
            << text;
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(StackTest, DebuggerNeedsItsSettings)
{
    ASSERT_EQ(run("package.preload.ldt_debugger = function()\n"
                  "  return function(...) debuggerArgs = { ... } end\n"
                  "end"),
        "");
    struct Case {
        bool enabled;
        const char* storedKey;
        const char* givenKey;
        const char* expectedKey;
    };
    // Columns are the enabled setting, the stored key, the given key and the key the debugger
    // should receive, where null means it should not start. An empty given key falls back to the
    // stored one.
    const Case cases[] = {
        { false, "s3cret", "k", nullptr },
        { false, "", nullptr, nullptr },
        // No key anywhere: there is no built-in one.
        { true, "", nullptr, nullptr },
        { true, "", "", nullptr },
        { true, "", "given", "given" },
        { true, "stored", "", "stored" },
    };
    for (const Case& c : cases) {
        TemporarySettings settings;
        settings.settings()->setBoolForKey("LarkDebuggerEnabled", c.enabled);
        settings.settings()->setStringForKey("LarkDebuggerKey", c.storedKey);
        // Both globals are reset so a start in an earlier case cannot pass a later check.
        ASSERT_EQ(run("debuggerArgs = nil DEBUG_DISABLE_LARK_LUA_LOADER = nil"), "");
        stack->connectDebugger(1, nullptr, 0, c.givenKey, nullptr);
        // The type is recorded even when the debugger does not start.
        EXPECT_EQ(stack->getDebuggerType(), 1);
        if (c.expectedKey) {
            lua_pushstring(L, c.expectedKey);
            setGlobal("expected");
            EXPECT_EQ(
                run("assert(debuggerArgs[3] == expected and DEBUG_DISABLE_LARK_LUA_LOADER == true)"), "");
        } else {
            EXPECT_EQ(run("assert(debuggerArgs == nil and DEBUG_DISABLE_LARK_LUA_LOADER == nil)"), "");
        }
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

// A debugger asked for without a key says why it did not start, in one log line of one prefix.
TEST_F(StackTest, DebuggerWithoutAKeyLogsWhy)
{
    TemporarySettings settings;
    settings.settings()->setBoolForKey("LarkDebuggerEnabled", true);
    settings.settings()->setStringForKey("LarkDebuggerKey", "");
    std::vector<std::string> lines
        = capturedLines([&] { stack->connectDebugger(1, nullptr, 0, nullptr, nullptr); });
    EXPECT_EQ(lines,
        std::vector<std::string> { "Lark: debugger not started, no key in the setting LarkDebuggerKey" });
}

// An interrupt ends busy Lua code, which cannot catch it for good; until cleared, every call into
// Lua fails at once, and so does a state made meanwhile.
TEST_F(StackTest, InterruptStopsRunningLuaCode)
{
    lua_register(L, "interrupt", interruptNow);
    // Each loop runs forever unless the interrupt ends it. Some loops catch the error with pcall
    // and go on looping.
    const char* busy[] = {
        "local n = 0 while true do n = n + 1 if n == 1000 then interrupt() end end",
        "interrupt() while true do end",
        // Caught once, it comes back with the next instruction.
        "pcall(function() interrupt() while true do end end) while true do end",
        "while true do pcall(function() interrupt() end) end",
        "local t = {} while true do t[#t + 1] = ('x'):rep(10) if #t == 100 then interrupt() end end",
    };
    for (const char* code : busy) {
        std::string error = run(code);
        EXPECT_NE(error.find("interrupted"), std::string::npos) << code << "\n" << error;
        EXPECT_TRUE(LKLuaStack::isInterrupted());
        // The next call fails too: the run is over.
        EXPECT_EQ(stack->executeString("return 5"), 0);
        LKLuaStack::clearInterrupt();
        EXPECT_FALSE(LKLuaStack::isInterrupted());
        EXPECT_EQ(stack->executeString("return 5"), 5) << code;
    }

    // The interrupt is process-wide: a stack created while it is raised fails its calls until it
    // is cleared.
    LKLuaStack::interruptAll();
    LKLuaStack* later = LKLuaStack::create();
    ASSERT_NE(later, nullptr);
    later->retain();
    EXPECT_EQ(later->executeString("return 6"), 0);
    LKLuaStack::clearInterrupt();
    EXPECT_EQ(later->executeString("return 6"), 6);
    later->release();
    EXPECT_EQ(lua_gettop(L), 0);
}

// The last failed call's error stays readable: what the scripts' handler made of it, or Lua's own
// message where no handler runs.
TEST_F(StackTest, LastCallErrorKeepsWhatTheCallFailedWith)
{
    // Level 0 adds no position to the message. A successful call then clears lastCallError.
    EXPECT_EQ(stack->executeString("error('boom', 0)"), 0);
    EXPECT_EQ(stack->lastCallError(), "boom");
    EXPECT_EQ(stack->executeString("return 2"), 2);
    EXPECT_EQ(stack->lastCallError(), "");
    EXPECT_EQ(stack->executeString("error({})"), 0);
    EXPECT_EQ(stack->lastCallError(), "(error object is a table value)");

    ASSERT_EQ(run("function __G__TRACKBACK__(m) return 'handled: ' .. m end"), "");
    EXPECT_EQ(stack->executeString("error('boom', 0)"), 0);
    EXPECT_EQ(stack->lastCallError(), "handled: boom");
    // A handler that returns nothing makes the stored error a nil value.
    ASSERT_EQ(run("function __G__TRACKBACK__(m) end"), "");
    EXPECT_EQ(stack->executeString("error('boom', 0)"), 0);
    EXPECT_EQ(stack->lastCallError(), "(error object is a nil value)");

    // A memory error reaches no handler.
    lark::testing::CappedLuaAllocator cap;
    // The cap is 1 << 20 bytes. The 2 ^ 21-byte string exceeds it, and the cap is removed before
    // the stored error is read.
    cap.install(L, 1 << 20);
    EXPECT_EQ(stack->executeString("local s = ('x'):rep(2 ^ 21) return 1"), 0);
    cap.remove();
    EXPECT_EQ(stack->lastCallError(), "not enough memory");
    EXPECT_EQ(lua_gettop(L), 0);
}

// A debugger module that fails to load or run is one failed call, nothing more.
TEST_F(StackTest, DebuggerFailuresStayInsideTheCall)
{
    TemporarySettings settings;
    settings.settings()->setBoolForKey("LarkDebuggerEnabled", true);
    settings.settings()->setStringForKey("LarkDebuggerKey", "s3cret");
    recordTracebacks();
    // No ldt_debugger preload is defined here, so loading the module fails inside the call. That
    // failure reaches the handler once.
    stack->connectDebugger(1, nullptr, 0, nullptr, nullptr);
    ASSERT_EQ(tracebacks().size(), 1u);
    EXPECT_NE(tracebacks()[0].find("ldt_debugger"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(StackTest, ScriptFilesRunThroughTheSearchPaths)
{
    TemporaryFolder folder;
    folder.write("scripts/five.lua", "return 5");
    folder.write("scripts/broken.lua", "return (");
    LKFileUtils* utils = LKFileUtils::sharedFileUtils();
    std::vector<std::string> saved = utils->getSearchPaths();
    // The file utilities' search paths are swapped for the temporary folder and restored at the
    // end.
    utils->setSearchPaths({ folder.path() + "/" });

    EXPECT_EQ(stack->executeScriptFile("scripts/five.lua"), 5);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(stack->executeScriptFile("scripts/missing.lua"), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    // A missing file or a null name returns 0 and leaves nothing on the stack.
    EXPECT_EQ(stack->executeScriptFile(nullptr), 0);
    // A chunk that fails to load leaves its message for the caller to clean.
    EXPECT_EQ(stack->executeScriptFile("scripts/broken.lua"), 0);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_NE(std::string(lua_tostring(L, 1)).find("broken.lua"), std::string::npos);
    lua_settop(L, 0);
    utils->setSearchPaths(saved);
}

} // namespace
