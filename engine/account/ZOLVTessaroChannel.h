/*
 * Declares the store-SDK channel adapter and its state holder, both singletons with private
 * constructors. ZOLVTessaroChannel implements ZOLVChannel by calling AppStoreAccountSDK, and
 * ZOLVTessaroChannelCooperater keeps the configuration, user and session fields the channel
 * reports and receives the store SDK's delegate callbacks. The notification names declared here
 * are the ones the cooperater posts.
 */
#pragma once
// The channel adapter over the app store's account SDK: ZOLVTessaroChannel answers the SDK's
// channel operations by driving the store's SDK; ZOLVTessaroChannelCooperater keeps the channel's
// state, is the store SDK's delegate and turns its callbacks into channel notifications on the
// native notification centre (main thread).

#include "account/AppStoreAccountSDK.h"
#include "account/ZOLVChannel.h"

#include <memory>
#include <string>

namespace lark::account {

// Posted with error 0 at the end of initWithDictionary.
extern const char* const kZolvTchnInitDidFinishedNotification;
extern const char* const kZolvTchnLoginNotification;
extern const char* const kZolvTchnLogoutNotification;
extern const char* const kZolvTchnPauseDidExitNotification;
extern const char* const kZolvTchnLeavedNotification;

// Filled by initWithDictionary from the channel configuration dictionary; reset restores these
// defaults.
struct ZOLVTessaroChannelInitConfigure {
    bool autoRotate = false;
    std::string appId;
    std::string appKey;
    std::string appScheme;
    int versionCheckLevel = 0;
    // The mask produced by intValueToInterfaceOrientationMask, for example 30 when the
    // configuration sets none of the low four bits.
    unsigned orientation = 0;
    std::string callBack;
};

class ZOLVTessaroChannelCooperater : public AppStoreAccountSDKDelegate {
public:
    static ZOLVTessaroChannelCooperater* defaultCooperater();
    ~ZOLVTessaroChannelCooperater() override;

    bool isLogin() const { return m_isLogin; }
    void setIsLogin(bool isLogin) { m_isLogin = isLogin; }
    // Returns a mutable reference so initWithDictionary can fill the configuration in place.
    ZOLVTessaroChannelInitConfigure& channelCfg() { return m_channelCfg; }
    const std::string& userId() const { return m_userId; }
    const std::string& userNick() const { return m_userNick; }
    const std::string& sessionId() const { return m_sessionId; }
    void setUserId(const std::string& value) { m_userId = value; }
    void setUserNick(const std::string& value) { m_userNick = value; }
    const PlistValue& userDict() const;
    void setUserDict(const PlistValue& dict);

    void postLoginSuccessNoty();
    void postLogoutNoty();
    void postPauseOverNoty();
    void postLeavePageNoty();

    static int handleErrorCode(int code);
    static int noneError();
    static int channelToolBarPlaceToSdkToolBarPlace(int place);
    static unsigned intValueToInterfaceOrientationMask(long long value);
    static int interfaceOrientationMaskToInterfaceOrientation(unsigned mask);

    // Delegate callbacks from the store SDK. loginSucceeded keeps the token as session id,
    // centerClosed reopens the centre while the store reports login state 0, and loggedOff posts
    // the logout notification.
    void loginSucceeded(const std::string& token, const std::function<void(bool)>& reply) override;
    void centerClosed() override;
    void loggedOff() override;

    // Back to the state of creation; for tests.
    void reset();

private:
    ZOLVTessaroChannelCooperater();

    bool m_isLogin = false;
    ZOLVTessaroChannelInitConfigure m_channelCfg;
    std::string m_userId;
    std::string m_userNick;
    std::string m_sessionId;
    // Always holds a dictionary, empty until setUserDict receives one.
    std::unique_ptr<PlistValue> m_userDict;
};

class ZOLVTessaroChannel : public ZOLVChannel {
public:
    static ZOLVTessaroChannel* defaultChannel();
    // Makes the default channel reachable by the class name "ZOLVTessaroChannel".
    static void registerInRegistry();

    // Offers "enterUserCenter" only.
    bool offers(const std::string& selector) const override;

    // Read from the current account settings, unlike the fixed version and code below.
    std::string channelName() const override;
    std::string channelVersion() const override { return "1.5.1"; }
    std::string channelCode() const override { return "36"; }
    std::string frameworkVersion() const override { return "v1"; }
    std::string appName() const override { return std::string(); }
    // Not an override of the channel interface; it answers a fixed 2.
    int loginCheckLevel() const { return 2; }

    int initWithDictionary(const PlistValue& config) override;
    int login() override;
    int logout() override;
    int isLogined(const std::function<void(bool)>& block) override;
    int enterUserCenter() override;

    std::string userId() const override;
    std::string userNick() const override;
    std::string sessionId() const override;
    void updateUserId(const std::string& userId) override;
    void updateUserNick(const std::string& userNick) override;
    void updateUserDict(const PlistValue& userDict) override;

    std::string appId() const;
    std::string appKey() const;
    unsigned channelOrientation() const;

private:
    ZOLVTessaroChannel();
};

} // namespace lark::account
