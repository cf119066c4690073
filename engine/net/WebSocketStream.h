#pragma once
// The byte stream under a web socket: a TCP connection that does not block, with TLS over it for
// "wss" addresses. TLS checks the peer's certificate against the system's CAs and an extra CA file,
// and the host name (or address) against the certificate. Used on one thread only.

#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
struct addrinfo;

namespace lark::extension {

class WebSocketStream {
public:
    enum Status { kWorking, kReady, kFailed };

    WebSocketStream() = default;
    ~WebSocketStream();
    WebSocketStream(const WebSocketStream&) = delete;
    WebSocketStream& operator=(const WebSocketStream&) = delete;

    // Resolves the host and begins to connect; false when it cannot even begin (why() says why).
    bool open(const std::string& host, int port, bool useTLS, const std::string& extraCAFile);

    // Moves the connection and its TLS handshake on; kReady once bytes can flow.
    Status connect();

    // Waits at most timeoutMs until the stream can move on (bytes to read when wantRead, room to
    // write when wantWrite, the connection's progress) or wakeFd is readable.
    void wait(int wakeFd, bool wantRead, bool wantWrite, int timeoutMs);

    // Bytes read (> 0), 0 when none are there yet, -1 when the stream has ended (ended() tells
    // whether the peer ended it).
    long read(char* buffer, size_t size);
    // Bytes written (>= 0), -1 when the stream is broken.
    long write(const char* bytes, size_t size);

    // Ends the stream: a TLS close notice when it can go at once, then the socket.
    void close();

    const std::string& why() const { return m_why; }
    bool peerEnded() const { return m_peerEnded; }

private:
    bool connectNextAddress();
    Status fail(const std::string& why);

    enum Stage { kIdle, kConnecting, kTLSHandshake, kOpen, kClosed };

    Stage m_stage = kIdle;
    int m_fd = -1;
    addrinfo* m_addresses = nullptr;
    addrinfo* m_next = nullptr;
    std::string m_host;
    bool m_useTLS = false;
    std::string m_extraCAFile;
    SSL_CTX* m_tlsContext = nullptr;
    SSL* m_tls = nullptr;
    // What TLS waits for before it can go on: the socket's readability or its room to write.
    bool m_tlsWantsWrite = false;
    bool m_tlsWantsRead = false;
    bool m_peerEnded = false;
    std::string m_why;
};

} // namespace lark::extension
