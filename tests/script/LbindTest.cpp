/*
 * Exercises the lbind binding layer against a real Lua state. A fixture registers two native
 * classes, Node and Sprite deriving from it, bound to C functions that check arguments, read and
 * write fields and count destructions in g_deleted; each test then drives them from scripts or
 * through the C API. Snippets go through run(), which returns the error text and checks that the
 * stack depth is unchanged, so a failing snippet is judged by its exact message. The helpers
 * destroy and nativeSetfenv work on lbind's registry tables and userdata environments directly,
 * outside lbind's own entry points. A last test uses a counting allocator to check that separate
 * states keep separate type relations and give back every block on close.
 */
#include "script/lbind.h"
#include "script/lbindtypes.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lualib.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace lark;

namespace {

// Counts destructor runs of Node and Counted; SetUp resets it to zero, so each test reads only its
// own deletions.
int g_deleted = 0;

// The virtual destructor lets destroy delete a Sprite through a Node pointer and still run the
// whole destructor, counting once.
struct Node {
    virtual ~Node() { ++g_deleted; }
    // Plain pointers that the node never deletes; addChild(nil) pushes a null entry, which
    // lastChildIsNull reports.
    std::vector<Node*> children;
    // Read and written by the 'tag' variable's getter and setter, and compared by the '.eq'
    // function.
    int tag = 0;
};

struct Sprite : Node {
    // Set from the second argument of the Sprite class call and read back by getFrame.
    int frame = 0;
};

// Bound as Node.new: the heap Node is registered for collection, so the class collector frees it
// once the script drops it, which OwnershipDecidesCollection counts.
int nodeNew(lua_State* L)
{
    lbind_pushusertype(L, new Node, "Node");
    lbind_register_gc(L, -1);
    return 1;
}

// Bound as Sprite's '.call', so Sprite(n) constructs; index 1 is the class itself and index 2 the
// frame, which defaults to 0, so Sprite() gives frame 0.
int spriteCall(lua_State* L)
{
    auto* sprite = new Sprite;
    sprite->frame = static_cast<int>(lbind_tonumber(L, 2, 0));
    lbind_pushusertype(L, sprite, "Sprite");
    lbind_register_gc(L, -1);
    return 1;
}

// Checks arguments as a generated binding does: 1 must be a Node, 2 a live Node or nil, and
// nothing at 3. The '#f' prefix makes lbind_error append the failing index and type recorded in
// err, giving the texts FailingSnippetsGiveExactErrors expects.
int nodeAddChild(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, "Node", 0, &err) || !lbind_isliveusertype(L, 2, "Node", 0, &err)
        || !lbind_isnoobj(L, 3, &err)) {
        return lbind_error(L, "#ferror in function 'addChild'.", &err);
    }
    // The Node check lets nil and destroyed objects through, and for those lbind_tousertype gives
    // null, hence the separate 'self' error.
    auto* self = static_cast<Node*>(lbind_tousertype(L, 1, nullptr));
    if (!self) {
        return lbind_error(L, "invalid 'self' in function 'addChild'", &err);
    }
    // A nil second argument passes isliveusertype and is stored as a null child.
    self->children.push_back(static_cast<Node*>(lbind_tousertype(L, 2, nullptr)));
    return 0;
}

// Answers 0 instead of raising when self is not a live object.
int nodeChildCount(lua_State* L)
{
    auto* self = static_cast<Node*>(lbind_tousertype(L, 1, nullptr));
    lbind_pushnumber(L, self ? static_cast<lua_Number>(self->children.size()) : 0);
    return 1;
}

int nodeLastChildIsNull(lua_State* L)
{
    auto* self = static_cast<Node*>(lbind_tousertype(L, 1, nullptr));
    // True only when the last pointer is null, as after addChild(nil); with no children the answer
    // is false.
    lbind_pushboolean(L, self && !self->children.empty() && !self->children.back());
    return 1;
}

// Serves both as the getTag method and as the getter of the 'tag' variable (and later 'late');
// either way the object is at index 1.
int nodeGetTag(lua_State* L)
{
    auto* self = static_cast<Node*>(lbind_tousertype(L, 1, nullptr));
    lbind_pushnumber(L, self ? self->tag : 0);
    return 1;
}

// The setter for 'tag': the value at index 2 is truncated to int, a missing value stores 0, and a
// dead self is ignored.
int nodeSetTag(lua_State* L)
{
    auto* self = static_cast<Node*>(lbind_tousertype(L, 1, nullptr));
    if (self) {
        self->tag = static_cast<int>(lbind_tonumber(L, 2, 0));
    }
    return 0;
}

