/*
 * Implements the account facade. QM_ISexySDK's static methods forward to the adapter returned by
 * getSDKInstance, and registerWithBridge exposes them to Lua scripts. The adapter drives
 * ZOLVTessaroSDK, whose results arrive later as notifications. Its handlers update the login flag,
 * token and user id, then pass {event, result} to the Lua function whose id setNotifyCallBack
 * stored. initSDK must run before any login result can arrive, since it adds the observers.
 * getLoginUrlString reads the user id and token that the login handler saved, so it carries them
 * only after a successful login.
 */
#include "account/QM_ISexySDK.h"

#include "account/AccountSettings.h"
#include "account/ZOLVDispatch.h"
#include "account/ZOLVTessaroSDK.h"
#include "account/ZOLVTessaroSDKCooperater.h"
#include "base/LKDictionary.h"
#include "base/LKNumberValue.h"
#include "base/LKString.h"
#include "platform/LKNativeNotificationCenter.h"
#include "platform/LKSystemLog.h"
#include "script/LKLuaBridge.h"
#include "script/LKLuaObjcBridge.h"
#include "script/LKLuaStack.h"
#include "script/LKLuaValue.h"
#include "script/OCandCppHelper.h"
#include "services/LKNative.h"

#include <lua.hpp>
#include <mutex>

