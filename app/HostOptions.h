#pragma once
// The command line of the host program.

#include "base/LKXXTEAState.h"

#include <cstdint>
#include <string>

namespace lark::host {

struct HostOptions {
    // The game's resource folder.
    std::string bundle;
    // The writable documents folder; empty for the file layer's default.
    std::string documents;
    bool headless = false;
    // Frames to present before quitting; 0 to run until the window closes or the program is stopped.
    uint64_t frames = 0;
    // Seconds every frame advances the clock by; 0 for the real clock.
    double fixedDelta = 0.0;
    // The view's size in points.
    int width = 640;
    int height = 960;
    // Where the last frame is saved as PNG; empty for none.
    std::string screenshot;
    // Touch events to replay; empty for none.
    std::string touchScript;
    // Seconds the launch waits before the window opens, as a launch image stays up.
    double launchWait = 3.0;
    // What the start-up archive and signed resources are enciphered with; the build's own by default.
    std::string scriptKey = LKXXTEAState::getDefaultKey();
    std::string scriptSign = LKXXTEAState::getDefaultSign();
    // The maker's activation server; empty to send no activation report.
    std::string activationHost;
    // The advertising identifier as a UUID; empty when advertising tracking is off.
    std::string advertisingId;
    // The device reported to the game: a tablet (target platform 5) or a phone (4), and its dots per
    // inch, 0 for the device's own (326 for a phone, 264 for a tablet).
    bool tablet = false;
    int dpi = 0;
    // The most bytes the entries of one zip archive may inflate to in all.
    unsigned long archiveLimit = 256ul * 1024 * 1024;
};

enum class ParseResult {
    kRun,
    kShowHelp,
    kBadArguments,
};

// Reads argv[1..argc-1]; options take their value as the next argument or after "=". On
// kBadArguments the error says why. The bundle starts as defaultBundle.
ParseResult parseHostOptions(int argc, const char* const argv[], const std::string& defaultBundle,
    HostOptions& options, std::string& error);

const char* hostUsage();

} // namespace lark::host
