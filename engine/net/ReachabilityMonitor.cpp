/*
 * Answers reachability questions by reading a fresh Snapshot of the kernel's network tables on
 * each call, with every path prefixed by systemRoot() so tests can supply a tree of their own. A
 * Snapshot lists interfaces from sys/class/net first, then IPv4 routes, IPv6 routes and IPv6
 * addresses. The later readers only mark interfaces already listed as having an address, so that
 * order is needed. internetStatus and isLocalWiFiAvailable need no name lookup. hostStatus
 * resolves first, through customResolver() when one is set and resolveWithTimeout otherwise, then
 * takes the best route to any of the addresses. Nothing is cached between calls.
 */
#include "net/ReachabilityMonitor.h"

#include "net/NetSettings.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <thread>

namespace lark::net {

namespace {

// Bits tested in an interface's hexadecimal flags file (up, loopback) and in the route tables'
// flags field (up, reject); the two scopes are the if_inet6 values whose addresses are skipped.
constexpr unsigned kInterfaceUp = 0x1;
constexpr unsigned kInterfaceLoopback = 0x8;
constexpr unsigned kRouteUp = 0x0001;
constexpr unsigned kRouteReject = 0x0200;
constexpr int kScopeLink = 0x20;
constexpr int kScopeHost = 0x10;

// Empty until setSystemRoot; every Snapshot path is this prefix plus an absolute path, so the
// empty default reads the real tables.
std::string& systemRoot()
{
    static std::string root;
    return root;
}

// An empty std::function until setResolver; hostStatus tests it for emptiness to choose between it
// and resolveWithTimeout.
ReachabilityMonitor::Resolver& customResolver()
{
    static ReachabilityMonitor::Resolver resolver;
    return resolver;
}

// A missing or unreadable file gives an empty line, which fails every comparison the callers make
// (carrier "1", operstate "up" or "unknown") and parses to 0 flags. getline already drops the
// newline, and the loop also strips trailing carriage returns and spaces.
std::string readFirstLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Hexadecimal digits into bytes in the order written; false on anything else.
bool parseHexBytes(const std::string& text, unsigned char* out, size_t count)
{
    // Two digits per byte, so an ipv6_route destination must be exactly 32 characters for its 16
    // bytes.
    if (text.size() != 2 * count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        char pair[3] = { text[2 * i], text[2 * i + 1], 0 };
        char* end = nullptr;
        unsigned long value = std::strtoul(pair, &end, 16);
        if (end != pair + 2)
            return false;
        out[i] = static_cast<unsigned char>(value);
    }
    return true;
}

// kind starts as Wi-Fi, so an interface that is neither wireless nor named like mobile data (a
// wired one, say) counts as Wi-Fi. hasAddress starts false and is set only by the route and
// address readers.
struct Interface {
    std::string name;
    bool usable = false;
    bool hasAddress = false;
    ReachabilityStatus kind = ReachabilityStatus::ReachableViaWiFi;
};

// destination holds the network in network byte order, with 4 bytes used for AF_INET and 16 for
// AF_INET6, to be compared bit by bit with an Address.
struct Route {
    std::string interface;
    int family;
    unsigned char destination[16];
    int prefixLength;
};

// Counts leading one bits and stops at the first zero: FF FF FF 00 gives 24, while a mask with a
// gap such as FF 00 FF 00 gives 8.
int prefixLengthOfMask(const unsigned char mask[4])
{
    int length = 0;
    for (int i = 0; i < 4; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            if (!(mask[i] & (1 << bit)))
                return length;
            ++length;
        }
    }
    return length;
}

bool matches(const Route& route, const ReachabilityMonitor::Address& address)
{
    if (route.family != address.family)
        return false;
    for (int bit = 0; bit < route.prefixLength; ++bit) {
        const int byte = bit / 8;
        const int mask = 0x80 >> (bit % 8);
        if ((route.destination[byte] & mask) != (address.bytes[byte] & mask))
            return false;
    }
    return true;
}

// One reading of the kernel's tables.
class Snapshot {
public:
    // Interfaces must be read first: the later readers set hasAddress through find(), which only
    // sees interfaces already in m_interfaces.
    Snapshot()
    {
        const std::string& root = systemRoot();
        readInterfaces(root + "/sys/class/net");
        readRoutes4(root + "/proc/net/route");
        readRoutes6(root + "/proc/net/ipv6_route");
        readAddresses6(root + "/proc/net/if_inet6");
    }

