// The web socket client against the loopback peer: addresses, handshakes, how messages are cut into
// pieces and put together again, and the order and number of the delegate's events.

#include "NetTestSupport.h"
#include "WebSocketPeer.h"

#include "net/NetSettings.h"
#include "net/WebSocket.h"
#include "net/WebSocketAddress.h"
#include "net/WebSocketReceiver.h"
#include "platform/LKUserDefault.h"

#include <algorithm>
#include <memory>

using namespace lark;
using namespace lark::extension;
using lark::testing::RecordedFrame;
using lark::testing::WebSocketPeer;

namespace {

// Every delegate call as one line: "open", "text:<bytes>", "binary:<hex>", "close", "error:<code>".
class WebSocketRecorder : public WebSocket::Delegate {
public:
    void onOpen(WebSocket*) override { events.push_back("open"); }
    void onMessage(WebSocket*, const WebSocket::Data& data) override
    {
        if (data.isBinary) {
            std::string hex;
            for (int i = 0; i < data.len; ++i)
                hex += "0123456789abcdef"[static_cast<unsigned char>(data.bytes[i]) >> 4],
                    hex += "0123456789abcdef"[data.bytes[i] & 15];
            events.push_back("binary:" + hex);
        } else {
            // The text ends in a zero byte that len does not count.
            terminated = terminated && data.bytes[data.len] == '\0';
            events.push_back("text:" + std::string(data.bytes, static_cast<size_t>(data.len)));
        }
    }
    void onClose(WebSocket*) override { events.push_back("close"); }
    void onError(WebSocket*, const WebSocket::ErrorCode& error) override
    {
        events.push_back("error:" + std::to_string(error));
    }

    std::vector<std::string> events;
    bool terminated = true;
};

class WebSocketTest : public lark::testing::NetTest {
protected:
    // A socket connected to the URL; the test waits for its first event.
    std::unique_ptr<WebSocket> connect(const std::string& url, const std::vector<std::string>* protocols = nullptr)
    {
        auto socket = std::make_unique<WebSocket>();
        EXPECT_TRUE(socket->init(delegate, url, protocols));
        return socket;
    }

    // Peers of the test CA's certificate are trusted.
    void trustTestCA()
    {
        settings.settings()->setStringForKey(
            net::NetSettings::kExtraCAFileKey, lark::testing::TestCertificates::get().caFile);
    }

    bool eventsReach(size_t count)
    {
        return frameUntil([&] { return delegate.events.size() >= count; });
    }

    // Frames enough for any stray event to arrive, without waiting on a clock: a round trip of the
    // peer's echo, which every earlier event precedes.
    void settle(WebSocket& socket)
    {
        const size_t before = delegate.events.size();
        socket.send(std::string("settle"));
        ASSERT_TRUE(eventsReach(before + 1));
        EXPECT_EQ(delegate.events.back(), "text:settle");
        delegate.events.pop_back();
    }

    WebSocketRecorder delegate;
};

TEST(WebSocketAddressTest, ReadsHostPortPathAndScheme)
{
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* path;
        bool tls;
        bool usable;
    };
    const Case cases[] = {
        { "ws://h:8080/chat?x=1", "h", 8080, "/chat?x=1", false, true },
        { "ws://h/chat?x=1", "h", 80, "/chat?x=1", false, true },
        { "wss://h", "h", 443, "/", true, true },
        { "wss://h:9/", "h", 9, "/", true, true },
        { "ws://h:81x/a/b", "h", 81, "/a/b", false, true },
        // No digits, or more than a port holds: no port.
        { "ws://h:/", "h", 0, "/", false, true },
        { "ws://h:99999999999999999999/", "h", 0, "/", false, true },
        // Without a scheme the whole text is the address.
        { "h:81", "h", 81, "/", false, true },
        { "", "", 80, "/", false, true },
        // Spaces and control characters would reach the request line or the headers.
        { "ws://h/a b", "h", 80, "/a b", false, false },
        { "ws://h\r\nX: y/", "h\r\nX", 0, "/", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const WebSocketAddress address = WebSocketAddress::parse(c.url);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.path, c.path);
        EXPECT_EQ(address.useTLS, c.tls);
        EXPECT_EQ(address.usable, c.usable);
    }
}

