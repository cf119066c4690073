#pragma once
// The account SDK's network utility: the internet's reachability and that of the publisher's
// watched host (a build setting), through the engine's reachability monitor. Statuses: 0 not
// reachable, 1 Wi-Fi, 2 cellular.

#include <string>

namespace lark::account {

class ZOLVTsdkNetWorkUtil {
public:
    static ZOLVTsdkNetWorkUtil* sharedInstance();

    bool networkAvialable() const;
    // False when no host is set.
    bool dovatrelHostAvailable() const;
    int networkType() const;

private:
    ZOLVTsdkNetWorkUtil();
    std::string m_watchedHost;
};

} // namespace lark::account
