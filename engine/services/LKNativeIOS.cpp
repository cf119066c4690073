/*
 * Backs the native calls with one lazily created instance that draws nothing: the indicator and
 * the alert are kept as flags and records and logged, and a press fed in through pressButton
 * reaches the alert's listener. Showing the alert with a Lua handler or with a C++ delegate clears
 * the other. A platform function leaves both set but takes the presses made through pressButton.
 * Every way an alert ends goes through removeAlertView, which also releases the Lua handler. URL
 * requests are recorded and handed to a replaceable opener.
 */
#include "services/LKNativeIOS.h"

#include "platform/LKEGLView.h"
#include "platform/LKSystemLog.h"
#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"
#include "script/LKLuaValue.h"

#include <cstdlib>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

extern char** environ;

namespace lark {

namespace {

bool hasDisplay()
{
    // A variable that is set but empty counts as no display; either an X11 or a Wayland display is
    // enough.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && x11[0]) || (wayland && wayland[0]);
}

bool isWebURL(const std::string& url)
{
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

// The desktop's opener, given the URL as one argument (never through a shell).
bool openWithDesktop(const std::string& url)
{
    if (!isWebURL(url)) {
        LKSystemLog("openURL: only http and https URLs are opened");
        return false;
    }
    if (!hasDisplay())
        return false;
    // posix_spawnp takes mutable char* arguments, so the name and the URL are copied into strings
    // that must outlive the call.
    std::string program = "xdg-open";
    std::string argument = url;
    char* arguments[] = { &program[0], &argument[0], nullptr };
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, arguments, environ) != 0)
        return false;
    // xdg-open hands the URL on and ends at once.
    int status = 0;
    // Waiting reaps the child; only a normal exit with status 0 counts as opened.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

LKAlertViewDelegate::~LKAlertViewDelegate() = default;

LKNativeIOS* LKNativeIOS::sharedInstance()
{
    // Created on first use and never deleted.
    static LKNativeIOS* s_instance = new LKNativeIOS();
    return s_instance;
}

LKNativeIOS::LKNativeIOS()
    : m_opener(openWithDesktop)
{
}

void LKNativeIOS::showActivityIndicator(int style)
{
    if (m_indicatorShown)
        return;
    m_indicatorShown = true;
    const LKSize& frame = LKEGLView::sharedOpenGLView()->getFrameSize();
    LKSystemLog("activity indicator (style %d) shown at (%g, %g)", style, frame.width / 2, frame.height / 2);
}

void LKNativeIOS::hideActivityIndicator()
{
    if (!m_indicatorShown)
        return;
    m_indicatorShown = false;
    LKSystemLog("activity indicator hidden");
}

void LKNativeIOS::createAlertView(const char* title, const char* message, const char* cancelButtonTitle)
{
    if (m_hasAlert)
        return;
    // A second create is ignored rather than replacing the alert; otherwise the record starts from
    // empty.
    m_hasAlert = true;
    m_alert = Alert();
    m_alert.title = title ? title : "";
    m_alert.message = message ? message : "";
    if (cancelButtonTitle) {
        // The cancel button takes index 0, so added buttons then start at 1.
        m_alert.hasCancelButton = true;
        m_alert.buttons.push_back(cancelButtonTitle);
    }
}

int LKNativeIOS::addAlertButton(const char* title)
{
    if (!m_hasAlert)
        return 0;
    m_alert.buttons.push_back(title ? title : "Button");
    // The index counts the cancel button; with one, the first added button returns 1.
    return static_cast<int>(m_alert.buttons.size()) - 1;
}

bool LKNativeIOS::showAlertViewWithLuaListener(int handler)
{
    if (!m_hasAlert)
        return false;
    // A different handler releases the old one first; showing again with the same handler keeps it
    // registered.
    if (m_luaListener != handler)
        removeAlertViewLuaListener();
    m_luaListener = handler;
    m_delegate = nullptr;
    m_platformDelegate = nullptr;
    m_alert.shown = true;
    const LKSize& frame = LKEGLView::sharedOpenGLView()->getFrameSize();
    LKSystemLog("alert \"%s\" shown at (%g, %g) with %zu buttons", m_alert.title.c_str(), frame.width / 2,
        frame.height / 2, m_alert.buttons.size());
    return true;
}

bool LKNativeIOS::showAlertViewWithDelegate(LKAlertViewDelegate* delegate)
{
    if (!m_hasAlert)
        return false;
    m_delegate = delegate;
    m_platformDelegate = nullptr;
    removeAlertViewLuaListener();
    m_alert.shown = true;
    LKSystemLog("alert \"%s\" shown with %zu buttons", m_alert.title.c_str(), m_alert.buttons.size());
    return true;
}

bool LKNativeIOS::showAlertViewWithObjcDelegate(std::function<void(int)> delegate)
{
    if (!m_hasAlert)
        return false;
    // The Lua listener and the C++ delegate stay set, but pressButton sends presses to this
    // function alone.
    m_platformDelegate = std::move(delegate);
    m_alert.shown = true;
    LKSystemLog("alert \"%s\" shown with %zu buttons", m_alert.title.c_str(), m_alert.buttons.size());
    return true;
}

void LKNativeIOS::cancelAlertView()
{
    if (!m_hasAlert)
        return;
    LKSystemLog("alert \"%s\" dismissed", m_alert.title.c_str());
    removeAlertView();
}

void LKNativeIOS::removeAlertView()
{
    if (!m_hasAlert)
        return;
    m_hasAlert = false;
    m_alert = Alert();
    m_platformDelegate = nullptr;
    removeAlertViewLuaListener();
    m_delegate = nullptr;
}

void LKNativeIOS::removeAlertViewLuaListener()
{
    if (m_luaListener == 0)
        return;
    // The member is cleared before the engine call, so a re-entrant call finds 0 and returns.
    int handler = m_luaListener;
    m_luaListener = 0;
    if (LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine())
        engine->removeScriptHandler(handler);
}

void LKNativeIOS::alertViewClickedButtonAtIndex(int buttonIndex)
{
    // The delegate gets the 0-based index and the Lua listener a 1-based one: press 0 arrives as
    // buttonIndex 1.
    if (m_delegate)
        m_delegate->alertViewClickedButtonAtIndex(buttonIndex);
    if (m_luaListener) {
        auto* engine = dynamic_cast<LKLuaEngine*>(LKScriptEngineManager::sharedManager()->getScriptEngine());
        if (engine) {
            LKLuaStack* stack = engine->getLuaStack();
            LKLuaValueDict event;
            event["action"] = LKLuaValue::stringValue("clicked");
            event["buttonIndex"] = LKLuaValue::intValue(buttonIndex + 1);
            stack->pushLKLuaValueDict(event);
            stack->executeFunctionByHandler(m_luaListener, 1);
            stack->clean();
        }
    }
    // Ending the alert after the callbacks releases the Lua handler, so a listener is called for
    // one press at most.
    removeAlertView();
}

bool LKNativeIOS::pressButton(int buttonIndex)
{
    // An alert that exists but was never shown takes no presses.
    if (!m_hasAlert || !m_alert.shown || buttonIndex < 0 || buttonIndex >= static_cast<int>(m_alert.buttons.size()))
        return false;
    if (m_platformDelegate) {
        // The platform delegate took the instance's place: the presses go to it alone.
        std::function<void(int)> delegate = m_platformDelegate;
        removeAlertView();
        delegate(buttonIndex);
        return true;
    }
    alertViewClickedButtonAtIndex(buttonIndex);
    return true;
}

void LKNativeIOS::openURL(const std::string& url)
{
    // Every request is recorded, including ones the opener refuses; the opener's result is
    // ignored.
    m_openedURLs.push_back(url);
    if (m_opener)
        m_opener(url);
}

void LKNativeIOS::setURLOpener(URLOpener opener)
{
    // A null opener restores the desktop default, so m_opener is not left empty.
    m_opener = opener ? std::move(opener) : URLOpener(openWithDesktop);
}

void LKNativeIOS::vibrate()
{
    ++m_vibrations;
    LKSystemLog("vibrate (system sound 4095)");
}

void LKNativeIOS::reset()
{
    hideActivityIndicator();
    removeAlertView();
    m_openedURLs.clear();
    m_vibrations = 0;
}

} // namespace lark
