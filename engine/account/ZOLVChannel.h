#pragma once
// The channel adapter as the account SDK sees it, and the registry where the SDK finds it by class
// name. A channel declares the optional operations it offers ("pause", "enterUserCenter",
// "enterBBS", "openURL:sourceApplication:", "showToolBar:", "hideToolBar", "setAutoRotation:"):
// the SDK forwards those only to a channel that offers them. Integer results are channel codes,
// 0 for success.

#include <functional>
#include <string>

namespace lark {
class PlistValue;
}

namespace lark::account {

class ZOLVChannel {
public:
    virtual ~ZOLVChannel();

    // Whether the channel offers the optional operation of that selector.
    virtual bool offers(const std::string& selector) const = 0;

    virtual std::string channelName() const = 0;
    virtual std::string channelVersion() const = 0;
    virtual std::string channelCode() const = 0;
    virtual std::string frameworkVersion() const = 0;
    virtual std::string appName() const = 0;

    virtual int initWithDictionary(const PlistValue& config) = 0;
    virtual int login() = 0;
    virtual int logout() = 0;
    virtual int isLogined(const std::function<void(bool)>& block) = 0;

    virtual std::string userId() const = 0;
    virtual std::string userNick() const = 0;
    virtual std::string sessionId() const = 0;
    virtual void updateUserId(const std::string& userId) = 0;
    virtual void updateUserNick(const std::string& userNick) = 0;
    virtual void updateUserDict(const PlistValue& userDict) = 0;

    // The optional operations; a channel overrides those it offers.
    virtual int pause();
    virtual int enterUserCenter();
    virtual int enterBBS();
    virtual int openURL(const std::string& url, const std::string& sourceApplication);
    virtual int showToolBar(int place);
    virtual int hideToolBar();
    virtual void setAutoRotation(bool autoRotate);

    // The registry: the default channel of a class name, made on first use, or null.
    using Factory = std::function<ZOLVChannel*()>;
    static void registerChannel(const std::string& className, Factory defaultChannel);
    static ZOLVChannel* named(const std::string& className);
};

} // namespace lark::account
