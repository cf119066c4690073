/*
 * Binds the Lua class "WebSocket" to LuaWebSocket, a client that acts as its own delegate. The
 * create functions build a socket, push it as Lua-owned userdata and mark it for collection, so
 * collectSocket later deletes it. The send functions check their arguments and forward text, the
 * bytes of a string, or bytes read from a table. Handlers are kept per kind in m_handlers as
 * script handler ids: registering replaces and releases the old id, and each delegate event looks
 * up its kind's id and runs it through the script engine. lbind_web_socket_open registers the
 * constants and functions and then restores the caller's stack top.
 */
#include "LuaWebSocket.h"

#include "BindSupport.h"
#include "base/LKArray.h"
#include "base/LKNumberValue.h"
#include "base/LKString.h"
#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"
#include "script/lbindfix.h"

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace lark {

using extension::WebSocket;

namespace {

const char* const kWebSocketClass = "WebSocket";

// The engine is fetched again on every call, and callers test it for null before using it, so
// events that arrive while no engine is set do nothing.
LKScriptEngineProtocol* webSocketScriptEngine()
{
    return LKScriptEngineManager::sharedManager()->getScriptEngine();
}

// Id 0 means no handler. Releasing goes through the script engine and is skipped when no engine
// exists.
void releaseWebSocketHandler(int handler)
{
    if (handler && webSocketScriptEngine())
        webSocketScriptEngine()->removeScriptHandler(handler);
}

// The low 8 bits of the number truncated to an integer, for any number.
unsigned char webSocketByte(lua_Number value)
{
    // NaN and infinities would make fmod return NaN, so they map to 0.
    if (!std::isfinite(value))
        return 0;
    // fmod keeps the sign of its argument, so negative values are shifted up. For example, -1.7
    // truncates to -1, fmod gives -1, and adding 256 gives 255; 513.9 gives 513 and then 1.
    lua_Number rest = std::fmod(std::trunc(value), 256.0);
    if (rest < 0)
        rest += 256.0;
    return static_cast<unsigned char>(rest);
}

// Argument 1 is self; the result may be null, and callers check it before use.
LuaWebSocket* socketAt(lua_State* L)
{
    return static_cast<LuaWebSocket*>(lbind_tousertype(L, 1, nullptr));
}

// Makes a socket for the protocols and pushes it, Lua owning it.
int pushNewSocket(lua_State* L, const char* url, const std::vector<std::string>* protocols)
{
    // Until release(), the unique_ptr deletes the socket if init throws.
    return lbind_catchexcept(L, [&]() -> int {
        auto socket = std::make_unique<LuaWebSocket>();
        // Whether the set-up worked is not reported: the socket's events tell.
        socket->init(*socket, url ? url : "", protocols);
        lbind_pushusertype(L, socket.release(), kWebSocketClass);
        // Marks the pushed value so that collecting it runs the class collector, collectSocket,
        // which gives Lua ownership.
        lbind_register_gc(L, lua_gettop(L));
        return 1;
    });
}

int collectSocket(lua_State* L)
{
    // The destructor releases the socket's handlers and then closes it.
    delete static_cast<LuaWebSocket*>(lbind_tousertype(L, 1, nullptr));
    return 0;
}

int createSocket(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertable(L, 1, kWebSocketClass, 0, &err) || !lbind_isstring(L, 2, 0, &err) || !lbind_isnoobj(L, 3, &err))
        return lbind_error(L, "#ferror in function 'create'.", &err);
    // A null protocol list means no protocols are requested.
    return pushNewSocket(L, lbind_tostring(L, 2, nullptr), nullptr);
}

int createSocketByAProtocol(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertable(L, 1, kWebSocketClass, 0, &err) || !lbind_isstring(L, 2, 0, &err) || !lbind_isstring(L, 3, 0, &err)
        || !lbind_isnoobj(L, 4, &err))
        return lbind_error(L, "#ferror in function 'createByAProtocol'.", &err);
    const char* protocol = lbind_tostring(L, 3, nullptr);
    // A nil protocol becomes an empty string, so the list always has one element.
    const std::vector<std::string> protocols = { protocol ? protocol : "" };
    return pushNewSocket(L, lbind_tostring(L, 2, nullptr), &protocols);
}

