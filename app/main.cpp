#include "AppController.h"
#include "AppDelegate.h"
#include "HostOptions.h"

#include <csignal>
#include <cstdio>
#include <string>

#ifndef LARK_DEFAULT_BUNDLE
#define LARK_DEFAULT_BUNDLE "samples/starter"
#endif

namespace {

// The one application object, registered as the shared application before main runs.
AppDelegate s_sharedApplication;

void quitOnSignal(int)
{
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

    // An interrupted run still ends cleanly and saves its screenshot.
    std::signal(SIGINT, quitOnSignal);
    std::signal(SIGTERM, quitOnSignal);

    lark::host::AppController controller(options);
    return controller.run();
}
