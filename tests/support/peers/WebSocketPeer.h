#pragma once
// The web socket peer (ws_peer.py) on 127.0.0.1 and an ephemeral port: it echoes messages, obeys
// the "!" commands its script lists, and records each handshake and each frame it receives.

#include "HttpPeer.h"

#include <memory>
#include <string>
#include <vector>

namespace lark::testing {

struct RecordedFrame {
    int opcode = 0;
    bool fin = false;
    size_t length = 0;
    std::string payload;
};

class WebSocketPeer {
public:
    // kTLSForAnotherName: a certificate of the trusted CA that names neither localhost nor 127.0.0.1.
    enum Security { kPlain, kTLS, kTLSFromAnotherCA, kTLSForAnotherName };

    explicit WebSocketPeer(Security security = kPlain);

    int port() const { return m_process ? m_process->port() : 0; }
    bool started() const { return port() != 0; }
    // "ws://127.0.0.1:PORT" or "wss://127.0.0.1:PORT", then the path.
    std::string url(const std::string& path = "/") const;
    // Every handshake so far (method "GET", path, headers), in arrival order.
    std::vector<RecordedRequest> handshakes() const;
    // Every frame received so far, in arrival order.
    std::vector<RecordedFrame> frames() const;

private:
    TemporaryFolder m_folder;
    Security m_security;
    std::unique_ptr<PeerProcess> m_process;
};

} // namespace lark::testing
