/*
 * Drives a non-blocking connection through stages: open resolves the host and starts connecting to
 * the first address, connect is called again and again to advance kConnecting, then kTLSHandshake,
 * to kOpen, and read and write work only in kOpen. wait polls the socket for what the current
 * stage needs alongside a wake descriptor. m_tlsWantsRead and m_tlsWantsWrite carry what OpenSSL
 * asked for from one call to the next so wait polls the right events. Any failure goes through
 * fail, which records the reason and tears everything down to kClosed.
 */
#include "net/WebSocketStream.h"

#include "platform/LKCommon.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lark::extension {

namespace {

// Decides whether to send a server name; the buffer fits the larger of the two address kinds.
bool isAddressLiteral(const std::string& host)
{
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

std::string tlsErrorText()
{
    // Takes the oldest queued OpenSSL error; callers clear the queue before each TLS call so the
    // error belongs to that call.
    const unsigned long error = ERR_get_error();
    if (!error)
        return "the TLS handshake failed";
    char text[256];
    ERR_error_string_n(error, text, sizeof text);
    return text;
}

} // namespace

WebSocketStream::~WebSocketStream()
{
    close();
}

bool WebSocketStream::open(const std::string& host, int port, bool useTLS, const std::string& extraCAFile)
{
    m_host = host;
    m_useTLS = useTLS;
    m_extraCAFile = extraCAFile;
    // A URL's IPv6 literal comes in its brackets; the client takes host names and IPv4 addresses.
    if (host.compare(0, 1, "[") == 0) {
        fail("IPv6 addresses are not taken");
        return false;
    }
    // A port outside 1–65535 is refused before any lookup.
    if (port <= 0 || port > 65535) {
        fail("no port");
        return false;
    }
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AF_UNSPEC yields IPv4 and IPv6 results; the list is kept so a refused connection can move to
    // the next address.
    const int resolved = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &m_addresses);
    if (resolved != 0 || !m_addresses) {
        fail(std::string("cannot resolve the host: ") + gai_strerror(resolved));
        return false;
    }
    m_next = m_addresses;
    return connectNextAddress();
}

