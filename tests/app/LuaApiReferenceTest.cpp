// The Lua API reference, docs/lua-api.md: the page in the tree is what the generator writes, it names
// every engine call of the samples and everything the host's Lua state offers, and a declaration the
// generator cannot read stops it with the file and the line.

#include "GLTestSetup.h"
#include "StartBundle.h"
#include "StepUntil.h"
#include "TemporaryFolder.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

// Its own namespace: the unity build puts this file beside others with helpers of the same names.
namespace {
namespace apireference {

const char kWriteAgain[] = "cmake --build build --target lua_api_reference";

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs a shell command, its standard error with its standard output; the exit status in status.
// A command still running after the limit is ended, and the test fails.
std::string runCommand(
    const std::string& command, int& status, std::chrono::seconds limit = lark::testing::kEventWait)
{
    std::string out;
    const std::string bounded = "timeout -k 5 " + std::to_string(limit.count()) + " " + command;
    FILE* pipe = popen((bounded + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    char buffer[4096];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, read);
    status = pclose(pipe);
    // timeout's status for a command it ended.
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 124 || WEXITSTATUS(status) == 137))
        ADD_FAILURE() << command << " did not end within " << limit.count() << " s";
    return out;
}

std::string identifierAt(const std::string& text, size_t at)
{
    size_t end = at;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
        ++end;
    return text.substr(at, end - at);
}

// What the page names: the members of each class, table and module with its base classes, the names
// of every class's methods, and the global functions and constants.
class ApiReference {
public:
    explicit ApiReference(const std::string& page)
    {
        std::istringstream lines(page);
        std::string line, owner;
        while (std::getline(lines, line)) {
            if (line.rfind("### ", 0) == 0) {
                owner = line.substr(4);
                m_members[owner];
            } else if (line.rfind("## ", 0) == 0) {
                owner.clear();
            } else if (!owner.empty() && line.rfind("Base classes: ", 0) == 0) {
                for (size_t at = line.find('['); at != std::string::npos; at = line.find('[', at + 1))
                    m_bases[owner].push_back(line.substr(at + 1, line.find(']', at) - at - 1));
            } else if (line.rfind("- `", 0) == 0) {
                addEntry(owner, line.substr(3, line.find('`', 3) - 3));
            }
        }
    }

    bool hasOwner(const std::string& name) const { return m_members.count(name) != 0; }
    bool hasGlobal(const std::string& name) const { return m_globals.count(name) != 0 || hasOwner(name); }
    bool hasMethod(const std::string& name) const { return m_methods.count(name) != 0; }

    // Of the class, table or module, or of one of its bases; "()" is the call form of a class.
    bool hasMember(const std::string& owner, const std::string& name) const
    {
        std::vector<std::string> chain { owner };
        auto bases = m_bases.find(owner);
        if (bases != m_bases.end())
            chain.insert(chain.end(), bases->second.begin(), bases->second.end());
        for (const std::string& link : chain) {
            auto members = m_members.find(link);
            if (members != m_members.end() && members->second.count(name))
                return true;
        }
        return false;
    }

private:
    // An entry: NAME(...) or NAME = V at the top; obj:NAME, obj.NAME, OWNER:NAME, OWNER.NAME or
    // OWNER(...) under an owner.
    void addEntry(const std::string& owner, const std::string& entry)
    {
        if (owner.empty()) {
            m_globals.insert(identifierAt(entry, 0));
            return;
        }
        std::string rest;
        if (entry.rfind("obj", 0) == 0 && (entry[3] == ':' || entry[3] == '.')) {
            rest = entry.substr(3);
        } else if (entry.rfind(owner, 0) == 0) {
            rest = entry.substr(owner.size());
        }
        if (rest.empty())
            return;
        if (rest[0] == '(') {
            m_members[owner].insert("()");
            return;
        }
        const std::string name = identifierAt(rest, 1);
        m_members[owner].insert(name);
        if (rest[0] == ':' && entry.rfind("obj", 0) == 0)
            m_methods.insert(name);
    }

