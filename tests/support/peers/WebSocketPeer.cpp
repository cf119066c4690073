/*
 * Runs ws_peer.py through PeerProcess, with its log in a private temporary folder, and reads
 * handshakes and frames back from that one log, telling them apart by each line's first field.
 */
#include "WebSocketPeer.h"

#include <cstdlib>

namespace lark::testing {

WebSocketPeer::WebSocketPeer(Security security)
    : m_security(security)
{
    std::vector<std::string> arguments = { m_folder / "peer.log" };
    if (security != kPlain) {
        const TestCertificates& certificates = TestCertificates::get();
        arguments.push_back("--tls");
        // kTLS takes the trusted CA's certificate, kTLSFromAnotherCA the untrusted CA's, and
        // kTLSForAnotherName the trusted one for the other name; the key below is chosen the same
        // way so that it matches.
        arguments.push_back(security == kTLS    ? certificates.serverCertificate
                : security == kTLSFromAnotherCA ? certificates.otherServerCertificate
                                                : certificates.elsewhereServerCertificate);
        arguments.push_back(security == kTLS    ? certificates.serverKey
                : security == kTLSFromAnotherCA ? certificates.otherServerKey
                                                : certificates.elsewhereServerKey);
    }
    m_process = std::make_unique<PeerProcess>("ws_peer.py", arguments);
}

std::string WebSocketPeer::url(const std::string& path) const
{
    return std::string(m_security == kPlain ? "ws" : "wss") + "://127.0.0.1:" + std::to_string(port()) + path;
}

std::vector<RecordedRequest> WebSocketPeer::handshakes() const
{
    std::vector<RecordedRequest> all;
    for (std::vector<std::string>& fields : readPeerLog(m_folder / "peer.log")) {
        if (fields.empty() || fields[0] != "HANDSHAKE")
            continue;
        // Padding keeps fields 1 and 2 in range on a short line; a handshake carries no body.
        fields.resize(3);
        all.push_back({ "GET", fields[1], decodePeerBase64(fields[2]), std::string() });
    }
    return all;
}

std::vector<RecordedFrame> WebSocketPeer::frames() const
{
    std::vector<RecordedFrame> all;
    for (std::vector<std::string>& fields : readPeerLog(m_folder / "peer.log")) {
        if (fields.empty() || fields[0] != "FRAME")
            continue;
        // Fields are opcode, fin ("1" or not), length and base64 payload; the length is the peer's
        // own number, kept apart from the payload's size.
        fields.resize(5);
        all.push_back({ std::atoi(fields[1].c_str()), fields[2] == "1",
            static_cast<size_t>(std::strtoull(fields[3].c_str(), nullptr, 10)),
            decodePeerBase64(fields[4]) });
    }
    return all;
}

} // namespace lark::testing
