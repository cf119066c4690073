// The host's engine application in this process: what the launch gives the director, where touches
// of a touch script go, and the trips to the background and back.

#include "AppDelegate.h"
#include "AppController.h"
#include "HostOptions.h"

#include "AudioFixtures.h"
#include "CappedLuaAllocator.h"
#include "GLTestSetup.h"
#include "RecordingScriptEngine.h"
#include "StartBundle.h"
#include "TemporaryFolder.h"
#include "lark.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace lark;
using lark::testing::RecordingScriptEngine;

namespace {

// The GL view is one per process and takes the first surface it sees, so only the first host run
// of a process gets touches; ctest runs each test in a process of its own.
int g_hostRuns = 0;

// An off-screen run of the bundle without a launch wait, its clock stepping 0.05 s a frame.
host::HostOptions offScreenRun(
    const TemporaryFolder& folder, const std::string& bundle, uint64_t frames, int width, int height)
{
    host::HostOptions options;
    options.bundle = bundle;
    options.launchWait = 0;
    options.documents = folder / "documents";
    options.headless = true;
    options.frames = frames;
    options.fixedDelta = 0.05;
    options.width = width;
    options.height = height;
    return options;
}

// Claims every touch and notes each callback with the touch's slot and its GL location.
class TouchRecorder : public LKObject, public LKTouchDelegate {
public:
    bool lkTouchBegan(LKTouch* touch, LKEvent*) override
    {
        note("began", touch);
        return true;
    }
    void lkTouchMoved(LKTouch* touch, LKEvent*) override
    {
        note("moved", touch);
        sceneWasRunning = LKDirector::sharedDirector()->getRunningScene() != nullptr;
    }
    void lkTouchEnded(LKTouch* touch, LKEvent*) override { note("ended", touch); }
    void lkTouchCancelled(LKTouch* touch, LKEvent*) override { note("cancelled", touch); }

    std::vector<std::string> log;
    bool sceneWasRunning = true;

private:
    void note(const char* phase, LKTouch* touch)
    {
        LKPoint location = touch->getLocation();
        char line[96];
        snprintf(line, sizeof line, "%s %d (%g, %g)", phase, touch->getID(), location.x, location.y);
        log.push_back(line);
    }
};

// The host's application, which also notes what the launch set up and registers the recorder.
class TestAppDelegate : public AppDelegate {
public:
    explicit TestAppDelegate(TouchRecorder* recorder)
        : m_recorder(recorder)
    {
    }

    bool applicationDidFinishLaunching() override
    {
        bool launched = AppDelegate::applicationDidFinishLaunching();
        LKDirector* director = LKDirector::sharedDirector();
        viewIsTheSharedView = director->getOpenGLView() == LKEGLView::sharedOpenGLView();
        winSize = director->getWinSize();
        projection = director->getProjection();
        animationInterval = director->getAnimationInterval();
        sceneStackDepth = director->getSceneStackDepth();
        searchPaths = LKFileUtils::sharedFileUtils()->getSearchPaths();
        luaEngineInstalled
            = LKScriptEngineManager::sharedManager()->getScriptEngine() == LKLuaEngine::defaultEngine();
        director->getTouchDispatcher()->addTargetedDelegate(m_recorder, 0, true);
        return launched;
    }