TEST(WebSocketReceiverTest, GathersChunksAndFramesIntoMessages)
{
    WebSocketReceiver receiver(100);
    size_t length = 0;
    bool binary = true;
    // One text frame in three chunks.
    EXPECT_EQ(receiver.add("hel", 3, 5, true, false), WebSocketReceiver::kPending);
    EXPECT_EQ(receiver.add("lo ", 3, 2, true, false), WebSocketReceiver::kPending);
    EXPECT_EQ(receiver.add("go", 2, 0, true, false), WebSocketReceiver::kComplete);
    std::unique_ptr<char[]> text(receiver.take(&length, &binary));
    EXPECT_EQ(std::string(text.get(), length), "hello go");
    EXPECT_EQ(text[length], '\0');
    EXPECT_FALSE(binary);

    // A message of two frames is one message; its kind is its first frame's.
    EXPECT_EQ(receiver.add("\x00\x01", 2, 0, false, true), WebSocketReceiver::kPending);
    EXPECT_EQ(receiver.add("\xff", 1, 0, true, false), WebSocketReceiver::kComplete);
    std::unique_ptr<char[]> bytes(receiver.take(&length, &binary));
    EXPECT_EQ(std::string(bytes.get(), length), std::string("\x00\x01\xff", 3));
    EXPECT_TRUE(binary);

    // An empty message.
    EXPECT_EQ(receiver.add(nullptr, 0, 0, true, false), WebSocketReceiver::kComplete);
    std::unique_ptr<char[]> empty(receiver.take(&length, &binary));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(empty[0], '\0');
}

TEST(WebSocketReceiverTest, RefusesAMessageOverTheCapAndStartsAfresh)
{
    WebSocketReceiver receiver(10);
    const std::string six(6, 'x');
    EXPECT_EQ(receiver.add(six.data(), 6, 0, false, false), WebSocketReceiver::kPending);
    EXPECT_EQ(receiver.add(six.data(), 5, 0, true, false), WebSocketReceiver::kTooLarge);
    // Exactly the cap is allowed.
    EXPECT_EQ(receiver.add(six.data(), 6, 4, true, true), WebSocketReceiver::kPending);
    EXPECT_EQ(receiver.add(six.data(), 4, 0, true, true), WebSocketReceiver::kComplete);
    size_t length = 0;
    bool binary = false;
    std::unique_ptr<char[]> bytes(receiver.take(&length, &binary));
    EXPECT_EQ(length, 10u);
}

