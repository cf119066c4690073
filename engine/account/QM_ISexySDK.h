#pragma once
// The game's account facade: QM_ISexySDK's class methods forward to one adapter,
// QM_ISexySDK_Kelvarin, which sits on the account channel SDK, keeps the login state, user id and
// token, and hands login and logout results to one Lua function as {event = ..., result = ...}.
// Scripts reach the class methods through LKLuaObjcBridge.callStaticMethod("QM_ISexySDK", name, t);
// the host calls initSDK, pausedGame and openURL. Main thread.

#include <memory>
#include <string>

namespace lark {
class LKDictionary;
class LKNativeNotification;
}

namespace lark::account {

class QM_ISexySDKDelegate {
public:
    virtual ~QM_ISexySDKDelegate();
    virtual void initSDK() = 0;
    virtual void login() = 0;
    virtual void logout() = 0;
    virtual bool is_login() = 0;
    virtual int get_platform() = 0;
    virtual void game_login() = 0;
    virtual void game_logout() = 0;
    virtual void open_user_center() = 0;
    virtual void set_user_name(LKDictionary* info) = 0;
    virtual void set_token(LKDictionary* info) = 0;
    virtual void setNotifyCallBack(LKDictionary* info) = 0;
    virtual std::string getLoginUrlString(LKDictionary* info) = 0;
    virtual std::string get_user_name() = 0;
    virtual bool openURL(const std::string& url, const std::string& sourceApplication, const std::string& annotation) = 0;
    virtual void pausedGame() = 0;
};

class QM_ISexySDKImplenment : public QM_ISexySDKDelegate {};

class QM_ISexySDK_Kelvarin : public QM_ISexySDKImplenment {
public:
    void initSDK() override;
    void login() override;
    void logout() override;
    bool is_login() override { return m_bLogin; }
    int get_platform() override;
    void game_login() override {}
    void game_logout() override {}
    void open_user_center() override;
    void set_user_name(LKDictionary*) override {}
    void set_token(LKDictionary*) override {}
    // Stores the entry "func" (0 when missing); the function it replaces is released.
    void setNotifyCallBack(LKDictionary* info) override;
    std::string getLoginUrlString(LKDictionary* info) override;
    std::string get_user_name() override { return m_userid; }
    bool openURL(const std::string& url, const std::string& sourceApplication, const std::string& annotation) override;
    void pausedGame() override;

    void zolvTpInitResult(const LKNativeNotification& notification);
    void zolvTpLoginResult(const LKNativeNotification& notification);
    void zolvTpLogoutResult(const LKNativeNotification& notification);
    void zolvTpPauseOver(const LKNativeNotification& notification);

    int notifyCallbackFuncId() const { return m_notifyCallbackFuncId; }
    // Values go in as they are, except "%", "&", "=", "#", "+", space, control bytes and bytes above
    // 0x7E, which are %-escaped.
    static std::string escapeQueryValue(const std::string& value);

private:
    void callLua(const char* event, const char* result);

    int m_notifyCallbackFuncId = 0;
    std::string m_userid;
    bool m_bLogin = false;
    std::string m_token;
    bool m_observing = false;
};

// The process-wide adapter, made on first use.
QM_ISexySDKImplenment* getSDKInstance();

class QM_ISexySDK {
public:
    static void initSDK();
    static void login();
    static void logout();
    static bool is_login();
    static int get_platform();
    static void game_login();
    static void game_logout();
    static void open_user_center();
    static void set_user_name(LKDictionary* info);
    static void set_token(LKDictionary* info);
    static void setNotifyCallBack(LKDictionary* info);
    static std::string getLoginUrlString(LKDictionary* info);
    static std::string get_user_name();
    static bool openURL(const std::string& url, const std::string& sourceApplication, const std::string& annotation);
    static void pausedGame();

    // Registers the fifteen class methods with LKLuaObjcBridge; idempotent.
    static void registerWithBridge();
};

} // namespace lark::account
