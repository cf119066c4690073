/*
 * Implements the touch sink by turning each event into a single log line: the phase, then " id (x,
 * y)" for each touch. The four handlers differ only in their label.
 */
#include "TouchLog.h"

#include "platform/LKCommon.h"

#include <cstdio>
#include <string>

namespace lark::host {

namespace {

void logTouches(const char* phase, int num, const int ids[], const float xs[], const float ys[])
{
    std::string line = phase;
    line += ":";
    // One touch's text is at most about 41 characters, so 64 bytes holds it, and snprintf
    // truncates rather than overruns.
    char touch[64];
    // A num of 0 logs just the phase and its colon.
    for (int i = 0; i < num; ++i) {
        snprintf(touch, sizeof touch, " %d (%g, %g)", ids[i], static_cast<double>(xs[i]),
            static_cast<double>(ys[i]));
        line += touch;
    }
    // The line goes through "%s" so any '%' it holds is never read as a format.
    LKLog("%s", line.c_str());
}

} // namespace

void TouchLog::handleTouchesBegin(int num, int ids[], float xs[], float ys[])
{
    logTouches("touches began", num, ids, xs, ys);
}

void TouchLog::handleTouchesMove(int num, int ids[], float xs[], float ys[])
{
    logTouches("touches moved", num, ids, xs, ys);
}

void TouchLog::handleTouchesEnd(int num, int ids[], float xs[], float ys[])
{
    logTouches("touches ended", num, ids, xs, ys);
}

void TouchLog::handleTouchesCancel(int num, int ids[], float xs[], float ys[])
{
    logTouches("touches cancelled", num, ids, xs, ys);
}

} // namespace lark::host
