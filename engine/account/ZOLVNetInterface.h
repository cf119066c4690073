#pragma once
// One HTTP exchange with the account server through the engine's libcurl set-up: a 6-second
// time-out, TLS peers and host names verified, plain http only when the settings allow it. The
// reply is the response body as a JSON object, whatever the HTTP status; anything else (no
// connection, a time-out, a body that is not one JSON object or is over 1 MiB) is no answer.

#include <functional>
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

    using Completion = std::function<void(const PlistValue* reply)>;
    // The same exchange without blocking: it runs on a worker (ZOLVDispatch), and the reply, or
    // null, goes to the completion on the main thread. The platform's own time-out of 60 s applies;
    // a failed transfer is logged.
    static void addHttpRequest(const std::string& url, const std::string& param, const std::string& method,
        const net::TransferSecurity& security, Completion completion);
};

} // namespace lark::account
