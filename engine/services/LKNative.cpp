/*
 * Forwards each script-facing native call to the shared LKNativeIOS instance, which holds the
 * indicator, alert and URL state. The device identifier comes from the identity store and the
 * device name from the user defaults. An alert needs createAlert, then any addAlertButton calls,
 * then showAlertLua. A handler that cannot be attached is released here, so it does not stay
 * registered with the script engine.
 */
#include "services/LKNative.h"

#include "account/IdentityStore.h"
#include "platform/LKUserDefault.h"
#include "scene/LKScriptSupport.h"
#include "services/LKNativeIOS.h"

#include <unistd.h>

namespace lark::extra {

const char* const LKNative::kDeviceNameKey = "LarkDeviceName";

void LKNative::showActivityIndicator()
{
    // The large white style.
    LKNativeIOS::sharedInstance()->showActivityIndicator(0);
}

void LKNative::hideActivityIndicator()
{
    LKNativeIOS::sharedInstance()->hideActivityIndicator();
}

void LKNative::createAlert(const char* title, const char* message, const char* cancelButtonTitle)
{
    LKNativeIOS::sharedInstance()->createAlertView(title, message, cancelButtonTitle);
}

int LKNative::addAlertButton(const char* buttonTitle)
{
    return LKNativeIOS::sharedInstance()->addAlertButton(buttonTitle);
}

void LKNative::showAlertLua(int handler)
{
    if (LKNativeIOS::sharedInstance()->showAlertViewWithLuaListener(handler))
        return;
    // Never to be called: the handler goes at once.
    if (handler != 0) {
        if (LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(handler);
    }
}

void LKNative::cancelAlert()
{
    LKNativeIOS::sharedInstance()->cancelAlertView();
}

void LKNative::openURL(const char* url)
{
    if (!url)
        return;
    LKNativeIOS::sharedInstance()->openURL(url);
}

std::string LKNative::getInputText(const char*, const char*, const char*)
{
    return std::string();
}

std::string LKNative::getOpenUDID()
{
    return account::IdentityStore::openUDID();
}

std::string LKNative::getDeviceName()
{
    char host[256] = {};
    // One byte is held back from the zeroed buffer, so the name stays zero-terminated even when
    // truncated. On failure the fallback becomes the empty string.
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    return LKUserDefault::sharedUserDefault()->getStringForKey(kDeviceNameKey, host);
}

void LKNative::vibrate()
{
    LKNativeIOS::sharedInstance()->vibrate();
}

} // namespace lark::extra
