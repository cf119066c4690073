// The json module as scripts reach it: require "json" on the real stack gives the protected form.

#include "LuaStackFixture.h"
#include "StepUntil.h"
#include "TemporaryFolder.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

using namespace luatest;

namespace {

// One row of a check. code is an expression rather than a chunk, because eval puts "return" in
// front of it, so statements must be wrapped in an immediately called function.
struct JsonCase {
    const char* code; // a Lua expression, `json` being the required module
    const char* expected;
};

// Builds each chunk with a local json and a show helper, which joins every result through tostring
// with spaces. That makes functions with several results visible, for example "false 2 10".
class LuaJsonTest : public LuaStackTest {
protected:
    // Evaluates the expression; its value as text, or "error: <message>" when it raises.
    std::string eval(const std::string& expression)
    {
        std::string code = "local json = require 'json'\n"
                           "local function show(...) local t = {} for i = 1, select('#', ...) do "
                           "t[i] = tostring((select(i, ...))) end return table.concat(t, ' ') end\n"
                           "return "
            + expression;
        // Records the stack height so that lua_settop below drops the result or message.
        int top = lua_gettop(L);
        std::string result;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            // Load failures and runtime failures both leave the message on top. A non-string error
            // value becomes "?".
            std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
            // Drop the chunk's position that the argument errors carry.
            if (message.compare(0, 8, "[string ") == 0 && message.find("]:") != std::string::npos)
                message = message.substr(message.find(": ", message.find("]:")) + 2);
            result = "error: " + message;
        } else if (lua_isnil(L, -1)) {
            result = "nil";
        } else if (lua_isboolean(L, -1)) {
            result = lua_toboolean(L, -1) ? "true" : "false";
        } else {
            // Numbers and strings come back as text, and other types by name, such as "userdata".
            result = lua_tostring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1);
        }
        lua_settop(L, top);
        return result;
    }

    // Each row is checked independently, and the expression is streamed into any failure message.
    void expectCases(std::initializer_list<JsonCase> cases)
    {
        for (const JsonCase& c : cases)
            EXPECT_EQ(eval(c.code), c.expected) << c.code;
    }
};

// json.null is one userdata value shared by the module and every instance made by new(). A second
// require returns the same table.
TEST_F(LuaJsonTest, ModuleFields)
{
    expectCases({
        { "json._NAME", "json" },
        { "json._VERSION", "1.0" },
        { "type(json.null)", "userdata" },
        { "json.null == json.new().null", "true" },
        { "require 'json' == json", "true" },
    });
}

TEST_F(LuaJsonTest, EncodesValues)
{
    expectCases({
        { "json.encode({1, 2, 3})", "[1,2,3]" },
        { "json.encode({})", "{}" },
        { "json.encode({1, nil, 3})", "[1,null,3]" },
        { "json.encode({a = {b = false}})", "{\"a\":{\"b\":false}}" },
        { "json.encode({[2.5] = 'x'})", "{\"2.5\":\"x\"}" },
        { "json.encode({[0] = 1})", "{\"0\":1}" },
        { "json.encode({[1] = 1, a = 2}):len()", "13" },
        { "json.encode(1/3)", "0.33333333333333" },
        { "json.encode(0.1)", "0.1" },
        { "json.encode(-0.5)", "-0.5" },
        { "json.encode(1e20)", "1e+20" },
        { "json.encode(12)", "12" },
        { "json.encode(true)", "true" },
        { "json.encode(nil)", "null" },
        { "json.encode(json.null)", "null" },
        { "json.encode('a/b\\n')", "\"a\\/b\\n\"" },
        { "json.encode('\"\\\\')", "\"\\\"\\\\\"" },
        { "json.encode(string.char(0, 8, 9, 10, 12, 13, 31, 127))",
            "\"\\u0000\\b\\t\\n\\f\\r\\u001f\\u007f\"" },
        { "json.encode('\\195\\169')", "\"\xC3\xA9\"" },
        { "json.encode({[1] = 1, [3] = 3})", "[1,null,3]" },
        // Sparse but within the safe length.
        { "json.encode({[10] = 1})", "[null,null,null,null,null,null,null,null,null,1]" },
    });
}

