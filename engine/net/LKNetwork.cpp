/*
 * Answers the scripts' network questions by asking the reachability monitor afresh on each call,
 * and makes Lua HTTP requests that are already started.
 */
#include "net/LKNetwork.h"

#include "net/LKHTTPRequest.h"
#include "net/ReachabilityMonitor.h"

namespace lark::extra {

using net::ReachabilityMonitor;
using net::ReachabilityStatus;

bool LKNetwork::isLocalWiFiAvailable()
{
    return ReachabilityMonitor::isLocalWiFiAvailable();
}

bool LKNetwork::isInternetConnectionAvailable()
{
    return ReachabilityMonitor::internetStatus() != ReachabilityStatus::NotReachable;
}

bool LKNetwork::isHostNameReachable(const char* hostName)
{
    // A null name gives false at once, without querying the monitor.
    return hostName && ReachabilityMonitor::hostStatus(hostName) != ReachabilityStatus::NotReachable;
}

int LKNetwork::getInternetConnectionStatus()
{
    return static_cast<int>(ReachabilityMonitor::internetStatus());
}

LKHTTPRequest* LKNetwork::createHTTPRequestLua(int listener, const char* url, int method)
{
    LKHTTPRequest* request = LKHTTPRequest::createWithUrlLua(listener, url, method);
    // What start() answers is not checked; the caller gets the request either way.
    if (request)
        request->start();
    return request;
}

} // namespace lark::extra
