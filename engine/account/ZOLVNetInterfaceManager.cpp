/*
 * Builds, signs and sends the account server's requests. The singleton gathers device and channel
 * fields once, at construction, into a common field set. Each operation merges its own fields over
 * a fresh copy of that set stamped with the current time, encrypts them into a form body, and
 * posts it from a worker. The worker tries the configured servers in turn, starting at a rotation
 * index shared by all requests, until one returns a dictionary. The completion gets that
 * dictionary, or null, on the main thread. The server list sits behind the Shared block's mutex,
 * and the rotation index is an atomic member that workers read and advance.
 */
#include "account/ZOLVNetInterfaceManager.h"

#include "account/AccountSettings.h"
#include "account/ZOLVChannel.h"
#include "account/ZOLVDispatch.h"
#include "account/ZOLVNetInterface.h"
#include "account/ZOLVTessaroSDK.h"
#include "account/ZOLVTessaroSDKCooperater.h"
#include "account/ZOLVTessaroSDKTypes.h"
#include "account/ZOLVTsdkDevice.h"
#include "net/CurlSetup.h"
#include "platform/LKSystemLog.h"
#include "platform/PlistValue.h"

#include <chrono>
#include <cstdlib>
#include <mutex>

namespace lark::account {

struct ZOLVNetInterfaceManager::Shared {
    std::mutex mutex;
    std::vector<std::string> urls;
};

namespace {

long long nowMilliseconds()
{
    // This is wall-clock milliseconds since the epoch, computed through double seconds and
    // truncated.
    double seconds = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return static_cast<long long>(seconds * 1000.0);
}

} // namespace

ZOLVNetInterfaceManager* ZOLVNetInterfaceManager::sharedInstance()
{
    static std::once_flag s_once;
    static ZOLVNetInterfaceManager* s_instance = nullptr;
    // The instance is created once under call_once and never deleted, so workers can keep a
    // pointer into it.
    std::call_once(s_once, [] { s_instance = new ZOLVNetInterfaceManager(); });
    return s_instance;
}

ZOLVNetInterfaceManager::ZOLVNetInterfaceManager()
    : m_shared(std::make_shared<Shared>())
    , m_clock(nowMilliseconds)
{
    // The engine's libcurl set-up runs before any transfer this manager makes.
    net::CurlSetup::start();
    // The channel the common fields describe is found through the SDK's registry.
    ZOLVTessaroSDK::defaultInstance();
    AccountSettings settings = AccountSettings::current();
    m_shared->urls = settings.serverUrls;
    if (settings.allowsPlainHTTP)
        LKSystemLog("the account server may be reached over plain http: its traffic can be read and changed on the way");

    ZOLVTsdkDevice* device = ZOLVTsdkDevice::sharedInstance();
    // The session id hashes the device id, "_" and a std::rand value; device id D with rand 1234
    // hashes "D_1234".
    m_sessionId = md5String(device->deviceID + "_" + std::to_string(std::labs(static_cast<long>(std::rand()))));
    ZOLVChannel* channel = ZOLVChannel::named("ZOLVTessaroChannel");
    // The channel code is wrapped as a string so platformIntegerValue takes its leading digits:
    // "1001" gives 1001, while a missing channel or a non-numeric code gives 0.
    PlistValue code = PlistValue::string(channel ? channel->channelCode() : std::string());
    m_publicDict = {
        { "channel_code", platformIntegerValue(&code) },
        { "platform", 1LL },
        { "device_id", device->deviceID },
        { "session_id", m_sessionId },
        { "sdk_v", std::string("1.0.5") },
        { "sdk_sub_v", channel ? channel->frameworkVersion() : std::string() },
        { "channel_sdk_v", channel ? channel->channelVersion() : std::string() },
        { "product_v", std::string() },
        { "device_os", device->osName },
        { "device_os_v", device->osVersion },
        { "device_name", device->deviceName },
        { "debug", true },
        { "screen_height", static_cast<double>(device->deviceScreenHeight) },
        { "screen_width", static_cast<double>(device->deviceScreenWidth) },
        { "dpi", static_cast<double>(device->deviceDpi) },
        { "net_type", 1LL },
    };
}

JsonFields ZOLVNetInterfaceManager::publicDict()
{
    // "time" is rewritten in the stored set on every call, so a set installed by setPublicDict
    // also gets a current stamp.
    m_publicDict["time"] = m_clock();
    return m_publicDict;
}

void ZOLVNetInterfaceManager::setPublicDict(const JsonFields& fields)
{
    m_publicDict = fields;
}

void ZOLVNetInterfaceManager::setClock(Clock clock)
{
    // A null clock restores the wall clock instead of leaving m_clock empty.
    m_clock = clock ? std::move(clock) : Clock(nowMilliseconds);
}

void ZOLVNetInterfaceManager::setServerUrls(const std::vector<std::string>& urls)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->urls = urls;
    // Replacing the list resets rotation to the first server; the index is changed under the same
    // lock as the list.
    m_serverIndex = 0;
}

