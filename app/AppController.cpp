#include "AppController.h"

#include "ActivationReport.h"
#include "AppDelegate.h"
#include "DeviceToken.h"
#include "StartHeap.h"
#include "TouchScript.h"

#include "account/QM_ISexySDK.h"
#include "audio/LSAudioDevice.h"
#include "audio/LSSoundEngine.h"
#include "base/LKZipFile.h"
#include "platform/EAGLView.h"
#include "platform/LKApplication.h"
#include "platform/LKClock.h"
#include "platform/LKDevice.h"
#include "platform/LKDirectorCaller.h"
#include "platform/LKFileUtilsLinux.h"
#include "platform/LKGLSurface.h"
#include "platform/LKHeadlessGLSurface.h"
#include "platform/LKNativeNotificationCenter.h"
#include "platform/LKPNGWriter.h"
#include "platform/LKRunEnd.h"
#include "platform/LKRunLoop.h"
#include "platform/LKSystemLog.h"
#include "platform/LKUserDefault.h"
#include "render/lkGLExtensions.h"
#include "platform/TextRenderer.h"
#include "scene/LKDirector.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"
#include "script/OCandCppHelper.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lark::host {

namespace {

volatile std::sig_atomic_t s_quitRequested = 0;

bool hasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && x11[0]) || (wayland && wayland[0]);
}

// A thread that does start-up work ahead of its use, joined however the run ends; then the work's
// leftovers, if it was given a way to drop them, go.
class StartThread {
public:
    StartThread() = default;
    ~StartThread()
    {
        join();
        if (m_discard)
            m_discard();
    }

    template <class Work> void start(Work work, void (*discard)() = nullptr)
    {
        m_discard = discard;
        m_thread = std::thread([this, work = std::move(work)]() mutable {
            work();
            m_finished = true;
        });
    }
    // Whether the work has returned (false when none was started).
    bool finished() const { return m_finished; }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    StartThread(const StartThread&) = delete;
    StartThread& operator=(const StartThread&) = delete;

private:
    std::thread m_thread;
    void (*m_discard)() = nullptr;
    std::atomic<bool> m_finished { false };
};

// Room the first frames fill besides their two framebuffer planes (colour, depth with stencil) of
// 4 bytes a pixel each: the driver's programs, draw state and the start chunk's objects. The whole
// stays bounded for a huge surface, since the heap keeps that much from then on.
constexpr size_t kStartHeapBesidesFrame = 12u << 20;
constexpr size_t kLargestStartHeap = 64u << 20;

// While the driver loads, the main thread writes the heap room the first frames will use, a step at
// a time, and stops as soon as the driver is ready: it never waits longer than a step for it.
void prepareHeap(const StartThread& driver, int width, int height)
{
    const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // A plane comes from the heap too, with room for the driver's alignment.
    StartHeap heap(std::min(2 * plane + kStartHeapBesidesFrame, kLargestStartHeap), plane + (1u << 20));
    heap.writeUntil([&driver] { return driver.finished(); });
}

} // namespace

AppController::AppController(const HostOptions& options)
    : m_options(options)
{
}

AppController::~AppController()
{
    // A report still blocked after the run's end (in a host lookup) is left to the process's end.
    if (!LKRunEnd::stopWorkers()) {
        [[maybe_unused]] ActivationReport* left = m_activationReport.release();
    }
    m_activationReport.reset();
    LKDirectorCaller::destroy();
    LKRunLoop::mainRunLoop()->setEventHandler(nullptr);
    m_view.reset();
    if (LKClock::current() == m_clock.get())
        LKClock::setCurrent(nullptr);
}

void AppController::requestQuit()
{
    s_quitRequested = 1;
    // A script busy in a loop, a start chunk or a frame callback would never come back to the
    // frame loop that reads the flag.
    LKLuaStack::interruptAll();
}

void AppController::didRegisterForRemoteNotificationsWithDeviceToken(
    const unsigned char* token, size_t length)
{
    m_deviceToken = deviceTokenText(deviceTokenDescription(token, length));
    // Kept for the scripts; never logged.
    lark::OCandCppHelper::setDeviceTocken(m_deviceToken.c_str());
}

