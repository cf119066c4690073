// Reachability read from a fake kernel tree (interfaces and routes) and a replaced resolver.

#include "NetTestSupport.h"

#include "TemporaryFolder.h"
#include "net/LKNetwork.h"
#include "net/NetSettings.h"
#include "net/ReachabilityMonitor.h"
#include "platform/LKUserDefault.h"

#include <arpa/inet.h>
#include <cstring>
#include <map>

using lark::extra::LKNetwork;
using lark::net::ReachabilityMonitor;

namespace {

// One network link as the fake tree lays it out under sys/class/net/<name>: a flags file, a
// carrier file, an operstate file and a marker of its kind. The defaults describe a link that is
// up with carrier. Each case below changes only the fields it is about.
struct Link {
    const char* name;
    // "wireless", "phy80211", "wired"
    const char* kind = "wired";
    // Written in hex to the flags file. The "down" case differs from this default only in the
    // lowest bit, and the "flight mode" links use that same value.
    unsigned flags = 0x1003;
    const char* carrier = "1";
    const char* state = "up";
};

// A route of proc/net/route: destination and mask as dotted quads, flags as the kernel's.
struct Route4 {
    const char* interface;
    const char* destination;
    const char* mask;
    // Printed as four hex digits in the route file. Subnet routes in the cases pass 1, and the
    // "rejecting route" case passes 0x0201 for its default route.
    unsigned flags = 0x0003;
};

// A kernel tree of links, IPv4 routes, and optional IPv6 routes and addresses (file lines).
class FakeSystem {
public:
    // Builds the tree in a temporary folder and points the monitor at it, so the monitor reads
    // these files while the object lives. Only one FakeSystem should live at a time, because the
    // root is a single static setting and the destructor empties it.
    FakeSystem(const std::vector<Link>& links, const std::vector<Route4>& routes, const std::string& routes6 = "",
        const std::string& addresses6 = "")
    {
        // Made even when there are no links, so the "no tree" case still has the folder, only
        // empty.
        m_folder.makeFolder("sys/class/net");
        for (const Link& link : links) {
            const std::string base = std::string("sys/class/net/") + link.name + "/";
            char flags[16];
            // For example, flags 0x1003 become the text "0x1003" followed by a newline.
            std::snprintf(flags, sizeof flags, "0x%x\n", link.flags);
            m_folder.write(base + "flags", flags);
            m_folder.write(base + "carrier", std::string(link.carrier) + "\n");
            m_folder.write(base + "operstate", std::string(link.state) + "\n");
            // A "wireless" link gets a wireless folder and a "phy80211" link gets a phy80211 file.
            // A "wired" link gets neither, so the mobile links in the cases differ from wired ones
            // only by their names.
            if (std::strcmp(link.kind, "wireless") == 0)
                m_folder.makeFolder(base + "wireless");
            else if (std::strcmp(link.kind, "phy80211") == 0)
                m_folder.write(base + "phy80211", "");
        }
        // The header line of the route file, which a reader has to skip. Each route below adds one
        // tab-separated line with a zero gateway and zero counters.
        std::string table = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
        for (const Route4& route : routes) {
            char line[256];
            std::snprintf(line, sizeof line, "%s\t%08X\t00000000\t%04X\t0\t0\t0\t%08X\t0\t0\t0\n", route.interface,
                word(route.destination), route.flags, word(route.mask));
            table += line;
        }
        m_folder.write("proc/net/route", table);
        // Both IPv6 files are written even when their text is empty, so an empty argument means a
        // file with no lines rather than no file.
        m_folder.write("proc/net/ipv6_route", routes6);
        m_folder.write("proc/net/if_inet6", addresses6);
        // setSystemRoot is static. The monitor reads the tree under this path until the destructor
        // sets the root back to the empty string.
        ReachabilityMonitor::setSystemRoot(m_folder.path());
    }
    ~FakeSystem() { ReachabilityMonitor::setSystemRoot(""); }

private:
    // The kernel prints the address word as it lies in memory.
    static unsigned word(const char* dotted)
    {
        in_addr address {};
        inet_pton(AF_INET, dotted, &address);
        unsigned value;
        // memcpy keeps the network-order bytes in place, so the integer's value depends on the
        // host's byte order, just as the kernel's printout does.
        std::memcpy(&value, &address, 4);
        return value;
    }

    TemporaryFolder m_folder;
};

const char* const kDefault = "0.0.0.0";

// Fixture that replaces the monitor's resolver with a lookup in hosts, so host-name tests never
// use a real resolver. It also records the time-out given to each lookup.
class ReachabilityTest : public lark::testing::NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        // A name absent from hosts fails the lookup. A name mapped to an empty list succeeds with
        // no addresses, which the "no addresses" case relies on.
        ReachabilityMonitor::setResolver([this](const std::string& name, double timeout, auto& addresses) {
            lastTimeout = timeout;
            auto found = hosts.find(name);
            if (found == hosts.end())
                return false;
            for (const std::string& text : found->second) {
                ReachabilityMonitor::Address address {};
                // A colon marks an IPv6 literal; any other text is parsed as IPv4 into the front
                // of bytes.
                address.family = text.find(':') == std::string::npos ? AF_INET : AF_INET6;
                inet_pton(address.family, text.c_str(), address.bytes);
                addresses.push_back(address);
            }
            return true;
        });
    }
    void TearDown() override
    {
        // Replaces the resolver before the fixture is destroyed, since the lambda set in SetUp
        // captures this.
        ReachabilityMonitor::setResolver(nullptr);
        NetTest::TearDown();
    }

    // Maps each host name to the literal addresses the resolver returns for it, in order.
    std::map<std::string, std::vector<std::string>> hosts;
    // The time-out passed to the most recent resolver call; it stays 0 until the first lookup.
    double lastTimeout = 0;
};

