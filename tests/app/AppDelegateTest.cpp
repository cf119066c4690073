// The host's engine application in this process: what the launch gives the director, where touches
// of a touch script go, and the trips to the background and back.

#include "AppDelegate.h"
#include "AppController.h"
#include "HostOptions.h"

#include "GLTestSetup.h"
#include "RecordingScriptEngine.h"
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
        LKScene* scene = LKDirector::sharedDirector()->getRunningScene();
        runningSceneSize = scene ? scene->getContentSize() : LKSizeZero;
    }
    void lkTouchEnded(LKTouch* touch, LKEvent*) override { note("ended", touch); }
    void lkTouchCancelled(LKTouch* touch, LKEvent*) override { note("cancelled", touch); }

    std::vector<std::string> log;
    LKSize runningSceneSize;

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
        director->getTouchDispatcher()->addTargetedDelegate(m_recorder, 0, true);
        return launched;
    }

    bool viewIsTheSharedView = false;
    LKSize winSize;
    lkDirectorProjection projection = kLKDirectorProjectionCustom;
    double animationInterval = 0;
    unsigned int sceneStackDepth = 0;
    std::vector<std::string> searchPaths;

private:
    TouchRecorder* m_recorder;
};

// The GL view is one per process and takes the surface it sees first: this is the one test here
// that runs the host with a surface.
TEST(AppDelegateTest, LaunchSetsUpTheDirectorAndScriptTouchesReachItsDispatcher)
{
    lark::testing::requireGLES2();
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
    host::HostOptions options;
    options.bundle = folder.makeFolder("bundle");
    options.documents = folder / "documents";
    options.headless = true;
    options.frames = 4;
    options.fixedDelta = 0.05;
    options.width = 32;
    options.height = 16;
    options.touchScript = script;
    {
        host::AppController controller(options);
        ASSERT_EQ(controller.run(), 0);
    }

    EXPECT_TRUE(application.viewIsTheSharedView);
    EXPECT_TRUE(application.winSize.equals(LKSize(32, 16)));
    EXPECT_EQ(application.projection, kLKDirectorProjection2D);
    EXPECT_DOUBLE_EQ(application.animationInterval, 1.0 / 60);
    EXPECT_EQ(application.sceneStackDepth, 1u);
    const std::string writable = folder / "documents/";
    EXPECT_EQ(application.searchPaths,
        (std::vector<std::string> { writable + "upd/", writable + "upd/resources-iphonehd/", "res/",
            "res/resources-iphonehd/", "" }));

    // An empty window-sized scene was running by the time the finger moved.
    EXPECT_TRUE(recorder->runningSceneSize.equals(LKSize(32, 16)));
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

} // namespace