    // Returns null both for an unknown name and for a known interface that is down, loopback,
    // without carrier or without an address, so routes over any of these are ignored.
    const Interface* usableInterface(const std::string& name) const
    {
        for (const Interface& i : m_interfaces) {
            if (i.name == name)
                return i.usable && i.hasAddress ? &i : nullptr;
        }
        return nullptr;
    }

    // The kind of link of the longest matching route over a usable interface; default routes
    // match everything.
    ReachabilityStatus statusOf(const ReachabilityMonitor::Address& address) const
    {
        int best = -1;
        ReachabilityStatus status = ReachabilityStatus::NotReachable;
        for (const Route& route : m_routes) {
            const Interface* interface = usableInterface(route.interface);
            if (!interface || route.prefixLength < best || !matches(route, address))
                continue;
            // Example: a default route over wlan0 sets Wi-Fi at best 0. A matching /8 over rmnet0
            // is longer, so the status becomes mobile data. A second matching /8 over eth0 ties,
            // and because the status is not Wi-Fi it turns back to Wi-Fi. A tie never replaces
            // Wi-Fi.
            if (route.prefixLength > best || status != ReachabilityStatus::ReachableViaWiFi)
                status = interface->kind;
            best = route.prefixLength;
        }
        return status;
    }

    // Only prefix-0 routes count. Once one over a Wi-Fi interface is seen the status stays Wi-Fi;
    // otherwise the last usable default route's kind is kept, so mobile data shows only when no
    // Wi-Fi default route exists.
    ReachabilityStatus internetStatus() const
    {
        ReachabilityStatus status = ReachabilityStatus::NotReachable;
        for (const Route& route : m_routes) {
            const Interface* interface = route.prefixLength == 0 ? usableInterface(route.interface) : nullptr;
            if (interface && status != ReachabilityStatus::ReachableViaWiFi)
                status = interface->kind;
        }
        return status;
    }

    // Uses the same usability and address test as usableInterface, with no route needed.
    bool hasWiFi() const
    {
        for (const Interface& i : m_interfaces) {
            if (i.usable && i.hasAddress && i.kind == ReachabilityStatus::ReachableViaWiFi)
                return true;
        }
        return false;
    }

private:
    Interface* find(const std::string& name)
    {
        for (Interface& i : m_interfaces) {
            if (i.name == name)
                return &i;
        }
        return nullptr;
    }

