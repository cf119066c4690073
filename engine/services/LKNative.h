#pragma once
// Native services for the scripts: the activity indicator, one alert whose button presses come back
// to a Lua function, opening a URL, the device's name and identifier, vibration. Main thread.

#include <string>

namespace lark::extra {

class LKNative {
public:
    static void showActivityIndicator();
    static void hideActivityIndicator();

    // Null title or message count as ""; a null cancel title gives no cancel button. Ignored while
    // an alert exists.
    static void createAlert(const char* title, const char* message, const char* cancelButtonTitle);
    // The new button's index, or 0 without an alert; a null title gives "Button".
    static int addAlertButton(const char* buttonTitle);
    // Shows the alert; a press calls the handler once with {action = "clicked", buttonIndex = i + 1}
    // and releases it. Without an alert the handler is released at once.
    static void showAlertLua(int handler);
    static void cancelAlert();

    // Opens http and https URLs with the desktop's opener when a display exists; a null URL does
    // nothing, other schemes are refused.
    static void openURL(const char* url);
    // Always "": there is no input dialog.
    static std::string getInputText(const char* title, const char* message, const char* defaultValue);
    // The identifier shared between the user's applications.
    static std::string getOpenUDID();
    // The setting "LarkDeviceName", by default the host name.
    static std::string getDeviceName();
    static void vibrate();

    static const char* const kDeviceNameKey;
};

} // namespace lark::extra