int createSocketByProtocolArray(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertable(L, 1, kWebSocketClass, 0, &err) || !lbind_isstring(L, 2, 0, &err)
        || !lbind_isliveusertype(L, 3, "LKArray", 0, &err) || !lbind_isnoobj(L, 4, &err))
        return lbind_error(L, "#ferror in function 'createByProtocolArray'.", &err);
    std::vector<std::string> protocols;
    if (auto* array = static_cast<LKArray*>(lbind_tousertype(L, 3, nullptr))) {
        for (unsigned int i = 0; i < array->count(); ++i) {
            LKObject* object = array->objectAtIndex(i);
            // The first null entry ends the scan, and later entries are ignored.
            if (!object)
                break;
            // Objects that are not strings name no protocol.
            if (auto* text = dynamic_cast<LKString*>(object))
                protocols.push_back(text->getCString());
        }
    }
    return pushNewSocket(L, lbind_tostring(L, 2, nullptr), &protocols);
}

int socketReadyState(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, kWebSocketClass, 0, &err) || !lbind_isnoobj(L, 2, &err))
        return lbind_error(L, "#ferror in function 'getReadyState'.", &err);
    LuaWebSocket* socket = socketAt(L);
    // A null self reports -1, which is not one of the four ready states.
    lua_pushnumber(L, socket ? socket->getReadyState() : -1);
    return 1;
}

int socketSendText(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, kWebSocketClass, 0, &err) || !lbind_isstring(L, 2, 0, &err) || !lbind_isnoobj(L, 3, &err))
        return lbind_error(L, "#ferror in function 'sendTextMsg'.", &err);
    LuaWebSocket* socket = socketAt(L);
    // The text as a C string: it ends at its first zero byte.
    const char* text = lbind_tostring(L, 2, "");
    if (socket && text && *text)
        socket->send(std::string(text));
    return 0;
}

int socketSendBinaryString(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, kWebSocketClass, 0, &err) || !lbind_isstring(L, 2, 0, &err) || !lbind_isnoobj(L, 3, &err))
        return lbind_error(L, "#ferror in function 'sendBinaryStringMsg'.", &err);
    LuaWebSocket* socket = socketAt(L);
    size_t length = 0;
    // lua_tolstring gives the full length, so zero bytes are kept. The UINT_MAX bound is needed
    // because send takes an unsigned int count.
    const char* bytes = lua_isstring(L, 2) ? lua_tolstring(L, 2, &length) : nullptr;
    if (socket && bytes && length > 0 && length <= UINT_MAX)
        socket->send(reinterpret_cast<const unsigned char*>(bytes), static_cast<unsigned int>(length));
    return 0;
}

int socketSendBinaryTable(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, kWebSocketClass, 0, &err) || !lbind_istable(L, 2, 0, &err) || !lbind_isnumber(L, 3, 0, &err)
        || !lbind_isnoobj(L, 4, &err))
        return lbind_error(L, "#ferror in function 'sendBinaryMsg'.", &err);
    LuaWebSocket* socket = socketAt(L);
    // A count below 1, or a missing self, sends nothing.
    const int length = lark::clampToInt(lbind_tonumber(L, 3, 0));
    if (!socket || length < 1)
        return 0;
    return lbind_catchexcept(L, [&]() -> int {
        // The allocation can throw, which is why it sits inside lbind_catchexcept.
        std::vector<unsigned char> bytes(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i)
            bytes[static_cast<size_t>(i)] = webSocketByte(lbind_tofieldnumber(L, 2, i + 1, 0));
        socket->send(bytes.data(), static_cast<unsigned int>(length));
        return 0;
    });
}

int closeSocket(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, kWebSocketClass, 0, &err) || !lbind_isnoobj(L, 2, &err))
        return lbind_error(L, "#ferror in function 'close'.", &err);
    if (LuaWebSocket* socket = socketAt(L))
        socket->close();
    return 0;
}

