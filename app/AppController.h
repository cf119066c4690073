#pragma once
// The host's application controller: it checks the bundle and hands it to the file layer, opens the
// window or the off-screen surface with the GL view, runs the shared application and the main run
// loop until the run is over, saves the screenshot and ends the director.

#include "HostOptions.h"

#include <cstddef>
#include <memory>
#include <string>

namespace lark {
class EAGLView;
class LKClock;
} // namespace lark

namespace lark::host {

class ActivationReport;
class TouchScript;

class AppController {
public:
    explicit AppController(const HostOptions& options);
    ~AppController();

    // The exit status: 0 after a clean run, 1 when something could not be opened or written, or an
    // off-screen run could not start its game (a window goes on). The reason is printed.
    int run();

    // Ends the run after the frame being drawn and stops the Lua code running now (the scripts run
    // no more); safe from a signal handler.
    static void requestQuit();

    // The platform registered the program for push notifications: the token is kept as text for
    // the scripts. It is not written to the log.
    void didRegisterForRemoteNotificationsWithDeviceToken(const unsigned char* token, size_t length);
    const std::string& deviceToken() const { return m_deviceToken; }

    // The system asks the program to open a URL: the account facade gets it; the answer is true.
    bool openURL(const std::string& url, const std::string& sourceApplication, const std::string& annotation);

    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

private:
    bool openBundle();
    bool openSurface();
    bool wantsWindow() const;
    void handleEvents();
    bool saveScreenshot();
    void endDirector();

    HostOptions m_options;
    std::unique_ptr<LKClock> m_clock;
    std::unique_ptr<EAGLView> m_view;
    std::unique_ptr<TouchScript> m_touchScript;
    std::unique_ptr<ActivationReport> m_activationReport;
    int64_t m_startTime = 0;
    bool m_started = false;
    std::string m_deviceToken;
};

} // namespace lark::host
