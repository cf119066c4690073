// The web socket client against the loopback peer: addresses, handshakes, how messages are cut into
// pieces and put together again, and the order and number of the delegate's events.

#include "NetTestSupport.h"
#include "WebSocketPeer.h"

#include "net/NetSettings.h"
#include "net/WebSocket.h"
#include "net/WebSocketAddress.h"
#include "net/WebSocketFrames.h"
#include "net/WebSocketReceiver.h"
#include "net/WsThreadHelper.h"
#include "platform/LKRunEnd.h"
#include "platform/LKUserDefault.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace lark;
using namespace lark::extension;
using lark::testing::RecordedFrame;
using lark::testing::WebSocketPeer;

namespace {

// Every delegate call as one line: "open", "text:<bytes>", "binary:<hex>", "close", "error:<code>".
class WebSocketRecorder : public WebSocket::Delegate {
public:
    // Events are recorded in call order, and the tests compare the whole list.
    void onOpen(WebSocket*) override { events.push_back("open"); }
    // Binary payloads become two lowercase hex digits per byte, so "binary:0001ff" stands for the
    // bytes 0, 1 and 255.
    void onMessage(WebSocket*, const WebSocket::Data& data) override
    {
        if (data.isBinary) {
            std::string hex;
            // The loop body is one statement joined by a comma: the high nibble's digit, then the
            // low nibble's.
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

    // Appended to by every callback; tests that reuse the recorder clear it between cases.
    std::vector<std::string> events;
    // Stays true only while every text message has had its zero byte after len. The long-messages
    // test checks it.
    bool terminated = true;
};

// Fixture for tests against WebSocketPeer. Delegate events arrive only while frames run, so tests
// wait through eventsReach or frameUntil rather than checking right after a call.
class WebSocketTest : public lark::testing::NetTest {
protected:
    // A socket connected to the URL; the test waits for its first event.
    std::unique_ptr<WebSocket> connect(
        const std::string& url, const std::vector<std::string>* protocols = nullptr)
    {
        // init only starts the connection and returns true even for addresses that fail later. The
        // outcome arrives as delegate events.
        auto socket = std::make_unique<WebSocket>();
        EXPECT_TRUE(socket->init(delegate, url, protocols));
        return socket;
    }

    // Peers of the test CA's certificate are trusted.
    void trustTestCA()
    {
        // Stored in the fixture's settings; the tests call this before they connect.
        settings.settings()->setStringForKey(
            net::NetSettings::kExtraCAFileKey, lark::testing::TestCertificates::get().caFile);
    }

    bool eventsReach(size_t count)
    {
        // Runs frames until at least count events are recorded. It returns false if frameUntil
        // gives up first, and callers turn that into a failed ASSERT.
        return frameUntil([&] { return delegate.events.size() >= count; });
    }

    // Frames enough for any stray event to arrive, without waiting on a clock: a round trip of the
    // peer's echo, which every earlier event precedes.
    void settle(WebSocket& socket)
    {
        const size_t before = delegate.events.size();
        // The peer echoes text messages, so this send comes back as exactly one more event.
        socket.send(std::string("settle"));
        ASSERT_TRUE(eventsReach(before + 1));
        EXPECT_EQ(delegate.events.back(), "text:settle");
        // Drops the echo so the caller's event counts are the same as before the call.
        delegate.events.pop_back();
    }

    // Shared by every socket that connect creates.
    WebSocketRecorder delegate;
};

// Each URL gives host, port, path with query, TLS, and whether the address may be used in a
// request. The port is 0 where the text has digits that give none. A missing port takes the
// scheme's own: 80 for ws and 443 for wss.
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
        // An IPv6 literal keeps its brackets, with or without a port.
        { "ws://[::1]:50006/x", "[::1]", 50006, "/x", false, true },
        { "wss://[::1]", "[::1]", 443, "/", true, true },
        { "ws://[::1", "[::1", 80, "/", false, true },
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
    // The cap of 100 bytes applies to each whole message, across all its frames.
    WebSocketReceiver receiver(100);
    size_t length = 0;
    bool binary = true;
    // One text frame in three chunks.
    EXPECT_EQ(receiver.add("hel", 3, 5, true, false), WebSocketReceiver::kPending);
    // The first chunk said 5 bytes were still to come in its frame: the 3 of this chunk and the 2
    // of the next. After this chunk 2 remain, and "go" brings the count to 0, which completes the
    // message because the frame ends it.
    EXPECT_EQ(receiver.add("lo ", 3, 2, true, false), WebSocketReceiver::kPending);
    EXPECT_EQ(receiver.add("go", 2, 0, true, false), WebSocketReceiver::kComplete);
    // take hands over a new[] buffer that the caller then owns. It has a zero byte after length
    // bytes, and the message's kind comes back through binary.
    std::unique_ptr<char[]> text(receiver.take(&length, &binary));
    EXPECT_EQ(std::string(text.get(), length), "hello go");
    EXPECT_EQ(text[length], '\0');
    EXPECT_FALSE(binary);

    // A message of two frames is one message; its kind is its first frame's.
    EXPECT_EQ(receiver.add("\x00\x01", 2, 0, false, true), WebSocketReceiver::kPending);
    // This frame's binary flag is false, yet the message stays binary.
    EXPECT_EQ(receiver.add("\xff", 1, 0, true, false), WebSocketReceiver::kComplete);
    std::unique_ptr<char[]> bytes(receiver.take(&length, &binary));
    EXPECT_EQ(std::string(bytes.get(), length), std::string("\x00\x01\xff", 3));
    EXPECT_TRUE(binary);

    // An empty message.
    EXPECT_EQ(receiver.add(nullptr, 0, 0, true, false), WebSocketReceiver::kComplete);
    // Even a zero-length message gets a buffer holding its terminating zero.
    std::unique_ptr<char[]> empty(receiver.take(&length, &binary));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(empty[0], '\0');
}

TEST(WebSocketReceiverTest, RefusesAMessageOverTheCapAndStartsAfresh)
{
    // A cap of 10 bytes per message.
    WebSocketReceiver receiver(10);
    const std::string six(6, 'x');
    EXPECT_EQ(receiver.add(six.data(), 6, 0, false, false), WebSocketReceiver::kPending);
    // 6 bytes plus 5 make 11, over the cap of 10, so the message is refused and what had been
    // gathered is dropped.
    EXPECT_EQ(receiver.add(six.data(), 5, 0, true, false), WebSocketReceiver::kTooLarge);
    // Exactly the cap is allowed.
    EXPECT_EQ(receiver.add(six.data(), 6, 4, true, true), WebSocketReceiver::kPending);
    // 6 + 4 = 10 bytes, equal to the cap, completes. The refused bytes before do not count toward
    // it.
    EXPECT_EQ(receiver.add(six.data(), 4, 0, true, true), WebSocketReceiver::kComplete);
    size_t length = 0;
    bool binary = false;
    std::unique_ptr<char[]> bytes(receiver.take(&length, &binary));
    EXPECT_EQ(length, 10u);
}

TEST(WebSocketReceiverTest, RefusesTextThatIsNotUTF8AndStartsAfresh)
{
    // Each case feeds one text message chunk by chunk, marking the last chunk as the end of its
    // frame and message. An invalid sequence may be refused before the last chunk, so the loop
    // stops at the first result that is not kPending.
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
        // isUtf8 on the joined bytes must agree with the chunked check, so splitting a character
        // across chunks changes nothing.
        EXPECT_EQ(WebSocketReceiver::isUtf8(joined.data(), joined.size()), c.valid);
        // Binary messages are bytes, and the next message starts afresh.
        EXPECT_EQ(receiver.add(joined.data(), joined.size(), 0, true, true), WebSocketReceiver::kComplete);
        // The same bytes sent as a binary message are kept as they are, whether valid UTF-8 or
        // not.
        std::unique_ptr<char[]> bytes(receiver.take(&length, &binary));
        EXPECT_EQ(std::string(bytes.get(), length), joined);
        // A text message after a refusal is judged only on its own bytes.
        EXPECT_EQ(receiver.add("ok", 2, 0, true, false), WebSocketReceiver::kComplete);
        // Taken only to free the buffer.
        std::unique_ptr<char[]> text(receiver.take(&length, &binary));
    }
}

// Two hex digits per byte. A trailing odd digit is ignored, and std::stoi throws on a pair that is
// not hex.
std::string bytesFromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Whole messages, pings and close frames as lines: "text:<bytes>", "binary:<bytes>", "ping:<payload>",
// "close:<code>:<reason>".
class FrameRecorder : public WebSocketFrameReader::Sink {
public:
    // Gathers the pieces of a message across chunks and frames. It records the message when a
    // final frame has no bytes left, and returns 0 so the reader goes on.
    int onData(
        const char* bytes, size_t length, uint64_t remainingInFrame, bool finalFrame, bool binary) override
    {
        message.append(bytes, length);
        if (remainingInFrame == 0 && finalFrame) {
            events.push_back((binary ? "binary:" : "text:") + message);
            message.clear();
        }
        return 0;
    }
    int onPing(const std::string& payload) override
    {
        events.push_back("ping:" + payload);
        return 0;
    }
    int onClose(int code, const std::string& reason) override
    {
        events.push_back("close:" + std::to_string(code) + ":" + reason);
        return 0;
    }

