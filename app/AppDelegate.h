#pragma once
// The program's engine application: it brings the game up once the surface view exists and turns
// the trips to the background and back into director and notification-centre events.

#include "platform/LKApplication.h"

class AppDelegate : public lark::LKApplication {
public:
    AppDelegate() = default;
    ~AppDelegate() override;

    // Gives the director the GL view, the 2D projection and a frame every 1/60 s, installs the
    // resource search paths and runs an empty scene. Always true.
    bool applicationDidFinishLaunching() override;
    // Stops drawing, pauses the director and posts "APP_ENTER_BACKGROUND_EVENT".
    void applicationDidEnterBackground() override;
    // Draws again, resumes the director and posts "APP_ENTER_FOREGROUND_EVENT".
    void applicationWillEnterForeground() override;

    // Downloaded updates first, then the bundle's folders, then the search paths there were: each
    // base folder before its high-definition folder.
    void initResourcePath();
};
