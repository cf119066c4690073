#pragma once
// The client's side of RFC 6455 on a byte stream: the opening handshake (the request and the check of
// the server's reply), reading the frames a server sends, and writing the masked frames a client
// sends. No extension is offered, so a frame with a reserved bit set breaks the protocol.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lark::extension {

enum WebSocketOpcode {
    kWebSocketContinuation = 0x0,
    kWebSocketText = 0x1,
    kWebSocketBinary = 0x2,
    kWebSocketClose = 0x8,
    kWebSocketPing = 0x9,
    kWebSocketPong = 0xA,
};

// Close codes this client sends.
enum WebSocketCloseCode {
    kWebSocketCloseNormal = 1000,
    kWebSocketCloseProtocolError = 1002,
    kWebSocketCloseBadPayload = 1007,
    kWebSocketCloseTooBig = 1009,
};

class WebSocketFrameReader {
public:
    // Receives what the frames carry. Each returns 0 to read on, or the close code with which the
    // client fails the connection.
    class Sink {
    public:
        // What onData returns to stop reading right after its piece (the reader is then ready for
        // the bytes that follow it).
        static constexpr int kPause = -1;

        virtual ~Sink() = default;
        // A piece of a data frame's payload (an empty frame gives one empty piece): the payload of
        // its frame still to come, whether that frame ends its message, and whether the message is
        // binary (its first frame's kind).
        virtual int onData(
            const char* bytes, size_t length, uint64_t remainingInFrame, bool finalFrame, bool binary)
            = 0;
        virtual int onPing(const std::string& payload) = 0;
        // A sound close frame: its code (0 when it has none) and its reason. Nothing is read after it.
        virtual int onClose(int code, const std::string& reason) = 0;
    };

    // Reads the next received bytes. 0 while the stream is sound; otherwise the close code with which
    // the client fails the connection: 1002 for a frame a server must not send (masked, reserved bits
    // or opcode, a control frame over 125 bytes or fragmented, a continuation outside a message or a new
    // message inside one, a 64-bit length with its top bit set, a close frame of one byte or with a code
    // a server may not send), 1007 for a close reason that is not UTF-8, or the sink's. After a failure
    // or a close frame nothing more is read. *used, when given, counts the bytes taken: fewer than
    // length when the sink paused.
    int read(const char* bytes, size_t length, Sink& sink, size_t* used = nullptr);

    bool stopped() const { return m_stopped; }
    // What the peer did wrong, when the reader failed the connection itself (nullptr otherwise).
    const char* failure() const { return m_why; }

    // Whether a server may end a connection with the code.
    static bool isCloseCodeAllowed(int code);

private:
    int finishControlFrame(Sink& sink);
    int fail(int code, const char* why);

    // The frame header being read: up to 2 + 8 bytes (a server's frames carry no mask key).
    unsigned char m_header[10] = {};
    size_t m_headerLength = 0;
    bool m_inPayload = false;
    int m_opcode = 0;
    bool m_final = false;
    uint64_t m_remaining = 0;
    std::string m_control;
    // The data message the frames carry: whether one is under way and its kind.
    bool m_inMessage = false;
    bool m_binary = false;
    bool m_stopped = false;
    const char* m_why = nullptr;
};

// Appends one client frame: the header, the mask key and the payload masked with it.
void appendWebSocketClientFrame(std::string& out, int opcode, bool final, const char* payload, size_t length,
    const unsigned char mask[4]);

class WebSocketHandshake {
public:
    enum Result { kPending, kAccepted, kRefused };

    // key: the base64 text of 16 random bytes; protocols: the names offered.
    WebSocketHandshake(std::string key, std::vector<std::string> protocols);

    // The GET request that opens the connection. Host names the host and, when it is not the
    // scheme's default (80 for ws, 443 for wss), the port; Origin names the host. A host with ":"
    // (an IPv6 address) is put in brackets.
    std::string request(const std::string& host, int port, bool useTLS, const std::string& path) const;

    // Reads the server's reply as it arrives. kAccepted once the whole head is in and holds a 101
    // status, "Upgrade: websocket", "Connection: Upgrade", the accept value of the key and no protocol
    // that was not offered and no extension; *used then counts the bytes of the head within these, and
    // the rest are frames. kRefused says why in why().
    Result read(const char* bytes, size_t length, size_t* used);

    const std::string& why() const { return m_why; }
    // The protocol the server chose, "" for none.
    const std::string& protocol() const { return m_protocol; }

    // The Sec-WebSocket-Accept value for a key.
    static std::string acceptFor(const std::string& key);

    // A reply head longer than this is refused.
    enum { kMaxReplyBytes = 16384 };

private:
    Result check();
    Result refuse(const std::string& why);

    std::string m_key;
    std::vector<std::string> m_protocols;
    std::string m_head;
    std::string m_why;
    std::string m_protocol;
    Result m_result = kPending;
};

} // namespace lark::extension