    std::map<std::string, std::set<std::string>> m_members;
    std::map<std::string, std::vector<std::string>> m_bases;
    std::set<std::string> m_methods;
    std::set<std::string> m_globals;
};

ApiReference readPage()
{
    return ApiReference(readFile(std::string(LARK_SOURCE_DIR) + "/docs/lua-api.md"));
}

struct LuaToken {
    std::string text; // "<string>" and "<number>" stand for literals
    int line;
    bool identifier;
};

// The tokens of Lua source, comments left out.
std::vector<LuaToken> luaTokens(const std::string& source)
{
    std::vector<LuaToken> tokens;
    int line = 1;
    size_t i = 0;
    const size_t n = source.size();
    auto at = [&](size_t k) { return k < n ? source[k] : '\0'; };
    // A long bracket at i ("[[", "[==["): skips past its close and returns true.
    auto skipLongBracket = [&]() {
        size_t k = i + 1;
        while (at(k) == '=')
            ++k;
        if (at(i) != '[' || at(k) != '[')
            return false;
        const std::string close = "]" + std::string(k - i - 1, '=') + "]";
        size_t end = source.find(close, k + 1);
        end = end == std::string::npos ? n : end + close.size();
        line += static_cast<int>(
            std::count(source.begin() + static_cast<long>(i), source.begin() + static_cast<long>(end), '\n'));
        i = end;
        return true;
    };
    while (i < n) {
        const char c = source[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '-' && at(i + 1) == '-') {
            i += 2;
            if (!skipLongBracket())
                while (i < n && source[i] != '\n')
                    ++i;
        } else if (c == '[' && (at(i + 1) == '[' || at(i + 1) == '=')) {
            const int first = line;
            if (!skipLongBracket()) {
                tokens.push_back({ "[", line, false });
                ++i;
            } else {
                tokens.push_back({ "<string>", first, false });
            }
        } else if (c == '"' || c == '\'') {
            for (++i; i < n && source[i] != c && source[i] != '\n'; ++i)
                if (source[i] == '\\')
                    ++i;
            ++i;
            tokens.push_back({ "<string>", line, false });
        } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && std::isdigit(at(i + 1)))) {
            while (i < n
                && (std::isalnum(static_cast<unsigned char>(source[i])) || source[i] == '.'
                    || ((source[i] == '-' || source[i] == '+') && (at(i - 1) == 'e' || at(i - 1) == 'E'))))
                ++i;
            tokens.push_back({ "<number>", line, false });
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const std::string word = identifierAt(source, i);
            tokens.push_back({ word, line, true });
            i += word.size();
        } else {
            static const char* const kLong[] = { "...", "..", "==", "~=", "<=", ">=" };
            std::string symbol(1, c);
            for (const char* candidate : kLong)
                if (source.compare(i, std::char_traits<char>::length(candidate), candidate) == 0) {
                    symbol = candidate;
                    break;
                }
            tokens.push_back({ symbol, line, false });
            i += symbol.size();
        }
    }
    return tokens;
}

