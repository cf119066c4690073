// The modules scripts reach through package.preload on the real stack: the C libraries linked against
// the C++ build of Lua (their errors unwind through C code), LuaSocket's embedded Lua modules, and our
// packing and SQLite modules.

#include "LuaStackFixture.h"
#include "TemporaryFolder.h"
#include "script/LKLuaExtensions.h"

#include <algorithm>
#include <lualib.h>
#include <string>
#include <vector>

using namespace luatest;

namespace {

// One row of a table-driven check: a Lua chunk, and the exact text that eval must turn its first
// result into.
struct Case {
    const char* code; // a Lua chunk whose return value is compared
    // Holds the value's string form, "true" or "false", "nil", a type name such as "table", or
    // "error: " followed by the raised message.
    const char* expected;
};

// Uses the stack L that LuaStackTest provides. Every case of one test runs in that same state, so
// modules loaded by an earlier case are still loaded in later ones.
class LuaExtensionsTest : public LuaStackTest {
protected:
    // Runs the chunk; its first result as text, or "error: <message>".
    std::string eval(const std::string& code)
    {
        // Records the stack height so that the result or error message can be dropped at the end,
        // leaving L as each case found it.
        int top = lua_gettop(L);
        std::string result;
        // A load failure and a runtime failure share one branch because both leave the message on
        // top. Asking pcall for exactly one result pads a chunk that returns nothing with nil and
        // drops any extra results, so "return 1, 2" yields "1".
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            // An error value that is not a string or number, such as a table given to error, has
            // no text, so it is reported as "?".
            result = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
        } else if (lua_isboolean(L, -1)) {
            result = lua_toboolean(L, -1) ? "true" : "false";
        } else if (lua_isnil(L, -1)) {
            result = "nil";
        } else {
            // Numbers and strings come back as text. Tables, functions and userdata give no
            // string, so their type name is used instead; that is why "table" can appear as an
            // expected value.
            result = lua_tostring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1);
        }
        lua_settop(L, top);
        return result;
    }

    // Each case is checked on its own, and a mismatch does not stop the rest. The chunk is
    // streamed into the failure message so the failing row can be found.
    void expectCases(std::initializer_list<Case> cases)
    {
        for (const Case& c : cases)
            EXPECT_EQ(eval(c.code), c.expected) << c.code;
    }
};

// Collects every key of package.preload and checks that its value is a loader function. The sorted
// list must equal these seventeen names exactly, so adding or dropping a module means updating it.
TEST_F(LuaExtensionsTest, PreloadsExactlyTheModules)
{
    std::vector<std::string> names;
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushnil(L);
    // lua_next needs the previous key at the top of the stack, so only the value is popped in each
    // pass.
    while (lua_next(L, -2) != 0) {
        EXPECT_TRUE(lua_isfunction(L, -1));
        names.push_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    // Pops preload and package, leaving the stack as it was.
    lua_pop(L, 2);
    // Sorted first because the order in which lua_next walks a table is unspecified.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
        (std::vector<std::string> { "json", "lfs", "lsqlite3", "ltn12", "mime", "mime.core", "pack", "socket",
            "socket.core", "socket.ftp", "socket.headers", "socket.http", "socket.mbox", "socket.smtp",
            "socket.tp", "socket.url", "zlib" }));
}

// Uses a separate bare state rather than L, so that the opener can first run with no package
// library at all. The integer 7 acts as a marker: a height of 1 after each call shows the opener
// left the stack balanced.
TEST_F(LuaExtensionsTest, OpenerLeavesTheStackAndCopesWithoutPackage)
{
    lua_State* state = luaL_newstate();
    ASSERT_NE(state, nullptr);
    lua_pushinteger(state, 7);
    lark::luaopen_lua_extensions(state); // no package library: nothing to fill
    EXPECT_EQ(lua_gettop(state), 1);
    // After luaL_openlibs, package.preload exists, so the second call must fill it; the
    // socket.http loader is checked as proof.
    luaL_openlibs(state);
    lark::luaopen_lua_extensions(state);
    EXPECT_EQ(lua_gettop(state), 1);
    lua_getglobal(state, "package");
    lua_getfield(state, -1, "preload");
    lua_getfield(state, -1, "socket.http");
    EXPECT_TRUE(lua_isfunction(state, -1));
    // Closing the state also frees the three values pushed just above.
    lua_close(state);
}

