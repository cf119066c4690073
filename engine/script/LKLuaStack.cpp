#include "script/LKLuaStack.h"

#include "base/LKArray.h"
#include "base/LKBool.h"
#include "base/LKDouble.h"
#include "base/LKFileUtils.h"
#include "base/LKNumberValue.h"
#include "base/LKString.h"
#include "base/LKXXTEAState.h"
#include "platform/LKClock.h"
#include "platform/LKCommon.h"
#include "platform/LKUserDefault.h"
#include "script/LKLuaExtensions.h"
#include "script/LKLuaObjcBridge.h"
#include "script/LKLuaSnapshot.h"
#include "script/lbind.h"
#include "script/lbind_Lark.h"
#include "script/lbind_NetServices.h"
#include "script/lbind_Studio.h"
#include "script/lbindfix.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <lauxlib.h>
#include <lualib.h>
#include <memory>
#include <string>
#include <utility>

namespace lark {

std::map<lua_State*, LKLuaStack*> LKLuaStack::s_map;
lk_timeval LKLuaStack::m_lasttime = { 0, 0 };

namespace {

const char* const kTraceback = "__G__TRACKBACK__";

// The state the host's interrupt stops, and whether one was asked for (a state made later starts
// stopped). Read and written from signal handlers, so lock-free atomics only.
std::atomic<lua_State*> s_interruptibleState { nullptr };
std::atomic<bool> s_interruptRequested { false };

void raiseInterrupt(lua_State* L, lua_Debug*)
{
    luaL_error(L, "interrupted");
}

// Calls and returns as well as instructions, so C functions and short functions stop too. The hook
// stays: a script that catches the error meets it again at its next instruction.
void stopLuaCode(lua_State* L)
{
    lua_sethook(L, raiseInterrupt, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
}

// Settings of the script debugger.
const char* const kDebuggerEnabledKey = "LarkDebuggerEnabled";
const char* const kDebuggerKeyKey = "LarkDebuggerKey";

int luaPrint(lua_State* L)
{
    float elapsed = 0.0f;
    lk_timeval now;
    if (LKTime::gettimeofdayLark(&now, nullptr) == 0) {
        if (LKLuaStack::m_lasttime.tv_sec == 0) {
            LKLuaStack::m_lasttime = now;
        } else {
            elapsed = static_cast<float>(now.tv_sec - LKLuaStack::m_lasttime.tv_sec)
                + static_cast<float>(now.tv_usec - LKLuaStack::m_lasttime.tv_usec) / 1000000.0f;
        }
    }
    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), "[%.4f] ", elapsed);
    std::string line(stamp);

    int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            line += "  ";
        switch (lua_type(L, i)) {
        case LUA_TTABLE:
            line += "table";
            break;
        case LUA_TNIL:
            line += "nil";
            break;
        case LUA_TBOOLEAN:
            line += lua_toboolean(L, i) ? "true" : "false";
            break;
        case LUA_TFUNCTION:
            line += "function";
            break;
        case LUA_TLIGHTUSERDATA:
            line += "lightuserdata";
            break;
        case LUA_TTHREAD:
            line += "thread";
            break;
        default: {
            size_t length = 0;
            const char* text = lua_tolstring(L, i, &length);
            if (text)
                line.append(text, length);
            else
                line += luaL_typename(L, i);
            break;
        }
        }
    }
    LKLuaLog(line.c_str());
    return 0;
}

/* lbind
fn print(any ...)  # writes the values to the engine log, after the seconds since the state was made
fn LKLuaLoadChunksFromZIP(string path) -> boolean  # puts the archive's chunks into package.preload,
    # each under its entry's name (deciphered when signed); false when it cannot be read
fn __G__TRACKBACK__(string message) -> any  # defined by the scripts, not the host: errors raised in
    # their callbacks reach it with their message; without it the host logs them with a traceback
*/

int openStandardLibraries(lua_State* L)
{
    luaL_openlibs(L);
    return 0;
}

int openHandlerTables(lua_State* L)
{
    lbindfix_open(L);
    // The binding runtime's own tables, for objects pushed before a binding unit opens it (it
    // opens once per state, so the core unit's own call changes nothing).
    lbind_open(L);
    return 0;
}

