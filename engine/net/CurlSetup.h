#pragma once
// The one libcurl set-up of the engine, shared by HTTP requests, the updater and the activation
// report: the library starts once, on the main thread, before any transfer thread; every transfer
// speaks http and https only (redirects included, at most 30 of them), verifies TLS peers and host
// names, may trust one extra CA file, and uses no signals. Nothing turns verification off.

#include <string>

namespace lark::net {

struct TransferSecurity {
    // Plain http refused, also on redirects.
    bool httpsOnly = false;
    // Trusted besides the system's CAs; empty for none.
    std::string extraCAFile;

    // The extra CA file of the settings; on the main thread.
    static TransferSecurity fromSettings(bool httpsOnly = false);
};

class CurlSetup {
public:
    enum { kMaxRedirects = 30 };

    // Starts libcurl for the process, once; later calls answer the first result.
    static bool start();

    // Sets the shared options on an easy handle. The security record must outlive the transfer.
    static void applyTo(void* easyHandle, const TransferSecurity* security);

    // Whether the URL names the scheme (case-insensitively), as in "https" for "HTTPS://host/".
    static bool hasScheme(const std::string& url, const char* scheme);
};

} // namespace lark::net
