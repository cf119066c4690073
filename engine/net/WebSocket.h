#pragma once
// A web socket client (RFC 6455). The connection lives on a network thread of its own, which reads
// and writes the frames itself (a server's frames are checked to the bit); its events reach the delegate on
// the main thread, at most one a frame, through the thread helper's per-frame callback. Outgoing messages go
// out in pieces of at most 4,096 bytes. "wss" addresses check the peer's certificate and host name (the extra
// CA of the network settings is trusted too); a received message larger than the setting
// LarkWebSocketMaxMessageBytes (16 MiB), text that is not UTF-8 and frames a server must not send
// (masked ones among them) end the connection with an error, then a close. At most 1,000 received
// messages of 16 MiB in all wait for the main thread (WsThreadHelper): past that the network thread
// reads nothing more until the game has taken some, and TCP slows the peer. The run's end stops the
// network thread and waits for it; from then on the delegate hears nothing, not even a close.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace lark::extension {

class WsThreadHelper;
class WebSocketReceiver;
class WebSocketStream;
class WebSocketHandshake;
class WebSocketFrameReader;
struct WsMessage;

class WebSocket {
public:
    enum State {
        kStateConnecting = 0,
        kStateOpen = 1,
        kStateClosing = 2,
        kStateClosed = 3,
    };

    enum ErrorCode {
        kErrorTimeout = 0,
        kErrorConnectionFailure = 1,
        kErrorUnknown = 2,
    };

    // One message: its bytes (owned), their count, how many of an outgoing message are written,
    // and whether it is binary. Received text is followed by a zero byte that len does not count.
    struct Data {
        Data() = default;
        Data(const Data&) = delete;
        Data& operator=(const Data&) = delete;
        ~Data() { delete[] bytes; }

        char* bytes = nullptr;
        int len = 0;
        int issued = 0;
        bool isBinary = false;
    };

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void onOpen(WebSocket* ws) = 0;
        virtual void onMessage(WebSocket* ws, const Data& data) = 0;
        virtual void onClose(WebSocket* ws) = 0;
        virtual void onError(WebSocket* ws, const ErrorCode& error) = 0;
    };

    // Outgoing pieces are at most this long.
    enum { kPieceBytes = 4096 };

    WebSocket();
    // Closes as close() does (the delegate hears onClose when the socket was connecting or open),
    // then waits for the network thread.
    virtual ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Keeps the delegate (not owned), reads the address, starts the network thread; false when the
    // thread could not start or init ran before. Without protocols (or with an empty list) the
    // handshake offers "default-protocol".
    bool init(const Delegate& delegate, const std::string& url,
        const std::vector<std::string>* protocols = nullptr);

    // While open: queues a copy of every byte of the text as one text message; otherwise nothing.
    void send(const std::string& message);
    // While open: queues a copy of the bytes as one binary message; otherwise nothing.
    void send(const unsigned char* binaryMsg, unsigned int len);

    // Stops event delivery. From connecting or open: the state becomes closed, the network thread
    // ends and onClose is called before close returns.
    void close();

    // How long a connection may take to open before it fails (20 s; tests shorten it). Applies to
    // sockets that start connecting afterwards.
    static void setOpeningTimeLimit(std::chrono::milliseconds limit);

    State getReadyState() const { return static_cast<State>(m_readyState.load()); }

    const std::string& host() const { return m_host; }
    int port() const { return m_port; }
    const std::string& path() const { return m_path; }
    bool usesTLS() const { return m_useTLS; }
    // Where the received messages wait for the main thread (for tests); null before init.
    WsThreadHelper* threadHelper() const { return m_helper; }
    // The handshake's protocol header value: the names joined with ", ".
    const std::string& protocolHeader() const { return m_protocolHeader; }

    // On the network thread.
    virtual void onSubThreadStarted();
    virtual bool onSubThreadLoop();
    virtual void onSubThreadEnded();
    // On the main thread: one queued event to the delegate. The helper frees the message.
    virtual void onUIThreadReceiveMessage(WsMessage* message);

private:
    class FrameSink;
    enum Phase { kPhaseConnecting, kPhaseHandshake, kPhaseOpen, kPhaseClosing, kPhaseEnded };

    // Whether the state was from and is now to.
    bool moveState(int from, int to);
    // One turn of the network thread: moves the connection on, then waits for traffic, a wake-up or
    // the service interval.
    void serve();
    void startHandshake();
    // Reads what has arrived; false once the connection has ended.
    bool receive();
    // Takes the bytes read; returns how many, fewer when a message is held back.
    size_t onReceived(const char* bytes, size_t length);
    // Queues the message held back and then the bytes read after it, as far as the bound allows;
    // true once nothing is held back.
    bool takeHeldBack();
    // Frames the next pieces of the queued messages.
    void takeSends();
    // Writes what it can of the pending bytes; false when the stream is broken.
    bool flush();
    void appendFrame(int opcode, bool final, const char* payload, size_t length);
    // The connection could not be opened: error, then close.
    void connectionFailed(const std::string& why);
    // Ends an open connection over something the peer sent: the delegate hears an error, and a close
    // frame with the code goes to the peer before the connection ends.
    void failConnection(int closeCode, const char* why);
    // The peer's sound close frame: answered with its code, then the connection ends.
    void answerClose(int code);
    // The connection has ended: the close event (after an error when it failed), once.
    void connectionEnded(bool failed);
    void queueToMain(int kind, Data* data = nullptr);
    void queueCloseOnce();
    // Wakes the network thread from its wait (sends, close).
    void wakeNetworkThread();
    // The run is ending: the network thread ends and the socket is closed without telling the
    // delegate.
    void stopForRunEnd();

    std::atomic<int> m_readyState { kStateConnecting };
    std::string m_host;
    int m_port = 80;
    std::string m_path;
    bool m_useTLS = false;
    bool m_usable = true;
    std::string m_extraCAFile;
    std::string m_protocolHeader;
    std::vector<std::string> m_protocolNames;
    size_t m_maxMessageBytes = 0;
    std::unique_ptr<WebSocketReceiver> m_receiver;

    // Network thread only.
    std::unique_ptr<WebSocketStream> m_stream;
    std::unique_ptr<WebSocketHandshake> m_handshake;
    std::unique_ptr<WebSocketFrameReader> m_reader;
    std::unique_ptr<FrameSink> m_sink;
    Phase m_phase = kPhaseConnecting;
    // Bytes to write: whole frames (or the handshake request), the first perhaps partly written.
    std::string m_out;
    // The closing handshake ends by this time at the latest.
    std::chrono::steady_clock::time_point m_closeBy;
    // A connection not open by this time (connected, TLS and the opening handshake) fails.
    std::chrono::steady_clock::time_point m_openBy;
    // What arrives is read into this.
    std::vector<char> m_readBuffer;
    // A received message that found the main thread's queue full, and the bytes of m_readBuffer
    // after it (from, to); nothing more is read until they have gone in.
    std::unique_ptr<WsMessage> m_heldMessage;
    size_t m_heldFrom = 0;
    size_t m_heldTo = 0;
    // The close that follows an error has been queued.
    bool m_closeQueued = false;
    // This client failed the connection and is ending it.
    bool m_failing = false;
    // The peer began the closing handshake with a sound close frame.
    bool m_peerSentClose = false;

    WsThreadHelper* m_helper = nullptr;
    const Delegate* m_delegate = nullptr;
    // An event descriptor that wakes the network thread's wait; made in init, closed by the destructor.
    int m_wakeFd = -1;
    // The run's end knows the network thread by this; 0 when it does not.
    unsigned long m_runEndToken = 0;
};

} // namespace lark::extension