// The first row depends on running before any socket module is required in this shared state.
// Moved lower, it would see socket.core already loaded. The canonic field of socket.headers is a
// table, hence "table". The URL port comes back as the text "8080".
TEST_F(LuaExtensionsTest, EveryModuleLoads)
{
    expectCases({
        { "return package.loaded['socket.core'] == nil", "true" },
        { "return type(require 'json'.encode)", "function" },
        { "return type(require 'zlib'.deflate)", "function" },
        { "return type(require 'pack'.pack)", "function" },
        { "return type(require 'socket.core'.tcp)", "function" },
        { "return type(require 'mime.core'.b64)", "function" },
        { "return type(require 'lfs'.currentdir)", "function" },
        { "return type(require 'lsqlite3'.open_memory)", "function" },
        { "return type(require 'ltn12'.sink.table)", "function" },
        { "return type(require 'mime'.encode)", "function" },
        { "return type(require 'socket'.gettime())", "number" },
        { "require 'socket' return package.loaded['socket.core'] ~= nil", "true" },
        { "return require 'socket.url'.parse('http://example.org:8080/a/b?c=d').port", "8080" },
        { "return type(require 'socket.http'.request)", "function" },
        { "return type(require 'socket.smtp'.send)", "function" },
        { "return type(require 'socket.ftp'.get)", "function" },
        { "return type(require 'socket.tp'.connect)", "function" },
        { "return type(require 'socket.mbox'.parse)", "function" },
        { "return type(require 'socket.headers'.canonic)", "table" },
    });
}

// Errors raised inside the C libraries unwind through their frames to the caller's protected call.
TEST_F(LuaExtensionsTest, ErrorsOfTheCLibrariesAreCatchable)
{
    // The messages, including the '?' function name, are matched exactly. zlib.inflate() returns a
    // stream function, which is then fed data that was never deflated. The last row raises an
    // error first and then makes an ordinary call in the same state.
    expectCases({
        { "return select(2, pcall(require 'lfs'.attributes))",
            "bad argument #1 to '?' (string expected, got no value)" },
        { "local ok = pcall(require 'zlib'.inflate(), 'not deflated') return ok", "false" },
        { "local ok = pcall(require 'socket'.tcp().settimeout) return ok", "false" },
        { "return select(2, pcall(require 'mime'.b64, {}))",
            "bad argument #1 to '?' (string expected, got table)" },
        // The state is still sound afterwards.
        { "pcall(require 'lfs'.attributes) return require 'json'.encode({1})", "[1]" },
    });
}

TEST_F(LuaExtensionsTest, ZlibAndMime)
{
    expectCases({
        { "local z = require 'zlib' local s = string.rep('lark ', 100) "
          "local packed = z.deflate()(s, 'finish') return #packed < #s and z.inflate()(packed) == s",
            "true" },
        { "return require 'mime'.b64('hello')", "aGVsbG8=" },
        { "return (require 'mime'.unb64('aGVsbG8='))", "hello" },
        { "local ltn12 = require 'ltn12' local t = {} "
          "ltn12.pump.all(ltn12.source.string('abc'), (ltn12.sink.table(t))) return table.concat(t)",
            "abc" },
    });
}

// Binding to port 0 lets the system pick a free port, which getsockname reads back. Every socket
// gets a 5 s timeout, so a hang becomes a failure instead of a blocked test. receive('*l') strips
// the newline, giving "ping".
TEST_F(LuaExtensionsTest, SocketLoopback)
{
    expectCases({
        { "local socket = require 'socket' "
          "local server = assert(socket.bind('127.0.0.1', 0)) server:settimeout(5) "
          "local _, port = server:getsockname() "
          "local client = assert(socket.connect('127.0.0.1', port)) client:settimeout(5) "
          "local peer = assert(server:accept()) peer:settimeout(5) "
          "client:send('ping\\n') local line = peer:receive('*l') "
          "client:close() peer:close() server:close() return line",
            "ping" },
    });
}

