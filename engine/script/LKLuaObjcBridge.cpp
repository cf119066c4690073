/*
 * Converts Lua values to engine objects and back, and lets Lua call native static methods that
 * were registered by class name and selector. registerStaticMethod fills a process-wide registry
 * that maps a class to selectors, and each selector to a return-type letter and a callable.
 * luaopen_luaoc publishes the global LKLuaObjcBridge table, whose callStaticMethod runs the
 * guarded call through lbind_catchexcept. That call finds the method and turns the third argument
 * into LKBridgeArgument slots through copyToObjc. It then invokes the callable and pushes the
 * result by its return letter, with pushValue for objects. LKBridgeResult keeps a retain on its
 * object for as long as it lives.
 */
#include "script/LKLuaObjcBridge.h"

#include "base/LKArray.h"
#include "base/LKBool.h"
#include "base/LKDictionary.h"
#include "base/LKDouble.h"
#include "base/LKFloat.h"
#include "base/LKInteger.h"
#include "base/LKString.h"
#include "platform/LKCommon.h"
#include "script/LKLuaBridge.h"
#include "script/LuaOCHelper.h"
#include "script/lbind.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <lauxlib.h>
#include <lua.h>
#include <unordered_map>

namespace lark {

namespace {

// The return letter picks how callStaticMethodGuarded hands the result back: 'v' gives nil, '@'
// goes through pushValue, 'c' gives a boolean, 'i' an integer and 'f' a number. Any other letter
// is logged and gives nil.
struct RegisteredMethod {
    char returnType;
    LKBridgeMethod method;
};

using MethodTable = std::unordered_map<std::string, RegisteredMethod>;

// Because the registry is a function-local static, it is built on first use, whatever order static
// initialisers run in. It is keyed by class name and then by the full selector, including any
// trailing colon.
std::unordered_map<std::string, MethodTable>& registry()
{
    static std::unordered_map<std::string, MethodTable> classes;
    return classes;
}

// Deeper tables (and tables that hold themselves) have no conversion.
constexpr int kMaxTableDepth = 64;

// The table converters and convertValue call each other, so this declaration must come first.
LKObject* convertValue(lua_State* L, int depth);

// Expects the table on top of the stack and leaves it there. It returns null when the depth limit
// is passed, when the stack cannot grow, or when a nested table fails. Keys that are neither
// strings nor numbers are skipped. Number keys become text, so key 3 is stored as "3".
LKObject* convertDictionary(lua_State* L, int depth)
{
    // Makes room for the key, the value and the copy of the key while the walk runs.
    if (depth > kMaxTableDepth || !lua_checkstack(L, 4))
        return nullptr;
    int table = lua_gettop(L);
    LKDictionary* dictionary = LKDictionary::create();
    lua_pushnil(L);
    while (lua_next(L, table)) {
        int keyType = lua_type(L, -2);
        if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
            // Converting a copy keeps a number key intact for lua_next.
            lua_pushvalue(L, -2);
            size_t length = 0;
            const char* key = lua_tolstring(L, -1, &length);
            std::string text(key, length);
            lua_pop(L, 1);
            LKObject* value = convertValue(L, depth + 1);
            // A null result with a table still on top means the nested table failed, for example
            // by passing the depth limit. The value and the key are popped, and the whole
            // conversion fails.
            if (!value && lua_istable(L, -1)) {
                lua_pop(L, 2);
                return nullptr;
            }
            // Values with no conversion are left out: a dictionary holds no null entries.
            if (value)
                dictionary->setObject(value, text);
        }
        // Pops only the value, so the key stays on the stack for the next lua_next.
        lua_pop(L, 1);
    }
    return dictionary;
}

// Visits keys 1 through lua_objlen and nothing else. A table whose only key is 1.5 has length 0
// and so becomes an empty array.
LKObject* convertArray(lua_State* L, int depth)
{
    if (depth > kMaxTableDepth || !lua_checkstack(L, 2))
        return nullptr;
    int table = lua_gettop(L);
    int count = static_cast<int>(lua_objlen(L, table));
    LKArray* array = LKArray::createWithCapacity(static_cast<unsigned int>(count));
    for (int k = 1; k <= count; ++k) {
        lua_rawgeti(L, table, k);
        LKObject* value = convertValue(L, depth + 1);
        if (!value && lua_istable(L, -1)) {
            lua_pop(L, 1);
            return nullptr;
        }
        // Keeps the positions of values with no conversion.
        array->addObject(value ? value : LKNull::null());
        lua_pop(L, 1);
    }
    return array;
}

// An empty table passes this check, so {} converts to an empty LKArray. The early return pops both
// the key and the value, which leaves the stack as it was.
bool hasOnlyNumberKeys(lua_State* L, int table)
{
    lua_pushnil(L);
    while (lua_next(L, table)) {
        if (lua_type(L, -2) != LUA_TNUMBER) {
            lua_pop(L, 2);
            return false;
        }
        lua_pop(L, 1);
    }
    return true;
}

// Converts the value on top of the stack without popping it. 3.0 becomes LKInteger 3, and 3e10
// becomes an LKDouble. 2.5 becomes an LKFloat, so a value such as 0.1 keeps only single precision.
// NaN fails the floor test and ends up as an LKFloat.
LKObject* convertValue(lua_State* L, int depth)
{
    switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN:
        return LKBool::create(lua_toboolean(L, -1) != 0);
    case LUA_TNUMBER: {
        lua_Number number = lua_tonumber(L, -1);
        if (number == std::floor(number)) {
            if (number >= INT_MIN && number <= INT_MAX)
                return LKInteger::create(static_cast<int>(number));
            // Whole numbers beyond an int keep their value as a wide number.
            return LKDouble::create(number);
        }
        return LKFloat::create(static_cast<float>(number));
    }
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        // The marker string stands for a null, which lets Lua place one where a nil value could
        // not be stored in a table.
        if (length == 7 && std::memcmp(text, "__nil__", 7) == 0)
            return LKNull::null();
        return LKString::create(std::string(text, length));
    }
    case LUA_TNIL:
        return LKNull::null();
    case LUA_TTABLE:
        if (!lua_checkstack(L, 3))
            return nullptr;
        if (hasOnlyNumberKeys(L, lua_gettop(L)))
            return convertArray(L, depth);
        return convertDictionary(L, depth);
    case LUA_TFUNCTION: {
        // Hands over the id that retainLuaFunction returns, so the native side receives an
        // integer.
        int functionId = LKLuaBridge::retainLuaFunction(L, -1, nullptr);
        return LKInteger::create(functionId);
    }
    // Userdata and threads have no conversion. Dictionaries drop them and arrays hold LKNull in
    // their place. At the top level, callStaticMethodGuarded reports invalid parameters.
    default:
        return nullptr;
    }
}

