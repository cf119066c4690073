// LKLuaStackSnapshot: every live table, function, userdata and thread with who refers to it.

#include "LuaStackFixture.h"
#include "script/LKLuaSnapshot.h"

using namespace lark;
using namespace luatest;

namespace {

// addressOf(value): the key under which the snapshot describes the value.
int addressOf(lua_State* L)
{
    // lua_topointer gives the address of a table, function, userdata or thread, and pushing it as
    // light userdata gives a key of the same kind as the snapshot's keys. The last test checks
    // that every key is userdata. For a number, boolean or nil it pushes a null pointer, so
    // describe() returns nil for those.
    lua_pushlightuserdata(L, const_cast<void*>(lua_topointer(L, 1)));
    return 1;
}

// pointerText(value): the value's address as the snapshot prints referrers.
int pointerText(lua_State* L)
{
    // The text must match how the snapshot prints a referrer's address, or line() below builds a
    // line that has() never finds.
    char text[64];
    std::snprintf(text, sizeof(text), "%p", lua_topointer(L, 1));
    lua_pushstring(L, text);
    return 1;
}

// The base fixture opens the test unit and installs the forwarding engine. This setup then adds
// the C helpers and the Lua helpers describe, line and has, which every test here uses.
class SnapshotTest : public LuaStackTest {
protected:
    void SetUp() override
    {
        LuaStackTest::SetUp();
        lua_register(L, "addressOf", addressOf);
        // has() searches with find's fourth argument true, so '[', '.' and '%' in referrer names
        // match literally. It returns false rather than failing when a value has no description.
        lua_register(L, "pointerText", pointerText);
        // describe(value, snapshot): its description; refersTo(value, referrer, name): the line.
        ASSERT_EQ(
            run("function describe(v, s) return (s or LKLuaStackSnapshot())[addressOf(v)] end\n"
                "function line(referrer, name) return pointerText(referrer) .. ' : ' .. name .. '\\n' end\n"
                "function has(text, part) return text ~= nil and text:find(part, 1, true) ~= nil end"),
            "");
    }
};

TEST_F(SnapshotTest, RegistryAndGlobalsAreDescribed)
{
    // The registry's text has exactly two newlines: its type line "table" and one referrer line
    // ending in " : [registry]". Keys that are not strings are named in brackets. The first
    // snapshot is taken before holder exists and is not updated, so only a fresh one lists key.
    EXPECT_EQ(run("local s = LKLuaStackSnapshot()\n"
                  "local registry = describe(debug.getregistry(), s)\n"
                  "assert(registry:sub(1, 6) == 'table\\n', registry)\n"
                  "local _, lines = registry:gsub('\\n', '')\n"
                  "assert(lines == 2 and registry:find(' : %[registry%]\\n$'), registry)\n"
                  "assert(has(describe(_G, s), line(package.loaded, '_G')))\n"
                  "assert(has(describe(string, s), line(_G, 'string')))\n"
                  "assert(has(describe(string.format, s), 'cfunction') == false)\n"
                  "local key = {}\n"
                  "holder = { [key] = 'k', [2.5] = {}, [true] = {} }\n"
                  "assert(has(describe(key, s), line(holder, '[key]')) == false)\n"
                  "s = LKLuaStackSnapshot()\n"
                  "assert(has(describe(key, s), line(holder, '[key]')))\n"
                  "assert(has(describe(holder[2.5], s), line(holder, '[2.5]')))\n"
                  "assert(has(describe(holder[true], s), line(holder, '[true]')))"),
        "");
}

TEST_F(SnapshotTest, WeakReferencesAreLeftOut)
{
    // mode is the table's __mode. The two flags say whether the weak table still appears as a
    // referrer of its value and of its key.
    struct Case {
        const char* mode;
        bool valueListed;
        bool keyListed;
    };
    const Case cases[] = {
        { "v", false, true },
        { "k", true, false },
        { "kv", false, false },
        { "", true, true },
    };
    // The chunk reads mode and the flags as globals, so they are set from C before each run. The
    // metatable is expected under [metatable] in every mode, including "".
    for (const Case& c : cases) {
        lua_pushstring(L, c.mode);
        setGlobal("mode");
        lua_pushboolean(L, c.valueListed);
        setGlobal("valueListed");
        lua_pushboolean(L, c.keyListed);
        setGlobal("keyListed");
        // A value stored under a table key is named by the key's type and address,
        // "[table:<address>]", while the key itself is named "[key]".
        EXPECT_EQ(run("value, key = {}, {}\n"
                      "weak = setmetatable({ [key] = value }, { __mode = mode })\n"
                      "local s = LKLuaStackSnapshot()\n"
                      "local byName = line(weak, '[table:' .. pointerText(key) .. ']')\n"
                      "assert(has(describe(value, s), byName) == valueListed)\n"
                      "assert(has(describe(key, s), line(weak, '[key]')) == keyListed)\n"
                      "assert(has(describe(getmetatable(weak), s), line(weak, '[metatable]')))"),
            "")
            << c.mode;
    }
}

TEST_F(SnapshotTest, FunctionsCarryTheirSourceAndUpvalues)
{
    EXPECT_EQ(run("local code = 'local up = {}\\nreturn function() return up end'\n"
                  "probe = loadstring(code, '=probe')()\n"
                  "local s = LKLuaStackSnapshot()\n"
                  "local text = describe(probe, s)\n"
                  "assert(text:sub(1, 8) == 'probe:2\\n', text)\n"
                  "assert(has(text, line(_G, 'probe')))\n"
                  "local _, up = debug.getupvalue(probe, 1)\n"
                  "assert(has(describe(up, s), line(probe, 'up')))\n"
                  "assert(has(describe(_G, s), line(probe, '[environment]')))\n"
                  // C functions without upvalues are not reported; with upvalues they are.
                  "assert(describe(print, s) == nil and describe(string.format, s) == nil)\n"
                  "local gmatchIterator = string.gmatch('a', 'a')\n"
                  "s = LKLuaStackSnapshot()\n"
                  "assert(describe(print, s) == nil)\n"
                  "assert(describe(gmatchIterator, s):sub(1, 10) == 'cfunction\\n')"),
        "");
}

TEST_F(SnapshotTest, ThreadsListTheirLocals)
{
    EXPECT_EQ(run("local body = loadstring('local secret = {}\\ncoroutine.yield()\\nreturn secret', '=co')\n"
                  "co = coroutine.create(body)\n"
                  "coroutine.resume(co)\n"
                  "local s = LKLuaStackSnapshot()\n"
                  "local thread = describe(co, s)\n"
                  "assert(has(thread, 'co:2 '), thread)\n"
                  "assert(has(thread, line(_G, 'co')))\n"
                  "local _, secret = debug.getlocal(co, 1, 1)\n"
                  "assert(has(describe(secret, s), line(co, 'secret : co:2')))"),
        "");
    // The thread taking the snapshot describes its callers, not the snapshot call itself.
    EXPECT_EQ(run("local s = LKLuaStackSnapshot()\n"
                  "local main = describe(debug.getregistry().mainthread, s)\n"
                  "assert(has(main, line(debug.getregistry(), 'mainthread')))\n"
                  "assert(main:sub(1, 9) == '[string \"', main)"),
        "");
}

TEST_F(SnapshotTest, UserdataAndIndependentResults)
{
    // io.stdout is full userdata, so it has both a metatable and an environment, which
    // debug.getfenv returns. These are listed as [metatable] and [uservalue]. Each call returns a
    // new table, and since s is still live the second snapshot describes it.
    EXPECT_EQ(run("local s = LKLuaStackSnapshot()\n"
                  "local text = describe(io.stdout, s)\n"
                  "assert(text:sub(1, 9) == 'userdata\\n', text)\n"
                  "assert(has(describe(getmetatable(io.stdout), s), line(io.stdout, '[metatable]')))\n"
                  "assert(has(describe(debug.getfenv(io.stdout), s), line(io.stdout, '[uservalue]')))\n"
                  "local again = LKLuaStackSnapshot()\n"
                  "assert(again ~= s and describe(s, again) ~= nil)\n"
                  "for k, v in pairs(again) do assert(type(k) == 'userdata' and type(v) == 'string') end"),
        "");
    // The snapshots leave nothing on the C stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(SnapshotTest, OpensOnlyOnTheMainThread)
{
    // lua_newthread leaves the thread on L's stack, which keeps it referenced while it is used. L
    // is cleared only at the end.
    lua_State* thread = lua_newthread(L);
    lua_pushcfunction(thread, luaopen_snapshot);
    ASSERT_NE(lua_pcall(thread, 0, 0, 0), 0);
    // The failed pcall leaves its error text on top of the thread's own stack, not on L's.
    EXPECT_NE(std::string(lua_tostring(thread, -1)).find("Must require in main thread"), std::string::npos);
    lua_settop(L, 0);
}

} // namespace