// Bound as '.eq': two Nodes compare equal when their tags match, so distinct objects both tagged 1
// are ==.
int nodeEq(lua_State* L)
{
    auto* a = static_cast<Node*>(lbind_tousertype(L, 1, nullptr));
    auto* b = static_cast<Node*>(lbind_tousertype(L, 2, nullptr));
    lbind_pushboolean(L, a && b && a->tag == b->tag);
    return 1;
}

int spriteGetFrame(lua_State* L)
{
    auto* self = static_cast<Sprite*>(lbind_tousertype(L, 1, nullptr));
    lbind_pushnumber(L, self ? self->frame : 0);
    return 1;
}

// Sets the environment of the userdata at 1 to the table at 2 as native code may, without the
// runtime's own function for peers.
int nativeSetfenv(lua_State* L)
{
    // Drops any extra arguments so the table is on top, where lua_setfenv pops it from.
    lua_settop(L, 2);
    lua_setfenv(L, 1);
    return 0;
}

// Frees the native object and leaves its userdata holding null, as a destroyed object does: its
// address names it no longer, so a new object there gets a userdata of its own.
int destroy(lua_State* L)
{
    // The userdata block holds the object's address, which is the key in both tables cleared
    // below.
    auto* block = static_cast<void**>(lua_touserdata(L, 1));
    // Pushed first, so it sits just below the address table once the lookup below has settled.
    lua_getfield(L, LUA_REGISTRYINDEX, "lbind_gc");
    // The class keeps the userdata of each address in a table of its own, else the runtime's.
    lua_getmetatable(L, 1);
    lua_getfield(L, -1, "lbind_ubox");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_getfield(L, LUA_REGISTRYINDEX, "lbind_ubox");
    }
    // Removes the metatable, leaving the collection table at -2 and the address table at -1.
    lua_remove(L, -2);
    // For table -2, after pushing key and nil the collection table is at -4 (table - 2); for table
    // -1 the address table is at -3. Each rawset pops its key and nil, so both offsets hold.
    for (int table = -2; table <= -1; ++table) {
        lua_pushlightuserdata(L, *block);
        lua_pushnil(L);
        lua_rawset(L, table - 2);
    }
    // Pops both tables, leaving the stack as the call found it.
    lua_pop(L, 2);
    // Deletes through Node's virtual destructor, then nulls the block so lbind.isnull reports true
    // and the address can get a new userdata.
    delete static_cast<Node*>(*block);
    *block = nullptr;
    return 0;
}

// lbind_catchexcept turns the C++ exception into a Lua error whose text is the bare message
// 'native failure', with no chunk position.
int throwsStd(lua_State* L)
{
    return lbind_catchexcept(L, []() -> int { throw std::runtime_error("native failure"); });
}

// A local whose destructor must run when luaL_error unwinds past it; LuaErrorsRunNativeDestructors
// expects g_deleted to be 1.
struct Counted {
    ~Counted() { ++g_deleted; }
};

int raisesWithLocal(lua_State* L)
{
    Counted local;
    return luaL_error(L, "raised");
}

// Each test gets a fresh state with the standard libraries, lbind and the Node and Sprite classes;
// TearDown closes it.
class LbindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_deleted = 0;
        L = luaL_newstate();
        luaL_openlibs(L);
        lbind_open(L);
        // Both type names are declared before lbind_cclass creates the classes below.
        lbind_usertype(L, "Node");
        lbind_usertype(L, "Sprite");
        lbind_module(L, nullptr, false);
        lbind_beginmodule(L, nullptr);
        // lbind_delete_collect<Node> is the collector for registered Node objects; a snippet
        // checks that both classes carry a '.collector' field.
        lbind_cclass(L, "Node", "Node", "", lbind_delete_collect<Node>);
        lbind_beginmodule(L, "Node");
        lbind_function(L, "new", nodeNew);
        lbind_function(L, "addChild", nodeAddChild);
        lbind_function(L, "childCount", nodeChildCount);
        lbind_function(L, "lastChildIsNull", nodeLastChildIsNull);
        lbind_function(L, "getTag", nodeGetTag);
        // Names starting with a dot act as metamethods: '.eq' drives ==, and '.call' on Sprite
        // makes Sprite(...) construct, while Node() stays non-callable.
        lbind_function(L, ".eq", nodeEq);
        // Declares 'tag' as a variable, so n.tag reads and writes go through the getter and setter
        // instead of the object's peer.
        lbind_variable(L, "tag", nodeGetTag, nodeSetTag);
        lbind_endmodule(L);
        // Sprite names Node as its base, so it inherits addChild and tag and passes checks for
        // 'Node'.
        lbind_cclass(L, "Sprite", "Sprite", "Node", lbind_delete_collect<Sprite>);
        lbind_beginmodule(L, "Sprite");
        lbind_function(L, ".call", spriteCall);
        lbind_function(L, "getFrame", spriteGetFrame);
        lbind_constant(L, "MAX_FRAME", 8);
        lbind_endmodule(L);
        // Closes the root module; every beginmodule above has its matching endmodule.
        lbind_endmodule(L);
        lua_register(L, "destroy", destroy);
        lua_register(L, "nativeSetfenv", nativeSetfenv);
        lua_register(L, "throwsStd", throwsStd);
        lua_register(L, "raisesWithLocal", raisesWithLocal);
        // Fails SetUp if registration left anything on the stack.
        ASSERT_EQ(lua_gettop(L), 0);
    }
    void TearDown() override { lua_close(L); }

    // Runs a chunk; returns "" on success, else the error text. The stack must be left as found.
    std::string run(const std::string& code)
    {
        // Depth before the chunk, compared afterwards so a binding that leaks values fails with
        // the snippet named.
        int top = lua_gettop(L);
        std::string result;
        // A load error skips the pcall; either way the error text is on top, copied into result
        // before it is popped.
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            result = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        EXPECT_EQ(lua_gettop(L), top) << code;
        return result;
    }

    lua_State* L = nullptr;
};