namespace lark::account {

namespace {

// Taken during static initialization; getSDKInstance creates the adapter on its first call and
// returns the same pointer afterwards.
QM_ISexySDKImplenment* const s_sdk = getSDKInstance();

// The "func" entry as the bridge converted it: a number, or text holding one.
int callbackIdOf(LKObject* object)
{
    if (auto* text = dynamic_cast<LKString*>(object))
        return text->intValue();
    return intValueOf(object);
}

// Example: a notification named N with {code: 0, ok: true} reads "N { code = 0; ok = 1; }". A
// value that is none of integer, real or bool is read as a string.
std::string describe(const LKNativeNotification& notification)
{
    std::string text = notification.name() + " {";
    for (const auto& [key, value] : notification.userInfo()) {
        text += " " + key + " = ";
        if (const auto* integer = std::get_if<long long>(&value))
            text += std::to_string(*integer);
        else if (const auto* number = std::get_if<double>(&value))
            text += std::to_string(*number);
        else if (const auto* flag = std::get_if<bool>(&value))
            text += *flag ? "1" : "0";
        else
            text += std::get<std::string>(value);
        text += ";";
    }
    return text + " }";
}

} // namespace

QM_ISexySDKDelegate::~QM_ISexySDKDelegate() = default;

QM_ISexySDKImplenment* getSDKInstance()
{
    static QM_ISexySDKImplenment* s_instance = new QM_ISexySDK_Kelvarin();
    return s_instance;
}

void QM_ISexySDK_Kelvarin::initSDK()
{
    // -1 and the default 0 both mean no callback, since callLua ignores any id at or below zero.
    m_notifyCallbackFuncId = -1;
    m_bLogin = false;
    m_token.clear();
    LKNativeNotificationCenter* center = LKNativeNotificationCenter::defaultCenter();
    // Observers are added once, even should the host set up twice.
    bool observe = !m_observing;
    m_observing = true;
    // The init observer is added before initWithConfig, so a finish notification posted within
    // that call reaches zolvTpInitResult.
    if (observe)
        center->addObserver(kZolvTPInitDidFinishedNotification, this,
            [this](const LKNativeNotification& n) { zolvTpInitResult(n); });
    AccountSettings settings = AccountSettings::current();
    ZOLVTessaroSDKInitConfigure config;
    config.productKey = settings.productKey;
    config.productCode = settings.productCode;
    ZOLVDispatch::attachToScheduler();
    int result = ZOLVTessaroSDK::defaultInstance()->initWithConfig(config);
    // A non-zero code is only logged; initSDK carries on and still adds the other observers.
    if (result != 0)
        LKSystemLog("不能启动初始化：%d", result);
    if (observe) {
        center->addObserver(kZolvTPLoginNotification, this,
            [this](const LKNativeNotification& n) { zolvTpLoginResult(n); });
        center->addObserver(kZolvTPLogoutNotification, this,
            [this](const LKNativeNotification& n) { zolvTpLogoutResult(n); });
        center->addObserver(kZolvTPPauseOverNotification, this,
            [this](const LKNativeNotification& n) { zolvTpPauseOver(n); });
    }
}

void QM_ISexySDK_Kelvarin::login()
{
    // A non-zero code is only logged; the outcome reaches zolvTpLoginResult through the login
    // notification.
    int result = ZOLVTessaroSDK::defaultInstance()->login();
    if (result != 0)
        LKSystemLog("%d", result);
}

void QM_ISexySDK_Kelvarin::logout()
{
    int result = ZOLVTessaroSDK::defaultInstance()->logout();
    if (result != 0)
        LKSystemLog("%d", result);
}

int QM_ISexySDK_Kelvarin::get_platform()
{
    return ZOLVTessaroSDK::defaultInstance()->channelType();
}

void QM_ISexySDK_Kelvarin::open_user_center()
{
    int result = ZOLVTessaroSDK::defaultInstance()->enterUserCenter();
    if (result != 0)
        LKSystemLog("%d", result);
}

void QM_ISexySDK_Kelvarin::setNotifyCallBack(LKDictionary* info)
{
    // A missing dictionary gives 0, which clears the callback. Example: with 5 stored, a new 7
    // releases 5 and keeps 7; passing 5 again releases nothing, so the single retain stays.
    int id = info ? callbackIdOf(info->objectForKey("func")) : 0;
    // The bridge gave the function one retain for us; a replaced one is given back.
    if (m_notifyCallbackFuncId > 0 && m_notifyCallbackFuncId != id)
        LKLuaBridge::releaseLuaFunctionById(m_notifyCallbackFuncId);
    m_notifyCallbackFuncId = id;
}

std::string QM_ISexySDK_Kelvarin::escapeQueryValue(const std::string& value)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Iterating as unsigned char keeps bytes above 0x7F positive for the comparison and the
    // shifts. Example: '&' (0x26) becomes "%26", and the UTF-8 bytes C3 A9 become "%C3%A9".
    for (unsigned char c : value) {
        if (c == '%' || c == '&' || c == '=' || c == '#' || c == '+' || c == ' ' || c < 0x20 || c > 0x7E) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string QM_ISexySDK_Kelvarin::getLoginUrlString(LKDictionary*)
{
    // The dictionary argument is unused. Every text value is escaped, while channel_type is a
    // decimal number and needs no escaping. Example: a token "a+b" goes in as "a%2Bb".
    return "login_sdk?uid=" + escapeQueryValue(m_userid) + "&access_code=" + escapeQueryValue(m_token)
        + "&devid=" + escapeQueryValue(extra::LKNative::getOpenUDID())
        + "&version=" + escapeQueryValue(OCandCppHelper::getVersion())
        + "&channel_type=" + std::to_string(ZOLVTessaroSDK::defaultInstance()->channelType());
}

bool QM_ISexySDK_Kelvarin::openURL(const std::string& url, const std::string& sourceApplication, const std::string&)
{
    ZOLVTessaroSDK::defaultInstance()->openURL(url, sourceApplication);
    // Always true, whatever the SDK does with the URL.
    return true;
}

void QM_ISexySDK_Kelvarin::pausedGame()
{
    ZOLVTessaroSDK::defaultInstance()->pausedGame();
}

void QM_ISexySDK_Kelvarin::callLua(const char* event, const char* result)
{
    // The id is copied and retained for the call, so the function stays alive even if the script
    // replaces it through setNotifyCallBack while it runs.
    int id = m_notifyCallbackFuncId;
    if (id <= 0)
        return;
    LKLuaBridge::retainLuaFunctionById(id);
    LKLuaStack* stack = LKLuaBridge::getStack();
    if (stack && LKLuaBridge::pushLuaFunctionById(id) != 0) {
        lua_State* L = stack->getLuaState();
        int base = lua_gettop(L) - 2;
        LKLuaValueDict values;
        values["event"] = LKLuaValue::stringValue(event);
        values["result"] = LKLuaValue::stringValue(result);
        // The script receives one table argument, {event = ..., result = ...}.
        stack->pushLKLuaValueDict(values);
        stack->executeFunction(1);
        // The function-id table under the call.
        lua_settop(L, base);
    }
    LKLuaBridge::releaseLuaFunctionById(id);
}

void QM_ISexySDK_Kelvarin::zolvTpInitResult(const LKNativeNotification& notification)
{
    LKSystemLog("%s", describe(notification).c_str());
}

void QM_ISexySDK_Kelvarin::zolvTpLoginResult(const LKNativeNotification& notification)
{
    LKSystemLog("%s", notification.name().c_str());
    // A non-zero error code fails the login and leaves the token and user id as they were.
    if (notification.integerValue(kZolvTessaroSDKKeyError) != 0) {
        m_bLogin = false;
        callLua("login", "failed");
        return;
    }
    auto it = notification.userInfo().find("user_token");
    // user_token may come as text or as an integer; if it is missing or of another kind, the token
    // stays empty.
    m_token.clear();
    if (it != notification.userInfo().end()) {
        if (const auto* text = std::get_if<std::string>(&it->second))
            m_token = *text;
        else if (const auto* integer = std::get_if<long long>(&it->second))
            m_token = std::to_string(*integer);
    }
    ZOLVTessaroSDK* sdk = ZOLVTessaroSDK::defaultInstance();
    m_userid = sdk->userId();
    LKSystemLog("登录成功:\n用户ID:%s", m_userid.c_str());
    sdk->showToolBar(1);
    // The flag is set before the script hears of success, so is_login already answers true inside
    // the callback.
    m_bLogin = true;
    callLua("login", "success");
}

void QM_ISexySDK_Kelvarin::zolvTpLogoutResult(const LKNativeNotification& notification)
{
    // A failed logout changes nothing, and the script is not told.
    if (notification.integerValue(kZolvTessaroSDKKeyError) != 0)
        return;
    m_bLogin = false;
    callLua("logout", "success");
}

void QM_ISexySDK_Kelvarin::zolvTpPauseOver(const LKNativeNotification&)
{
    LKSystemLog("收到TessaroSDK暂停结束通知");
}

void QM_ISexySDK::initSDK()
{
    // Registration also happens at load; call_once makes every call after the first a no-op.
    registerWithBridge();
    s_sdk->initSDK();
}
void QM_ISexySDK::login() { s_sdk->login(); }
void QM_ISexySDK::logout() { s_sdk->logout(); }
bool QM_ISexySDK::is_login() { return s_sdk->is_login(); }
int QM_ISexySDK::get_platform() { return s_sdk->get_platform(); }
void QM_ISexySDK::game_login() { s_sdk->game_login(); }
void QM_ISexySDK::game_logout() { s_sdk->game_logout(); }
void QM_ISexySDK::open_user_center() { s_sdk->open_user_center(); }
void QM_ISexySDK::set_user_name(LKDictionary* info) { s_sdk->set_user_name(info); }
void QM_ISexySDK::set_token(LKDictionary* info) { s_sdk->set_token(info); }
void QM_ISexySDK::setNotifyCallBack(LKDictionary* info) { s_sdk->setNotifyCallBack(info); }
std::string QM_ISexySDK::getLoginUrlString(LKDictionary* info) { return s_sdk->getLoginUrlString(info); }
std::string QM_ISexySDK::get_user_name() { return s_sdk->get_user_name(); }
bool QM_ISexySDK::openURL(const std::string& url, const std::string& sourceApplication, const std::string& annotation)
{
    return s_sdk->openURL(url, sourceApplication, annotation);
}
void QM_ISexySDK::pausedGame() { s_sdk->pausedGame(); }

void QM_ISexySDK::registerWithBridge()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        using Arguments = std::vector<LKBridgeArgument>;
        // The letter passed with each selector is the return kind, matching the LKBridgeResult its
        // lambda builds: 'v' for nothing, 'c' for a bool, 'i' for an int and '@' for an object.
        const char* const kClass = "QM_ISexySDK";
        auto none = [kClass](const char* selector, void (*method)()) {
            LKLuaObjcBridge::registerStaticMethod(kClass, selector, 'v', [method](const Arguments&) {
                method();
                return LKBridgeResult();
            });
        };
        auto withDictionary = [kClass](const char* selector, void (*method)(LKDictionary*)) {
            LKLuaObjcBridge::registerStaticMethod(kClass, selector, 'v', [method](const Arguments& arguments) {
                // A call with no arguments passes null, which the adapter's methods take as no
                // dictionary.
                method(arguments.empty() ? nullptr : arguments[0].toDictionary());
                return LKBridgeResult();
            });
        };
        // A missing argument, or one whose toString gives null, reads as an empty string.
        auto text = [](const Arguments& arguments, size_t index) {
            LKString* string = index < arguments.size() ? arguments[index].toString() : nullptr;
            return string ? std::string(string->getCString()) : std::string();
        };
        none("initSDK", initSDK);
        none("login", login);
        none("logout", logout);
        LKLuaObjcBridge::registerStaticMethod(kClass, "is_login", 'c',
            [](const Arguments&) { return LKBridgeResult::ofBool(is_login()); });
        LKLuaObjcBridge::registerStaticMethod(kClass, "get_platform", 'i',
            [](const Arguments&) { return LKBridgeResult::ofInt(get_platform()); });
        none("game_login", game_login);
        none("game_logout", game_logout);
        none("open_user_center", open_user_center);
        withDictionary("set_user_name:", set_user_name);
        withDictionary("set_token:", set_token);
        withDictionary("setNotifyCallBack:", setNotifyCallBack);
        LKLuaObjcBridge::registerStaticMethod(kClass, "getLoginUrlString:", '@', [](const Arguments& arguments) {
            std::string url = getLoginUrlString(arguments.empty() ? nullptr : arguments[0].toDictionary());
            // The URL is wrapped in a new LKString so the bridge can return it as an object.
            return LKBridgeResult::ofObject(LKString::create(url));
        });
        LKLuaObjcBridge::registerStaticMethod(kClass, "get_user_name", '@',
            [](const Arguments&) { return LKBridgeResult::ofObject(LKString::create(get_user_name())); });
        LKLuaObjcBridge::registerStaticMethod(kClass, "openURL:sourceApplication:annotation:", 'c',
            [text](const Arguments& arguments) {
                return LKBridgeResult::ofBool(openURL(text(arguments, 0), text(arguments, 1), text(arguments, 2)));
            });
        none("pausedGame", pausedGame);
    });
}

namespace {
// Scripts may call the facade as soon as the host links it in.
const bool s_registered = (QM_ISexySDK::registerWithBridge(), true);
}

} // namespace lark::account
