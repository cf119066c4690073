/*
 * Holds application-wide strings in static members, and reads the version from user defaults.
 */
#include "script/OCandCppHelper.h"

#include "platform/LKUserDefault.h"

namespace lark {

std::string OCandCppHelper::m_strUniString;
std::string OCandCppHelper::m_strProductName;
std::string OCandCppHelper::m_strProjectID;
std::string OCandCppHelper::m_strDeviceTocken;

std::string OCandCppHelper::getVersion()
{
    return LKUserDefault::sharedUserDefault()->getStringForKey("CFBundleShortVersionString");
}

void OCandCppHelper::setDeviceTocken(const char* deviceToken)
{
    // A null token is stored as the empty string.
    m_strDeviceTocken = deviceToken ? deviceToken : "";
}

} // namespace lark
