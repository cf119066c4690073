#pragma once
// Application-wide strings for native code.

#include <string>

namespace lark {

class OCandCppHelper {
public:
    // The application's short version, kept in the setting "CFBundleShortVersionString".
    static std::string getVersion();
    static void setDeviceTocken(const char* deviceToken);

    static std::string m_strUniString;
    static std::string m_strProductName;
    static std::string m_strProjectID;
    static std::string m_strDeviceTocken;
};

} // namespace lark