// The cases share one folder and run in order. The mkdir row must come before the listing, which
// expects "sub".
TEST_F(LuaExtensionsTest, FileSystem)
{
    TemporaryFolder folder;
    folder.write("a.txt", "abc");
    // The folder path is placed between single quotes without escaping.
    std::string prefix = "local lfs = require 'lfs' local root = '" + folder.path() + "' ";
    // The c_str() pointers come from temporary strings, but temporaries live until the end of the
    // full expression, which includes the expectCases call.
    expectCases({
        { (prefix + "return lfs.attributes(root).mode").c_str(), "directory" },
        { (prefix + "return lfs.attributes(root .. '/a.txt').size").c_str(), "3" },
        { (prefix + "return (lfs.mkdir(root .. '/sub')) and lfs.attributes(root .. '/sub', 'mode')").c_str(),
            "directory" },
        { (prefix
              + "local n = {} for name in lfs.dir(root) do n[#n + 1] = name end table.sort(n) "
                "return table.concat(n, ' ')")
                .c_str(),
            ". .. a.txt sub" },
        { (prefix + "return lfs.attributes(root .. '/missing')").c_str(), "nil" },
    });
}

// Each chunk requires 'pack' itself, so every row stands alone. This unpack takes the data first
// and the format second, and returns the next read position before the values. For example, '>iH'
// over six bytes reads 1 and 2, then position 7. 'zp' over 'ab\0\2xyz' reads 'ab' (3 bytes) and a
// length-2 'xy', giving position 7. A float overflowed by -1e300 reads back as -inf. Data that is
// too short stops at the first missing field and returns only the position.
TEST_F(LuaExtensionsTest, PackRoundTrips)
{
    expectCases({
        { "require 'pack' return string.pack('>iH', 1, 2) == '\\0\\0\\0\\1\\0\\2'", "true" },
        { "require 'pack' return string.pack('<h', -2) == '\\254\\255'", "true" },
        { "require 'pack' return string.pack('b3', 1, 2, 3) == '\\1\\2\\3'", "true" },
        { "require 'pack' return string.pack('>zpPA', 'ab', 'c', 'de', 'f') == 'ab\\0\\1c\\0\\2def'",
            "true" },
        { "require 'pack' local n, a, b = string.unpack('\\0\\0\\0\\1\\0\\2', '>iH') return n .. ' ' .. a .. "
          "' ' .. b",
            "7 1 2" },
        { "require 'pack' local n, v = string.unpack('\\255\\255', '<h') return v", "-1" },
        { "require 'pack' local n, v = string.unpack('\\255\\255', '<H') return v", "65535" },
        { "require 'pack' local n, a, b = string.unpack('ab\\0\\2xyz', 'zp') return a .. b .. n", "abxy7" },
        { "require 'pack' local n, s = string.unpack('hello', 'A3', 2) return s .. n", "ell5" },
        { "require 'pack' local n, v = string.unpack(string.pack('>d', 0.1), '>d') return v == 0.1", "true" },
        { "require 'pack' local n, v = string.unpack(string.pack('f', 0.5), 'f') return v", "0.5" },
        { "require 'pack' local n, v = string.unpack(string.pack('f', -1e300), 'f') return v == -1/0",
            "true" },
        { "require 'pack' local n, v = string.unpack(string.pack('>I', 4294967295), '>I') return v",
            "4294967295" },
        { "require 'pack' local n, v = string.unpack(string.pack('>L', 2^63), '>L') return v == 2^63",
            "true" },
        { "require 'pack' local n, v = string.unpack(string.pack('>l', -5), '>l') return v", "-5" },
        // Data that runs out stops the reading.
        { "require 'pack' return select('#', string.unpack('\\1\\2\\3', 'ii'))", "1" },
        { "require 'pack' local n, v = string.unpack('\\9ab', 'p') return n .. tostring(v)", "1nil" },
        { "require 'pack' local n, v = string.unpack('ab', 'z') return n .. tostring(v)", "1nil" },
        { "require 'pack' local n = string.unpack('abc', 'b', 10) return n", "4" },
        { "require 'pack' return select(2, pcall(string.pack, 'q', 1))", "bad format letter 'q'" },
        { "require 'pack' return select(2, pcall(string.pack, 'p', string.rep('x', 256)))",
            "string too long to pack" },
    });
}

