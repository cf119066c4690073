#pragma once
// The publisher's account channel SDK as the game sees it: one singleton that reads the channel
// configuration, reports the device, and forwards every account operation to the channel adapter
// it finds by the class name "ZOLVTessaroChannel", mapping the channel's codes to SDK result codes
// (0 success, -100 not offered by the channel). Main thread.

#include "account/ZOLVTessaroSDKTypes.h"

#include <functional>
#include <optional>
#include <string>

namespace lark::account {

class ZOLVChannel;

class ZOLVTessaroSDK {
public:
    static ZOLVTessaroSDK* defaultInstance();

    // Reads "Channel.plist" from the bundle, sends the device report, and sets the channel up. When
    // the file cannot be read it logs why, posts the init notification with "error" -21 and answers
    // -21, leaving the channel as it was.
    int initWithConfig(const ZOLVTessaroSDKInitConfigure& config);
    // The same with the configuration file's bytes given.
    int initWithConfigBytes(const ZOLVTessaroSDKInitConfigure& config, const std::optional<std::string>& bytes);

    std::string SDKVersion() const { return "1.0.5"; }
    std::string channelName() const;
    std::string channelVersion() const;
    int channelType() const;
    int login();
    int logout();
    void isLogined(const std::function<void(bool)>& block);
    std::string userId() const;
    std::string userNick() const;
    void updateRoleInfoWith(const ZOLVTessaroSDKGameRoleInfo& roleInfo);
    int enterUserCenter();
    int enterBBS();
    int enterCustomerCenter() { return -100; }
    int showToolBar(int place);
    int hideToolBar();
    void setAutoRotation(bool autoRotate);
    void setChannelOrientation(unsigned) {}
    int pausedGame();
    int openURL(const std::string& url, const std::string& sourceApplication);
    bool isFunctionSupported(const std::string& selector) const;
    bool isFunctionTypeSupported(int type) const;
    void TpSetDebugMode() {}

    // DES of the bytes under the key's first 8 bytes; null when the cipher fails.
    static std::optional<std::string> DES128DecryptData(const std::string& data, const std::string& key);

private:
    ZOLVTessaroSDK();
    static ZOLVChannel* channel();
    // -100 when the channel does not offer the selector, else 0 or -1.
    static int optionalForward(const char* selector, const std::function<int(ZOLVChannel*)>& call);
};

} // namespace lark::account