    bool viewIsTheSharedView = false;
    LKSize winSize;
    lkDirectorProjection projection = kLKDirectorProjectionCustom;
    double animationInterval = 0;
    unsigned int sceneStackDepth = 0;
    std::vector<std::string> searchPaths;
    bool luaEngineInstalled = false;

private:
    TouchRecorder* m_recorder;
};

// The GL view is one per process and takes the surface it sees first, and the start module stays
// loaded in the one Lua state: like the other host runs here, this one counts only as the first.
TEST(AppDelegateTest, LaunchSetsUpTheDirectorAndScriptTouchesReachItsDispatcher)
{
    lark::testing::requireGLES2();
    if (g_hostRuns > 0)
        GTEST_SKIP() << "an earlier host run in this process holds the GL view";
    TemporaryFolder folder;
    std::string script = folder.write("touches.txt",
        "# eleven fingers down at once: the surface view takes ten, the GL view's slots five\n"
        "0 began 0 0 0 1 1 1 2 2 2 3 3 3 4 4 4 5 5 5 6 6 6 7 7 7 8 8 8 9 9 9 10 10 10\n"
        "0.05 moved 1 5.5 6\n"
        "0.1 ended 1 5.5 6\n"
        "0.1 cancelled 0 0 0\n"
        "60 ended 2 2 2\n");

    TouchRecorder* recorder = new TouchRecorder();
    TestAppDelegate application(recorder);
    host::HostOptions options = offScreenRun(folder, lark::testing::makeQuietBundle(folder), 4, 32, 16);
    options.touchScript = script;
    ++g_hostRuns;
    {
        host::AppController controller(options);
        ASSERT_EQ(controller.run(), 0);
    }

    EXPECT_TRUE(application.viewIsTheSharedView);
    EXPECT_TRUE(application.winSize.equals(LKSize(32, 16)));
    EXPECT_EQ(application.projection, kLKDirectorProjection2D);
    EXPECT_DOUBLE_EQ(application.animationInterval, 1.0 / 60);
    // The start chunk ran no scene and the host runs none of its own.
    EXPECT_EQ(application.sceneStackDepth, 0u);
    EXPECT_TRUE(application.luaEngineInstalled);
    // The start-up archive's key also deciphers signed resources from now on.
    EXPECT_TRUE(LKLuaEngine::defaultEngine()->getLuaStack()->isXXTEAEnabled());
    EXPECT_TRUE(LKXXTEAState::isEnabled());
    EXPECT_EQ(LKXXTEAState::getKey(), LARK_TEST_SCRIPT_KEY);
    EXPECT_EQ(LKXXTEAState::getSign(), LARK_TEST_SCRIPT_SIGN);
    const std::string writable = folder / "documents/";
    EXPECT_EQ(application.searchPaths,
        (std::vector<std::string> { writable + "upd/", writable + "upd/resources-iphonehd/", "res/",
            "res/resources-iphonehd/", "" }));

    // Still none by the time the finger moved; the dispatcher's own delegates get touches anyway.
    EXPECT_FALSE(recorder->sceneWasRunning);
    std::vector<std::string> began(
        recorder->log.begin(), recorder->log.begin() + std::min<size_t>(5, recorder->log.size()));
    std::sort(began.begin(), began.end());
    // GL locations under the 2D projection: y grows upward from the bottom of the 16-point window.
    EXPECT_EQ(began,
        (std::vector<std::string> {
            "began 0 (0, 16)", "began 1 (1, 15)", "began 2 (2, 14)", "began 3 (3, 13)", "began 4 (4, 12)" }));
    ASSERT_EQ(recorder->log.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(recorder->log.begin() + 5, recorder->log.end()),
        (std::vector<std::string> { "moved 1 (5.5, 10)", "ended 1 (5.5, 10)", "cancelled 0 (0, 16)" }));

    // The run ended the director, whose dispatcher let the recorder go.
    EXPECT_EQ(recorder->retainCount(), 1u);
    recorder->release();
}

// Puts two touch-enabled halves of the window in the scene it runs, the right one drawn last and
// letting touches through to what lies below.
class TouchSceneAppDelegate : public AppDelegate {
public:
    bool applicationDidFinishLaunching() override
    {
        bool launched = AppDelegate::applicationDidFinishLaunching();
        // In place of the Lua engine the launch installed.
        engine = RecordingScriptEngine::install();
        engine->result = 1; // capture listeners let touches through
        LKScene* scene = LKScene::create();
        left = half(scene, 0);
        right = half(scene, 16);
        right->setTouchSwallowEnabled(false);
        LKDirector::sharedDirector()->runWithScene(scene);
        return launched;
    }

