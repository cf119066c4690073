#pragma once
// What stands in for the platform's reachability monitor: the kernel's interfaces
// (sys/class/net: administratively up, a carrier, an operational state of up or unknown, and an
// address) and routes (proc/net/route and proc/net/ipv6_route; global addresses from
// proc/net/if_inet6). Wireless and wired links count as Wi-Fi; wwan*, ppp* and rmnet* as mobile
// data. Loopback interfaces and rejecting routes never count.

#include <functional>
#include <string>
#include <vector>

namespace lark::net {

enum class ReachabilityStatus {
    NotReachable = 0,
    ReachableViaWiFi = 1,
    ReachableViaWWAN = 2,
};

class ReachabilityMonitor {
public:
    struct Address {
        // AF_INET (4 bytes used) or AF_INET6 (16).
        int family;
        unsigned char bytes[16];
    };
    // Fills the addresses of the host name; false when it does not resolve within the time-out.
    using Resolver = std::function<bool(const std::string& hostName, double timeoutSeconds, std::vector<Address>& addresses)>;

    // The kind of link of a default route over a usable interface; Wi-Fi wins over mobile data.
    static ReachabilityStatus internetStatus();
    // Whether a usable Wi-Fi (or wired) interface has an address.
    static bool isLocalWiFiAvailable();
    // Resolves the name (waiting at most the setting's time-out) and answers the kind of link of
    // the best route to one of its addresses; a loopback address is reachable as Wi-Fi.
    static ReachabilityStatus hostStatus(const std::string& hostName);

    // The folder read in place of "/" ("" for the real root), so tests can give a tree of their own.
    static void setSystemRoot(const std::string& root);
    // Replaces the resolver; null restores the default one.
    static void setResolver(Resolver resolver);

    // The default resolver: getaddrinfo on a helper thread, given up on after the time-out (the
    // thread then ends on its own).
    static bool resolveWithTimeout(const std::string& hostName, double timeoutSeconds, std::vector<Address>& addresses);
};

} // namespace lark::net
