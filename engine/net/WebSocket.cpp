#include "net/WebSocket.h"

#include "net/NetSettings.h"
#include "net/WebSocketAddress.h"
#include "net/WebSocketReceiver.h"
#include "net/WsThreadHelper.h"
#include "platform/LKCommon.h"

#include <cerrno>
#include <cstring>
#include <libwebsockets.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

namespace lark::extension {

namespace {

// The library's own log goes to ours, errors only.
void logWebSocketLibraryLine(int, const char* line)
{
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    LKLog("websocket: %s", text.c_str());
}

void quietWebSocketLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] { lws_set_log_level(LLL_ERR, logWebSocketLibraryLine); });
}

const lws_extension kWebSocketExtensions[] = {
    { "permessage-deflate", lws_extension_callback_pm_deflate, "permessage-deflate; client_max_window_bits" },
    { nullptr, nullptr, nullptr },
};

// The network thread services the connection at least this often, also when nothing happens.
const lws_usec_t kWebSocketServiceInterval = 50 * LWS_US_PER_MS;

// Whether the peer has ended its side (a TLS close notice, the end of the stream or a reset), as
// opposed to the library dropping a connection whose peer is still there.
bool peerEndedStream(lws* wsi)
{
    if (SSL* tls = lws_get_ssl(wsi)) {
        if (SSL_get_shutdown(tls) & SSL_RECEIVED_SHUTDOWN)
            return true;
    }
    const int fd = lws_get_socket_fd(wsi);
    if (fd < 0)
        return true;
    char byte;
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

} // namespace

struct WebSocket::ServiceTimer {
    lws_sorted_usec_list_t timer;
    WebSocket* socket;

    static void fire(lws_sorted_usec_list_t* timer)
    {
        // The timer is the first member, so its address is the record's.
        auto* self = reinterpret_cast<ServiceTimer*>(timer);
        if (self->socket->m_context)
            lws_sul_schedule(self->socket->m_context, 0, &self->timer, fire, kWebSocketServiceInterval);
    }
};

WebSocket::WebSocket() = default;

WebSocket::~WebSocket()
{
    close();
    if (m_helper) {
        m_helper->stopDelivery();
        m_helper->quit = true;
        wakeNetworkThread();
        m_helper->joinThread();
        m_helper->detach();
        m_helper->release();
        m_helper = nullptr;
    }
}

bool WebSocket::init(const Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols)
{
    if (m_helper)
        return false;
    quietWebSocketLibraryLog();
    m_delegate = &delegate;

    const WebSocketAddress address = WebSocketAddress::parse(url);
    m_host = address.host;
    m_port = address.port;
    m_path = address.path;
    m_useTLS = address.useTLS;
    m_usable = address.usable;
    // Settings are read on the main thread only.
    m_extraCAFile = net::NetSettings::extraCAFile();
    m_maxMessageBytes = static_cast<size_t>(net::NetSettings::webSocketMaxMessageBytes());
    m_receiver = std::make_unique<WebSocketReceiver>(m_maxMessageBytes);

    m_protocolNames.clear();
    if (protocols)
        m_protocolNames = *protocols;
    if (m_protocolNames.empty())
        m_protocolNames.push_back("default-protocol");
    m_protocolHeader.clear();
    m_protocols.reset(new lws_protocols[m_protocolNames.size() + 1]);
    for (size_t i = 0; i < m_protocolNames.size(); ++i) {
        if (i)
            m_protocolHeader += ", ";
        m_protocolHeader += m_protocolNames[i];
        m_protocols[i] = {};
        m_protocols[i].name = m_protocolNames[i].c_str();
        m_protocols[i].callback = reinterpret_cast<lws_callback_function*>(&WebSocket::onLibraryEvent);
    }
    m_protocols[m_protocolNames.size()] = {};

    m_helper = new WsThreadHelper();
    if (!m_helper->createThread(*this)) {
        m_readyState = kStateClosing;
        return false;
    }
    return true;
}

void WebSocket::send(const std::string& message)
{
    if (getReadyState() != kStateOpen || !m_helper)
        return;
    auto* data = new Data();
    data->bytes = new char[message.size() + 1];
    std::memcpy(data->bytes, message.data(), message.size());
    data->bytes[message.size()] = '\0';
    data->len = static_cast<int>(message.size());
    m_helper->sendMessageToSubThread(new WsMessage(WsMessage::kSendText, data));
    wakeNetworkThread();
}

