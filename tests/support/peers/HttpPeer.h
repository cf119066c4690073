#pragma once
// The scripted HTTP or HTTPS peer (http_peer.py) on 127.0.0.1 and an ephemeral port, and what it
// was asked. Routes are the peer's JSON routes text; see http_peer.py for its fields.

#include "PeerProcess.h"
#include "TemporaryFolder.h"
#include "TestCertificates.h"

#include <memory>
#include <string>
#include <vector>

namespace lark::testing {

struct RecordedRequest {
    std::string method;
    // With the query.
    std::string path;
    // "Name: value\r\n" lines, as the peer parsed them.
    std::string headers;
    std::string body;

    // The value of the first header of that name (case-insensitively), "" when there is none.
    std::string header(const std::string& name) const;
};

class HttpPeer {
public:
    enum Security { kPlain, kTLS, kTLSFromAnotherCA };

    explicit HttpPeer(const std::string& routes, Security security = kPlain);

    int port() const { return m_process ? m_process->port() : 0; }
    bool started() const { return port() != 0; }
    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT", then the path.
    std::string url(const std::string& path) const;
    // Every request so far, in arrival order.
    std::vector<RecordedRequest> requests() const;

    // The bytes as hexadecimal digits, for route bodies ("body_hex") that JSON text cannot carry.
    static std::string hex(const std::string& bytes);

private:
    TemporaryFolder m_folder;
    Security m_security;
    std::unique_ptr<PeerProcess> m_process;
};

} // namespace lark::testing