TEST_F(LbindTest, OpenIsOnceAndKeepsTheStack)
{
    lua_pushnumber(L, 1);
    // A second lbind_open must leave the pushed number as the only value, and the lbind table
    // keeps its functions.
    lbind_open(L);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(run("assert(type(lbind.resetcfunction) == 'function')"), "");
}

TEST_F(LbindTest, ScriptsSeeClassesAndObjects)
{
    // Snippets run in turn on one state, each as its own chunk. In the inherit case a plain table
    // stands for inner, passing as self and as a Node argument; the cast case expects the very
    // same userdata back, still typed Sprite.
    const char* snippets[] = {
        "local n = Node.new(); n:addChild(Node.new()); assert(n:childCount() == 1)",
        "local s = Sprite(3); assert(s:getFrame() == 3); s:addChild(Node.new()); assert(s:childCount() == 1)",
        "assert(Sprite.addChild == Node.addChild)",
        "assert(Sprite.MAX_FRAME == 8)",
        "local n = Node.new(); n:addChild(nil); assert(n:lastChildIsNull())",
        "local n = Node.new(); n.tag = 7; assert(n.tag == 7 and n:getTag() == 7)",
        "local s = Sprite(1); s.tag = 5; assert(s.tag == 5)",
        "local n = Node.new(); n.extra = 'x'; assert(n.extra == 'x'); lbind.setpeer(n, nil); "
        "assert(n.extra == nil)",
        "local n = Node.new(); lbind.setpeer(n, {a = 1}); assert(n.a == 1 and lbind.getpeer(n).a == 1)",
        "assert(lbind.getpeer(Node.new()) == nil)",
        "assert(lbind.isnull('x') and not lbind.isnull(Node.new()))",
        "local n = Node.new(); destroy(n); assert(lbind.isnull(n))",
        "assert(lbind.type(Node.new()) == 'Node' and lbind.type(Sprite(0)) == 'Sprite')",
        "assert(lbind.type(5) == 'number' and lbind.type({}) == 'table')",
        "local s = Sprite(2); local n = lbind.cast(s, 'Node'); assert(rawequal(n, s) and lbind.type(n) == "
        "'Sprite')",
        "assert(lbind.cast(Node.new(), 'Nope') == nil and lbind.cast('x', 'Node') == nil)",
        "local t, inner = {}, Node.new(); lbind.inherit(t, inner); Node.addChild(t, Node.new()); "
        "assert(inner:childCount() == 1); local n = Node.new(); n:addChild(t); assert(n:childCount() == 1)",
        "local a, b = Node.new(), Node.new(); a.tag = 1; b.tag = 1; assert(a == b); b.tag = 2; assert(a ~= "
        "b)",
        "assert(lbind.getcfunction(Node, 'addChild') == nil)",
        "assert(rawget(getmetatable(Sprite), '.collector') and rawget(getmetatable(Node), '.collector'))",
    };
    for (const char* code : snippets) {
        EXPECT_EQ(run(code), "") << code;
    }
}