// The protected encode returns nil plus a message rather than raising. A row with no select
// therefore shows that the first value is nil.
TEST_F(LuaJsonTest, EncodeFailuresGiveNilAndMessage)
{
    expectCases({
        { "select(2, json.encode({[1] = 1, [20] = 2}))", "Cannot serialise table: excessively sparse array" },
        { "select(2, json.encode(0/0))", "Cannot serialise number: must not be NaN or Infinity" },
        { "select(2, json.encode({x = 1/0}))", "Cannot serialise number: must not be NaN or Infinity" },
        { "select(2, json.encode(print))", "Cannot serialise function: type not supported" },
        { "select(2, json.encode(coroutine.create(function() end)))",
            "Cannot serialise thread: type not supported" },
        { "select(2, json.encode(newproxy()))", "Cannot serialise userdata: type not supported" },
        { "select(2, json.encode({[true] = 1}))",
            "Cannot serialise boolean: table key must be a number or string" },
        { "json.encode(print)", "nil" },
        // The argument count is checked before the protected call, so it raises.
        { "json.encode()", "error: bad argument #1 to 'encode' (expected 1 argument)" },
        { "json.encode(1, 2)", "error: bad argument #1 to 'encode' (expected 1 argument)" },
        { "json.decode()", "error: bad argument #1 to 'decode' (expected 1 argument)" },
    });
}

// Integer keys beyond the int range follow the sparse rules; only where those let a table through
// as an array would it hold billions of holes, and there it is written as an object.
TEST_F(LuaJsonTest, EncodeLargeIntegerKeys)
{
    // Defaults come from the Options test: not converting, ratio 2, safe length 10.
    // encode_sparse_array(true), or a ratio of 0, makes the 2^31 key an object key. With a safe
    // length of 0, the mixed table's output starts with "{".
    expectCases({
        { "select(2, json.encode({[2^31] = 1}))", "Cannot serialise table: excessively sparse array" },
        { "select(2, json.encode({1, 2, [3e9] = 3}))", "Cannot serialise table: excessively sparse array" },
        { "select(2, json.encode({[2^53] = 1}))", "Cannot serialise table: excessively sparse array" },
        { "(function() local j = json.new() j.encode_sparse_array(true) return j.encode({[2^31] = 1}) end)()",
            "{\"2147483648\":1}" },
        { "(function() local j = json.new() j.encode_sparse_array(false, 0) return j.encode({[2^31] = 1}) "
          "end)()",
            "{\"2147483648\":1}" },
        { "(function() local j = json.new() j.encode_sparse_array(false, 2147483647, 0) "
          "return j.encode({[1] = 1, [3e9] = 2}):sub(1, 1) end)()",
            "{" },
    });
}

// The loop wraps an empty table 999 times, giving 1000 levels. That is 999 bracket pairs plus
// "{}", or 2000 characters. One more wrap exceeds the default depth of 1000, and the report names
// 1001. A table containing itself hits the same limit instead of recursing forever. With a maximum
// of 2, the three levels of {{{}}} report 3.
TEST_F(LuaJsonTest, EncodeNestingLimit)
{
    expectCases({
        { "(function() local t = {} for i = 1, 999 do t = {t} end return json.encode(t):len() end)()",
            "2000" },
        { "(function() local t = {} for i = 1, 1000 do t = {t} end return select(2, json.encode(t)) end)()",
            "Cannot serialise, excessive nesting (1001)" },
        { "(function() local t = {} t[1] = t return select(2, json.encode(t)) end)()",
            "Cannot serialise, excessive nesting (1001)" },
        { "(function() local j = json.new() j.encode_max_depth(2) return select(2, j.encode({{{}}})) end)()",
            "Cannot serialise, excessive nesting (3)" },
    });
}