bool WebSocketStream::connectNextAddress()
{
    // Drops the socket of the previous, failed attempt.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // The reason reported is the last failure seen, or "no address" when the list is already
    // exhausted.
    std::string why = "no address";
    while (m_next) {
        const addrinfo* address = m_next;
        m_next = m_next->ai_next;
        m_fd = socket(
            address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        if (m_fd < 0) {
            why = std::strerror(errno);
            continue;
        }
        const int on = 1;
        // Small frames go out without delay; a failure to set this is ignored.
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Immediate success and EINPROGRESS both go to kConnecting; the outcome is learned in
        // connect through SO_ERROR.
        if (::connect(m_fd, address->ai_addr, address->ai_addrlen) == 0 || errno == EINPROGRESS) {
            m_stage = kConnecting;
            return true;
        }
        why = std::strerror(errno);
        ::close(m_fd);
        m_fd = -1;
    }
    fail(why);
    return false;
}

WebSocketStream::Status WebSocketStream::fail(const std::string& why)
{
    m_why = why;
    // close leaves the stage kClosed, so a later connect returns kFailed.
    close();
    return kFailed;
}

WebSocketStream::Status WebSocketStream::connect()
{
    if (m_stage == kConnecting) {
        pollfd entry { m_fd, POLLOUT, 0 };
        // A zero timeout only checks; waiting is left to wait.
        if (poll(&entry, 1, 0) <= 0)
            return kWorking;
        int error = 0;
        socklen_t size = sizeof error;
        // SO_ERROR holds the result of the deferred connect.
        if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            error = errno;
        if (error) {
            // Another address of the host may answer.
            m_why = std::strerror(error);
            // Kept because connectNextAddress, when no address is left, fails with "no address"
            // and this error is the more useful reason.
            const std::string why = m_why;
            if (!connectNextAddress())
                return fail(why);
            return kWorking;
        }
        // Once connected the remaining addresses are no longer needed.
        freeaddrinfo(m_addresses);
        m_addresses = m_next = nullptr;
        if (!m_useTLS) {
            m_stage = kOpen;
            return kReady;
        }
        m_tlsContext = SSL_CTX_new(TLS_client_method());
        if (!m_tlsContext)
            return fail(tlsErrorText());
        // With no callback, an untrusted certificate makes the handshake fail.
        SSL_CTX_set_verify(m_tlsContext, SSL_VERIFY_PEER, nullptr);
        // Writes may stop part way and go on from a buffer that has moved; a peer that ends the stream
        // without a close notice ends it as one that sends one.
        SSL_CTX_set_mode(m_tlsContext, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        SSL_CTX_set_options(m_tlsContext, SSL_OP_IGNORE_UNEXPECTED_EOF);
        SSL_CTX_set_default_verify_paths(m_tlsContext);
        // Trusted besides the system's CAs.
        if (!m_extraCAFile.empty()
            && SSL_CTX_load_verify_locations(m_tlsContext, m_extraCAFile.c_str(), nullptr) != 1)
            LKLog("websocket: cannot read the CA file %s", m_extraCAFile.c_str());
        m_tls = SSL_new(m_tlsContext);
        // SSL_set1_host makes verification also match the host name or address against the
        // certificate.
        if (!m_tls || SSL_set_fd(m_tls, m_fd) != 1 || SSL_set1_host(m_tls, m_host.c_str()) != 1)
            return fail(tlsErrorText());
        // Servers pick their certificate by name; an address names none.
        if (!isAddressLiteral(m_host))
            SSL_set_tlsext_host_name(m_tls, m_host.c_str());
        m_stage = kTLSHandshake;
    }
    if (m_stage == kTLSHandshake) {
        // Cleared so tlsErrorText reports this call's error.
        ERR_clear_error();
        const int result = SSL_connect(m_tls);
        if (result == 1) {
            m_tlsWantsRead = m_tlsWantsWrite = false;
            m_stage = kOpen;
            return kReady;
        }
        const int error = SSL_get_error(m_tls, result);
        // Remembered so wait polls the direction the handshake is blocked on.
        m_tlsWantsRead = error == SSL_ERROR_WANT_READ;
        m_tlsWantsWrite = error == SSL_ERROR_WANT_WRITE;
        if (m_tlsWantsRead || m_tlsWantsWrite)
            return kWorking;
        // Tells a certificate rejection apart from other handshake failures.
        const long verified = SSL_get_verify_result(m_tls);
        if (verified != X509_V_OK)
            return fail(std::string("the peer's certificate is not trusted: ")
                + X509_verify_cert_error_string(verified));
        return fail(tlsErrorText());
    }
    // kIdle and kClosed both report kFailed.
    return m_stage == kOpen ? kReady : kFailed;
}

void WebSocketStream::wait(int wakeFd, bool wantRead, bool wantWrite, int timeoutMs)
{
    short events = 0;
    // In kOpen, a caller's wish to write is ignored while TLS waits to read, and TLS wanting to
    // write adds POLLOUT even with nothing to send.
    if (m_stage == kConnecting)
        events = POLLOUT;
    else if (m_stage == kTLSHandshake)
        events = static_cast<short>((m_tlsWantsRead ? POLLIN : 0) | (m_tlsWantsWrite ? POLLOUT : 0));
    else if (m_stage == kOpen)
        events = static_cast<short>(
            (wantRead ? POLLIN : 0) | ((wantWrite && !m_tlsWantsRead) || m_tlsWantsWrite ? POLLOUT : 0));
    // poll passes over a negative descriptor.
    pollfd entries[2] = { { wakeFd, POLLIN, 0 }, { m_fd, events, 0 } };
    // The result is ignored: the caller simply calls read, write or connect again.
    poll(entries, 2, timeoutMs);
}

long WebSocketStream::read(char* buffer, size_t size)
{
    if (m_stage != kOpen)
        return -1;
    if (!m_tls) {
        const ssize_t got = recv(m_fd, buffer, size, 0);
        if (got > 0)
            return static_cast<long>(got);
        // A would-block or an interrupted call means no bytes yet, not an end.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return 0;
        // The end of the stream, or a reset: either way the peer let go.
        m_peerEnded = true;
        return -1;
    }
    ERR_clear_error();
    const int got = SSL_read(m_tls, buffer, static_cast<int>(size));
    if (got > 0) {
        // Progress means TLS is no longer blocked.
        m_tlsWantsRead = m_tlsWantsWrite = false;
        return got;
    }
    const int error = SSL_get_error(m_tls, got);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        // A read that needs to write makes wait poll for room even when the caller has nothing to
        // send.
        m_tlsWantsWrite = error == SSL_ERROR_WANT_WRITE;
        return 0;
    }
    // A close notice or a socket-level error counts as the peer ending; other TLS errors do not.
    m_peerEnded = error == SSL_ERROR_ZERO_RETURN || error == SSL_ERROR_SYSCALL;
    return -1;
}

long WebSocketStream::write(const char* bytes, size_t size)
{
    if (m_stage != kOpen)
        return -1;
    // Nothing to send returns 0 without touching the socket.
    if (!size)
        return 0;
    if (!m_tls) {
        // MSG_NOSIGNAL makes a closed peer give an error rather than SIGPIPE.
        const ssize_t sent = send(m_fd, bytes, size, MSG_NOSIGNAL);
        if (sent >= 0)
            return static_cast<long>(sent);
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
    }
    ERR_clear_error();
    size_t sent = 0;
    // With partial writes enabled, sent may be less than size; the caller sends the rest later.
    const int result = SSL_write_ex(m_tls, bytes, size, &sent);
    if (result == 1)
        return static_cast<long>(sent);
    const int error = SSL_get_error(m_tls, result);
    if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) {
        // A write that needs to read keeps wait from polling for room until reading moves on.
        m_tlsWantsRead = error == SSL_ERROR_WANT_READ;
        return 0;
    }
    return -1;
}

void WebSocketStream::close()
{
    if (m_tls) {
        // A close notice is only sent on an established session; one call sends it without waiting
        // for the peer's.
        if (m_stage == kOpen) {
            ERR_clear_error();
            SSL_shutdown(m_tls);
        }
        SSL_free(m_tls);
        m_tls = nullptr;
    }
    if (m_tlsContext) {
        SSL_CTX_free(m_tlsContext);
        m_tlsContext = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_addresses) {
        freeaddrinfo(m_addresses);
        m_addresses = m_next = nullptr;
    }
    m_stage = kClosed;
    // Leaves no stale errors in this thread's OpenSSL queue for later calls.
    ERR_clear_error();
}

} // namespace lark::extension
