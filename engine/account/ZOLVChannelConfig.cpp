/*
 * Produces the channel dictionary from the raw file bytes along one of two paths. A property list
 * that parses as a dictionary holding "appid" is taken as it is. Anything else is deciphered with
 * configKey, parsed, and unwrapped through KeyedArchive to its top "config" object. Both paths
 * then share one check for the two required keys.
 */
#include "account/ZOLVChannelConfig.h"

#include "account/KeyedArchive.h"
#include "account/ZOLVExtensions.h"
#include "platform/PlistValue.h"

namespace lark::account {

bool readChannelConfig(const std::string& bytes, const std::string& configKey, PlistValue& out, std::string& error)
{
    PlistValue plain;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // If the plain parse fails, or yields a dictionary without "appid", the code falls through to
    // the cipher path. So a plain dictionary missing only "appid" is reported as undecipherable or
    // as not an archive, never as missing "appid".
    if (PlistValue::parse(data, bytes.size(), plain) && plain.isDictionary() && plain.find("appid")) {
        out = std::move(plain);
    } else {
        std::optional<std::string> archiveBytes = des128Decrypt(bytes, configKey);
        if (!archiveBytes) {
            error = "it cannot be deciphered";
            return false;
        }
        PlistValue archive;
        const auto* archiveData = reinterpret_cast<const unsigned char*>(archiveBytes->data());
        if (!PlistValue::parse(archiveData, archiveBytes->size(), archive)) {
            error = "its plain text is not a keyed archive";
            return false;
        }
        PlistValue config;
        if (!KeyedArchive::decodeTop(archive, "config", config, error))
            return false;
        if (!config.isDictionary()) {
            error = "its \"config\" is not a dictionary";
            return false;
        }
        out = std::move(config);
    }
    // This check also runs after the plain path, where "appid" is already known to exist, so only
    // "appkey" can fail there. In either path out has already been overwritten when false is
    // returned.
    for (const char* key : { "appid", "appkey" }) {
        if (!out.find(key)) {
            error = std::string("it has no \"") + key + "\"";
            return false;
        }
    }
    return true;
}

} // namespace lark::account
