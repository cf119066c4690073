#pragma once
// The account SDK's cooperater: it relays the channel's notifications as the SDK's own on the
// native notification centre, checking a channel login with the account server first, and holds
// the product and channel configurations.

#include "account/ZOLVTessaroSDKTypes.h"
#include "platform/LKNativeNotificationCenter.h"

#include <memory>

namespace lark {
class PlistValue;
}

namespace lark::account {

extern const char* const kZolvTPInitDidFinishedNotification;
extern const char* const kZolvTPLoginNotification;
extern const char* const kZolvTPLogoutNotification;
extern const char* const kZolvTPLeavedNotification;
extern const char* const kZolvTPPauseOverNotification;
extern const char* const kZolvTessaroSDKNotiInitDidFinished;
extern const char* const kZolvTessaroSDKNotiLogin;
extern const char* const kZolvTessaroSDKNotiLogout;
extern const char* const kZolvTessaroSDKNotiPauseOver;
extern const char* const kZolvTessaroSDKKeyError;

class ZOLVTessaroSDKCooperater {
public:
    // Made once; its creation adds the five relay observers, which stay.
    static ZOLVTessaroSDKCooperater* defaultCooperater();

    const ZOLVTessaroSDKInitConfigure& platformCfg() const { return m_platformCfg; }
    void setPlatformCfg(const ZOLVTessaroSDKInitConfigure& cfg) { m_platformCfg = cfg; }
    const PlistValue& channelConfig() const;
    void setChannelConfig(const PlistValue& config);
    bool isLogout() const { return m_isLogout; }
    void setIsLogout(bool isLogout) { m_isLogout = isLogout; }

    // Channel codes to SDK result codes.
    static int handleErrorCode(int code);
    static int noneError() { return 0; }

    // Reads a login check's reply: true when the server accepted the login, with "data" (an empty
    // dictionary when absent) and the entries of the confirming user info added to userInfo.
    static bool readLoginReply(const PlistValue* reply, LKUserInfo& userInfo, PlistValue& data);

    void channelPlatformInitResult(const LKNativeNotification& notification);
    void channelPlatformLoginResult(const LKNativeNotification& notification);
    void channelPlatformLogoutResult(const LKNativeNotification& notification);
    void channelPlatformLeavedResult(const LKNativeNotification& notification);
    void channelPlatformPauseOverResult(const LKNativeNotification& notification);

private:
    ZOLVTessaroSDKCooperater();
    void addChannelPlatformNotifications();

    bool m_isLogout = false;
    ZOLVTessaroSDKInitConfigure m_platformCfg;
    std::shared_ptr<PlistValue> m_channelConfig;
};

} // namespace lark::account
