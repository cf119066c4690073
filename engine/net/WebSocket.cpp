/*
 * Runs a WebSocket client connection on a network thread owned by WsThreadHelper, while init, send
 * and close are called on the main thread. onSubThreadStarted opens the stream, onSubThreadLoop
 * runs one serve() turn that moves m_phase from connecting through handshake and open to closing
 * and ended, and onSubThreadEnded closes the stream. The two threads share m_readyState, the
 * helper's send queue and an eventfd that wakes the network thread. Events reach the delegate
 * through queueToMain and onUIThreadReceiveMessage; a received message the main thread refuses is
 * held, and the socket is not read until that message is taken.
 */
#include "net/WebSocket.h"

#include "net/NetSettings.h"
#include "net/WebSocketAddress.h"
#include "net/WebSocketFrames.h"
#include "net/WebSocketReceiver.h"
#include "net/WebSocketStream.h"
#include "net/WsThreadHelper.h"
#include "platform/LKCommon.h"
#include "platform/LKRunEnd.h"

#include <csignal>
#include <cstring>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace lark::extension {

namespace {

// The network thread waits at most this long for traffic or a wake-up.
const int kWebSocketServiceIntervalMs = 50;
// A closing handshake the peer does not finish ends after this.
const std::chrono::seconds kWebSocketCloseWait(2);
// A server that does not let a connection open within this much time is given up.
std::atomic<long long> s_openingTimeLimitMs { 20000 };
// Bytes read at once, and framed ahead of the socket.
const size_t kWebSocketReadBytes = 65536;
// takeSends frames queued messages only while fewer than this many bytes wait in m_out, so a large
// send is framed piece by piece as the socket drains rather than all at once.
const size_t kWebSocketWriteAhead = 4 * WebSocket::kPieceBytes;

// RAND_bytes answers 1 only on success; each caller picks its own fallback.
bool randomBytes(unsigned char* bytes, int count)
{
    return RAND_bytes(bytes, count) == 1;
}

} // namespace

// What the frames of an open connection carry, handed to the socket.
class WebSocket::FrameSink : public WebSocketFrameReader::Sink {
public:
    // Created only once the handshake completes; it holds a reference to the socket that owns it.
    explicit FrameSink(WebSocket& socket)
        : m_socket(socket)
    {
    }

    // Called by the frame reader for each stretch of payload; a non-zero return other than kPause
    // is a close code that ends the connection. When the receiver completes a message, its bytes
    // go into a new Data. The unique_ptr gives up ownership only once the helper accepts the
    // message. When the message is refused it is kept in m_heldMessage, and kPause stops the
    // reader partway through the buffer.
    int onData(
        const char* bytes, size_t length, uint64_t remainingInFrame, bool finalFrame, bool binary) override
    {
        const WebSocketReceiver::Result result = m_socket.m_receiver->add(
            bytes, length, static_cast<size_t>(remainingInFrame), finalFrame, binary);
        if (result == WebSocketReceiver::kTooLarge) {
            LKLog("websocket: a received message is larger than %llu bytes; the connection ends",
                static_cast<unsigned long long>(m_socket.m_maxMessageBytes));
            return kWebSocketCloseTooBig;
        }
        if (result == WebSocketReceiver::kBadText) {
            LKLog("websocket: a received text message is not UTF-8; the connection ends");
            return kWebSocketCloseBadPayload;
        }
        if (result == WebSocketReceiver::kComplete) {
            auto* data = new Data();
            size_t taken = 0;
            bool isBinary = false;
            data->bytes = m_socket.m_receiver->take(&taken, &isBinary);
            data->len = static_cast<int>(taken);
            data->isBinary = isBinary;
            auto message = std::make_unique<WsMessage>(WsMessage::kMessage, data);
            if (!m_socket.m_helper->offerReceivedToUIThread(message.get())) {
                // The main thread has enough waiting: this one waits here, and reading stops.
                m_socket.m_heldMessage = std::move(message);
                return kPause;
            }
            message.release();
        }
        return 0;
    }

    int onPing(const std::string& payload) override
    {
        // The pong waits in m_out and goes out with the next flush, ahead of any frames appended
        // after it.
        m_socket.appendFrame(kWebSocketPong, true, payload.data(), payload.size());
        return 0;
    }

    int onClose(int code, const std::string&) override
    {
        // The peer's reason text is dropped; only its code is echoed.
        m_socket.answerClose(code);
        return 0;
    }

private:
    WebSocket& m_socket;
};

WebSocket::WebSocket() = default;

