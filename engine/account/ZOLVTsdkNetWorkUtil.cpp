/*
 * Answers reachability questions through the engine's reachability monitor. The singleton copies
 * the watched host from the current account settings at its first use, so later changes to those
 * settings do not reach it.
 */
#include "account/ZOLVTsdkNetWorkUtil.h"

#include "account/AccountSettings.h"
#include "net/ReachabilityMonitor.h"

#include <mutex>

namespace lark::account {

ZOLVTsdkNetWorkUtil* ZOLVTsdkNetWorkUtil::sharedInstance()
{
    static std::once_flag s_once;
    static ZOLVTsdkNetWorkUtil* s_instance = nullptr;
    std::call_once(s_once, [] { s_instance = new ZOLVTsdkNetWorkUtil(); });
    return s_instance;
}

ZOLVTsdkNetWorkUtil::ZOLVTsdkNetWorkUtil()
    : m_watchedHost(AccountSettings::current().watchedHost)
{
}

bool ZOLVTsdkNetWorkUtil::networkAvialable() const
{
    return networkType() != 0;
}

bool ZOLVTsdkNetWorkUtil::dovatrelHostAvailable() const
{
    if (m_watchedHost.empty())
        return false;
    // Any status except NotReachable, whether Wi-Fi or cellular, counts as available.
    return net::ReachabilityMonitor::hostStatus(m_watchedHost) != net::ReachabilityStatus::NotReachable;
}

int ZOLVTsdkNetWorkUtil::networkType() const
{
    // The monitor's status is returned as its integer value, the 0, 1 and 2 codes of the header.
    return static_cast<int>(net::ReachabilityMonitor::internetStatus());
}

} // namespace lark::account
