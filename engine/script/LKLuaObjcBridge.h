#pragma once
// Lets scripts call static methods of native classes by name through the Lua table LKLuaObjcBridge.
// Only methods that native code has registered here can be called; nothing is looked up by symbol.

#include "base/LKObject.h"

#include <functional>
#include <string>
#include <vector>

struct lua_State;

namespace lark {

// The null element of converted arrays and dictionaries ("__nil__" and nil in a Lua table).
class LKNull : public LKObject {
public:
    // One shared instance, never freed.
    static LKNull* null();
};

// One argument of a bridged call: an object (null for LKNull), a boolean, an int or a float,
// chosen by the kind of the converted value.
struct LKBridgeArgument {
    char type = '@';
    LKObject* object = nullptr;
    bool boolValue = false;
    int intValue = 0;
    float floatValue = 0.0f;

    // Safe reads whatever the argument holds.
    bool toBool() const;
    int toInt() const;
    float toFloat() const;
    // The argument as a dictionary, array or string object, or null when it is not one.
    class LKDictionary* toDictionary() const;
    class LKArray* toArray() const;
    class LKString* toString() const;
};

// What a bridged method returns; the type code is the one registered with the method.
class LKBridgeResult {
public:
    LKBridgeResult() = default;
    static LKBridgeResult ofBool(bool value);
    static LKBridgeResult ofInt(int value);
    static LKBridgeResult ofFloat(float value);
    // Keeps the object retained for as long as the result lives; null is allowed.
    static LKBridgeResult ofObject(LKObject* object);

    LKBridgeResult(const LKBridgeResult& other);
    LKBridgeResult& operator=(const LKBridgeResult& other);
    ~LKBridgeResult();

    bool boolValue = false;
    int intValue = 0;
    float floatValue = 0.0f;
    LKObject* object() const { return m_object; }

private:
    LKObject* m_object = nullptr;
};

using LKBridgeMethod = std::function<LKBridgeResult(const std::vector<LKBridgeArgument>& arguments)>;

class LKLuaObjcBridge {
public:
    // Return type codes: 'v' nothing, '@' object, 'c' boolean, 'i' int, 'f' float.
    // The selector's colons give the number of arguments ("getName" none, "f:g:h:" three).
    // Registering a selector again replaces its method.
    static void registerStaticMethod(
        const std::string& className, const std::string& selector, char returnType, LKBridgeMethod method);
    static bool hasClass(const std::string& className);

    // Stores the state for the bridge ids and makes the global table LKLuaObjcBridge.
    static int luaopen_luaoc(lua_State* L);

    // Lua: LKLuaObjcBridge.callStaticMethod(className, methodName, args) -> true, result or false, code.
    static int callStaticMethod(lua_State* L);

    // The value on top of the Lua stack as a bridge object (autoreleased), or null for values with
    // no conversion; tables nested too deep (or holding themselves) give null as well.
    static LKObject* copyToObjc(lua_State* L);
    static LKObject* checkDictionary(lua_State* L);
    static LKObject* checkArray(lua_State* L);
    static void pushValue(lua_State* L, LKObject* object);

    // callStaticMethod error codes.
    enum {
        kLuaBridgeErrorInvalidParameters = -1,
        kLuaBridgeErrorClassNotFound = -2,
        kLuaBridgeErrorMethodNotFound = -3,
        kLuaBridgeErrorMethodSignature = -5,
    };
};

} // namespace lark