int installPrint(lua_State* L)
{
    lua_pushcfunction(L, luaPrint);
    lua_setglobal(L, "print");
    return 0;
}

int installLoadChunksFromZIP(lua_State* L)
{
    lua_pushcfunction(L, LKLuaStack::lua_loadChunksFromZIP);
    lua_setglobal(L, "LKLuaLoadChunksFromZIP");
    return 0;
}

} // namespace

// Binding units defined with their declarations under bindings/.
int luaopen_CZHelperFunc_luabinding(lua_State* L);
int luaopen_ExtensionsFilters(lua_State* L);
int luaopen_LKPhysicsWorld_luabinding(lua_State* L);
int luaopen_ExtensionsBoneKit(lua_State* L);
int lbind_web_socket_open(lua_State* L);
int lbind_extensions_lkb_open(lua_State* L);

namespace {

// What the new state opens, in this order; binding units are added at their place as they land.
const lua_CFunction kOpeners[] = {
    openStandardLibraries,
    openHandlerTables,
    lbind_Lark_open,
    lbind_extensions_lkb_open,
    register_all_lark_manual,
    lbind_Studio_open,
    register_all_lark_extension_manual,
    register_all_lark_studio_manual,
    luaopen_ExtensionsFilters,
    luaopen_ExtensionsBoneKit,
    LKLuaObjcBridge::luaopen_luaoc, // the global LKLuaObjcBridge
    installPrint,
    installLoadChunksFromZIP,
    luaopen_snapshot, // the global LKLuaStackSnapshot
    luaopen_LKPhysicsWorld_luabinding,
    luaopen_lark_extra_luabinding,
    luaopen_CZHelperFunc_luabinding,
    luaopen_ExtensionsAssetsManager,
    luaopen_lark_httprequest_luabinding,
    lbind_web_socket_open,
    luaopen_lua_extensions,
};

// Room for a push and what it pushes on its way; native code may push more than Lua's minimum.
bool hasRoom(lua_State* L)
{
    return lua_checkstack(L, LUA_MINSTACK) != 0;
}

// The result of a call as an integer: numbers (and number strings) truncated, booleans 1 or 0.
int resultAsInt(lua_State* L, int index)
{
    if (lua_isnumber(L, index))
        return clampToInt(lua_tonumber(L, index));
    if (lua_isboolean(L, index))
        return lua_toboolean(L, index) ? 1 : 0;
    return 0;
}


// How many levels of a traceback are written from its top, and from its bottom.
const int kTracebackHead = 12;
const int kTracebackTail = 8;

// "stack traceback:" and one line a level, from the level that raised the error out; a deep stack
// keeps its top and its bottom.
std::string tracebackText(lua_State* L)
{
    int depth = 1;
    lua_Debug ar;
    while (lua_getstack(L, depth, &ar))
        ++depth;
    std::string text = "stack traceback:";
    for (int level = 1; level < depth; ++level) {
        if (level == kTracebackHead + 1 && depth - 1 > kTracebackHead + kTracebackTail) {
            text += "\n\t...";
            level = depth - 1 - kTracebackTail;
            continue;
        }
        if (!lua_getstack(L, level, &ar) || !lua_getinfo(L, "Snl", &ar))
            break;
        text += "\n\t";
        text += ar.short_src;
        text += ':';
        if (ar.currentline > 0)
            text += std::to_string(ar.currentline) + ':';
        if (*ar.namewhat != '\0')
            text += std::string(" in function '") + (ar.name ? ar.name : "?") + "'";
        else if (*ar.what == 'm')
            text += " in main chunk";
        else if (*ar.what == 'C' || *ar.what == 't')
            text += " ?";
        else
            text += " in function <" + std::string(ar.short_src) + ':' + std::to_string(ar.linedefined) + '>';
    }
    return text;
}

// The message handler while the scripts define none: the error value goes on as it is (callers read
// it), and the stack keeps the traceback for the log.
int keepTraceback(lua_State* L)
{
    auto* stack = static_cast<LKLuaStack*>(lua_touserdata(L, lua_upvalueindex(1)));
    stack->keepErrorTraceback(tracebackText(L));
    lua_settop(L, 1);
    return 1;
}

// Pushes the message handler below the function at functionIndex, the scripts' or else, unless Lua
// code is stopped, the host's; its index, or 0. The handler's name and the host's handler are at
// integer keys of the registry: this runs on every call into Lua, and a hashed key costs far more.
int insertTraceback(lua_State* L, int functionIndex, int nameRef, int keeperRef, bool* scriptsHandler)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, nameRef);
    lua_gettable(L, LUA_GLOBALSINDEX);
    *scriptsHandler = lua_isfunction(L, -1);
    if (!*scriptsHandler) {
        lua_pop(L, 1);
        // A stopped state fails every call, the handler's own too.
        if (LKLuaStack::isInterrupted())
            return 0;
        lua_rawgeti(L, LUA_REGISTRYINDEX, keeperRef);
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            return 0;
        }
    }
    lua_insert(L, functionIndex);
    return functionIndex;
}