TEST(WebSocketReceiverTest, RefusesTextThatIsNotUTF8AndStartsAfresh)
{
    const struct {
        const char* name;
        std::vector<std::string> chunks; // of one text message
        bool valid;
    } cases[] = {
        { "ASCII", { "plain" }, true },
        { "two to four bytes, cut across chunks", { "\xC3", "\xA9\xE2\x82", "\xAC\xF0\x9F\x98", "\x80" },
            true },
        { "the edges", { "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF" }, true },
        { "a lone continuation byte", { "a\x80" }, false },
        { "an overlong two bytes", { "\xC0\x80" }, false },
        { "an overlong three bytes", { "\xE0\x9F\xBF" }, false },
        { "an overlong four bytes", { "\xF0\x8F\xBF\xBF" }, false },
        { "a surrogate", { "\xED\xA0\x80" }, false },
        { "past U+10FFFF", { "\xF4\x90\x80\x80" }, false },
        { "a byte no character begins with", { "\xF5" }, false },
        { "a character cut by the message's end", { "ok\xE2\x82" }, false },
        { "a new character within one", { "\xE2", "a" }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WebSocketReceiver receiver(100);
        WebSocketReceiver::Result result = WebSocketReceiver::kPending;
        for (size_t i = 0; i < c.chunks.size() && result == WebSocketReceiver::kPending; ++i)
            result = receiver.add(c.chunks[i].data(), c.chunks[i].size(), 0, i + 1 == c.chunks.size(), false);
        EXPECT_EQ(result, c.valid ? WebSocketReceiver::kComplete : WebSocketReceiver::kBadText);
        size_t length = 0;
        bool binary = false;
        if (result == WebSocketReceiver::kComplete)
            std::unique_ptr<char[]>(receiver.take(&length, &binary));
        std::string joined;
        for (const std::string& chunk : c.chunks)
            joined += chunk;
        EXPECT_EQ(WebSocketReceiver::isUtf8(joined.data(), joined.size()), c.valid);
        // Binary messages are bytes, and the next message starts afresh.
        EXPECT_EQ(receiver.add(joined.data(), joined.size(), 0, true, true), WebSocketReceiver::kComplete);
        std::unique_ptr<char[]> bytes(receiver.take(&length, &binary));
        EXPECT_EQ(std::string(bytes.get(), length), joined);
        EXPECT_EQ(receiver.add("ok", 2, 0, true, false), WebSocketReceiver::kComplete);
        std::unique_ptr<char[]> text(receiver.take(&length, &binary));
    }
}

TEST_F(WebSocketTest, HandshakeOffersTheProtocolsAndPathGiven)
{
    WebSocketPeer peer;
    ASSERT_TRUE(peer.started());
    struct Case {
        std::vector<std::string> protocols;
        bool passList;
        const char* header;
    };
    const Case cases[] = {
        { {}, false, "default-protocol" },
        { {}, true, "default-protocol" },
        { { "chat", "superchat" }, true, "chat, superchat" },
    };
    size_t handshakes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        delegate.events.clear();
        auto socket = connect(peer.url("/room?id=7"), c.passList ? &c.protocols : nullptr);
        EXPECT_EQ(socket->protocolHeader(), c.header);
        ASSERT_TRUE(eventsReach(1));
        EXPECT_EQ(delegate.events[0], "open");
        EXPECT_EQ(socket->getReadyState(), WebSocket::kStateOpen);
        ASSERT_EQ(peer.handshakes().size(), ++handshakes);
        const auto handshake = peer.handshakes().back();
        EXPECT_EQ(handshake.path, "/room?id=7");
        EXPECT_EQ(handshake.header("Sec-WebSocket-Protocol"), c.header);
        EXPECT_EQ(handshake.header("Host"), "127.0.0.1");
        // The library writes the origin as an http address of the host.
        EXPECT_EQ(handshake.header("Origin"), "http://127.0.0.1");
    }
}

TEST_F(WebSocketTest, LongMessagesGoOutInPiecesAndInOrder)
{
    WebSocketPeer peer;
    ASSERT_TRUE(peer.started());
    auto socket = connect(peer.url());
    // Not open yet: nothing is sent.
    socket->send(std::string("too early"));
    ASSERT_TRUE(eventsReach(1));
    ASSERT_EQ(delegate.events[0], "open");

    std::string text(10000, 'a');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 26);
    socket->send(text);
    socket->send(std::string("after"));
    const unsigned char bytes[] = { 0, 1, 255 };
    socket->send(bytes, 3);
    ASSERT_TRUE(eventsReach(4));
    EXPECT_EQ(delegate.events[1], "text:" + text);
    EXPECT_EQ(delegate.events[2], "text:after");
    EXPECT_EQ(delegate.events[3], "binary:0001ff");
    EXPECT_TRUE(delegate.terminated);

    const std::vector<RecordedFrame> frames = peer.frames();
    struct Expected {
        int opcode;
        bool fin;
        size_t length;
    };
    const Expected expected[] = { { 1, false, 4096 }, { 0, false, 4096 }, { 0, true, 1808 }, { 1, true, 5 },
                                  { 2, true, 3 } };
    ASSERT_EQ(frames.size(), std::size(expected));
    std::string joined;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].opcode, expected[i].opcode);
        EXPECT_EQ(frames[i].fin, expected[i].fin);
        EXPECT_EQ(frames[i].length, expected[i].length);
        if (i < 3)
            joined += frames[i].payload;
    }
    EXPECT_EQ(joined, text);
}

