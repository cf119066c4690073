#pragma once
// The device record of the account SDK, gathered once. On Linux the facts a device would report
// come from settings with Linux defaults (DeviceFacts); the device id survives a reinstall in the
// keychain stand-in of IdentityStore.

#include <string>

namespace lark::account {

// What the record is gathered from.
struct DeviceFacts {
    // The hardware machine identifier ("x86_64").
    std::string machine;
    // The platform's model text, for machines the model table does not know.
    std::string model;
    // The system's name and version ("Linux", "6.1.0-18-amd64").
    std::string systemName;
    std::string systemVersion;
    // From the locale ("en", "US").
    std::string language;
    std::string countryCode;
    // The main screen's mode in pixels (the GL view's frame), 0 without one.
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;

    // Settings keys of the persistent settings; unset ones take the Linux default: uname's machine,
    // "PC", uname's system and release, LANG, the GL view's frame size.
    static const char* const kMachineKey;
    static const char* const kModelKey;
    static const char* const kSystemNameKey;
    static const char* const kSystemVersionKey;
    static DeviceFacts fromSettings();
};

class ZOLVTsdkDevice {
public:
    static const char* const kKeychainService;
    static const char* const kKeychainEntry;
    static const char* const kPushTokenKey;

    // Gathered from DeviceFacts::fromSettings() on first use.
    static ZOLVTsdkDevice* sharedInstance();
    // A record gathered from the given facts (what sharedInstance does with the settings).
    explicit ZOLVTsdkDevice(const DeviceFacts& facts);

    int platform = 2;
    std::string deviceID;
    std::string deviceName;
    int deviceIsMobile = 0;
    std::string deviceImei;
    std::string deviceImsi;
    std::string deviceWifiMac;
    std::string deviceBluetoothMac;
    int deviceNetType = 0;
    std::string deviceIPAddress;
    float deviceScreenHeight = 0.0f;
    float deviceScreenWidth = 0.0f;
    float deviceDpi = 0.0f;
    std::string devicePushToken;
    float deviceLongitude = 0.0f;
    float deviceLatitude = 0.0f;
    std::string osName;
    long long osVersion = 0;
    // Sent as "device_state"; nothing on Linux sets it.
    int deviceState = 0;
    std::string osLanguage;
    std::string osCountryCode;
    std::string osDefaultbrowser = "safari";
    int osJavasupport = 0;
    std::string osFlashversion;

    // The model name of a machine identifier, or the model text when the table lacks it.
    static std::string modelName(const std::string& machine, const std::string& model);
    // The version text without its dots, read as an integer ("8.1.2" gives 812).
    static long long versionNumber(const std::string& version);
    // The keychain's device id, or a new one stored there.
    static std::string updateDeviceID();
    // The second up IPv4 interface's address, "" when fewer than two.
    static std::string updateDeviceIPAddress();

    // Keeps a non-empty token and stores it in the settings at once.
    void saveDevicePushToken(const std::string& token);
};

} // namespace lark::account
