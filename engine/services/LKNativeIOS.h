#pragma once
// What stands in for the platform's indicator and alert views: it keeps at most one indicator and
// one alert, logs what a device would show (centred on the GL view), records it for the host and
// the tests, and turns a press (pressButton, a hook) into the listener calls a device would make.

#include <functional>
#include <string>
#include <vector>

namespace lark {

class LKAlertViewDelegate {
public:
    virtual ~LKAlertViewDelegate();
    // The 0-based index of the pressed button.
    virtual void alertViewClickedButtonAtIndex(int buttonIndex) = 0;
};

class LKNativeIOS {
public:
    static LKNativeIOS* sharedInstance();

    struct Alert {
        std::string title;
        std::string message;
        // Index 0 is the cancel button when there is one.
        std::vector<std::string> buttons;
        bool hasCancelButton = false;
        bool shown = false;
    };

    void showActivityIndicator(int style);
    void hideActivityIndicator();
    bool isActivityIndicatorShown() const { return m_indicatorShown; }

    void createAlertView(const char* title, const char* message, const char* cancelButtonTitle);
    int addAlertButton(const char* title);
    // False (nothing shown) without an alert.
    bool showAlertViewWithLuaListener(int handler);
    bool showAlertViewWithDelegate(LKAlertViewDelegate* delegate);
    // The function takes the place of the instance as the alert's delegate.
    bool showAlertViewWithObjcDelegate(std::function<void(int)> delegate);
    void cancelAlertView();
    void removeAlertView();
    void removeAlertViewLuaListener();
    // The alert's delegate callback.
    void alertViewClickedButtonAtIndex(int buttonIndex);

    // The alert, or null.
    const Alert* alert() const { return m_hasAlert ? &m_alert : nullptr; }
    int luaListener() const { return m_luaListener; }
    // Hook: presses button i of the shown alert; false when no alert is shown or i is out of range.
    bool pressButton(int buttonIndex);

    // URLs asked to open, in order. The opener decides (default: xdg-open for http and https with a
    // display); tests set one of their own.
    using URLOpener = std::function<bool(const std::string& url)>;
    void openURL(const std::string& url);
    void setURLOpener(URLOpener opener);
    const std::vector<std::string>& openedURLs() const { return m_openedURLs; }
    int vibrations() const { return m_vibrations; }
    void vibrate();

    // Back to nothing shown, listeners released, records cleared; for tests.
    void reset();

private:
    LKNativeIOS();

    bool m_indicatorShown = false;
    bool m_hasAlert = false;
    Alert m_alert;
    LKAlertViewDelegate* m_delegate = nullptr;
    std::function<void(int)> m_platformDelegate;
    int m_luaListener = 0;
    URLOpener m_opener;
    std::vector<std::string> m_openedURLs;
    int m_vibrations = 0;
};

} // namespace lark