void WebSocket::send(const unsigned char* binaryMsg, unsigned int len)
{
    if (getReadyState() != kStateOpen || !m_helper || (!binaryMsg && len))
        return;
    auto* data = new Data();
    data->bytes = new char[len + 1];
    if (len)
        std::memcpy(data->bytes, binaryMsg, len);
    data->len = static_cast<int>(len);
    data->isBinary = true;
    m_helper->sendMessageToSubThread(new WsMessage(WsMessage::kSendBinary, data));
    wakeNetworkThread();
}

void WebSocket::close()
{
    if (m_helper)
        m_helper->stopDelivery();
    int state = m_readyState.load();
    do {
        if (state == kStateClosing || state == kStateClosed)
            return;
    } while (!m_readyState.compare_exchange_weak(state, kStateClosed));
    if (m_helper) {
        m_helper->quit = true;
        wakeNetworkThread();
        m_helper->joinThread();
    }
    if (m_delegate)
        const_cast<Delegate*>(m_delegate)->onClose(this);
}

void WebSocket::wakeNetworkThread()
{
    std::lock_guard<std::mutex> lock(m_contextMutex);
    if (m_context)
        lws_cancel_service(m_context);
}

bool WebSocket::moveState(int from, int to)
{
    return m_readyState.compare_exchange_strong(from, to);
}

void WebSocket::queueCloseOnce()
{
    if (!m_closeQueued)
        queueToMain(WsMessage::kClosed);
    m_closeQueued = true;
}

void WebSocket::queueToMain(int kind, Data* data)
{
    m_helper->sendMessageToUIThread(new WsMessage(kind, data));
}

void WebSocket::onSubThreadStarted()
{
    // An address that would leak into the handshake is never connected to.
    if (!m_usable) {
        if (moveState(kStateConnecting, kStateClosing)) {
            queueToMain(WsMessage::kError);
            queueCloseOnce();
        }
        return;
    }
    lws_context_creation_info info {};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = m_protocols.get();
    info.extensions = kWebSocketExtensions;
    info.gid = -1;
    info.uid = -1;
    info.user = this;
    info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    lws_context* context = lws_create_context(&info);
    {
        std::lock_guard<std::mutex> lock(m_contextMutex);
        m_context = context;
    }
    if (context) {
        m_serviceTimer = std::make_unique<ServiceTimer>();
        *m_serviceTimer = {};
        m_serviceTimer->socket = this;
        lws_sul_schedule(context, 0, &m_serviceTimer->timer, ServiceTimer::fire, kWebSocketServiceInterval);

        lws_client_connect_info connect {};
        connect.context = context;
        connect.address = m_host.c_str();
        connect.port = m_port;
        connect.ssl_connection = m_useTLS ? LCCSCF_USE_SSL : 0;
        connect.path = m_path.c_str();
        connect.host = m_host.c_str();
        connect.origin = m_host.c_str();
        connect.protocol = m_protocolHeader.c_str();
        connect.ietf_version_or_minus_one = -1;
        m_wsi = lws_client_connect_via_info(&connect);
        if (m_wsi)
            return;
    }
    // A connection error reported on the way has queued its error already.
    if (moveState(kStateConnecting, kStateClosing)) {
        queueToMain(WsMessage::kError);
        // Without a context no protocol destruction follows to report the close.
        if (!context)
            queueCloseOnce();
    }
}

bool WebSocket::onSubThreadLoop()
{
    const int state = m_readyState.load();
    // A connection this client failed stays until the library has sent the close frame and let it go.
    if ((state == kStateClosing && !m_failing) || state == kStateClosed) {
        destroyContext();
        return true;
    }
    // Returns on traffic, on a wake-up from the main thread, or on the service timer.
    lws_service(m_context, 0);
    return false;
}

void WebSocket::onSubThreadEnded()
{
    // The quit flag can end the loop before it has seen the state.
    destroyContext();
}

void WebSocket::destroyContext()
{
    lws_context* context = nullptr;
    {
        // Forgotten first, so that the main thread no longer wakes it.
        std::lock_guard<std::mutex> lock(m_contextMutex);
        context = m_context;
        m_context = nullptr;
    }
    if (!context)
        return;
    // Callbacks during the destruction still find the socket through the context's user pointer.
    lws_context_destroy(context);
    m_wsi = nullptr;
}