TEST_F(WebSocketTest, ReceivedMessagesArriveWholeOnePerFrame)
{
    WebSocketPeer peer;
    ASSERT_TRUE(peer.started());
    auto socket = connect(peer.url());
    ASSERT_TRUE(eventsReach(1));
    // A message of three frames; a binary frame far larger than the library's receive buffer, so
    // it arrives in many chunks.
    socket->send(std::string("!split one two three"));
    socket->send(std::string("!big 70000"));
    socket->send(std::string("!binary 0001ff"));
    ASSERT_TRUE(eventsReach(2));
    // Events come one a frame.
    EXPECT_EQ(delegate.events.size(), 2u);
    ASSERT_TRUE(eventsReach(4));
    EXPECT_EQ(delegate.events[1], "text:one two three");
    std::string big;
    for (int i = 0; i < 70000; ++i) {
        big += "0123456789abcdef"[(i % 251) >> 4];
        big += "0123456789abcdef"[(i % 251) & 15];
    }
    EXPECT_EQ(delegate.events[2], "binary:" + big);
    EXPECT_EQ(delegate.events[3], "binary:0001ff");
}

TEST_F(WebSocketTest, CloseCallsOnCloseOnceAndDeliversNothingAfter)
{
    WebSocketPeer peer;
    ASSERT_TRUE(peer.started());
    auto socket = connect(peer.url());
    ASSERT_TRUE(eventsReach(1));
    socket->send(std::string("queued"));
    // The echo may be queued for delivery by now; after the close nothing is delivered.
    ASSERT_TRUE(frameUntil([&] { return !peer.frames().empty(); }));
    socket->close();
    ASSERT_FALSE(delegate.events.empty());
    EXPECT_EQ(delegate.events.back(), "close");
    EXPECT_EQ(socket->getReadyState(), WebSocket::kStateClosed);
    const size_t after = delegate.events.size();
    socket->close();
    socket->send(std::string("ignored"));
    for (int i = 0; i < 1000; ++i)
        frame();
    EXPECT_EQ(delegate.events.size(), after);
    EXPECT_EQ(std::count(delegate.events.begin(), delegate.events.end(), "close"), 1);
    socket.reset();
    EXPECT_EQ(delegate.events.size(), after);
}

TEST_F(WebSocketTest, FailuresGiveOneErrorThenOneClose)
{
    lark::testing::RefusingPort refusing;
    WebSocketPeer otherCA(WebSocketPeer::kTLSFromAnotherCA);
    ASSERT_TRUE(otherCA.started());
    trustTestCA();
    const std::string urls[] = {
        "ws://127.0.0.1:" + std::to_string(refusing.port()) + "/",
        otherCA.url(),
        "ws://127.0.0.1:" + std::to_string(refusing.port()) + "/a b",
        "ws://127.0.0.1:0/",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        delegate.events.clear();
        auto socket = connect(url);
        ASSERT_TRUE(eventsReach(2));
        EXPECT_EQ(delegate.events, (std::vector<std::string> { "error:1", "close" }));
        EXPECT_NE(socket->getReadyState(), WebSocket::kStateOpen);
        for (int i = 0; i < 1000; ++i)
            frame();
        EXPECT_EQ(delegate.events.size(), 2u);
        // Closing a failed socket changes nothing.
        socket->close();
        socket.reset();
        EXPECT_EQ(delegate.events.size(), 2u);
    }
}

TEST_F(WebSocketTest, TLSPeerWithTheTrustedCA)
{
    trustTestCA();
    WebSocketPeer peer(WebSocketPeer::kTLS);
    ASSERT_TRUE(peer.started());
    auto socket = connect(peer.url("/secure"));
    EXPECT_TRUE(socket->usesTLS());
    ASSERT_TRUE(eventsReach(1));
    ASSERT_EQ(delegate.events[0], "open");
    socket->send(std::string(5000, 's'));
    ASSERT_TRUE(eventsReach(2));
    EXPECT_EQ(delegate.events[1], "text:" + std::string(5000, 's'));
}

TEST_F(WebSocketTest, PeerEndingTheConnection)
{
    trustTestCA();
    WebSocketPeer plain;
    WebSocketPeer tls(WebSocketPeer::kTLS);
    ASSERT_TRUE(plain.started() && tls.started());
    // Neither a close frame nor the end of the stream is an error.
    for (const auto& [peer, command] :
        { std::pair { &plain, "!close" }, { &plain, "!drop" }, { &tls, "!close" }, { &tls, "!drop" } }) {
        SCOPED_TRACE(peer->url() + " " + command);
        delegate.events.clear();
        auto socket = connect(peer->url());
        ASSERT_TRUE(eventsReach(1));
        socket->send(std::string(command));
        ASSERT_TRUE(eventsReach(2));
        EXPECT_EQ(delegate.events, (std::vector<std::string> { "open", "close" }));
        EXPECT_EQ(socket->getReadyState(), WebSocket::kStateClosed);
        for (int i = 0; i < 1000; ++i)
            frame();
        EXPECT_EQ(delegate.events.size(), 2u);
    }
}

