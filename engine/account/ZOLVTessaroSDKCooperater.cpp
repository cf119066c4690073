/*
 * Bridges the channel's notifications to the SDK's own. The singleton subscribes to the five
 * kZolvTchn names when first created and re-posts each under a kZolvTP name, mapping error codes.
 * A successful channel login is not passed on directly: it first goes to the account server's
 * login check. Only the reply decides between a success that carries the server's user data and a
 * failure that logs the channel out. The kZolvTessaroSDK names are aliases of the kZolvTP ones.
 */
#include "account/ZOLVTessaroSDKCooperater.h"

#include "account/ZOLVChannel.h"
#include "account/ZOLVExtensions.h"
#include "account/ZOLVNetInterfaceManager.h"
#include "account/ZOLVTessaroChannel.h"
#include "platform/LKNativeNotificationCenter.h"
#include "platform/PlistValue.h"

#include <mutex>

namespace lark::account {

const char* const kZolvTPInitDidFinishedNotification = "kZolvTPInitDidFinishedNotification";
const char* const kZolvTPLoginNotification = "kZolvTPLoginNotification";
const char* const kZolvTPLogoutNotification = "kZolvTPLogoutNotification";
const char* const kZolvTPLeavedNotification = "kZolvTPLeavedNotification";
const char* const kZolvTPPauseOverNotification = "kZolvTPPauseOverNotification";
// The aliases share the same string, so observers of either name receive the same notification.
const char* const kZolvTessaroSDKNotiInitDidFinished = kZolvTPInitDidFinishedNotification;
const char* const kZolvTessaroSDKNotiLogin = kZolvTPLoginNotification;
const char* const kZolvTessaroSDKNotiLogout = kZolvTPLogoutNotification;
const char* const kZolvTessaroSDKNotiPauseOver = kZolvTPPauseOverNotification;
const char* const kZolvTessaroSDKKeyError = "error";

namespace {

// Looked up on each call, so a channel registered later is still found.
ZOLVChannel* channel()
{
    return ZOLVChannel::named("ZOLVTessaroChannel");
}

void post(const char* name, const LKUserInfo& userInfo)
{
    LKNativeNotificationCenter::defaultCenter()->postNotification(name, userInfo);
}

// A reply entry as a user-info value: strings and numbers keep their kind.
bool userInfoValue(const PlistValue* value, LKUserInfoValue& out)
{
    if (!value)
        return false;
    switch (value->type()) {
    case PlistValue::Type::String:
        out = value->text();
        return true;
    case PlistValue::Type::Integer:
        out = static_cast<long long>(value->integerValue());
        return true;
    case PlistValue::Type::Real:
        out = value->realValue();
        return true;
    case PlistValue::Type::Boolean:
        out = value->boolValue();
        return true;
    default:
        return false;
    }
}

} // namespace

ZOLVTessaroSDKCooperater* ZOLVTessaroSDKCooperater::defaultCooperater()
{
    static std::once_flag s_once;
    static ZOLVTessaroSDKCooperater* s_instance = nullptr;
    // Subscriptions are made inside call_once, so they happen exactly once and before any caller
    // gets the instance.
    std::call_once(s_once, [] {
        s_instance = new ZOLVTessaroSDKCooperater();
        s_instance->addChannelPlatformNotifications();
    });
    return s_instance;
}

ZOLVTessaroSDKCooperater::ZOLVTessaroSDKCooperater()
    : m_channelConfig(std::make_shared<PlistValue>(PlistValue::dictionary()))
{
}

const PlistValue& ZOLVTessaroSDKCooperater::channelConfig() const
{
    return *m_channelConfig;
}

void ZOLVTessaroSDKCooperater::setChannelConfig(const PlistValue& config)
{
    *m_channelConfig = config;
}

// Each observer captures this; the singleton is never deleted, so the captures stay valid.
void ZOLVTessaroSDKCooperater::addChannelPlatformNotifications()
{
    LKNativeNotificationCenter* center = LKNativeNotificationCenter::defaultCenter();
    center->addObserver(kZolvTchnInitDidFinishedNotification, this,
        [this](const LKNativeNotification& n) { channelPlatformInitResult(n); });
    center->addObserver(kZolvTchnLoginNotification, this,
        [this](const LKNativeNotification& n) { channelPlatformLoginResult(n); });
    center->addObserver(kZolvTchnLogoutNotification, this,
        [this](const LKNativeNotification& n) { channelPlatformLogoutResult(n); });
    center->addObserver(kZolvTchnLeavedNotification, this,
        [this](const LKNativeNotification& n) { channelPlatformLeavedResult(n); });
    center->addObserver(kZolvTchnPauseDidExitNotification, this,
        [this](const LKNativeNotification& n) { channelPlatformPauseOverResult(n); });
}

// Maps channel codes to SDK codes: 0 stays 0, -22 gives -302, -20 and -21 give -301, -4 gives -10,
// -3 gives -2, and anything else gives -1.
int ZOLVTessaroSDKCooperater::handleErrorCode(int code)
{
    switch (code) {
    case 0:
        return 0;
    case -22:
        return -302;
    case -21:
    case -20:
        return -301;
    case -4:
        return -10;
    case -3:
        return -2;
    default:
        return -1;
    }
}

void ZOLVTessaroSDKCooperater::channelPlatformInitResult(const LKNativeNotification& notification)
{
    // Any non-zero channel error, whatever its value, is reported as -21.
    long long error = notification.integerValue("error");
    post(kZolvTPInitDidFinishedNotification,
        { { "error", error != 0 ? -21LL : 0LL }, { "msg", std::string("init finish") } });
}

void ZOLVTessaroSDKCooperater::channelPlatformLoginResult(const LKNativeNotification& notification)
{
    long long code = notification.integerValue("error");
    // Values outside int range are replaced by 1, which maps to -1, instead of being truncated.
    int mapped = handleErrorCode(code < INT32_MIN || code > INT32_MAX ? 1 : static_cast<int>(code));
    if (code != 0) {
        post(kZolvTPLoginNotification, { { "error", static_cast<long long>(mapped) }, { "msg", std::string("login fail") } });
        return;
    }
    ZOLVChannel* ch = channel();
    // Sends the channel's current id, nick and session id for checking; with no channel each is
    // empty.
    JsonFields fields = {
        { "uid", ch ? ch->userId() : std::string() },
        { "user_name", ch ? ch->userNick() : std::string() },
        { "token", ch ? ch->sessionId() : std::string() },
    };
    // The completion runs on the main thread, with a null reply when no server answered, which
    // readLoginReply treats as failure.
    ZOLVNetInterfaceManager::sharedInstance()->loginCheckInterfaceWithInfo(fields, [this](const PlistValue* reply) {
        ZOLVChannel* ch = channel();
        LKUserInfo userInfo = { { "error", 0LL }, { "msg", std::string("login success") } };
        PlistValue data;
        if (readLoginReply(reply, userInfo, data)) {
            if (ch) {
                ch->updateUserId(platformStringValue(data.find("uid")));
                ch->updateUserNick(platformStringValue(data.find("user_name")));
                ch->updateUserDict(data);
            }
            m_isLogout = false;
        } else {
            // A failed check is posted as -3 as it stands, not mapped through handleErrorCode, and
            // the channel is logged out.
            userInfo["error"] = -3LL;
            userInfo["msg"] = std::string("login fail");
            if (ch)
                ch->logout();
        }
        post(kZolvTPLoginNotification, userInfo);
    });
}

bool ZOLVTessaroSDKCooperater::readLoginReply(const PlistValue* reply, LKUserInfo& userInfo, PlistValue& data)
{
    // Succeeds only when the reply exists and its "result" reads as true.
    if (!reply || !plistBoolValue(reply->find("result")))
        return false;
    const PlistValue* found = reply->find("data");
    // A missing or non-dictionary "data" becomes an empty dictionary, so the channel's id and nick
    // are then updated from absent entries.
    data = found && found->isDictionary() ? *found : PlistValue::dictionary();
    // Only scalar values are copied into the notification. The channel receives "user_token" only
    // as part of the whole dictionary.
    for (const char* key : { "uid", "user_name", "user_token" }) {
        LKUserInfoValue value;
        if (userInfoValue(data.find(key), value))
            userInfo[key] = value;
    }
    return true;
}

void ZOLVTessaroSDKCooperater::channelPlatformLogoutResult(const LKNativeNotification&)
{
    // The flag is set before posting, so observers already see the logged-out state.
    m_isLogout = true;
    post(kZolvTPLogoutNotification, { { "error", 0LL }, { "msg", std::string("logout") } });
}

void ZOLVTessaroSDKCooperater::channelPlatformLeavedResult(const LKNativeNotification& notification)
{
    // Forwarded unchanged, including the "error" of 0 that the channel stamped.
    post(kZolvTPLeavedNotification, notification.userInfo());
}

void ZOLVTessaroSDKCooperater::channelPlatformPauseOverResult(const LKNativeNotification& notification)
{
    post(kZolvTPPauseOverNotification, notification.userInfo());
}

} // namespace lark::account
