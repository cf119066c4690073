#pragma once
// The one libcurl set-up of the engine, shared by HTTP requests, the updater and the activation
// report: the library starts once, on the main thread, before any transfer thread; every transfer
// speaks http and https only (redirects included, at most 30 of them), verifies TLS peers and host
// names, may trust one extra CA file, and uses no signals. Nothing turns verification off. When the
// run ends, every transfer stops at its next progress report.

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

    // Starts libcurl for the process, once; later calls answer the first result. From then on the
    // run's end stops the transfers.
    static bool start();

    // Sets the shared options on an easy handle. The security record must outlive the transfer.
    // Its progress reports end it once the transfers are stopped; a handle given a progress
    // function of its own must check transfersStopped() there.
    static void applyTo(void* easyHandle, const TransferSecurity* security);

    // Every transfer running or started from now on ends at its next progress report (about once a
    // second while it waits), failing as aborted. For good: the run is ending.
    static void stopTransfers();
    static bool transfersStopped();

    // Whether the URL names the scheme (case-insensitively), as in "https" for "HTTPS://host/".
    static bool hasScheme(const std::string& url, const char* scheme);
};

} // namespace lark::net