TEST_F(WebSocketTest, FramesAPeerMustNotSendFailTheConnection)
{
    trustTestCA();
    WebSocketPeer plain;
    WebSocketPeer tls(WebSocketPeer::kTLS);
    ASSERT_TRUE(plain.started() && tls.started());
    const std::string longPing = "897E007E" + std::string(252, '0');
    const struct {
        const char* name;
        std::string bytes; // sent by the peer, in hex
        int closeCode; // the code the client's close frame must carry, 0 when not checked
    } cases[] = {
        { "text that is not UTF-8", "8102C328", 1007 },
        { "text cut within a character",
            "0101C3"
            "8000",
            1007 },
        { "a surrogate in text", "8103EDA080", 1007 },
        { "a close frame of one byte", "880103", 1002 },
        { "a close reason that is not UTF-8", "880403E8C328", 1007 },
        // The library drops the connection on these without a close frame.
        { "a reserved opcode", "8300", 0 },
        { "reserved bits without an extension", "C10161", 0 },
        { "a control frame longer than 125 bytes", longPing, 0 },
        { "a fragmented control frame", "0900", 0 },
        { "a continuation with no message", "800161", 0 },
        { "a new message inside a fragmented one",
            "010161"
            "810162",
            0 },
    };
    for (const auto& c : cases)
        for (WebSocketPeer* peerIn : { &plain, &tls }) {
            WebSocketPeer& peer = *peerIn;
            SCOPED_TRACE(peer.url() + " " + c.name);
            delegate.events.clear();
            const size_t framesBefore = peer.frames().size();
            auto socket = connect(peer.url());
            ASSERT_TRUE(eventsReach(1));
            socket->send("!raw " + c.bytes);
            // Nothing of the frame reaches the delegate: the error comes first.
            ASSERT_TRUE(eventsReach(3));
            EXPECT_EQ(delegate.events, (std::vector<std::string> { "open", "error:1", "close" }));
            EXPECT_NE(socket->getReadyState(), WebSocket::kStateOpen);
            for (int i = 0; i < 1000; ++i)
                frame();
            EXPECT_EQ(delegate.events.size(), 3u);
            if (c.closeCode) {
                // The peer logs the client's close frame before it answers it.
                ASSERT_TRUE(frameUntil([&] {
                    const auto frames = peer.frames();
                    return frames.size() > framesBefore + 1 && frames.back().opcode == 8;
                }));
                const std::string payload = peer.frames().back().payload;
                ASSERT_GE(payload.size(), 2u);
                EXPECT_EQ(
                    (static_cast<unsigned char>(payload[0]) << 8) | static_cast<unsigned char>(payload[1]),
                    c.closeCode);
            }
        }
}

TEST_F(WebSocketTest, MessageOverTheCapEndsTheConnection)
{
    settings.settings()->setIntegerForKey(net::NetSettings::kWebSocketMaxMessageBytesKey, 1000);
    WebSocketPeer peer;
    ASSERT_TRUE(peer.started());
    auto socket = connect(peer.url());
    ASSERT_TRUE(eventsReach(1));
    socket->send(std::string("!big 1000"));
    socket->send(std::string("!big 1001"));
    ASSERT_TRUE(eventsReach(4));
    EXPECT_EQ(delegate.events[1].size(), 7u + 2000u);
    EXPECT_EQ(delegate.events[2], "error:1");
    EXPECT_EQ(delegate.events[3], "close");
}

TEST_F(WebSocketTest, DestroyingAnOpenSocketClosesIt)
{
    WebSocketPeer peer;
    ASSERT_TRUE(peer.started());
    auto socket = connect(peer.url());
    ASSERT_TRUE(eventsReach(1));
    settle(*socket);
    socket.reset();
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "open", "close" }));
    // The connection is gone: the peer sees it end (its close frame or the socket's end).
    for (int i = 0; i < 1000; ++i)
        frame();
    EXPECT_EQ(delegate.events.size(), 2u);
}

} // namespace
