// Prints the frame rate of the director's frame with an empty scene off-screen at 960x640, and the
// time from process start to the first presented frame (goal: under 150 ms), with the part of it
// from the launch (the surface is up, the application starts) on.
#include "AppController.h"
#include "AppDelegate.h"
#include "HostOptions.h"

#include "platform/EAGLView.h"
#include "platform/LKClock.h"
#include "platform/LKDirectorCaller.h"
#include "platform/LKGLSurface.h"
#include "platform/LKRunLoop.h"
#include "scene/LKDirector.h"
#include "scene/LKScene.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace lark;

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;

int64_t nanosecondsOf(clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t monotonicNanoseconds()
{
    return nanosecondsOf(CLOCK_MONOTONIC);
}

// Page faults, which no load disturbs: of the calling thread (RUSAGE_THREAD) or the whole process.
long faultsOf(int who)
{
    rusage usage;
    return getrusage(who, &usage) == 0 ? usage.ru_minflt + usage.ru_majflt : -1;
}

// The host's application, which also notes when it launched (the surface is up by then) and when its
// first frame was shown.
class TimedAppDelegate : public AppDelegate {
public:
    bool applicationDidFinishLaunching() override
    {
        s_launched = monotonicNanoseconds();
        s_launchFaults = faultsOf(RUSAGE_THREAD);
        bool launched = AppDelegate::applicationDidFinishLaunching();
        LKDirectorCaller::sharedDirectorCaller()->setFrameHandler([] {
            LKDirector::sharedDirector()->mainLoop();
            if (!s_firstFrameShown) {
                // The frame is shown once the driver has drawn it.
                glFinish();
                s_firstFrameShown = monotonicNanoseconds();
                // The main thread's processor time since the program began, the dynamic loader's
                // work included: a figure that a busy machine disturbs less than the clock time.
                s_mainThreadTime = nanosecondsOf(CLOCK_THREAD_CPUTIME_ID);
                s_mainThreadFaults = faultsOf(RUSAGE_THREAD);
                s_processFaults = faultsOf(RUSAGE_SELF);
            }
        });
        return launched;
    }

    static int64_t s_launched;
    static long s_launchFaults;
    static int64_t s_firstFrameShown;
    static int64_t s_mainThreadTime;
    static long s_mainThreadFaults;
    static long s_processFaults;
};

int64_t TimedAppDelegate::s_launched = 0;
long TimedAppDelegate::s_launchFaults = -1;
int64_t TimedAppDelegate::s_firstFrameShown = 0;
int64_t TimedAppDelegate::s_mainThreadTime = 0;
long TimedAppDelegate::s_mainThreadFaults = -1;
long TimedAppDelegate::s_processFaults = -1;

// The child reports on this descriptor: its standard output carries the engine's log.
constexpr int kReportFd = 3;

// Child mode: the host brought up as lark brings itself up, reporting when the first frame was shown.
int runFirstFrame()
{
    TimedAppDelegate application;
    host::HostOptions options;
    options.bundle = LARK_STARTER_BUNDLE;
    options.launchWait = 0;
    options.headless = true;
    options.frames = 1;
    options.fixedDelta = 1.0 / 60;
    options.width = kWidth;
    options.height = kHeight;
    int status;
    {
        host::AppController controller(options);
        status = controller.run();
    }
    dprintf(kReportFd, "%lld %lld %ld %ld %lld %ld\n", static_cast<long long>(TimedAppDelegate::s_firstFrameShown),
        static_cast<long long>(TimedAppDelegate::s_mainThreadTime), TimedAppDelegate::s_mainThreadFaults,
        TimedAppDelegate::s_processFaults, static_cast<long long>(TimedAppDelegate::s_launched),
        TimedAppDelegate::s_launchFaults);
    return status;
}

// Starts a program with its output going nowhere and, when given, the pipe as its report
// descriptor; returns the child or -1.
pid_t spawn(const std::vector<std::string>& command, int reportFd)
{
    std::vector<char*> argv;
    for (const auto& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (reportFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, reportFd, kReportFd);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

bool waitFor(pid_t child)
{
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct FirstFrame {
    // From before the spawn of this program in child mode to its first shown frame.
    double milliseconds = -1.0;
    // The child's main thread on the processor until then.
    double mainThreadMilliseconds = -1.0;
    // Page faults until then: the main thread's, and the whole process's.
    double mainThreadFaults = -1.0;
    double processFaults = -1.0;
    // From the launch to the first shown frame, and the main thread's page faults meanwhile.
    double fromLaunchMilliseconds = -1.0;
    double fromLaunchFaults = -1.0;
};

FirstFrame measureStartToFirstFrame(const std::string& self)
{
    FirstFrame result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return result;
    int64_t start = monotonicNanoseconds();
    pid_t child = spawn({ self, "--first-frame" }, fds[1]);
    close(fds[1]);
    std::string output;
    char buffer[256];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    long long shown = 0;
    long long mainThread = 0;
    long mainFaults = -1;
    long allFaults = -1;
    long long launched = 0;
    long launchFaults = -1;
    if (!waitFor(child)
        || std::sscanf(output.c_str(), "%lld %lld %ld %ld %lld %ld", &shown, &mainThread, &mainFaults, &allFaults,
               &launched, &launchFaults)
            != 6
        || shown <= 0 || launched <= 0)
        return result;
    result.milliseconds = static_cast<double>(shown - start) / 1e6;
    result.mainThreadMilliseconds = static_cast<double>(mainThread) / 1e6;
    result.mainThreadFaults = static_cast<double>(mainFaults);
    result.processFaults = static_cast<double>(allFaults);
    result.fromLaunchMilliseconds = static_cast<double>(shown - launched) / 1e6;
    result.fromLaunchFaults = static_cast<double>(mainFaults - launchFaults);
    return result;
}

// Milliseconds from the spawn of lark to its exit after one frame, start-up and tear-down together.
double measureHostRun()
{
    int64_t start = monotonicNanoseconds();
    pid_t child
        = spawn({ LARK_HOST_PROGRAM, "--headless", "--launch-wait", "0", "--frames", "1", "--fixed-dt",
                    "0.0166667", "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight) },
            -1);
    if (!waitFor(child))
        return -1.0;
    return static_cast<double>(monotonicNanoseconds() - start) / 1e6;
}

void reportSpread(const char* what, std::vector<double> figures, const char* unit = "ms")
{
    std::sort(figures.begin(), figures.end());
    if (figures.empty() || figures.front() < 0) {
        printf("%-52s failed\n", what);
        return;
    }
    printf("%-52s median %7.1f %s   min %7.1f %s   max %7.1f %s\n", what, figures[figures.size() / 2], unit,
        figures.front(), unit, figures.back(), unit);
}

// Frames per second of the director's frame with an empty scene (time, scheduler, clear, visit,
// present, pool drain), brought up as lark brings it up, frames back to back.
bool measureFrameRate()
{
    auto view
        = EAGLView::viewWithSurface(LKGLSurface::create(LKGLSurface::kHeadless, kWidth, kHeight, nullptr),
            kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES);
    if (!view)
        return false;
    LKFixedStepClock clock(1.0 / 60, false);
    LKClock::setCurrent(&clock);
    AppDelegate application;
    application.applicationDidFinishLaunching();
    LKDirector* director = LKDirector::sharedDirector();
    // The host runs no scene of its own; the one measured here is empty.
    if (!director->getRunningScene())
        director->runWithScene(LKScene::create());
    LKDirectorCaller* caller = LKDirectorCaller::sharedDirectorCaller();
    LKRunLoop* runLoop = LKRunLoop::mainRunLoop();

    for (int frames : { 200, 3000 }) {
        unsigned long long target = view->presentedFrames() + static_cast<unsigned long long>(frames);
        caller->setFrameHandler([&] {
            director->mainLoop();
            if (view->presentedFrames() >= target)
                runLoop->stop();
        });
        caller->setAnimationInterval(1.0 / 60);
        auto start = std::chrono::steady_clock::now();
        runLoop->run();
        glFinish();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (frames != 200)
            printf("%-52s %7d frames %8.1f ms %9.1f frames/s\n",
                "director frame, empty scene, off-screen 960x640", frames, seconds * 1e3, frames / seconds);
    }
    director->end();
    director->mainLoop();
    LKDirectorCaller::destroy();
    LKClock::setCurrent(nullptr);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--first-frame") == 0)
        return runFirstFrame();

    // Run against OpenGL ES 2.0 as the tests do.
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    // The host and the renderer log to standard error; the figures go to standard output.
    if (!freopen("/dev/null", "w", stderr))
        return 1;

    if (!measureFrameRate()) {
        printf("no OpenGL ES 2 context\n");
        return 1;
    }

    std::string self = "/proc/self/exe";
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0)
        self.assign(path, static_cast<size_t>(length));

    const int runs = 10;
    std::vector<double> firstFrame;
    std::vector<double> mainThread;
    std::vector<double> mainThreadFaults;
    std::vector<double> processFaults;
    std::vector<double> fromLaunch;
    std::vector<double> fromLaunchFaults;
    std::vector<double> hostRun;
    for (int i = 0; i < runs; ++i) {
        FirstFrame measured = measureStartToFirstFrame(self);
        firstFrame.push_back(measured.milliseconds);
        mainThread.push_back(measured.mainThreadMilliseconds);
        mainThreadFaults.push_back(measured.mainThreadFaults);
        processFaults.push_back(measured.processFaults);
        fromLaunch.push_back(measured.fromLaunchMilliseconds);
        fromLaunchFaults.push_back(measured.fromLaunchFaults);
        hostRun.push_back(measureHostRun());
    }
    reportSpread("process start to first presented frame (goal 150)", firstFrame);
    reportSpread("  of it the main thread's processor time", mainThread);
    reportSpread("  page faults until then, main thread", mainThreadFaults, "  ");
    reportSpread("  page faults until then, all threads", processFaults, "  ");
    reportSpread("  of it from the launch (surface up) on", fromLaunch);
    reportSpread("  main thread's page faults from the launch on", fromLaunchFaults, "  ");
    reportSpread("lark, one frame, spawn to exit", hostRun);
    return 0;
}