// The engine names a Lua file uses that the page does not have, as "file:line: name".
std::vector<std::string> namesMissingFrom(
    const ApiReference& page, const std::string& path, const std::string& shown)
{
    static const std::set<std::string> kKeywords
        = { "and", "break", "do", "else", "elseif", "end", "false", "for", "function", "if", "in", "local",
              "nil", "not", "or", "repeat", "return", "then", "true", "until", "while" };
    // Lua's own; print is the host's, which the page has.
    static const std::set<std::string> kLua = { "assert", "collectgarbage", "dofile", "error", "getfenv",
        "getmetatable", "ipairs", "load", "loadfile", "loadstring", "module", "next", "pairs", "pcall",
        "rawequal", "rawget", "rawset", "require", "select", "setfenv", "setmetatable", "tonumber",
        "tostring", "type", "unpack", "xpcall", "_G", "_VERSION", "coroutine", "debug", "io", "math", "os",
        "package", "string", "table", "self" };
    const std::vector<LuaToken> tokens = luaTokens(readFile(path));
    auto text = [&tokens](size_t k) { return k < tokens.size() ? tokens[k].text : std::string(); };
    auto identifier = [&tokens](size_t k) { return k < tokens.size() && tokens[k].identifier; };

    // What the file itself names: locals, parameters, loop variables and the functions it defines.
    std::set<std::string> own;
    for (size_t k = 0; k < tokens.size(); ++k) {
        size_t first = 0;
        if (text(k) == "local" || text(k) == "for")
            first = text(k + 1) == "function" ? k + 2 : k + 1;
        else if (text(k) == "function" && identifier(k + 1) && text(k + 2) == "(")
            own.insert(text(k + 1));
        if (text(k) == "function") {
            size_t open = k + 1;
            while (open < tokens.size() && text(open) != "(")
                ++open;
            first = open + 1;
        }
        for (size_t j = first; first && identifier(j); j += 2) {
            own.insert(text(j));
            if (text(j + 1) != ",")
                break;
        }
    }

    std::vector<std::string> missing;
    auto need = [&](bool found, size_t k, const std::string& name) {
        if (!found)
            missing.push_back(shown + ":" + std::to_string(tokens[k].line) + ": " + name);
    };
    for (size_t k = 0; k < tokens.size(); ++k) {
        const std::string name = text(k);
        const std::string next = text(k + 1);
        const bool method = next == ":" && identifier(k + 2) && text(k + 3) == "(";
        if ((name == ")" || name == "]") && method) {
            need(page.hasMethod(text(k + 2)), k, "...:" + text(k + 2));
            continue;
        }
        if (!identifier(k) || kKeywords.count(name) || text(k - 1) == "." || text(k - 1) == ":")
            continue;
        const bool variable = own.count(name) || kLua.count(name);
        if (method) {
            const std::string member = text(k + 2);
            if (variable)
                need(page.hasMethod(member), k, name + ":" + member);
            else
                need(page.hasMember(name, member), k, name + ":" + member);
        } else if (variable || next == "=") {
            continue; // a variable of the file, or a field named in a table constructor
        } else if (next == "." && identifier(k + 2)) {
            need(page.hasMember(name, text(k + 2)), k, name + "." + text(k + 2));
        } else if (next == "(" && page.hasOwner(name)) {
            need(page.hasMember(name, "()"), k, name + "(...)");
        } else {
            need(page.hasGlobal(name), k, name);
        }
    }
    return missing;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A name of the host's Lua state, "NAME" or "OWNER.MEMBER", in the page.
bool pageHas(const ApiReference& page, const std::string& name)
{
    const size_t dot = name.find('.');
    return dot == std::string::npos ? page.hasGlobal(name)
                                    : page.hasMember(name.substr(0, dot), name.substr(dot + 1));
}

// What to do about the names that docs/lua-api.md lacks: those the declarations give (the page the build
// writes has them) only need the page written again; the others are written by hand and undeclared.
std::string adviceOnMissing(const ApiReference& written, const std::vector<std::string>& missing)
{
    std::vector<std::string> declared, undeclared;
    for (const std::string& name : missing)
        (pageHas(written, name) ? declared : undeclared).push_back(name);
    std::string advice;
    if (!declared.empty())
        advice += "not in docs/lua-api.md, though declared: write the page again with\n    "
            + std::string(kWriteAgain) + "\n" + joined(declared);
    if (!undeclared.empty())
        advice
            += "not in docs/lua-api.md: declare what is written by hand in a /* lbind block beside its code "
               "(bindings/lbindgen.py says how), then write the page again with\n    "
            + std::string(kWriteAgain) + "\n" + joined(undeclared);
    return advice;
}

TEST(LuaApiReference, IsWhatTheDeclarationsGive)
{
    const std::string inTree = readFile(std::string(LARK_SOURCE_DIR) + "/docs/lua-api.md");
    const std::string written = readFile(LARK_LUA_API_REFERENCE);
    ASSERT_FALSE(written.empty()) << LARK_LUA_API_REFERENCE << " is missing: the build writes it";
    if (inTree == written)
        return;
    std::istringstream a(inTree), b(written);
    std::string lineA, lineB;
    int line = 1;
    while (std::getline(a, lineA) && std::getline(b, lineB) && lineA == lineB)
        ++line;
    ADD_FAILURE() << "docs/lua-api.md is not what the declarations give (line " << line << ": \"" << lineA
                  << "\", written \"" << lineB << "\"); write it again with\n    " << kWriteAgain;
}

// The anchors of a Markdown page's headings, as the renderer makes them: lower case, spaces as '-',
// other marks left out, a repeated one with -1, -2 ... behind it.
std::set<std::string> headingAnchors(const std::string& page)
{
    std::set<std::string> anchors;
    std::map<std::string, int> repeats;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        const size_t marks = line.find_first_not_of('#');
        if (marks == 0 || marks == std::string::npos || line[marks] != ' ')
            continue;
        std::string anchor;
        for (const char c : line.substr(marks + 1)) {
            const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (std::isalnum(static_cast<unsigned char>(lower)) || lower == '_' || lower == '-')
                anchor += lower;
            else if (lower == ' ')
                anchor += '-';
        }
        const int seen = repeats[anchor]++;
        anchors.insert(seen ? anchor + "-" + std::to_string(seen) : anchor);
    }
    return anchors;
}

