#include "AppController.h"
#include "AppDelegate.h"
#include "HostOptions.h"
#include "platform/LKRunEnd.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#ifndef LARK_DEFAULT_BUNDLE
#define LARK_DEFAULT_BUNDLE "samples/starter"
#endif

namespace {

// The one application object, registered as the shared application before main runs.
AppDelegate s_sharedApplication;

std::atomic<int> s_signalsReceived { 0 };

// The first signal stops the Lua code running and ends the run; a second one, for a run that still
// does not end, ends the process at once, by that signal.
void quitOnSignal(int signalNumber)
{
    if (s_signalsReceived.fetch_add(1) > 0) {
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    lark::host::AppController::requestQuit();
}

} // namespace

int main(int argc, char* argv[])
{
    lark::host::HostOptions options;
    std::string error;
    switch (lark::host::parseHostOptions(argc, argv, LARK_DEFAULT_BUNDLE, options, error)) {
    case lark::host::ParseResult::kShowHelp:
        fputs(lark::host::hostUsage(), stdout);
        return 0;
    case lark::host::ParseResult::kBadArguments:
        fprintf(stderr, "lark: %s\nTry 'lark --help' for more information.\n", error.c_str());
        return 2;
    case lark::host::ParseResult::kRun:
        break;
    }

    // An interrupted run still ends cleanly and saves its screenshot, even when its scripts are busy.
    std::signal(SIGINT, quitOnSignal);
    std::signal(SIGTERM, quitOnSignal);

    int status = 0;
    {
        lark::host::AppController controller(options);
        status = controller.run();
    }
    // However the run ended, no worker thread is left to meet the libraries' exit handlers. One
    // that did not stop in time (blocked in a host lookup) is left with them skipped.
    lark::LKRunEnd::stopWorkersBeforeExit(status);
    return status;
}