// True when the stack holds a function below numArgs values (counted from the top).
bool hasCallable(lua_State* L, int numArgs)
{
    return numArgs >= 0 && lua_gettop(L) > numArgs && lua_isfunction(L, -(numArgs + 1));
}

// A result object of a call, or null: only engine objects that Lua still holds are taken.
LKObject* resultObject(lua_State* L, int index)
{
    index = lua_gettop(L) + index + 1;
    if (lua_type(L, index) != LUA_TUSERDATA && !lua_istable(L, index))
        return nullptr;
    void* address = lbind_tousertype(L, index, nullptr);
    if (!address)
        return nullptr;
    // Anchored values are the engine objects pushed by the host; any other userdata may hold
    // something that is no engine object.
    lua_getfield(L, LUA_REGISTRYINDEX, "lbind_value_root");
    bool anchored = false;
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, address);
        lua_rawget(L, -2);
        anchored = lua_rawequal(L, -1, index);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return anchored ? static_cast<LKObject*>(address) : nullptr;
}

} // namespace

LKLuaStack::LKLuaStack()
    : _state(nullptr)
    , _callFromLua(0)
    , _debuggerType(0)
    , _xxteaEnabled(false)
    , _xxteaKey(nullptr)
    , _xxteaKeyLen(0)
    , _xxteaSign(nullptr)
    , _xxteaSignLen(0)
    , _tracebackNameRef(LUA_NOREF)
    , _tracebackKeeperRef(LUA_NOREF)
{
}

LKLuaStack::~LKLuaStack()
{
    if (_state) {
        // Collectors run while the state closes; objects they free must not reach it through
        // removeScriptObjectByLKObject.
        lua_State* state = _state;
        _state = nullptr;
        s_map.erase(state);
        lua_State* expected = state;
        s_interruptibleState.compare_exchange_strong(expected, nullptr);
        // Collectors are Lua calls too, and must all run.
        lua_sethook(state, nullptr, 0, 0);
        lua_close(state);
    }
    delete[] _xxteaKey;
    delete[] _xxteaSign;
    _xxteaKey = nullptr;
    _xxteaSign = nullptr;
}

LKLuaStack* LKLuaStack::create()
{
    LKLuaStack* stack = new LKLuaStack();
    if (!stack->init()) {
        delete stack;
        return nullptr;
    }
    stack->autorelease();
    return stack;
}