// By default, hex, nan, Infinity and leading zeros are accepted; Options shows them rejected once
// decode_invalid_numbers is off. A member whose value is null leaves no key, so next finds
// nothing. A surrogate pair becomes a 4-byte UTF-8 sequence. A plain number argument is decoded as
// its text.
TEST_F(LuaJsonTest, DecodesValues)
{
    expectCases({
        { "(function() local t = json.decode('[1,null,3]') return t[1] + t[3] end)()", "4" },
        { "(function() local t = json.decode('[1,null,3]') return t[2] == nil end)()", "true" },
        { "next(json.decode('{\"a\":null}')) == nil", "true" },
        { "json.decode('{\"a\":{\"b\":[true,false]}}').a.b[2]", "false" },
        { "json.decode(' \\t\\r\\n\"x\" ')", "x" },
        { "json.decode('0x10')", "16" },
        { "json.decode('-12.5e1')", "-125" },
        { "json.decode(42)", "42" },
        { "json.decode('null')", "nil" },
        { "json.decode('\"\\\\u00e9\"')", "\xC3\xA9" },
        { "json.decode('\"\\\\u20ac\"')", "\xE2\x82\xAC" },
        { "json.decode('\"\\\\ud83d\\\\ude00\"')", "\xF0\x9F\x98\x80" },
        { "json.decode('\"\\\\\"\\\\\\\\\\\\/\\\\b\\\\f\\\\n\\\\r\\\\t\"') == '\"\\\\/\\b\\f\\n\\r\\t'",
            "true" },
        { "json.decode('\"\\\\u0000\"') == '\\0'", "true" },
        { "json.decode('truex') == nil", "true" },
        { "(function() local v = json.decode('nan') return v ~= v end)()", "true" },
        { "json.decode('-Infinity') == -1/0", "true" },
        { "json.decode('01')", "1" },
    });
}

// Positions are 1-based byte offsets of the offending token. In '[1,2' the end is at character 5,
// and in '{"a" 1}' the number sits at 6. A zero byte among the first two marks the input as UTF-16
// or UTF-32. A later zero byte ends the text: '[1]  \0x' decodes as '[1]', and the message slot is
// nil.
TEST_F(LuaJsonTest, DecodeFailuresGiveNilAndMessage)
{
    expectCases({
        { "select(2, json.decode('{bad}'))",
            "Expected object key string but found invalid token at character 2" },
        { "json.decode('{bad}')", "nil" },
        { "select(2, json.decode(''))", "Expected value but found T_END at character 1" },
        { "select(2, json.decode(']'))", "Expected value but found T_ARR_END at character 1" },
        { "select(2, json.decode('[1,2'))", "Expected comma or array end but found T_END at character 5" },
        { "select(2, json.decode('[1,]'))", "Expected value but found T_ARR_END at character 4" },
        { "select(2, json.decode('{\"a\" 1}'))", "Expected colon but found T_NUMBER at character 6" },
        { "select(2, json.decode('{\"a\":1 \"b\"}'))",
            "Expected comma or object end but found T_STRING at character 8" },
        { "select(2, json.decode('{1:2}'))", "Expected object key string but found T_NUMBER at character 2" },
        { "select(2, json.decode('[1] x'))", "Expected the end but found invalid token at character 5" },
        { "select(2, json.decode('[1] 2'))", "Expected the end but found T_NUMBER at character 5" },
        { "select(2, json.decode('\"abc'))",
            "Expected value but found unexpected end of string at character 1" },
        { "select(2, json.decode('[\"a\\\\q\"]'))",
            "Expected value but found invalid escape code at character 2" },
        { "select(2, json.decode('\"\\\\ud83d\"'))",
            "Expected value but found invalid unicode escape code at character 1" },
        { "select(2, json.decode('\"\\\\ud83d\\\\u0041\"'))",
            "Expected value but found invalid unicode escape code at character 1" },
        { "select(2, json.decode('\"\\\\ude00\"'))",
            "Expected value but found invalid unicode escape code at character 1" },
        { "select(2, json.decode('\"\\\\u12g4\"'))",
            "Expected value but found invalid unicode escape code at character 1" },
        { "select(2, json.decode('\"\\\\u12'))",
            "Expected value but found invalid unicode escape code at character 1" },
        { "select(2, json.decode('-'))", "Expected value but found invalid number at character 1" },
        { "select(2, json.decode('tru'))", "Expected value but found invalid token at character 1" },
        { "select(2, json.decode('\\0['))", "JSON parser does not support UTF-16 or UTF-32" },
        { "select(2, json.decode('[\\0'))", "JSON parser does not support UTF-16 or UTF-32" },
        // A zero byte ends the text.
        { "select(2, json.decode('[1]  \\0x'))", "nil" },
        { "select(2, json.decode('\"ab\\0cd\"'))",
            "Expected value but found unexpected end of string at character 1" },
    });
}