    RecordingScriptEngine* engine = nullptr;
    LKNode* left = nullptr;
    LKNode* right = nullptr;

private:
    static LKNode* half(LKScene* scene, float x)
    {
        LKNode* node = LKNode::create();
        node->setContentSize(LKSize(16, 16));
        node->setPosition(LKPoint(x, 0));
        scene->addChild(node);
        node->setTouchEnabled(true);
        node->addScriptEventListener(NODE_TOUCH_EVENT, 1);
        return node;
    }
};

// The script's fingers reach the nodes of the running scene through the dispatcher and the scene.
TEST(AppDelegateTest, ScriptTouchesReachTouchEnabledNodesThroughTheScene)
{
    lark::testing::requireGLES2();
    TemporaryFolder folder;
    std::string script = folder.write("touches.txt",
        "0.05 began 0 4 8 1 20 8\n"
        "0.1 moved 0 5 8\n"
        "0.1 ended 0 5 8 1 20 8\n");

    if (g_hostRuns++ > 0)
        GTEST_SKIP() << "an earlier host run in this process holds the GL view";
    TouchSceneAppDelegate application;
    host::HostOptions options = offScreenRun(folder, lark::testing::makeQuietBundle(folder), 4, 32, 16);
    options.touchScript = script;
    std::vector<std::string> log;
    {
        host::AppController controller(options);
        ASSERT_EQ(controller.run(), 0);
        ASSERT_NE(application.engine, nullptr);
        for (const auto& call : application.engine->calls) {
            if (call.name != "executeNodeTouchEvent")
                continue;
            const char* name = call.subject == application.left ? "left"
                : call.subject == application.right             ? "right"
                                                                : "?";
            log.push_back(std::string(name) + " " + std::to_string(call.a) + " " + std::to_string(call.b));
        }
    }
    LKScriptEngineManager::purgeSharedManager();

    // Topmost first, capture then target; the right half lets the touch through, and the move of
    // the left finger reaches only the left half.
    EXPECT_EQ(log,
        (std::vector<std::string> { "right 0 0", "right 0 1", "left 0 0", "left 0 1", "left 1 0", "left 1 1",
            "right 2 0", "right 2 1", "left 2 0", "left 2 1" }));
}

lark::testing::CappedLuaAllocator s_cap;

// Launches with the Lua state's memory capped.
class CappedAppDelegate : public AppDelegate {
public:
    bool applicationDidFinishLaunching() override
    {
        s_cap.install(LKLuaEngine::defaultEngine()->getLuaStack()->getLuaState(), 1 << 20);
        return AppDelegate::applicationDidFinishLaunching();
    }
};

// Runs the host with the options; what it logged, and its exit status in status.
std::string loggedRun(const host::HostOptions& options, int& status)
{
    ::testing::internal::CaptureStdout();
    {
        host::AppController controller(options);
        status = controller.run();
    }
    return ::testing::internal::GetCapturedStdout();
}

// A start chunk that runs out of memory is logged with Lua's message, and off-screen the run ends.
TEST(AppDelegateTest, StartChunkOutOfMemoryIsLoggedWithItsReason)
{
    lark::testing::requireGLES2();
    if (g_hostRuns++ > 0)
        GTEST_SKIP() << "an earlier host run in this process holds the GL view";
    TemporaryFolder folder;
    CappedAppDelegate application;
    host::HostOptions options = offScreenRun(folder,
        lark::testing::makeStartBundle(
            folder, "bundle", { { "logo_starter.appstart", "local s = ('x'):rep(2 ^ 21)" } }),
        1, 8, 8);
    int status = 0;
    std::string log = loggedRun(options, status);
    s_cap.remove();
    EXPECT_EQ(status, 1);
    EXPECT_NE(log.find("the start chunk \"require 'logo_starter.appstart'\" failed: not enough memory"),
        std::string::npos)
        << log;
}

// A quit asked for while the start-up archive loads stops the load as it stops any Lua code: the
// log says the load was interrupted rather than blaming the archive.
TEST(AppDelegateTest, AnInterruptedStartUpArchiveLoadIsLoggedAsSuch)
{
    lark::testing::requireGLES2();
    if (g_hostRuns++ > 0)
        GTEST_SKIP() << "an earlier host run in this process holds the GL view";
    TemporaryFolder folder;
    AppDelegate application;
    host::HostOptions options = offScreenRun(folder,
        lark::testing::makeStartBundle(folder, "bundle", { { "logo_starter.appstart", "print('started')" } }),
        1, 8, 8);
    int status = 0;
    LKLuaStack::interruptAll();
    std::string log = loggedRun(options, status);
    LKLuaStack::clearInterrupt();
    EXPECT_EQ(status, 1);
    EXPECT_NE(log.find("Lark: loading the start-up archive 'logo_starter.zip' was interrupted\n"),
        std::string::npos)
        << log;
    EXPECT_EQ(log.find("missing, not a zip archive"), std::string::npos) << log;
    EXPECT_EQ(log.find("started"), std::string::npos) << log;
}

// Background and foreground need no surface: they drive the director and the notification centre.
class AppLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = RecordingScriptEngine::install();
        observer = new LKObject();
        LKNotificationCenter* center = LKNotificationCenter::sharedNotificationCenter();
        center->registerScriptObserver(observer, 7, "APP_ENTER_BACKGROUND_EVENT");
        center->registerScriptObserver(observer, 8, "APP_ENTER_FOREGROUND_EVENT");
        director = LKDirector::sharedDirector();
        director->startAnimation();
    }

    void TearDown() override
    {
        LKNotificationCenter::purgeNotificationCenter();
        observer->release();
        director->release();
        LKDirectorCaller::destroy();
        LKScriptEngineManager::purgeSharedManager();
    }

    std::vector<std::string> notifications() const
    {
        std::vector<std::string> names;
        for (const auto& call : engine->calls) {
            if (call.name == "executeNotificationEvent")
                names.push_back(call.text + " " + std::to_string(call.a));
        }
        return names;
    }

    AppDelegate application;
    RecordingScriptEngine* engine = nullptr;
    LKObject* observer = nullptr;
    LKDirector* director = nullptr;
};

