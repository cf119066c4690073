/*
 * Checks the generated module's entry table against the Lua state that the engine opened. Each
 * class whose native exists and whose base is registered must have a class table linked to its
 * base. Each declared function must be a global function, each class constant must sit on its
 * class and not in _G, and every other constant must be a global number. Entries that cannot be
 * registered are collected and printed instead of failing the test. Further tests pin constant
 * values, absent tables for declared-only types, the stack after reopening, resetcfunction, and
 * objects returned under their dynamic class.
 */
#include "LuaBindingFixture.h"

#include <cstring>
#include <iostream>

using namespace lark;
using namespace lark::testing;

namespace {

class ModuleRegistrationTest : public LuaBindingTest {
protected:
    // True when the global class table name exists and its class derives from base.
    bool registeredWithBase(const char* name, const char* base)
    {
        // rawget bypasses any __index fallback, so only a table set directly in _G counts. A table
        // also needs the '.isclass' marker to count as a class.
        std::string script = std::string("local c = rawget(_G, '") + name + "')\n"
            + "if type(c) ~= 'table' or not rawget(c, '.isclass') then return false end\n";
        // An empty base means only the class check is made. Otherwise the class's metatable must
        // have the base's metatable as its own metatable.
        if (*base) {
            script += std::string("local b = rawget(_G, '") + base + "')\n"
                + "return getmetatable(getmetatable(c)) == getmetatable(b)";
        } else {
            script += "return true";
        }
        return eval(script) == "true";
    }
};

TEST_F(ModuleRegistrationTest, EveryEntryWhoseNativeExistsIsRegistered)
{
    std::vector<std::string> missing;
    for (size_t i = 0; i < lbind_Lark_entry_count; ++i) {
        const lbind_ModuleEntry& e = lbind_Lark_entries[i];
        if (std::strcmp(e.kind, "class") == 0) {
            // An entry with no base always passes this check. An entry with a base needs that base
            // registered as a class first.
            bool baseThere = !*e.base || registeredWithBase(e.base, "");
            if (e.native && baseThere) {
                EXPECT_TRUE(registeredWithBase(e.name, e.base)) << e.name << " under " << e.base;
            } else {
                // A class lacking either its native or its base must have no class table at all.
                EXPECT_FALSE(registeredWithBase(e.name, "")) << e.name;
                missing.push_back(std::string("class ") + e.name);
            }
        } else if (std::strcmp(e.kind, "fn") == 0) {
            if (e.declared) {
                EXPECT_EQ("function", eval(std::string("return type(rawget(_G, '") + e.name + "'))"))
                    << e.name;
            } else {
                missing.push_back(std::string("fn ") + e.name);
            }
        } else if (e.owner) {
            // A constant of a class table: there once its class is, and never global.
            EXPECT_EQ("nil", eval(std::string("return type(rawget(_G, '") + e.name + "'))")) << e.name;
            // The constant is looked up in the owner's metatable, which is where class constants
            // live.
            if (registeredWithBase(e.owner, "")) {
                EXPECT_EQ("number",
                    eval(std::string("return type(rawget(getmetatable(") + e.owner + "), '" + e.name + "'))"))
                    << e.owner << "." << e.name;
            } else {
                missing.push_back(std::string("const ") + e.owner + "." + e.name);
            }
        } else {
            // Any other entry kind is treated as a global constant and must be a number.
            EXPECT_EQ("number", eval(std::string("return type(rawget(_G, '") + e.name + "'))")) << e.name;
        }
    }
    // The list is informational only: it is printed, never asserted.
    std::cout << "Not registered yet (" << missing.size() << "):";
    for (const std::string& m : missing) {
        std::cout << " " << m;
    }
    std::cout << std::endl;
}

TEST_F(ModuleRegistrationTest, ConstantsHoldTheirValues)
{
    // kScrollViewScroll exists only on LKScrollView, which shows that class constants do not leak
    // into _G.
    const ScriptCase cases[] = {
        { "return GL_ONE_MINUS_SRC_ALPHA", "771" },
        { "return kLKTexture2DPixelFormat_Default, kTexture2DPixelFormat_RGBA8888", "0 0" },
        { "return kLKFlippedMask, kLKFlipedAll", "536870911 3758096384" },
        { "return kLanguageRussian, kLanguageKorean", "7 8" },
        { "return kLKScrollViewDirectionNone, kLKLabelAutomaticWidth", "-1 -1" },
        { "return kLKDirectorProjectionDefault, kLKTransitionOrientationDownOver", "1 1" },
        { "return NODE_EVENT, KEYPAD_EVENT, kTypeMenuClicked", "0 6 2" },
        { "return rawget(_G, 'kScrollViewScroll')", "nil" },
        { "return LKScrollView.kScrollViewScroll, LKScrollView.kScrollViewZoom", "0 1" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

TEST_F(ModuleRegistrationTest, DeclaredOnlyTypesHaveNoClassTable)
{
    EXPECT_EQ("nil nil nil",
        eval("return rawget(_G, 'LKTouch'), rawget(_G, 'LKEvent'), rawget(_G, 'tLKParticle')"));
    EXPECT_EQ("true", eval("return type(rawget(_G, 'LKObject')) == 'table'"));
}

TEST_F(ModuleRegistrationTest, OpeningLeavesTheStackAsItWas)
{
    // The pushed 5 marks the stack height. Opening again must return 1 and leave the height
    // unchanged, after which the marker is popped.
    lua_pushnumber(L, 5);
    int top = lua_gettop(L);
    EXPECT_EQ(1, lbind_Lark_open(L));
    EXPECT_EQ(top, lua_gettop(L));
    lua_pop(L, 1);
}

TEST_F(ModuleRegistrationTest, ResetCFunctionBringsTheNativeMethodBack)
{
    // A fresh array's count is 1, so 1 + 2 gives 3. A Lua replacement on LKObject is then seen
    // through LKArray, and resetcfunction restores the native method. Resetting a name that was
    // never replaced leaves the result at 1.
    EXPECT_EQ("3", eval("return LKArray:create():retainCount() + 2"));
    EXPECT_EQ("mine",
        eval("LKObject.retainCount = function() return 'mine' end\n"
             "return LKArray:create():retainCount()"));
    EXPECT_EQ(
        "1", eval("lbind.resetcfunction(LKObject, 'retainCount')\nreturn LKArray:create():retainCount()"));
    // Nothing replaced: nothing changes.
    EXPECT_EQ("1", eval("lbind.resetcfunction(LKObject, 'retain')\nreturn LKArray:create():retainCount()"));
}

TEST_F(ModuleRegistrationTest, ObjectsArriveUnderTheirDynamicClass)
{
    // An array's element declared as LKObject comes back as the string it is.
    EXPECT_EQ("hi",
        eval("local a = LKArray:createWithObject(LKString:create('hi'))\n"
             "return a:objectAtIndex(0):getCString()"));
}

} // namespace