// A peer answers first however it was set, also for a class without variables whose lookups have
// become plain table lookups before the peer came; a field stored is read back from the peer. Each
// case has a class of its own, since the first peer of a class changes how all of it is looked up.
TEST_F(LbindTest, PeersAnswerHoweverTheyWereSet)
{
    // In each case o is the object whose peer is set and warm is a second object of the same class
    // that must stay untouched.
    const char* const cases[] = {
        "debug.setfenv(o, { hello = 1 }) assert(o.hello == 1 and lbind.getpeer(o).hello == 1)",
        "debug.setfenv(o, { getTag = function() return 'peer' end }) "
        "assert(o:getTag() == 'peer' and warm:getTag() == 0)",
        "debug.setfenv(o, {}) o.hello = 2 assert(o.hello == 2 and lbind.getpeer(o).hello == 2)",
        "nativeSetfenv(o, {}) o.hello = 3 assert(o.hello == 3 and lbind.getpeer(o).hello == 3)",
        "lbind.setpeer(o, setmetatable({}, { __index = { hello = 4 } })) assert(o.hello == 4)",
        "o.hello = 5 assert(o.hello == 5 and warm.hello == nil and o:getTag() == 0)",
        "debug.setfenv(o, { hello = 6 }) lbind.setpeer(o, nil) assert(o.hello == nil and lbind.getpeer(o) == "
        "nil)",
        "assert(debug.setfenv(o, {}) == o) "
        "local ok, e = pcall(function() debug.setfenv(o, 1) end) "
        "assert(e:find(\"bad argument #2 to 'setfenv' (table expected, got number)\", 1, true)) "
        "ok, e = pcall(debug.setfenv, 1, {}) "
        "assert(e == \"'setfenv' cannot change environment of given object\")",
    };
    int n = 0;
    for (const char* code : cases) {
        // Label1, Label2 and so on: a class per case, so a peer set in one case cannot change
        // lookups in the next.
        const std::string name = "Label" + std::to_string(++n);
        lbind_beginmodule(L, nullptr);
        lbind_cclass(L, name.c_str(), name.c_str(), "", lbind_delete_collect<Node>);
        lbind_beginmodule(L, name.c_str());
        lbind_function(L, "getTag", nodeGetTag);
        lbind_endmodule(L);
        lbind_endmodule(L);
        // Both objects are registered for collection, so overwriting the globals in the next case
        // leaves the old ones to the collector.
        lbind_pushusertype(L, new Node, name.c_str());
        lbind_register_gc(L, -1);
        lua_setglobal(L, "o");
        lbind_pushusertype(L, new Node, name.c_str());
        lbind_register_gc(L, -1);
        lua_setglobal(L, "warm");
        // Looks getTag up on both objects before any peer exists, so each case meets a class whose
        // lookups have already run.
        EXPECT_EQ(run("for i = 1, 3 do warm:getTag() o:getTag() end"), "");
        EXPECT_EQ(run(code), "") << code;
    }
}

// Assignments a class has already answered (a setter, or none and so the peer) still follow the
// class: a setter of a base class, and one registered after the same name went to peers.
TEST_F(LbindTest, RepeatedAssignmentsFollowTheClass)
{
    // Three rounds make the later assignments repeats: tag goes to the setter on both Node and
    // Sprite (ending 3 and 4), while late, with no setter yet, ends up as 3 in n's peer.
    EXPECT_EQ(
        run("local n, s = Node.new(), Sprite(1) for i = 1, 3 do n.tag = i s.tag = i + 1 n.late = i end "
            "assert(n:getTag() == 3 and s:getTag() == 4 and s.tag == 4 and lbind.getpeer(n).late == 3)"),
        "");
    // Adds a 'late' variable after scripts assigned that name to peers; on a new object the
    // assignment must reach the setter (tag becomes 9) and create no peer.
    lbind_beginmodule(L, nullptr);
    lbind_beginmodule(L, "Node");
    lbind_variable(L, "late", nodeGetTag, nodeSetTag);
    lbind_endmodule(L);
    lbind_endmodule(L);
    EXPECT_EQ(run("local n = Node.new() n.late = 9 assert(n:getTag() == 9 and lbind.getpeer(n) == nil)"), "");
}

TEST_F(LbindTest, ReplacedMethodsAreKeptAndRestored)
{
    // Replacing Node.getTag changes it for Sprite too, while getcfunction still finds the native
    // one after two replacements; resetcfunction puts the native back.
    EXPECT_EQ(run("local native = Node.getTag\n"
                  "Node.getTag = function() return 'lua' end\n"
                  "assert(Sprite(0):getTag() == 'lua')\n"
                  "assert(lbind.getcfunction(Node, 'getTag') == native)\n"
                  "assert(lbind.getcfunction(Sprite(0), 'getTag') == native)\n"
                  "Node.getTag = function() return 'again' end\n"
                  "assert(lbind.getcfunction(Node, 'getTag') == native)\n"
                  "lbind.resetcfunction(Node, 'getTag')\n"
                  "assert(Node.getTag == native and Node.new():getTag() == 0)"),
        "");
}

