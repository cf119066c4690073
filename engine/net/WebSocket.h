#pragma once
// A web socket client (RFC 6455) over libwebsockets. The connection lives on a network thread of
// its own; its events reach the delegate on the main thread, at most one a frame, through the
// thread helper's per-frame callback. Outgoing messages go out in pieces of at most 4,096 bytes.
// "wss" addresses check the peer's certificate and host name (the extra CA of the network
// settings is trusted too); a received message larger than the setting
// LarkWebSocketMaxMessageBytes (16 MiB), text that is not UTF-8 and frames a server must not send
// end the connection with an error, then a close.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct lws;
struct lws_context;
struct lws_protocols;

namespace lark::extension {

class WsThreadHelper;
class WebSocketReceiver;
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
    bool init(const Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols = nullptr);

    // While open: queues a copy of every byte of the text as one text message; otherwise nothing.
    void send(const std::string& message);
    // While open: queues a copy of the bytes as one binary message; otherwise nothing.
    void send(const unsigned char* binaryMsg, unsigned int len);

    // Stops event delivery. From connecting or open: the state becomes closed, the network thread
    // ends and onClose is called before close returns.
    void close();

    State getReadyState() const { return static_cast<State>(m_readyState.load()); }

    const std::string& host() const { return m_host; }
    int port() const { return m_port; }
    const std::string& path() const { return m_path; }
    bool usesTLS() const { return m_useTLS; }
    // The handshake's protocol header value: the names joined with ", ".
    const std::string& protocolHeader() const { return m_protocolHeader; }

    // On the network thread.
    virtual void onSubThreadStarted();
    virtual bool onSubThreadLoop();
    virtual void onSubThreadEnded();
    // On the main thread: one queued event to the delegate. The helper frees the message.
    virtual void onUIThreadReceiveMessage(WsMessage* message);

    // The library's callback for every event of this client's connection.
    static int onLibraryEvent(lws* wsi, int reason, void* user, void* in, size_t len);

private:
    int onSocketCallback(lws* wsi, int reason, void* user, void* in, size_t len);
    // Whether the state was from and is now to.
    bool moveState(int from, int to);
    void onReceive(lws* wsi, const char* bytes, size_t len);
    // Checks the close frame the peer sent; false when it breaks the protocol.
    bool acceptPeerClose(lws* wsi, const unsigned char* payload, size_t len);
    // Ends an open connection over something the peer sent: the delegate hears an error, and the
    // library sends a close frame with the code (none for 0) before it lets the connection go.
    void failConnection(lws* wsi, int closeCode);
    void onWriteable(lws* wsi);
    void queueToMain(int kind, Data* data = nullptr);
    void queueCloseOnce();
    // Wakes the network thread from its wait (sends, close).
    void wakeNetworkThread();
    void destroyContext();

    std::atomic<int> m_readyState { kStateConnecting };
    std::string m_host;
    int m_port = 80;
    std::string m_path;
    bool m_useTLS = false;
    bool m_usable = true;
    std::string m_extraCAFile;
    std::string m_protocolHeader;
    std::vector<std::string> m_protocolNames;
    std::unique_ptr<lws_protocols[]> m_protocols;
    size_t m_maxMessageBytes = 0;
    std::unique_ptr<WebSocketReceiver> m_receiver;
    // Network thread: the close that follows an error has been queued.
    bool m_closeQueued = false;
    // Network thread: this client failed the connection and lets the library finish closing it.
    bool m_failing = false;
    // Network thread: the peer began the closing handshake with a sound close frame.
    bool m_peerSentClose = false;

    WsThreadHelper* m_helper = nullptr;
    const Delegate* m_delegate = nullptr;

    // The context is made and destroyed on the network thread; the mutex lets the main thread wake
    // it safely meanwhile.
    std::mutex m_contextMutex;
    lws_context* m_context = nullptr;
    lws* m_wsi = nullptr;
    struct ServiceTimer;
    std::unique_ptr<ServiceTimer> m_serviceTimer;
};

} // namespace lark::extension
