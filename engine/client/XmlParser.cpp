#include "client/XmlParser.h"

#include "client/DubRuntime.h"

#include <lauxlib.h>
#include <lua.h>
#include <rapidxml/rapidxml.hpp>

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

const char* const kTypeName = "xml.Parser";

// An owned, writable copy of a text for in-place parsing: up to its first NUL, then NULs.
class String {
public:
    String(const char* text, unsigned long length) : data(new (std::nothrow) char[length])
    {
        if (!data || length == 0)
            return;
        const size_t copied = strnlen(text, length);
        std::memcpy(data, text, copied);
        std::memset(data + copied, 0, length - copied);
    }
    ~String() { delete[] data; }
    String(const String&) = delete;
    String& operator=(const String&) = delete;

    char* data;
};

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Skips to just after the end marker, or to the end of the text.
const char* skipPast(const char* text, const char* end)
{
    const char* found = std::strstr(text, end);
    return found ? found + std::strlen(end) : text + std::strlen(text);
}

// Whether the elements of the zero-terminated text nest deeper than limit, counted as the parser
// descends: comments, CDATA, declarations, processing instructions and quoted attribute values are
// skipped. Checked before parsing, since the parser recurses once per level.
bool nestsDeeperThan(const char* text, int limit)
{
    int depth = 0;
    const char* p = text;
    while (*p) {
        if (*p != '<') {
            ++p;
            continue;
        }
        if (startsWith(p, "<!--")) {
            p = skipPast(p + 4, "-->");
        } else if (startsWith(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
        } else if (startsWith(p, "<?")) {
            p = skipPast(p + 2, "?>");
        } else if (startsWith(p, "<!")) {
            // Declarations such as a document type, with a bracketed internal subset.
            int brackets = 0;
            for (p += 2; *p && (brackets > 0 || *p != '>'); ++p)
                brackets += *p == '[' ? 1 : (*p == ']' && brackets > 0 ? -1 : 0);
            if (*p)
                ++p;
        } else if (p[1] == '/') {
            depth = depth > 0 ? depth - 1 : 0;
            p = skipPast(p + 2, ">");
        } else {
            if (++depth > limit)
                return true;
            char previous = 0;
            for (++p; *p && *p != '>'; ++p) {
                if (*p == '"' || *p == '\'') {
                    const char* close = std::strchr(p + 1, *p);
                    p = close ? close : p + std::strlen(p) - 1;
                }
                previous = *p;
            }
            if (*p == '>') {
                if (previous == '/')
                    --depth;
                ++p;
            }
        }
    }
    return false;
}

void pushText(lua_State* L, const char* text, size_t size)
{
    if (text)
        lua_pushlstring(L, text, size);
    else
        lua_pushstring(L, "");
}

} // namespace

// Converts one element and its children into a new table on the stack.
static void parseDom(lua_State* L, rapidxml::xml_node<char>* node)
{
    luaL_checkstack(L, 4, "load: the document nests too deeply");
    lua_newtable(L);
    lua_pushstring(L, "xml");
    pushText(L, node->name(), node->name_size());
    lua_rawset(L, -3);
    for (rapidxml::xml_attribute<char>* a = node->first_attribute(); a; a = a->next_attribute()) {
        pushText(L, a->name(), a->name_size());
        pushText(L, a->value(), a->value_size());
        lua_rawset(L, -3);
    }
    int index = 0;
    for (rapidxml::xml_node<char>* child = node->first_node(); child; child = child->next_sibling()) {
        switch (child->type()) {
        case rapidxml::node_element:
            parseDom(L, child);
            lua_rawseti(L, -2, ++index);
            break;
        case rapidxml::node_data:
        case rapidxml::node_cdata:
            pushText(L, child->value(), child->value_size());
            lua_rawseti(L, -2, ++index);
            break;
        default:
            break;
        }
    }
}