TEST_F(LbindTest, FailingSnippetsGiveExactErrors)
{
    struct Case {
        const char* code;
        const char* error;
    };
    // Texts must match exactly: errors raised with a position carry the chunk name, which Lua
    // shortens with '...' for long chunks, while lbind's own argument errors and the metamethod
    // failures are bare.
    const Case cases[] = {
        { "Node.new():addChild(5)",
            "[string \"Node.new():addChild(5)\"]:1: "
            "error in function 'addChild'.\n     argument #2 is 'number'; 'Node' expected.\n" },
        { "Node.new():addChild({})",
            "[string \"Node.new():addChild({})\"]:1: "
            "error in function 'addChild'.\n     argument #2 is 'table'; 'Node' expected.\n" },
        { "Node.new():addChild(Sprite)",
            "[string \"Node.new():addChild(Sprite)\"]:1: "
            "error in function 'addChild'.\n     argument #2 is 'class Sprite'; 'Node' expected.\n" },
        { "Node.new():addChild(Node.new(), 3)",
            "[string \"Node.new():addChild(Node.new(), 3)\"]:1: "
            "error in function 'addChild'.\n     argument #3 is 'number'; '[no object]' expected.\n" },
        { "Node.addChild('x', Node.new())",
            "[string \"Node.addChild('x', Node.new())\"]:1: "
            "error in function 'addChild'.\n     argument #1 is 'string'; 'Node' expected.\n" },
        { "Node.addChild(nil, Node.new())", "[string \"Node.addChild(nil, Node.new())\"]:1: "
            "invalid 'self' in function 'addChild'" },
        { "local n = Node.new(); destroy(n); n:addChild(Node.new())",
            "[string \"local n = Node.new(); destroy(n); n:addChil...\"]:1: "
            "invalid 'self' in function 'addChild'" },
        // A self that is gone has its error; an argument that is gone names itself.
        { "local c = Node.new(); destroy(c); Node.new():addChild(c)",
            "[string \"local c = Node.new(); destroy(c); Node.new(...\"]:1: "
            "error in function 'addChild'.\n     argument #2 is a 'Node' that is gone.\n" },
        { "local c = Sprite(); destroy(c); Node.new():addChild({ ['.c_instance'] = c })",
            "[string \"local c = Sprite(); destroy(c); Node.new():...\"]:1: "
            "error in function 'addChild'.\n     argument #2 is a 'Sprite' that is gone.\n" },
        { "lbind.setpeer(1, {})", "Invalid argument #1 to setpeer: userdata expected." },
        { "lbind.getcfunction(Node, 1)", "Invalid argument #2 to getcfunction: string expected." },
        { "lbind.getcfunction(1, 'x')", "Invalid argument #1 to getcfunction: class or object expected." },
        { "Node()", "Attempt to call a non-callable object." },
        { "local x = Node.new() + 1", "Attempt to perform operation on an invalid operand" },
        { "throwsStd()", "native failure" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.code), c.error) << c.code;
    }
}

TEST_F(LbindTest, ChecksFollowTheirRules)
{
    // Stack: the string '12' at 1, nil at 2, a table at 3; index 4 is past the top. The third
    // argument allows a missing value: '12' passes as a number, and nil passes the string, boolean
    // and userdata checks.
    lua_pushstring(L, "12");
    lua_pushnil(L);
    lua_newtable(L);
    lbind_Error err {};
    EXPECT_TRUE(lbind_isnumber(L, 1, 0, &err));
    EXPECT_TRUE(lbind_isstring(L, 1, 0, &err));
    EXPECT_TRUE(lbind_isstring(L, 2, 0, &err));
    EXPECT_TRUE(lbind_isboolean(L, 2, 0, &err));
    EXPECT_TRUE(lbind_isuserdata(L, 2, 0, &err));
    EXPECT_FALSE(lbind_istable(L, 2, 0, &err));
    // A failing check records the index and the expected type name in err.
    EXPECT_EQ(err.index, 2);
    EXPECT_STREQ(err.type, "table");
    // Past the top, istable passes only when a missing value is allowed (1).
    EXPECT_TRUE(lbind_istable(L, 4, 1, &err));
    EXPECT_FALSE(lbind_istable(L, 4, 0, &err));
    // isvaluenil wants an actual nil; an index past the top does not count.
    EXPECT_TRUE(lbind_isvaluenil(L, 2, &err));
    EXPECT_FALSE(lbind_isvaluenil(L, 4, &err));
    // isnoobj passes only past the top; on failure err.type reads '[no object]'.
    EXPECT_FALSE(lbind_isnoobj(L, 3, &err));
    EXPECT_STREQ(err.type, "[no object]");
    EXPECT_TRUE(lbind_isnoobj(L, 4, &err));
    EXPECT_FALSE(lbind_isusertype(L, 3, "Node", 0, &err));
    // Index 9 is past the top, so both conversions give their default.
    EXPECT_EQ(lbind_tonumber(L, 9, 4.5), 4.5);
    EXPECT_STREQ(lbind_tostring(L, 9, "def"), "def");
    // None of the checks or conversions pushed or popped anything.
    EXPECT_EQ(lua_gettop(L), 3);
}