TEST_F(AppLifecycleTest, BackgroundStopsAndPausesTheDirectorAndTellsTheScripts)
{
    application.applicationDidEnterBackground();
    EXPECT_TRUE(director->isPaused());
    EXPECT_FALSE(static_cast<LKDisplayLinkDirector*>(director)->isAnimating());
    EXPECT_EQ(notifications(), std::vector<std::string> { "APP_ENTER_BACKGROUND_EVENT 7" });

    application.applicationWillEnterForeground();
    EXPECT_FALSE(director->isPaused());
    EXPECT_TRUE(static_cast<LKDisplayLinkDirector*>(director)->isAnimating());
    // Back at the interval from before the pause: a frame every refresh.
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    EXPECT_EQ(LKDirectorCaller::sharedDirectorCaller()->interval(), 1);
    EXPECT_EQ(notifications(),
        (std::vector<std::string> { "APP_ENTER_BACKGROUND_EVENT 7", "APP_ENTER_FOREGROUND_EVENT 8" }));
}

TEST_F(AppLifecycleTest, ResignThenBackgroundPausesOnceAndStillNotifies)
{
    director->pause();
    application.applicationDidEnterBackground();
    EXPECT_TRUE(director->isPaused());
    EXPECT_EQ(notifications(), std::vector<std::string> { "APP_ENTER_BACKGROUND_EVENT 7" });

    application.applicationWillEnterForeground();
    director->resume();
    EXPECT_FALSE(director->isPaused());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
}

TEST_F(AppLifecycleTest, TheTripsPauseAndResumeTheMusicAndTheEffects)
{
    lark::testing::LoopbackAudio audio;
    TemporaryFolder folder;
    const std::string music = folder / "music.wav";
    const std::string effect = folder / "effect.wav";
    ASSERT_TRUE(lark::testing::writeConstant(music, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 3000, 16384));
    ASSERT_TRUE(lark::testing::writeConstant(effect, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 3000, 8192));
    LarkSound::SimpleAudioEngine* sound = LarkSound::SimpleAudioEngine::sharedEngine();
    sound->playBackgroundMusic(music.c_str(), true);
    const unsigned int source = sound->playEffect(effect.c_str(), true);
    ASSERT_EQ(AL_PLAYING, lark::testing::sourceState(source));

    // A refused activation changes nothing on the way back.
    for (int refusals : { 0, 1 }) {
        LSAudioSession::sharedInstance()->setActive(false);
        LSAudioSession::sharedInstance()->refuseActivations(refusals);
        application.applicationDidEnterBackground();
        EXPECT_FALSE(sound->isBackgroundMusicPlaying());
        EXPECT_EQ(AL_PAUSED, lark::testing::sourceState(source));
        application.applicationWillEnterForeground();
        EXPECT_EQ(refusals == 0, LSAudioSession::sharedInstance()->isActive());
        EXPECT_TRUE(sound->isBackgroundMusicPlaying());
        EXPECT_EQ(AL_PLAYING, lark::testing::sourceState(source));
    }
    LarkSound::SimpleAudioEngine::end();
}

} // namespace