    // A missing folder leaves no interfaces, so every answer becomes NotReachable or false. Each
    // entry's flags file is read as hexadecimal, and carrier must read exactly "1".
    void readInterfaces(const std::string& folder)
    {
        DIR* directory = opendir(folder.c_str());
        if (!directory)
            return;
        while (dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string base = folder + "/" + name + "/";
            Interface interface;
            interface.name = name;
            const unsigned flags = static_cast<unsigned>(std::strtoul(readFirstLine(base + "flags").c_str(), nullptr, 16));
            const std::string state = readFirstLine(base + "operstate");
            interface.usable = (flags & kInterfaceUp) && !(flags & kInterfaceLoopback)
                && readFirstLine(base + "carrier") == "1" && (state == "up" || state == "unknown");
            // A wireless or phy80211 entry in the interface folder marks a wireless device; the
            // name prefixes are tested only when neither entry exists.
            if (exists(base + "wireless") || exists(base + "phy80211"))
                interface.kind = ReachabilityStatus::ReachableViaWiFi;
            else if (startsWith(name, "wwan") || startsWith(name, "ppp") || startsWith(name, "rmnet"))
                interface.kind = ReachabilityStatus::ReachableViaWWAN;
            m_interfaces.push_back(interface);
        }
        closedir(directory);
    }

    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the addresses are the kernel's
    // 32-bit words in memory order, printed as host integers.
    void readRoutes4(const std::string& path)
    {
        std::ifstream file(path);
        std::string line;
        // Skips the table's header line.
        std::getline(file, line);
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string name, destination, gateway, flags, refcount, use, metric, mask;
            if (!(fields >> name >> destination >> gateway >> flags >> refcount >> use >> metric >> mask))
                continue;
            const unsigned routeFlags = static_cast<unsigned>(std::strtoul(flags.c_str(), nullptr, 16));
            if (!(routeFlags & kRouteUp) || (routeFlags & kRouteReject))
                continue;
            Route route { name, AF_INET, {}, 0 };
            const uint32_t destinationWord = static_cast<uint32_t>(std::strtoul(destination.c_str(), nullptr, 16));
            const uint32_t maskWord = static_cast<uint32_t>(std::strtoul(mask.c_str(), nullptr, 16));
            unsigned char maskBytes[4];
            std::memcpy(route.destination, &destinationWord, 4);
            std::memcpy(maskBytes, &maskWord, 4);
            route.prefixLength = prefixLengthOfMask(maskBytes);
            m_routes.push_back(route);
            // A route other than a default one comes with an address of the interface.
            if (route.prefixLength > 0) {
                if (Interface* interface = find(name))
                    interface->hasAddress = true;
            }
        }
    }

    // destination prefix source prefix next-hop metric refcount use flags interface
    void readRoutes6(const std::string& path)
    {
        std::ifstream file(path);
        std::string line;
        // This table has no header line, so every line is parsed.
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string destination, prefix, source, sourcePrefix, nextHop, metric, refcount, use, flags, name;
            if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refcount >> use
                    >> flags >> name))
                continue;
            const unsigned routeFlags = static_cast<unsigned>(std::strtoul(flags.c_str(), nullptr, 16));
            // The prefix length is printed in hexadecimal, for example 40 for a /64. Lengths over
            // 128 are dropped because matches() indexes destination by bit / 8.
            Route route { name, AF_INET6, {}, static_cast<int>(std::strtoul(prefix.c_str(), nullptr, 16)) };
            if (!(routeFlags & kRouteUp) || (routeFlags & kRouteReject) || route.prefixLength > 128
                || !parseHexBytes(destination, route.destination, 16))
                continue;
            // IPv6 routes do not mark interfaces as having an address; readAddresses6 does that
            // for IPv6.
            m_routes.push_back(route);
        }
    }

    // address index prefix scope flags interface
    void readAddresses6(const std::string& path)
    {
        std::ifstream file(path);
        std::string line;
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string address, index, prefix, scope, flags, name;
            if (!(fields >> address >> index >> prefix >> scope >> flags >> name))
                continue;
            // Link-local and host-scope addresses are skipped, so an interface whose only IPv6
            // address is fe80:: stays without an address unless an IPv4 route or a global address
            // marks it.
            const int scopeValue = static_cast<int>(std::strtoul(scope.c_str(), nullptr, 16));
            if (scopeValue == kScopeLink || scopeValue == kScopeHost)
                continue;
            if (Interface* interface = find(name))
                interface->hasAddress = true;
        }
    }

    std::vector<Interface> m_interfaces;
    std::vector<Route> m_routes;
};

bool isLoopback(const ReachabilityMonitor::Address& address)
{
    static const unsigned char loopback6[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
    return address.family == AF_INET ? address.bytes[0] == 127
                                     : std::memcmp(address.bytes, loopback6, 16) == 0;
}

} // namespace