TEST_F(LbindTest, UserTablesAndConstTwins)
{
    lua_getglobal(L, "Sprite");
    lbind_Error err {};
    // The global Sprite is the class table: a user table of Sprite but not of its base Node.
    EXPECT_TRUE(lbind_isusertable(L, 1, "Sprite", 0, &err));
    EXPECT_FALSE(lbind_isusertable(L, 1, "Node", 0, &err));
    lua_getmetatable(L, 1);
    // The class metatable's type name is 'class Sprite', the form used in error texts.
    EXPECT_STREQ(lbind_typename(L, 2), "class Sprite");
    lua_pop(L, 1);
    lua_getmetatable(L, 1);
    // The class call hands over the class metatable itself.
    EXPECT_TRUE(lbind_isusertable(L, 2, "Sprite", 0, &err));
    EXPECT_FALSE(lbind_isusertable(L, 2, "Node", 0, &err));
    lua_settop(L, 0);
    Sprite sprite;
    // Pushed under the const type: it passes as 'const Node' through the base, but not as the
    // non-const 'Sprite'.
    lbind_pushusertype(L, &sprite, "const Sprite");
    EXPECT_TRUE(lbind_isusertype(L, 1, "const Node", 0, &err));
    EXPECT_FALSE(lbind_isusertype(L, 1, "Sprite", 0, &err));
    lua_settop(L, 0);
}

TEST_F(LbindTest, OneUserdataPerAddressKeepsTheMostSpecificClass)
{
    Sprite sprite;
    // One address always gives one userdata; pushing it as Sprite moves it to the more derived
    // class, and a later push as Node keeps Sprite.
    lbind_pushusertype(L, &sprite, "Node");
    lbind_pushusertype(L, &sprite, "Sprite");
    EXPECT_TRUE(lua_rawequal(L, 1, 2));
    lbind_pushusertype(L, &sprite, "Node");
    EXPECT_TRUE(lua_rawequal(L, 1, 3));
    EXPECT_STREQ(lbind_typename(L, 3), "Sprite");
    lua_settop(L, 0);

    // A null pointer pushes nil; an unregistered type name pushes nothing, so only the nil stays.
    lbind_pushusertype(L, nullptr, "Node");
    EXPECT_TRUE(lua_isnil(L, 1));
    lbind_pushusertype(L, &sprite, "Unregistered");
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
}

// Type names are remembered by address to save hashing; a buffer that is reused for another
// name must still be read as the name it holds now.
TEST_F(LbindTest, TypeNamesFromReusedBuffersAreReadAsTheyAreNow)
{
    // One buffer serves as the type name for both pushes; after snprintf it holds 'Sprite' at the
    // same address.
    char name[16] = "Node";
    Node node;
    Sprite sprite;
    lbind_pushusertype(L, &node, name);
    std::snprintf(name, sizeof(name), "Sprite");
    lbind_pushusertype(L, &sprite, name);
    ASSERT_EQ(lua_gettop(L), 2);
    // Each userdata keeps the type its name buffer held when it was pushed.
    EXPECT_STREQ(lbind_typename(L, 1), "Node");
    EXPECT_STREQ(lbind_typename(L, 2), "Sprite");

    struct Case {
        int index;
        const char* type;
        bool passes;
    };
    // The buffer, rewritten for each case, names the type asked about: the Node passes only as
    // Node, the Sprite as either, and the unregistered name fails for both.
    const Case cases[] = {
        { 1, "Sprite", false },
        { 1, "Node", true },
        { 2, "Node", true },
        { 2, "Sprite", true },
        { 2, "Unregistered", false },
        { 1, "Unregistered", false },
    };
    for (const Case& c : cases) {
        std::snprintf(name, sizeof(name), "%s", c.type);
        lbind_Error err {};
        EXPECT_EQ(lbind_isusertype(L, c.index, name, 0, &err), c.passes ? 1 : 0) << c.index << " " << c.type;
    }
    lua_settop(L, 0);
}