// A null object for LKNull, numbers by their kind, any other object as itself.
LKBridgeArgument argumentOf(LKObject* object)
{
    LKBridgeArgument argument;
    if (!object || dynamic_cast<LKNull*>(object))
        return argument;
    if (auto* boolean = dynamic_cast<LKBool*>(object)) {
        argument.type = 'c';
        argument.boolValue = boolean->getValue();
    } else if (auto* integer = dynamic_cast<LKInteger*>(object)) {
        argument.type = 'i';
        argument.intValue = integer->getValue();
    } else if (auto* single = dynamic_cast<LKFloat*>(object)) {
        argument.type = 'f';
        argument.floatValue = single->getValue();
    } else if (auto* wide = dynamic_cast<LKDouble*>(object)) {
        // Doubles are narrowed to float, so 3e10 arrives only as an approximate value.
        argument.type = 'f';
        argument.floatValue = static_cast<float>(wide->getValue());
    } else {
        // Strings, arrays and dictionaries are passed as the object itself.
        argument.object = object;
    }
    return argument;
}

// The number of parts of methodName split at ':' (one more than its colons).
unsigned int partCount(const std::string& methodName)
{
    unsigned int parts = 1;
    for (char c : methodName) {
        if (c == ':')
            ++parts;
    }
    return parts;
}

