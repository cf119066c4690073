#pragma once
// The XML-to-table module: RapidXml.load(text) turns the first element of an XML text into nested
// Lua tables (field "xml" the element name, attributes by name, children and texts by position).

struct lua_State;

namespace xml {

class Parser {
public:
    enum Type {
        TypeDefault = 0, // a private copy, entities translated, texts as they stand
        TypeTrimWhitespace = 1, // a private copy, texts trimmed
        TypeNonDestructive = 2, // the caller's text in place, no entity translation
    };

    // The deepest element nesting a text may have.
    static const int kMaxDepth = 1000;

    explicit Parser(Type type = TypeDefault) : type(type) { }
    ~Parser() = default;

    // Parses the string at stack index 1 and pushes the table of its first element (nil when it has
    // none); returns 0 without pushing when the private copy cannot be made. Bad input throws.
    int load(lua_State* L);

    Type type;
};

} // namespace xml

// The module table with its field "Parser"; also registers the global RapidXml.
int luaopen_xml_core(lua_State* L);
// Registers the global RapidXml and leaves it pushed.
int luaopen_xml_Parser(lua_State* L);