bool LKLuaStack::init()
{
    LKTime::gettimeofdayLark(&m_lasttime, nullptr);
    _state = luaL_newstate();
    if (!_state)
        return false;
    s_map[_state] = this;
    for (lua_CFunction opener : kOpeners) {
        opener(_state);
        lua_settop(_state, 0);
    }
    addLuaLoader(lark_lua_loader);
    restrictModuleSearch(_state);
    lua_pushstring(_state, kTraceback);
    _tracebackNameRef = luaL_ref(_state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(_state, this);
    lua_pushcclosure(_state, keepTraceback, 1);
    _tracebackKeeperRef = luaL_ref(_state, LUA_REGISTRYINDEX);
    // Published before the request is read, so an interrupt arriving meanwhile is never lost.
    s_interruptibleState.store(_state);
    if (s_interruptRequested.load())
        stopLuaCode(_state);
    return true;
}

void LKLuaStack::interruptAll()
{
    s_interruptRequested.store(true);
    if (lua_State* state = s_interruptibleState.load())
        stopLuaCode(state);
}

void LKLuaStack::clearInterrupt()
{
    s_interruptRequested.store(false);
    if (lua_State* state = s_interruptibleState.load())
        lua_sethook(state, nullptr, 0, 0);
}

bool LKLuaStack::isInterrupted()
{
    return s_interruptRequested.load();
}

void LKLuaStack::connectDebugger(
    int debuggerType, const char* host, int port, const char* debugKey, const char* workDirectory)
{
    _debuggerType = debuggerType;
    if (debuggerType != 1)
        return;
    LKUserDefault* settings = LKUserDefault::sharedUserDefault();
    // A debugger runs any code its client sends: only on a build whose settings ask for it.
    if (!settings->getBoolForKey(kDebuggerEnabledKey))
        return;
    std::string key = debugKey && debugKey[0] ? debugKey : settings->getStringForKey(kDebuggerKeyKey);
    if (key.empty()) {
        LKLog("debugger not started, no key in the setting %s", kDebuggerKeyKey);
        return;
    }
    lua_pushboolean(_state, 1);
    lua_setglobal(_state, "DEBUG_DISABLE_LARK_LUA_LOADER");

    // The texts travel as Lua values, never as part of the source.
    if (luaL_loadstring(_state,
            "local host, port, key, workDirectory = ...\n"
            "return require('ldt_debugger')(host, port, key, nil, nil, workDirectory)")
        != 0) {
        lua_pop(_state, 1);
        return;
    }
    lua_pushstring(_state, host ? host : "127.0.0.1");
    lua_pushinteger(_state, port < 1 ? 10000 : port);
    lua_pushlstring(_state, key.data(), key.size());
    lua_pushstring(_state, workDirectory ? workDirectory : "");
    executeFunction(4);
}

void LKLuaStack::addSearchPath(const char* path)
{
    if (!path)
        return;
    lua_getglobal(_state, "package");
    if (lua_istable(_state, -1)) {
        lua_getfield(_state, -1, "path");
        const char* current = lua_tostring(_state, -1);
        lua_pushfstring(_state, "%s;%s/?.lua", current ? current : "", path);
        lua_setfield(_state, -3, "path");
        lua_pop(_state, 1);
    }
    lua_pop(_state, 1);
}

void LKLuaStack::addLuaLoader(lua_CFunction func)
{
    if (!func)
        return;
    lua_getglobal(_state, "package");
    if (lua_istable(_state, -1)) {
        lua_getfield(_state, -1, "loaders");
        if (lua_istable(_state, -1)) {
            int count = static_cast<int>(lua_objlen(_state, -1));
            for (int i = count; i >= 2; --i) {
                lua_rawgeti(_state, -1, i);
                lua_rawseti(_state, -2, i + 1);
            }
            lua_pushcfunction(_state, func);
            lua_rawseti(_state, -2, 2);
        }
        lua_pop(_state, 1);
    }
    lua_pop(_state, 1);
}

void LKLuaStack::removeScriptObjectByLKObject(LKObject* object)
{
    if (object && _state)
        lbindfix_remove_lkobject_by_refid(_state, object->m_nScriptID);
}

void LKLuaStack::removeScriptHandler(int handler)
{
    if (_state)
        lbindfix_remove_function_by_refid(_state, handler);
}

int LKLuaStack::reallocateScriptHandler(int handler)
{
    if (!pushFunctionByHandler(handler))
        return -1;
    return lbindfix_ref_function(_state, -1, 0);
}

int LKLuaStack::executeString(const char* codes)
{
    if (!codes)
        return 0;
    lua_loadbuffer(_state, codes, static_cast<int>(std::strlen(codes)), "");
    return executeFunction(0);
}

int LKLuaStack::executeScriptFile(const char* filename)
{
    if (!filename)
        return 0;
    std::string fullPath = resolveScriptFile(filename);
    if (fullPath.empty())
        return 0;
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data(
        LKFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "rb", &size));
    if (!data)
        return 0;
    if (size > static_cast<unsigned long>(INT_MAX))
        return 0;
    int status = lua_loadbuffer(
        _state, reinterpret_cast<const char*>(data.get()), static_cast<int>(size), fullPath.c_str());
    data.reset();
    return status == 0 ? executeFunction(0) : 0;
}