// Clears the stack and leaves the two results Lua sees on failure: false and the error code.
int fail(lua_State* L, int code)
{
    lua_settop(L, 0);
    lua_pushboolean(L, 0);
    lua_pushinteger(L, code);
    return 2;
}

int callStaticMethodGuarded(lua_State* L)
{
    // The call needs exactly three arguments, so a call with no arguments for the method must
    // still pass nil as the third.
    if (lua_gettop(L) != 3 || !lua_isstring(L, 1) || !lua_isstring(L, 2))
        return fail(L, LKLuaObjcBridge::kLuaBridgeErrorInvalidParameters);
    size_t classLength = 0;
    const char* classText = lua_tolstring(L, 1, &classLength);
    size_t methodLength = 0;
    const char* methodText = lua_tolstring(L, 2, &methodLength);
    const std::string className(classText, classLength);
    const std::string methodName(methodText, methodLength);

    auto found = registry().find(className);
    if (found == registry().end())
        return fail(L, LKLuaObjcBridge::kLuaBridgeErrorClassNotFound);

    const bool hasTable = lua_istable(L, 3);
    // An empty name, or one with a zero byte, names no selector.
    if (methodName.empty() || methodName.find('\0') != std::string::npos)
        return fail(L, LKLuaObjcBridge::kLuaBridgeErrorMethodNotFound);
    // A table adds one colon to the name: "add" with a table looks up "add:". A third argument
    // that is not a table is ignored, and the name is used as it stands.
    const std::string selector = hasTable ? methodName + ":" : methodName;
    auto method = found->second.find(selector);
    if (method == found->second.end())
        return fail(L, LKLuaObjcBridge::kLuaBridgeErrorMethodSignature);
    // Copies: the method may register methods itself.
    const char returnType = method->second.returnType;
    const LKBridgeMethod call = method->second.method;

    // The selector decides how many slots there are: "a:b" with a table becomes "a:b:", which
    // gives two slots. When a table is given, the selector ends in ':', so there is always at
    // least one slot.
    std::vector<LKBridgeArgument> arguments(partCount(selector) - 1);
    LKObject* converted = nullptr;
    if (hasTable) {
        lua_settop(L, 3);
        converted = LKLuaObjcBridge::copyToObjc(L);
        if (!converted)
            return fail(L, LKLuaObjcBridge::kLuaBridgeErrorInvalidParameters);
        // Held for the call: the method may drain the autorelease pool.
        converted->retain();
        if (auto* array = dynamic_cast<LKArray*>(converted)) {
            unsigned int parts = partCount(methodName);
            unsigned int count = array->count();
            // The array must have one element per part of the bare name, so "a:b" needs two
            // elements. An empty table becomes an empty array and always fails here.
            if (parts != count) {
                LKLog(parts > count ? "Arguments are too much in %s~" : "Arguments are too less in %s~",
                    methodName.c_str());
                converted->release();
                return fail(L, LKLuaObjcBridge::kLuaBridgeErrorInvalidParameters);
            }
            for (unsigned int i = 0; i < count; ++i)
                arguments[i] = argumentOf(array->objectAtIndex(i));
        } else {
            // A dictionary is handed over whole, in the first slot.
            arguments[0].object = converted;
        }
    }

    // Releases the retained argument when this function returns, and also if call throws.
    struct Holder {
        LKObject* object;
        ~Holder()
        {
            if (object)
                object->release();
        }
    } holder { converted };

    LKBridgeResult result = call(arguments);
    // The arguments are cleared so that Lua receives exactly true and one value.
    lua_settop(L, 0);
    lua_pushboolean(L, 1);
    switch (returnType) {
    case 'v':
        lua_pushnil(L);
        break;
    case '@':
        LKLuaObjcBridge::pushValue(L, result.object());
        break;
    case 'c':
        lua_pushboolean(L, result.boolValue);
        break;
    case 'i':
        lua_pushinteger(L, result.intValue);
        break;
    case 'f':
        lua_pushnumber(L, result.floatValue);
        break;
    default: {
        const char code[2] = { returnType, '\0' };
        LKLog("not support return type = %s", code);
        lua_pushnil(L);
        break;
    }
    }
    return 2;
}

} // namespace