TEST_F(LbindTest, InternedTextsMatchTheirBuffers)
{
    // A null text pushes nil.
    lbind_pushinterned(L, nullptr);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);

    // Buffers read twice with their text changed between: a few, and more than any cache keeps.
    for (int count : { 10, 2000 }) {
        std::vector<std::string> texts;
        for (int i = 0; i < count; ++i) {
            texts.push_back("text " + std::to_string(i));
        }
        for (int round = 0; round < 2; ++round) {
            for (std::string& text : texts) {
                if (round == 1) {
                    // Round 1 changes the text in place at the same address, so a result
                    // remembered by address alone would show the old text.
                    text[0] = 'T';
                }
                lbind_pushinterned(L, text.c_str());
                ASSERT_EQ(lua_type(L, -1), LUA_TSTRING);
                EXPECT_EQ(lua_tostring(L, -1), text) << count;
                lua_pop(L, 1);
            }
        }
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LbindTest, AnchoredUserdataOutlivesCollection)
{
    Node node;
    node.tag = 3;
    // The root anchor keeps the userdata referenced after the pop, so a full collection spares it
    // and the next push of the address returns the same userdata.
    lbind_pushusertype_and_addtoroot(L, &node, "Node");
    const void* first = lua_topointer(L, -1);
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    lbind_pushusertype(L, &node, "Node");
    EXPECT_EQ(lua_topointer(L, -1), first);
    lua_settop(L, 0);
    // Removes the anchor by address and pushes nothing.
    lbind_remove_value_from_root(L, &node);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LbindTest, OwnershipDecidesCollection)
{
    // Script-made objects are registered for collection, so dropping both and collecting runs two
    // destructors.
    EXPECT_EQ(run("local n, s = Node.new(), Sprite(1); n, s = nil, nil; collectgarbage('collect')"), "");
    EXPECT_EQ(g_deleted, 2);

    // Pushed without lbind_register_gc, so the state owns nothing until takeownership.
    lbind_pushusertype(L, new Sprite, "Sprite");
    lua_setglobal(L, "native");
    // Both calls answer true only when they change ownership, and takeownership refuses a plain
    // table; the sequence ends with ownership taken, so dropping native deletes it (count 3).
    EXPECT_EQ(run("assert(not lbind.releaseownership(native)); assert(lbind.takeownership(native)); "
                  "assert(not lbind.takeownership(native)); assert(lbind.releaseownership(native)); "
                  "assert(lbind.takeownership(native)); assert(not lbind.takeownership({}))"),
        "");
    EXPECT_EQ(g_deleted, 2);
    EXPECT_EQ(run("native = nil; collectgarbage('collect')"), "");
    EXPECT_EQ(g_deleted, 3);

    // A stack object pushed without ownership is not deleted when its userdata is collected; the
    // count stays 3.
    Node onStack;
    lbind_pushusertype(L, &onStack, "Node");
    lua_setglobal(L, "kept");
    EXPECT_EQ(run("kept = nil; collectgarbage('collect')"), "");
    EXPECT_EQ(g_deleted, 3);
}

TEST_F(LbindTest, FastIsaAndTableNumbers)
{
    // Stack: Sprite's registry entry at 1, Node's at 2, the lbind_super table at 3.
    lua_getfield(L, LUA_REGISTRYINDEX, "Sprite");
    lua_getfield(L, LUA_REGISTRYINDEX, "Node");
    lua_getfield(L, LUA_REGISTRYINDEX, "lbind_super");
    // Sprite is a Node with the super table at 3 or with 0 in its place, a class counts as itself,
    // and Node is not a Sprite with the super table given as -1, the top.
    EXPECT_TRUE(lbind_fast_isa(L, 1, 2, 3));
    EXPECT_TRUE(lbind_fast_isa(L, 1, 2, 0));
    EXPECT_TRUE(lbind_fast_isa(L, 1, 1, 0));
    EXPECT_FALSE(lbind_fast_isa(L, 2, 1, -1));
    lua_settop(L, 0);
    EXPECT_EQ(run("t = {5, nil, 7}"), "");
    lua_getglobal(L, "t");
    // Reads t[i] as a number: 5 and 7 come back, the nil at 2 gives the default -1, and the table
    // stays at 1.
    EXPECT_EQ(lbind_tofieldnumber(L, 1, 1, 0), 5);
    EXPECT_EQ(lbind_tofieldnumber(L, 1, 2, -1), -1);
    EXPECT_EQ(lbind_tofieldnumber(L, 1, 3, 0), 7);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
}

TEST_F(LbindTest, LuaErrorsRunNativeDestructors)
{
    // raisesWithLocal raises after constructing a Counted; g_deleted of 1 shows its destructor ran
    // during the unwind.
    EXPECT_NE(run("raisesWithLocal()").find("raised"), std::string::npos);
    EXPECT_EQ(g_deleted, 1);
}

