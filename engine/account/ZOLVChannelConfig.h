#pragma once
// Reads the channel configuration file ("Channel.plist"): either a property-list dictionary with
// "appid", used as it is, or DES cipher text (the configuration key) of a keyed archive whose object
// under "config" is the dictionary. Either way the dictionary must hold "appid" and "appkey". The
// bytes are untrusted.

#include <string>

namespace lark {
class PlistValue;
}

namespace lark::account {

// False with the reason in error (never the key or the contents).
bool readChannelConfig(const std::string& bytes, const std::string& configKey, PlistValue& out, std::string& error);

} // namespace lark::account
