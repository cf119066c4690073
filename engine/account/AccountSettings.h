#pragma once
// What the build supplies to the account channel layer: the product key and code, the key of the
// channel configuration file, the account server's base addresses, the store's display name and
// the watched host. They come from CMake cache variables (LARK_ACCOUNT_*) and may be replaced at run
// time before the SDK starts (the host's settings, the tests). None of them is ever logged.

#include <string>
#include <vector>

namespace lark::account {

struct AccountSettings {
    // 8 decimal digits: the DES key of every request body and the tail of every signature.
    std::string productKey;
    // 32 decimal digits, sent in the clear with every request.
    std::string productCode;
    // The DES key of an enciphered "Channel.plist".
    std::string configKey;
    // The account server's base addresses, tried in this order: scheme and host, no trailing slash.
    std::vector<std::string> serverUrls;
    // Plain http base addresses are refused unless this is set; a setting for local tests only.
    bool allowsPlainHTTP = false;
    // The store's display name (the channel's channelName).
    std::string channelName;
    // The publisher's host that the network utility watches.
    std::string watchedHost;

    // The settings in force: the build's values until set.
    static AccountSettings current();
    static void setCurrent(const AccountSettings& settings);
    // The build's values.
    static AccountSettings fromBuild();
};

} // namespace lark::account
