// RapidXml.load and its module, from Lua through the host's engine.

#include "../bindings/LuaBindingFixture.h"

#include "client/XmlParser.h"

#include <gtest/gtest.h>

#include <string>

using lark::testing::ScriptCase;

namespace {

// Runs the Lua module against the host's engine, with xmlCore exposed as a global for the tests
// that compare module tables.
class XmlModuleTest : public lark::testing::LuaBindingTest {
protected:
    // dump turns a parsed table into one comparable string, so each expectation can be written as
    // text.
    void SetUp() override
    {
        lark::testing::LuaBindingTest::SetUp();
        luaopen_xml_core(L);
        lua_setglobal(L, "xmlCore");
        // dump(t): the table as text, fields sorted, children in order.
        ASSERT_EQ(run("function dump(t)\n"
                      "  if type(t) ~= 'table' then return tostring(t) end\n"
                      "  local keys = {}\n"
                      "  for k in pairs(t) do if type(k) == 'string' then keys[#keys + 1] = k end end\n"
                      "  table.sort(keys)\n"
                      "  local parts = {}\n"
                      "  for _, k in ipairs(keys) do parts[#parts + 1] = k .. '=' .. t[k] end\n"
                      "  for i = 1, #t do parts[#parts + 1] = '[' .. i .. ']' .. dump(t[i]) end\n"
                      "  return '{' .. table.concat(parts, ' ') .. '}'\n"
                      "end"),
            "");
    }

    std::string load(const std::string& xml)
    {
        // The XML is handed over through the global text with an explicit length, so embedded NUL
        // bytes reach Lua intact.
        lua_pushlstring(L, xml.data(), xml.size());
        lua_setglobal(L, "text");
        // load returns the dumped result, or "nil" when nothing was parsed.
        return eval("return dump(RapidXml.load(text))");
    }