    std::vector<std::string> events;
    // The message being gathered; it is cleared each time a message is recorded.
    std::string message;
};

// Each case gives raw server bytes, the events they must yield, and the reader's result. The
// result is 0 on success, or otherwise the code the connection fails with: 1002 for protocol
// faults and 1007 for a close reason that is not UTF-8.
TEST(WebSocketFrameReaderTest, ReadsServerFramesAndFailsOnTheOnesAServerMustNotSend)
{
    // Sizes that need the longer length forms: 126 needs the 16-bit length and 65536 needs the
    // 64-bit one.
    const std::string big126(126, 'b');
    const std::string big65536(65536, 'c');
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> events;
        int code;
    } cases[] = {
        { "a text frame", bytesFromHex("81026869"), { "text:hi" }, 0 },
        { "an empty text frame", bytesFromHex("8100"), { "text:" }, 0 },
        { "a ping inside a fragmented message, and a pong",
            bytesFromHex("010168"
                         "890170"
                         "8A0171"
                         "800169"),
            { "ping:p", "text:hi" }, 0 },
        { "a 16-bit length", bytesFromHex("827E007E") + big126, { "binary:" + big126 }, 0 },
        { "a 64-bit length", bytesFromHex("827F0000000000010000") + big65536, { "binary:" + big65536 }, 0 },
        { "a close frame, and nothing read after it",
            bytesFromHex("880503E8627965"
                         "81016E"),
            { "close:1000:bye" }, 0 },
        { "a close frame without a code", bytesFromHex("8800"), { "close:0:" }, 0 },
        { "codes a server may send", bytesFromHex("88020BB8"), { "close:3000:" }, 0 },
        { "a masked frame", bytesFromHex("818201020304696B"), {}, 1002 },
        { "a 64-bit length with its top bit set", bytesFromHex("827F8000000000000000"), {}, 1002 },
        { "reserved bits", bytesFromHex("C10161"), {}, 1002 },
        { "another reserved bit", bytesFromHex("910161"), {}, 1002 },
        { "a reserved data opcode", bytesFromHex("8300"), {}, 1002 },
        { "a reserved control opcode", bytesFromHex("8B00"), {}, 1002 },
        { "a control frame over 125 bytes", bytesFromHex("897E007E") + big126, {}, 1002 },
        { "a fragmented control frame", bytesFromHex("0900"), {}, 1002 },
        { "a continuation with no message", bytesFromHex("800161"), {}, 1002 },
        { "a new message inside a fragmented one",
            bytesFromHex("010161"
                         "810162"),
            {}, 1002 },
        { "a close frame of one byte", bytesFromHex("880103"), {}, 1002 },
        { "close code 1005, which no frame holds", bytesFromHex("880203ED"), {}, 1002 },
        { "close code 999", bytesFromHex("880203E7"), {}, 1002 },
        { "close code 1004", bytesFromHex("880203EC"), {}, 1002 },
        { "close code 2999", bytesFromHex("88020BB7"), {}, 1002 },
        { "close code 5000", bytesFromHex("88021388"), {}, 1002 },
        { "a close reason that is not UTF-8", bytesFromHex("880403E8C328"), {}, 1007 },
        { "a fault after sound frames",
            bytesFromHex("81016F"
                         "8300"
                         "81016E"),
            { "text:o" }, 1002 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // At once, and byte by byte: the same events and the same end.
        WebSocketFrameReader whole;
        FrameRecorder wholeEvents;
        // read returns 0 or a failure code. Only events from before a failure are recorded.
        EXPECT_EQ(whole.read(c.bytes.data(), c.bytes.size(), wholeEvents), c.code);
        EXPECT_EQ(wholeEvents.events, c.events);
        WebSocketFrameReader bytewise;
        FrameRecorder bytewiseEvents;
        int code = 0;
        // Feeds the bytes one at a time and stops at the first non-zero code, so a fault found in
        // mid-frame ends this loop just as it ends the single read.
        for (size_t i = 0; i < c.bytes.size() && !code; ++i)
            code = bytewise.read(c.bytes.data() + i, 1, bytewiseEvents);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(bytewiseEvents.events, c.events);
        if (c.code) {
            // Nothing more is read after a failure.
            EXPECT_TRUE(whole.stopped());
            // A valid text frame after the failure returns 0 and yields no event, as the next
            // check shows.
            EXPECT_EQ(whole.read("\x81\x01x", 3, wholeEvents), 0);
            EXPECT_EQ(wholeEvents.events, c.events);
        }
    }
}

// A non-zero return from the sink ends reading with that code.
TEST(WebSocketFrameReaderTest, StopsWhenItsSinkFailsTheConnection)
{
    struct RefusingSink : FrameRecorder {
        int onData(
            const char* bytes, size_t length, uint64_t remaining, bool finalFrame, bool binary) override
        {
            FrameRecorder::onData(bytes, length, remaining, finalFrame, binary);
            // Accepts the first message and refuses every later one with 1009.
            return events.empty() ? 0 : 1009;
        }
    } sink;
    WebSocketFrameReader reader;
    const std::string bytes = bytesFromHex("810161"
                                           "810162"
                                           "810163");
    // The reader returns the sink's code and stops, so the third frame is never delivered.
    EXPECT_EQ(reader.read(bytes.data(), bytes.size(), sink), 1009);
    EXPECT_EQ(sink.events, (std::vector<std::string> { "text:a" }));
    // The failure was the sink's, so the reader records none of its own.
    EXPECT_EQ(reader.failure(), nullptr);
}

TEST(WebSocketFrameReaderTest, PausesAfterAMessageAndGoesOnFromWhereItStopped)
{
    // Pauses after every whole message: each read takes the bytes up to its end and no further.
    struct PausingSink : FrameRecorder {
        int onData(
            const char* bytes, size_t length, uint64_t remaining, bool finalFrame, bool binary) override
        {
            const size_t before = events.size();
            FrameRecorder::onData(bytes, length, remaining, finalFrame, binary);
            // kPause makes read return right after the message that just completed. used reports
            // how many bytes were taken, and the next read starts there.
            return events.size() > before ? kPause : 0;
        }
    } sink;
    WebSocketFrameReader reader;
    // A message of two frames with a ping between them, an empty one, and one cut by the end.
    const std::string bytes = bytesFromHex("010161"
                                           "890170"
                                           "800162"
                                           "8100"
                                           "810263");
    // Each frame here is three bytes except the empty one, which is two. The first message and its
    // ping end at 9 and the empty message at 11. The last frame is cut short by the end of the
    // bytes, so the third read takes everything left.
    const size_t ends[] = { 9, 11, bytes.size() };
    size_t at = 0;
    for (const size_t end : ends) {
        size_t used = 0;
        EXPECT_EQ(reader.read(bytes.data() + at, bytes.size() - at, sink, &used), 0);
        at += used;
        EXPECT_EQ(at, end);
    }
    EXPECT_EQ(sink.events, (std::vector<std::string> { "ping:p", "text:ab", "text:" }));
    size_t used = 0;
    // This byte completes the cut frame, and the message is delivered with the byte held from
    // before.
    EXPECT_EQ(reader.read("d", 1, sink, &used), 0);
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(sink.events.back(), "text:cd");
}

// Every header has the mask flag in its second byte. The length takes the 7-bit form up to 125,
// the 16-bit form from 126 to 65535, and the 64-bit form from 65536.
TEST(WebSocketFrameWriterTest, MasksEveryFrameAndPicksTheShortestLength)
{
    const unsigned char mask[4] = { 0x11, 0x22, 0x33, 0x44 };
    const struct {
        size_t length;
        std::string header; // before the mask key, in hex
    } cases[] = {
        { 0, "8180" },
        { 125, "81FD" },
        { 126, "81FE007E" },
        { 65535, "81FEFFFF" },
        { 65536, "81FF0000000000010000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Payload bytes are i * 7, so a byte masked wrongly or left out changes the result.
        std::string payload(c.length, '\0');
        for (size_t i = 0; i < c.length; ++i)
            payload[i] = static_cast<char>(i * 7);
        std::string frame = "x"; // appended after what is there
        appendWebSocketClientFrame(frame, kWebSocketText, true, payload.data(), payload.size(), mask);
        const std::string header = bytesFromHex(c.header);
        // One byte of "x", then the header, 4 mask bytes and the payload, with nothing else.
        ASSERT_EQ(frame.size(), 1 + header.size() + 4 + c.length);
        EXPECT_EQ(frame.substr(1, header.size()), header);
        EXPECT_EQ(frame.substr(1 + header.size(), 4), std::string(reinterpret_cast<const char*>(mask), 4));
        std::string unmasked = frame.substr(1 + header.size() + 4);
        // XOR with the mask key, repeated every 4 bytes, undoes the masking.
        for (size_t i = 0; i < unmasked.size(); ++i)
            unmasked[i] = static_cast<char>(unmasked[i] ^ mask[i % 4]);
        EXPECT_EQ(unmasked, payload);
    }
    // A continuation that does not end its message.
    std::string piece;
    appendWebSocketClientFrame(piece, kWebSocketContinuation, false, "a", 1, mask);
    // The first byte has neither the final bit nor an opcode bit set, as a continuation requires;
    // the second byte is the mask flag with length 1.
    EXPECT_EQ(piece.substr(0, 2), bytesFromHex("0081"));
}

TEST(WebSocketHandshakeTest, RequestsTheUpgradeAndChecksTheReply)
{
    // The key and accept value of RFC 6455's own example.
    const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
    EXPECT_EQ(WebSocketHandshake::acceptFor(key), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    // The offer holds the key it sends and the protocols it offers and will accept back.
    const WebSocketHandshake offer(key, { "chat", "superchat" });
    // The Host line has no port because 80 is the plain scheme's own. The Origin line names the
    // host over http.
    EXPECT_EQ(offer.request("h", 80, false, "/room?id=7"),
        "GET /room?id=7 HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: http://h\r\n"
        "Sec-WebSocket-Protocol: chat, superchat\r\nSec-WebSocket-Version: 13\r\n\r\n");

    const std::string status = "HTTP/1.1 101 Switching Protocols\r\n";
    const std::string upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n";
    const std::string accept = "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n";
    const struct {
        const char* name;
        std::string reply;
        bool accepted;
        const char* protocol;
    } cases[] = {
        { "no protocol chosen", status + upgrade + accept + "\r\n", true, "" },
        { "a protocol offered, names and values in any case",
            status + "upgrade: WebSocket\r\nCONNECTION: keep-alive, upgrade\r\n" + accept
                + "Sec-WebSocket-Protocol: superchat\r\nServer: x\r\n\r\n",
            true, "superchat" },
        { "a status other than 101", "HTTP/1.1 200 OK\r\n" + upgrade + accept + "\r\n", false, "" },
        { "status 1010", "HTTP/1.1 1010 No\r\n" + upgrade + accept + "\r\n", false, "" },
        { "not HTTP", "SIP/2.0 101 x\r\n" + upgrade + accept + "\r\n", false, "" },
        { "no accept value", status + upgrade + "\r\n", false, "" },
        { "a wrong accept value", status + upgrade + "Sec-WebSocket-Accept: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
            false, "" },
        { "two accept values", status + upgrade + accept + accept + "\r\n", false, "" },
        { "a protocol not offered", status + upgrade + accept + "Sec-WebSocket-Protocol: chat2\r\n\r\n",
            false, "" },
        { "two protocols", status + upgrade + accept + "Sec-WebSocket-Protocol: chat, superchat\r\n\r\n",
            false, "" },
        { "an extension", status + upgrade + accept + "Sec-WebSocket-Extensions: permessage-deflate\r\n\r\n",
            false, "" },
        { "no upgrade", status + "Connection: Upgrade\r\n" + accept + "\r\n", false, "" },
        { "an upgrade to something else",
            status + "Upgrade: h2c\r\nConnection: Upgrade\r\n" + accept + "\r\n", false, "" },
        { "a connection that is not upgraded",
            status + "Upgrade: websocket\r\nConnection: close\r\n" + accept + "\r\n", false, "" },
        { "a line that is no header", status + upgrade + accept + "nonsense\r\n\r\n", false, "" },
        { "a head that never ends", status + std::string(20000, 'x'), false, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // At once, followed by the first frame; and byte by byte.
        WebSocketHandshake whole(key, { "chat", "superchat" });
        // One empty frame follows the head, so used shows that read stops at the head's end.
        const std::string stream = c.reply + bytesFromHex("8100");
        size_t used = 0;
        // read returns kAccepted, kRefused or kPending. used is checked only when the reply is
        // accepted.
        const auto result = whole.read(stream.data(), stream.size(), &used);
        EXPECT_EQ(result, c.accepted ? WebSocketHandshake::kAccepted : WebSocketHandshake::kRefused);
        EXPECT_EQ(whole.protocol(), c.protocol);
        // why() holds the reason for a refusal and is empty when the reply is accepted.
        EXPECT_EQ(whole.why().empty(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(used, c.reply.size());
        }
        WebSocketHandshake bytewise(key, { "chat", "superchat" });
        auto last = WebSocketHandshake::kPending;
        size_t at = 0;
        // Stops at the first byte that decides the head, so at counts the bytes fed. The head that
        // never ends must be refused before its bytes run out, because last has to equal the
        // refused result.
        for (; at < c.reply.size() && last == WebSocketHandshake::kPending; ++at)
            last = bytewise.read(c.reply.data() + at, 1, &used);
        EXPECT_EQ(last, result);
        if (c.accepted) {
            EXPECT_EQ(at, c.reply.size());
        }
    }
}

// The Host line carries the port unless it is 80 for ws or 443 for wss. The other scheme's
// default, such as 443 with ws, is kept.
TEST(WebSocketHandshakeTest, HostNamesThePortUnlessItIsTheSchemesOwn)
{
    const struct {
        const char* url;
        const char* host;
    } cases[] = {
        { "ws://h/chat", "h" },
        { "ws://h:80/chat", "h" },
        { "ws://h:8080/chat?x=1", "h:8080" },
        { "ws://h:443/", "h:443" },
        { "ws://127.0.0.1:5000", "127.0.0.1:5000" },
        { "wss://h", "h" },
        { "wss://h:443/", "h" },
        { "wss://h:80/", "h:80" },
        { "wss://h:8443/", "h:8443" },
    };
    const WebSocketHandshake offer("dGhlIHNhbXBsZSBub25jZQ==", { "chat" });
    const auto hostLine = [](const std::string& request) {
        const size_t start = request.find("\r\nHost: ");
        return start == std::string::npos ? std::string("<none>")
                                          : request.substr(start + 2, request.find("\r\n", start + 2) - start - 2);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const WebSocketAddress address = WebSocketAddress::parse(c.url);
        const std::string request = offer.request(address.host, address.port, address.useTLS, address.path);
        EXPECT_EQ(hostLine(request), std::string("Host: ") + c.host);
        // The origin names the host alone.
        EXPECT_NE(request.find("\r\nOrigin: http://" + address.host + "\r\n"), std::string::npos) << request;
    }
    // An IPv6 address (which the address reader does not take from a URL) goes in brackets.
    const std::string v6 = offer.request("::1", 9000, false, "/");
    // The bare "::1" passed to request comes out in brackets in both Host and Origin.
    EXPECT_EQ(hostLine(v6), "Host: [::1]:9000");
    EXPECT_NE(v6.find("\r\nOrigin: http://[::1]\r\n"), std::string::npos) << v6;
    // With TLS, port 443 is dropped as usual, and the brackets stay.
    EXPECT_EQ(hostLine(offer.request("::1", 443, true, "/")), "Host: [::1]");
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
    // Without a list, or with an empty one, the socket offers "default-protocol". A given list is
    // sent joined by ", ".
    const Case cases[] = {
        { {}, false, "default-protocol" },
        { {}, true, "default-protocol" },
        { { "chat", "superchat" }, true, "chat, superchat" },
    };
    // handshakes() keeps every handshake the peer has seen, so its size grows by one per case.
    size_t handshakes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        delegate.events.clear();
        auto socket = connect(peer.url("/room?id=7"), c.passList ? &c.protocols : nullptr);
        // protocolHeader is known right after connect, before the socket is open.
        EXPECT_EQ(socket->protocolHeader(), c.header);
        ASSERT_TRUE(eventsReach(1));
        EXPECT_EQ(delegate.events[0], "open");
        EXPECT_EQ(socket->getReadyState(), WebSocket::kStateOpen);
        ASSERT_EQ(peer.handshakes().size(), ++handshakes);
        const auto handshake = peer.handshakes().back();
        EXPECT_EQ(handshake.path, "/room?id=7");
        EXPECT_EQ(handshake.header("Sec-WebSocket-Protocol"), c.header);
        EXPECT_EQ(handshake.header("Host"), "127.0.0.1:" + std::to_string(peer.port()));
        // The origin is an http address of the host.
        EXPECT_EQ(handshake.header("Origin"), "http://127.0.0.1");
    }
}

TEST_F(WebSocketTest, LongMessagesGoOutInPiecesAndInOrder)
{
    WebSocketPeer peer;
    ASSERT_TRUE(peer.started());
    auto socket = connect(peer.url());
    ASSERT_TRUE(eventsReach(1));
    ASSERT_EQ(delegate.events[0], "open");

    // 10000 bytes that cycle through the alphabet, so a piece in the wrong place changes the text.
    std::string text(10000, 'a');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 26);
    socket->send(text);
    socket->send(std::string("after"));
    const unsigned char bytes[] = { 0, 1, 255 };
    socket->send(bytes, 3);
    // Waits for open and the three echoes.
    ASSERT_TRUE(eventsReach(4));
    EXPECT_EQ(delegate.events[1], "text:" + text);
    EXPECT_EQ(delegate.events[2], "text:after");
    EXPECT_EQ(delegate.events[3], "binary:0001ff");
    // Every echoed text arrived with its terminating zero.
    EXPECT_TRUE(delegate.terminated);

    const std::vector<RecordedFrame> frames = peer.frames();
    struct Expected {
        int opcode;
        bool fin;
        size_t length;
    };
    // The 10000 bytes go out as 4096 + 4096 + 1808: a text frame without the final bit, a
    // continuation, and a final continuation. Each of the two short messages fits in one frame,
    // and neither is sent between the pieces of the long one.
    const Expected expected[]
        = { { 1, false, 4096 }, { 0, false, 4096 }, { 0, true, 1808 }, { 1, true, 5 }, { 2, true, 3 } };
    ASSERT_EQ(frames.size(), std::size(expected));
    std::string joined;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].opcode, expected[i].opcode);
        EXPECT_EQ(frames[i].fin, expected[i].fin);
        EXPECT_EQ(frames[i].length, expected[i].length);
        // Only the first three frames belong to the long text.
        if (i < 3)
            joined += frames[i].payload;
    }
    EXPECT_EQ(joined, text);
}