// The anchors that a page's links to target ("target#anchor" in a link) name, as "file:line: #anchor".
std::vector<std::pair<std::string, std::string>> linksInto(
    const std::string& text, const std::string& target, const std::string& shown)
{
    std::vector<std::pair<std::string, std::string>> links;
    const std::string opening = "](" + target + "#";
    std::istringstream lines(text);
    int number = 1;
    for (std::string line; std::getline(lines, line); ++number)
        for (size_t at = line.find(opening); at != std::string::npos; at = line.find(opening, at + 1)) {
            const size_t start = at + opening.size();
            links.emplace_back(
                shown + ":" + std::to_string(number), line.substr(start, line.find(')', start) - start));
        }
    return links;
}

// Every anchor that the guide and the README link to in the page, and every link of the page to itself,
// is one of its headings'.
TEST(LuaApiReference, LinksIntoThePageFindTheirHeadings)
{
    const std::string source = LARK_SOURCE_DIR;
    const std::string page = readFile(source + "/docs/lua-api.md");
    const std::set<std::string> anchors = headingAnchors(page);
    ASSERT_TRUE(anchors.count("lknode") && anchors.count("constants-touch-modes")) << page.substr(0, 200);
    auto links
        = linksInto(readFile(source + "/docs/writing-a-game.md"), "lua-api.md", "docs/writing-a-game.md");
    const auto fromReadme = linksInto(readFile(source + "/README.md"), "docs/lua-api.md", "README.md");
    const auto own = linksInto(page, "", "docs/lua-api.md");
    links.insert(links.end(), fromReadme.begin(), fromReadme.end());
    EXPECT_GT(links.size(), 3u);
    EXPECT_GT(own.size(), 1000u);
    links.insert(links.end(), own.begin(), own.end());
    std::vector<std::string> broken;
    for (const auto& [where, anchor] : links)
        if (!anchors.count(anchor))
            broken.push_back(where + ": #" + anchor);
    EXPECT_TRUE(broken.empty()) << "links to no heading of docs/lua-api.md:\n" << joined(broken);
    // The check itself: a heading's anchor, a repeated heading's and one that no heading has.
    const std::set<std::string> fixture = headingAnchors("## A b\n\n### A b\n\n#### Constants: x (y)\n#no\n");
    EXPECT_EQ(fixture, (std::set<std::string> { "a-b", "a-b-1", "constants-x-y" }));
}

// Every class, function, method and constant of the engine that the example game and the starter
// game use is in the page.
TEST(LuaApiReference, NamesEveryEngineCallOfTheSamples)
{
    const ApiReference page = readPage();
    ASSERT_TRUE(page.hasMember("LKSprite", "create") && page.hasMember("LKSprite", "addChild")
        && page.hasMember("LKSize", "()") && page.hasMethod("setString") && page.hasGlobal("NODE_EVENT"));
    std::vector<std::string> missing;
    int files = 0;
    for (const char* sample : { "samples/crates/src", "samples/starter/src" }) {
        const std::string folder = std::string(LARK_SOURCE_DIR) + "/" + sample;
        std::vector<std::string> paths;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".lua")
                paths.push_back(entry.path().filename().string());
        std::sort(paths.begin(), paths.end());
        for (const std::string& name : paths) {
            const std::vector<std::string> found
                = namesMissingFrom(page, folder + "/" + name, std::string(sample) + "/" + name);
            missing.insert(missing.end(), found.begin(), found.end());
            ++files;
        }
    }
    EXPECT_GT(files, 10);
    EXPECT_TRUE(missing.empty()) << "not in docs/lua-api.md:\n" << joined(missing);
}