int AppController::run()
{
    if (!openBundle())
        return 1;
    // OpenAL's driver list goes into the environment while no other thread reads it.
    LSAudioDevice::prepareDrivers();
    // The driver's load and the font configuration take the longest before the first frame and need
    // nothing of what follows: other cores do them meanwhile.
    StartThread driver;
    if (!wantsWindow())
        driver.start([] { LKHeadlessGLSurface::prepareContext(); });
    StartThread fonts;
    fonts.start(prepareFonts);
    // So do OpenAL's device and the contexts of the sound engine and the background music, which the
    // start chunk asks for (each clears megabytes); what the run never takes closes as it ends.
    StartThread audio;
    audio.start(LSSoundEngine::prepareOpenAL, LSAudioDevice::discardPrepared);
    // The file layer finds resources in the bundle and keeps settings and downloads in the documents
    // folder.
    LKFileUtilsLinux::setBundlePath(m_options.bundle);
    if (!m_options.documents.empty())
        LKFileUtilsLinux::setDocumentsPath(m_options.documents);
    // The device the game is told about, and how far archives may inflate.
    LKDevice::setScreenMetrics(
        2.0f, m_options.tablet ? kLKUserInterfaceIdiomPad : kLKUserInterfaceIdiomPhone);
    LKDevice::setDPI(m_options.dpi);
    LKZipFile::setMaxInflatedLength(m_options.archiveLimit);

    if (!m_options.touchScript.empty()) {
        m_touchScript = std::make_unique<TouchScript>();
        std::string error;
        if (!m_touchScript->load(m_options.touchScript, error)) {
            fprintf(stderr, "lark: cannot use the touch script '%s': %s\n", m_options.touchScript.c_str(),
                error.c_str());
            return 1;
        }
    }

    if (m_options.fixedDelta > 0.0) {
        // Off-screen nothing waits for a display, so frames follow each other at once.
        bool paced = !m_options.headless && hasDisplay();
        m_clock = std::make_unique<LKFixedStepClock>(m_options.fixedDelta, paced);
        LKClock::setCurrent(m_clock.get());
    }

    // The launch image's time on screen.
    if (m_options.launchWait > 0.0)
        std::this_thread::sleep_for(std::chrono::duration<double>(m_options.launchWait));

    // The scripts' engine, which needs no GL, is built while the driver loads; the application
    // installs it when it finishes launching, as ever.
    LKLuaEngine::defaultEngine();
    if (!wantsWindow())
        prepareHeap(driver, m_options.width, m_options.height);
    driver.join();
    if (!openSurface())
        return 1;

    // A window's frame is gone once shown, so each is read back before; an off-screen frame stays in
    // its framebuffer and is read at the end.
    if (!m_options.screenshot.empty() && m_view->context()->kind() == LKGLSurface::kWindow)
        m_view->setCapturesFrames(true);
    LKRunLoop::mainRunLoop()->setEventHandler([this] { handleEvents(); });

    // The account facade starts once the view is up and before the game runs.
    account::QM_ISexySDK::initSDK();

    LKApplication* application = LKApplication::sharedApplication();
    AppDelegate* delegate = dynamic_cast<AppDelegate*>(application);
    if (delegate) {
        delegate->setScriptKeyAndSign(m_options.scriptKey, m_options.scriptSign);
        std::error_code error;
        std::filesystem::path bundle = std::filesystem::absolute(m_options.bundle, error);
        if (!error)
            delegate->setBundleFolder(bundle.lexically_normal().string());
    }
    if (application)
        application->run();
    // Off-screen nobody watches a game that did not start: the run ends with the failure.
    if (delegate && !delegate->startFailure().empty()
        && m_view->context()->kind() == LKGLSurface::kHeadless) {
        fprintf(stderr, "lark: the game did not start: %s\n", delegate->startFailure().c_str());
        endDirector();
        return 1;
    }

    m_activationReport = std::make_unique<ActivationReport>();
    m_activationReport->sendOnce(m_options.activationHost, m_options.advertisingId);

    LKRunLoop::mainRunLoop()->run();
    // What the game stored goes to disk first: stopping the workers may take seconds, in which a
    // second signal ends the process at once.
    LKUserDefault::flushSharedUserDefault();
    // Nothing of the workers may come after the run: the transfers, sockets and loaders stop now.
    LKRunEnd::stopWorkers();
    // The window closed or the run was ended: the application is about to terminate.
    LKNativeNotificationCenter::defaultCenter()->postNotification(kLKApplicationWillTerminateNotification);

    bool saved = m_options.screenshot.empty() || saveScreenshot();
    if (application)
        endDirector();
    return saved ? 0 : 1;
}

bool AppController::openURL(const std::string& url, const std::string& sourceApplication, const std::string& annotation)
{
    LKSystemLog("xx %s", url.c_str());
    account::QM_ISexySDK::openURL(url, sourceApplication, annotation);
    return true;
}