// The 1001st opening bracket is character 1001. Each '{"a":' takes 5 characters, so the 1001st
// brace is at 5 × 1000 + 1 = 5001. A maximum of 1 fails on the second bracket. With the limit at
// its maximum, 100000 brackets must still give a message string rather than a crash.
TEST_F(LuaJsonTest, DecodeNestingLimit)
{
    expectCases({
        { "type(json.decode(string.rep('[', 1000) .. string.rep(']', 1000)))", "table" },
        { "select(2, json.decode(string.rep('[', 1001) .. string.rep(']', 1001)))",
            "Found too many nested data structures (1001) at character 1001" },
        { "select(2, json.decode(string.rep('{\"a\":', 1001) .. '1' .. string.rep('}', 1001)))",
            "Found too many nested data structures (1001) at character 5001" },
        { "(function() local j = json.new() j.decode_max_depth(1) return select(2, j.decode('[[1]]')) end)()",
            "Found too many nested data structures (2) at character 2" },
        // A depth beyond what the Lua stack holds still fails cleanly.
        { "(function() local j = json.new() j.decode_max_depth(2147483647) "
          "return type(select(2, j.decode(string.rep('[', 100000)))) end)()",
            "string" },
    });
}

// With ratio 0, {[1] = 1, [20] = 2} is written as an array: "[1," plus 18 "null," plus "2]" = 3 +
// 90 + 2 = 95 characters. Every setter returns the current settings, so calling one with no
// arguments reads them. A string such as 'on' counts as true. The 'null' mode of
// encode_invalid_numbers writes infinities as null.
TEST_F(LuaJsonTest, Options)
{
    expectCases({
        { "(function() local j = json.new() j.encode_sparse_array(true) local s = j.encode({[1] = 'a', [20] "
          "= 'b'}) "
          "return s == '{\"1\":\"a\",\"20\":\"b\"}' or s == '{\"20\":\"b\",\"1\":\"a\"}' end)()",
            "true" },
        { "(function() local j = json.new() j.encode_sparse_array(false, 0) return j.encode({[1] = 1, [20] = "
          "2}):len() "
          "end)()",
            "95" },
        { "show(json.new().encode_sparse_array())", "false 2 10" },
        { "show(json.new().encode_sparse_array('on', 3, 4))", "true 3 4" },
        { "json.new().encode_max_depth()", "1000" },
        { "json.new().decode_max_depth(5)", "5" },
        { "json.new().encode_number_precision()", "14" },
        { "(function() local j = json.new() j.encode_number_precision(3) return j.encode(1/3) end)()",
            "0.333" },
        { "json.new().encode_keep_buffer()", "true" },
        { "json.new().encode_invalid_numbers()", "false" },
        { "json.new().encode_invalid_numbers('null')", "null" },
        { "(function() local j = json.new() j.encode_invalid_numbers(true) "
          "return j.encode({0/0, 1/0, -1/0}) end)()",
            "[NaN,Infinity,-Infinity]" },
        { "(function() local j = json.new() j.encode_invalid_numbers('null') return j.encode({1/0}) end)()",
            "[null]" },
        { "(function() local j = json.new() j.decode_invalid_numbers(false) return select(2, "
          "j.decode('0x10')) end)()",
            "Expected value but found invalid number at character 1" },
        { "(function() local j = json.new() j.decode_invalid_numbers('off') return select(2, "
          "j.decode('-inf')) end)()",
            "Expected value but found invalid number at character 1" },
        { "(function() local j = json.new() j.decode_invalid_numbers(false) return select(2, "
          "j.decode('[01]')) end)()",
            "Expected value but found invalid number at character 2" },
        { "(function() local j = json.new() j.decode_invalid_numbers(false) return select(2, j.decode('+1')) "
          "end)()",
            "Expected value but found invalid token at character 1" },
        { "(function() local j = json.new() j.decode_invalid_numbers(false) return j.decode('-0.5') end)()",
            "-0.5" },
        { "(function() local j = json.new() j.decode_lua_nil(false) return j.decode('[1,null]')[2] == j.null "
          "end)()",
            "true" },
        { "(function() local j = json.new() j.decode_lua_nil(false) return j.decode('null') == j.null end)()",
            "true" },
        // Each instance has its own configuration.
        { "(function() local j = json.new() j.encode_number_precision(2) return json.encode(1/3) end)()",
            "0.33333333333333" },
        // new() in the protected form is protected too.
        { "select(2, json.new().decode('{bad}'))",
            "Expected object key string but found invalid token at character 2" },
    });
}