int LKLuaStack::executeGlobalFunction(const char* functionName, int numArgs)
{
    if (!functionName)
        return 0;
    lua_getglobal(_state, functionName);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return 0;
    }
    if (numArgs > 0 && numArgs < lua_gettop(_state))
        lua_insert(_state, -(numArgs + 1));
    return executeFunction(numArgs);
}

void LKLuaStack::clean()
{
    lua_settop(_state, 0);
}

void LKLuaStack::settop(int index)
{
    // Only indexes that name a place on the stack (or above it) are taken.
    if (index >= 0 || -index <= lua_gettop(_state) + 1)
        lua_settop(_state, index);
}

void LKLuaStack::copyValue(int index)
{
    if (!hasRoom(_state))
        return;
    int top = lua_gettop(_state);
    if ((index > 0 && index <= top) || (index < 0 && -index <= top) || index <= LUA_REGISTRYINDEX)
        lua_pushvalue(_state, index);
    else
        lua_pushnil(_state);
}

void LKLuaStack::pushInt(int intValue)
{
    if (!hasRoom(_state))
        return;
    lua_pushinteger(_state, intValue);
}

void LKLuaStack::pushFloat(float floatValue)
{
    if (!hasRoom(_state))
        return;
    lua_pushnumber(_state, floatValue);
}

void LKLuaStack::pushBoolean(bool boolValue)
{
    if (!hasRoom(_state))
        return;
    lua_pushboolean(_state, boolValue);
}

void LKLuaStack::pushString(const char* stringValue)
{
    if (!hasRoom(_state))
        return;
    if (stringValue)
        lua_pushstring(_state, stringValue);
    else
        lua_pushnil(_state);
}

void LKLuaStack::pushString(const char* stringValue, int length)
{
    if (!hasRoom(_state))
        return;
    if (stringValue && length >= 0)
        lua_pushlstring(_state, stringValue, static_cast<size_t>(length));
    else
        lua_pushnil(_state);
}

void LKLuaStack::pushNil()
{
    if (!hasRoom(_state))
        return;
    lua_pushnil(_state);
}

void LKLuaStack::pushLKObject(LKObject* object, const char* typeName)
{
    if (!hasRoom(_state))
        return;
    if (!object) {
        lua_pushnil(_state);
        return;
    }
    lbindfix_pushusertype_lkobject(_state, object->m_uID, &object->m_nScriptID, object, typeName);
}

void LKLuaStack::pushLKLuaValue(const LKLuaValue& value)
{
    switch (value.getType()) {
    case LKLuaValueTypeInt:
        pushInt(value.intValue());
        break;
    case LKLuaValueTypeFloat:
        pushFloat(value.floatValue());
        break;
    case LKLuaValueTypeBoolean:
        pushBoolean(value.booleanValue());
        break;
    case LKLuaValueTypeString:
        pushString(value.stringValue().c_str());
        break;
    case LKLuaValueTypeDict:
        pushLKLuaValueDict(value.dictValue());
        break;
    case LKLuaValueTypeArray:
        pushLKLuaValueArray(value.arrayValue());
        break;
    case LKLuaValueTypeLKObject:
        pushLKObject(value.lkobjectValue(), value.getObjectTypename().c_str());
        break;
    default:
        break;
    }
}

void LKLuaStack::pushLKLuaValueDict(const LKLuaValueDict& dict)
{
    if (!hasRoom(_state))
        return;
    lua_createtable(_state, 0, static_cast<int>(dict.size()));
    for (const auto& pair : dict) {
        lua_pushlstring(_state, pair.first.data(), pair.first.size());
        int top = lua_gettop(_state);
        pushLKLuaValue(pair.second);
        if (lua_gettop(_state) > top)
            lua_rawset(_state, -3);
        else
            lua_pop(_state, 1);
    }
}