TEST_F(WebSocketTest, MessagesSentBeforeTheSocketOpensAreDropped)
{
    WebSocketPeer peer;
    ASSERT_TRUE(peer.started());
    auto socket = connect(peer.url("/held"));
    // The peer holds its answer to this handshake, so the socket is still connecting.
    ASSERT_TRUE(frameUntil([&] { return !peer.handshakes().empty(); }));
    EXPECT_EQ(socket->getReadyState(), WebSocket::kStateConnecting);
    // Both sends happen while the socket is still connecting and must leave no trace.
    socket->send(std::string("too early"));
    const unsigned char bytes[] = { 0, 1, 255 };
    socket->send(bytes, 3);

    WebSocketRecorder releaserEvents;
    // A second socket whose handshake to /release lets the peer answer the held handshake.
    WebSocket releaser;
    ASSERT_TRUE(releaser.init(releaserEvents, peer.url("/release")));
    ASSERT_TRUE(eventsReach(1));
    EXPECT_EQ(delegate.events[0], "open");
    // The settle round trip follows the early sends, so any frame they had put out would have
    // reached the peer by now.
    settle(*socket);
    const std::vector<RecordedFrame> frames = peer.frames();
    // Only settle's frame reached the peer; the early text and binary messages never went out.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload, "settle");
    // After settle removes its echo, only open remains.
    EXPECT_EQ(delegate.events.size(), 1u);
}