void AppController::endDirector()
{
    // The settings before the workers' wait, as at the run loop's end.
    LKUserDefault::flushSharedUserDefault();
    // The workers go first: what they deliver would reach scenes, caches and scripts that go next.
    LKRunEnd::stopWorkers();
    // The run is over: the director goes as if the game had ended it, taking its scenes and caches
    // with it while the GL context is still there.
    LKDirector* director = LKDirector::sharedDirector();
    director->end();
    director->mainLoop();
}

bool AppController::openBundle()
{
    struct stat info;
    if (stat(m_options.bundle.c_str(), &info) != 0) {
        fprintf(stderr, "lark: cannot open the bundle folder '%s': %s\n", m_options.bundle.c_str(),
            std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        fprintf(stderr, "lark: cannot open the bundle folder '%s': %s\n", m_options.bundle.c_str(),
            std::strerror(ENOTDIR));
        return false;
    }
    if (access(m_options.bundle.c_str(), R_OK | X_OK) != 0) {
        fprintf(stderr, "lark: cannot open the bundle folder '%s': %s\n", m_options.bundle.c_str(),
            std::strerror(errno));
        return false;
    }
    return true;
}

bool AppController::openSurface()
{
    bool windowed = wantsWindow();
    auto surface = LKGLSurface::create(
        windowed ? LKGLSurface::kWindow : LKGLSurface::kHeadless, m_options.width, m_options.height, "Lark");
    if (!surface) {
        fprintf(stderr, "lark: cannot open a window on the display; --headless draws off-screen\n");
        return false;
    }
    // Colour RGBA8 with 24-bit depth and 8-bit stencil, no retained back buffer, no multisampling.
    m_view = EAGLView::viewWithSurface(
        std::move(surface), kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES, false, false, 0);
    if (!m_view)
        return false;
    // Texture atlases draw through vertex array objects and mapped buffers; without them nothing
    // would be drawn, so the run stops here rather than show an empty window.
    if (!lkGLLoadExtensions()) {
        fprintf(stderr,
            "lark: the OpenGL ES driver lacks GL_OES_vertex_array_object or GL_OES_mapbuffer, which the "
            "engine needs\n");
        m_view.reset();
        return false;
    }
    return true;
}

bool AppController::wantsWindow() const
{
    return !m_options.headless && hasDisplay();
}

void AppController::handleEvents()
{
    LKRunLoop* runLoop = LKRunLoop::mainRunLoop();
    LKGLSurface* surface = m_view->context();
    surface->pollEvents();
    if (s_quitRequested || surface->isCloseRequested()
        || (m_options.frames > 0 && m_view->presentedFrames() >= m_options.frames)) {
        runLoop->stop();
        return;
    }

    if (m_touchScript) {
        int64_t now = LKClock::current()->now();
        if (!m_started) {
            m_startTime = now;
            m_started = true;
        }
        m_touchScript->deliverDue(now - m_startTime, [this](const TouchEvent& event) {
            const LKSurfaceTouch* touches = event.touches.data();
            int count = static_cast<int>(event.touches.size());
            switch (event.phase) {
            case TouchPhase::kBegan:
                m_view->touchesBegan(touches, count);
                break;
            case TouchPhase::kMoved:
                m_view->touchesMoved(touches, count);
                break;
            case TouchPhase::kEnded:
                m_view->touchesEnded(touches, count);
                break;
            case TouchPhase::kCancelled:
                m_view->touchesCancelled(touches, count);
                break;
            }
        });
    }
}

bool AppController::saveScreenshot()
{
    std::vector<unsigned char> offscreenFrame;
    const std::vector<unsigned char>* pixels = &m_view->capturedFrame();
    int width = m_view->capturedWidth();
    int height = m_view->capturedHeight();
    if (m_view->context()->kind() == LKGLSurface::kHeadless && m_view->presentedFrames() > 0) {
        m_view->readPixels(offscreenFrame, width, height);
        pixels = &offscreenFrame;
    }
    if (pixels->empty()) {
        fprintf(stderr, "lark: no frame was drawn, so no screenshot is written to '%s'\n",
            m_options.screenshot.c_str());
        return false;
    }
    std::string error;
    if (!writePNGFile(m_options.screenshot.c_str(), pixels->data(), width, height, &error)) {
        fprintf(stderr, "lark: cannot write the screenshot '%s': %s\n", m_options.screenshot.c_str(),
            error.c_str());
        return false;
    }
    return true;
}

} // namespace lark::host
