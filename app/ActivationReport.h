#pragma once
// The one-time report of a new installation to the maker's activation server: a plain HTTP GET,
// sent in the background; no answer is read. The run's end stops it and waits for it.

#include "platform/LKWorkerThread.h"

#include <string>

namespace lark::host {

class ActivationReport {
public:
    enum { kPort = 11000 };

    // "http://HOST:11000/active?mac=0&idfa=ID", the identifier being "1" when advertising tracking is
    // off (no identifier).
    static std::string reportURL(const std::string& host, const std::string& advertisingId);

    ActivationReport() = default;
    // Waits for a request still on its way, which gives up after a few seconds.
    ~ActivationReport();

    // Unless "issendIdFa" is set: sends the report when a host is given, then sets "issendIdFa" and
    // flushes the settings, whatever becomes of the request. True when a request was started.
    bool sendOnce(const std::string& host, const std::string& advertisingId);

    ActivationReport(const ActivationReport&) = delete;
    ActivationReport& operator=(const ActivationReport&) = delete;

private:
    LKWorkerThread m_request;
    // The run's end knows the request by this; 0 when it does not.
    unsigned long m_runEndToken = 0;
};

} // namespace lark::host