TEST_F(WebSocketTest, ReceivedMessagesArriveWholeOnePerFrame)
{
    WebSocketPeer peer;
    ASSERT_TRUE(peer.started());
    auto socket = connect(peer.url());
    ASSERT_TRUE(eventsReach(1));
    // A message of three frames; a binary frame far larger than one read of the client's, so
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
    // The peer's 70000 bytes are i % 251 for each index i. The expected text is their hex, two
    // digits per byte.
    for (int i = 0; i < 70000; ++i) {
        big += "0123456789abcdef"[(i % 251) >> 4];
        big += "0123456789abcdef"[(i % 251) & 15];
    }
    EXPECT_EQ(delegate.events[2], "binary:" + big);
    EXPECT_EQ(delegate.events[3], "binary:0001ff");
}

TEST_F(WebSocketTest, PingsAreAnsweredWithTheirPayload)
{
    trustTestCA();
    WebSocketPeer plain;
    WebSocketPeer tls(WebSocketPeer::kTLS);
    ASSERT_TRUE(plain.started() && tls.started());
    // The same checks run over a plain connection and a TLS connection.
    for (WebSocketPeer* peer : { &plain, &tls }) {
        SCOPED_TRACE(peer->url());
        delegate.events.clear();
        auto socket = connect(peer->url());
        ASSERT_TRUE(eventsReach(1));
        // A ping between the frames of a message.
        socket->send(std::string("!raw 010161890470696E67800162"));
        ASSERT_TRUE(eventsReach(2));
        EXPECT_EQ(delegate.events[1], "text:ab");
        // Waits until the client's pong (opcode 10) reaches the peer.
        ASSERT_TRUE(frameUntil([&] {
            const auto frames = peer->frames();
            return std::any_of(
                frames.begin(), frames.end(), [](const RecordedFrame& f) { return f.opcode == 10; });
        }));
        for (const RecordedFrame& f : peer->frames())
            if (f.opcode == 10) {
                // Every pong carries the ping's payload.
                EXPECT_EQ(f.payload, "ping");
            }
        settle(*socket);
        // Neither the ping nor the pong produces a delegate event.
        EXPECT_EQ(delegate.events.size(), 2u);
    }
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
    // close records "close" at once, without running a frame, as the checks right after show.
    socket->close();
    ASSERT_FALSE(delegate.events.empty());
    EXPECT_EQ(delegate.events.back(), "close");
    EXPECT_EQ(socket->getReadyState(), WebSocket::kStateClosed);
    const size_t after = delegate.events.size();
    // A second close, and a send after it, do nothing: 1000 frames later the count is unchanged
    // and "close" appears only once.
    socket->close();
    socket->send(std::string("ignored"));
    for (int i = 0; i < 1000; ++i)
        frame();
    EXPECT_EQ(delegate.events.size(), after);
    EXPECT_EQ(std::count(delegate.events.begin(), delegate.events.end(), "close"), 1);
    // Destroying a closed socket adds no event.
    socket.reset();
    EXPECT_EQ(delegate.events.size(), after);
}

