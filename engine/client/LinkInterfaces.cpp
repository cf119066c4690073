/*
 * Lists interfaces through getifaddrs, keeping the packet-family entries, which carry a link-level
 * address. For each one it copies the name, the up and loopback flags and the six-byte address.
 * The chooser then picks from that copy, since the system list is freed before returning.
 */
#include "client/LinkInterfaces.h"

#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>

namespace lark {

bool listLinkInterfaces(std::vector<LinkInterface>& interfaces)
{
    interfaces.clear();
    ifaddrs* list = nullptr;
    // On failure the output stays cleared and there is nothing to free.
    if (getifaddrs(&list) != 0)
        return false;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || !entry->ifa_name)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        LinkInterface found;
        // Only addresses of exactly six bytes are kept; all others are skipped.
        if (link->sll_halen != sizeof(found.address))
            continue;
        found.name = entry->ifa_name;
        found.up = (entry->ifa_flags & IFF_UP) != 0;
        found.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        std::memcpy(found.address, link->sll_addr, sizeof(found.address));
        interfaces.push_back(found);
    }
    // Freed only after every name and address has been copied out.
    freeifaddrs(list);
    return true;
}

// The result points into interfaces and stays valid only while that vector is neither changed nor
// destroyed.
const LinkInterface* chooseLinkInterface(
    const std::vector<LinkInterface>& interfaces, const std::string& wanted)
{
    const LinkInterface* fallback = nullptr;
    for (const LinkInterface& candidate : interfaces) {
        // With a wanted name nothing else is considered, even when the match is a loopback; a name
        // that is absent gives null.
        if (!wanted.empty()) {
            if (candidate.name == wanted)
                return &candidate;
            continue;
        }
        if (candidate.loopback)
            continue;
        static const unsigned char zeros[sizeof(candidate.address)] = {};
        // A virtual interface that is down (ifb0 beside a working eth0, say) is not the device's.
        if (candidate.up && std::memcmp(candidate.address, zeros, sizeof(zeros)) != 0)
            return &candidate;
        // Remembers the first non-loopback candidate, up or not, in case none qualifies. For
        // example, a down ifb0 followed by an up eth0 gives eth0, while ifb0 alone gives ifb0.
        if (!fallback)
            fallback = &candidate;
    }
    return fallback;
}

} // namespace lark
