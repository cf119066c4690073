#pragma once
// One HTTP exchange with the account server through the engine's libcurl set-up: a 6-second
// time-out, TLS peers and host names verified, plain http only when the settings allow it. The
// reply is the response body as a JSON object, whatever the HTTP status; anything else (no
// connection, a time-out, a body that is not one JSON object or is over 1 MiB) is no answer.

#include <memory>
#include <string>

namespace lark {
class PlistValue;
}

namespace lark::net {
struct TransferSecurity;
}

namespace lark::account {

class ZOLVNetInterface {
public:
    static constexpr long kTimeoutSeconds = 6;
    static constexpr size_t kMaxReplyBytes = 1 << 20;

    // Blocking; any thread. "POST" sends param as the body; another method appends "?" and param to
    // the URL. The URL is logged without its query; the body never.
    static std::unique_ptr<PlistValue> addSyncHttpRequest(
        const std::string& url, const std::string& param, const std::string& method, const net::TransferSecurity& security);
};

} // namespace lark::account
