// The Lua class WebSocket against the host's engine and the loopback web socket peer: its
// constants and argument checks, what scripts send and receive, and the handlers' calls.

#include "LuaBindingFixture.h"
#include "StepUntil.h"
#include "WebSocketPeer.h"

#include "../net/NetTestSupport.h"
#include "../script/TemporarySettings.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"

#include <cstdlib>

using namespace lark;
using namespace lark::testing;

namespace {

// Each test gets a Lua state with the WebSocket bindings, a shared director whose scheduler
// delivers socket events, and script helpers that record every handler call as text in the global
// list `seen`.
class WebSocketBindingsTest : public LuaBindingTest {
protected:
    void SetUp() override
    {
        // Under the common no_proxy convention, the loopback hosts go straight to the local peer,
        // even when the environment names a proxy.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        // The director, and so the scheduler that frame() steps, exists before the base fixture
        // sets up the script state.
        LKDirector::sharedDirector();
        LuaBindingTest::SetUp();
        // Every handler call is noted in the global list `seen`.
        ASSERT_EQ("", run("seen = {}\n"
                          "function note(kind) return function(...) "
                          "  local parts = {kind} for _, v in ipairs({...}) do parts[#parts + 1] = tostring(v) end "
                          "  seen[#seen + 1] = table.concat(parts, ' ') end end\n"
                          "function handlers(ws) "
                          "  ws:registerScriptHandler(note('open'), kWebSocketScriptHandlerOpen) "
                          "  ws:registerScriptHandler(note('message'), kWebSocketScriptHandlerMessage) "
                          "  ws:registerScriptHandler(note('close'), kWebSocketScriptHandlerClose) "
                          "  ws:registerScriptHandler(note('error'), kWebSocketScriptHandlerError) end\n"
                          "function handlerCount() local n = 0 "
                          "  for _ in pairs(debug.getregistry().lbindfix_refid_function_mapping) do n = n + 1 end "
                          "  return n end"));
    }

    void TearDown() override
    {
        // Dropping the globals and collecting twice lets the socket's finalizer run, destroying
        // its client and giving back its handler ids, before the base fixture closes the state.
        run("ws = nil seen = nil collectgarbage() collectgarbage()");
        LuaBindingTest::TearDown();
    }

    // Handlers run only from scheduler updates, so a test sees socket events only after stepping
    // frames.
    static void frame() { LKDirector::sharedDirector()->getScheduler()->update(1.0f / 60); }

    // Steps frames until `seen` holds that many calls; bounded.
    bool seenReaches(int count)
    {
        // Reads the count back as text through eval and converts it with atoi. The result is false
        // if stepUntil gives up before the count is reached, which the callers turn into a failed
        // ASSERT.
        return stepUntil([&] { return std::atoi(eval("return #seen").c_str()) >= count; }, frame);
    }

    // Entries in call order joined by '|', so "open |message hello" is two calls.
    std::string seen() { return eval("return table.concat(seen, '|')"); }

    void setGlobal(const char* name, const std::string& value)
    {
        // Pushing with an explicit length keeps any zero bytes in the value, and scripts then read
        // it as a global without quoting.
        lua_pushlstring(L, value.data(), value.size());
        lua_setglobal(L, name);
    }

