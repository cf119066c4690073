/*
 * Implements the account SDK singleton as a recorder: setup and command calls keep their arguments
 * and append a line to the call log, while the press hooks change the login state and call the
 * delegate given to setUp. reset clears the state and log but keeps the delegate.
 */
#include "account/AppStoreAccountSDK.h"

namespace lark::account {

AppStoreAccountSDKDelegate::~AppStoreAccountSDKDelegate() = default;

AppStoreAccountSDK* AppStoreAccountSDK::sharedInstance()
{
    // Allocated on the first call and not freed here, so every caller shares one object.
    static AppStoreAccountSDK* s_instance = new AppStoreAccountSDK();
    return s_instance;
}

void AppStoreAccountSDK::setUp(AppStoreAccountSDKDelegate* delegate, long long appId, const std::string& appKey)
{
    m_delegate = delegate;
    m_appId = appId;
    m_appKey = appKey;
    // Only the app id is logged; the key is kept but never written to the log.
    m_calls.push_back("setUp " + std::to_string(appId));
}

void AppStoreAccountSDK::setOrientationMaskType(bool flag)
{
    m_orientationMaskType = flag;
    m_calls.push_back(flag ? "orientationMaskType true" : "orientationMaskType false");
}

void AppStoreAccountSDK::start()
{
    m_calls.push_back("start");
}

void AppStoreAccountSDK::showCenter()
{
    m_calls.push_back("showCenter");
}

void AppStoreAccountSDK::logout()
{
    m_loginState = 0;
    m_calls.push_back("logout");
}

void AppStoreAccountSDK::pressLoginSuccess(const std::string& token, bool withReply)
{
    // The state changes even when no delegate is set.
    m_loginState = 1;
    if (!m_delegate)
        return;
    std::function<void(bool)> reply;
    // Without withReply the delegate receives an empty function; an answer given through the reply
    // is logged as "reply true" or "reply false".
    if (withReply)
        reply = [this](bool answer) { m_calls.push_back(answer ? "reply true" : "reply false"); };
    m_delegate->loginSucceeded(token, reply);
}

void AppStoreAccountSDK::pressCenterClosed()
{
    if (m_delegate)
        m_delegate->centerClosed();
}

void AppStoreAccountSDK::pressLogOff()
{
    m_loginState = 0;
    if (m_delegate)
        m_delegate->loggedOff();
}

void AppStoreAccountSDK::reset()
{
    m_appId = 0;
    m_appKey.clear();
    m_orientationMaskType = false;
    m_loginState = 0;
    m_calls.clear();
}

} // namespace lark::account