// A single shared instance, made on first use and never freed, stands for every null.
LKNull* LKNull::null()
{
    static LKNull* shared = new LKNull();
    return shared;
}

// The value letters convert by value. Otherwise the result is true only for an LKBool object that
// holds true.
bool LKBridgeArgument::toBool() const
{
    switch (type) {
    case 'c':
        return boolValue;
    case 'i':
        return intValue != 0;
    case 'f':
        return floatValue != 0.0f;
    default:
        if (auto* boolean = dynamic_cast<LKBool*>(object))
            return boolean->getValue();
        return false;
    }
}

// Conversion truncates toward zero, so -2.7 gives -2. Out-of-range values clamp, so 3e9 gives
// INT_MAX. The >= test catches float(INT_MAX), which rounds up to 2147483648, before the cast
// could overflow.
int LKBridgeArgument::toInt() const
{
    switch (type) {
    case 'c':
        return boolValue ? 1 : 0;
    case 'i':
        return intValue;
    case 'f':
        if (std::isnan(floatValue))
            return 0;
        if (floatValue >= static_cast<float>(INT_MAX))
            return INT_MAX;
        if (floatValue <= static_cast<float>(INT_MIN))
            return INT_MIN;
        return static_cast<int>(floatValue);
    default:
        return 0;
    }
}

float LKBridgeArgument::toFloat() const
{
    switch (type) {
    case 'c':
        return boolValue ? 1.0f : 0.0f;
    case 'i':
        return static_cast<float>(intValue);
    case 'f':
        return floatValue;
    default:
        return 0.0f;
    }
}

// Returns null unless the argument carries an object and that object is a dictionary. The
// accessors below follow the same rule.
LKDictionary* LKBridgeArgument::toDictionary() const
{
    return type == '@' ? dynamic_cast<LKDictionary*>(object) : nullptr;
}

LKArray* LKBridgeArgument::toArray() const
{
    return type == '@' ? dynamic_cast<LKArray*>(object) : nullptr;
}

LKString* LKBridgeArgument::toString() const
{
    return type == '@' ? dynamic_cast<LKString*>(object) : nullptr;
}

LKBridgeResult LKBridgeResult::ofBool(bool value)
{
    LKBridgeResult result;
    result.boolValue = value;
    return result;
}

LKBridgeResult LKBridgeResult::ofInt(int value)
{
    LKBridgeResult result;
    result.intValue = value;
    return result;
}

LKBridgeResult LKBridgeResult::ofFloat(float value)
{
    LKBridgeResult result;
    result.floatValue = value;
    return result;
}

// The retain taken here is balanced by the destructor, and the copy operations take retains of
// their own.
LKBridgeResult LKBridgeResult::ofObject(LKObject* object)
{
    LKBridgeResult result;
    result.m_object = object;
    if (object)
        object->retain();
    return result;
}

LKBridgeResult::LKBridgeResult(const LKBridgeResult& other)
    : boolValue(other.boolValue)
    , intValue(other.intValue)
    , floatValue(other.floatValue)
    , m_object(other.m_object)
{
    if (m_object)
        m_object->retain();
}

LKBridgeResult& LKBridgeResult::operator=(const LKBridgeResult& other)
{
    // Retaining before releasing keeps self-assignment from freeing the object.
    if (other.m_object)
        other.m_object->retain();
    if (m_object)
        m_object->release();
    boolValue = other.boolValue;
    intValue = other.intValue;
    floatValue = other.floatValue;
    m_object = other.m_object;
    return *this;
}

LKBridgeResult::~LKBridgeResult()
{
    if (m_object)
        m_object->release();
}

void LKLuaObjcBridge::registerStaticMethod(
    const std::string& className, const std::string& selector, char returnType, LKBridgeMethod method)
{
    // A null method is ignored. Registering the same class and selector again replaces the earlier
    // entry.
    if (!method)
        return;
    registry()[className][selector] = RegisteredMethod { returnType, std::move(method) };
}