TEST_F(LbindTest, ModuleVariablesGoThroughGetters)
{
    // With the globals table on the stack, lbind_module creates the 'game' module in it; the table
    // is popped, as beginmodule finds the module by name.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lbind_module(L, "game", true);
    lua_pop(L, 1);
    lbind_beginmodule(L, nullptr);
    lbind_beginmodule(L, "game");
    // A read-only variable: reading game.answer calls the getter, while assigning another name
    // stores it raw in the module table.
    lbind_variable(
        L, "answer", [](lua_State* S) { return lua_pushnumber(S, 42), 1; }, nullptr);
    lbind_endmodule(L);
    lbind_endmodule(L);
    EXPECT_EQ(run("assert(game.answer == 42); game.other = 1; assert(rawget(game, 'other') == 1)"), "");
}

// An allocator that counts the bytes a state holds, to see that closing gives every block back.
struct CountingAllocator {
    // Bytes currently allocated, back at 0 once every block has been freed.
    long long held = 0;
    long long calls = 0;

    // Follows the lua_Alloc contract: nsize 0 frees and returns null, any other size reallocates.
    static void* alloc(void* ud, void* ptr, size_t osize, size_t nsize)
    {
        auto* self = static_cast<CountingAllocator*>(ud);
        ++self->calls;
        if (ptr) {
            // The old size is only taken off when there is an old block to give back.
            self->held -= static_cast<long long>(osize);
        }
        if (nsize == 0) {
            std::free(ptr);
            return nullptr;
        }
        void* block = std::realloc(ptr, nsize);
        if (block) {
            // held grows only when the allocation succeeds.
            self->held += static_cast<long long>(nsize);
        }
        return block;
    }
};

// A state with the runtime open and two classes, Shape deriving from Base when derived is true.
lua_State* openShapes(CountingAllocator* counter, bool derived)
{
    // Each state gets its own counter, so the two can be checked apart.
    lua_State* S = lua_newstate(CountingAllocator::alloc, counter);
    luaL_openlibs(S);
    lbind_open(S);
    lbind_module(S, nullptr, false);
    lbind_beginmodule(S, nullptr);
    lbind_cclass(S, "Base", "Base", "", nullptr);
    // The only difference between the two states: whether Shape has Base as its base.
    lbind_cclass(S, "Shape", "Shape", derived ? "Base" : "", nullptr);
    lbind_endmodule(S);
    return S;
}

TEST(LbindStateTest, EachStateKeepsItsOwnTypesAndGivesEveryBlockBack)
{
    CountingAllocator first;
    CountingAllocator second;
    lua_State* derived = openShapes(&first, true);
    lua_State* plain = openShapes(&second, false);
    lua_State* derivedThread = lua_newthread(derived);
    lua_State* plainThread = lua_newthread(plain);
    // lbind_typeid takes no state, so the same two ids are asked of every state below.
    const int shape = lbind_typeid("Shape");
    const int base = lbind_typeid("Base");
    // Asked in turns, from either thread of a state: each answer is its own state's.
    for (int round = 0; round < 3; ++round) {
        // Main states and their threads alternate; a thread must answer with its own state's
        // relations.
        for (lua_State* S : { derived, plainThread, derivedThread, plain }) {
            const bool expected = S == derived || S == derivedThread;
            EXPECT_EQ(lbind_TypeIds::of(S).isa(shape, base), expected) << round;
        }
    }
    // Small blocks freed by the collector come back for new objects of their size: what was
    // written into them must read back whole, in strings and tables of every small size.
    const char* churn = R"(
        local kept = {}
        for round = 1, 4 do
            for n = 0, 300 do
                local s = string.rep(string.char(65 + n % 26), n)
                local t = {}
                for i = 1, n % 17 do t[i] = n + i end
                kept[n] = { s = s, t = t }
            end
            collectgarbage()
            for n = 0, 300 do
                local entry = kept[n]
                assert(entry.s == string.rep(string.char(65 + n % 26), n), 'string ' .. n)
                assert(#entry.s == n)
                for i = 1, n % 17 do assert(entry.t[i] == n + i, 'table ' .. n) end
            end
        end
    )";
    // Runs the churn in the derived state only, showing the Lua error text if it fails.
    EXPECT_EQ(luaL_dostring(derived, churn), 0) << lua_tostring(derived, -1);
    lua_close(derived);
    lua_close(plain);
    // Both states closed, each counter must be back to 0; calls above 0 shows the counting
    // allocator was used at all.
    EXPECT_EQ(first.held, 0);
    EXPECT_EQ(second.held, 0);
    EXPECT_GT(first.calls, 0);
}

} // namespace
