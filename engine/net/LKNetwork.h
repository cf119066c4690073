#pragma once
// The scripts' network questions, each answered from a fresh reading of the reachability monitor,
// and the creation of started Lua HTTP requests.

namespace lark::extra {

class LKHTTPRequest;

enum {
    kLKNetworkStatusNotReachable = 0,
    kLKNetworkStatusReachableViaWiFi = 1,
    kLKNetworkStatusReachableViaWWAN = 2,
};

class LKNetwork {
public:
    static bool isLocalWiFiAvailable();
    static bool isInternetConnectionAvailable();
    // May wait for the name to resolve (at most the setting's time-out); false for a null name.
    static bool isHostNameReachable(const char* hostName);
    // 1 for Wi-Fi, 2 for mobile data, 0 otherwise.
    static int getInternetConnectionStatus();
    // A request made with createWithUrlLua and started.
    static LKHTTPRequest* createHTTPRequestLua(int listener, const char* url, int method);
};

} // namespace lark::extra