bool LKLuaObjcBridge::hasClass(const std::string& className)
{
    return registry().count(className) != 0;
}

/* lbind
# Calls static methods that native code has registered with the bridge, by class and method name.
table LKLuaObjcBridge
    callStaticMethod(string className, string methodName, any args) -> boolean ok, any result
        # args: nil for none, an array of arguments, or a dictionary handed over as one; on failure ok
        # is false and result -1 (bad arguments), -2 (no such class), -3 (no such method) or -5 (no
        # such method for those arguments)
*/

int LKLuaObjcBridge::luaopen_luaoc(lua_State* L)
{
    // The state is recorded before LuaOCHelper::registerMethods runs. Returning 0 leaves nothing
    // on the stack, because setting the global pops the table.
    LKLuaBridge::s_luaState = L;
    LuaOCHelper::registerMethods();
    lua_newtable(L);
    lua_pushcfunction(L, callStaticMethod);
    lua_setfield(L, -2, "callStaticMethod");
    lua_setglobal(L, "LKLuaObjcBridge");
    return 0;
}

int LKLuaObjcBridge::callStaticMethod(lua_State* L)
{
    return lbind_catchexcept(L, [L] { return callStaticMethodGuarded(L); });
}

LKObject* LKLuaObjcBridge::copyToObjc(lua_State* L)
{
    return convertValue(L, 0);
}

LKObject* LKLuaObjcBridge::checkDictionary(lua_State* L)
{
    // Forces a dictionary even for a table with only number keys, whose keys then become text.
    return lua_istable(L, -1) ? convertDictionary(L, 0) : nullptr;
}

LKObject* LKLuaObjcBridge::checkArray(lua_State* L)
{
    return lua_istable(L, -1) ? convertArray(L, 0) : nullptr;
}

// Raises a Lua error when the stack cannot grow by the three slots that recursion needs at each
// level. An LKNull element in an array pushes nil, which leaves a hole at its index.
void LKLuaObjcBridge::pushValue(lua_State* L, LKObject* object)
{
    if (!lua_checkstack(L, 3)) {
        luaL_error(L, "stack overflow");
        return;
    }
    if (!object || dynamic_cast<LKNull*>(object)) {
        lua_pushnil(L);
    } else if (auto* boolean = dynamic_cast<LKBool*>(object)) {
        lua_pushboolean(L, boolean->getValue());
    } else if (auto* integer = dynamic_cast<LKInteger*>(object)) {
        lua_pushinteger(L, integer->getValue());
    } else if (auto* single = dynamic_cast<LKFloat*>(object)) {
        lua_pushnumber(L, single->getValue());
    } else if (auto* wide = dynamic_cast<LKDouble*>(object)) {
        // Other numbers arrive through their single-precision value.
        lua_pushnumber(L, static_cast<float>(wide->getValue()));
    } else if (auto* text = dynamic_cast<LKString*>(object)) {
        lua_pushlstring(L, text->getCString(), text->length());
    } else if (auto* dictionary = dynamic_cast<LKDictionary*>(object)) {
        lua_newtable(L);
        LKDictElement* element = nullptr;
        LKDICT_FOREACH(dictionary, element)
        {
            const char* key = element->getStrKey();
            if (key && key[0] != '\0') {
                lua_pushstring(L, key);
            } else {
                // An entry with no string key gets its integer key as text, so key 5 arrives in
                // Lua as the string "5".
                lua_pushfstring(L, "%d", element->getIntKey());
            }
            pushValue(L, element->getObject());
            lua_rawset(L, -3);
        }
    } else if (auto* array = dynamic_cast<LKArray*>(object)) {
        lua_newtable(L);
        int index = 1;
        LKObject* element = nullptr;
        LKARRAY_FOREACH(array, element)
        {
            pushValue(L, element);
            lua_rawseti(L, -2, index++);
        }
    } else {
        // An object of any other class arrives as a string that holds its address.
        char description[64];
        std::snprintf(description, sizeof(description), "<LKObject: %p>", static_cast<void*>(object));
        lua_pushstring(L, description);
    }
}

} // namespace lark