std::vector<std::string> ZOLVNetInterfaceManager::serverUrls() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->urls;
}

std::string ZOLVNetInterfaceManager::requestBody(
    const JsonFields& fields, const std::string& productCode, const std::string& productKey)
{
    // The body is "json_data=<escaped Base64 cipher text>&product_code=<code>&sign=<md5>". The MD5
    // covers the form plus "&" and the product key, so the key enters the signature but never the
    // body.
    std::string encrypted = urlEncodeFromBase64StrOfDES128Encrypt(jsonString(fields), productKey);
    std::string form = "json_data=" + encrypted + "&product_code=" + productCode;
    std::string sign = md5String(form + "&" + productKey);
    return form + "&sign=" + sign;
}

void ZOLVNetInterfaceManager::initInterface(Completion completion)
{
    ZOLVTsdkDevice* device = ZOLVTsdkDevice::sharedInstance();
    JsonFields fields = {
        { "os_language", device->osLanguage },
        { "country_code", device->osCountryCode },
        { "ismobiledevice", static_cast<long long>(device->deviceIsMobile) },
        { "imei", device->deviceImei },
        { "imsi", device->deviceImsi },
        { "wifimac", device->deviceWifiMac },
        { "bluetooth_mac", device->deviceBluetoothMac },
        { "push_token", device->devicePushToken },
        { "device_state", static_cast<long long>(device->deviceState) },
    };
    send("/v1/api/init", fields, std::move(completion));
}

void ZOLVNetInterfaceManager::loginCheckInterfaceWithInfo(const JsonFields& info, Completion completion)
{
    send("/v2/users/checklogin", info, std::move(completion));
}

void ZOLVNetInterfaceManager::roleUpdateWithUID(const std::string& uid, const std::string& name,
    const ZOLVTessaroSDKGameRoleInfo& roleInfo, Completion completion)
{
    JsonFields fields = {
        { "uid", uid },
        { "user_name", name },
        { "server_name", roleInfo.serverName },
        { "game_role_name", roleInfo.gameRoleName },
        { "game_role_id", roleInfo.gameRoleID },
        { "game_role_balance", roleInfo.gameUserBalance },
        { "vip_level", roleInfo.vipLevel },
        { "game_role_level", roleInfo.gameUserLevel },
        { "party_name", roleInfo.partyName },
    };
    send("/v1/users/updateGameRoleInfo", fields, std::move(completion));
}

void ZOLVNetInterfaceManager::send(const std::string& path, const JsonFields& operationFields, Completion completion)
{
    JsonFields fields = publicDict();
    // An operation field replaces a common field of the same key, including "time".
    for (const auto& [key, value] : operationFields)
        fields[key] = value;
    const ZOLVTessaroSDKInitConfigure& cfg = ZOLVTessaroSDKCooperater::defaultCooperater()->platformCfg();
    requestUrlInterface(path, requestBody(fields, cfg.productCode, cfg.productKey), "POST", std::move(completion));
}

void ZOLVNetInterfaceManager::requestUrlInterface(
    const std::string& path, const std::string& param, const std::string& method, Completion completion)
{
    // The list is copied at send time; a later setServerUrls does not affect a request already
    // sent.
    std::vector<std::string> urls = serverUrls();
    bool allowsHttp = AccountSettings::current().allowsPlainHTTP;
    auto security = std::make_shared<net::TransferSecurity>(net::TransferSecurity::fromSettings(!allowsHttp));
    // The raw pointer stays valid because the singleton is never destroyed.
    auto* index = &m_serverIndex;
    ZOLVDispatch::runInBackground([urls, path, param, method, security, index, completion]() {
        std::shared_ptr<PlistValue> reply;
        size_t count = urls.size();
        // An empty list makes no attempt and completes with null.
        for (size_t attempt = 0; attempt < count && !reply; ++attempt) {
            // The index is read afresh on each attempt, so concurrent requests share what others
            // learned about failing servers.
            unsigned current = index->load() % static_cast<unsigned>(count);
            reply = ZOLVNetInterface::addSyncHttpRequest(urls[current] + path, param, method, *security);
            if (!reply) {
                unsigned next = (current + 1) % static_cast<unsigned>(count);
                // The index advances only if no other request has moved it meanwhile, so two
                // requests failing on the same server advance it once. With three servers, a
                // failure at index 1 moves it to 2, and a failure there moves it to 0.
                index->compare_exchange_strong(current, next);
            }
        }
        ZOLVDispatch::postToMain([reply, completion]() {
            if (completion)
                completion(reply.get());
        });
    });
}

} // namespace lark::account