// Each chunk opens its own in-memory database holding rows 1 ('a', 1.5) and 2 ('b', 2), so no case
// sees another's changes.
TEST_F(LuaExtensionsTest, Sqlite)
{
    const char* open = "local sqlite3 = require 'lsqlite3' local db = sqlite3.open_memory() "
                       "db:exec('create table t (id integer primary key, name text, score real)') "
                       "db:exec(\"insert into t (name, score) values ('a', 1.5), ('b', 2)\") ";
    // The returned string is a temporary. Its c_str() stays valid through the expectCases call for
    // the same full-expression reason as in FileSystem.
    auto chunk = [&](const char* rest) { return std::string(open) + rest; };
    // The exec callback adds the column count per row, 3 × 2 rows = 6. error('stop', 0) carries no
    // position, and the following exec returns 0, giving "stop0". An nrows iterator that has
    // passed both rows returns nothing, so two more calls count "00".
    expectCases({
        { chunk("return db:last_insert_rowid()").c_str(), "2" },
        { chunk("local s = db:prepare('insert into t (name, score) values (?, ?)') s:bind_values('c', 3) "
                "return s:step() == sqlite3.DONE and db:changes()")
                .c_str(),
            "1" },
        { chunk("local n = {} for row in db:nrows('select * from t order by id') do n[#n + 1] = row.name .. "
                "row.score "
                "end return table.concat(n, ',')")
                .c_str(),
            "a1.5,b2" },
        { chunk(
              "local n = {} for id, name in db:urows('select id, name from t') do n[#n + 1] = id .. name end "
              "return table.concat(n, ',')")
                .c_str(),
            "1a,2b" },
        { chunk("local n = {} for row in db:rows('select name from t') do n[#n + 1] = row[1] end "
                "return table.concat(n)")
                .c_str(),
            "ab" },
        { chunk("local s = db:prepare('select name from t where id = :id') s:bind_names({id = 2}) s:step() "
                "return s:get_value(0)")
                .c_str(),
            "b" },
        { chunk(
              "local s = db:prepare('select name, score from t where id = 1') s:step() "
              "local v = s:get_named_values() s:finalize() return v.name .. v.score .. tostring(s:isopen())")
                .c_str(),
            "a1.5false" },
        { chunk("local s, code, message = db:prepare('select name from nowhere') return tostring(s) .. ' "
                "' .. code "
                ".. ' ' .. message")
                .c_str(),
            "nil 1 no such table: nowhere" },
        { chunk("return db:exec('bogus') == sqlite3.ERROR and db:errmsg()").c_str(),
            "near \"bogus\": syntax error" },
        { chunk("local n = 0 db:exec('select * from t', function(u, cols, values, names) n = n + cols return "
                "0 end) "
                "return n")
                .c_str(),
            "6" },
        // An error in the callback reaches the caller; the connection stays usable.
        { chunk("local ok, e = pcall(db.exec, db, 'select * from t', function() error('stop', 0) end) "
                "return e .. db:exec('select 1')")
                .c_str(),
            "stop0" },
        { chunk("local s = db:prepare('select 1') return select(2, pcall(s.get_value, s, 5))").c_str(),
            "bad argument #2 to '?' (index out of range)" },
        { chunk("local s = db:prepare('select ?') return select(2, pcall(s.bind, s, 2, 1))").c_str(),
            "bad argument #2 to '?' (parameter index out of range)" },
        // A statement outliving its closed connection still finalizes cleanly.
        { chunk("local s = db:prepare('select name from t') db:close() local r = s:step() s:finalize() "
                "return r == sqlite3.ROW and not db:isopen()")
                .c_str(),
            "true" },
        { chunk("db:close() return select(2, pcall(db.exec, db, 'select 1'))").c_str(),
            "bad argument #1 to '?' (attempt to use closed sqlite database)" },
        { chunk("local it = db:nrows('select * from t') it() it() return select('#', it()) .. select('#', "
                "it())")
                .c_str(),
            "00" },
    });
}

} // namespace