// An address the client does not take is refused before any connection, in the log's one form.
TEST_F(WebSocketTest, RefusedAddressesSayWhy)
{
    // IPv6 literals are refused here even though the address reader accepts them, and a port of 0
    // is reported as no port. The logged port is the scheme's default when the URL has none.
    const struct {
        const char* url;
        const char* log;
    } cases[] = {
        { "ws://[::1]:50006", "websocket: cannot connect to [::1]:50006: IPv6 addresses are not taken\n" },
        { "wss://[::1]/chat", "websocket: cannot connect to [::1]:443: IPv6 addresses are not taken\n" },
        { "ws://127.0.0.1:/", "websocket: cannot connect to 127.0.0.1:0: no port\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        delegate.events.clear();
        ::testing::internal::CaptureStdout();
        auto socket = connect(c.url);
        // The captured output is taken back before the ASSERT, so a failure cannot leave stdout
        // captured.
        const bool ended = eventsReach(2);
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ended);
        // Every failure in these tests reports error code 1, followed by one close.
        EXPECT_EQ(delegate.events, (std::vector<std::string> { "error:1", "close" }));
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
    }
}

TEST_F(WebSocketTest, FailuresGiveOneErrorThenOneClose)
{
    lark::testing::RefusingPort refusing;
    WebSocketPeer otherCA(WebSocketPeer::kTLSFromAnotherCA);
    WebSocketPeer otherName(WebSocketPeer::kTLSForAnotherName);
    ASSERT_TRUE(otherCA.started() && otherName.started());
    trustTestCA();
    // In order: a port that refuses connections, a certificate from another CA, a certificate for
    // another name reached by address and by localhost, a path with a space, and port 0.
    const std::string urls[] = {
        "ws://127.0.0.1:" + std::to_string(refusing.port()) + "/",
        otherCA.url(),
        // The host name, or address, must be the certificate's.
        otherName.url(),
        "wss://localhost:" + std::to_string(otherName.port()) + "/",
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
        // A thousand frames with no new event show that nothing more arrives later.
        for (int i = 0; i < 1000; ++i)
            frame();
        EXPECT_EQ(delegate.events.size(), 2u);
        // Closing a failed socket changes nothing.
        socket->close();
        socket.reset();
        EXPECT_EQ(delegate.events.size(), 2u);
    }
}