int WebSocket::onLibraryEvent(lws* wsi, int reason, void* user, void* in, size_t len)
{
    (void)user;
    lws_context* context = lws_get_context(wsi);
    auto* socket = context ? static_cast<WebSocket*>(lws_context_user(context)) : nullptr;
    if (!socket)
        return 0;
    return socket->onSocketCallback(wsi, reason, user, in, len);
}

int WebSocket::onSocketCallback(lws* wsi, int reason, void* user, void* in, size_t len)
{
    switch (reason) {
    case LWS_CALLBACK_OPENSSL_LOAD_EXTRA_CLIENT_VERIFY_CERTS:
        // Trusted besides the system's CAs, which the library has loaded.
        if (!m_extraCAFile.empty() && user
            && SSL_CTX_load_verify_locations(static_cast<SSL_CTX*>(user), m_extraCAFile.c_str(), nullptr) != 1)
            LKLog("websocket: cannot read the CA file %s", m_extraCAFile.c_str());
        break;
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        LKLog("websocket: cannot connect to %s:%d: %s", m_host.c_str(), m_port,
              in ? std::string(static_cast<const char*>(in), len ? len : std::strlen(static_cast<const char*>(in))).c_str()
                 : "(no reason)");
        m_wsi = nullptr;
        if (moveState(kStateConnecting, kStateClosing) || moveState(kStateOpen, kStateClosing))
            queueToMain(WsMessage::kError);
        break;
    case LWS_CALLBACK_CLIENT_ESTABLISHED: {
        if (moveState(kStateConnecting, kStateOpen)) {
            m_wsi = wsi;
            lws_callback_on_writable(wsi);
            queueToMain(WsMessage::kOpened);
        }
        break;
    }
    case LWS_CALLBACK_CLOSED:
    case LWS_CALLBACK_CLIENT_CLOSED: {
        m_helper->quit = true;
        // The library fails a connection over most frames a peer must not send without saying so:
        // it is an open connection that ends with neither a close frame nor the end of the peer's side.
        const bool failed = m_readyState.load() == kStateOpen && !m_peerSentClose && !peerEndedStream(wsi);
        m_wsi = nullptr;
        if (m_readyState.exchange(kStateClosed) != kStateClosed) {
            if (failed) {
                LKLog("websocket: the peer broke the protocol; the connection ends");
                queueToMain(WsMessage::kError);
            }
            queueCloseOnce();
        }
        break;
    }
    case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
        if (!acceptPeerClose(wsi, static_cast<const unsigned char*>(in), in ? len : 0))
            return -1;
        break;
    case LWS_CALLBACK_CLIENT_RECEIVE:
        onReceive(wsi, in ? static_cast<const char*>(in) : "", in ? len : 0);
        // A message this client refuses ends the connection.
        if (m_readyState.load() == kStateClosing)
            return -1;
        break;
    case LWS_CALLBACK_CLIENT_WRITEABLE:
        onWriteable(wsi);
        break;
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
        // A wake-up from the main thread: new sends want a writeable callback.
        if (m_wsi && m_readyState.load() == kStateOpen && m_helper->hasQueuedSends())
            lws_callback_on_writable(m_wsi);
        break;
    case LWS_CALLBACK_PROTOCOL_DESTROY:
        // Once only: the context reports it for each protocol of the table.
        if (moveState(kStateConnecting, kStateClosing))
            queueToMain(WsMessage::kError);
        if (m_readyState.load() == kStateClosing)
            queueCloseOnce();
        break;
    case LWS_CALLBACK_WSI_DESTROY:
        // The connection went away before it was established, without a connection error.
        if (wsi == m_wsi) {
            m_wsi = nullptr;
            if (moveState(kStateConnecting, kStateClosing))
                queueToMain(WsMessage::kError);
        }
        break;
    default:
        break;
    }
    return 0;
}