// Each call takes a new Snapshot, so the answer reflects the tables at that moment.
ReachabilityStatus ReachabilityMonitor::internetStatus()
{
    return Snapshot().internetStatus();
}

bool ReachabilityMonitor::isLocalWiFiAvailable()
{
    return Snapshot().hasWiFi();
}

ReachabilityStatus ReachabilityMonitor::hostStatus(const std::string& hostName)
{
    // An empty name returns at once, with no lookup.
    if (hostName.empty())
        return ReachabilityStatus::NotReachable;
    std::vector<Address> addresses;
    // The time-out is fetched on every call, so a changed setting applies to the next lookup.
    const double timeout = NetSettings::resolveTimeout();
    const bool resolved = customResolver() ? customResolver()(hostName, timeout, addresses)
                                           : resolveWithTimeout(hostName, timeout, addresses);
    if (!resolved)
        return ReachabilityStatus::NotReachable;
    // The snapshot is taken after the lookup, which may take up to the time-out, and one snapshot
    // serves all the addresses.
    const Snapshot snapshot;
    ReachabilityStatus best = ReachabilityStatus::NotReachable;
    // Addresses are tried in resolver order. The first one reaching Wi-Fi returns at once;
    // otherwise mobile data is kept if any address had it. For example, an IPv6 address routed
    // only over rmnet0 plus an IPv4 address with no route gives mobile data.
    for (const Address& address : addresses) {
        const ReachabilityStatus status
            = isLoopback(address) ? ReachabilityStatus::ReachableViaWiFi : snapshot.statusOf(address);
        if (status == ReachabilityStatus::ReachableViaWiFi)
            return status;
        if (status != ReachabilityStatus::NotReachable)
            best = status;
    }
    return best;
}

void ReachabilityMonitor::setSystemRoot(const std::string& root)
{
    systemRoot() = root;
}

void ReachabilityMonitor::setResolver(Resolver resolver)
{
    customResolver() = std::move(resolver);
}

bool ReachabilityMonitor::resolveWithTimeout(
    const std::string& hostName, double timeoutSeconds, std::vector<Address>& addresses)
{
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::vector<Address> addresses;
    };
    // The Lookup lives in a shared_ptr held both by this call and by the thread. When the wait
    // times out and this call returns, the detached thread still writes its result into memory
    // that stays valid until the thread ends. The host name is captured by value for the same
    // reason.
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, hostName] {
            addrinfo hints {};
            hints.ai_family = AF_UNSPEC;
            // Giving a stream socket type keeps getaddrinfo from listing each address once per
            // socket type.
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            std::vector<Address> resolved;
            if (getaddrinfo(hostName.c_str(), nullptr, &hints, &found) == 0) {
                for (addrinfo* a = found; a; a = a->ai_next) {
                    Address address { a->ai_family, {} };
                    if (a->ai_family == AF_INET)
                        std::memcpy(address.bytes, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, 4);
                    else if (a->ai_family == AF_INET6)
                        std::memcpy(address.bytes, &reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr, 16);
                    else
                        continue;
                    resolved.push_back(address);
                }
                freeaddrinfo(found);
            }
            std::lock_guard<std::mutex> lock(lookup->mutex);
            lookup->addresses = std::move(resolved);
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // std::thread throws std::system_error when no thread can be started, and that counts as
        // not resolved.
        return false;
    }
    std::unique_lock<std::mutex> lock(lookup->mutex);
    const auto limit = std::chrono::duration<double>(timeoutSeconds);
    // The predicate guards against spurious wake-ups and also covers a thread that finished before
    // the wait began.
    if (!lookup->done.wait_for(lock, limit, [&] { return lookup->finished; }))
        return false;
    // The result is copied under the lock. A failed lookup, or one that found no IPv4 or IPv6
    // address, leaves the list empty and answers false.
    addresses = lookup->addresses;
    return !addresses.empty();
}

} // namespace lark::net