// Each case builds its own tree. In these cases the status is 0 without a usable default route, 1
// when that route's link is wi-fi or wired or the route is IPv6, and 2 when it is a wwan, ppp or
// rmnet link. localWiFi is checked on its own, because a case without a default route can still
// have it.
TEST_F(ReachabilityTest, InternetStatusFollowsTheDefaultRoutesLink)
{
    // One if_inet6 line that gives eth0 an IPv6 address; the IPv6-only case needs it alongside the
    // default route.
    const std::string globalV6 = "20010db8000000000000000000000001 02 40 00 80     eth0\n";
    // One ipv6_route line whose destination and prefix length are all zeros, which is the IPv6
    // default route, through eth0.
    const std::string defaultV6
        = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
          "20010db8000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n";
    const struct {
        const char* name;
        std::vector<Link> links;
        std::vector<Route4> routes;
        std::string routes6;
        std::string addresses6;
        int status;
        bool localWiFi;
    } cases[] = {
        { "wireless", { { "wlan0", "wireless" } }, { { "wlan0", kDefault, kDefault }, { "wlan0", "192.168.1.0", "255.255.255.0", 1 } }, "", "", 1, true },
        { "phy80211", { { "wlp2s0", "phy80211" } }, { { "wlp2s0", kDefault, kDefault }, { "wlp2s0", "10.0.0.0", "255.0.0.0", 1 } }, "", "", 1, true },
        { "wired", { { "eth0" } }, { { "eth0", kDefault, kDefault }, { "eth0", "192.0.2.0", "255.255.255.0", 1 } }, "", "", 1, true },
        { "mobile", { { "wwan0" } }, { { "wwan0", kDefault, kDefault }, { "wwan0", "100.64.0.0", "255.192.0.0", 1 } }, "", "", 2, false },
        { "ppp", { { "ppp0", "wired", 0x10d1, "1", "unknown" } }, { { "ppp0", kDefault, kDefault }, { "ppp0", "10.64.64.64", "255.255.255.255", 5 } }, "", "", 2, false },
        { "rmnet", { { "rmnet_data0" } }, { { "rmnet_data0", kDefault, kDefault }, { "rmnet_data0", "10.1.0.0", "255.255.0.0", 1 } }, "", "", 2, false },
        { "wi-fi wins", { { "wwan0" }, { "wlan0", "wireless" } },
            { { "wwan0", kDefault, kDefault }, { "wwan0", "100.64.0.0", "255.192.0.0", 1 }, { "wlan0", kDefault, kDefault },
                { "wlan0", "192.168.1.0", "255.255.255.0", 1 } }, "", "", 1, true },
        { "flight mode", { { "wlan0", "wireless", 0x1002, "0", "down" }, { "wwan0", "wired", 0x1002, "0", "down" } }, {}, "", "", 0, false },
        { "no default route", { { "eth0" } }, { { "eth0", "192.0.2.0", "255.255.255.0", 1 } }, "", "", 0, true },
        { "no carrier", { { "eth0", "wired", 0x1003, "0", "down" } }, { { "eth0", kDefault, kDefault }, { "eth0", "192.0.2.0", "255.255.255.0", 1 } }, "", "", 0, false },
        { "down", { { "eth0", "wired", 0x1002, "1", "up" } }, { { "eth0", kDefault, kDefault }, { "eth0", "192.0.2.0", "255.255.255.0", 1 } }, "", "", 0, false },
        { "dormant", { { "wlan0", "wireless", 0x1003, "1", "dormant" } }, { { "wlan0", kDefault, kDefault }, { "wlan0", "192.0.2.0", "255.255.255.0", 1 } }, "", "", 0, false },
        { "no address", { { "eth0" } }, { { "eth0", kDefault, kDefault } }, "", "", 0, false },
        { "rejecting route", { { "eth0" } }, { { "eth0", kDefault, kDefault, 0x0201 }, { "eth0", "192.0.2.0", "255.255.255.0", 1 } }, "", "", 0, true },
        { "loopback only", { { "lo", "wired", 0x9, "1", "unknown" } }, { { "lo", kDefault, kDefault }, { "lo", "127.0.0.0", "255.0.0.0", 1 } }, "", "", 0, false },
        { "IPv6 only", { { "eth0" } }, {}, defaultV6, globalV6, 1, true },
        { "no tree", {}, {}, "", "", 0, false },
    };
    // SCOPED_TRACE names the failing case. Each case's FakeSystem is destroyed before the next
    // case builds its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system(c.links, c.routes, c.routes6, c.addresses6);
        EXPECT_EQ(LKNetwork::getInternetConnectionStatus(), c.status);
        // In every case, isInternetConnectionAvailable must agree with the status being non-zero.
        EXPECT_EQ(LKNetwork::isInternetConnectionAvailable(), c.status != 0);
        EXPECT_EQ(LKNetwork::isLocalWiFiAvailable(), c.localWiFi);
    }
}