namespace xml {

int Parser::load(lua_State* L)
{
    unsigned long length = 0;
    const char* text = dub::checklstring(L, 1, &length);
    std::unique_ptr<String> copy;
    char* parsed = const_cast<char*>(text);
    if (type != TypeNonDestructive) {
        copy = std::make_unique<String>(text, length + 1);
        if (!copy->data)
            return 0;
        parsed = copy->data;
    }
    if (nestsDeeperThan(parsed, kMaxDepth))
        throw dub::Exception("the elements nest deeper than %d levels", kMaxDepth);
    auto document = std::make_unique<rapidxml::xml_document<char>>();
    try {
        if (type == TypeTrimWhitespace)
            document->parse<rapidxml::parse_trim_whitespace>(parsed);
        else if (type == TypeNonDestructive)
            document->parse<rapidxml::parse_non_destructive>(parsed);
        else
            document->parse<rapidxml::parse_default>(parsed);
    } catch (const std::exception&) {
        throw;
    } catch (...) {
        throw dub::Exception("Unknown exception");
    }
    rapidxml::xml_node<char>* root = document->first_node();
    while (root && root->type() != rapidxml::node_element)
        root = root->next_sibling();
    if (!root) {
        lua_pushnil(L);
        return 1;
    }
    parseDom(L, root);
    return 1;
}

} // namespace xml

namespace {

// Each function runs its native part under a handler for C++ exceptions and raises the message only
// after the handler has ended. Only standard exceptions are caught there, so Lua's own errors pass.
int raise(lua_State* L, const std::string& message)
{
    lua_pushlstring(L, message.data(), message.size());
    return dub::error(L);
}

int Parser_Parser(lua_State* L)
{
    std::string message;
    xml::Parser* parser = nullptr;
    try {
        const int type = lua_gettop(L) >= 1 ? dub::checkint(L, 1) : 0;
        parser = new xml::Parser(
            type == 1 ? xml::Parser::TypeTrimWhitespace : type == 2 ? xml::Parser::TypeNonDestructive : xml::Parser::TypeDefault);
    } catch (const std::exception& e) {
        message = std::string("new: ") + e.what();
    }
    if (!parser)
        return raise(L, message);
    dub::pushudata(L, parser, kTypeName, true);
    return 1;
}

int Parser__Parser(lua_State* L)
{
    std::string message;
    try {
        dub::UserData* self = dub::checksdata_d(L, 1, kTypeName);
        if (self->gc) {
            delete static_cast<xml::Parser*>(self->ptr);
            self->gc = false;
        }
    } catch (const std::exception& e) {
        message = std::string("__gc: ") + e.what();
    }
    return message.empty() ? 0 : raise(L, message);
}

int Parser_load(lua_State* L)
{
    std::string message;
    try {
        xml::Parser parser(xml::Parser::TypeDefault);
        return parser.load(L);
    } catch (const std::exception& e) {
        message = std::string("load: ") + e.what();
    }
    return raise(L, message);
}

int Parser___tostring(lua_State* L)
{
    dub::UserData* self = dub::checksdata_n(L, 1, kTypeName);
    lua_pushfstring(L, "xml.Parser: %p", self->ptr);
    return 1;
}

int Parser_deleted(lua_State* L)
{
    return dub::isDeleted(L);
}

/* lbind
# XML documents as Lua tables.
table RapidXml
    load(string text) -> table  # the root element as {xml = its name, [attribute] = value, ...,
        # [1..n] = its child elements and texts}; nil for a document without one
    new(number type = 0) -> userdata  # a parser: 0 default, 1 trims white space, 2 leaves the text as
        # it is; Lua frees it when it collects it
    deleted(userdata parser) -> boolean
    __gc(userdata parser)  # frees a parser that new made
    __tostring(userdata parser) -> string
*/

const luaL_Reg kParserFunctions[] = {
    { "new", Parser_Parser },
    { "__gc", Parser__Parser },
    { "load", Parser_load },
    { "__tostring", Parser___tostring },
    { "deleted", Parser_deleted },
    { nullptr, nullptr },
};

const luaL_Reg kModuleFunctions[] = {
    { nullptr, nullptr },
};

} // namespace

int luaopen_xml_Parser(lua_State* L)
{
    luaL_register(L, "RapidXml", kParserFunctions);
    // A parser the script made is freed when Lua collects it (the owned flag prevents a second free).
    luaL_newmetatable(L, kTypeName);
    lua_pushcfunction(L, Parser__Parser);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
    return 1;
}

int luaopen_xml_core(lua_State* L)
{
    lua_newtable(L);
    dub::fregister(L, kModuleFunctions);
    luaopen_xml_Parser(L);
    lua_setfield(L, -2, "Parser");
    return 1;
}