    luatest::TemporarySettings settings;
};

TEST_F(WebSocketBindingsTest, ConstantsAndArgumentChecks)
{
    // The states and the handler kinds are each numbered 0 to 3. eval joins several results with
    // spaces.
    const ScriptCase cases[] = {
        { "return kStateConnecting, kStateOpen, kStateClosing, kStateClosed", "0 1 2 3" },
        { "return kWebSocketScriptHandlerOpen, kWebSocketScriptHandlerMessage, kWebSocketScriptHandlerClose, "
          "kWebSocketScriptHandlerError",
            "0 1 2 3" },
        // A nil socket passes the checks and does nothing.
        { "return WebSocket.getReadyState(nil)", "-1" },
        { "WebSocket.sendTextMsg(nil, 'x') WebSocket.sendBinaryMsg(nil, {1}, 1) WebSocket.close(nil) "
          "WebSocket.registerScriptHandler(nil, print, 0) WebSocket.unregisterScriptHandler(nil, 0) return 'ok'",
            "ok" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;

    // Each call passes one argument of the wrong type, and the error it raises names the bound
    // function.
    const ScriptCase errors[] = {
        { "WebSocket:create({})", "error in function \'create\'" },
        { "WebSocket:createByAProtocol('ws://127.0.0.1:1/', {})", "error in function \'createByAProtocol\'" },
        { "WebSocket:createByProtocolArray('ws://127.0.0.1:1/', {'a'})", "error in function \'createByProtocolArray\'" },
        { "WebSocket.getReadyState({})", "error in function \'getReadyState\'" },
        { "WebSocket.sendTextMsg(nil, {})", "error in function \'sendTextMsg\'" },
        { "WebSocket.sendBinaryStringMsg(nil, {})", "error in function \'sendBinaryStringMsg\'" },
        { "WebSocket.sendBinaryMsg(nil, {}, 'x')", "error in function \'sendBinaryMsg\'" },
        { "WebSocket.close(nil, 1)", "error in function \'close\'" },
        { "WebSocket.registerScriptHandler(nil, 1, 0)", "error in function \'registerScriptHandler\'" },
        { "WebSocket.unregisterScriptHandler(nil, 'x')", "error in function \'unregisterScriptHandler\'" },
    };
    for (const ScriptCase& c : errors) {
        const std::string message = run(c.script);
        // Only a substring is checked, because the message also carries Lua's own error text.
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.script << "\n" << message;
    }
}

TEST_F(WebSocketBindingsTest, ScriptsSendAndReceiveThroughTheirHandlers)
{
    WebSocketPeer peer;
    ASSERT_TRUE(peer.started());
    setGlobal("url", peer.url("/game"));
    // Connecting, or open already when the peer answered that fast; the open event comes in a frame.
    EXPECT_EQ("true", eval("ws = WebSocket:create(url) handlers(ws) local state = ws:getReadyState() "
                           "return state == 0 or state == 1"));
    // The open event is heard only after a frame, even when the state already read 1.
    ASSERT_TRUE(seenReaches(1));
    EXPECT_EQ("open ", seen());
    EXPECT_EQ("1", eval("return ws:getReadyState()"));

    // Text ends at its first zero byte; empty texts and lengths below 1 send nothing.
    EXPECT_EQ("", run("ws:sendTextMsg('') ws:sendBinaryStringMsg('') ws:sendBinaryMsg({1, 2}, 0) "
                      "ws:sendTextMsg('hello\\0tail') ws:sendBinaryStringMsg('\\0\\1\\255') "
                      "ws:sendBinaryMsg({65, 66, 300, -1, 2.9}, 6)"));
    // Four calls are the open plus one message back for each of the three frames the peer
    // recorded. The two empty sends and the zero-length send added none.
    ASSERT_TRUE(seenReaches(4));
    EXPECT_EQ("4 open |message hello", eval("return #seen, seen[1] .. '|' .. seen[2]"));
    // Binary messages reach the handler as their bytes and their count.
    EXPECT_EQ("true true", eval("return seen[3] == 'message \\0\\1\\255 3', seen[4] == 'message AB,\\255\\2\\0 6'"));

    // The text frame stops at its zero byte, while the binary string keeps all three of its bytes.
    const std::vector<RecordedFrame> frames = peer.frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].payload, "hello");
    EXPECT_EQ(frames[1].payload, std::string("\0\1\xff", 3));
    EXPECT_EQ(frames[2].payload, std::string("AB,\xff\2\0", 6));

    // close calls the close handler at once, and nothing comes after it.
    EXPECT_EQ("5 3", eval("ws:close() return #seen, ws:getReadyState()"));
    EXPECT_EQ("close ", eval("return seen[5]"));
    // A thousand more frames show that no late event reaches a handler after close.
    for (int i = 0; i < 1000; ++i)
        frame();
    EXPECT_EQ("5", eval("return #seen"));
}

TEST_F(WebSocketBindingsTest, RefusedConnectionReportsConnectionThenClose)
{
    RefusingPort refusing;
    setGlobal("url", "ws://127.0.0.1:" + std::to_string(refusing.port()) + "/");
    EXPECT_EQ("", run("ws = WebSocket:create(url) handlers(ws)"));
    ASSERT_TRUE(seenReaches(2));
    for (int i = 0; i < 1000; ++i)
        frame();
    // The error handler receives the text "connection", then close follows, and nothing comes
    // after them.
    EXPECT_EQ("error connection|close ", seen());
}

TEST_F(WebSocketBindingsTest, ProtocolsOfTheCreateForms)
{
    WebSocketPeer peer;
    ASSERT_TRUE(peer.started());
    setGlobal("url", peer.url());
    const ScriptCase cases[] = {
        { "ws = WebSocket:createByAProtocol(url, 'chat')", "chat" },
        // Objects that are not strings are skipped.
        { "local a = LKArray:create() a:addObject(LKString:create('one')) a:addObject(LKArray:create()) "
          "a:addObject(LKString:create('two')) ws = WebSocket:createByProtocolArray(url, a)",
            "one, two" },
        { "ws = WebSocket:createByProtocolArray(url, nil)", "default-protocol" },
    };
    // Each case opens one more connection to the same peer, so the count of handshakes grows by
    // one per case.
    size_t handshakes = 0;
    for (const ScriptCase& c : cases) {
        // seen is emptied for each case so that only this connection's open is counted.
        ASSERT_EQ("", run("seen = {} " + std::string(c.script) + " handlers(ws)")) << c;
        ASSERT_TRUE(seenReaches(1));
        EXPECT_EQ("open ", seen());
        ASSERT_EQ(peer.handshakes().size(), ++handshakes);
        // The array form joins its strings with ", ". A nil array sends "default-protocol".
        EXPECT_EQ(peer.handshakes().back().header("Sec-WebSocket-Protocol"), c.expected);
        // Each case closes its socket before the next one replaces the global ws.
        run("ws:close()");
    }
}

TEST_F(WebSocketBindingsTest, HandlersAreReplacedAndGivenBack)
{
    WebSocketPeer peer;
    ASSERT_TRUE(peer.started());
    setGlobal("url", peer.url());
    // The count is taken before the test because handlers registered elsewhere may already hold
    // ids.
    const int before = std::atoi(eval("return handlerCount()").c_str());
    // A second open handler replaces the first, whose id is given back.
    EXPECT_EQ("1", eval("ws = WebSocket:create(url) "
                        "ws:registerScriptHandler(note('first'), kWebSocketScriptHandlerOpen) "
                        "ws:registerScriptHandler(note('second'), kWebSocketScriptHandlerOpen) "
                        "ws:registerScriptHandler(note('close'), kWebSocketScriptHandlerClose) "
                        "ws:unregisterScriptHandler(kWebSocketScriptHandlerClose) "
                        "return handlerCount() - " + std::to_string(before)));
    // Of the three handlers registered, one remains: "first" was replaced and "close" was
    // unregistered, and both gave back their ids.
    ASSERT_TRUE(seenReaches(1));
    EXPECT_EQ("second ", seen());

    // Collecting the socket destroys the client and gives back its handlers; its own close is
    // heard by no handler.
    EXPECT_EQ("0 1", eval("ws = nil collectgarbage() collectgarbage() return handlerCount() - " + std::to_string(before)
                          + ", #seen"));
    // Only "second" was ever recorded, so #seen stays 1 through these frames.
    for (int i = 0; i < 100; ++i)
        frame();
    EXPECT_EQ("1", eval("return #seen"));
}

} // namespace
