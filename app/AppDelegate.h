#pragma once
// The program's engine application: it brings the game up once the surface view exists and turns
// the trips to the background and back into director, sound and notification-centre events.

#include "platform/LKApplication.h"

#include <string>

class AppDelegate : public lark::LKApplication {
public:
    AppDelegate() = default;
    // Shuts the sound down.
    ~AppDelegate() override;

    // Gives the director the GL view, the 2D projection and a frame every 1/60 s, installs the
    // resource search paths and the Lua engine, loads the start-up archive with the script key and
    // runs the start chunk. No scene of the host's own runs: until the scripts start one, frames
    // are cleared and nothing more. Always true: a failed start is logged and kept in startFailure().
    bool applicationDidFinishLaunching() override;
    // Stops drawing, pauses the director, the music and the effects, and posts
    // "APP_ENTER_BACKGROUND_EVENT".
    void applicationDidEnterBackground() override;
    // Activates the audio session, draws again, resumes the director, the music and the effects, and
    // posts "APP_ENTER_FOREGROUND_EVENT".
    void applicationWillEnterForeground() override;

    // Downloaded updates first, then the bundle's folders, then the search paths there were: each
    // base folder before its high-definition folder.
    void initResourcePath();

    // What the start-up archive is enciphered with; the build's configuration until set.
    void setScriptKeyAndSign(const std::string& key, const std::string& sign);

    // The bundle's absolute folder, the one place native Lua modules may come from, and only while
    // the setting "LarkNativeModulesEnabled" is on. Without it none load.
    void setBundleFolder(const std::string& folder) { m_bundleFolder = folder; }

    // Empty after a good start; otherwise why the start-up archive or the start chunk failed.
    const std::string& startFailure() const { return m_startFailure; }

private:
    void allowBundleNativeModules();
    void runStartChunk();

    std::string m_scriptKey;
    std::string m_scriptSign;
    bool m_keySet = false;
    std::string m_bundleFolder;
    std::string m_startFailure;
};