int socketRegisterHandler(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, kWebSocketClass, 0, &err) || !lbindfix_isfunction(L, 2, "LUA_FUNCTION", 0, &err)
        || !lbind_isnumber(L, 3, 0, &err) || !lbind_isnoobj(L, 4, &err))
        return lbind_error(L, "#ferror in function 'registerScriptHandler'.", &err);
    if (LuaWebSocket* socket = socketAt(L))
        socket->registerScriptHandler(lbindfix_ref_function(L, 2, 0), lark::clampToInt(lbind_tonumber(L, 3, 0)));
    return 0;
}

int socketUnregisterHandler(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, kWebSocketClass, 0, &err) || !lbind_isnumber(L, 2, 0, &err) || !lbind_isnoobj(L, 3, &err))
        return lbind_error(L, "#ferror in function 'unregisterScriptHandler'.", &err);
    if (LuaWebSocket* socket = socketAt(L))
        socket->unregisterScriptHandler(lark::clampToInt(lbind_tonumber(L, 2, 0)));
    return 0;
}

} // namespace

LuaWebSocket::~LuaWebSocket()
{
    // Handlers are released and the map is cleared before close(), so callTextHandler finds no
    // handler for the events that the close raises.
    for (const auto& entry : m_handlers)
        releaseWebSocketHandler(entry.second);
    m_handlers.clear();
    close();
}

void LuaWebSocket::registerScriptHandler(int handler, int kind)
{
    // Unregistering first releases the id previously stored under this kind, so replacing a
    // handler does not leave the old reference held.
    unregisterScriptHandler(kind);
    m_handlers[kind] = handler;
}

void LuaWebSocket::unregisterScriptHandler(int kind)
{
    auto found = m_handlers.find(kind);
    if (found == m_handlers.end())
        return;
    const int handler = found->second;
    m_handlers.erase(found);
    releaseWebSocketHandler(handler);
}

int LuaWebSocket::getScriptHandler(int kind) const
{
    auto found = m_handlers.find(kind);
    return found == m_handlers.end() ? 0 : found->second;
}

void LuaWebSocket::callTextHandler(int kind, const char* text)
{
    const int handler = getScriptHandler(kind);
    if (handler && webSocketScriptEngine())
        webSocketScriptEngine()->executeEvent(handler, text);
}

void LuaWebSocket::onOpen(WebSocket* ws)
{
    // Each callback acts only when the event comes from a LuaWebSocket, the kind of socket whose
    // map holds the handlers.
    if (dynamic_cast<LuaWebSocket*>(ws))
        callTextHandler(kWebSocketScriptHandlerOpen, "");
}

void LuaWebSocket::onMessage(WebSocket* ws, const WebSocket::Data& data)
{
    if (!dynamic_cast<LuaWebSocket*>(ws))
        return;
    if (!data.isBinary) {
        // A text frame is passed to the handler as a C string, so it ends at its first zero byte.
        callTextHandler(kWebSocketScriptHandlerMessage, data.bytes);
        return;
    }
    const int handler = getScriptHandler(kWebSocketScriptHandlerMessage);
    auto* engine = dynamic_cast<LKLuaEngine*>(webSocketScriptEngine());
    if (!handler || !engine || !engine->getLuaStack())
        return;
    LKLuaStack* stack = engine->getLuaStack();
    // A binary frame pushes its bytes with their length, zero bytes kept, and then the count. The
    // handler is called with these 2 arguments, and clean() then empties the stack.
    stack->pushString(data.bytes, data.len);
    stack->pushInt(data.len);
    stack->executeFunctionByHandler(handler, 2);
    stack->clean();
}

void LuaWebSocket::onClose(WebSocket* ws)
{
    if (dynamic_cast<LuaWebSocket*>(ws))
        callTextHandler(kWebSocketScriptHandlerClose, "");
}

void LuaWebSocket::onError(WebSocket* ws, const WebSocket::ErrorCode& error)
{
    if (!dynamic_cast<LuaWebSocket*>(ws))
        return;
    // Only a timeout and a connection failure get their own names; every other error code is
    // reported as "unknown".
    const char* text = error == WebSocket::kErrorTimeout ? "timeout"
        : error == WebSocket::kErrorConnectionFailure    ? "connection"
                                                         : "unknown";
    callTextHandler(kWebSocketScriptHandlerError, text);
}

