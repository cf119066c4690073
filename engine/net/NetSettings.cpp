/*
 * Reads each network setting from the shared persistent settings under its key at the time of the
 * call. When the stored value is missing or unusable, it falls back to a built-in default. All
 * numeric settings go through one range check, so a zero, negative, infinite, NaN or too large
 * value yields the default.
 */
#include "net/NetSettings.h"

#include "platform/LKUserDefault.h"

#include <cmath>

namespace lark::net {

const char* const NetSettings::kExtraCAFileKey = "LarkNetExtraCAFile";
const char* const NetSettings::kResolveTimeoutKey = "LarkNetResolveTimeout";
const char* const NetSettings::kUpdateAllowsPlainHTTPKey = "LarkUpdateAllowPlainHTTP";
const char* const NetSettings::kUpdateLowSpeedLimitKey = "LarkUpdateLowSpeedLimit";
const char* const NetSettings::kUpdateLowSpeedTimeKey = "LarkUpdateLowSpeedTime";
const char* const NetSettings::kUpdateMaxEntryBytesKey = "LarkUpdateMaxEntryBytes";
const char* const NetSettings::kUpdateMaxTotalBytesKey = "LarkUpdateMaxTotalBytes";
const char* const NetSettings::kWebSocketMaxMessageBytesKey = "LarkWebSocketMaxMessageBytes";

namespace {

LKUserDefault* settings()
{
    return LKUserDefault::sharedUserDefault();
}

// A stored number, or the default when it is missing, not a number or out of range.
double positive(const char* key, double defaultValue, double largest)
{
    double value = settings()->getDoubleForKey(key, defaultValue);
    // For example, a stored 0 or -5 gives defaultValue, as does 5000 for the resolve time-out,
    // whose largest is 3600; 3600 itself passes.
    return std::isfinite(value) && value > 0 && value <= largest ? value : defaultValue;
}

} // namespace

std::string NetSettings::extraCAFile()
{
    return settings()->getStringForKey(kExtraCAFileKey);
}

double NetSettings::resolveTimeout()
{
    return positive(kResolveTimeoutKey, 2.0, 3600.0);
}

bool NetSettings::updateAllowsPlainHTTP()
{
    return settings()->getBoolForKey(kUpdateAllowsPlainHTTPKey, false);
}

long NetSettings::updateLowSpeedLimit()
{
    // The conversion to long truncates toward zero, so a stored 1.9 bytes a second becomes 1.
    return static_cast<long>(positive(kUpdateLowSpeedLimitKey, 1.0, 1e12));
}

long NetSettings::updateLowSpeedTime()
{
    return static_cast<long>(positive(kUpdateLowSpeedTimeKey, 60.0, 86400.0));
}

uint64_t NetSettings::updateMaxEntryBytes()
{
    // The default is 256 MiB; the 1e18 ceiling keeps the value inside uint64_t when it is
    // converted.
    return static_cast<uint64_t>(positive(kUpdateMaxEntryBytesKey, 256.0 * 1024 * 1024, 1e18));
}

uint64_t NetSettings::updateMaxTotalBytes()
{
    return static_cast<uint64_t>(positive(kUpdateMaxTotalBytesKey, 1024.0 * 1024 * 1024, 1e18));
}

uint64_t NetSettings::webSocketMaxMessageBytes()
{
    // A received message's length is an int on its way to scripts.
    return static_cast<uint64_t>(positive(kWebSocketMaxMessageBytesKey, 16.0 * 1024 * 1024, 2147483646.0));
}

} // namespace lark::net