// Every case uses the single link eth0 with that case's IPv4 routes plus routes6. A host counts as
// reachable when any one of its resolved addresses falls within some route.
TEST_F(ReachabilityTest, HostNamesNeedARouteToOneOfTheirAddresses)
{
    hosts = {
        { "lan.example", { "10.1.2.3" } },
        { "far.example", { "198.51.100.7" } },
        { "both.example", { "198.51.100.7", "10.1.2.3" } },
        { "v6.example", { "2001:db8:1::5" } },
        { "localhost", { "127.0.0.1", "::1" } },
        { "empty.example", {} },
    };
    // An IPv6 route to 2001:db8:1::/48 (prefix length 0x30) on eth0. It covers v6.example's
    // 2001:db8:1::5, which no IPv4 route could.
    const std::string routes6 = "20010db8000100000000000000000000 30 00000000000000000000000000000000 00 "
                                "00000000000000000000000000000000 00000100 00000001 00000000 00000001     eth0\n";
    const struct {
        const char* name;
        std::vector<Route4> routes;
        const char* host;
        bool reachable;
    } cases[] = {
        { "a subnet route", { { "eth0", "10.0.0.0", "255.0.0.0", 1 } }, "lan.example", true },
        { "no route", { { "eth0", "10.0.0.0", "255.0.0.0", 1 } }, "far.example", false },
        { "default route", { { "eth0", kDefault, kDefault }, { "eth0", "10.0.0.0", "255.0.0.0", 1 } }, "far.example", true },
        { "one of two addresses", { { "eth0", "10.0.0.0", "255.0.0.0", 1 } }, "both.example", true },
        { "IPv6 route", { { "eth0", "10.0.0.0", "255.0.0.0", 1 } }, "v6.example", true },
        { "loopback", {}, "localhost", true },
        { "unresolved", { { "eth0", kDefault, kDefault }, { "eth0", "10.0.0.0", "255.0.0.0", 1 } }, "nowhere.example", false },
        { "no addresses", { { "eth0", kDefault, kDefault }, { "eth0", "10.0.0.0", "255.0.0.0", 1 } }, "empty.example", false },
        { "empty name", { { "eth0", kDefault, kDefault }, { "eth0", "10.0.0.0", "255.0.0.0", 1 } }, "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system({ { "eth0" } }, c.routes, routes6);
        EXPECT_EQ(LKNetwork::isHostNameReachable(c.host), c.reachable);
    }
    // A null name gives false, just as the empty name does.
    EXPECT_FALSE(LKNetwork::isHostNameReachable(nullptr));

    // The route's link decides the kind: a host behind mobile data is reachable as such.
    FakeSystem mobile({ { "wwan0" } }, { { "wwan0", kDefault, kDefault }, { "wwan0", "100.64.0.0", "255.192.0.0", 1 } });
    // far.example has no route of its own here, so only the default route through wwan0 reaches
    // it; wwan0 then decides the kind.
    EXPECT_EQ(ReachabilityMonitor::hostStatus("far.example"), lark::net::ReachabilityStatus::ReachableViaWWAN);

    // The resolver is given the setting's time-out.
    EXPECT_EQ(lastTimeout, 2.0);
    // Sets the time-out through the shared user defaults. The next hostStatus call passes the new
    // value, as the check after it shows.
    lark::LKUserDefault::sharedUserDefault()->setDoubleForKey(lark::net::NetSettings::kResolveTimeoutKey, 0.5);
    ReachabilityMonitor::hostStatus("far.example");
    EXPECT_EQ(lastTimeout, 0.5);
}

// A plain TEST, so no fixture replaces the resolver and the real one runs. It is given only inputs
// that need no network: numeric literals and the empty name.
TEST(ReachabilityResolverTest, ResolvesNumericAndLocalNamesWithoutTheNetwork)
{
    std::vector<ReachabilityMonitor::Address> addresses;
    ASSERT_TRUE(ReachabilityMonitor::resolveWithTimeout("127.0.0.1", 5.0, addresses));
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0].family, AF_INET);
    EXPECT_EQ(addresses[0].bytes[0], 127);
    addresses.clear();
    ASSERT_TRUE(ReachabilityMonitor::resolveWithTimeout("::1", 5.0, addresses));
    EXPECT_EQ(addresses[0].family, AF_INET6);
    addresses.clear();
    // A name that cannot be a host name fails without a lookup on the network.
    EXPECT_FALSE(ReachabilityMonitor::resolveWithTimeout("", 5.0, addresses));
}

} // namespace