void LKLuaStack::pushLKLuaValueArray(const LKLuaValueArray& array)
{
    if (!hasRoom(_state))
        return;
    lua_createtable(_state, static_cast<int>(array.size()), 0);
    int index = 1;
    for (const LKLuaValue& value : array) {
        int top = lua_gettop(_state);
        pushLKLuaValue(value);
        if (lua_gettop(_state) > top)
            lua_rawseti(_state, -2, index++);
    }
}

bool LKLuaStack::pushFunctionByHandler(int handler)
{
    if (!hasRoom(_state))
        return false;
    lbindfix_get_function_by_refid(_state, handler);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return false;
    }
    return true;
}

void LKLuaStack::noteCallError(int status)
{
    if (status == 0) {
        if (!_lastCallError.empty())
            _lastCallError.clear();
        return;
    }
    size_t length = 0;
    const char* text = lua_type(_state, -1) == LUA_TSTRING ? lua_tolstring(_state, -1, &length) : nullptr;
    if (text)
        _lastCallError.assign(text, length);
    else
        _lastCallError = std::string("(error object is a ") + luaL_typename(_state, -1) + " value)";
}

void LKLuaStack::keepErrorTraceback(std::string traceback)
{
    _errorTraceback = std::move(traceback);
}

void LKLuaStack::logUnhandledError()
{
    std::string traceback;
    traceback.swap(_errorTraceback);
    // The host's own stop is no script error.
    if (isInterrupted())
        return;
    // One line for each distinct error a second, so an error in a frame listener does not flood the
    // log.
    const int64_t now = LKClock::current()->now();
    auto logged = _loggedErrors.find(_lastCallError);
    if (logged != _loggedErrors.end() && now >= logged->second && now - logged->second < kErrorLogInterval)
        return;
    if (_loggedErrors.size() >= kErrorsRemembered) {
        for (auto it = _loggedErrors.begin(); it != _loggedErrors.end();) {
            if (now < it->second || now - it->second >= kErrorLogInterval)
                it = _loggedErrors.erase(it);
            else
                ++it;
        }
    }
    _loggedErrors[_lastCallError] = now;
    if (traceback.empty())
        LKLog("Lua error (no __G__TRACKBACK__ defined): %s", _lastCallError.c_str());
    else
        LKLog("Lua error (no __G__TRACKBACK__ defined): %s\n%s", _lastCallError.c_str(), traceback.c_str());
}

int LKLuaStack::executeFunction(int numArgs)
{
    ++_callFromLua;
    int result = 0;
    if (!hasCallable(_state, numArgs)) {
        // Drop the value and the arguments, as much of them as there is.
        int drop = numArgs < 0 ? 0 : numArgs + 1;
        lua_settop(_state, drop >= lua_gettop(_state) ? 0 : lua_gettop(_state) - drop);
        noteCallError(0);
    } else {
        int functionIndex = lua_gettop(_state) - numArgs;
        bool scriptsHandler = false;
        int traceback = insertTraceback(_state, functionIndex, _tracebackNameRef, _tracebackKeeperRef, &scriptsHandler);
        int status = lua_pcall(_state, numArgs, 1, traceback);
        if (status == 0)
            result = resultAsInt(_state, -1);
        noteCallError(status);
        if (status != 0 && !scriptsHandler)
            logUnhandledError();
        lua_pop(_state, traceback ? 2 : 1);
    }
    --_callFromLua;
    return result;
}

int LKLuaStack::executeFunctionByHandler(int handler, int numArgs)
{
    if (!pushFunctionByHandler(handler))
        return 0;
    if (numArgs > 0 && numArgs < lua_gettop(_state))
        lua_insert(_state, -(numArgs + 1));
    return executeFunction(numArgs);
}