TEST_F(WebSocketTest, AServerThatNeverAnswersIsGivenUp)
{
    lark::testing::SilentPort silent;
    struct LimitForTheTest {
        // 100 ms keeps the test short. The destructor restores 20 s even when an ASSERT leaves the
        // test early.
        LimitForTheTest() { WebSocket::setOpeningTimeLimit(std::chrono::milliseconds(100)); }
        ~LimitForTheTest() { WebSocket::setOpeningTimeLimit(std::chrono::seconds(20)); }
    } limit;
    // Connected, then neither the opening handshake's reply nor TLS's ever comes.
    for (const char* scheme : { "ws", "wss" }) {
        SCOPED_TRACE(scheme);
        delegate.events.clear();
        auto socket = connect(std::string(scheme) + "://127.0.0.1:" + std::to_string(silent.port()) + "/");
        ASSERT_TRUE(eventsReach(2));
        EXPECT_EQ(delegate.events, (std::vector<std::string> { "error:1", "close" }));
    }
}

TEST_F(WebSocketTest, TLSPeerWithTheTrustedCA)
{
    trustTestCA();
    WebSocketPeer peer(WebSocketPeer::kTLS);
    ASSERT_TRUE(peer.started());
    // By address, and by a name the certificate holds (whose first address may refuse: ::1).
    for (const std::string& url :
        { peer.url("/secure"), "wss://localhost:" + std::to_string(peer.port()) + "/secure" }) {
        SCOPED_TRACE(url);
        delegate.events.clear();
        auto socket = connect(url);
        // usesTLS is known right after connect.
        EXPECT_TRUE(socket->usesTLS());
        ASSERT_TRUE(eventsReach(1));
        ASSERT_EQ(delegate.events[0], "open");
        socket->send(std::string(5000, 's'));
        ASSERT_TRUE(eventsReach(2));
        EXPECT_EQ(delegate.events[1], "text:" + std::string(5000, 's'));
        ASSERT_FALSE(peer.handshakes().empty());
        // The Host line uses the name or address from the URL, which host() returns, and keeps the
        // port because it is not 443.
        EXPECT_EQ(peer.handshakes().back().header("Host"), socket->host() + ":" + std::to_string(peer.port()));
    }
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
        // One command ends the connection with a close frame and the other with the end of the
        // stream; both are tried over plain and TLS.
        SCOPED_TRACE(peer->url() + " " + command);
        delegate.events.clear();
        auto socket = connect(peer->url());
        ASSERT_TRUE(eventsReach(1));
        socket->send(std::string(command));
        ASSERT_TRUE(eventsReach(2));
        // No error event appears either way.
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
    // A ping with a 16-bit length of 126, followed by 126 zero bytes written as 252 hex zeros.
    // That is one byte more than a control frame may carry.
    const std::string longPing = "897E007E" + std::string(252, '0');
    const struct {
        const char* name;
        std::string bytes; // sent by the peer, in hex
        int closeCode; // the code the client's close frame must carry
    } cases[] = {
        { "text that is not UTF-8", "8102C328", 1007 },
        { "text cut within a character",
            "0101C3"
            "8000",
            1007 },
        { "a surrogate in text", "8103EDA080", 1007 },
        { "a close frame of one byte", "880103", 1002 },
        { "a close reason that is not UTF-8", "880403E8C328", 1007 },
        { "a close code a server may not send", "880203ED", 1002 },
        { "a masked frame", "818201020304696B", 1002 },
        { "a reserved opcode", "8300", 1002 },
        { "reserved bits without an extension", "C10161", 1002 },
        { "a control frame longer than 125 bytes", longPing, 1002 },
        { "a fragmented control frame", "0900", 1002 },
        { "a continuation with no message", "800161", 1002 },
        { "a new message inside a fragmented one",
            "010161"
            "810162",
            1002 },
    };
    for (const auto& c : cases)
        for (WebSocketPeer* peerIn : { &plain, &tls }) {
            WebSocketPeer& peer = *peerIn;
            SCOPED_TRACE(peer.url() + " " + c.name);
            delegate.events.clear();
            // The peer's frame list spans connections, so new frames are counted from this point.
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
            // The peer logs the client's close frame before it answers it.
            ASSERT_TRUE(frameUntil([&] {
                const auto frames = peer.frames();
                // There must be at least two new frames, the "!raw" command and the client's close
                // frame, and the close frame must be last.
                return frames.size() > framesBefore + 1 && frames.back().opcode == 8;
            }));
            const std::string payload = peer.frames().back().payload;
            ASSERT_GE(payload.size(), 2u);
            // The close code is the first two payload bytes, high byte first.
            EXPECT_EQ((static_cast<unsigned char>(payload[0]) << 8) | static_cast<unsigned char>(payload[1]),
                c.closeCode);
        }
}

