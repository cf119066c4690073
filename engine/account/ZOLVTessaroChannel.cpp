/*
 * Adapts the app store's account SDK to the channel interface. ZOLVTessaroChannel's operations
 * forward to AppStoreAccountSDK's singleton, while the cooperater singleton holds configuration,
 * user and session state and, as the store SDK's delegate, turns its callbacks into the kZolvTchn
 * notifications. initWithDictionary must run first, since it fills the configuration and hands the
 * cooperater to the store SDK through setUp. Every notification goes out through
 * postChannelNotification with "error" forced to 0, and the SDK cooperater re-posts them under its
 * own names.
 */
#include "account/ZOLVTessaroChannel.h"

#include "account/AccountSettings.h"
#include "account/ZOLVExtensions.h"
#include "platform/LKNativeNotificationCenter.h"
#include "platform/PlistValue.h"

#include <mutex>

namespace lark::account {

const char* const kZolvTchnInitDidFinishedNotification = "kZolvTchnInitDidFinishedNotification";
const char* const kZolvTchnLoginNotification = "kZolvTchnLoginNotification";
const char* const kZolvTchnLogoutNotification = "kZolvTchnLogoutNotification";
const char* const kZolvTchnPauseDidExitNotification = "kZolvTchnPauseDidExitNotification";
const char* const kZolvTchnLeavedNotification = "kZolvTchnLeavedNotification";

namespace {

// Takes the user info by value so it can stamp "error" as 0, overwriting any "error" the caller
// supplied, before posting under the given name.
void postChannelNotification(const char* name, LKUserInfo userInfo)
{
    userInfo["error"] = 0LL;
    LKNativeNotificationCenter::defaultCenter()->postNotification(name, userInfo);
}

} // namespace

ZOLVTessaroChannelCooperater* ZOLVTessaroChannelCooperater::defaultCooperater()
{
    // Created once under call_once and never deleted, so the returned pointer stays valid for the
    // life of the process; the channel's getters read their state through it.
    static std::once_flag s_once;
    static ZOLVTessaroChannelCooperater* s_instance = nullptr;
    std::call_once(s_once, [] { s_instance = new ZOLVTessaroChannelCooperater(); });
    return s_instance;
}

// The user dictionary starts empty and is only ever reassigned, never replaced, so userDict() can
// always dereference it.
ZOLVTessaroChannelCooperater::ZOLVTessaroChannelCooperater()
    : m_userDict(std::make_unique<PlistValue>(PlistValue::dictionary()))
{
}

ZOLVTessaroChannelCooperater::~ZOLVTessaroChannelCooperater() = default;

const PlistValue& ZOLVTessaroChannelCooperater::userDict() const
{
    return *m_userDict;
}

// Clears first, so a non-dictionary argument leaves an empty dictionary rather than the previous
// user's entries; a dictionary is copied entry by entry in its index order.
void ZOLVTessaroChannelCooperater::setUserDict(const PlistValue& dict)
{
    *m_userDict = PlistValue::dictionary();
    if (!dict.isDictionary())
        return;
    for (size_t i = 0; i < dict.count(); ++i)
        m_userDict->append(dict.keyAt(i), dict.itemAt(i));
}

// Reassigns the held dictionary instead of resetting the pointer, keeping m_userDict non-null.
void ZOLVTessaroChannelCooperater::reset()
{
    m_isLogin = false;
    m_channelCfg = ZOLVTessaroChannelInitConfigure();
    m_userId.clear();
    m_userNick.clear();
    m_sessionId.clear();
    *m_userDict = PlistValue::dictionary();
}

void ZOLVTessaroChannelCooperater::postLoginSuccessNoty()
{
    // Carries the session id stored by loginSucceeded and an empty "userId"; the id reaches the
    // channel later through updateUserId, once the server check succeeds.
    postChannelNotification(kZolvTchnLoginNotification,
        { { "msg", std::string("login success") }, { "sessionId", m_sessionId }, { "userId", std::string() } });
}

void ZOLVTessaroChannelCooperater::postLogoutNoty()
{
    postChannelNotification(kZolvTchnLogoutNotification, { { "msg", std::string("logout") } });
}

void ZOLVTessaroChannelCooperater::postPauseOverNoty()
{
    postChannelNotification(kZolvTchnPauseDidExitNotification, { { "msg", std::string("pause did exit") } });
}

void ZOLVTessaroChannelCooperater::postLeavePageNoty()
{
    postChannelNotification(kZolvTchnLeavedNotification, { { "msg", std::string("leave channel platform") } });
}

// Ignores its argument: every channel code maps to 0.
int ZOLVTessaroChannelCooperater::handleErrorCode(int)
{
    return 0;
}

int ZOLVTessaroChannelCooperater::noneError()
{
    return 0;
}

int ZOLVTessaroChannelCooperater::channelToolBarPlaceToSdkToolBarPlace(int)
{
    return 0;
}

// Maps configuration bits to a mask: bit 1 gives 2, bit 2 gives 8, bit 4 gives 4, bit 8 gives 16.
// With none of the low four bits set the result is 30. For example 5 gives 2 | 4 = 6, and 16 gives
// 30 because only a higher bit is set.
unsigned ZOLVTessaroChannelCooperater::intValueToInterfaceOrientationMask(long long value)
{
    if ((value & 15) == 0)
        return 30;
    unsigned mask = 0;
    if (value & 1)
        mask |= 2;
    if (value & 2)
        mask |= 8;
    if (value & 4)
        mask |= 4;
    if (value & 8)
        mask |= 16;
    return mask;
}

// Only the single-bit masks 2, 16 and 4 get their own answers; any other mask, including combined
// ones such as 6, gives 3.
int ZOLVTessaroChannelCooperater::interfaceOrientationMaskToInterfaceOrientation(unsigned mask)
{
    switch (mask) {
    case 2:
        return 1;
    case 16:
        return 4;
    case 4:
        return 2;
    default:
        return 3;
    }
}

// Stores the token as the session id and answers the store SDK with true before posting, so the
// login notification carries the new session id.
void ZOLVTessaroChannelCooperater::loginSucceeded(const std::string& token, const std::function<void(bool)>& reply)
{
    m_sessionId = token;
    if (reply)
        reply(true);
    postLoginSuccessNoty();
}

void ZOLVTessaroChannelCooperater::centerClosed()
{
    // The centre comes back until somebody logs in.
    AppStoreAccountSDK* store = AppStoreAccountSDK::sharedInstance();
    if (store->loginState() == 0)
        store->showCenter();
}

void ZOLVTessaroChannelCooperater::loggedOff()
{
    postLogoutNoty();
}

ZOLVTessaroChannel* ZOLVTessaroChannel::defaultChannel()
{
    static std::once_flag s_once;
    static ZOLVTessaroChannel* s_instance = nullptr;
    std::call_once(s_once, [] { s_instance = new ZOLVTessaroChannel(); });
    return s_instance;
}

// Registers a factory that returns the singleton, so every lookup by name shares the one instance.
void ZOLVTessaroChannel::registerInRegistry()
{
    ZOLVChannel::registerChannel("ZOLVTessaroChannel", [] { return defaultChannel(); });
}

// Creates the cooperater up front so its state exists before any channel call.
ZOLVTessaroChannel::ZOLVTessaroChannel()
{
    ZOLVTessaroChannelCooperater::defaultCooperater();
}

bool ZOLVTessaroChannel::offers(const std::string& selector) const
{
    return selector == "enterUserCenter";
}

std::string ZOLVTessaroChannel::channelName() const
{
    return AccountSettings::current().channelName;
}

// Fills the cooperater's configuration from "appid", "appkey", "appscheme", "checklevel",
// "orientation" and "autorotate", then sets the store SDK up with the cooperater as delegate. It
// always posts the init notification with error 0 and returns 0.
int ZOLVTessaroChannel::initWithDictionary(const PlistValue& config)
{
    ZOLVTessaroChannelCooperater* cooperater = ZOLVTessaroChannelCooperater::defaultCooperater();
    ZOLVTessaroChannelInitConfigure& cfg = cooperater->channelCfg();
    cfg.appId = platformStringValue(config.find("appid"));
    cfg.appKey = platformStringValue(config.find("appkey"));
    cfg.appScheme = platformStringValue(config.find("appscheme"));
    cfg.versionCheckLevel = static_cast<int>(platformIntegerValue(config.find("checklevel")));
    cfg.orientation = ZOLVTessaroChannelCooperater::intValueToInterfaceOrientationMask(
        platformIntegerValue(config.find("orientation")));
    cfg.autoRotate = plistBoolValue(config.find("autorotate"));

    AppStoreAccountSDK* store = AppStoreAccountSDK::sharedInstance();
    // The app id string is wrapped in a PlistValue so platformIntegerValue can turn it into the
    // integer that setUp takes.
    PlistValue appId = PlistValue::string(cfg.appId);
    store->setUp(cooperater, platformIntegerValue(&appId), cfg.appKey);
    // Passes true only when the mask has neither 8 nor 16 set: orientation 2 gives true,
    // orientation 30 gives false.
    store->setOrientationMaskType((cfg.orientation & 24) == 0);
    postChannelNotification(kZolvTchnInitDidFinishedNotification, { { "msg", std::string("channel sdk init success") } });
    return 0;
}

// Starts the store SDK and shows its centre, and answers 0 whatever happens there.
int ZOLVTessaroChannel::login()
{
    AppStoreAccountSDK* store = AppStoreAccountSDK::sharedInstance();
    store->start();
    store->showCenter();
    return 0;
}

int ZOLVTessaroChannel::logout()
{
    AppStoreAccountSDK::sharedInstance()->logout();
    return 0;
}

int ZOLVTessaroChannel::isLogined(const std::function<void(bool)>& block)
{
    // Reports true only for login state 1. Without a block nothing is reported, and 0 is returned
    // either way.
    if (block)
        block(AppStoreAccountSDK::sharedInstance()->loginState() == 1);
    return 0;
}

// Same as login: starts the store SDK and shows the centre.
int ZOLVTessaroChannel::enterUserCenter()
{
    return login();
}

std::string ZOLVTessaroChannel::userId() const
{
    return ZOLVTessaroChannelCooperater::defaultCooperater()->userId();
}

std::string ZOLVTessaroChannel::userNick() const
{
    return ZOLVTessaroChannelCooperater::defaultCooperater()->userNick();
}

std::string ZOLVTessaroChannel::sessionId() const
{
    return ZOLVTessaroChannelCooperater::defaultCooperater()->sessionId();
}

void ZOLVTessaroChannel::updateUserId(const std::string& userId)
{
    ZOLVTessaroChannelCooperater::defaultCooperater()->setUserId(userId);
}

void ZOLVTessaroChannel::updateUserNick(const std::string& userNick)
{
    ZOLVTessaroChannelCooperater::defaultCooperater()->setUserNick(userNick);
}

void ZOLVTessaroChannel::updateUserDict(const PlistValue& userDict)
{
    ZOLVTessaroChannelCooperater::defaultCooperater()->setUserDict(userDict);
}

std::string ZOLVTessaroChannel::appId() const
{
    return ZOLVTessaroChannelCooperater::defaultCooperater()->channelCfg().appId;
}

std::string ZOLVTessaroChannel::appKey() const
{
    return ZOLVTessaroChannelCooperater::defaultCooperater()->channelCfg().appKey;
}

unsigned ZOLVTessaroChannel::channelOrientation() const
{
    return ZOLVTessaroChannelCooperater::defaultCooperater()->channelCfg().orientation;
}

} // namespace lark::account
