/*
 * Gathers the device record once. sharedInstance builds DeviceFacts from the persistent settings,
 * with uname, LANG and the GL view's frame as defaults, and hands them to the constructor. The
 * constructor turns the facts into the record's fields. It also takes the device id from
 * IdentityStore's keychain, the network type from ZOLVTsdkNetWorkUtil and the push token from the
 * settings. saveDevicePushToken is the one path that changes the record afterwards: it updates the
 * field and writes the token back under the same settings key.
 */
#include "account/ZOLVTsdkDevice.h"

#include "account/IdentityStore.h"
#include "account/ZOLVTsdkNetWorkUtil.h"
#include "platform/LKEGLView.h"
#include "platform/LKUserDefault.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <map>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/utsname.h>
#include <vector>

namespace lark::account {

const char* const DeviceFacts::kMachineKey = "LarkDeviceMachine";
const char* const DeviceFacts::kModelKey = "LarkDeviceModel";
const char* const DeviceFacts::kSystemNameKey = "LarkDeviceSystemName";
const char* const DeviceFacts::kSystemVersionKey = "LarkDeviceSystemVersion";

const char* const ZOLVTsdkDevice::kKeychainService = "com.dovatrel.sdk.vendor";
const char* const ZOLVTsdkDevice::kKeychainEntry = "com.dovatrel.sdk.idfv";
const char* const ZOLVTsdkDevice::kPushTokenKey = "KEY_PUSH_TOKEN_KEY";

// Each settings key wins over its Linux default, so a value stored under kModelKey replaces "PC"
// even on a machine the model table knows.
DeviceFacts DeviceFacts::fromSettings()
{
    DeviceFacts facts;
    struct utsname names;
    // uname's result is not checked. The zeroing makes its fields empty strings if it fails, so
    // the machine, system name and version defaults are then empty.
    std::memset(&names, 0, sizeof names);
    uname(&names);
    LKUserDefault* settings = LKUserDefault::sharedUserDefault();
    facts.machine = settings->getStringForKey(kMachineKey, names.machine);
    facts.model = settings->getStringForKey(kModelKey, "PC");
    facts.systemName = settings->getStringForKey(kSystemNameKey, names.sysname);
    facts.systemVersion = settings->getStringForKey(kSystemVersionKey, names.release);
    // "en_US.UTF-8" gives "en" and "US".
    const char* lang = std::getenv("LANG");
    std::string locale = lang ? lang : "";
    // Drops the codeset and modifier: "de_DE@euro" leaves "de_DE". An unset LANG leaves "", and
    // both language and country stay empty.
    locale = locale.substr(0, locale.find_first_of(".@"));
    size_t underscore = locale.find('_');
    facts.language = locale.substr(0, underscore);
    // The C and POSIX locales name no language; "C.UTF-8" is first cut to "C" and is cleared here
    // too.
    if (facts.language == "C" || facts.language == "POSIX")
        facts.language.clear();
    // A locale without an underscore, such as "fr", gives a language and an empty country code.
    if (underscore != std::string::npos)
        facts.countryCode = locale.substr(underscore + 1);
    const LKSize& frame = LKEGLView::sharedOpenGLView()->getFrameSize();
    facts.screenWidth = frame.width;
    facts.screenHeight = frame.height;
    return facts;
}

// The record is made on the first call from any thread, exactly once, and is never deleted; later
// calls share the same fields.
ZOLVTsdkDevice* ZOLVTsdkDevice::sharedInstance()
{
    static std::once_flag s_once;
    static ZOLVTsdkDevice* s_instance = nullptr;
    std::call_once(s_once, [] { s_instance = new ZOLVTsdkDevice(DeviceFacts::fromSettings()); });
    return s_instance;
}

ZOLVTsdkDevice::ZOLVTsdkDevice(const DeviceFacts& facts)
{
    deviceID = updateDeviceID();
    deviceName = modelName(facts.machine, facts.model);
    // Only names containing "iPhone" count as mobile. iPods, iPads and an unknown machine whose
    // model text is "PC" give 0, and so does "x86_64", which the table maps to "Simulator".
    deviceIsMobile = deviceName.find("iPhone") != std::string::npos ? 1 : 0;
    // The Wi-Fi address is reported empty from system version 6 on, which the stand-in always takes.
    deviceWifiMac = std::string();
    int netType = ZOLVTsdkNetWorkUtil::sharedInstance()->networkType();
    // Cellular without a carrier (Linux has none) stays 2.
    deviceNetType = netType;
    deviceIPAddress = updateDeviceIPAddress();
    deviceScreenHeight = facts.screenHeight;
    deviceScreenWidth = facts.screenWidth;
    // Empty until saveDevicePushToken has stored a token in an earlier or the current run.
    devicePushToken = LKUserDefault::sharedUserDefault()->getStringForKey(kPushTokenKey, std::string());
    osName = facts.systemName;
    // Linux's release "6.1.0-18-amd64" gives 610: digits are read until the '-' stops the number.
    osVersion = versionNumber(facts.systemVersion);
    osLanguage = facts.language;
    osCountryCode = facts.countryCode;
}

// An exact lookup of the machine identifier: "iPhone3,2" gives "iPhone 4", while "aarch64" is not
// in the table and gives the model text.
std::string ZOLVTsdkDevice::modelName(const std::string& machine, const std::string& model)
{
    static const std::map<std::string, const char*> kModels = {
        { "iPhone1,1", "iPhone 1G" },
        { "iPhone1,2", "iPhone 3G" },
        { "iPhone2,1", "iPhone 3GS" },
        { "iPhone3,1", "iPhone 4" },
        { "iPhone3,2", "iPhone 4" },
        { "iPhone4,1", "iPhone 4S" },
        { "iPhone5,1", "iPhone 5" },
        { "iPhone5,2", "iPhone 5" },
        { "iPhone6,1", "iPhone 5s" },
        { "iPhone6,2", "iPhone 5s" },
        { "iPod1,1", "iPod Touch 1G" },
        { "iPod2,1", "iPod Touch 2G" },
        { "iPod3,1", "iPod Touch 3G" },
        { "iPod4,1", "iPod Touch 4G" },
        { "iPod5,1", "iPod 5" },
        { "iPod5,2", "iPod 5" },
        { "iPad1,1", "iPad" },
        { "iPad2,1", "iPad 2" },
        { "iPad2,2", "iPad 2" },
        { "iPad2,3", "iPad 2" },
        { "iPad2,5", "iPad 2" },
        { "iPad3,1", "iPad 3" },
        { "i386", "Simulator" },
        { "x86_64", "Simulator" },
    };
    auto it = kModels.find(machine);
    return it != kModels.end() ? it->second : model;
}

// Dots are skipped and any other non-digit ends the number, so "10.0" and "1.0.0" both give 100,
// and empty text gives 0.
long long ZOLVTsdkDevice::versionNumber(const std::string& version)
{
    long long number = 0;
    for (char c : version) {
        if (c == '.')
            continue;
        if (c < '0' || c > '9')
            break;
        // Once the number passes 10^14 no further digit is taken, so at most 15 digits are read
        // and the result stays far inside long long.
        if (number > 100000000000000LL)
            break;
        number = number * 10 + (c - '0');
    }
    return number;
}

// A stored non-empty id is reused across runs. A new id is written only when it is non-empty, so
// an empty UUID is returned but the next call tries again.
std::string ZOLVTsdkDevice::updateDeviceID()
{
    std::optional<std::string> stored = IdentityStore::readKeychainItem(kKeychainService, kKeychainEntry);
    if (stored && !stored->empty())
        return *stored;
    // The identifier for the vendor of system version 6 and later: a new UUID.
    std::string id = IdentityStore::makeUUID();
    if (!id.empty())
        IdentityStore::writeKeychainItem(kKeychainService, kKeychainEntry, id);
    return id;
}

// Takes the first IPv4 entry of each run of equally named interfaces. Alias names such as "eth0:1"
// count as "eth0". Collection stops after 32 addresses.
std::string ZOLVTsdkDevice::updateDeviceIPAddress()
{
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::string();
    std::vector<std::string> addresses;
    std::string previous;
    for (struct ifaddrs* entry = list; entry && addresses.size() < 32; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name)
            continue;
        std::string name = entry->ifa_name;
        name = name.substr(0, name.find(':'));
        if (name == previous)
            continue;
        // The name is remembered before the up check, so a down first entry also hides later
        // entries of the same interface.
        previous = name;
        if (!(entry->ifa_flags & IFF_UP))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const struct sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
            addresses.push_back(text);
    }
    // The addresses were copied into strings above, so they outlive the list.
    freeifaddrs(list);
    return addresses.size() >= 2 ? addresses[1] : std::string();
}

// An empty token is ignored and leaves the previous one in place. The flush writes the settings at
// once, so the token survives a crash before the next save.
void ZOLVTsdkDevice::saveDevicePushToken(const std::string& token)
{
    if (token.empty())
        return;
    devicePushToken = token;
    LKUserDefault* settings = LKUserDefault::sharedUserDefault();
    settings->setStringForKey(kPushTokenKey, token);
    settings->flush();
}

} // namespace lark::account
