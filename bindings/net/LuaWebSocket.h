#pragma once
// The Lua class "WebSocket": a web socket client that is its own delegate and turns its events
// into calls of the Lua handlers registered per kind. Lua owns it: collecting the value destroys
// the client.

#include "net/WebSocket.h"

#include <map>

struct lua_State;

namespace lark {

enum {
    kWebSocketScriptHandlerOpen = 0,
    kWebSocketScriptHandlerMessage = 1,
    kWebSocketScriptHandlerClose = 2,
    kWebSocketScriptHandlerError = 3,
};

class LuaWebSocket : public extension::WebSocket, public extension::WebSocket::Delegate {
public:
    // Forgets the handlers, then closes while the object is whole (no handler hears that close).
    ~LuaWebSocket() override;

    void onOpen(extension::WebSocket* ws) override;
    void onMessage(extension::WebSocket* ws, const extension::WebSocket::Data& data) override;
    void onClose(extension::WebSocket* ws) override;
    void onError(extension::WebSocket* ws, const extension::WebSocket::ErrorCode& error) override;

    // Enters the handler id under the kind; the id it replaces is given back.
    void registerScriptHandler(int handler, int kind);
    // Forgets and gives back the handler of the kind, if any.
    void unregisterScriptHandler(int kind);
    // 0 when the kind has none.
    int getScriptHandler(int kind) const;

private:
    void callTextHandler(int kind, const char* text);

    std::map<int, int> m_handlers;
};

// Registers the constants and the class "WebSocket" in the global table; returns 1.
int lbind_web_socket_open(lua_State* L);

} // namespace lark