// The check itself: a name the page lacks is reported with its file and line, whatever form it takes;
// names of the file, Lua's own and those in comments and strings are not.
TEST(LuaApiReference, SampleCheckReportsWhatThePageLacks)
{
    const ApiReference page(
        "## Module\n\nGlobal functions:\n\n- `lkp(number x, number y) -> LKPoint`\n\nConstants:\n\n"
        "- `NODE_EVENT = 0`\n\n### LKNode\n\nMethods:\n\n- `obj:addChild(LKNode child)`\n\n"
        "### LKSprite\n\nBase classes: [LKNode](#lknode).\n\nClass functions:\n\n"
        "- `LKSprite:create(string file) -> LKSprite`\n\nConstructors:\n\n- `LKSprite(string file)`\n");
    TemporaryFolder folder;
    const std::string script = folder.write("game.lua",
        "-- LKMissing:create() in a comment\n"
        "local s = LKSprite:create('LKMissing:create()')\n"
        "s:addChild(LKSprite('x')) s:addChild(lkp(1, 2))\n"
        "local function helper(event) return event.name, string.format('%d', NODE_EVENT) end\n"
        "LKSprite:addChild(s) LKSprite:remove(s)\n"
        "s:removeSelf() LKGone:create() lkq(1) print(NODE_GONE, LKNode.kAbsent, { top = 8 })\n"
        "helper(s):getParent()\n");
    EXPECT_EQ(joined(namesMissingFrom(page, script, "game.lua")),
        "game.lua:5: LKSprite:remove\ngame.lua:6: s:removeSelf\ngame.lua:6: LKGone:create\ngame.lua:6: lkq\n"
        "game.lua:6: print\ngame.lua:6: NODE_GONE\ngame.lua:6: LKNode.kAbsent\ngame.lua:7: ...:getParent\n");
}

