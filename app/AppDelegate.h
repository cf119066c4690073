#pragma once
// The program's engine application: it brings the game up once the surface view exists and says
// what each frame runs.

#include "platform/LKApplication.h"

class AppDelegate : public lark::LKApplication {
public:
    AppDelegate() = default;
    ~AppDelegate() override;

    // Sets the frame interval to 1/60 s and installs what each frame, and each layout of the view,
    // draws. Always true.
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // One frame until the director runs the frames: the screen cleared to the director's clear
    // colour, then presented.
    static void drawFrame();
};