WebSocket::~WebSocket()
{
    // The run-end entry is removed first so that it cannot call stopForRunEnd on an object being
    // destroyed.
    if (m_runEndToken)
        LKRunEnd::remove(m_runEndToken);
    close();
    // close() returns early when the state is already closing or closed, so the thread is stopped
    // and joined here as well. Only after that is the eventfd closed, because the thread waits on
    // it.
    if (m_helper) {
        m_helper->stopDelivery();
        m_helper->quit = true;
        wakeNetworkThread();
        m_helper->joinThread();
        m_helper->detach();
        m_helper->release();
        m_helper = nullptr;
    }
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool WebSocket::init(
    const Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols)
{
    // A second init on the same object returns false without touching its state.
    if (m_helper)
        return false;
    m_delegate = &delegate;

    const WebSocketAddress address = WebSocketAddress::parse(url);
    m_host = address.host;
    m_port = address.port;
    m_path = address.path;
    m_useTLS = address.useTLS;
    // An unusable address still starts the thread, which then reports the error and the closure
    // from onSubThreadStarted.
    m_usable = address.usable;
    // Settings are read on the main thread only.
    m_extraCAFile = net::NetSettings::extraCAFile();
    m_maxMessageBytes = static_cast<size_t>(net::NetSettings::webSocketMaxMessageBytes());
    m_receiver = std::make_unique<WebSocketReceiver>(m_maxMessageBytes);

    m_protocolNames.clear();
    if (protocols)
        m_protocolNames = *protocols;
    // With no protocols given, one name is always offered. The header joins the names with ", ",
    // so chat and v2 give "chat, v2".
    if (m_protocolNames.empty())
        m_protocolNames.push_back("default-protocol");
    m_protocolHeader.clear();
    for (size_t i = 0; i < m_protocolNames.size(); ++i) {
        if (i)
            m_protocolHeader += ", ";
        m_protocolHeader += m_protocolNames[i];
    }

    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_helper = new WsThreadHelper();
    if (m_wakeFd < 0 || !m_helper->createThread(*this)) {
        // With the state set to closing, send() does nothing and close() returns at once.
        m_readyState = kStateClosing;
        return false;
    }
    // The run-end entry can stop the thread and wait for it until a deadline, for when the run
    // ends with this socket still alive.
    m_runEndToken = LKRunEnd::add({ [this] { stopForRunEnd(); },
        [this](LKRunEnd::Clock::time_point deadline) { return m_helper->joinThreadUntil(deadline); } });
    return true;
}

void WebSocket::stopForRunEnd()
{
    // Zeroed so the destructor does not remove the entry a second time. Setting the state straight
    // to closed makes a later close() return early, so no onClose is delivered.
    m_runEndToken = 0;
    m_helper->stopDelivery();
    m_readyState = kStateClosed;
    m_helper->quit = true;
    wakeNetworkThread();
}

void WebSocket::send(const std::string& message)
{
    if (getReadyState() != kStateOpen || !m_helper)
        return;
    auto* data = new Data();
    // The copy gets a trailing NUL that len does not count.
    data->bytes = new char[message.size() + 1];
    std::memcpy(data->bytes, message.data(), message.size());
    data->bytes[message.size()] = '\0';
    data->len = static_cast<int>(message.size());
    m_helper->sendMessageToSubThread(new WsMessage(WsMessage::kSendText, data));
    wakeNetworkThread();
}

void WebSocket::send(const unsigned char* binaryMsg, unsigned int len)
{
    // A null pointer is accepted only with a length of 0; the extra byte keeps the allocation
    // non-empty when len is 0.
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
    // stopDelivery is called even when the socket is already closing or closed.
    if (m_helper)
        m_helper->stopDelivery();
    int state = m_readyState.load();
    // Only one caller, and only from connecting or open, gets past this loop. It then joins the
    // thread, so onSubThreadEnded has already tried to send a close frame, and it calls onClose
    // directly on the calling thread.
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

void WebSocket::setOpeningTimeLimit(std::chrono::milliseconds limit)
{
    s_openingTimeLimitMs = limit.count();
}

// Adds one to the eventfd counter. A failed write, such as one against a full counter, is ignored
// because a non-zero counter already wakes the wait.
void WebSocket::wakeNetworkThread()
{
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    }
}

bool WebSocket::moveState(int from, int to)
{
    // compare_exchange_strong settles a race with close() once: only the thread that finds the
    // expected state moves it.
    return m_readyState.compare_exchange_strong(from, to);
}

void WebSocket::queueCloseOnce()
{
    // Both failure paths and connectionEnded go through here, so the main thread hears of at most
    // one closure.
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
    // A peer that has gone makes writes raise SIGPIPE; on this thread it stays blocked.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    // An address that would leak into the handshake is never connected to.
    if (!m_usable) {
        if (moveState(kStateConnecting, kStateClosing)) {
            queueToMain(WsMessage::kError);
            queueCloseOnce();
        }
        return;
    }
    // The opening deadline covers both the connecting and handshake phases; serve() checks it in
    // each turn.
    m_openBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(s_openingTimeLimitMs.load());
    m_stream = std::make_unique<WebSocketStream>();
    // When open() fails at once, the connection ends the same way as after a later failure.
    if (!m_stream->open(m_host, m_port, m_useTLS, m_extraCAFile))
        connectionFailed(m_stream->why());
}

bool WebSocket::onSubThreadLoop()
{
    // Answers true, meaning there is nothing more to serve, once the state is closed, the phase
    // has ended, or the socket is closing without this client having failed it; otherwise it runs
    // one serve() turn and answers false.
    const int state = m_readyState.load();
    // A connection this client failed stays until its closing handshake is over.
    if ((state == kStateClosing && !m_failing) || state == kStateClosed || m_phase == kPhaseEnded)
        return true;
    serve();
    return false;
}

void WebSocket::onSubThreadEnded()
{
    if (!m_stream)
        return;
    // Closed by the game while open: a close frame when it can go at once.
    if (m_phase == kPhaseOpen) {
        appendFrame(kWebSocketClose, true, "\x03\xE8", 2);
        flush();
    }
    m_stream->close();
    m_stream.reset();
    m_phase = kPhaseEnded;
}

void WebSocket::connectionFailed(const std::string& why)
{
    LKLog("websocket: cannot connect to %s:%d: %s", m_host.c_str(), m_port, why.c_str());
    m_phase = kPhaseEnded;
    if (m_stream)
        m_stream->close();
    // If close() has already set the state to closed, nothing is queued, because the game was told
    // through onClose. The phase becomes ended either way, so the loop stops.
    if (moveState(kStateConnecting, kStateClosing)) {
        queueToMain(WsMessage::kError);
        queueCloseOnce();
    }
}

void WebSocket::connectionEnded(bool failed)
{
    m_phase = kPhaseEnded;
    m_stream->close();
    m_helper->quit = true;
    // exchange makes sure the error and the closure are queued only once, even if close() races
    // this. A failure puts the error ahead of the closure.
    if (m_readyState.exchange(kStateClosed) != kStateClosed) {
        if (failed)
            queueToMain(WsMessage::kError);
        queueCloseOnce();
    }
}

void WebSocket::serve()
{
    const bool opening = m_phase == kPhaseConnecting || m_phase == kPhaseHandshake;
    // The deadline applies only while connecting or in the handshake; an open connection has no
    // time limit.
    if (opening && std::chrono::steady_clock::now() >= m_openBy) {
        connectionFailed("no answer within " + std::to_string(s_openingTimeLimitMs.load()) + " ms");
        return;
    }
    if (m_phase == kPhaseConnecting) {
        // connect() is called on each turn until it reports ready or failed; any other status
        // leaves the phase as connecting for the next turn.
        const WebSocketStream::Status status = m_stream->connect();
        if (status == WebSocketStream::kFailed) {
            connectionFailed(m_stream->why());
            return;
        }
        // Once ready, the handshake request is put in m_out, and the same turn goes on to flush it
        // and read.
        if (status == WebSocketStream::kReady)
            startHandshake();
    }
    if (m_phase != kPhaseConnecting && m_phase != kPhaseEnded) {
        // receive() answers false when the connection ended or failed inside it.
        if (!receive())
            return;
        if (m_phase == kPhaseOpen)
            takeSends();
        if (!flush()) {
            // The peer has gone; what it sent before is in.
            if (m_phase == kPhaseHandshake)
                connectionFailed("the connection ended during the handshake");
            else
                connectionEnded(false);
            return;
        }
        // The closing handshake is over when the peer's close frame has arrived and every framed
        // byte is written, or when m_closeBy passes, so a peer that never answers a close is given
        // two seconds.
        if (m_phase == kPhaseClosing
            && ((m_peerSentClose && m_out.empty()) || std::chrono::steady_clock::now() >= m_closeBy)) {
            connectionEnded(false);
            return;
        }
    }
    // Queued messages beyond the bytes framed ahead are framed once the socket has room. While a
    // received message is held back the socket is not read, so its arrivals do not end the wait.
    const bool wantWrite = !m_out.empty() || (m_phase == kPhaseOpen && m_helper->hasQueuedSends());
    m_stream->wait(m_wakeFd, !m_heldMessage, wantWrite, kWebSocketServiceIntervalMs);
    uint64_t wakes = 0;
    // Resets the eventfd counter so the next wait blocks until a new wake-up; with none pending,
    // the non-blocking read simply fails.
    [[maybe_unused]] const ssize_t got = ::read(m_wakeFd, &wakes, sizeof wakes);
}

void WebSocket::startHandshake()
{
    unsigned char nonce[16];
    if (!randomBytes(nonce, sizeof nonce)) {
        connectionFailed("no random bytes for the handshake");
        return;
    }
    unsigned char key[32];
    // The key is 16 random bytes in base64: 24 characters plus the NUL that EVP_EncodeBlock
    // writes, within the 32-byte buffer.
    const int keyLength = EVP_EncodeBlock(key, nonce, sizeof nonce);
    m_handshake = std::make_unique<WebSocketHandshake>(
        std::string(reinterpret_cast<const char*>(key), static_cast<size_t>(keyLength)), m_protocolNames);
    m_out = m_handshake->request(m_host, m_port, m_useTLS, m_path);
    m_phase = kPhaseHandshake;
}

bool WebSocket::takeHeldBack()
{
    // The held message is offered again first, and nothing else moves while it is still refused.
    // Then the bytes left in m_readBuffer are fed through onReceived, which may hold another
    // message and stop again. For example, a 1000-byte read held at 300 resumes at 300, and if the
    // next message is held at 700, bytes 700 to 1000 are kept for later.
    if (m_heldMessage) {
        if (!m_helper->offerReceivedToUIThread(m_heldMessage.get()))
            return false;
        m_heldMessage.release();
    }
    while (m_heldFrom < m_heldTo && m_phase != kPhaseEnded) {
        m_heldFrom += onReceived(m_readBuffer.data() + m_heldFrom, m_heldTo - m_heldFrom);
        if (m_heldMessage)
            return false;
    }
    m_heldFrom = m_heldTo = 0;
    return true;
}

bool WebSocket::receive()
{
    // The main thread's queue is full: the peer waits, slowed by TCP, until the game has taken some.
    if (!takeHeldBack())
        return m_phase != kPhaseEnded;
    std::vector<char>& buffer = m_readBuffer;
    // The read buffer is allocated on first use and kept, because held-back bytes stay in it
    // between turns.
    if (buffer.empty())
        buffer.resize(kWebSocketReadBytes);
    // Bounded, so that a peer that never pauses does not hold up the sends.
    for (int turn = 0; turn < 16; ++turn) {
        const long got = m_stream->read(buffer.data(), buffer.size());
        // 0 means there is nothing to read now; a negative value means the connection ended or
        // broke.
        if (got == 0)
            return true;
        if (got < 0) {
            if (m_phase == kPhaseHandshake) {
                connectionFailed("the connection ended during the handshake");
            } else {
                // The end of the peer's side is no failure; TLS broken under the frames is.
                if (m_phase == kPhaseOpen && !m_stream->peerEnded())
                    LKLog("websocket: the connection broke");
                connectionEnded(m_phase == kPhaseOpen && !m_stream->peerEnded());
            }
            return false;
        }
        const size_t used = onReceived(buffer.data(), static_cast<size_t>(got));
        if (m_phase == kPhaseEnded)
            return false;
        // A held message leaves the unused tail of this read in the buffer. Reading stops so that
        // takeHeldBack can feed those bytes before the buffer is overwritten.
        if (m_heldMessage) {
            m_heldFrom = used;
            m_heldTo = static_cast<size_t>(got);
            return true;
        }
    }
    return true;
}

size_t WebSocket::onReceived(const char* bytes, size_t length)
{
    // Answers how many bytes were used: all of them unless a message was held back, in which case
    // the count stops after the frame data the reader took.
    size_t head = 0;
    if (m_phase == kPhaseHandshake) {
        // head receives the number of bytes the handshake response took; frame bytes that arrived
        // in the same read follow it and are read below.
        const WebSocketHandshake::Result result = m_handshake->read(bytes, length, &head);
        if (result == WebSocketHandshake::kPending)
            return length;
        if (result == WebSocketHandshake::kRefused) {
            connectionFailed(m_handshake->why());
            return length;
        }
        m_handshake.reset();
        // close() may have set the state to closed meanwhile; the open is then not reported, and
        // the phase just ends.
        if (!moveState(kStateConnecting, kStateOpen)) {
            m_phase = kPhaseEnded;
            return length;
        }
        m_phase = kPhaseOpen;
        // The reader and the sink exist only from this point, so frames are never parsed before
        // the handshake completes.
        m_reader = std::make_unique<WebSocketFrameReader>();
        m_sink = std::make_unique<FrameSink>(*this);
        queueToMain(WsMessage::kOpened);
    }
    // Once this client has failed the connection or the peer has closed it, nothing more is read.
    if (m_phase != kPhaseOpen || m_readyState.load() != kStateOpen)
        return length;
    size_t used = 0;
    const int closeCode = m_reader->read(bytes + head, length - head, *m_sink, &used);
    if (closeCode)
        failConnection(closeCode, m_reader->failure());
    return m_heldMessage ? head + used : length;
}

void WebSocket::failConnection(int closeCode, const char* why)
{
    // Only an open connection is failed, and only once. m_failing keeps onSubThreadLoop serving in
    // the closing state, so this close frame can go out and the peer's answer or the two-second
    // wait can end the connection. The code goes big-endian: 0x1234 becomes the bytes 0x12, 0x34.
    if (!moveState(kStateOpen, kStateClosing))
        return;
    if (why)
        LKLog("websocket: %s; the connection ends", why);
    m_failing = true;
    queueToMain(WsMessage::kError);
    const unsigned char payload[2]
        = { static_cast<unsigned char>(closeCode >> 8), static_cast<unsigned char>(closeCode & 0xFF) };
    appendFrame(kWebSocketClose, true, reinterpret_cast<const char*>(payload), 2);
    m_phase = kPhaseClosing;
    m_closeBy = std::chrono::steady_clock::now() + kWebSocketCloseWait;
}

void WebSocket::answerClose(int code)
{
    // Echoes the peer's code, or sends an empty payload when the code is 0. The ready state is
    // left unchanged; connectionEnded sets it to closed once the reply is written.
    m_peerSentClose = true;
    const unsigned char payload[2]
        = { static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF) };
    appendFrame(kWebSocketClose, true, reinterpret_cast<const char*>(payload), code ? 2 : 0);
    m_phase = kPhaseClosing;
    m_closeBy = std::chrono::steady_clock::now() + kWebSocketCloseWait;
}

