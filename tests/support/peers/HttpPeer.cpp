/*
 * Runs http_peer.py through PeerProcess, with its routes written into a private temporary folder,
 * and reads back what the peer received from the tab-separated log it writes there. The
 * constructor passes the peer the routes file, the log path and, for TLS, a certificate and key
 * from TestCertificates. url() and requests() only read the port and the log, so they may be
 * called at any time after construction.
 */
#include "HttpPeer.h"

#include "services/LKCrypto.h"

#include <fstream>
#include <sstream>
#include <strings.h>

namespace lark::testing {

std::string RecordedRequest::header(const std::string& name) const
{
    // Matches only when the name is followed at once by ':', so asking for "Host" skips a
    // "Hostname:" line; the prefix compare ignores case.
    std::istringstream lines(headers);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > name.size() && line[name.size()] == ':'
            && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
            // Skips spaces after the colon and trims trailing CR and spaces: for "X-Empty:\r"
            // start is 8 and end is 7, so end < start and the value is "".
            const size_t start = line.find_first_not_of(' ', name.size() + 1);
            const size_t end = line.find_last_not_of("\r ");
            return start == std::string::npos || end < start ? std::string()
                                                             : line.substr(start, end - start + 1);
        }
    }
    return std::string();
}

HttpPeer::HttpPeer(const std::string& routes, Security security)
    : m_security(security)
{
    const std::string routesPath = m_folder.write("routes.json", routes);
    std::vector<std::string> arguments = { routesPath, m_folder / "requests.log" };
    // kTLS gets the certificate of the trusted CA; the other TLS choice gets the one signed by the
    // CA no test trusts.
    if (security != kPlain) {
        const TestCertificates& certificates = TestCertificates::get();
        arguments.push_back("--tls");
        arguments.push_back(
            security == kTLS ? certificates.serverCertificate : certificates.otherServerCertificate);
        arguments.push_back(security == kTLS ? certificates.serverKey : certificates.otherServerKey);
    }
    m_process = std::make_unique<PeerProcess>("http_peer.py", arguments);
}

std::string HttpPeer::url(const std::string& path) const
{
    return std::string(m_security == kPlain ? "http" : "https") + "://127.0.0.1:" + std::to_string(port())
        + path;
}

std::vector<RecordedRequest> HttpPeer::requests() const
{
    std::vector<RecordedRequest> all;
    for (std::vector<std::string>& fields : readPeerLog(m_folder / "requests.log")) {
        // Short log lines are padded with empty fields so that the four indexes stay in range.
        fields.resize(4);
        all.push_back({ fields[0], fields[1], decodePeerBase64(fields[2]), decodePeerBase64(fields[3]) });
    }
    return all;
}

std::string HttpPeer::hex(const std::string& bytes)
{
    // bin2hex takes a non-const pointer, hence the copy; the unique_ptr releases the returned text
    // with delete[] once it has been copied into the result.
    std::string copy = bytes;
    std::unique_ptr<char[]> text(extra::LKCrypto::bin2hex(
        reinterpret_cast<unsigned char*>(copy.data()), static_cast<int>(copy.size())));
    return text.get();
}

} // namespace lark::testing
