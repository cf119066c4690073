#pragma once
// The one Lua state of the host: opens the libraries and binding units, pushes values, calls Lua
// functions held as handler ids in protected mode, loads chunks and holds the script key and sign.

#include "base/LKObject.h"
#include "platform/LKTime.h"
#include "script/LKLuaValue.h"

#include <cstdint>
#include <lua.h>
#include <map>
#include <string>
#include <vector>

namespace lark {

class LKArray;

class LKLuaStack : public LKObject {
public:
    // The stack of each open state, for the C functions that only receive a state.
    static std::map<lua_State*, LKLuaStack*> s_map;
    // Time origin of the Lua print.
    static lk_timeval m_lasttime;

    static LKLuaStack* create();
    ~LKLuaStack() override;

    bool init();
    lua_State* getLuaState() { return _state; }

    // Kind 1 starts the script debugger, only while the setting "LarkDebuggerEnabled" is on; the key is
    // debugKey or else the setting "LarkDebuggerKey", and without one nothing starts.
    virtual void connectDebugger(
        int debuggerType, const char* host, int port, const char* debugKey, const char* workDirectory);
    // Appends "<path>/?.lua" to package.path.
    virtual void addSearchPath(const char* path);
    // Makes the function the second entry of package.loaders; null does nothing.
    virtual void addLuaLoader(lua_CFunction func);
    virtual void removeScriptObjectByLKObject(LKObject* object);
    virtual void removeScriptHandler(int handler);
    // A second handler id for the handler's function, or -1; leaves the function pushed.
    virtual int reallocateScriptHandler(int handler);
    virtual int executeString(const char* codes);
    virtual int executeScriptFile(const char* filename);
    virtual int executeGlobalFunction(const char* functionName, int numArgs = 0);
    virtual void clean();
    virtual void settop(int index);
    virtual void copyValue(int index);
    virtual void pushInt(int intValue);
    virtual void pushFloat(float floatValue);
    virtual void pushBoolean(bool boolValue);
    // A null string pushes nil.
    virtual void pushString(const char* stringValue);
    virtual void pushString(const char* stringValue, int length);
    virtual void pushNil();
    // Under the Lua class of the object's own type when registered, otherwise under typeName.
    virtual void pushLKObject(LKObject* object, const char* typeName);
    virtual void pushLKLuaValue(const LKLuaValue& value);
    virtual void pushLKLuaValueDict(const LKLuaValueDict& dict);
    virtual void pushLKLuaValueArray(const LKLuaValueArray& array);
    // False, with nothing left pushed, when the id names no function.
    virtual bool pushFunctionByHandler(int handler);
    // Calls the function below the numArgs topmost values; the result read as an integer.
    virtual int executeFunction(int numArgs);
    virtual int executeFunctionByHandler(int handler, int numArgs);
    // Appends the results to resultArray, the last result first.
    virtual int executeFunctionReturnArray(int handler, int numArgs, int numResults, LKArray* resultArray);
    virtual int loadChunksFromZIP(const char* zipFilePath);
    // Also the key and sign of the enciphered resource reader.
    virtual void setXXTEAKeyAndSign(const char* key, int keyLength, const char* sign, int signLength);
    virtual void cleanupXXTEAKeyAndSign();
    // During a native-to-Lua call raises a Lua error with the message; otherwise false.
    virtual bool handleAssert(const char* msg);

    // Loads a chunk, deciphering it first when it begins with the sign of the state's stack.
    static int lua_loadbuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName);
    // Lua: LKLuaLoadChunksFromZIP(path) loads every entry of the archive into package.preload.
    static int lua_loadChunksFromZIP(lua_State* L);

    // Stops the Lua code of the newest state, now and from then on: every instruction, call and
    // return raises "interrupted". A state made afterwards starts stopped. Safe in a signal
    // handler; coroutines that exist already run on until they return to the state.
    static void interruptAll();
    // Lets Lua code run again.
    static void clearInterrupt();
    static bool isInterrupted();

    // What the last call through executeFunction or executeFunctionReturnArray failed with, as
    // text: the value the scripts' handler returned, or Lua's own message where no handler runs (a
    // memory error). Empty after a call that did not fail.
    const std::string& lastCallError() const { return _lastCallError; }

    // Why the last chunk archive this stack's state was asked to load gave false, as far as the
    // loader can tell ("it is missing", "it is enciphered under another key", ...); empty after one
    // that loaded.
    const std::string& lastArchiveFailure() const { return _archiveFailure; }
    // The entry names of the last chunk archive that loaded, in archive order.
    const std::vector<std::string>& lastArchiveEntries() const { return _archiveEntries; }

    // For the host's message handler: the traceback of the error being raised, logged once the call
    // has failed.
    void keepErrorTraceback(std::string traceback);

    // An error that reached no handler of the scripts' is logged again only after this many
    // microseconds.
    static constexpr int64_t kErrorLogInterval = 1000000;

    bool isXXTEAEnabled() const { return _xxteaEnabled; }
    int getCallDepth() const { return _callFromLua; }
    int getDebuggerType() const { return _debuggerType; }

protected:
    LKLuaStack();

    lua_State* _state;
    int _callFromLua;
    int _debuggerType;
    bool _xxteaEnabled;
    char* _xxteaKey;
    int _xxteaKeyLen;
    char* _xxteaSign;
    int _xxteaSignLen;
    std::string _lastCallError;
    std::string _archiveFailure;
    std::vector<std::string> _archiveEntries;

private:
    void noteCallError(int status);
    // Registry references of the message handler's name and of the host's own handler.
    int _tracebackNameRef;
    int _tracebackKeeperRef;
    // Logs the last call's error with its traceback, unless the same error was logged less than a
    // second ago.
    void logUnhandledError();

    // Distinct errors remembered before the ones logged over a second ago are forgotten.
    static constexpr size_t kErrorsRemembered = 32;
    std::string _errorTraceback;
    // Each error logged, with when (the engine's clock, microseconds).
    std::map<std::string, int64_t> _loggedErrors;
};

// The package loader over the file search paths.
int lark_lua_loader(lua_State* L);

// The file a script name resolves to through the search paths (an absolute name as it is), or
// empty when there is none: scripts never come from the current folder.
std::string resolveScriptFile(const std::string& name);

// Leaves require only the preload table and the loader over the search paths: package.path is
// "./?.lua" (the search paths), package.cpath is empty, and Lua's own file searcher is gone.
void restrictModuleSearch(lua_State* L);

} // namespace lark
