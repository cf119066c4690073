#pragma once
// The machine's network interfaces that have a six-byte link-level (MAC) address, and the one whose
// address the game-server client reports.

#include <string>
#include <vector>

namespace lark {

struct LinkInterface {
    std::string name;
    bool up = false;
    bool loopback = false;
    unsigned char address[6] = {};
};

// In the system's order; false when the system cannot list them.
bool listLinkInterfaces(std::vector<LinkInterface>& interfaces);

// The interface named, when a name is given. Otherwise the first that is up, not a loopback and has
// an address other than zeros; when none is, the first that is not a loopback. Null when none fits.
const LinkInterface* chooseLinkInterface(
    const std::vector<LinkInterface>& interfaces, const std::string& wanted);

} // namespace lark
