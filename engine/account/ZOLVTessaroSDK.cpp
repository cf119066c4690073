/*
 * Implements the game-facing SDK singleton by forwarding to whatever channel is registered under
 * "ZOLVTessaroChannel", registering the linked store channel on first construction if that name is
 * free. initWithConfig reads Channel.plist from the bundle, decodes it with the settings' config
 * key, starts the account server interface and passes the dictionary to the channel. A failure is
 * reported both as the return value -21 and as an init notification. Optional operations go
 * through optionalForward, which checks offers() and folds channel results to 0, -1 or -100.
 */
#include "account/ZOLVTessaroSDK.h"

#include "account/AccountSettings.h"
#include "account/ZOLVChannel.h"
#include "account/ZOLVChannelConfig.h"
#include "account/ZOLVExtensions.h"
#include "account/ZOLVNetInterfaceManager.h"
#include "account/ZOLVTessaroChannel.h"
#include "account/ZOLVTessaroSDKCooperater.h"
#include "base/LKFileUtils.h"
#include "platform/LKNativeNotificationCenter.h"
#include "platform/LKSystemLog.h"
#include "platform/PlistValue.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/stat.h>

namespace lark::account {

namespace {

// Upper bound on Channel.plist's size: 1 << 20 is 1,048,576 bytes.
constexpr size_t kMaxConfigBytes = 1 << 20;

// Empty when the path cannot be resolved, the entry is not a regular file, it exceeds
// kMaxConfigBytes, or it cannot be opened; otherwise the whole file as raw bytes.
std::optional<std::string> readBundleConfig()
{
    std::string path = LKFileUtils::sharedFileUtils()->getFullPathForDirectoryAndFilename("", "Channel.plist");
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)
        || static_cast<size_t>(info.st_size) > kMaxConfigBytes)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

ZOLVTessaroSDK* ZOLVTessaroSDK::defaultInstance()
{
    static std::once_flag s_once;
    static ZOLVTessaroSDK* s_instance = nullptr;
    std::call_once(s_once, [] { s_instance = new ZOLVTessaroSDK(); });
    return s_instance;
}

// Registers only while the name is free, so an existing registration under that name takes
// precedence. Creating the SDK cooperater here also subscribes it to the channel's notifications.
ZOLVTessaroSDK::ZOLVTessaroSDK()
{
    // No channel framework is loaded at run time: the channel linked in is found by its name.
    if (!ZOLVChannel::named("ZOLVTessaroChannel"))
        ZOLVTessaroChannel::registerInRegistry();
    ZOLVTessaroSDKCooperater::defaultCooperater();
}

ZOLVChannel* ZOLVTessaroSDK::channel()
{
    return ZOLVChannel::named("ZOLVTessaroChannel");
}

int ZOLVTessaroSDK::initWithConfig(const ZOLVTessaroSDKInitConfigure& config)
{
    return initWithConfigBytes(config, readBundleConfig());
}

int ZOLVTessaroSDK::initWithConfigBytes(
    const ZOLVTessaroSDKInitConfigure& config, const std::optional<std::string>& bytes)
{
    ZOLVTessaroSDKCooperater* cooperater = ZOLVTessaroSDKCooperater::defaultCooperater();
    // The platform configuration is stored before the file is checked, so it is kept even when
    // init fails.
    cooperater->setPlatformCfg(config);
    PlistValue dictionary = PlistValue::dictionary();
    std::string error;
    // A read failure that sets no error text falls through with an empty dictionary, and init
    // carries on with it.
    if (!bytes)
        error = "it is missing";
    else if (!readChannelConfig(*bytes, AccountSettings::current().configKey, dictionary, error))
        dictionary = PlistValue::dictionary();
    // On error the channel and the stored channel configuration stay as they were; the
    // notification goes out under the cooperater's init name.
    if (!error.empty()) {
        LKSystemLog("the channel configuration Channel.plist cannot be read: %s", error.c_str());
        LKNativeNotificationCenter::defaultCenter()->postNotification(
            kZolvTPInitDidFinishedNotification, { { "error", -21LL }, { "msg", std::string("init finish") } });
        return -21;
    }
    // The reply to the init request is ignored.
    ZOLVNetInterfaceManager::sharedInstance()->initInterface([](const PlistValue*) {});
    // The configuration is stored before the channel initialises. The channel's own result is not
    // checked, and the answer is always the no-error code.
    cooperater->setChannelConfig(dictionary);
    ZOLVChannel* ch = channel();
    if (ch)
        ch->initWithDictionary(dictionary);
    LKSystemLog("TessaroSDK版本:%s,渠道SDK版本%s", SDKVersion().c_str(), channelVersion().c_str());
    return ZOLVTessaroSDKCooperater::noneError();
}

std::string ZOLVTessaroSDK::channelName() const
{
    ZOLVChannel* ch = channel();
    return ch ? ch->channelName() : std::string();
}

std::string ZOLVTessaroSDK::channelVersion() const
{
    ZOLVChannel* ch = channel();
    return ch ? ch->channelVersion() : std::string();
}

int ZOLVTessaroSDK::channelType() const
{
    ZOLVChannel* ch = channel();
    // Parses the channel code string through platformIntegerValue; with no channel an empty string
    // is parsed.
    PlistValue code = PlistValue::string(ch ? ch->channelCode() : std::string());
    return static_cast<int>(platformIntegerValue(&code));
}

int ZOLVTessaroSDK::login()
{
    ZOLVChannel* ch = channel();
    // Answers -100 without a channel. Otherwise the channel's code is mapped, for example -21
    // becomes -301 and -3 becomes -2.
    return ch ? ZOLVTessaroSDKCooperater::handleErrorCode(ch->login()) : -100;
}

int ZOLVTessaroSDK::logout()
{
    ZOLVChannel* ch = channel();
    return ch ? ZOLVTessaroSDKCooperater::handleErrorCode(ch->logout()) : -100;
}

void ZOLVTessaroSDK::isLogined(const std::function<void(bool)>& block)
{
    if (ZOLVChannel* ch = channel())
        ch->isLogined(block);
}

std::string ZOLVTessaroSDK::userId() const
{
    ZOLVChannel* ch = channel();
    return ch ? ch->userId() : std::string();
}

std::string ZOLVTessaroSDK::userNick() const
{
    ZOLVChannel* ch = channel();
    if (!ch)
        return std::string();
    std::string nick = ch->userNick();
    // Falls back to the user id when the nick is empty.
    return nick.empty() ? ch->userId() : nick;
}

void ZOLVTessaroSDK::updateRoleInfoWith(const ZOLVTessaroSDKGameRoleInfo& roleInfo)
{
    // The server's reply is discarded.
    ZOLVNetInterfaceManager::sharedInstance()->roleUpdateWithUID(userId(), userNick(), roleInfo, [](const PlistValue*) {});
}

int ZOLVTessaroSDK::optionalForward(const char* selector, const std::function<int(ZOLVChannel*)>& call)
{
    ZOLVChannel* ch = channel();
    if (!ch || !ch->offers(selector))
        return -100;
    // Collapses every non-zero channel result to -1, unlike login and logout, which map codes
    // through handleErrorCode.
    return call(ch) == 0 ? 0 : -1;
}

int ZOLVTessaroSDK::enterUserCenter()
{
    return optionalForward("enterUserCenter", [](ZOLVChannel* ch) { return ch->enterUserCenter(); });
}

int ZOLVTessaroSDK::enterBBS()
{
    return optionalForward("enterBBS", [](ZOLVChannel* ch) { return ch->enterBBS(); });
}

int ZOLVTessaroSDK::showToolBar(int place)
{
    return optionalForward("showToolBar:", [place](ZOLVChannel* ch) { return ch->showToolBar(place); });
}

int ZOLVTessaroSDK::hideToolBar()
{
    return optionalForward("hideToolBar", [](ZOLVChannel* ch) { return ch->hideToolBar(); });
}

void ZOLVTessaroSDK::setAutoRotation(bool autoRotate)
{
    ZOLVChannel* ch = channel();
    // Does nothing, and reports nothing, when the channel lacks the operation.
    if (ch && ch->offers("setAutoRotation:"))
        ch->setAutoRotation(autoRotate);
}

int ZOLVTessaroSDK::pausedGame()
{
    return optionalForward("pause", [](ZOLVChannel* ch) { return ch->pause(); });
}

int ZOLVTessaroSDK::openURL(const std::string& url, const std::string& sourceApplication)
{
    return optionalForward("openURL:sourceApplication:",
        [&](ZOLVChannel* ch) { return ch->openURL(url, sourceApplication); });
}

bool ZOLVTessaroSDK::isFunctionSupported(const std::string& selector) const
{
    // These selectors are reported as supported even when no channel is registered.
    static const char* const kAlways[] = { "channelName", "channelVersion", "channelType", "initWithConfig:",
        "channelAppId", "channelAppKey", "appName", "login", "logout", "isLogined:", "userId", "userNick",
        "updateRoleInfoWith:", "setChannelOrientation:" };
    for (const char* name : kAlways) {
        if (selector == name)
            return true;
    }
    // Each pair maps the SDK selector to the channel selector it depends on; for example
    // "pausedGame" asks the channel about "pause".
    static const char* const kOptional[][2] = { { "pausedGame", "pause" }, { "enterUserCenter", "enterUserCenter" },
        { "enterBBS", "enterBBS" }, { "openURL:sourceApplication:", "openURL:sourceApplication:" },
        { "showToolBar:", "showToolBar:" }, { "hideToolBar", "hideToolBar" } };
    ZOLVChannel* ch = channel();
    for (const auto& pair : kOptional) {
        if (selector == pair[0])
            return ch && ch->offers(pair[1]);
    }
    return false;
}

// Types 1 to 6 index kSelectors. For the store channel only type 2, "enterUserCenter", is offered.
bool ZOLVTessaroSDK::isFunctionTypeSupported(int type) const
{
    static const char* const kSelectors[] = { "pause", "enterUserCenter", "enterBBS", "openURL:sourceApplication:",
        "showToolBar:", "hideToolBar" };
    if (type < 1 || type > 6)
        return false;
    ZOLVChannel* ch = channel();
    return ch && ch->offers(kSelectors[type - 1]);
}

std::optional<std::string> ZOLVTessaroSDK::DES128DecryptData(const std::string& data, const std::string& key)
{
    return des128Decrypt(data, key);
}

} // namespace lark::account