    // The error message of loading the text, or "" when it loads.
    std::string loadError(const std::string& xml)
    {
        lua_pushlstring(L, xml.data(), xml.size());
        lua_setglobal(L, "text");
        return run("RapidXml.load(text)");
    }
};

TEST_F(XmlModuleTest, ElementsBecomeTables)
{
    // The cases show the rules: an attribute named xml replaces the element name, a repeated
    // attribute keeps its last value, only the first root element is kept, comments vanish, and
    // input with no element gives nil.
    const struct {
        std::string xml;
        const char* table;
    } cases[] = {
        { "<a/>", "{xml=a}" },
        { "<item id='3' name='Sword'>Sharp<gem a='1'/>end</item>", "{id=3 name=Sword xml=item [1]Sharp [2]{a=1 xml=gem} [3]end}" },
        { "<a>x &amp; y</a>", "{xml=a [1]x & y}" },
        { "<a> x </a>", "{xml=a [1] x }" },
        { "<a><![CDATA[<b>]]></a>", "{xml=a [1]<b>}" },
        { "<a><!-- c --><b/></a>", "{xml=a [1]{xml=b}}" },
        { "<a xml='q'/>", "{xml=q}" },
        { "<a b='1' b='2'/>", "{b=2 xml=a}" },
        { "<?xml version='1.0'?><r/>", "{xml=r}" },
        { "<!DOCTYPE r [ <!ELEMENT r ANY> ]><r/>", "{xml=r}" },
        { "<r/><s/>", "{xml=r}" },
        { "<a b=\"x>y\"/>", "{b=x>y xml=a}" },
        { "", "nil" },
        { "  \n ", "nil" },
        { "<!-- only a comment -->", "nil" },
        { std::string("<a>x</a>\0<b/>", 13), "{xml=a [1]x}" }, // a NUL ends the text
    };
    for (const auto& c : cases)
        EXPECT_EQ(load(c.xml), c.table) << c.xml;
}

TEST_F(XmlModuleTest, BadInputRaisesLoadErrorsAtTheCaller)
{
    // Each error is raised at the calling line, so it carries the caller's "t:1:" prefix and the
    // function name.
    const ScriptCase cases[] = {
        { "RapidXml.load('<a>')", "t:1: load: " },
        { "RapidXml.load('<a></b')", "t:1: load: " },
        { "RapidXml.load(RapidXml.new())", "t:1: load: expected string, found userdata" },
        { "RapidXml.load({})", "t:1: load: expected string, found table" },
        { "RapidXml.load()", "t:1: load: expected string, found no value" },
        { "RapidXml.load(12)", "t:1: load: expected <" },
        { "RapidXml.new('x')", "t:1: new: expected number, found string" },
        { "RapidXml.__gc(1)", "t:1: __gc: expected xml.Parser, found number" },
        { "RapidXml.__tostring({})", "t:1: expected xml.Parser, found table" },
    };
    for (const auto& c : cases) {
        const std::string error = run(c.script);
        // Only the expected prefix is compared, because the parser's own wording after "load: " is
        // left open for malformed markup.
        EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << c.script << " -> " << error;
    }
}

TEST_F(XmlModuleTest, NestingIsLimitedBeforeParsing)
{
    // Builds depth opening tags, the inner text, then as many closing tags.
    auto nested = [](int depth, const std::string& inside) {
        std::string xml;
        for (int i = 0; i < depth; ++i)
            xml += "<a>";
        xml += inside;
        for (int i = 0; i < depth; ++i)
            xml += "</a>";
        return xml;
    };
    // Exactly 1000 levels is still accepted.
    EXPECT_EQ(loadError(nested(1000, "")), "");
    // text still holds the 1000-level document, so descending 999 times reaches the innermost
    // element, which has no children.
    EXPECT_EQ(eval("local t = RapidXml.load(text) for i = 1, 999 do t = t[1] end return t.xml, t[1]"), "a nil");
    const std::string deep = loadError(nested(1001, ""));
    EXPECT_NE(deep.find("load: the elements nest deeper than 1000 levels"), std::string::npos) << deep;
    // Far deeper input is refused with the same message as one level over the limit.
    EXPECT_NE(loadError(nested(200000, "")).find("deeper than 1000"), std::string::npos);
    // Siblings, self-closed elements and markup that opens nothing do not add up.
    std::string wide;
    // Each repetition holds a '<' inside a comment, a CDATA section, a processing instruction and
    // an attribute value, plus a self-closed element and a closed pair. None of them adds depth,
    // so 900 levels plus all of this still loads.
    for (int i = 0; i < 3000; ++i)
        wide += "<b/><!-- <c> --><![CDATA[<d>]]><?p <e> ?><f g='<h>'></f>";
    EXPECT_EQ(loadError(nested(900, wide)), "");
}

TEST_F(XmlModuleTest, ParserObjectsAndTheModuleTable)
{
    // The module table is reachable both as xmlCore.Parser and through package.loaded.
    EXPECT_EQ(eval("return xmlCore.Parser == RapidXml, package.loaded.RapidXml == RapidXml"), "true true");
    // The parser's metatable holds no functions of RapidXml: they are called with a dot.
    EXPECT_EQ(eval("local p = RapidXml.new() return type(p), getmetatable(p).load"), "userdata nil");
    // Only the fixed prefix of the tostring text is compared, since the rest varies from object to
    // object.
    EXPECT_EQ(eval("return RapidXml.__tostring(RapidXml.new(2)):sub(1, 12)"), "xml.Parser: ");
    // A second __gc frees nothing more; deleted answers only for a record whose object is gone.
    EXPECT_EQ(eval("local p = RapidXml.new(1) RapidXml.__gc(p) RapidXml.__gc(p) return RapidXml.deleted(p), "
                   "RapidXml.deleted({}), RapidXml.deleted(3), RapidXml.deleted({ super = p })"),
        "false false false false");
    // Dropping a parser and collecting twice must finish without error; the returned 1 shows the
    // script ran to its end.
    EXPECT_EQ(eval("local p = RapidXml.new() p = nil collectgarbage() collectgarbage() return 1"), "1");
}

TEST_F(XmlModuleTest, ParserTypesTrimOrLeaveTheText)
{
    const struct {
        xml::Parser::Type type;
        const char* xml;
        const char* table;
    } cases[] = {
        { xml::Parser::TypeDefault, "<a>  x &lt; y  </a>", "{xml=a [1]  x < y  }" },
        { xml::Parser::TypeTrimWhitespace, "<a>  x &lt; y  </a>", "{xml=a [1]x < y}" },
        { xml::Parser::TypeNonDestructive, "<a k='v'>  x &lt; y  </a>", "{k=v xml=a [1]  x &lt; y  }" },
    };
    for (const auto& c : cases) {
        // Each parser type is used directly from C++, without the Lua constructor.
        xml::Parser parser(c.type);
        lua_settop(L, 0);
        lua_pushstring(L, c.xml);
        // load reads the string on top of the stack and leaves one result there.
        ASSERT_EQ(parser.load(L), 1);
        lua_getglobal(L, "dump");
        // dump is moved below the result so that lua_call passes the result to it as the argument.
        lua_insert(L, -2);
        lua_call(L, 1, 1);
        EXPECT_STREQ(lua_tostring(L, -1), c.table) << c.type;
        lua_settop(L, 0);
    }
}

} // namespace