TEST_F(WebSocketTest, MessageOverTheCapEndsTheConnection)
{
    // A cap of 1000 bytes per message, set before the socket connects.
    settings.settings()->setIntegerForKey(net::NetSettings::kWebSocketMaxMessageBytesKey, 1000);
    WebSocketPeer peer;
    ASSERT_TRUE(peer.started());
    auto socket = connect(peer.url());
    ASSERT_TRUE(eventsReach(1));
    socket->send(std::string("!big 1000"));
    socket->send(std::string("!big 1001"));
    ASSERT_TRUE(eventsReach(4));
    // "binary:" is 7 characters, and 1000 bytes give 2000 hex digits, so a message of exactly the
    // cap arrives whole.
    EXPECT_EQ(delegate.events[1].size(), 7u + 2000u);
    // 1001 bytes, one over the cap, fail the connection.
    EXPECT_EQ(delegate.events[2], "error:1");
    EXPECT_EQ(delegate.events[3], "close");
}

// The flood of ws_peer.py: each message whole and in order is counted, not kept.
class FloodRecorder : public WebSocketRecorder {
public:
    // Only text messages of exactly this length are counted; any other message goes to the plain
    // recorder.
    explicit FloodRecorder(size_t size)
        : m_size(size)
    {
    }

    void onMessage(WebSocket* ws, const WebSocket::Data& data) override
    {
        if (data.isBinary || static_cast<size_t>(data.len) != m_size) {
            WebSocketRecorder::onMessage(ws, data);
            return;
        }
        char index[16];
        // Each flood message starts with its index in 8 zero-padded digits and ends in 'x'.
        // Comparing 8 bytes needs messages of at least 8 bytes.
        std::snprintf(index, sizeof index, "%08zu", received);
        inOrder = inOrder && std::string(data.bytes, 8) == index && data.bytes[data.len - 1] == 'x';
        ++received;
    }

