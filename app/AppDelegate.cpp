#include "AppDelegate.h"

#include "base/LKFileUtils.h"
#include "base/LKNotificationCenter.h"
#include "platform/EAGLView.h"
#include "platform/LKDirectorCaller.h"
#include "platform/LKEGLView.h"
#include "scene/LKDirector.h"
#include "scene/LKScene.h"
#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"

#include <string>
#include <vector>

using namespace lark;

AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching()
{
    // Each frame of the driver, and each layout of the view, is the director's.
    LKDirectorCaller::sharedDirectorCaller()->setFrameHandler(
        [] { LKDirector::sharedDirector()->mainLoop(); });
    if (EAGLView* view = EAGLView::sharedEGLView())
        view->setDrawSceneHandler([] { LKDirector::sharedDirector()->drawScene(); });

    LKDirector* director = LKDirector::sharedDirector();
    director->setOpenGLView(LKEGLView::sharedOpenGLView());
    director->setProjection(kLKDirectorProjection2D);
    director->setAnimationInterval(1.0 / 60);

    initResourcePath();

    // Scripts are reached only through the installed engine; it must be there before any event.
    LKScriptEngineManager::sharedManager()->setScriptEngine(LKLuaEngine::defaultEngine());

    // The scripts' start-up will run the game's first scene; until then an empty one runs.
    director->runWithScene(LKScene::create());
    return true;
}

void AppDelegate::applicationDidEnterBackground()
{
    LKDirector* director = LKDirector::sharedDirector();
    director->stopAnimation();
    director->pause();
    LKNotificationCenter::sharedNotificationCenter()->postNotification("APP_ENTER_BACKGROUND_EVENT");
}

void AppDelegate::applicationWillEnterForeground()
{
    LKDirector* director = LKDirector::sharedDirector();
    director->startAnimation();
    director->resume();
    LKNotificationCenter::sharedNotificationCenter()->postNotification("APP_ENTER_FOREGROUND_EVENT");
}

void AppDelegate::initResourcePath()
{
    LKFileUtils* fileUtils = LKFileUtils::sharedFileUtils();
    const std::string writablePath = fileUtils->getWritablePath();
    std::vector<std::string> searchPaths = {
        writablePath + "upd/",
        writablePath + "upd/resources-iphonehd/",
        "res/",
        "res/resources-iphonehd/",
    };
    for (const std::string& path : fileUtils->getSearchPaths())
        searchPaths.push_back(path);
    fileUtils->setSearchPaths(searchPaths);
}