// Every function, variable and constant that the host's Lua state holds when the start chunk runs,
// and every table of functions, is in the page: hand-written ones too.
TEST(LuaApiReference, NamesEverythingTheHostsLuaStateHolds)
{
    lark::testing::requireGLES2();
    const char* walk = R"(
local lua = {}
for name in ([[assert collectgarbage dofile error gcinfo getfenv getmetatable ipairs load loadfile
    loadstring module newproxy next pairs pcall rawequal rawget rawset require select setfenv
    setmetatable tonumber tostring type unpack xpcall _G _VERSION coroutine debug io math os package
    string table]]):gmatch("%S+") do lua[name] = true end
local names = {}
for name, value in pairs(_G) do
    if type(name) == "string" and not lua[name] then
        local class = type(value) == "table" and tostring(lbind.type(value)):match("^class ")
        local members = class and debug.getmetatable(value) or type(value) == "table" and value
        if not members then
            names[#names + 1] = name
        end
        for key in pairs(members or {}) do
            if type(key) == "string" and not (class and (key:match("^__") or key:match("^%.")
                    or key == "lbind_ubox")) then
                names[#names + 1] = name .. "." .. key
            end
        end
        for key in pairs(class and rawget(members, ".get") or {}) do
            names[#names + 1] = name .. "." .. key
        end
    end
end
table.sort(names)
local file = io.open(..., "w")
file:write(table.concat(names, "\n"), "\n")
file:close()
)";
    TemporaryFolder folder;
    const std::string list = folder / "names.txt";
    const std::string start = "loadstring([==[" + std::string(walk) + "]==])('" + list + "')\n";
    const std::string bundle
        = lark::testing::makeStartBundle(folder, "bundle", { { "logo_starter.appstart", start } });
    int status = 0;
    const std::string out = runCommand(std::string(LARK_HOST_PROGRAM)
            + " --launch-wait=0 --headless --frames 1 --size 16x16 --bundle " + bundle + " --documents "
            + folder.makeFolder("documents"),
        status, std::chrono::seconds(120));
    ASSERT_EQ(status, 0) << out;
    const ApiReference page = readPage();
    std::istringstream names(readFile(list));
    std::vector<std::string> missing;
    size_t count = 0;
    for (std::string name; std::getline(names, name); ++count) {
        if (!pageHas(page, name))
            missing.push_back(name);
    }
    EXPECT_GT(count, 3000u);
    EXPECT_TRUE(missing.empty()) << adviceOnMissing(ApiReference(readFile(LARK_LUA_API_REFERENCE)), missing);
}

// A name that the declarations give but the page in the tree lacks needs the page written again, not a
// /* lbind block; a name that no declaration gives needs one.
TEST(LuaApiReference, AdviceOnAMissingNameDependsOnWhetherItIsDeclared)
{
    const ApiReference written("## Module\n\n### LKNode\n\nMethods:\n\n- `obj:addChild(LKNode child)`\n");
    EXPECT_EQ(adviceOnMissing(written, { "LKNode.addChild" }),
        std::string("not in docs/lua-api.md, though declared: write the page again with\n    ") + kWriteAgain
            + "\nLKNode.addChild\n");
    const std::string both = adviceOnMissing(written, { "LKNode.addChild", "LKNode.handMade", "handMade" });
    EXPECT_NE(both.find("though declared: write the page again with\n    " + std::string(kWriteAgain)
                  + "\nLKNode.addChild\nnot in"),
        std::string::npos)
        << both;
    EXPECT_NE(both.find("/* lbind block beside its code (bindings/lbindgen.py says how), then write the page "
                        "again with\n    "
                  + std::string(kWriteAgain) + "\nLKNode.handMade\nhandMade\n"),
        std::string::npos)
        << both;
}

// What the page says beyond the signatures, from a small module: how a block of points is made and
// passed, the base forms that a class's own forms of a name hide (as the runtime picks a form: a number
// passes for a string, nil for a string or an object, an object of a derived class for its base), a
// result that is new only under a condition, out-values as results (with a placeholder where the call
// still needs one), a form declared twice written once, arguments linked to their constants (by an
// enumeration type, or by member for a plain number), groups of constants under a short heading with
// their text below it, the module under its title and a class that a table holds, called through it.
TEST(LuaApiReference, PageSaysHowEachDeclarationIsCalled)
{
    TemporaryFolder folder;
    const std::string list = folder.write("fixture.list",
        "# kinds of drawing\nconst kKindFill 0\nconst kKindLine 1\nclass LKObject - lark::LKObject\n"
        "class Shape LKObject lark::Shape\n"
        "# brush modes\n#\n# For setBrush: how hard\n# it paints.\nconst kBrushSoft 0\nconst kBrushHard 1\n"
        "class Polygon Shape lark::Polygon\n    const kPolyOpen 0\n    const kPolyShut 1\n"
        "class Points LKObject lark::Points\nclass Gear LKObject lark::Gear\ntype Pt lark::Pt\n"
        "values Kind kKind*\n"
        "values Shape:setBrush(mode) kBrushSoft..kBrushHard\nvalues Polygon:*(edge) Polygon.kPoly*\n"
        "values blend(mode) kBrush*\nfn blend\n");
    const std::string declarations = folder.write("fixture.lbind",
        "class Shape\n"
        "    move(float x, float y)\n"
        "    move(const Pt& to)\n"
        "    remove(Shape* child, bool cleanup = true)\n"
        "    where(out float x = 0, out float y = 0)\n"
        "    adopt(Shape* other, cstr key) -> new Shape* when !key\n"
        "    load(cstr file, int width, int height)\n"
        "    attach(Shape* other)\n"
        "    hold(Shape* other)\n"
        "    setBrush(int mode)\n"
        "class Points\n"
        "    count() -> unsigned\n"
        "    fetch() -> block Pt self->count()\n"
        "class Polygon\n"
        "    move(const Pt& to)\n"
        "    remove(Shape* child, bool cleanup)\n"
        "    draw(Pt& points, unsigned count, Kind kind) = self->draw(&points, count, kind)\n"
        "        require count <= bg::blockLength(L, 2) \"count beyond the points\"\n"
        "    setFrame(Shape* frame)\n"
        "    setFrame(Shape* frame)\n"
        "    load(cstr file, cstr map, int width)\n"
        "    attach(Shape* other)\n"
        "    attach(cstr name)\n"
        "    hold(Shape* other)\n"
        "    hold(Polygon* other)\n"
        "    close(int edge)\n"
        "    open(float width, int edge)\n"
        "class Gear\n"
        "    new(int teeth)\n"
        "    static count() -> unsigned\n"
        "    setTeeth(int teeth)\n"
        "fn blend(int mode)\n"
        "fn cross(Pt a, Pt b, out float s, out float t) -> bool\n");
    const std::string hand = folder.write("hand.cpp",
        "/* lbind\ntable kit\n    class Gear\nvalues Gear:setTeeth(teeth) kGear*\n"
        "# gear sizes\n#\n# What new takes.\nconst kGearSmall 8\nconst kGearLarge 24\n*/\n");
    const std::string generator = std::string(LARK_SOURCE_DIR) + "/bindings/lbindgen.py";
    int status = 0;
    const std::string out = runCommand(std::string(LARK_TEST_PYTHON) + " " + generator + " --reference "
            + (folder / "page.md") + " --reference-module Fixture " + list + " " + declarations
            + " --module-title Fixture 'Drawing fixture' --hand " + hand,
        status);
    ASSERT_EQ(status, 0) << out;
    const std::string page = "\n" + readFile(folder / "page.md");
    auto count = [&page](const std::string& line) {
        size_t found = 0;
        for (size_t at = page.find("\n" + line + "\n"); at != std::string::npos;
             at = page.find("\n" + line + "\n", at + 1))
            ++found;
        return found;
    };
    const char* const expected[] = {
        "- [Drawing fixture](#drawing-fixture) (module `Fixture`): [kit.Gear](#kitgear), "
        "[LKObject](#lkobject), [Points](#points), [Polygon](#polygon), [Shape](#shape)",
        "## Drawing fixture",
        "#### Constants: kinds of drawing",
        "- `obj:draw(Pt[] points, number count, number kind)`: points: a block of Pt values, as "
        "[Points](#points)'s `fetch` gives, not a table (a single Pt is a block of one); count: how many "
        "of them, at most as many as it holds: `obj:draw(list:fetch(), list:count(), ...)`, where `list` "
        "is the Points; kind: one of [kKind*](#constants-kinds-of-drawing)",
        "- `obj:fetch() -> Pt[]`: a block of Pt values (count() of them), which only a function that "
        "takes a block reads: [Polygon](#polygon)'s `draw`",
        "- [Shape](#shape)'s `move(number x, number y)`",
        "- [Shape](#shape)'s `remove(Shape child)`",
        "- `obj:adopt(Shape other, string key) -> new Shape when key is nil`",
        "- `obj:where() -> number x, number y`",
        "- `cross(Pt a, Pt b, 0, 0) -> boolean, number s, number t`: the 0s hold the places of s and t: "
        "the call needs a number in each and gives them back",
        "- `obj:setFrame(Shape frame)`",
        // A number passes the check of a string: the class's form answers, and the base's is lost.
        "- [Shape](#shape)'s `load(string file, number width, number height)`",
        // Nil passes the check of a string, as an object of a derived class passes its own class's.
        "- [Shape](#shape)'s `attach(Shape other)`: with nil for other",
        "- [Shape](#shape)'s `hold(Shape other)`: with nil or a Polygon for other",
        "### kit.Gear",
        "Base classes: [LKObject](#lkobject). Held by the table [kit](#kit), not by a global: scripts reach "
        "it as `kit.Gear`.",
        "- `kit.Gear(number teeth) -> Gear`",
        "- `kit.Gear:new(number teeth) -> new Gear`",
        "- `kit.Gear:new_local(number teeth) -> Gear`",
        "- `kit.Gear:count() -> number`",
        "- `kit.Gear`: the class [kit.Gear](#kitgear), which no global holds",
        "#### Constants: brush modes",
        "For setBrush: how hard it paints.",
        "- `obj:setBrush(number mode)`: mode: one of [kBrushSoft..kBrushHard](#constants-brush-modes)",
        "- `obj:close(number edge)`: edge: one of [Polygon.kPoly*](#polygon)",
        "- `obj:open(number width, number edge)`: edge: one of [Polygon.kPoly*](#polygon)",
        "- `blend(number mode)`: mode: one of [kBrush*](#constants-brush-modes)",
        "#### Constants: gear sizes",
        "What new takes.",
        "- `obj:setTeeth(number teeth)`: teeth: one of [kGear*](#constants-gear-sizes)",
    };
    for (const char* line : expected)
        EXPECT_EQ(count(line), 1u) << line << "\n" << page;
    // A form that the class's own forms still take is not hidden; the base's own list hides nothing.
    EXPECT_EQ(page.find("'s `move(Pt to)`"), std::string::npos) << page;
    EXPECT_EQ(page.find("\nHidden here:"), page.rfind("\nHidden here:")) << page;

    // A values line whose pattern names no constant, or whose member or argument is not there, stops
    // the generator at its line.
    const struct {
        const char* values;
        const char* reported;
    } refusals[] = {
        { "values Kind kNone*", "values Kind: kNone* names no constant" },
        { "values Shape:setBrush(size) kKind*",
            "values Shape:setBrush(size): setBrush takes no argument size" },
        { "values Shape:paint(mode) kKind*", "values Shape:paint(mode): paint takes no argument mode" },
        { "values Gone:setBrush(mode) kKind*", "values Gone:setBrush(mode): no class Gone" },
        { "values Shape:setBrush(mode) Shape.k*", "values Shape:setBrush(mode): Shape.k* names no constant" },
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.values);
        const std::string bad = folder.write("bad.list",
            "const kKindFill 0\nclass LKObject - lark::LKObject\nclass Shape LKObject lark::Shape\n"
                + std::string(refusal.values) + "\n");
        const std::string members = folder.write("bad.lbind", "class Shape\n    setBrush(int mode)\n");
        const std::string refused
            = runCommand(std::string(LARK_TEST_PYTHON) + " " + generator + " --reference "
                    + (folder / "bad.md") + " --reference-module Fixture " + bad + " " + members,
                status);
        EXPECT_NE(status, 0);
        EXPECT_NE(refused.find(bad + ":4: " + refusal.reported), std::string::npos) << refused;
        EXPECT_FALSE(std::filesystem::exists(folder / "bad.md"));
    }
}

// A declaration of hand-written code that the generator cannot read stops it with the file and the
// line, as a .lbind member written by hand that no block declares does.
TEST(LuaApiReference, UnreadableDeclarationsStopTheGeneratorAtTheirLine)
{
    const struct {
        const char* source;
        const char* reported;
    } cases[] = {
        { "/* lbind\nclas LKNode\n*/\n", "hand.cpp:2: cannot read 'clas LKNode'" },
        { "// a table\n/* lbind\ntable t\n    f(number\n*/\n", "hand.cpp:4: cannot read 'f(number'" },
        { "/* lbind\ntable t\n    f(Widget w)\n*/\n", "hand.cpp:3: unknown type Widget" },
        { "/* lbind\n    f()\n*/\n", "hand.cpp:2: member outside a class, table or module" },
        { "/* lbind\nclass Gone\n*/\n", "hand.cpp:2: class Gone is in no module list; give its base" },
        { "int x;\n/* lbind\ntable t\n", "hand.cpp:2: the /* lbind block is not closed" },
        { "/* lbind\ntable t\n    f(number x)  # a note that goes on and on and on and on and on and on and "
          "on "
          "and on and on and on and on and on\n*/\n",
            "hand.cpp:3: longer than 110 columns" },
    };
    const std::string generator = std::string(LARK_SOURCE_DIR) + "/bindings/lbindgen.py";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        TemporaryFolder folder;
        const std::string hand = folder.write("hand.cpp", c.source);
        int status = 0;
        const std::string out = runCommand(std::string(LARK_TEST_PYTHON) + " " + generator + " --reference "
                + (folder / "page.md") + " --hand " + hand,
            status);
        EXPECT_NE(status, 0);
        EXPECT_NE(out.find(folder.path() + "/" + c.reported), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(folder / "page.md"));
    }
    // The probe module's hand-written member, with no block to declare it.
    const std::string probe = std::string(LARK_SOURCE_DIR) + "/tests/bindings/probe/";
    TemporaryFolder folder;
    int status = 0;
    const std::string out
        = runCommand(std::string(LARK_TEST_PYTHON) + " " + generator + " --reference " + (folder / "page.md")
                + " --reference-module Probe " + probe + "probe.list " + probe + "probe.lbind",
            status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find(probe + "probe.lbind:9: Probe describe is written by hand (probeDescribe)"),
        std::string::npos)
        << out;
}

} // namespace apireference
} // namespace