    size_t received = 0;
    bool inOrder = true;

private:
    size_t m_size;
};

TEST_F(WebSocketTest, AFloodWaitsWithinTheBoundAndArrivesWholeAndInOrder)
{
    const size_t maxMessages = WsThreadHelper::kMaxWaitingMessages;
    const size_t maxBytes = WsThreadHelper::kMaxWaitingBytes;
    WebSocketPeer peer;
    ASSERT_TRUE(peer.started());
    const struct {
        const char* name;
        size_t count;
        size_t size;
        size_t fullAt; // messages waiting when the bound is reached
    } cases[] = {
        { "small messages: the count bound", 3 * maxMessages, 1000, maxMessages },
        { "large messages: the byte bound", 40, 1 << 20, maxBytes >> 20 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FloodRecorder recorder(c.size);
        WebSocket socket;
        ASSERT_TRUE(socket.init(recorder, peer.url()));
        ASSERT_TRUE(frameUntil([&] { return !recorder.events.empty(); }));
        ASSERT_EQ(recorder.events[0], "open");
        socket.send("!flood " + std::to_string(c.count) + " " + std::to_string(c.size));
        // threadHelper exposes the queue that the network thread fills and frames empty.
        WsThreadHelper& helper = *socket.threadHelper();
        // Without frames the queue fills up to the bound, and the network thread waits for room.
        WsThreadHelper::Waiting full;
        // The step does nothing, so no frame runs and nothing leaves the queue. Polling stops once
        // the reader blocks for room, or once more messages wait than fullAt, which then fails the
        // next check.
        ASSERT_TRUE(lark::testing::stepUntil(
            [&] {
                full = helper.waiting();
                return full.readerWaits || full.count > c.fullAt;
            },
            [] {}));
        // For the byte bound, maxBytes >> 20 is how many 1 MiB messages fit.
        EXPECT_EQ(full.count, c.fullAt);
        EXPECT_EQ(full.bytes, c.fullAt * c.size);
        // Then one message a frame, while what waits stays within the bound.
        bool oneAFrame = true;
        bool withinBound = true;
        ASSERT_TRUE(lark::testing::stepUntil([&] { return recorder.received == c.count; },
            [&] {
                const size_t before = recorder.received;
                const bool waited = helper.waiting().count > 0;
                frame();
                const size_t delivered = recorder.received - before;
                // At most one message per frame, and exactly one whenever some were waiting before
                // the frame.
                oneAFrame = oneAFrame && delivered <= 1 && (delivered == 1 || !waited);
                const WsThreadHelper::Waiting waiting = helper.waiting();
                withinBound = withinBound && waiting.count <= maxMessages && waiting.bytes <= maxBytes;
            }));
        EXPECT_TRUE(oneAFrame);
        EXPECT_TRUE(withinBound);
        EXPECT_TRUE(recorder.inOrder);
        const WsThreadHelper::Waiting waiting = helper.waiting();
        // The peaks never went past the point where the reader first had to wait.
        EXPECT_EQ(waiting.peakCount, c.fullAt);
        EXPECT_EQ(waiting.peakBytes, c.fullAt * c.size);
        EXPECT_EQ(waiting.count, 0u);
        EXPECT_EQ(waiting.bytes, 0u);
        // The connection goes on after the flood.
        socket.send(std::string("after"));
        ASSERT_TRUE(frameUntil([&] { return recorder.events.size() >= 2; }));
        // Flood messages are counted, not recorded, so only open and the echo appear.
        EXPECT_EQ(recorder.events, (std::vector<std::string> { "open", "text:after" }));
    }
}

TEST_F(WebSocketTest, AReaderWaitingForRoomStopsWithTheSocket)
{
    WebSocketPeer peer;
    ASSERT_TRUE(peer.started());
    // Returns true once the socket is open, the flood has been asked for, and the network thread
    // is blocked waiting for room.
    const auto flooded = [&](WebSocket& socket) {
        if (!frameUntil([&] { return !delegate.events.empty(); }))
            return false;
        socket.send(std::string("!flood 3000 100"));
        WsThreadHelper& helper = *socket.threadHelper();
        return lark::testing::stepUntil([&] { return helper.waiting().readerWaits; }, [] {});
    };
    {
        auto socket = connect(peer.url());
        ASSERT_TRUE(flooded(*socket));
        // close returns even while the reader is blocked, and yields exactly open and close.
        socket->close();
        EXPECT_EQ(delegate.events, (std::vector<std::string> { "open", "close" }));
    }
    // The run's end stops the network thread in time; a process of its own, as the end is for good.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the child as a fresh run of the test binary instead of forking a
    // process that has threads running. alarm ends the child if stopWorkers never returns, so a
    // hang fails on the exit status. _exit skips destructors, so the socket is never closed by its
    // own destructor, and only "open" may have been recorded.
    EXPECT_EXIT(
        {
            alarm(static_cast<unsigned>(lark::testing::kEventWait.count()));
            delegate.events.clear();
            WebSocket socket;
            const bool ok = socket.init(delegate, peer.url()) && flooded(socket) && LKRunEnd::stopWorkers()
                && delegate.events == std::vector<std::string> { "open" };
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(WebSocketTest, DestroyingAnOpenSocketClosesIt)
{
    WebSocketPeer peer;
    ASSERT_TRUE(peer.started());
    auto socket = connect(peer.url());
    ASSERT_TRUE(eventsReach(1));
    // Makes sure the socket is open and idle before it is destroyed.
    settle(*socket);
    // Destroying an open socket reports close at once.
    socket.reset();
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "open", "close" }));
    // The connection is gone: the peer sees it end (its close frame or the socket's end).
    for (int i = 0; i < 1000; ++i)
        frame();
    EXPECT_EQ(delegate.events.size(), 2u);
}

} // namespace