// Bad option arguments raise rather than returning nil and a message. eval strips the chunk
// prefix, leaving "error: bad argument ...". The accepted ranges are: precision 1 to 14, decode
// depth 1 to 2147483647, sparse values 0 to 2147483647, and at most three sparse arguments.
TEST_F(LuaJsonTest, OptionArgumentErrors)
{
    expectCases({
        { "json.encode_number_precision(15)",
            "error: bad argument #1 to 'encode_number_precision' (expected integer between 1 and 14)" },
        { "json.encode_number_precision(0)",
            "error: bad argument #1 to 'encode_number_precision' (expected integer between 1 and 14)" },
        { "json.decode_max_depth(0)",
            "error: bad argument #1 to 'decode_max_depth' (expected integer between 1 and 2147483647)" },
        { "json.encode_sparse_array(true, -1)",
            "error: bad argument #2 to 'encode_sparse_array' (expected integer between 0 and 2147483647)" },
        { "json.encode_sparse_array(true, 1, 2, 3)",
            "error: bad argument #4 to 'encode_sparse_array' (found too many arguments)" },
        { "json.decode_lua_nil(true, true)",
            "error: bad argument #2 to 'decode_lua_nil' (found too many arguments)" },
        { "json.decode_lua_nil('maybe')",
            "error: bad argument #1 to 'decode_lua_nil' (invalid option 'maybe')" },
        { "json.encode_invalid_numbers('nan')",
            "error: bad argument #1 to 'encode_invalid_numbers' (invalid option 'nan')" },
    });
}

// The same four rows run with the buffer kept and not kept. 5000 characters plus two quotes give
// 5002. A short encode after a long one must not carry leftover text. Each '/' doubles to '\/', so
// one string is 6002 characters and the pair is 2 × 6002 + 3 = 12007. A failed encode must not
// leave partial output in front of the next one.
TEST_F(LuaJsonTest, BufferGrowsAndIsReusedOrNot)
{
    for (const char* keep : { "true", "false" }) {
        std::string prefix
            = std::string("(function() local j = json.new() j.encode_keep_buffer(") + keep + ") ";
        expectCases({
            { (prefix + "return j.encode(string.rep('x', 5000)):len() end)()").c_str(), "5002" },
            { (prefix + "j.encode(string.rep('x', 5000)) return j.encode('y') end)()").c_str(), "\"y\"" },
            { (prefix + "local s = string.rep('/', 3000) return j.encode({s, s}):len() end)()").c_str(),
                "12007" },
            { (prefix + "j.encode(print) return j.encode({1}) end)()").c_str(), "[1]" },
        });
    }
}

// The first row's JSON text holds an escaped newline; decoding turns it into a real newline, and
// encoding writes it back as \n. 123456789012 has 12 digits, within the default precision of 14,
// so it survives as an integer. Bytes 200 and 255 are passed through unescaped and come back the
// same.
TEST_F(LuaJsonTest, RoundTrip)
{
    expectCases({
        { "json.encode(json.decode('{\"k\":[1,2.5,\"s\\\\n\",true,{}]}'))",
            "{\"k\":[1,2.5,\"s\\n\",true,{}]}" },
        { "json.decode(json.encode(string.char(1, 2, 200, 255))) == string.char(1, 2, 200, 255)", "true" },
        { "json.decode(json.encode(123456789012))", "123456789012" },
    });
}

