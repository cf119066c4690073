#pragma once
// What stands in for the app store's account SDK beneath the channel layer: it keeps what the
// channel set up, records every call, and makes its three callbacks (login success with a token
// and a reply block, centre closed, log-off) when a host or a test presses them through the hooks.
// It shows no page, downloads and loads nothing, and calls its delegate on the calling (main)
// thread. The token is never logged.

#include <functional>
#include <string>
#include <vector>

namespace lark::account {

class AppStoreAccountSDKDelegate {
public:
    virtual ~AppStoreAccountSDKDelegate();
    // reply may be empty.
    virtual void loginSucceeded(const std::string& token, const std::function<void(bool)>& reply) = 0;
    virtual void centerClosed() = 0;
    virtual void loggedOff() = 0;
};

class AppStoreAccountSDK {
public:
    static AppStoreAccountSDK* sharedInstance();

    void setUp(AppStoreAccountSDKDelegate* delegate, long long appId, const std::string& appKey);
    void setOrientationMaskType(bool flag);
    void start();
    void showCenter();
    void logout();
    // 1 logged in, 0 not.
    int loginState() const { return m_loginState; }

    // Hooks. A login success sets the state to 1 and calls the delegate; replyWith gives the reply
    // block (its answer is recorded); a log-off sets the state to 0 and calls the delegate.
    void pressLoginSuccess(const std::string& token, bool withReply = true);
    void pressCenterClosed();
    void pressLogOff();
    void setLoginState(int state) { m_loginState = state; }

    // Every call in order, as "setUp 1234", "orientationMaskType true", "start", "showCenter",
    // "logout", "reply true"; the key and tokens are left out.
    const std::vector<std::string>& calls() const { return m_calls; }
    long long appId() const { return m_appId; }
    bool hasAppKey() const { return !m_appKey.empty(); }
    bool orientationMaskType() const { return m_orientationMaskType; }
    AppStoreAccountSDKDelegate* delegate() const { return m_delegate; }
    // Forgets the calls and the state (not the delegate).
    void reset();

private:
    AppStoreAccountSDKDelegate* m_delegate = nullptr;
    long long m_appId = 0;
    std::string m_appKey;
    bool m_orientationMaskType = false;
    int m_loginState = 0;
    std::vector<std::string> m_calls;
};

} // namespace lark::account