int LKLuaStack::executeFunctionReturnArray(int handler, int numArgs, int numResults, LKArray* resultArray)
{
    if (!resultArray)
        return 0;
    if (!pushFunctionByHandler(handler)) {
        lua_settop(_state, 0);
        return 1;
    }
    if (numArgs > 0 && numArgs < lua_gettop(_state))
        lua_insert(_state, -(numArgs + 1));
    if (!hasCallable(_state, numArgs < 0 ? 0 : numArgs)) {
        lua_settop(_state, 0);
        return 0;
    }
    numArgs = numArgs < 0 ? 0 : numArgs;
    numResults = numResults < 0 ? 0 : numResults;
    // The results land on the stack: a count it cannot hold is refused before the call.
    if (numResults >= LUAI_MAXCSTACK || !lua_checkstack(_state, numResults + LUA_MINSTACK)) {
        lua_settop(_state, 0);
        return 0;
    }
    int functionIndex = lua_gettop(_state) - numArgs;
    bool scriptsHandler = false;
    int traceback = insertTraceback(_state, functionIndex, _tracebackNameRef, _tracebackKeeperRef, &scriptsHandler);
    ++_callFromLua;
    int error = lua_pcall(_state, numArgs, numResults, traceback);
    --_callFromLua;
    noteCallError(error);
    if (error && !scriptsHandler)
        logUnhandledError();
    if (error) {
        lua_pop(_state, traceback ? 2 : 1);
        return 0;
    }
    if (numResults < 1)
        return 0;
    for (int i = 0; i < numResults; ++i) {
        switch (lua_type(_state, -1)) {
        case LUA_TBOOLEAN:
            resultArray->addObject(LKBool::create(lua_toboolean(_state, -1) != 0));
            break;
        case LUA_TNUMBER:
            resultArray->addObject(LKDouble::create(lua_tonumber(_state, -1)));
            break;
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(_state, -1, &length);
            resultArray->addObject(LKString::create(std::string(text, length)));
            break;
        }
        default:
            // Values that convert to no engine object are left out.
            if (LKObject* object = resultObject(_state, -1))
                resultArray->addObject(object);
            break;
        }
        lua_pop(_state, 1);
    }
    if (traceback)
        lua_pop(_state, 1);
    lua_settop(_state, 0);
    return 1;
}

int LKLuaStack::loadChunksFromZIP(const char* zipFilePath)
{
    if (!zipFilePath) {
        _archiveFailure = "it is missing";
        return 0;
    }
    if (!hasRoom(_state)) {
        _archiveFailure = "the Lua stack is full";
        return 0;
    }
    // Called as a Lua function so that it empties only its own frame.
    lua_pushcfunction(_state, lua_loadChunksFromZIP);
    lua_pushstring(_state, zipFilePath);
    if (lua_pcall(_state, 1, 1, 0) != 0) {
        const char* message = lua_tostring(_state, -1);
        _archiveFailure = std::string("loading it failed: ") + (message ? message : "(no message)");
        lua_pop(_state, 1);
        return 0;
    }
    int loaded = lua_toboolean(_state, -1) ? 1 : 0;
    lua_pop(_state, 1);
    return loaded;
}

void LKLuaStack::setXXTEAKeyAndSign(const char* key, int keyLength, const char* sign, int signLength)
{
    cleanupXXTEAKeyAndSign();
    if (key && sign && keyLength > 0 && signLength > 0) {
        _xxteaKey = new char[keyLength];
        std::memcpy(_xxteaKey, key, static_cast<size_t>(keyLength));
        _xxteaKeyLen = keyLength;
        _xxteaSign = new char[signLength];
        std::memcpy(_xxteaSign, sign, static_cast<size_t>(signLength));
        _xxteaSignLen = signLength;
        _xxteaEnabled = true;
        // Enciphered resources and scripts share one key.
        LKXXTEAState::setKeyAndSign(key, keyLength, sign, signLength);
    } else {
        _xxteaEnabled = false;
    }
}

void LKLuaStack::cleanupXXTEAKeyAndSign()
{
    delete[] _xxteaKey;
    _xxteaKey = nullptr;
    _xxteaKeyLen = 0;
    delete[] _xxteaSign;
    _xxteaSign = nullptr;
    _xxteaSignLen = 0;
    _xxteaEnabled = false;
    LKXXTEAState::cleanupKeyAndSign();
}

bool LKLuaStack::handleAssert(const char* msg)
{
    if (_callFromLua == 0)
        return false;
    lua_pushfstring(_state, "ASSERT FAILED ON LUA EXECUTE: %s", msg ? msg : "unknown");
    lua_error(_state);
    return true;
}

} // namespace lark