void WebSocket::appendFrame(int opcode, bool final, const char* payload, size_t length)
{
    unsigned char mask[4];
    // Client frames are masked; if no random bytes can be had, a zero mask is used rather than
    // dropping the frame.
    if (!randomBytes(mask, sizeof mask))
        std::memset(mask, 0, sizeof mask);
    appendWebSocketClientFrame(m_out, opcode, final, payload, length, mask);
}

bool WebSocket::flush()
{
    while (!m_out.empty()) {
        const long written = m_stream->write(m_out.data(), m_out.size());
        if (written < 0)
            return false;
        // A write of 0 means the socket takes no more for now. The rest stays in m_out, which
        // makes serve() wait for writability; only a negative write counts as a failure.
        if (written == 0)
            break;
        m_out.erase(0, static_cast<size_t>(written));
    }
    return true;
}

void WebSocket::takeSends()
{
    // Runs under the helper's queue mutex.
    std::lock_guard<std::mutex> lock(m_helper->subThreadMutex());
    std::deque<WsMessage*>& queue = m_helper->subThreadQueue();
    // A piece at a time of the oldest message: the first text or binary, not final when the message
    // goes on, then continuations.
    while (!queue.empty() && m_out.size() < kWebSocketWriteAhead) {
        WsMessage* message = queue.front();
        Data* data = static_cast<Data*>(message->obj);
        const int remaining = data->len - data->issued;
        // Example: a message of 2 * kPieceBytes + 10 bytes becomes a non-final first frame and a
        // non-final continuation of kPieceBytes each, then a final continuation of 10. An empty
        // message gives one empty final frame, since piece and remaining are both 0.
        const int piece = remaining < kPieceBytes ? remaining : static_cast<int>(kPieceBytes);
        const bool first = data->issued == 0;
        const bool last = piece == remaining;
        const int opcode = !first                     ? kWebSocketContinuation
            : message->what == WsMessage::kSendBinary ? kWebSocketBinary
                                                      : kWebSocketText;
        appendFrame(opcode, last, data->bytes + data->issued, static_cast<size_t>(piece));
        // A finished message is deleted and popped. Otherwise issued records how far it got, so
        // the next turn continues that message before any later one.
        if (last) {
            delete message;
            queue.pop_front();
        } else {
            data->issued += piece;
        }
    }
}

void WebSocket::onUIThreadReceiveMessage(WsMessage* message)
{
    // Without a delegate nothing is delivered.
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
        // Every error reaches the delegate as a connection failure, whatever caused it.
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