void WebSocket::onReceive(lws* wsi, const char* bytes, size_t len)
{
    // Once this client has failed the connection, nothing more is delivered.
    if (m_readyState.load() != kStateOpen)
        return;
    const WebSocketReceiver::Result result = m_receiver->add(bytes, len, lws_remaining_packet_payload(wsi),
        lws_is_final_fragment(wsi) != 0, lws_frame_is_binary(wsi) != 0);
    if (result == WebSocketReceiver::kTooLarge) {
        LKLog("websocket: a received message is larger than %llu bytes; the connection ends",
            static_cast<unsigned long long>(m_maxMessageBytes));
        failConnection(wsi, 0);
        return;
    }
    if (result == WebSocketReceiver::kBadText) {
        LKLog("websocket: a received text message is not UTF-8; the connection ends");
        failConnection(wsi, LWS_CLOSE_STATUS_INVALID_PAYLOAD);
        return;
    }
    if (result != WebSocketReceiver::kComplete)
        return;
    auto* data = new Data();
    size_t length = 0;
    bool binary = false;
    data->bytes = m_receiver->take(&length, &binary);
    data->len = static_cast<int>(length);
    data->isBinary = binary;
    queueToMain(WsMessage::kMessage, data);
}

bool WebSocket::acceptPeerClose(lws* wsi, const unsigned char* payload, size_t len)
{
    // The library answers a close code a peer may not send with 1002 itself; these it lets through.
    if (len == 1) {
        LKLog("websocket: the peer's close frame holds one byte; the connection ends");
        failConnection(wsi, LWS_CLOSE_STATUS_PROTOCOL_ERR);
        return false;
    }
    if (len > 2 && !WebSocketReceiver::isUtf8(reinterpret_cast<const char*>(payload) + 2, len - 2)) {
        LKLog("websocket: the peer's close reason is not UTF-8; the connection ends");
        failConnection(wsi, LWS_CLOSE_STATUS_INVALID_PAYLOAD);
        return false;
    }
    m_peerSentClose = true;
    return true;
}

void WebSocket::failConnection(lws* wsi, int closeCode)
{
    if (!moveState(kStateOpen, kStateClosing))
        return;
    if (closeCode)
        lws_close_reason(wsi, static_cast<lws_close_status>(closeCode), nullptr, 0);
    m_failing = true;
    queueToMain(WsMessage::kError);
}

void WebSocket::onWriteable(lws* wsi)
{
    {
        std::lock_guard<std::mutex> lock(m_helper->subThreadMutex());
        std::deque<WsMessage*>& queue = m_helper->subThreadQueue();
        // One write a callback, as the library asks: a piece of the oldest message.
        if (!queue.empty()) {
            WsMessage* message = queue.front();
            Data* data = static_cast<Data*>(message->obj);
            const int remaining = data->len - data->issued;
            const int piece = remaining < kPieceBytes ? remaining : static_cast<int>(kPieceBytes);
            const bool first = data->issued == 0;
            const bool last = piece == remaining;
            int flags = first ? (message->what == WsMessage::kSendBinary ? LWS_WRITE_BINARY : LWS_WRITE_TEXT)
                              : LWS_WRITE_CONTINUATION;
            if (!last)
                flags |= LWS_WRITE_NO_FIN;
            std::vector<unsigned char> buffer(LWS_PRE + static_cast<size_t>(piece));
            if (piece)
                std::memcpy(buffer.data() + LWS_PRE, data->bytes + data->issued, static_cast<size_t>(piece));
            const int written = lws_write(wsi, buffer.data() + LWS_PRE, static_cast<size_t>(piece),
                                          static_cast<lws_write_protocol>(flags));
            // A failed write keeps the message queued; the library reports the broken connection.
            if (written >= 0) {
                if (last) {
                    delete message;
                    queue.pop_front();
                } else {
                    data->issued += piece;
                }
            }
        }
        if (queue.empty())
            return;
    }
    lws_callback_on_writable(wsi);
}

void WebSocket::onUIThreadReceiveMessage(WsMessage* message)
{
    if (!m_delegate)
        return;
    Delegate* delegate = const_cast<Delegate*>(m_delegate);
    switch (message->what) {
    case WsMessage::kOpened:
        delegate->onOpen(this);
        break;
    case WsMessage::kMessage:
        delegate->onMessage(this, *static_cast<Data*>(message->obj));
        break;
    case WsMessage::kError: {
        const ErrorCode code = kErrorConnectionFailure;
        delegate->onError(this, code);
        break;
    }
    case WsMessage::kClosed:
        delegate->onClose(this);
        break;
    default:
        break;
    }
}

} // namespace lark::extension