// Switches LC_NUMERIC to a locale whose decimal point is a comma: one compiled for the test when
// localedef is there, else an installed one. Restores the previous locale when it ends.
class CommaLocale {
public:
    // Tries a compiled locale first, then the installed ones. It records whether any succeeded, so
    // the test can skip when none did.
    CommaLocale()
    {
        // setlocale with a null name only queries. The result is copied into a string because
        // later setlocale calls may overwrite the returned buffer.
        const char* previous = std::setlocale(LC_NUMERIC, nullptr);
        m_saved = previous ? previous : "C";
        // A minimal locale source that defines only LC_NUMERIC, with ',' as the decimal point.
        m_folder.write("comma.src",
            "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\n"
            "END LC_NUMERIC\n");
        // timeout stops localedef after kEventWait and kills it 5 s later. timeout's exit status
        // is 124 when it timed out, and 137 (128 + 9) when the process was killed.
        const auto limit = lark::testing::kEventWait;
        std::string command = "timeout -k 5 " + std::to_string(limit.count()) + " localedef -c -i '"
            + (m_folder / "comma.src") + "' -f ANSI_X3.4-1968 '" + (m_folder / "xx_XX") + "' >/dev/null 2>&1";
        // system returns -1 when no shell could be started. Any other status goes on to try the
        // compiled locale even if localedef failed, and a failed setlocale then simply leaves
        // m_active false.
        const int status = std::system(command.c_str());
        if (status >= 0 && WIFEXITED(status) && (WEXITSTATUS(status) == 124 || WEXITSTATUS(status) == 137))
            ADD_FAILURE() << "localedef did not end within " << limit.count() << " s";
        if (status >= 0) {
            ::setenv("LOCPATH", m_folder.path().c_str(), 1);
            m_active = std::setlocale(LC_NUMERIC, "xx_XX") != nullptr;
            ::unsetenv("LOCPATH");
        }
        // Installed comma locales are tried in order, but only while nothing has taken effect yet.
        for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8" }) {
            if (!m_active)
                m_active = std::setlocale(LC_NUMERIC, name) != nullptr;
        }
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }
    bool active() const { return m_active; }

private:
    // Members are destroyed after the destructor body runs, so the locale files are removed only
    // once the saved locale is back.
    TemporaryFolder m_folder;
    std::string m_saved;
    bool m_active = false;
};

// Numbers keep "." whatever the C locale says.
TEST_F(LuaJsonTest, NumbersIgnoreTheLocale)
{
    CommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << "no locale with a decimal comma";
    // Proves that the C library now formats 0.5 as "0,5", so the expectations below really
    // exercise locale independence. Eight bytes is enough for that text.
    char text[8];
    std::snprintf(text, sizeof(text), "%g", 0.5);
    ASSERT_STREQ(text, "0,5");
    // '1,5' shows the comma read as a token, not as a decimal point: decoding stops after 1 and
    // reports T_COMMA at character 2. The 42-digit fraction is longer than the conversion's local
    // buffer.
    expectCases({
        { "json.new().encode(0.5)", "0.5" },
        { "json.new().encode({[1.25] = -2.5e-7})", "{\"1.25\":-2.5e-07}" },
        { "json.new().decode('[0.25]')[1] * 4", "1" },
        { "json.new().decode('-1.5e2')", "-150" },
        { "json.new().decode('1.5e300') > 1e300", "true" },
        { "json.new().decode('0x1A')", "26" },
        // Longer than the conversion's local buffer.
        { "json.new().decode('0.' .. string.rep('0', 40) .. '1') * 1e41", "1" },
        { "select(2, json.new().decode('[1.5,]'))", "Expected value but found T_ARR_END at character 6" },
        { "select(2, json.new().decode('1,5'))", "Expected the end but found T_COMMA at character 2" },
    });
}

} // namespace
