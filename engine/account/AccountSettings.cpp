/*
 * Keeps one process-wide settings value, built from the build's values on first use, and reads or
 * replaces it under one mutex; current returns a copy.
 */
#include "account/AccountSettings.h"

#include <mutex>

namespace lark::account {

namespace {

std::mutex s_settingsMutex;

AccountSettings& stored()
{
    // Initialised on the first call, which always runs under s_settingsMutex.
    static AccountSettings settings = AccountSettings::fromBuild();
    return settings;
}

} // namespace

AccountSettings AccountSettings::current()
{
    std::lock_guard<std::mutex> lock(s_settingsMutex);
    return stored();
}

void AccountSettings::setCurrent(const AccountSettings& settings)
{
    std::lock_guard<std::mutex> lock(s_settingsMutex);
    stored() = settings;
}

} // namespace lark::account