/* lbind
# A web socket client (ws and wss). Its events reach the function registered for each kind:
# kWebSocketScriptHandlerOpen, ...Message (the text, or the bytes and their count), ...Close and
# ...Error (the text "timeout", "connection" or "unknown"). Lua owns the socket: collecting it closes it.
class WebSocket -
    static create(string url) -> WebSocket
    static createByAProtocol(string url, string protocol) -> WebSocket
    static createByProtocolArray(string url, LKArray protocols) -> WebSocket  # an array of LKString
    getReadyState() -> number  # kStateConnecting, kStateOpen, kStateClosing or kStateClosed
    sendTextMsg(string text)  # up to the text's first zero byte
    sendBinaryStringMsg(string bytes)
    sendBinaryMsg(table bytes, number count)  # bytes[1] .. bytes[count], each taken modulo 256
    close()
    registerScriptHandler(function handler, number kind)  # replaces the handler of that kind
    unregisterScriptHandler(number kind)
values WebSocket:registerScriptHandler(kind) kWebSocketScriptHandler*
values WebSocket:unregisterScriptHandler(kind) kWebSocketScriptHandler*
# web socket ready states
const kStateConnecting 0
const kStateOpen 1
const kStateClosing 2
const kStateClosed 3
# web socket handler kinds
const kWebSocketScriptHandlerOpen 0
const kWebSocketScriptHandlerMessage 1
const kWebSocketScriptHandlerClose 2
const kWebSocketScriptHandlerError 3
*/

int lbind_web_socket_open(lua_State* L)
{
    // The top is saved here and restored at the end, so the registrations leave the caller's stack
    // unchanged.
    const int top = lua_gettop(L);
    lbind_open(L);
    lbind_usertype(L, kWebSocketClass);
    // Maps the native WebSocket type to the Lua class name so that wrappers can convert its
    // pointers.
    bindgen::mapType<WebSocket>(kWebSocketClass);
    lbind_module(L, nullptr, false);
    lbind_beginmodule(L, nullptr);
    lbind_constant(L, "kStateConnecting", WebSocket::kStateConnecting);
    lbind_constant(L, "kStateOpen", WebSocket::kStateOpen);
    lbind_constant(L, "kStateClosing", WebSocket::kStateClosing);
    lbind_constant(L, "kStateClosed", WebSocket::kStateClosed);
    lbind_constant(L, "kWebSocketScriptHandlerOpen", kWebSocketScriptHandlerOpen);
    lbind_constant(L, "kWebSocketScriptHandlerMessage", kWebSocketScriptHandlerMessage);
    lbind_constant(L, "kWebSocketScriptHandlerClose", kWebSocketScriptHandlerClose);
    lbind_constant(L, "kWebSocketScriptHandlerError", kWebSocketScriptHandlerError);
    // collectSocket is registered as the class collector, which is what lbind_register_gc relies
    // on when a socket value is collected.
    lbind_cclass(L, kWebSocketClass, kWebSocketClass, "", collectSocket);
    // Every function below is entered in the class table, both the static create functions and the
    // methods called on a socket.
    lbind_beginmodule(L, kWebSocketClass);
    lbind_function(L, "create", createSocket);
    lbind_function(L, "createByAProtocol", createSocketByAProtocol);
    lbind_function(L, "createByProtocolArray", createSocketByProtocolArray);
    lbind_function(L, "getReadyState", socketReadyState);
    lbind_function(L, "sendTextMsg", socketSendText);
    lbind_function(L, "sendBinaryStringMsg", socketSendBinaryString);
    lbind_function(L, "sendBinaryMsg", socketSendBinaryTable);
    lbind_function(L, "close", closeSocket);
    lbind_function(L, "registerScriptHandler", socketRegisterHandler);
    lbind_function(L, "unregisterScriptHandler", socketUnregisterHandler);
    lbind_endmodule(L);
    lbind_endmodule(L);
    lua_settop(L, top);
    return 1;
}

} // namespace lark
